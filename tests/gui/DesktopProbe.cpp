/*
 * Test helpers that read from and ask of the X server through FLTK's open display. They read
 * window and root properties, grab pixels, read size hints and frame extents, and send EWMH state
 * requests. Helpers that take an Fl_Window work on its X id from fl_xid, so that window has to be
 * shown. GrabScreen, WaitForWindowManager and ScreenArea call fl_open_display first, so they also
 * work before any window exists. Waits run FLTK's loop through PumpUntil until a condition read
 * from the server holds. TBottomDock uses a second connection of its own for its dock window.
 */
#include "tests/gui/DesktopProbe.h"

// GoogleTest before the X headers, whose macros (None) it would trip on.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>

#include "tests/support/PngWriter.h"

namespace vxtest {

namespace {

// Root window of FLTK's screen on FLTK's display.
Window Root() { return RootWindow(fl_display, fl_screen); }

// only_if_exists is False, so the atom is created if the server does not know it yet.
Atom AtomNamed(const char* name) { return XInternAtom(fl_display, name, False); }

// The 32-bit items of a property, empty when it is missing.
std::vector<unsigned long> Property(Window window, const char* name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // Reads up to 1024 items from offset 0 without deleting the property. A result of another type
  // or format gives an empty vector. For format 32, Xlib hands the items back as an array of C
  // longs, which is why the buffer is read as unsigned long.
  if (XGetWindowProperty(fl_display, window, AtomNamed(name), 0, 1024, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      actualType == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  // The buffer is freed whether or not the type matched.
  if (data) XFree(data);
  return items;
}

// The picture is sized and zero-filled first, so a failed XGetImage still returns a picture of the
// asked size, together with a test failure.
TPicture Grab(Window window, TRect area) {
  TPicture picture{area.Width, area.Height, std::vector<TRGB>(size_t(area.Width) * size_t(area.Height))};
  // XSync makes the server finish earlier requests, drawing included, before the pixels are read.
  XSync(fl_display, False);
  XImage* image = XGetImage(fl_display, window, area.X, area.Y, unsigned(area.Width), unsigned(area.Height),
                            AllPlanes, ZPixmap);
  if (!image) {
    ADD_FAILURE() << "the window's pixels cannot be read";
    return picture;
  }
  for (int y = 0; y < area.Height; ++y)
    for (int x = 0; x < area.Width; ++x) {
      // Each channel is masked with the image's own mask and shifted down by a fixed 16, 8 or 0
      // bits. Rows are stored top first at index y * Width + x.
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.Pixels[size_t(y) * size_t(area.Width) + size_t(x)] = {
          uint8_t((pixel & image->red_mask) >> 16), uint8_t((pixel & image->green_mask) >> 8),
          uint8_t(pixel & image->blue_mask)};
    }
  XDestroyImage(image);
  return picture;
}

// Builds an EWMH _NET_WM_STATE client message. l[0] is the action (RequestMaximizedState passes 1
// to add and 0 to remove), and l[1] and l[2] are the two state atoms.
void SendState(const Fl_Window& window, long action, const char* first, const char* second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(&window);
  event.xclient.message_type = AtomNamed("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = action;
  event.xclient.data.l[1] = long(AtomNamed(first));
  event.xclient.data.l[2] = long(AtomNamed(second));
  event.xclient.data.l[3] = 2;  // from a pager or task bar: the user's wish
  // The request goes to the root window with the substructure masks, where the window manager
  // receives it. The flush sends it at once.
  XSendEvent(fl_display, Root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  XFlush(fl_display);
}

}  // namespace

TPicture GrabPixels(const Fl_Window& window, TRect area) { return Grab(fl_xid(&window), area); }

TPicture GrabScreen(TRect area) {
  fl_open_display();
  return Grab(Root(), area);
}

// The RGBA buffer holds the rows in reverse order: picture row y goes to buffer row Height - 1 -
// y, so with Height 4 the top row lands in buffer row 3. Alpha is always 255.
void SavePicture(const TPicture& picture, const std::string& fileName) {
  std::vector<uint8_t> rgba(picture.Pixels.size() * 4);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      const TRGB pixel = picture.At(x, y);
      uint8_t* p = &rgba[(size_t(picture.Height - 1 - y) * size_t(picture.Width) + size_t(x)) * 4];
      p[0] = pixel.r, p[1] = pixel.g, p[2] = pixel.b, p[3] = 255;
    }
  WritePng(std::string(VEXPLO_PICTURE_DIR) + "/" + fileName, picture.Width, picture.Height, rgba);
}

// Each field is gated by its flag. Without PMinSize the minimum stays 0, and HasMaximum is set
// only under PMaxSize. If the hints cannot be read, every field keeps its default.
TSizeLimits SizeLimits(const Fl_Window& window) {
  XSizeHints hints{};
  long supplied = 0;
  TSizeLimits limits;
  if (!XGetWMNormalHints(fl_display, fl_xid(&window), &hints, &supplied)) return limits;
  if (hints.flags & PMinSize) limits.MinWidth = hints.min_width, limits.MinHeight = hints.min_height;
  if (hints.flags & PMaxSize) {
    limits.HasMaximum = true;
    limits.MaxWidth = hints.max_width, limits.MaxHeight = hints.max_height;
  }
  return limits;
}

// The request goes straight to the server. Success is judged by FLTK's own w() and h(), which
// change only as FLTK's loop handles the server's events.
void ResizeLikeAUser(Fl_Window& window, int width, int height, double seconds) {
  XResizeWindow(fl_display, fl_xid(&window), unsigned(width), unsigned(height));
  PumpUntil([&] { return window.w() == width && window.h() == height; }, seconds);
}

// One loop step of at most 20 ms; PumpUntil calls it between checks.
void PumpOnce() { Fl::wait(0.02); }

// steady_clock, so deadlines are not moved by changes to the wall clock.
double SecondsNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool WaitForWindowManager(double seconds) {
  fl_open_display();
  // The check window comes early in a manager's start; the work area once
  // it manages windows.
  return PumpUntil(
      [] {
        return !Property(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() &&
               Property(Root(), "_NET_WORKAREA", XA_CARDINAL).size() >= 4;
      },
      seconds);
}

// _NET_WORKAREA holds x, y, width and height for each desktop, and the first four values belong to
// the first desktop. An empty rectangle comes back until the manager publishes them.
TRect WorkArea() {
  const std::vector<unsigned long> area = Property(Root(), "_NET_WORKAREA", XA_CARDINAL);
  if (area.size() < 4) return {};
  return {int(area[0]), int(area[1]), int(area[2]), int(area[3])};
}

TRect ScreenArea() {
  fl_open_display();
  return {0, 0, DisplayWidth(fl_display, fl_screen), DisplayHeight(fl_display, fl_screen)};
}

// An atom whose name cannot be fetched becomes an empty string. The names are sorted, so the
// result does not depend on the order the manager stored them in.
std::vector<std::string> WindowStates(const Fl_Window& window) {
  std::vector<std::string> names;
  for (unsigned long atom : Property(fl_xid(&window), "_NET_WM_STATE", XA_ATOM)) {
    char* name = XGetAtomName(fl_display, Atom(atom));
    names.emplace_back(name ? name : "");
    if (name) XFree(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsMaximized(const Fl_Window& window) {
  const std::vector<std::string> states = WindowStates(window);
  const auto has = [&](const char* name) { return std::find(states.begin(), states.end(), name) != states.end(); };
  // Both axes are needed; a window maximised along one axis only does not count.
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

void RequestMaximizedState(const Fl_Window& window, bool maximized) {
  SendState(window, maximized ? 1 : 0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

// The client's origin is translated into root coordinates. Width and height come from the window's
// attributes, so decorations are not included.
TRect ClientOnScreen(const Fl_Window& window) {
  const Window xid = fl_xid(&window);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(fl_display, xid, Root(), 0, 0, &x, &y, &child);
  XWindowAttributes attributes{};
  XGetWindowAttributes(fl_display, xid, &attributes);
  return {x, y, attributes.width, attributes.height};
}

TRect FrameOnScreen(const Fl_Window& window) {
  const TRect client = ClientOnScreen(window);
  std::vector<unsigned long> extents = Property(fl_xid(&window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // Missing extents are padded with zeros, so the frame then equals the client. Example: extents
  // {2, 2, 20, 2} on a client at (100, 120) of 800 x 600 give a frame at (98, 100) of 804 x 622.
  extents.resize(4, 0);  // left, right, top, bottom
  return {client.X - int(extents[0]), client.Y - int(extents[2]), client.Width + int(extents[0] + extents[1]),
          client.Height + int(extents[2] + extents[3])};
}

TBottomDock::TBottomDock(int height) {
  const TRect screen = ScreenArea();
  // A client of its own, as a task bar is.
  Display* display = XOpenDisplay(nullptr);
  display_ = display;
  const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
  // Packs the colour into a pixel value with red in bits 16 to 23, green in 8 to 15 and blue in 0
  // to 7.
  const unsigned long colour = (unsigned long)kColour.r << 16 | (unsigned long)kColour.g << 8 | kColour.b;
  const Window dock = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, screen.Height - height,
                                          unsigned(screen.Width), unsigned(height), 0, 0, colour);
  window_ = dock;
  const Atom dockType = atom("_NET_WM_WINDOW_TYPE_DOCK");
  XChangeProperty(display, dock, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dockType), 1);
  // left, right, top, bottom, then the start and end of each along its
  // edge: the whole bottom edge.
  const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen.Width - 1};
  // All twelve values go to _NET_WM_STRUT_PARTIAL. The first four, the bare edge widths, also go
  // to _NET_WM_STRUT.
  XChangeProperty(display, dock, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  XChangeProperty(display, dock, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  XSizeHints hints{};
  // USPosition and USSize mark the place and size as the user's, so the manager is asked to keep
  // the dock on the bottom edge.
  hints.flags = USPosition | USSize;
  hints.x = 0, hints.y = screen.Height - height, hints.width = screen.Width, hints.height = height;
  XSetWMNormalHints(display, dock, &hints);
  // A manager that has only just started may sit on the first request
  // until another one wakes it: ask again now and then.
  bool reserved = false;
  // Up to 20 tries of one second each. Success is seen once the work area's bottom equals the
  // screen height minus the dock's, for example 768 - 40 = 728.
  for (int tries = 0; tries < 20 && !reserved; ++tries) {
    XMapWindow(display, dock);
    XFlush(display);
    reserved = PumpUntil([&] { return WorkArea().Bottom() == screen.Height - height; }, 1);
  }
  EXPECT_TRUE(reserved) << "the window manager keeps the dock's strip out of the work area";
}

// The window is destroyed on the dock's own connection before that connection is closed.
TBottomDock::~TBottomDock() {
  auto* display = static_cast<Display*>(display_);
  XDestroyWindow(display, Window(window_));
  XCloseDisplay(display);
}

}  // namespace vxtest
