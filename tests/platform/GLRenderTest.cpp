// What appears in an offscreen OSMesa buffer when the layer draws.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/GLHandles.h"
#include "platform/GLMaterial.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TOffscreenGL;
using vxtest::TRGBA;

namespace {

::testing::AssertionResult Near(const TRGBA& actual, const TRGBA& expected, int tolerance = 2) {
  const bool near = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
                    std::abs(actual.b - expected.b) <= tolerance;
  if (near) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", "
                                       << int(actual.b) << "), expected about (" << int(expected.r) << ", "
                                       << int(expected.g) << ", " << int(expected.b) << ")";
}

TGLImage SolidImage(uint8_t r, uint8_t g, uint8_t b) {
  TGLImage image{2, 2, {}};
  for (int i = 0; i < 4; ++i) image.Pixels.insert(image.Pixels.end(), {r, g, b, 255});
  return image;
}

// An identity projection: the buffer shows x and y from -1 to 1.
class OffscreenRender : public ::testing::Test {
protected:
  OffscreenRender() {
    gl.glViewport(0, 0, offscreen.Width(), offscreen.Height());
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rci.StateCache = &offscreen.StateCache();
  }

  // A triangle over the middle of the buffer, facing the viewer.
  void DrawTriangle() {
    gl.glBegin(GL_TRIANGLES);
    gl.glNormal3f(0, 0, 1);
    gl.glVertex3f(-0.8f, -0.8f, 0);
    gl.glVertex3f(0.8f, -0.8f, 0);
    gl.glVertex3f(0, 0.8f, 0);
    gl.glEnd();
  }

  void LightFromTheViewer() {
    TGLStateCache& cache = offscreen.StateCache();
    cache.EnableCap(GL_LIGHTING);
    cache.EnableCap(GL_LIGHT0);  // white, from +z
  }

  TRGBA Middle() { return offscreen.Pixel(offscreen.Width() / 2, offscreen.Height() / 2 - 4); }
  TRGBA Corner() { return offscreen.Pixel(1, offscreen.Height() - 2); }

  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TRenderContextInfo rci{};
};

TEST_F(OffscreenRender, ALitTriangleAppearsInItsMaterialColour) {
  LightFromTheViewer();
  TGLMaterial material;
  material.FrontProperties().Ambient = {0, 0, 0, 1};
  material.FrontProperties().Diffuse = {1, 0, 0, 1};
  material.ApplyTo(rci);
  DrawTriangle();
  EXPECT_FALSE(material.RemoveFrom(rci));
  EXPECT_TRUE(Near(Middle(), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(Corner(), {0, 0, 0, 255}));
  EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OffscreenRender, TheBackMaterialShowsWhenTheWindingIsFlipped) {
  LightFromTheViewer();
  gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  TGLMaterial material;
  material.FrontProperties().Ambient = {0, 0, 0, 1};
  material.FrontProperties().Diffuse = {1, 0, 0, 1};
  material.BackProperties().Ambient = {0, 0, 0, 1};
  material.BackProperties().Diffuse = {0, 1, 0, 1};
  material.ApplyTo(rci);
  offscreen.StateCache().FlipFrontFace();
  // Seen from its back, the triangle's normal (0, 0, 1) is turned away from
  // the viewer and lit as (0, 0, -1): the light from +z does not reach it.
  gl.glBegin(GL_TRIANGLES);
  gl.glNormal3f(0, 0, -1);
  gl.glVertex3f(-0.8f, -0.8f, 0);
  gl.glVertex3f(0.8f, -0.8f, 0);
  gl.glVertex3f(0, 0.8f, 0);
  gl.glEnd();
  offscreen.StateCache().FlipFrontFace();
  EXPECT_TRUE(Near(Middle(), {0, 255, 0, 255}));
}

TEST_F(OffscreenRender, AListReplaysWhatItCompiledAndTheFrameMatchesADirectDraw) {
  LightFromTheViewer();
  TGLMaterial material;
  material.FrontProperties().Ambient = {0, 0, 0, 1};
  material.FrontProperties().Diffuse = {0, 0, 1, 1};
  TGLListHandle list;
  list.Build(offscreen.StateCache(), [&] {
    material.ApplyTo(rci);
    DrawTriangle();
    material.RemoveFrom(rci);
  });
  EXPECT_TRUE(Near(Middle(), {0, 0, 0, 255})) << "compiling draws nothing";
  list.Call(offscreen.StateCache());
  EXPECT_TRUE(Near(Middle(), {0, 0, 255, 255}));
}

TEST_F(OffscreenRender, AnUploadedTextureIsDrawnWithItsLinearFilter) {
  TGLMaterial material;
  material.Texture().SetImage(SolidImage(0, 200, 100));
  material.Texture().SetEnabled(true);
  material.Texture().SetTextureMode(GL_REPLACE);
  material.ApplyTo(rci);
  DrawTriangle();
  material.RemoveFrom(rci);
  EXPECT_TRUE(Near(Middle(), {0, 200, 100, 255}));
}

TEST_F(OffscreenRender, ATriangleFromABufferObjectAppears) {
  const GLfloat vertices[9] = {-0.8f, -0.8f, 0, 0.8f, -0.8f, 0, 0, 0.8f, 0};
  TGLVBOArrayBufferHandle buffer;
  buffer.Allocate();
  buffer.BindAndUpload(vertices, sizeof vertices, GL_STATIC_DRAW);
  buffer.MarkDataUploaded();
  gl.glColor3f(1, 1, 0);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glVertexPointer(3, GL_FLOAT, 0, nullptr);  // offset 0 into the bound buffer
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  buffer.UnBind();
  EXPECT_TRUE(Near(Middle(), {255, 255, 0, 255}));
}

// A lightmap on unit 1 modulates what unit 0 gives. Its environment must be
// set on unit 1 itself: set on the active unit 0 it would replace the base
// texture's mode there instead.
TEST_F(OffscreenRender, ALightmapOnTheSecondUnitModulatesTheBaseTexture) {
  TGLStateCache& cache = offscreen.StateCache();
  TGLTexture base;
  base.SetImage(SolidImage(255, 0, 0));
  TGLTexture lightmap;
  lightmap.SetImage(SolidImage(128, 128, 128));
  base.EnsureUploaded();
  lightmap.EnsureUploaded();
  cache.SetTextureEnvMode(1, GL_REPLACE);  // left over from earlier drawing

  cache.BindTexture(0, GL_TEXTURE_2D, base.TextureHandle());
  cache.SetTextureEnvMode(0, GL_REPLACE);
  cache.SetTextureTargetEnabled(GL_TEXTURE_2D, true);
  // The lightmap attachment of a face group:
  cache.BindTexture(1, GL_TEXTURE_2D, lightmap.TextureHandle());
  cache.SetTextureEnvMode(1, GL_MODULATE);
  cache.SetActiveTextureUnit(1);
  cache.SetTextureTargetEnabled(GL_TEXTURE_2D, true);
  cache.SetActiveTextureUnit(0);

  gl.glColor3f(0, 1, 0);  // unit 0 replaces it
  DrawTriangle();
  EXPECT_TRUE(Near(Middle(), {128, 0, 0, 255}));
}

}  // namespace
