/*
 * Wraps FLTK widgets in a tree of controls. Each control joins its parent's list, copies the
 * parent's font, and puts its one widget in the parent's group. Bounds are kept relative to the
 * parent's client origin; ChildPosition turns them into FLTK coordinates each time a control is
 * placed, and a window control places its children after itself. User input reaches one widget
 * callback that runs the control's UserAction inside Application().Dispatch, which raises OnClick
 * or OnChange. The form owns the window, lays out aligned children on resize, and looks up named
 * event handlers.
 */
#include "gui/Controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Slider.H>

#include <algorithm>

#include "gui/Application.h"
#include "gui/X11Desktop.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TControl, TObject)
VX_DEFINE_CLASS(TWinControl, TControl)
VX_DEFINE_CLASS(TPanel, TWinControl)
VX_DEFINE_CLASS(TGroupBox, TWinControl)
VX_DEFINE_CLASS(TLabel, TControl)
VX_DEFINE_CLASS(TButton, TControl)
VX_DEFINE_CLASS(TCheckBox, TControl)
VX_DEFINE_CLASS(TComboBox, TControl)
VX_DEFINE_CLASS(TTrackBar, TControl)
VX_DEFINE_CLASS(TProgressBar, TControl)
VX_DEFINE_CLASS(TImage, TControl)
VX_DEFINE_CLASS(TForm, TWinControl)

unsigned FlColor(uint32_t bgr) noexcept {
  // The low byte is red and the third byte is blue. For example, 0x0000FF gives pure red.
  return fl_rgb_color(uchar(bgr & 0xFF), uchar((bgr >> 8) & 0xFF), uchar((bgr >> 16) & 0xFF));
}

namespace {

// Creates a widget outside any group; the control adds it to its parent.
template <class W, class... Args>
W* NewWidget(Args&&... args) {
  // Clearing the current group stops FLTK from adding the widget to any group left open. The
  // widget starts 1 x 1 at the origin until PlaceWidget sizes it.
  Fl_Group::current(nullptr);
  return new W(0, 0, 1, 1, std::forward<Args>(args)...);
}

Fl_Font FlFont(const TFont& font) {
  // Only a style equal to Bold chooses a bold face. Any other name falls back to Helvetica.
  const bool bold = font.Style == TFontStyle::Bold;
  if (font.Name == "Courier New") return bold ? FL_COURIER_BOLD : FL_COURIER;
  if (font.Name == "Times New Roman") return bold ? FL_TIMES_BOLD : FL_TIMES;
  return bold ? FL_HELVETICA_BOLD : FL_HELVETICA;
}

}  // namespace

// ------------------------------------------------------------ TControl

TControl::TControl(TWinControl* parent, std::string name)
    : name_(std::move(name)), parent_(parent), form_(parent ? parent->form_ : nullptr) {
  // The font is copied once, at construction; later changes to the parent's font do not reach
  // existing children.
  if (parent_) {
    parent_->controls_.push_back(this);
    font_ = parent_->font_;
  }
}

TControl::~TControl() = default;

void TControl::AttachWidget(Fl_Widget* widget) {
  widget_ = widget;
  // The font is applied before placing because an unsized control measures its caption in that
  // font.
  if (parent_) parent_->Group().add(widget);
  ApplyLabelFont();
  PlaceWidget();
}

void TControl::PlaceWidget() {
  // The form has no parent, so it keeps its window's own geometry.
  if (!widget_ || !parent_) return;
  const TPoint position = parent_->ChildPosition({bounds_.Left, bounds_.Top});
  int width = bounds_.Width, height = bounds_.Height;
  // A label with width 0 and a caption measuring 40 x 14 becomes 40 x 14. An empty caption
  // measures 0 and is raised to 1.
  if (width <= 0 || height <= 0) {
    // A control stored without a size (a label) takes its caption's size.
    int w = 0, h = 0;
    widget_->measure_label(w, h);
    if (width <= 0) width = std::max(w, 1);
    if (height <= 0) height = std::max(h, 1);
  }
  widget_->resize(position.X, position.Y, width, height);
}

void TControl::SetBounds(const TBounds& bounds) {
  bounds_ = bounds;
  PlaceWidget();
  if (widget_) widget_->redraw();
  // The parent is redrawn too, so the area the widget left is repainted.
  if (parent_) parent_->Widget().redraw();
}

void TControl::ApplyLabelFont() {
  widget_->labelfont(FlFont(font_));
  // A height of 0 or less keeps the widget's current label size.
  if (font_.Height > 0) widget_->labelsize(font_.Height);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  // Changing the alignment makes the parent lay out all its aligned children again.
  if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  // The flag is kept even without a widget.
  visible_ = visible;
  if (!widget_) return;
  if (visible)
    widget_->show();
  else
    widget_->hide();
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!widget_) return;
  if (enabled)
    widget_->activate();
  else
    widget_->deactivate();
}

void TControl::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (!widget_) return;
  widget_->copy_label(caption_.c_str());
  // The control is placed again because an unsized control takes its caption's size.
  PlaceWidget();
  widget_->redraw();
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  if (!widget_) return;
  ApplyLabelFont();
  // Only SetFont passes the font colour to the widget; AttachWidget applies just the face and
  // size.
  widget_->labelcolor(FlColor(font_.Color));
  PlaceWidget();
  widget_->redraw();
}

void TControl::Click() { Raise(OnClick); }

void TControl::ListenToUser() {
  // A lambda without captures can serve as FLTK's plain callback; the control comes back as user
  // data. Each subclass's UserAction decides which events fire.
  widget_->callback(
      [](Fl_Widget*, void* data) {
        auto* control = static_cast<TControl*>(data);
        Application().Dispatch([control] { control->UserAction(); });
      },
      this);
}

void TControl::UserAction() { Raise(OnClick); }

void TControl::Raise(const TNotifyEvent& event) {
  // An unassigned handler is ignored.
  if (event) event(this);
}

// --------------------------------------------------------- TWinControl

TWinControl::TWinControl(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}

// This is valid only for controls whose widget is a group: panels, group boxes and the form.
Fl_Group& TWinControl::Group() const noexcept { return static_cast<Fl_Group&>(Widget()); }

TPoint TWinControl::ClientOrigin() const { return {Widget().x(), Widget().y()}; }

TPoint TWinControl::ChildPosition(TPoint position) const {
  const TPoint origin = ClientOrigin();
  // With the origin at (10, 20), the stored position (5, 5) is placed at (15, 25).
  return {origin.X + position.X, origin.Y + position.Y};
}

void TWinControl::PlaceWidget() {
  TControl::PlaceWidget();
  // The children are placed again after this widget, because their positions are built on its
  // origin.
  for (TControl* child : controls_) child->PlaceWidget();
}

// Bottom-aligned children stack upward in list order, each at full width. Then every
// client-aligned child fills what remains above them. With a height of 300 and bottom children 40
// and 20 high, they land at y 260 and 240, and client children get 0 to 240. Other children keep
// their bounds.
void TWinControl::Realign() {
  const int width = Widget().w();
  int bottom = Widget().h();
  for (TControl* child : controls_)
    if (child->align_ == TAlign::alBottom) {
      bottom -= child->bounds_.Height;
      child->bounds_ = {0, bottom, width, child->bounds_.Height};
    }
  for (TControl* child : controls_)
    if (child->align_ == TAlign::alClient) child->bounds_ = {0, 0, width, std::max(bottom, 0)};
  for (TControl* child : controls_) child->PlaceWidget();
  Widget().redraw();
}

TPanel::TPanel(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  auto* group = NewWidget<Fl_Group>();
  group->end();
  group->box(FL_FLAT_BOX);
  // The group does not scale its children when resized; only PlaceWidget positions them.
  group->resizable(nullptr);
  AttachWidget(group);
}

TGroupBox::TGroupBox(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  auto* group = NewWidget<Fl_Group>();
  group->end();
  // A box that fills its ground, so that a child it hides leaves nothing behind.
  group->box(FL_ENGRAVED_BOX);
  group->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  group->resizable(nullptr);
  AttachWidget(group);
}

int TGroupBox::CaptionBottom() const {
  // The caption is drawn at the top of the area inside the frame.
  int width = 0, height = 0;
  Widget().measure_label(width, height);
  // The caption's bottom is its height plus the box frame's top thickness.
  return Fl::box_dy(Widget().box()) + height;
}

TPoint TGroupBox::ClientOrigin() const {
  // Children start below the caption, moved further by kClientOffset.
  return {Widget().x() + kClientOffset.X, Widget().y() + CaptionBottom() + kClientOffset.Y};
}

TPoint TGroupBox::ChildPosition(TPoint position) const {
  // A negative top is treated as 0, so no child rises into the caption.
  return TWinControl::ChildPosition({position.X, std::max(position.Y, 0)});
}

// ------------------------------------------------------------ simple ones

TLabel::TLabel(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  auto* box = NewWidget<Fl_Box>();
  box->box(FL_NO_BOX);
  box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  AttachWidget(box);
}

TButton::TButton(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  auto* button = NewWidget<Fl_Button>();
  AttachWidget(button);
  ListenToUser();
}

// ------------------------------------------------------------ TCheckBox

TCheckBox::TCheckBox(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  box_ = NewWidget<Fl_Check_Button>();
  AttachWidget(box_);
  ListenToUser();
}

void TCheckBox::UserAction() {
  // The widget's state is read first, so handlers see the new value; OnChange fires before
  // OnClick.
  checked_ = box_->value() != 0;
  Raise(OnChange);
  Raise(OnClick);
}

bool TCheckBox::Checked() const noexcept { return checked_; }

void TCheckBox::SetChecked(bool checked) {
  // An unchanged value raises nothing. A change made in code raises both events, just as a user
  // click does.
  if (checked == checked_) return;
  checked_ = checked;
  box_->value(checked ? 1 : 0);
  Raise(OnChange);
  Raise(OnClick);
}

// ------------------------------------------------------------ TComboBox

TComboBox::TComboBox(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  choice_ = NewWidget<Fl_Choice>();
  // The callback fires on each pick, even when the same item is picked again.
  choice_->when(FL_WHEN_RELEASE | FL_WHEN_NOT_CHANGED);
  AttachWidget(choice_);
  ListenToUser();
}

void TComboBox::UserAction() { Raise(OnChange); }

void TComboBox::SetItems(const std::vector<std::string>& items) {
  choice_->clear();
  for (const std::string& item : items) {
    // The menu reads '/', '\\', '&' and '_' as markup: escape them.
    std::string text;
    for (char c : item) {
      // For example, "A/B" is added as "A\/B"; otherwise the slash would open a submenu.
      if (c == '/' || c == '\\' || c == '&' || c == '_') text += '\\';
      text += c;
    }
    choice_->add(text.c_str(), 0, nullptr, nullptr, 0);
  }
  // After new items are set, no item is selected.
  choice_->value(-1);
}

// FLTK's menu size counts the terminating item, hence the minus one; an empty menu gives 0.
int TComboBox::ItemCount() const noexcept { return choice_->size() > 0 ? choice_->size() - 1 : 0; }

int TComboBox::ItemIndex() const noexcept { return choice_->value(); }

void TComboBox::SetItemIndex(int index) {
  // An index outside the items clears the selection.
  choice_->value(index >= 0 && index < ItemCount() ? index : -1);
  choice_->redraw();
}

std::string TComboBox::Text() const {
  const int index = ItemIndex();
  return index >= 0 ? std::string(choice_->menu()[index].label()) : std::string();
}

// ------------------------------------------------------------ TTrackBar

TTrackBar::TTrackBar(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  slider_ = NewWidget<Fl_Slider>();
  slider_->type(FL_HOR_NICE_SLIDER);
  slider_->box(FL_FLAT_BOX);
  slider_->step(1);
  slider_->bounds(min_, max_);
  // The callback fires on every step of a drag.
  slider_->when(FL_WHEN_CHANGED);
  AttachWidget(slider_);
  ListenToUser();
}

// User moves go through SetPosition, so they are clamped and raise OnChange only on a real change.
void TTrackBar::UserAction() { SetPosition(int(slider_->value())); }

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  // The maximum never falls below the minimum: SetRange(10, 5) gives 10 to 10.
  max_ = std::max(min, max);
  slider_->bounds(min_, max_);
  // The old position is applied again, so a value outside the new range is clamped and reported.
  SetPosition(position_);
}

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  // The slider is set even when the value is unchanged, so it shows the clamped value.
  slider_->value(position);
  if (position == position_) return;
  position_ = position;
  Raise(OnChange);
}

// --------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  bar_ = NewWidget<Fl_Progress>();
  bar_->selection_color(FlColor(0xD77800));
  AttachWidget(bar_);
  Update();
}

void TProgressBar::SetMin(int min) {
  min_ = min;
  Update();
}

void TProgressBar::SetMax(int max) {
  max_ = max;
  Update();
}

void TProgressBar::SetPosition(int position) {
  position_ = position;
  Update();
}

void TProgressBar::Update() {
  bar_->minimum(float(min_));
  // std::clamp needs a lower bound no higher than the upper one. With min 0 and max -5, the bar
  // runs 0 to 0 and any position shows 0. The stored fields keep their raw values.
  bar_->maximum(float(std::max(max_, min_)));
  bar_->value(float(std::clamp(position_, min_, std::max(max_, min_))));
}

// --------------------------------------------------------------- TImage

TImage::TImage(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  auto* box = NewWidget<Fl_Box>();
  box->box(FL_NO_BOX);
  box->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  AttachWidget(box);
}

TImage::~TImage() = default;

void TImage::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  FitToPicture();
}

void TImage::SetPicture(std::unique_ptr<Fl_RGB_Image> picture) {
  picture_ = std::move(picture);
  // The widget gets only a pointer; picture_ owns the image, and replacing it drops the old one.
  Widget().image(picture_.get());
  FitToPicture();
  Widget().redraw();
}

void TImage::FitToPicture() {
  // Only Width and Height follow the picture; Left and Top stay.
  if (!autoSize_ || !picture_) return;
  TBounds bounds = Bounds();
  bounds.Width = picture_->w();
  bounds.Height = picture_->h();
  SetBounds(bounds);
}

// ---------------------------------------------------------------- TForm

// The form's window: the user may resize it, and it lays the aligned
// controls out again when its size changes.
class TFormWindow : public Fl_Double_Window {
public:
  TFormWindow(TForm& form, int width, int height) : Fl_Double_Window(width, height), form_(form) {
    end();
    // FLTK pins a window without a resizable widget to every size the
    // program gives it. Its own scaling of the children is undone by the
    // form's layout right after.
    resizable(this);
    size_range(kMinimumSize, kMinimumSize);
  }
  void resize(int x, int y, int w, int h) override {
    // Only a change of size lays the form out again; a move does not.
    const bool sized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    if (sized) form_.Realign();
  }

private:
  static constexpr int kMinimumSize = 100;
  TForm& form_;
};

TForm::TForm() : TWinControl(nullptr, "") {
  // The form is its own form; having no parent, the base constructor left form_ empty.
  TControl::form_ = this;
  auto* window = new TFormWindow(*this, 100, 100);
  Fl_Group::current(nullptr);
  window->color(FL_BACKGROUND_COLOR);
  // The window is set directly rather than through AttachWidget: there is no parent group to join
  // and nothing to place.
  TControl::widget_ = window;
}

TForm::~TForm() {
  // The window frees every widget; the controls are freed after it and no
  // longer touch them.
  delete &Window();
}

Fl_Group& TForm::Group() const noexcept { return Window(); }

Fl_Window& TForm::Window() const noexcept { return static_cast<Fl_Window&>(Widget()); }

void TForm::Create() {
  // Stored form data is read first, then the layout is done, then OnCreate runs. It runs under
  // Dispatch, so an exception is shown and creation continues.
  ReadFormData();
  Realign();
  if (OnCreate) Application().Dispatch([this] { OnCreate(this); });
}

// The state is only recorded; Show acts on it.
void TForm::SetWindowState(TWindowState state) { windowState_ = state; }

void TForm::SetClientSize(int width, int height) { Window().size(width, height); }

void TForm::SetPosition(int left, int top) { Window().position(left, top); }

void TForm::SetColor(uint32_t color) { Window().color(FlColor(color)); }

int TForm::ClientWidth() const noexcept { return Window().w(); }

int TForm::ClientHeight() const noexcept { return Window().h(); }

void TForm::Show() {
  Fl_Window& window = Window();
  if (!Caption().empty()) window.copy_label(Caption().c_str());
  // The form is maximised only when first shown.
  const bool maximize = windowState_ == TWindowState::wsMaximized && !window.shown();
  // The window manager maximises the window: it fits it beside panels and
  // task bars and restores the normal bounds when the user asks. Without
  // one the window takes the screen's work area.
  const bool byWindowManager = maximize && WindowManagerCanMaximize();
  if (maximize && !byWindowManager) {
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    window.resize(x, y, w, h);
  }
  window.show();
  // The request follows show(), once the window exists.
  if (byWindowManager) RequestMaximized(window);
}

void TForm::Hide() { Window().hide(); }

// When the window is closed or hidden, the loop in TApplication::Run ends.
bool TForm::Showing() const noexcept { return Window().shown() && Window().visible(); }

TControl* TForm::FindControl(std::string_view name) const noexcept {
  // Only owned controls are searched, by exact name; the first match wins, and no match gives
  // null.
  for (const auto& control : owned_)
    if (control->Name() == name) return control.get();
  return nullptr;
}

// A handler published under an existing name replaces the old one.
void TForm::PublishHandler(std::string name, TEventHandler handler) { handlers_[std::move(name)] = std::move(handler); }

const TEventHandler& TForm::HandlerNamed(std::string_view name) const {
  const auto found = handlers_.find(name);
  // RaiseBadHandler throws, so `found` is never read at end().
  if (found == handlers_.end()) RaiseBadHandler(name, "published by the form");
  return found->second;
}

void RaiseBadHandler(std::string_view name, std::string_view expected) {
  throw EReadError("Invalid property value: no event handler \"" + std::string(name) + "\" " + std::string(expected));
}

}  // namespace vx
