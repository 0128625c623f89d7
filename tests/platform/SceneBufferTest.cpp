// A tiny scene rendered offscreen and checked by its pixels.
#include <gtest/gtest.h>

#include "platform/GLContext.h"
#include "platform/GLObjects.h"
#include "platform/SceneGraph.h"
#include "platform/SceneBuffer.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

namespace vx {
namespace {

using vxtest::TOffscreenGL;
using vxtest::TRGBA;

// A triangle in z = 0, counter-clockwise seen from +z, with the normal +z.
class TLitTriangle : public TGLSceneObject {
public:
  // Ignores the render context. The triangle is drawn with whatever material and state the scene
  // has set before this call.
  void DrawGeometry(TRenderContextInfo&) override {
    TGLEntryPoints& gl = CurrentGLEntryPoints();
    gl.glBegin(GL_TRIANGLES);
    gl.glNormal3f(0, 0, 1);
    gl.glVertex3f(-2, -2, 0);
    gl.glVertex3f(2, -2, 0);
    gl.glVertex3f(0, 2, 0);
    gl.glEnd();
  }
};

class SceneBuffer : public ::testing::Test {
protected:
  // The offscreen context is declared first, so it is built before the scene and buffer and
  // destroyed after them.
  SceneBuffer() : offscreen(64, 64) {
    camera = scene.Objects().AddNewChild<TGLCamera>();
    camera->Position().SetCoordinates(0, 0, 5);
    camera->SetFocalLength(64);
    camera->SetDepthOfView(100);
    light = camera->AddNewChild<TGLLightSource>();
    // Far away, so that every corner is lit head-on (lighting is per corner).
    light->Position().SetCoordinates(0, 0, 1000);
    triangle = scene.Objects().AddNewChild<TLitTriangle>();
    TGLFaceProperties& front = triangle->Material().FrontProperties();
    front.Ambient = {0, 0, 0, 1};
    front.Diffuse = {1, 0, 0, 1};
    // The camera aims at the triangle, and the buffer renders through that camera over a blue
    // background.
    camera->SetTargetObject(triangle);
    buffer.SetCamera(camera);
    buffer.SetBackgroundColor({0, 0, 1, 1});
  }

  TRGBA RenderAndReadCentre() {
    buffer.Render(scene, offscreen.Width(), offscreen.Height());
    // Waits for rendering to finish before the pixel is read.
    offscreen.GL().glFinish();
    return offscreen.Pixel(32, 30);
  }

  TOffscreenGL offscreen;
  TGLScene scene;
  TGLCamera* camera;
  TGLLightSource* light;
  TLitTriangle* triangle;
  TGLSceneBuffer buffer;
};

TEST_F(SceneBuffer, DrawsTheLitTriangleOverTheBackground) {
  const TRGBA centre = RenderAndReadCentre();
  EXPECT_GE(centre.r, 250) << "lit head-on by the light at the camera";
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.b, 0);
  // The corner of the 64 by 64 buffer lies outside the triangle.
  EXPECT_EQ(offscreen.Pixel(1, 1), (TRGBA{0, 0, 255, 255})) << "the background";
  EXPECT_EQ(offscreen.GL().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneBuffer, AScaledObjectIsLitAsBrightly) {
  const TRGBA unscaled = RenderAndReadCentre();
  // Without renormalising, the normals would shrink to half and darken.
  triangle->Scale().SetCoordinates(2, 2, 2);
  const TRGBA scaled = RenderAndReadCentre();
  EXPECT_NEAR(scaled.r, unscaled.r, 2) << "normals are renormalised";
}

TEST_F(SceneBuffer, TheBackOfTheTriangleIsCulled) {
  // Seen from behind, the triangle winds clockwise, so it is a back face and culled.
  camera->Position().SetCoordinates(0, 0, -5);
  EXPECT_EQ(RenderAndReadCentre(), (TRGBA{0, 0, 255, 255}));
  buffer.SetFaceCulling(false);
  EXPECT_NE(RenderAndReadCentre(), (TRGBA{0, 0, 255, 255}));
}

TEST_F(SceneBuffer, WithoutShiningLightOnlyTheBlackAmbientRemains) {
  light->SetShining(false);
  EXPECT_EQ(RenderAndReadCentre(), (TRGBA{0, 0, 0, 255}));
  // With lighting off, the pixel takes OpenGL's current colour, white here.
  buffer.SetLighting(false);
  EXPECT_EQ(RenderAndReadCentre(), (TRGBA{255, 255, 255, 255})) << "unlit: the current colour";
}

TEST_F(SceneBuffer, AnInvisibleObjectIsNotDrawn) {
  triangle->SetVisible(false);
  EXPECT_EQ(RenderAndReadCentre(), (TRGBA{0, 0, 255, 255}));
}

TEST(SceneBufferCalls, SetsTheBufferStateCameraAndLightThroughTheStateCache) {
  vxtest::TRecordingGLContext fake;
  TGLScene scene;
  auto* camera = scene.Objects().AddNewChild<TGLCamera>();
  camera->AddNewChild<TGLLightSource>();
  TGLSceneBuffer buffer;
  buffer.SetCamera(camera);
  buffer.Render(scene, 100, 50);
  using Lines = std::vector<std::string>;
  // Only enables appear, because the cache already holds the other capabilities off.
  EXPECT_EQ(fake.Lines({"glEnable", "glDisable"}),
            (Lines{"glEnable(GL_DEPTH_TEST)", "glEnable(GL_CULL_FACE)", "glEnable(GL_LIGHTING)",
                   "glEnable(GL_NORMALIZE)", "glEnable(GL_LIGHT0)"}))
      << "fog and the other lights are off already";
  // The viewport comes from the size passed to Render.
  EXPECT_EQ(fake.Lines({"glViewport", "glMatrixMode"}),
            (Lines{"glViewport(0, 0, 100, 50)", "glMatrixMode(GL_PROJECTION)", "glMatrixMode(GL_MODELVIEW)"}));
  fake.Clear();
  buffer.Render(scene, 100, 50);
  // Every capability is already known on, so none is sent again.
  EXPECT_EQ(fake.Recorder().Count("glEnable"), 0) << "the second frame finds the state current";
}

}  // namespace
}  // namespace vx
