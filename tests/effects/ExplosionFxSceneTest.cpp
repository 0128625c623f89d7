// The explosion effect on a mesh in a scene: the platform's per-object
// render runs it before the mesh draws itself, and what it draws shows up
// in an offscreen picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/ExplosionFx.h"
#include "mesh/BaseMesh.h"
#include "rtl/Random.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/mesh/MeshPicture.h"
#include "tests/support/GLRecorder.h"

namespace vx {
namespace {

void AddTriangles(TGLBaseMesh& mesh, std::initializer_list<TAffineVector> corners) {
  auto* object = new TMeshObject(&mesh.MeshObjects());
  vxtest::Fill(object->Vertices(), corners);
}

TEST(ExplosionInAScene, TheCaptureFrameDrawsTheFacesBeforeTheEmptiedMeshDrawsNothing) {
  RandomRestart();
  vxtest::TRecordingGLContext fake;
  TRenderContextInfo rci{};
  rci.StateCache = &fake.StateCache();
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  AddTriangles(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
  TGLBExplosionFX& fx = *new TGLBExplosionFX(&mesh->Effects());
  fx.SetExploding(true);
  fake.Clear();

  mesh->Render(rci);

  EXPECT_EQ(mesh->MeshObjects().Count(), 0);
  EXPECT_EQ(fx.FaceCount(), 2);
  // The effect's triangles come first; the mesh then compiles its emptied
  // list, which draws nothing.
  const std::vector<std::string> lines =
      fake.Lines({"glBegin", "glEnd", "glNewList", "glEndList", "glDrawArrays", "glDrawElements", "glCallList"});
  EXPECT_EQ(lines, (std::vector<std::string>{"glBegin(GL_TRIANGLES)", "glEnd()", "glNewList(1, GL_COMPILE)",
                                             "glEndList()", "glCallList(1)"}));
  EXPECT_EQ(fake.Recorder().Count("glVertex3f"), 6);
  RandomRestart();
}

// A triangle whose corners run clockwise as the camera sees it: culled when
// the mesh draws it, but drawn by the effect, which turns culling off while
// it draws. Its flight direction (against the right-hand normal) faces the
// camera and its light, so it is drawn lit.
class ExplosionPicture : public vxtest::MeshPictureTest {
protected:
  ExplosionPicture() {
    RandomRestart();
    AddTriangles(*mesh, {{-3, -3, 0}, {0, 3, 0}, {3, -3, 0}});
    fx = new TGLBExplosionFX(&mesh->Effects());
    buffer.SetFaceCulling(true);
  }
  ~ExplosionPicture() override { RandomRestart(); }

  TGLBExplosionFX* fx;
};

TEST_F(ExplosionPicture, TheEffectDrawsBothSidesOfItsFacesLitAlongTheirFlightDirection) {
  EXPECT_EQ(CentreRed(), 0) << "the intact mesh shows its back: culled";
  fx->SetExploding(true);
  EXPECT_GT(CentreRed(), 200) << "the captured face, drawn one step on, turned by at most 3 degrees per axis";
  EXPECT_GT(CentreRed(), 200);
  fx->ResetState();
  EXPECT_EQ(CentreRed(), 0) << "reset: the effect draws nothing and the mesh is still empty";
}

}  // namespace
}  // namespace vx
