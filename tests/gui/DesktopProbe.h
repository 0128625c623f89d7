// What the GUI tests read from and ask of the X server and its window
// manager: pixels, size hints, window states, frames, the work area, and a
// dock that reserves a strip of the screen as a task bar does. Kept apart
// from the viewer's headers, whose control names the X headers' macros
// (Button1 ...) would clash with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Fl_Window;

namespace vxtest {

struct TRGB {
  uint8_t r, g, b;
  friend bool operator==(TRGB, TRGB) = default;
};

// Pixels of an X window as the server holds them, rows from the top.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TRGB> Pixels{};
  TRGB At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

struct TRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  int Right() const { return X + Width; }
  int Bottom() const { return Y + Height; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The rectangle `area` (in the window's pixels) of a shown window as the
// server holds it now; nothing is drawn first.
TPicture GrabPixels(const Fl_Window& window, TRect area);
// The same of the whole screen.
TPicture GrabScreen(TRect area);
// Saves a picture as a PNG in the build folder.
void SavePicture(const TPicture& picture, const std::string& fileName);

// The size limits that the window gives the window manager.
struct TSizeLimits {
  int MinWidth = 0, MinHeight = 0;
  bool HasMaximum = false;
  int MaxWidth = 0, MaxHeight = 0;
};
TSizeLimits SizeLimits(const Fl_Window& window);

// Asks the server (or the window manager) for a new client size, as the
// user's dragging of the frame does, and runs FLTK's loop until FLTK has
// the size or `seconds` have passed.
void ResizeLikeAUser(Fl_Window& window, int width, int height, double seconds = 10);

// Runs FLTK's loop until `done` holds or `seconds` have passed; returns
// whether it holds.
template <class Done>
bool PumpUntil(Done done, double seconds);
void PumpOnce();
double SecondsNow();

// ---------------------------------------------------- window manager

// Waits until a window manager announces itself on the root window and
// manages windows.
bool WaitForWindowManager(double seconds);
// The work area of the first desktop, as the window manager publishes it.
TRect WorkArea();
TRect ScreenArea();
// The window's state atoms, by name ("_NET_WM_STATE_MAXIMIZED_VERT", ...).
std::vector<std::string> WindowStates(const Fl_Window& window);
bool IsMaximized(const Fl_Window& window);
// Asks the window manager to add (true) or remove (false) both maximised
// states.
void RequestMaximizedState(const Fl_Window& window, bool maximized);
// The client area and the whole frame (decorations included) on the screen.
TRect ClientOnScreen(const Fl_Window& window);
TRect FrameOnScreen(const Fl_Window& window);

// A dock window along the bottom edge of the screen that reserves its
// height, as a task bar does; it goes with the object.
class TBottomDock {
public:
  explicit TBottomDock(int height);
  ~TBottomDock();
  TBottomDock(const TBottomDock&) = delete;
  TBottomDock& operator=(const TBottomDock&) = delete;
  static constexpr TRGB kColour{200, 40, 160};

private:
  void* display_;
  unsigned long window_;
};

template <class Done>
bool PumpUntil(Done done, double seconds) {
  const double end = SecondsNow() + seconds;
  while (SecondsNow() < end) {
    if (done()) return true;
    PumpOnce();
  }
  return done();
}

}  // namespace vxtest
