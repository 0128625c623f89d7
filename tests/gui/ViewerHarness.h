// The viewer's main window, made as the program makes it, in a program
// folder of its own (a fresh temporary folder with the model files a test
// asks for), while the current folder is another one. Exceptions that the
// application would show are recorded instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Unit1.h"

namespace vxtest {

enum class TModelFile { Present, Missing, Malformed };

struct TRGB {
  uint8_t r, g, b;
  friend bool operator==(TRGB, TRGB) = default;
};

class ViewerHarness {
public:
  explicit ViewerHarness(TModelFile teapot = TModelFile::Present, TModelFile robot = TModelFile::Present);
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

  // Saves the whole window, panel included, as a PNG in the build folder.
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

// Pixels of a frame that differ from the viewer's background.
int CountNonBackground(const std::vector<uint8_t>& rgba);
// Pixels that differ between two frames of the same size.
int CountDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace vxtest
