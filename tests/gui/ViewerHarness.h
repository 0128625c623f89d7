// The viewer's main window, made as the program makes it, in a program
// folder of its own (a fresh temporary folder with the model files a test
// asks for), while the current folder is another one. Exceptions that the
// application would show are recorded instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/gui/DesktopProbe.h"

namespace vxtest {

enum class TModelFile { Present, Missing, Malformed };
// How far the harness takes the window: until it has drawn frames, or only
// until it is shown (nothing drawn yet).
enum class TStartUntil { FramesDrawn, Shown };

class ViewerHarness {
public:
  explicit ViewerHarness(TModelFile teapot = TModelFile::Present, TModelFile robot = TModelFile::Present,
                         TStartUntil until = TStartUntil::FramesDrawn);
  ~ViewerHarness();

  vx::TForm1& Form() const { return *vx::Form1; }
  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& StartFolder() const { return startFolder_; }
  const std::vector<std::string>& Messages() const { return messages_; }

  // Runs the loop until `count` more frames were drawn (fails the test
  // after a generous wait).
  void WaitFrames(int count);
  // Runs the loop for about `seconds`.
  void Pump(double seconds);
  // The next frame the viewer draws, RGBA rows from the bottom up.
  std::vector<uint8_t> NextFrame();
  int ViewerWidth() const;
  int ViewerHeight() const;

  // The whole window, panel included, after everything due is drawn.
  TPicture WindowPicture() const;
  // Saves the whole window as a PNG in the build folder.
  void SaveWindowPicture(const std::string& fileName) const;

  // Synthetic mouse events on the viewer, in its pixels.
  void MouseDown(int x, int y, int button, int state);
  void MouseDrag(int x, int y, int state);
  void MouseUp(int x, int y, int button);
  // notchesAway > 0: the wheel turns away from the user.
  void Wheel(int x, int y, int notchesAway);
  // A click of the user on a control (runs its callback).
  void Click(vx::TControl& control);
  void Choose(vx::TComboBox& combo, int index);

private:
  std::string programFolder_;
  std::string startFolder_;
  std::vector<std::string> messages_;
};

// The view fills the form's client area above the bottom panel, which
// keeps its height and its controls' stored places.
void ExpectViewAndPanelFill(const vx::TForm1& form, int clientWidth, int clientHeight);

// Pixels of a frame that differ from the viewer's background.
int CountNonBackground(const std::vector<uint8_t>& rgba);
// Pixels that differ between two frames of the same size.
int CountDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace vxtest
