// Rendering a scene into the current OpenGL context: the buffer settings
// (background, depth test, face culling, lighting, fog), the camera's
// projection and view, the lights, and the walk of the scene tree.
#pragma once

#include <cstdint>

#include "platform/RenderContextInfo.h"
#include "platform/VectorTypes.h"

namespace vx {

class TGLCamera;
class TGLScene;

class TGLSceneBuffer {
public:
  // At most this many light sources shine at once (GL_LIGHT0 ...).
  static constexpr int kMaxLights = 8;

  const TVector& BackgroundColor() const noexcept { return backgroundColor_; }
  void SetBackgroundColor(const TVector& color) noexcept { backgroundColor_ = color; }
  bool DepthTest() const noexcept { return depthTest_; }
  void SetDepthTest(bool on) noexcept { depthTest_ = on; }
  bool FaceCulling() const noexcept { return faceCulling_; }
  void SetFaceCulling(bool on) noexcept { faceCulling_ = on; }
  bool Lighting() const noexcept { return lighting_; }
  void SetLighting(bool on) noexcept { lighting_ = on; }
  bool FogEnable() const noexcept { return fogEnable_; }
  void SetFogEnable(bool on) noexcept { fogEnable_ = on; }
  // Back faces lit with their own material and a reversed normal.
  bool TwoSidedLighting() const noexcept { return twoSidedLighting_; }
  void SetTwoSidedLighting(bool on) noexcept { twoSidedLighting_ = on; }

  TGLCamera* Camera() const noexcept { return camera_; }
  void SetCamera(TGLCamera* camera) noexcept { camera_ = camera; }

  // Renders one frame of `scene` into the current context's viewport of
  // width x height pixels. The caller shows (swaps) the frame.
  // GL_NORMALIZE is on, since scaled objects would otherwise darken.
  void Render(TGLScene& scene, int width, int height);

private:
  void ApplySettings(TRenderContextInfo& rci, int width, int height);
  void SetupCamera(int width, int height);
  void SetupLights(TGLScene& scene, TRenderContextInfo& rci);

  TVector backgroundColor_{0, 0, 0, 1};
  bool depthTest_ = true;
  bool faceCulling_ = true;
  bool lighting_ = true;
  bool fogEnable_ = false;
  bool twoSidedLighting_ = false;
  TGLCamera* camera_ = nullptr;
};

}  // namespace vx
