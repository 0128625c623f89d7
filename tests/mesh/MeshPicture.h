// A lit scene for checking by its pixels what a mesh draws: a camera at
// (0, 0, 10) looking at a free form at the origin, its light behind it, a
// white diffuse material without ambient light and a black background, in
// a 32 x 32 offscreen context. A test adds the mesh's triangles; the red
// of the centre pixel tells whether what lies under it is drawn and lit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "mesh/BaseMesh.h"
#include "platform/GLObjects.h"
#include "platform/SceneBuffer.h"
#include "tests/support/OffscreenGL.h"

namespace vxtest {

class MeshPictureTest : public ::testing::Test {
protected:
  MeshPictureTest() : offscreen(32, 32) {
    camera = scene.Objects().AddNewChild<vx::TGLCamera>();
    camera->Position().SetCoordinates(0, 0, 10);
    camera->SetFocalLength(32);
    camera->AddNewChild<vx::TGLLightSource>()->Position().SetCoordinates(0, 0, 1000);
    mesh = scene.Objects().AddNewChild<vx::TGLFreeForm>();
    mesh->Material().FrontProperties().Ambient = {0, 0, 0, 1};
    mesh->Material().FrontProperties().Diffuse = {1, 1, 1, 1};
    camera->SetTargetObject(mesh);
    buffer.SetCamera(camera);
    buffer.SetBackgroundColor({0, 0, 0, 1});
  }

  // Renders a frame and reads the red of the centre pixel.
  uint8_t CentreRed() {
    buffer.Render(scene, offscreen.Width(), offscreen.Height());
    offscreen.GL().glFinish();
    return offscreen.Pixel(16, 15).r;
  }

  TOffscreenGL offscreen;
  vx::TGLScene scene;
  vx::TGLCamera* camera;
  vx::TGLFreeForm* mesh;
  vx::TGLSceneBuffer buffer;
};

}  // namespace vxtest
