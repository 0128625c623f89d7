// Scope guards of the render path: whatever a draw raises, the modelview
// stack, the front-face winding and the applied material are left as they
// were before.
#pragma once

#include "platform/GLEntryPoints.h"
#include "platform/GLMaterial.h"
#include "platform/GLStateCache.h"
#include "platform/RenderContextInfo.h"

namespace vx {

// glPushMatrix now, glPopMatrix on leaving the scope.
class TGLMatrixScope {
public:
  explicit TGLMatrixScope(TGLEntryPoints& gl) : gl_(gl) { gl_.glPushMatrix(); }
  ~TGLMatrixScope() { gl_.glPopMatrix(); }
  TGLMatrixScope(const TGLMatrixScope&) = delete;
  TGLMatrixScope& operator=(const TGLMatrixScope&) = delete;

private:
  TGLEntryPoints& gl_;
};

// Flips the front-face winding now (when `flip`) and back on leaving.
class TGLFrontFaceFlipScope {
public:
  TGLFrontFaceFlipScope(TGLStateCache& stateCache, bool flip) : stateCache_(stateCache), flipped_(flip) {
    if (flipped_) stateCache_.FlipFrontFace();
  }
  ~TGLFrontFaceFlipScope() {
    if (flipped_) stateCache_.FlipFrontFace();
  }
  TGLFrontFaceFlipScope(const TGLFrontFaceFlipScope&) = delete;
  TGLFrontFaceFlipScope& operator=(const TGLFrontFaceFlipScope&) = delete;

private:
  TGLStateCache& stateCache_;
  bool flipped_;
};

// Applies `material`, calls `draw` once per pass the material asks for and
// removes the material. When `draw` raises, the material is removed before
// the exception passes on (a failing removal is not retried).
template <class Draw>
void RenderWithMaterial(TGLMaterial& material, TRenderContextInfo& rci, Draw&& draw) {
  material.ApplyTo(rci);
  bool applied = true;
  try {
    for (;;) {
      draw();
      applied = false;
      if (!material.RemoveFrom(rci)) break;
      applied = true;
    }
  } catch (...) {
    if (applied) {
      try {
        material.RemoveFrom(rci);
      } catch (...) {
        // The first exception is the one to report.
      }
    }
    throw;
  }
}

}  // namespace vx
