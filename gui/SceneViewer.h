// The scene viewer control: an OpenGL window inside the form that renders
// the scene of its camera, one frame on every repaint (Invalidate, an
// expose, a resize), and hands the mouse to its events.
//
// Mouse events: positions in the viewer's own pixels; the wheel's delta is
// 120 a notch, positive when the wheel turns away from the user.
// The viewer asks the driver for a swap interval of 1 where GLX offers it,
// so frames follow the display's pace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gui/Controls.h"
#include "platform/SceneBuffer.h"

namespace vx {

class TGLCamera;
class TGLContext;
class TViewerWindow;

class TGLSceneViewer : public TControl {
  VX_CLASS(TGLSceneViewer)
public:
  TGLSceneViewer(TWinControl* parent, std::string name);
  ~TGLSceneViewer() override;

  // The camera whose scene is rendered; null: only the background.
  TGLCamera* Camera() const noexcept { return buffer_.Camera(); }
  void SetCamera(TGLCamera* camera) noexcept { buffer_.SetCamera(camera); }
  // Background, depth test, face culling, lighting, fog.
  TGLSceneBuffer& Buffer() noexcept { return buffer_; }
  // The stored field of view, in degrees. It changes nothing: the camera's
  // focal length sets the projection.
  float FieldOfView() const noexcept { return fieldOfView_; }
  void SetFieldOfView(float degrees) noexcept { fieldOfView_ = degrees; }

  // Asks for a repaint; several before the next draw make one frame.
  void Invalidate();
  // Frames rendered since the viewer was made.
  uint64_t FramesRendered() const noexcept { return framesRendered_; }

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  // Runs after each frame is rendered, before it is shown.
  std::function<void(TGLSceneViewer& sender)> OnAfterRender;
  // The frame just rendered, RGBA rows from the bottom up; only inside
  // OnAfterRender.
  std::vector<uint8_t> ReadFramePixels() const;

private:
  friend class TViewerWindow;
  void RenderFrame();
  // Has the window system paint the view in its background colour wherever
  // no frame is drawn yet.
  void PaintBackgroundUntilDrawn();
  int HandleEvent(int event);
  void DropContext() noexcept;

  TViewerWindow* window_;
  TGLSceneBuffer buffer_;
  std::unique_ptr<TGLContext> context_;
  float fieldOfView_ = 0;
  uint64_t framesRendered_ = 0;
  bool lastFrameFailed_ = false;
};

// The shift state of the current FLTK event.
TShiftState CurrentShiftState() noexcept;

}  // namespace vx
