/*
 * Renders one frame in a fixed order. Render fills a zeroed render-context record with the current
 * context's state cache and the buffer's flags, then ApplySettings clears the buffers and sets the
 * GL capabilities. SetupCamera loads the projection and view, SetupLights binds the shining lights
 * to light slots, and the root's children render under a pushed modelview matrix.
 */
#include "platform/SceneBuffer.h"

#include <functional>

#include "platform/GLContext.h"
#include "platform/GLObjects.h"
#include "platform/GLRenderGuards.h"
#include "platform/SceneGraph.h"

namespace vx {

void TGLSceneBuffer::Render(TGLScene& scene, int width, int height) {
  TGLContext& context = RequireCurrentGLContext();
  // Brace-initialisation zeroes every field, so the material libraries stay null, RenderPurpose
  // stays 0 and DrawWithoutLists and MaterialsOff stay false.
  TRenderContextInfo rci{};
  rci.StateCache = &context.StateCache();
  rci.FaceCullingOn = faceCulling_;
  rci.LightingOn = lighting_;
  rci.FogOn = fogEnable_;
  rci.DepthTestOn = depthTest_;

  ApplySettings(rci, width, height);
  SetupCamera(width, height);
  SetupLights(scene, rci);
  TGLEntryPoints& gl = context.EntryPoints();
  // Pushes the modelview matrix holding the view, so the matrices the objects multiply on are
  // undone when Render returns.
  TGLMatrixScope view(gl);
  scene.Objects().RenderChildren(rci);
}

void TGLSceneBuffer::ApplySettings(TRenderContextInfo& rci, int width, int height) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  TGLStateCache& cache = *rci.StateCache;
  gl.glViewport(0, 0, width, height);
  gl.glClearColor(backgroundColor_.x, backgroundColor_.y, backgroundColor_.z, backgroundColor_.w);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  cache.SetCapEnabled(GL_DEPTH_TEST, depthTest_);
  cache.SetCapEnabled(GL_CULL_FACE, faceCulling_);
  cache.SetCapEnabled(GL_LIGHTING, lighting_);
  cache.SetCapEnabled(GL_FOG, fogEnable_);
  cache.EnableCap(GL_NORMALIZE);
  gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSidedLighting_ ? 1 : 0);
}

void TGLSceneBuffer::SetupCamera(int width, int height) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  // Without a camera both matrices are the identity, so the scene is seen in GL's default -1..1
  // clip space.
  const TMatrix projection = camera_ ? camera_->ProjectionMatrix(width, height) : IdentityHmgMatrix;
  const TMatrix view = camera_ ? camera_->ViewMatrix() : IdentityHmgMatrix;
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadMatrixf(&projection[0].x);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadMatrixf(&view[0].x);
}

void TGLSceneBuffer::SetupLights(TGLScene& scene, TRenderContextInfo& rci) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  int count = 0;
  std::function<void(TGLBaseSceneObject&)> visit = [&](TGLBaseSceneObject& object) {
    // The count test stops the loops once kMaxLights lights are bound. Lights are found depth
    // first, a parent's light before those of its later siblings.
    for (int32_t i = 0; i < object.Count() && count < kMaxLights; ++i) {
      TGLBaseSceneObject& child = *object.Children(i);
      if (child.Is<TGLLightSource>()) {
        const auto& light = static_cast<const TGLLightSource&>(child);
        if (light.Shining()) {
          // Slot by order found: the third shining light goes to GL_LIGHT2.
          light.SetupLight(gl, GLenum(GL_LIGHT0 + count));
          rci.StateCache->EnableCap(GLenum(GL_LIGHT0 + count));
          ++count;
        }
      }
      visit(child);
    }
  };
  visit(scene.Objects());
  // Disables the slots left over, so a light that no longer shines goes dark. With 3 lights,
  // GL_LIGHT3..GL_LIGHT7 are turned off.
  for (int i = count; i < kMaxLights; ++i) rci.StateCache->DisableCap(GLenum(GL_LIGHT0 + i));
}

}  // namespace vx
