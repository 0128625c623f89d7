// A form's stored data: the window's settings and its controls, each with
// its kind, parent, position and the settings that matter, and its events
// bound to the form's published handlers by name. Reading the data creates
// the controls in the order given (a parent before its children).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gui/Controls.h"
#include "gui/Pictures.h"

namespace vx {

enum class TControlKind { SceneViewer, Panel, Label, CheckBox, Button, ProgressBar, TrackBar, GroupBox, Image, ComboBox };

// An event of a control ("OnClick", "OnChange", "OnMouseDown",
// "OnMouseMove", "OnMouseWheel") and the name of its handler.
struct TEventBinding {
  std::string Event{};
  std::string Handler{};
};

struct TControlData {
  TControlKind Kind;
  std::string Name{};
  std::string Parent{};  // empty: the form
  TBounds Bounds{};
  TAlign Align = TAlign::alNone;
  std::string Caption{};
  bool Visible = true;
  bool HasFont = false;  // else the parent's font
  TFont Font{};
  uint32_t Color = 0;        // the viewer's background, 0xBBGGRR
  float FieldOfView = 0;     // the viewer's stored field of view
  int Min = 0;               // track and progress bars
  int Max = 0;
  int Position = 0;
  bool Checked = false;      // check box
  std::vector<std::string> Items{};  // combo box
  int ItemIndex = -1;
  bool AutoSize = false;     // image
  std::span<const unsigned char> Picture{};
  TPictureFormat PictureFormat = TPictureFormat::Png;
  std::vector<TEventBinding> Events{};
};

struct TFormData {
  std::string Caption{};
  TBounds Bounds{};  // left, top, client width, client height
  uint32_t Color = 0;
  TFont Font{};
  TWindowState WindowState = TWindowState::wsNormal;
  std::string OnCreate{};
  std::vector<TControlData> Controls{};
};

// Creates the form's controls from `data` and binds their events and the
// form's OnCreate. Raises EReadError for a parent that does not exist (yet),
// an event the control does not have or a handler the form does not publish.
void ReadFormData(TForm& form, const TFormData& data);

// The control of that name taken as class T; raises EReadError when it is
// missing or of another class.
template <class T>
T& ControlNamed(const TForm& form, std::string_view name);

[[noreturn]] void RaiseMissingControl(std::string_view name, std::string_view className);

template <class T>
T& ControlNamed(const TForm& form, std::string_view name) {
  TControl* control = form.FindControl(name);
  if (!control || !control->Is<T>()) RaiseMissingControl(name, T::StaticClass().Name());
  return static_cast<T&>(*control);
}

}  // namespace vx
