// The viewer's own scene (camera with its light, the dummy cubes R > P > T,
// the free form `mesh` with its material) with "teapot.glsm" loaded,
// rendered offscreen at the viewer's size and checked by its pixels. The
// picture is saved as viewer-scene.png in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mesh/BaseMesh.h"
#include "platform/GLObjects.h"
#include "platform/SceneBuffer.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/PngWriter.h"

namespace vx {
namespace {

using vxtest::TRGBA;

constexpr int kWidth = 1105;
constexpr int kHeight = 483;
constexpr TRGBA kBackground{172, 197, 249, 255};

struct TViewerScene {
  TGLScene scene;
  TGLCamera* camera = nullptr;
  TGLFreeForm* mesh = nullptr;
  TGLSceneBuffer buffer;

  TViewerScene() {
    TGLBaseSceneObject& root = scene.Objects();
    camera = root.AddNewChild<TGLCamera>();
    camera->SetName("Camera1");
    camera->Position().SetAsVector({0, 5, 50, 1});
    camera->Direction().SetAsVector({0, -1, 0, 0});
    camera->Up().SetAsVector({0.9486833f, 0, -0.3162278f, 0});
    camera->SetDepthOfView(400);
    camera->SetFocalLength(100);

    auto* light = camera->AddNewChild<TGLLightSource>();
    light->SetName("GLLightSource1");
    light->SetConstAttenuation(1);
    light->SetLinearAttenuation(0);
    light->SetQuadraticAttenuation(0);
    light->SetSpotCutOff(180);
    light->SpotDirection().SetAsVector({0, 0, 1, 0});
    light->SetSpotExponent(0);

    // The stored vectors of R and P already hold their roll and pitch.
    auto* r = root.AddNewChild<TGLDummyCube>();
    r->SetName("R");
    r->Up().SetAsVector({-0.5f, 0.8660254f, 0, 0});
    auto* p = r->AddNewChild<TGLDummyCube>();
    p->SetName("P");
    p->Direction().SetAsVector({0, 0.7660444f, 0.6427876f, 0});
    p->Up().SetAsVector({0, 0.6427876f, -0.7660444f, 0});
    auto* t = p->AddNewChild<TGLDummyCube>();
    t->SetName("T");

    mesh = t->AddNewChild<TGLFreeForm>();
    mesh->SetName("mesh");
    mesh->Scale().SetAsVector({0.5f, 0.5f, 0.5f, 0});
    mesh->Direction().SetAsVector({-0.3420201f, 0, -0.9396926f, 0});
    mesh->Up().SetAsVector({0, 1, 0, 0});
    mesh->SetAutoCentering({TMeshAutoCentering::macCenterX, TMeshAutoCentering::macCenterY,
                            TMeshAutoCentering::macCenterZ, TMeshAutoCentering::macUseBarycenter});
    TGLMaterial& material = mesh->Material();
    material.FrontProperties().Ambient = {0.6901961f, 0.5490196f, 0.4666667f, 1};
    material.FrontProperties().Diffuse = {0.8313726f, 0.7137255f, 0.7215686f, 1};
    material.BackProperties().Ambient = {0.9098039f, 0.2509804f, 0.3019608f, 1};
    material.BackProperties().Diffuse = {0.9294118f, 0.2705882f, 0.4392157f, 1};

    camera->SetTargetObject(mesh);
    buffer.SetCamera(camera);
    buffer.SetBackgroundColor({172 / 255.0f, 197 / 255.0f, 249 / 255.0f, 1});
  }
};

TRGBA PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
  const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(ViewerScene, ShowsTheLitTeapotAtTheCentreInTheMaterialsColours) {
  vxtest::TOffscreenGL offscreen(kWidth, kHeight);
  TViewerScene viewer;
  viewer.mesh->LoadMeshFile(VEXPLO_TEAPOT_FILE);
  ASSERT_GT(viewer.mesh->MeshObjects().Count(), 0);
  const TAffineVector mean = viewer.mesh->Barycenter();
  EXPECT_NEAR(mean.x, 0, 1e-4);
  EXPECT_NEAR(mean.y, 0, 1e-4);
  EXPECT_NEAR(mean.z, 0, 1e-4);

  viewer.buffer.Render(viewer.scene, kWidth, kHeight);
  offscreen.GL().glFinish();
  ASSERT_EQ(offscreen.GL().glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<uint8_t> pixels = offscreen.ReadPixels();
  vxtest::WritePng(std::string(VEXPLO_PICTURE_DIR) + "/viewer-scene.png", kWidth, kHeight, pixels);

  // The teapot: every pixel that is not the background.
  int left = kWidth, right = -1, bottom = kHeight, top = -1;
  int count = 0, reddish = 0;
  uint8_t darkest = 255, brightest = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const TRGBA p = PixelAt(pixels, x, y);
      if (p == kBackground) continue;
      ++count;
      left = std::min(left, x), right = std::max(right, x);
      bottom = std::min(bottom, y), top = std::max(top, y);
      if (p.r >= p.g && p.r >= p.b) ++reddish;
      darkest = std::min(darkest, p.r);
      brightest = std::max(brightest, p.r);
    }
  ASSERT_GT(count, 0) << "nothing but the background";
  for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
    EXPECT_EQ(PixelAt(pixels, x, y), kBackground) << x << ", " << y;

  // Centred, about a fifth of the view's height.
  EXPECT_NEAR((left + right) / 2.0, kWidth / 2.0, kWidth * 0.03);
  EXPECT_NEAR((bottom + top) / 2.0, kHeight / 2.0, kHeight * 0.05);
  EXPECT_GT(top - bottom, kHeight / 6);
  EXPECT_LT(top - bottom, kHeight / 2);
  EXPECT_EQ(PixelAt(pixels, kWidth / 2, kHeight / 2) == kBackground, false) << "the centre shows the teapot";

  // The material's warm colours, lit from the camera: bright where the
  // surface faces the light, darker towards the outline.
  EXPECT_GT(reddish, count * 95 / 100);
  EXPECT_GT(brightest, 200);
  EXPECT_LT(darkest, brightest - 60);
}

}  // namespace
}  // namespace vx
