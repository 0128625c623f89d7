// The control semantics that the viewer's handlers rely on.
#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Slider.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/FormData.h"
#include "gui/Pictures.h"
#include "rtl/Exceptions.h"

namespace vx {
namespace {

// Fixture that sends the application's exception display into shown_ for each test, so a test can
// read the messages that would be shown, and puts the earlier display back afterwards.
class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetExceptionDisplay returns the display it replaces. Keeping it in previous_ lets TearDown
    // restore it, so one test's capture does not outlive that test.
    previous_ = Application().SetExceptionDisplay([this](const std::string& m) { shown_.push_back(m); });
  }
  void TearDown() override { Application().SetExceptionDisplay(std::move(previous_)); }

  TForm form_;
  std::vector<std::string> events_;
  std::vector<std::string> shown_;
  TExceptionDisplay previous_;
};

// Trace: the first SetChecked(true) turns false into true, so OnChange and then OnClick each see
// Checked() == 1. The second call has the same value and adds nothing. SetChecked(false) ends with
// "click 0", and the FLTK button's value follows to 0.
TEST_F(ControlsTest, SettingCheckedToANewValueRaisesChangeThenClickBeforeReturning) {
  auto* box = form_.Add<TCheckBox>(&form_, "box");
  box->OnChange = [&](TObject*) { events_.push_back("change " + std::to_string(box->Checked())); };
  box->OnClick = [&](TObject*) { events_.push_back("click " + std::to_string(box->Checked())); };
  box->SetChecked(true);
  EXPECT_EQ(events_, (std::vector<std::string>{"change 1", "click 1"}));
  box->SetChecked(true);
  EXPECT_EQ(events_.size(), 2u) << "the same value raises nothing";
  box->SetChecked(false);
  EXPECT_EQ(events_.back(), "click 0");
  EXPECT_EQ(static_cast<Fl_Check_Button&>(box->Widget()).value(), 0);
}

// A setter calls the handlers directly, so the exception reaches the caller and not the exception
// display. The new checked state is already stored when OnClick throws.
TEST_F(ControlsTest, AnExceptionFromAnEventRaisedByASetterPassesToTheCaller) {
  auto* box = form_.Add<TCheckBox>(&form_, "box");
  box->OnClick = [](TObject*) { throw Exception("from the handler"); };
  EXPECT_THROW(box->SetChecked(true), Exception);
  EXPECT_TRUE(box->Checked());
}

// do_callback plays a user action. The exception goes to the exception display with its message
// text unchanged, and the callback returns normally.
TEST_F(ControlsTest, AnExceptionFromAUserActionIsShownAndTheLoopGoesOn) {
  auto* button = form_.Add<TButton>(&form_, "button");
  button->OnClick = [](TObject*) { throw EListError("List index (7) out of bounds"); };
  button->Widget().do_callback();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "List index (7) out of bounds");
}

// The FLTK widget's value is set first and its callback run afterwards. The control then reports
// the widget's new state (1) to its handler.
TEST_F(ControlsTest, AUserClickOnTheCheckBoxRaisesChangeAndClick) {
  auto* box = form_.Add<TCheckBox>(&form_, "box");
  box->OnClick = [&](TObject*) { events_.push_back("click " + std::to_string(box->Checked())); };
  static_cast<Fl_Check_Button&>(box->Widget()).value(1);
  box->Widget().do_callback();
  EXPECT_EQ(events_, (std::vector<std::string>{"click 1"}));
}

// The first event, "1", comes from SetRange moving the position to the new minimum. Setting 10
// twice raises one event, and 99 is clamped to the maximum 20. A slider value of 4 followed by its
// callback is read back as Position 4 and raises OnChange.
TEST_F(ControlsTest, TrackBarKeepsItsRangeAndRaisesChangeOnANewPosition) {
  auto* bar = form_.Add<TTrackBar>(&form_, "bar");
  bar->OnChange = [&](TObject*) { events_.push_back(std::to_string(bar->Position())); };
  bar->SetRange(1, 20);
  bar->SetPosition(10);
  bar->SetPosition(10);
  bar->SetPosition(99);
  EXPECT_EQ(events_, (std::vector<std::string>{"1", "10", "20"}));
  static_cast<Fl_Slider&>(bar->Widget()).value(4);
  bar->Widget().do_callback();
  EXPECT_EQ(bar->Position(), 4);
  EXPECT_EQ(events_.back(), "4");
}

// Texts containing '/', '&' and '_' are stored verbatim. A fresh combo has ItemIndex -1, and index
// 7, past the 3 items, also leaves it at -1.
TEST_F(ControlsTest, ComboBoxItemsAreTakenAsTheyAre) {
  auto* combo = form_.Add<TComboBox>(&form_, "combo");
  combo->SetItems({"Teapot", "Robo", "a/b & c_d"});
  EXPECT_EQ(combo->ItemCount(), 3);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->Text(), "a/b & c_d");
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

// Layout through nested parents: the panel is at y 100 and the group at y 11 inside it. A child's
// x is therefore 288 + 6 + kClientOffset.X, and its y is 100 + 11 + CaptionBottom() +
// kClientOffset.Y plus the child's own Top.
TEST_F(ControlsTest, GroupBoxChildrenArePlacedInItsClientArea) {
  auto* panel = form_.Add<TPanel>(&form_, "panel");
  panel->SetBounds({0, 100, 400, 97});
  auto* group = form_.Add<TGroupBox>(panel, "group");
  group->SetBounds({288, 11, 100, 49});
  auto* button = form_.Add<TButton>(group, "button");
  button->SetBounds({6, 1, 83, 25});
  group->SetCaption("Select Object");
  group->SetFont({"MS Sans Serif", 11, TFontStyle::Regular, 0});
  // Client top in window pixels for the first font. With a caption bottom of c, the button at Top
  // 1 lands at 111 + c + kClientOffset.Y + 1.
  const int clientTop = 100 + 11 + group->CaptionBottom() + TGroupBox::kClientOffset.Y;
  EXPECT_GT(group->CaptionBottom(), 11) << "the caption's full height";
  EXPECT_EQ(button->Widget().x(), 288 + 6 + TGroupBox::kClientOffset.X);
  EXPECT_EQ(button->Widget().y(), clientTop + 1);
  EXPECT_EQ(button->Widget().w(), 83);
  // A child stored above the client area stays below the caption.
  auto* combo = form_.Add<TComboBox>(group, "combo");
  // A stored Top of -2 is raised to the client top, so the combo does not sit over the caption.
  combo->SetBounds({6, -2, 144, 23});
  EXPECT_EQ(combo->Widget().y(), clientTop);
  // A larger caption font moves the children down with it.
  group->SetFont({"MS Sans Serif", 20, TFontStyle::Regular, 0});
  EXPECT_EQ(combo->Widget().y(), 100 + 11 + group->CaptionBottom() + TGroupBox::kClientOffset.Y);
  EXPECT_GT(combo->Widget().y(), clientTop);
}

// ReadFormData binds a control's event to a handler the form published under that name. An unknown
// handler name and an event the control's kind lacks both fail with EReadError. Looking up "b" as
// a check box also fails, because it is a button.
TEST_F(ControlsTest, FormDataBindsEventsByNameAndRefusesUnknownOnes) {
  int clicks = 0;
  form_.PublishHandler("ButtonClick", TNotifyEvent([&](TObject*) { ++clicks; }));
  TFormData data{.Caption = "x",
                 .Bounds = {0, 0, 200, 100},
                 .Controls = {{.Kind = TControlKind::Button, .Name = "b", .Bounds = {1, 2, 30, 20},
                               .Events = {{"OnClick", "ButtonClick"}}}}};
  ReadFormData(form_, data);
  ControlNamed<TButton>(form_, "b").Widget().do_callback();
  EXPECT_EQ(clicks, 1);
  EXPECT_THROW(ControlNamed<TCheckBox>(form_, "b"), EReadError);

  // A fresh form with no published handlers, so "Nobody" cannot be resolved.
  TForm other;
  TFormData missing{.Controls = {{.Kind = TControlKind::Button, .Name = "c", .Events = {{"OnClick", "Nobody"}}}}};
  EXPECT_THROW(ReadFormData(other, missing), EReadError);
  TFormData wrongKind{.Controls = {{.Kind = TControlKind::Button, .Name = "d", .Events = {{"OnMouseWheel", "X"}}}}};
  EXPECT_THROW(ReadFormData(other, wrongKind), EReadError);
}

// Eight arbitrary bytes, read as either format, and an empty buffer all end in EReadError.
TEST(Pictures, BadBytesEndInAnException) {
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_THROW(DecodePicture(junk, TPictureFormat::Png), EReadError);
  EXPECT_THROW(DecodePicture(junk, TPictureFormat::Jpeg), EReadError);
  EXPECT_THROW(DecodePicture({}, TPictureFormat::Png), EReadError);
}

}  // namespace
}  // namespace vx
