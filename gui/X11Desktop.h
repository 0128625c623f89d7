// What the GUI layer asks of the X11 desktop beyond FLTK 1.3: the window
// manager's maximised state (the desktop's standard window-state protocol)
// and the colour the X server paints a window with before its first frame.
#pragma once

#include <cstdint>

class Fl_Window;

namespace vx {

// True when a window manager runs that announces the maximised states of
// the desktop's window-state protocol. On a bare X server it is false.
bool WindowManagerCanMaximize();

// Asks the window manager to maximise the shown window in both directions.
// It keeps the window's size from before as the size to restore; a bare X
// server ignores the request.
void RequestMaximized(Fl_Window& window);

// The colour (0xBBGGRR) that the X server paints the shown window with
// when it appears and wherever it is exposed, before the window draws.
void SetWindowBackground(Fl_Window& window, uint32_t bgr);

}  // namespace vx
