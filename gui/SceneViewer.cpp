/*
 * Puts an OpenGL view into a form using FLTK and GLX. TViewerWindow is the native GL window; it
 * passes draw, events, show and hide to its TGLSceneViewer. The viewer renders through its scene
 * buffer and turns FLTK mouse events into the control's events. The GL context wrapper is made on
 * the first draw with a fresh native context and dropped on hide.
 */
#include "gui/SceneViewer.h"

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/x.H>
#include <GL/glx.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "gui/Application.h"
#include "gui/X11Desktop.h"
#include "platform/GLContext.h"
#include "platform/GLEntryPoints.h"
#include "platform/GLObjects.h"

namespace vx {

VX_DEFINE_CLASS(TGLSceneViewer, TControl)

class TViewerWindow : public Fl_Gl_Window {
public:
  // FLTK's group constructor opens the window for new children, and end() closes it again. Double
  // buffering lets ReadFramePixels read the back buffer before the swap.
  explicit TViewerWindow(TGLSceneViewer& viewer) : Fl_Gl_Window(0, 0, 1, 1), viewer_(viewer) {
    end();
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
  }
  void show() override {
    // This is taken before showing, so only the first show, the one that makes the native window,
    // paints the background.
    const bool created = !shown();
    Fl_Gl_Window::show();
    // Until the first frame is drawn (making the context and the first
    // swap take a while) the server shows the view's background, not
    // black.
    if (created) viewer_.PaintBackgroundUntilDrawn();
  }
  void draw() override { viewer_.RenderFrame(); }
  int handle(int event) override {
    const int handled = viewer_.HandleEvent(event);
    return handled ? handled : Fl_Gl_Window::handle(event);
  }
  void hide() override {
    // The GL names die with the native context; only a window that is
    // still shown can be made current to delete them first.
    if (context() && shown()) make_current();
    viewer_.DropContext();
    Fl_Gl_Window::hide();
  }

private:
  TGLSceneViewer& viewer_;
};

namespace {

TGLProc GetProc(const char* name) {
  return reinterpret_cast<TGLProc>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Frames follow the display: one swap per refresh where the driver lets us
// ask for it.
void RequestSwapInterval(Fl_Window& window) {
  // A missing extension string reads as empty, so neither extension matches and the swap interval
  // is left to the driver.
  const char* text = glXQueryExtensionsString(fl_display, fl_screen);
  const std::string_view extensions = text ? text : "";
  if (HasGLExtension(extensions, "GLX_EXT_swap_control")) {
    using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
    if (auto set = reinterpret_cast<SwapIntervalEXT>(GetProc("glXSwapIntervalEXT")))
      set(fl_display, fl_xid(&window), 1);
  } else if (HasGLExtension(extensions, "GLX_MESA_swap_control")) {
    using SwapIntervalMESA = int (*)(unsigned);
    if (auto set = reinterpret_cast<SwapIntervalMESA>(GetProc("glXSwapIntervalMESA"))) set(1);
  }
}

}  // namespace

TShiftState CurrentShiftState() noexcept {
  // Only modifier and button masks are mapped here. ssDouble is added by HandleEvent for a
  // repeated push.
  static constexpr std::pair<int, TShiftFlag> kFlags[] = {
      {FL_SHIFT, TShiftFlag::ssShift},     {FL_ALT, TShiftFlag::ssAlt},        {FL_CTRL, TShiftFlag::ssCtrl},
      {FL_META, TShiftFlag::ssMeta},       {FL_BUTTON1, TShiftFlag::ssLeft},   {FL_BUTTON2, TShiftFlag::ssMiddle},
      {FL_BUTTON3, TShiftFlag::ssRight}};
  const int state = Fl::event_state();
  TShiftState shift;
  for (const auto& [mask, flag] : kFlags)
    if (state & mask) shift = shift.With(flag);
  return shift;
}

TGLSceneViewer::TGLSceneViewer(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  // With no current group, FLTK adds the new window to no group; AttachWidget then takes it into
  // the control.
  Fl_Group::current(nullptr);
  window_ = new TViewerWindow(*this);
  AttachWidget(window_);
}

TGLSceneViewer::~TGLSceneViewer() = default;

void TGLSceneViewer::Invalidate() { window_->redraw(); }

void TGLSceneViewer::PaintBackgroundUntilDrawn() {
  const TVector& background = buffer_.BackgroundColor();
  // Each channel is clamped to 0..1 and rounded, so a background of (1, 0.5, 0) becomes 0xFF, 0x80
  // and 0, giving 0x0080FF.
  const auto byte = [](float c) { return uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
  SetWindowBackground(*window_, byte(background.x) | byte(background.y) << 8 | byte(background.z) << 16);
}

void TGLSceneViewer::DropContext() noexcept { context_.reset(); }

void TGLSceneViewer::RenderFrame() {
  // context_valid() is false when FLTK has made a new native context, so the wrapper is rebuilt
  // for it.
  if (!window_->context_valid()) DropContext();  // the native context is new
  if (!context_) {
    context_ = std::make_unique<TGLContext>(TGLGetProcAddress(GetProc));
    RequestSwapInterval(*window_);
  }
  context_->Activate();
  try {
    // Without a camera, or with a camera that has no scene, the frame is only cleared to the
    // background colour.
    TGLScene* scene = Camera() ? Camera()->Scene() : nullptr;
    if (scene) {
      buffer_.Render(*scene, window_->w(), window_->h());
    } else {
      const TVector& background = buffer_.BackgroundColor();
      TGLEntryPoints& gl = context_->EntryPoints();
      gl.glViewport(0, 0, window_->w(), window_->h());
      gl.glClearColor(background.x, background.y, background.z, background.w);
      gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The frame is counted and the flag cleared only on success, which re-arms the report of the
    // next failure. An exception from OnAfterRender also counts as a failed frame.
    ++framesRendered_;
    lastFrameFailed_ = false;
    if (OnAfterRender) OnAfterRender(*this);
  } catch (...) {
    // A frame that fails every time is shown once, not sixty times a second.
    if (!lastFrameFailed_) {
      lastFrameFailed_ = true;
      Application().HandleException(std::current_exception());
    }
  }
}

std::vector<uint8_t> TGLSceneViewer::ReadFramePixels() const {
  const int width = window_->w(), height = window_->h();
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  // Outside a frame, or before the first one, the buffer comes back zero-filled: a 640×480 view
  // gives 1,228,800 zero bytes.
  if (!context_ || !context_->IsCurrent()) return pixels;
  TGLEntryPoints& gl = context_->EntryPoints();
  gl.glFinish();
  gl.glReadBuffer(GL_BACK);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

int TGLSceneViewer::HandleEvent(int event) {
  const int x = Fl::event_x(), y = Fl::event_y();
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
    case FL_RELEASE:
      return 1;
    case FL_PUSH: {
      const int flButton = Fl::event_button();
      const TMouseButton button = flButton == FL_RIGHT_MOUSE    ? TMouseButton::mbRight
                                  : flButton == FL_MIDDLE_MOUSE ? TMouseButton::mbMiddle
                                                                : TMouseButton::mbLeft;
      TShiftState shift = CurrentShiftState();
      if (Fl::event_clicks()) shift = shift.With(TShiftFlag::ssDouble);
      if (OnMouseDown) Application().Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
      // Returning 1 makes this window the pushed widget, so the drags and the release come back
      // here.
      return 1;
    }
    case FL_DRAG:
    case FL_MOVE:
      if (OnMouseMove) Application().Dispatch([&] { OnMouseMove(this, CurrentShiftState(), x, y); });
      return 1;
    case FL_MOUSEWHEEL: {
      // FLTK counts a notch towards the user as +1.
      const int notches = Fl::event_dy();
      // An event with no vertical motion, such as a sideways scroll, is left to Fl_Gl_Window.
      if (notches == 0) return 0;
      bool handled = false;
      // One notch towards the user (event_dy() of 1) gives a delta of -120, and one notch away
      // gives +120. The position passed is in screen coordinates.
      if (OnMouseWheel)
        Application().Dispatch(
            [&] { OnMouseWheel(this, CurrentShiftState(), -120 * notches, TPoint{Fl::event_x_root(), Fl::event_y_root()}, handled); });
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace vx
