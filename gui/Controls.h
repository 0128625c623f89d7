// Forms and controls on FLTK, with the semantics that program code relies
// on:
//   - positions are relative to the parent control (inside a group box:
//     to its client area, below its caption);
//   - a control's events are set by the form data (or in code) and run
//     through Application().Dispatch, so an exception that leaves a
//     handler is shown and the loop goes on;
//   - setting a check box's Checked to a new value raises OnChange, then
//     OnClick, before the setter returns; the same value raises nothing;
//   - setting a track bar's Position to a new value raises OnChange;
//   - ItemIndex, Max and Position setters of the other controls raise no
//     event.
// The form owns its controls; FLTK's widgets are owned by the form's
// window, as FLTK has it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/FlagSet.h"

class Fl_Widget;
class Fl_Group;
class Fl_Window;
class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Slider;
class Fl_Progress;
class Fl_Box;
class Fl_RGB_Image;

namespace vx {

class TWinControl;
class TForm;
class TFormWindow;

// ------------------------------------------------------------ events

enum class TShiftFlag : uint32_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
  ssMeta = 128,
};

using TShiftState = TFlagSet<TShiftFlag>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TPoint {
  int X = 0;
  int Y = 0;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// Wheel delta: 120 a notch, positive when the wheel turns away from the user.
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TEventHandler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TMouseWheelEvent>;

// ------------------------------------------------------------ controls

struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

enum class TAlign { alNone, alBottom, alClient };

enum class TFontStyle : uint8_t { Regular, Bold };

// A font as stored: a face name, a height in pixels, a style and a colour
// (0xBBGGRR). An empty name keeps the form's font.
struct TFont {
  std::string Name{};
  int Height = 0;
  TFontStyle Style = TFontStyle::Regular;
  uint32_t Color = 0;
};

class TControl : public TObject {
  VX_CLASS(TControl)
public:
  ~TControl() override;

  const std::string& Name() const noexcept { return name_; }
  TWinControl* Parent() const noexcept { return parent_; }
  TForm* OwnerForm() const noexcept { return form_; }

  const TBounds& Bounds() const noexcept { return bounds_; }
  // Moves and sizes the control within its parent.
  void SetBounds(const TBounds& bounds);
  TAlign Align() const noexcept { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled);
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(std::string caption);
  const TFont& Font() const noexcept { return font_; }
  void SetFont(const TFont& font);

  TNotifyEvent OnClick;

  // The FLTK widget that shows the control.
  Fl_Widget& Widget() const noexcept { return *widget_; }

  // Raises OnClick as a click of the user does.
  void Click();

protected:
  TControl(TWinControl* parent, std::string name);
  // Takes the widget (created in the parent's group) into the control.
  void AttachWidget(Fl_Widget* widget);
  // Places the widget from bounds and the parent's position.
  virtual void PlaceWidget();
  // Raises an event; an exception passes on to the caller.
  void Raise(const TNotifyEvent& event);
  // From then on the widget's user actions run UserAction through the
  // application's dispatch.
  void ListenToUser();
  // What a click, choice or drag of the user does; the base raises OnClick.
  virtual void UserAction();

private:
  friend class TWinControl;
  friend class TForm;
  // The font's face and size on the widget's caption.
  void ApplyLabelFont();

  std::string name_;
  TWinControl* parent_;
  TForm* form_;
  Fl_Widget* widget_ = nullptr;
  TBounds bounds_;
  TAlign align_ = TAlign::alNone;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  TFont font_;
};

// A control that holds others.
class TWinControl : public TControl {
  VX_CLASS(TWinControl)
public:
  // The FLTK group that child widgets are created in.
  virtual Fl_Group& Group() const noexcept;
  // Window coordinates of the origin that children's positions are
  // relative to.
  virtual TPoint ClientOrigin() const;
  // Window coordinates of a child's top-left corner stored at `position`.
  virtual TPoint ChildPosition(TPoint position) const;
  // Places the aligned children (bottom first, then the client) and every
  // child widget.
  void Realign();

protected:
  TWinControl(TWinControl* parent, std::string name);
  void PlaceWidget() override;

private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

class TPanel : public TWinControl {
  VX_CLASS(TPanel)
public:
  TPanel(TWinControl* parent, std::string name);
};

class TGroupBox : public TWinControl {
  VX_CLASS(TGroupBox)
public:
  TGroupBox(TWinControl* parent, std::string name);
  // The client area lies inside the frame and below the caption.
  TPoint ClientOrigin() const override;
  // A child never reaches up into the caption, whatever its stored top.
  TPoint ChildPosition(TPoint position) const override;
  // Rows from the box's top edge to the bottom of its caption's full
  // height (the caption's font height, descenders included).
  int CaptionBottom() const;
  // The client area starts this far inside the frame's left edge and below
  // the caption.
  static constexpr TPoint kClientOffset{2, 2};
};

class TLabel : public TControl {
  VX_CLASS(TLabel)
public:
  TLabel(TWinControl* parent, std::string name);
};

class TButton : public TControl {
  VX_CLASS(TButton)
public:
  TButton(TWinControl* parent, std::string name);
};

class TCheckBox : public TControl {
  VX_CLASS(TCheckBox)
public:
  TCheckBox(TWinControl* parent, std::string name);
  bool Checked() const noexcept;
  // A new value raises OnChange, then OnClick, before returning.
  void SetChecked(bool checked);
  TNotifyEvent OnChange;

protected:
  void UserAction() override;

private:
  Fl_Check_Button* box_;
  bool checked_ = false;
};

// A drop-down list without free text.
class TComboBox : public TControl {
  VX_CLASS(TComboBox)
public:
  TComboBox(TWinControl* parent, std::string name);
  void SetItems(const std::vector<std::string>& items);
  int ItemCount() const noexcept;
  // -1: nothing chosen.
  int ItemIndex() const noexcept;
  void SetItemIndex(int index);
  std::string Text() const;
  // Raised when the user chooses an item.
  TNotifyEvent OnChange;

protected:
  void UserAction() override;

private:
  Fl_Choice* choice_;
};

class TTrackBar : public TControl {
  VX_CLASS(TTrackBar)
public:
  TTrackBar(TWinControl* parent, std::string name);
  int Min() const noexcept { return min_; }
  int Max() const noexcept { return max_; }
  void SetRange(int min, int max);
  int Position() const noexcept { return position_; }
  // Kept within the range; a new position raises OnChange.
  void SetPosition(int position);
  TNotifyEvent OnChange;

protected:
  void UserAction() override;

private:
  Fl_Slider* slider_;
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
};

class TProgressBar : public TControl {
  VX_CLASS(TProgressBar)
public:
  TProgressBar(TWinControl* parent, std::string name);
  int Min() const noexcept { return min_; }
  int Max() const noexcept { return max_; }
  void SetMin(int min);
  void SetMax(int max);
  int Position() const noexcept { return position_; }
  void SetPosition(int position);

private:
  void Update();
  Fl_Progress* bar_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

// Shows a picture; with AutoSize it takes the picture's size.
class TImage : public TControl {
  VX_CLASS(TImage)
public:
  TImage(TWinControl* parent, std::string name);
  ~TImage() override;
  bool AutoSize() const noexcept { return autoSize_; }
  void SetAutoSize(bool autoSize);
  // Null when there is none.
  const Fl_RGB_Image* Picture() const noexcept { return picture_.get(); }
  void SetPicture(std::unique_ptr<Fl_RGB_Image> picture);

private:
  void FitToPicture();
  std::unique_ptr<Fl_RGB_Image> picture_;
  bool autoSize_ = false;
};

// ------------------------------------------------------------- forms

enum class TWindowState { wsNormal, wsMaximized };

// A top-level window with its controls. A form is created in two steps:
// its constructor makes the empty window, Create() (called by the
// application) reads the form's stored data, which creates the controls and
// binds their events, and then runs OnCreate; an exception in OnCreate is
// shown and the form opens all the same.
class TForm : public TWinControl {
  VX_CLASS(TForm)
public:
  TForm();
  ~TForm() override;

  void Create();

  Fl_Group& Group() const noexcept override;
  TPoint ClientOrigin() const override { return {0, 0}; }
  Fl_Window& Window() const noexcept;

  TWindowState WindowState() const noexcept { return windowState_; }
  void SetWindowState(TWindowState state);
  // Client size in the normal state.
  void SetClientSize(int width, int height);
  void SetPosition(int left, int top);
  // The colour of the form, 0xBBGGRR.
  void SetColor(uint32_t color);
  int ClientWidth() const noexcept;
  int ClientHeight() const noexcept;

  void Show();
  void Hide();
  bool Showing() const noexcept;

  // The control of that name, or null.
  TControl* FindControl(std::string_view name) const noexcept;
  // Takes a new control (made with this form or one of its controls as
  // the parent) into the form's ownership.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = control.get();
    owned_.push_back(std::move(control));
    return result;
  }

  // Handlers that the stored form data binds by name.
  void PublishHandler(std::string name, TEventHandler handler);
  // Raises EReadError when there is no handler of that name and kind.
  template <class Event>
  Event FindHandler(std::string_view name) const;

  TNotifyEvent OnCreate;

protected:
  // Reads the form's stored data: creates the controls and components and
  // binds their events. The base reads nothing.
  virtual void ReadFormData() {}

private:
  friend class TFormWindow;
  const TEventHandler& HandlerNamed(std::string_view name) const;
  std::vector<std::unique_ptr<TControl>> owned_;
  std::map<std::string, TEventHandler, std::less<>> handlers_;
  TWindowState windowState_ = TWindowState::wsNormal;
};

// The kind of handler each event takes, for the message of a bad binding.
[[noreturn]] void RaiseBadHandler(std::string_view name, std::string_view expected);

template <class Event>
Event TForm::FindHandler(std::string_view name) const {
  const TEventHandler& handler = HandlerNamed(name);
  if (const Event* event = std::get_if<Event>(&handler)) return *event;
  RaiseBadHandler(name, "of another kind");
}

// The FLTK colour for 0xBBGGRR.
unsigned FlColor(uint32_t bgr) noexcept;

}  // namespace vx
