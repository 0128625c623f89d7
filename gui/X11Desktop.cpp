#include "gui/X11Desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace vx {

namespace {

Atom AtomNamed(const char* name) { return XInternAtom(fl_display, name, False); }

// The 32-bit items of a property of `window` of the given type, empty
// when it is missing or of another type.
std::vector<unsigned long> PropertyItems(Window window, Atom property, Atom type, long most) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(fl_display, window, property, 0, most, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      actualType == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

// The window named by a WINDOW property of `window`, or None.
Window WindowProperty(Window window, Atom property) {
  const std::vector<unsigned long> items = PropertyItems(window, property, XA_WINDOW, 1);
  return items.size() == 1 ? Window(items[0]) : None;
}

// Whether the root window's list of supported hints holds every atom of
// `wanted`.
bool Supports(std::initializer_list<Atom> wanted) {
  const std::vector<unsigned long> supported =
      PropertyItems(RootWindow(fl_display, fl_screen), AtomNamed("_NET_SUPPORTED"), XA_ATOM, 4096);
  return !supported.empty() && std::all_of(wanted.begin(), wanted.end(), [&](Atom atom) {
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
  });
}

}  // namespace

bool WindowManagerCanMaximize() {
  fl_open_display();
  // A running manager names its check window on the root, and the check
  // window names itself; a stale entry left by a manager that ended does
  // not.
  const Atom check = AtomNamed("_NET_SUPPORTING_WM_CHECK");
  const Window manager = WindowProperty(RootWindow(fl_display, fl_screen), check);
  if (manager == None || WindowProperty(manager, check) != manager) return false;
  return Supports({AtomNamed("_NET_WM_STATE"), AtomNamed("_NET_WM_STATE_MAXIMIZED_VERT"),
                   AtomNamed("_NET_WM_STATE_MAXIMIZED_HORZ")});
}

void RequestMaximized(Fl_Window& window) {
  if (!window.shown()) return;
  constexpr long kAdd = 1;
  constexpr long kFromApplication = 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(&window);
  event.xclient.message_type = AtomNamed("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = kAdd;
  event.xclient.data.l[1] = long(AtomNamed("_NET_WM_STATE_MAXIMIZED_VERT"));
  event.xclient.data.l[2] = long(AtomNamed("_NET_WM_STATE_MAXIMIZED_HORZ"));
  event.xclient.data.l[3] = kFromApplication;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False, SubstructureNotifyMask | SubstructureRedirectMask,
             &event);
  XFlush(fl_display);
}

void SetWindowBackground(Fl_Window& window, uint32_t bgr) {
  if (!window.shown()) return;
  const Window xid = fl_xid(&window);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(fl_display, xid, &attributes)) return;
  // The window may have a visual and colour map of its own (an OpenGL one).
  XColor colour{};
  colour.red = uint16_t((bgr & 0xFF) * 257);
  colour.green = uint16_t(((bgr >> 8) & 0xFF) * 257);
  colour.blue = uint16_t(((bgr >> 16) & 0xFF) * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(fl_display, attributes.colormap, &colour)) return;
  XSetWindowBackground(fl_display, xid, colour.pixel);
  XClearWindow(fl_display, xid);
  XFlush(fl_display);
}

}  // namespace vx
