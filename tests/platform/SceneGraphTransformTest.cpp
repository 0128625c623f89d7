/*
 * Checks how a scene object's position, scale, direction, up vector and angles become its local
 * matrix, and how local matrices combine along the parent chain. Matrices use the row-vector
 * layout: row 0 is up × direction, row 1 is up and row 2 is direction, each scaled by the matching
 * scale component, and row 3 is the position. A table of single objects checks the local matrix. A
 * four-level tree with stored vectors checks absolute matrices, conversions in both directions and
 * placing an object in world coordinates.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/GLObjects.h"
#include "platform/SceneGraph.h"
#include "platform/VectorGeometry.h"
#include "tests/platform/SceneTestSupport.h"

namespace vx {
namespace {

using vxtest::MatrixNear;
using vxtest::VectorNear;

// These are cos 30, cos 50 and sin 50, as used by the roll and pitch cases.
constexpr float c30 = 0.8660254f, c50 = 0.6427876f, s50 = 0.7660444f;

struct TransformCase {
  const char* what;
  std::function<void(TGLBaseSceneObject&)> setUp;
  TMatrix expected;
};
// Lets gtest print a case by its description instead of its raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.what; }


class LocalMatrixTable : public ::testing::TestWithParam<TransformCase> {};

TEST_P(LocalMatrixTable, GivesTheRowVectorMatrix) {
  // Each case starts from a fresh object, so the setups never add to one another.
  TGLDummyCube object;
  GetParam().setUp(object);
  EXPECT_TRUE(MatrixNear(object.LocalMatrix(), GetParam().expected)) << GetParam().what;
  // Without a parent the absolute matrix is the local one.
  EXPECT_TRUE(MatrixNear(object.AbsoluteMatrix(), GetParam().expected)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalMatrixTable,
    ::testing::Values(
        TransformCase{"defaults", [](TGLBaseSceneObject&) {}, IdentityHmgMatrix},
        TransformCase{"position", [](TGLBaseSceneObject& o) { o.Position().SetCoordinates(1, 2, 3); },
                      {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}},
        TransformCase{"scale", [](TGLBaseSceneObject& o) { o.Scale().SetCoordinates(2, 3, 4); },
                      {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}},
        TransformCase{"roll 30 turns up towards -x", [](TGLBaseSceneObject& o) { o.SetRollAngle(30); },
                      {{{c30, 0.5f, 0, 0}, {-0.5f, c30, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
        TransformCase{"pitch 50 raises the direction", [](TGLBaseSceneObject& o) { o.SetPitchAngle(50); },
                      {{{1, 0, 0, 0}, {0, c50, -s50, 0}, {0, s50, c50, 0}, {0, 0, 0, 1}}}},
        TransformCase{"turn 90 turns the direction to +x", [](TGLBaseSceneObject& o) { o.SetTurnAngle(90); },
                      {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}},
        TransformCase{"stored vectors of a pitch of 50",
                      [](TGLBaseSceneObject& o) {
                        // Storing the direction and up directly gives the same matrix as
                        // SetPitchAngle(50) in the case above.
                        o.Direction().SetAsVector({0, s50, c50, 0});
                        o.Up().SetAsVector({0, c50, -s50, 0});
                      },
                      {{{1, 0, 0, 0}, {0, c50, -s50, 0}, {0, s50, c50, 0}, {0, 0, 0, 1}}}},
        TransformCase{"up set before a direction along the old up",
                      [](TGLBaseSceneObject& o) {
                        // The up is set first. The direction (0, -2, 0) lies along the old up
                        // axis; it is stored at unit length as row 2, and the new up stays as row
                        // 1. Row 0 is then (1, 0, 0) × (0, -1, 0) = (0, 0, -1).
                        o.Up().SetAsVector({1, 0, 0, 0});
                        o.Direction().SetAsVector({0, -2, 0, 0});
                      },
                      {{{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}},
        TransformCase{"scale, turn and position together",
                      [](TGLBaseSceneObject& o) {
                        // A scale of 2 on x doubles row 0 after the turn, so (0, 0, -1) becomes
                        // (0, 0, -2). The position lands in row 3, untouched by scale or turn.
                        o.Scale().SetCoordinates(2, 1, 1);
                        o.Turn(90);
                        o.Position().SetCoordinates(5, 0, 0);
                      },
                      {{{0, 0, -2, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 1}}}}));

// Setting the same roll twice turns only once, because the angle setters turn by the difference
// from the stored value; setting it back to 0 restores +y. Turn(200) from 0 gives the direction
// (sin 200, 0, cos 200) = (-0.342, 0, -0.940).
TEST(SceneTransform, AnglesRememberTheLastValueAndTurnByTheDifference) {
  TGLDummyCube object;
  object.SetRollAngle(30);
  object.SetRollAngle(30);
  EXPECT_EQ(object.RollAngle(), 30);
  EXPECT_TRUE(VectorNear(object.Up().AsVector(), {-0.5f, c30, 0, 0}));
  object.SetRollAngle(0);
  EXPECT_TRUE(VectorNear(object.Up().AsVector(), {0, 1, 0, 0}));
  object.Turn(200);
  EXPECT_EQ(object.TurnAngle(), 200);
  EXPECT_TRUE(VectorNear(object.Direction().AsVector(), {-0.3420201f, 0, -0.9396926f, 0}));
  EXPECT_EQ(object.Up().W(), 0) << "direction and up stay vectors";
}

// The dummy cubes and the mesh of the viewer's scene, with their stored vectors.
struct ViewerTree {
  TGLScene scene;
  TGLDummyCube* r;
  TGLDummyCube* p;
  TGLDummyCube* t;
  TGLDummyCube* mesh;

  // R is rolled 30, P is pitched 50, and the mesh is turned 200 and halved, all through stored
  // vectors, while T stays the identity. None of them has a position, so every origin starts at
  // the world origin.
  ViewerTree() {
    r = scene.Objects().AddNewChild<TGLDummyCube>();
    r->Up().SetAsVector({-0.5f, c30, 0, 0});
    p = r->AddNewChild<TGLDummyCube>();
    p->Direction().SetAsVector({0, s50, c50, 0});
    p->Up().SetAsVector({0, c50, -s50, 0});
    t = p->AddNewChild<TGLDummyCube>();
    mesh = t->AddNewChild<TGLDummyCube>();
    mesh->Scale().SetAsVector({0.5f, 0.5f, 0.5f, 0});
    mesh->Direction().SetAsVector({-0.3420201f, 0, -0.9396926f, 0});
  }
};

// In the row-vector layout the child's local matrix comes first, then T, P and R. A direction with
// w 0 maps to row 0 of that product.
TEST(SceneTransform, AbsoluteMatrixIsTheProductOfTheLocalMatricesUpTheTree) {
  ViewerTree tree;
  const TMatrix expected = MatrixMultiply4(
      MatrixMultiply4(MatrixMultiply4(tree.mesh->LocalMatrix(), tree.t->LocalMatrix()), tree.p->LocalMatrix()),
      tree.r->LocalMatrix());
  EXPECT_TRUE(MatrixNear(tree.mesh->AbsoluteMatrix(), expected, 1e-6f));
  EXPECT_TRUE(VectorNear(tree.mesh->LocalToAbsolute({1, 0, 0, 0}), expected[0], 1e-6f));
}

// Points with w 1 and directions with w 0 both survive the trip to world coordinates and back, and
// w comes through unchanged.
TEST(SceneTransform, LocalToAbsoluteAndBackRoundTrip) {
  ViewerTree tree;
  tree.t->Position().SetCoordinates(3, -2, 7);
  tree.r->Scale().SetCoordinates(1.5f, 1.5f, 1.5f);
  const TVector values[] = {{0, 0, 0, 1}, {1, 2, 3, 1}, {-40, 5.5f, 12, 1}, {0, 0, 1, 0}, {3, -4, 0.5f, 0}};
  for (const TVector& v : values) {
    const TVector world = tree.mesh->LocalToAbsolute(v);
    EXPECT_TRUE(VectorNear(tree.mesh->AbsoluteToLocal(world), v, 2e-5f));
    EXPECT_EQ(world.w, v.w) << "a w of 0 turns without moving";
  }
  const TMatrix product = MatrixMultiply4(tree.mesh->AbsoluteMatrix(), tree.mesh->InvAbsoluteMatrix());
  EXPECT_TRUE(MatrixNear(product, IdentityHmgMatrix, 1e-5f));
}

// R's scale is set one axis at a time. Once all three are 2, the world coordinates of the mesh
// point are exactly doubled, since R sits at the origin. T and the mesh have no position, so the
// mesh origin then lies where R maps P's new position (0, 1, 0).
TEST(SceneTransform, AChangeUpTheTreeMovesTheDescendants) {
  ViewerTree tree;
  const TVector before = tree.mesh->LocalToAbsolute({1, 0, 0, 1});
  tree.r->Scale().SetX(2);
  tree.r->Scale().SetY(2);
  tree.r->Scale().SetZ(2);
  const TVector after = tree.mesh->LocalToAbsolute({1, 0, 0, 1});
  EXPECT_TRUE(VectorNear(after, {2 * before.x, 2 * before.y, 2 * before.z, 1}, 1e-6f));
  tree.p->Position().SetCoordinates(0, 1, 0);
  EXPECT_TRUE(VectorNear(tree.mesh->AbsolutePosition(), tree.r->LocalToAbsolute({0, 1, 0, 1}), 1e-6f));
}

// The world point is turned into a stored Position that is still a point with w 1, and reading the
// absolute position back gives the point asked for.
TEST(SceneTransform, SetAbsolutePositionPlacesTheOriginInTheWorld) {
  ViewerTree tree;
  tree.mesh->SetAbsolutePosition({4, 5, 6, 1});
  EXPECT_TRUE(VectorNear(tree.mesh->AbsolutePosition(), {4, 5, 6, 1}, 1e-5f));
  EXPECT_EQ(tree.mesh->Position().W(), 1);
}

}  // namespace
}  // namespace vx
