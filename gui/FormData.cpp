/*
 * Builds a form from its stored data. ReadFormData applies the window settings, then takes the
 * control entries in order. For each entry it finds the parent by name among the controls already
 * made, CreateControl makes the control with its kind's settings, the common settings follow, and
 * BindEvent ties the named events to the form's published handlers. Any failure throws EReadError
 * partway through, and the controls made so far stay owned by the form.
 */
#include "gui/FormData.h"

#include "gui/SceneViewer.h"
#include "rtl/Exceptions.h"

namespace vx {

namespace {

TControl& CreateControl(TForm& form, TWinControl& parent, const TControlData& data) {
  switch (data.Kind) {
    case TControlKind::SceneViewer: {
      auto* viewer = form.Add<TGLSceneViewer>(&parent, data.Name);
      const uint32_t c = data.Color;
      // The colour is 0xBBGGRR, so red sits in the low byte: 0x0080FF gives red 1.0, green 128/255
      // (about 0.5), blue 0 and alpha 1.
      viewer->Buffer().SetBackgroundColor(
          {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, 1});
      viewer->SetFieldOfView(data.FieldOfView);
      return *viewer;
    }
    case TControlKind::Panel:
      return *form.Add<TPanel>(&parent, data.Name);
    case TControlKind::GroupBox:
      return *form.Add<TGroupBox>(&parent, data.Name);
    case TControlKind::Label:
      return *form.Add<TLabel>(&parent, data.Name);
    case TControlKind::Button:
      return *form.Add<TButton>(&parent, data.Name);
    case TControlKind::CheckBox: {
      auto* box = form.Add<TCheckBox>(&parent, data.Name);
      // This runs before any of the entry's bindings, so the OnChange and OnClick that a new value
      // raises still hold no handler.
      box->SetChecked(data.Checked);
      return *box;
    }
    case TControlKind::ComboBox: {
      auto* combo = form.Add<TComboBox>(&parent, data.Name);
      combo->SetItems(data.Items);
      // The items go first, so the index counts into the new list.
      combo->SetItemIndex(data.ItemIndex);
      return *combo;
    }
    case TControlKind::TrackBar: {
      auto* bar = form.Add<TTrackBar>(&parent, data.Name);
      // The range is set first, because the position is kept within whatever range is current at
      // that moment.
      bar->SetRange(data.Min, data.Max);
      bar->SetPosition(data.Position);
      return *bar;
    }
    case TControlKind::ProgressBar: {
      auto* bar = form.Add<TProgressBar>(&parent, data.Name);
      bar->SetMin(data.Min);
      bar->SetMax(data.Max);
      bar->SetPosition(data.Position);
      return *bar;
    }
    case TControlKind::Image: {
      auto* image = form.Add<TImage>(&parent, data.Name);
      // With no bytes the image gets no picture. Bytes that do not decode raise EReadError from
      // DecodePicture.
      if (!data.Picture.empty()) image->SetPicture(DecodePicture(data.Picture, data.PictureFormat));
      return *image;
    }
  }
  // Reached only when Kind holds a value outside the listed cases, since every case returns.
  throw EReadError("Invalid property value: unknown control kind of \"" + data.Name + "\"");
}

void BindEvent(const TForm& form, TControl& control, const TEventBinding& binding) {
  const auto unknown = [&] {
    return EReadError("Invalid property value: " + control.Name() + " has no event " + binding.Event);
  };
  if (binding.Event == "OnClick") {
    control.OnClick = form.FindHandler<TNotifyEvent>(binding.Handler);
  } else if (binding.Event == "OnChange") {
    // Only check boxes, combo boxes and track bars have OnChange. A progress bar or a label that
    // names it is refused.
    if (auto* box = dynamic_cast<TCheckBox*>(&control))
      box->OnChange = form.FindHandler<TNotifyEvent>(binding.Handler);
    else if (auto* combo = dynamic_cast<TComboBox*>(&control))
      combo->OnChange = form.FindHandler<TNotifyEvent>(binding.Handler);
    else if (auto* bar = dynamic_cast<TTrackBar*>(&control))
      bar->OnChange = form.FindHandler<TNotifyEvent>(binding.Handler);
    else
      throw unknown();
  } else if (auto* viewer = dynamic_cast<TGLSceneViewer*>(&control)) {
    // Mouse events exist only on the scene viewer. FindHandler also checks the handler's kind, so
    // binding OnMouseDown to a handler published as a TNotifyEvent raises EReadError.
    if (binding.Event == "OnMouseDown")
      viewer->OnMouseDown = form.FindHandler<TMouseEvent>(binding.Handler);
    else if (binding.Event == "OnMouseMove")
      viewer->OnMouseMove = form.FindHandler<TMouseMoveEvent>(binding.Handler);
    else if (binding.Event == "OnMouseWheel")
      viewer->OnMouseWheel = form.FindHandler<TMouseWheelEvent>(binding.Handler);
    else
      throw unknown();
  } else {
    throw unknown();
  }
}

}  // namespace

void ReadFormData(TForm& form, const TFormData& data) {
  form.SetCaption(data.Caption);
  form.SetFont(data.Font);
  form.SetColor(data.Color);
  form.SetPosition(data.Bounds.Left, data.Bounds.Top);
  form.SetClientSize(data.Bounds.Width, data.Bounds.Height);
  form.SetWindowState(data.WindowState);
  for (const TControlData& controlData : data.Controls) {
    TWinControl* parent = &form;
    // A parent must come from an earlier entry and must hold controls. Naming a later entry, an
    // unknown name or a label all end in RaiseMissingControl.
    if (!controlData.Parent.empty()) {
      parent = dynamic_cast<TWinControl*>(form.FindControl(controlData.Parent));
      if (!parent) RaiseMissingControl(controlData.Parent, TWinControl::StaticClass().Name());
    }
    TControl& control = CreateControl(form, *parent, controlData);
    if (controlData.HasFont) control.SetFont(controlData.Font);
    control.SetCaption(controlData.Caption);
    control.SetBounds(controlData.Bounds);
    if (controlData.Kind == TControlKind::Image) static_cast<TImage&>(control).SetAutoSize(controlData.AutoSize);
    control.SetAlign(controlData.Align);
    control.SetVisible(controlData.Visible);
    // Events are bound after every setter above has run, so those setters run with the entry's
    // events still unbound.
    for (const TEventBinding& binding : controlData.Events) BindEvent(form, control, binding);
  }
  if (!data.OnCreate.empty()) form.OnCreate = form.FindHandler<TNotifyEvent>(data.OnCreate);
}

void RaiseMissingControl(std::string_view name, std::string_view className) {
  throw EReadError("Invalid property value: no control \"" + std::string(name) + "\" of class " +
                   std::string(className));
}

}  // namespace vx
