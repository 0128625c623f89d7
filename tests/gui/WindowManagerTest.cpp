// The viewer's main window on a desktop: openbox manages the windows and a
// dock along the bottom edge reserves 40 pixels, as a task bar does. The
// window opens maximised in the window manager's sense, fits the work
// area, can be restored to its normal size and resized.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <optional>

#include "app/Unit1.h"
#include "tests/gui/DesktopProbe.h"
#include "tests/gui/ViewerHarness.h"

namespace vx {
namespace {

using vxtest::TPicture;
using vxtest::TRect;

constexpr int kDockHeight = 40;

class ViewerOnADesktop : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(vxtest::WaitForWindowManager(20)) << "no window manager runs";
    dock_.emplace(kDockHeight);
    viewer_.emplace();
    ASSERT_TRUE(WaitUntilMaximizedInTheWorkArea());
  }
  void TearDown() override {
    viewer_.reset();
    dock_.reset();
  }

  Fl_Window& Window() const { return viewer_->Form().Window(); }
  // The window manager says the window is maximised, its frame fills the
  // work area, and FLTK has the size it gave.
  bool MaximizedInTheWorkArea() const {
    const TRect client = vxtest::ClientOnScreen(Window());
    return vxtest::IsMaximized(Window()) && vxtest::FrameOnScreen(Window()) == vxtest::WorkArea() &&
           Window().w() == client.Width && Window().h() == client.Height;
  }
  ::testing::AssertionResult WaitUntilMaximizedInTheWorkArea() const {
    if (vxtest::PumpUntil([&] { return MaximizedInTheWorkArea(); }, 20)) return ::testing::AssertionSuccess();
    const TRect frame = vxtest::FrameOnScreen(Window()), work = vxtest::WorkArea();
    return ::testing::AssertionFailure() << "maximised: " << vxtest::IsMaximized(Window()) << ", frame " << frame.X
                                         << ", " << frame.Y << ", " << frame.Width << " x " << frame.Height
                                         << ", work area " << work.X << ", " << work.Y << ", " << work.Width << " x "
                                         << work.Height << ", FLTK " << Window().w() << " x " << Window().h();
  }
  // The control's rectangle on the screen.
  TRect OnScreen(const TControl& control) const {
    const TRect client = vxtest::ClientOnScreen(Window());
    const Fl_Widget& widget = control.Widget();
    return {client.X + widget.x(), client.Y + widget.y(), widget.w(), widget.h()};
  }
  // What the screen shows of the control is what the window drew there.
  void ExpectVisibleOnScreen(const TControl& control) const {
    SCOPED_TRACE(control.Name());
    const TRect onScreen = OnScreen(control);
    EXPECT_LE(onScreen.Bottom(), vxtest::ScreenArea().Height - kDockHeight) << "above the dock";
    Fl::flush();
    const Fl_Widget& widget = control.Widget();
    const TPicture drawn = vxtest::GrabPixels(Window(), {widget.x(), widget.y(), widget.w(), widget.h()});
    const TPicture shown = vxtest::GrabScreen(onScreen);
    EXPECT_TRUE(drawn.Pixels == shown.Pixels);
    int notGround = 0;
    for (const vxtest::TRGB pixel : shown.Pixels) notGround += !(pixel == shown.Pixels.front());
    EXPECT_GT(notGround, 20) << "the control is drawn, not a plain area";
  }

  std::optional<vxtest::TBottomDock> dock_;
  std::optional<vxtest::ViewerHarness> viewer_;
};

TEST_F(ViewerOnADesktop, OpensMaximisedInTheWorkAreaWithTheWholePanelAboveTheDock) {
  // The set-up saw the window maximised with its frame filling the work
  // area, which leaves out the dock.
  const TRect work = vxtest::WorkArea();
  EXPECT_EQ(work.Bottom(), vxtest::ScreenArea().Height - kDockHeight);
  EXPECT_LE(vxtest::FrameOnScreen(Window()).Bottom(), work.Bottom());
  const TRect maximized = vxtest::ClientOnScreen(Window());
  vxtest::ExpectViewAndPanelFill(viewer_->Form(), maximized.Width, maximized.Height);
  ExpectVisibleOnScreen(*viewer_->Form().SpeedBar);
  ExpectVisibleOnScreen(*viewer_->Form().Button2);
  ExpectVisibleOnScreen(*viewer_->Form().Button1);
  viewer_->WaitFrames(2);
  vxtest::SavePicture(vxtest::GrabScreen(vxtest::ScreenArea()), "viewer-maximised-with-dock.png");
}

TEST_F(ViewerOnADesktop, RestoredItTakesItsNormalSizeAndAResizeKeepsThePanelAtTheBottom) {
  vxtest::RequestMaximizedState(Window(), false);
  ASSERT_TRUE(vxtest::PumpUntil([&] { return Window().w() == 1105 && Window().h() == 580; }, 20))
      << "restored to " << Window().w() << " x " << Window().h();
  EXPECT_FALSE(vxtest::IsMaximized(Window()));
  const TRect client = vxtest::ClientOnScreen(Window());
  EXPECT_EQ(client.Width, 1105);
  EXPECT_EQ(client.Height, 580);
  EXPECT_LE(vxtest::FrameOnScreen(Window()).Bottom(), vxtest::WorkArea().Bottom());
  vxtest::ExpectViewAndPanelFill(viewer_->Form(), 1105, 580);
  viewer_->WaitFrames(2);
  vxtest::SavePicture(vxtest::GrabScreen(vxtest::ScreenArea()), "viewer-restored.png");

  // The user drags the frame: the window manager resizes the window.
  vxtest::ResizeLikeAUser(Window(), 900, 400);
  EXPECT_EQ(vxtest::ClientOnScreen(Window()).Width, 900);
  vxtest::ExpectViewAndPanelFill(viewer_->Form(), 900, 400);
  ExpectVisibleOnScreen(*viewer_->Form().Button2);

  // Maximised again, it fits the work area once more.
  vxtest::RequestMaximizedState(Window(), true);
  EXPECT_TRUE(WaitUntilMaximizedInTheWorkArea());
  const TRect maximized = vxtest::ClientOnScreen(Window());
  vxtest::ExpectViewAndPanelFill(viewer_->Form(), maximized.Width, maximized.Height);
}

}  // namespace
}  // namespace vx
