/*
 * Tests ray–triangle intersection against one triangle in the z = 0 plane, the wrapper that sweeps
 * a sphere through an optional octree, and silhouettes built from welded mesh connectivity. The
 * ray table checks hits from both sides, on edges and corners, and misses that must leave both
 * output vectors untouched. The silhouette tests count welded vertices and edges of a unit square,
 * then count outline and cap indices seen from in front, from behind and across a fold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/GLIntersection.h"
#include "platform/GLSilhouette.h"
#include "tests/platform/SceneTestSupport.h"

namespace vx {
namespace {

using vxtest::VectorNear;

// A, B and C run counter-clockwise seen from +z, so the expected normal is (0, 0, 1).
constexpr TAffineVector A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0};

// start is a point with w = 1 and vector a direction with w = 0; point is the expected hit and is
// ignored on a miss.
struct RayCase {
  const char* what;
  TVector start, vector;
  bool hit;
  TVector point;
};
// PrintTo lets gtest name a failing case by its description instead of dumping bytes.
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.what; }


class RayTriangle : public ::testing::TestWithParam<RayCase> {};

TEST_P(RayTriangle, HitsOrMisses) {
  const RayCase& c = GetParam();
  // The 9s show whether a miss wrote into the outputs.
  const TVector untouched{9, 9, 9, 9};
  TVector point = untouched, normal = untouched;
  EXPECT_EQ(RayTriangleIntersect(c.start, c.vector, A, B, C, &point, &normal), c.hit) << c.what;
  if (c.hit) {
    EXPECT_TRUE(VectorNear(point, c.point, 1e-6f)) << c.what;
    // The same normal is expected even for the ray from below, so it follows the corner order and
    // not the ray.
    EXPECT_EQ(normal, (TVector{0, 0, 1, 0})) << c.what << ": the normal of the corner order, from either side";
  } else {
    EXPECT_EQ(point, untouched) << c.what;
    EXPECT_EQ(normal, untouched) << c.what;
  }
  // The overload without outputs must give the same answer.
  EXPECT_EQ(RayTriangleIntersect(c.start, c.vector, A, B, C), c.hit) << c.what << " without outputs";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RayTriangle,
    ::testing::Values(RayCase{"from the front", {0.25f, 0.25f, 1, 1}, {0, 0, -1, 0}, true, {0.25f, 0.25f, 0, 1}},
                      RayCase{"from the back", {0.25f, 0.25f, -1, 1}, {0, 0, 1, 0}, true, {0.25f, 0.25f, 0, 1}},
                      RayCase{"vector not of unit length", {0.25f, 0.5f, 4, 1}, {0, 0, -8, 0}, true, {0.25f, 0.5f, 0, 1}},
                      RayCase{"slanted", {0, 0, 1, 1}, {0.25f, 0.25f, -1, 0}, true, {0.25f, 0.25f, 0, 1}},
                      RayCase{"on an edge", {0.5f, 0, 1, 1}, {0, 0, -1, 0}, true, {0.5f, 0, 0, 1}},
                      RayCase{"on the long edge", {0.5f, 0.5f, 1, 1}, {0, 0, -1, 0}, true, {0.5f, 0.5f, 0, 1}},
                      RayCase{"on a corner", {1, 0, 1, 1}, {0, 0, -1, 0}, true, {1, 0, 0, 1}},
                      RayCase{"starting on the triangle", {0.25f, 0.25f, 0, 1}, {0, 0, 1, 0}, true, {0.25f, 0.25f, 0, 1}},
                      RayCase{"pointing away", {0.25f, 0.25f, 1, 1}, {0, 0, 1, 0}, false, {}},
                      RayCase{"beside it", {0.75f, 0.75f, 1, 1}, {0, 0, -1, 0}, false, {}},
                      RayCase{"below an edge", {0.5f, -0.001f, 1, 1}, {0, 0, -1, 0}, false, {}},
                      RayCase{"parallel in its plane", {-1, 0.25f, 0, 1}, {1, 0, 0, 0}, false, {}},
                      RayCase{"parallel above it", {-1, 0.25f, 1, 1}, {1, 0, 0, 0}, false, {}},
                      RayCase{"null vector", {0.25f, 0.25f, 1, 1}, {0, 0, 0, 0}, false, {}}));

TEST(RayTriangleTest, ATriangleWithoutAreaIsNeverHit) {
  // Three collinear corners, or three equal ones, enclose no area.
  EXPECT_FALSE(RayTriangleIntersect({0.5f, 0, 1, 1}, {0, 0, -1, 0}, A, B, {2, 0, 0}));
  EXPECT_FALSE(RayTriangleIntersect({0, 0, 1, 1}, {0, 0, -1, 0}, A, A, A));
}

TEST(RayTriangleTest, TwoTrianglesSharingAnEdgeAreBothHitAtTheSamePointThere) {
  // A tie: the caller decides which one counts (the earlier one).
  const TAffineVector D{1, 1, 0};
  TVector first{}, second{};
  ASSERT_TRUE(RayTriangleIntersect({0.5f, 0.5f, 3, 1}, {0, 0, -1, 0}, A, B, C, &first));
  ASSERT_TRUE(RayTriangleIntersect({0.5f, 0.5f, 3, 1}, {0, 0, -1, 0}, B, D, C, &second));
  // Both triangles report the same point on the shared diagonal.
  EXPECT_EQ(first, second);
}

// This octree reports a hit at (1, 2, 3) for any sweep, so the test can tell whether the wrapper
// forwards the result and the point.
class FixedOctree : public TGLOctree {
public:
  bool SphereSweepIntersect(const TVector&, const TVector&, float, float, TVector* hitPoint, TVector*) override {
    if (hitPoint) *hitPoint = {1, 2, 3, 1};
    return true;
  }
};

TEST(OctreeSweep, WithoutAnOctreeNothingIsHitAndTheOutputsStay) {
  TVector point{7, 7, 7, 7};
  // A null octree gives no hit and leaves the point as it was.
  EXPECT_FALSE(OctreeSphereSweep(nullptr, {0, 0, 0, 1}, {0, 0, 1, 0}, 1, 1, &point, nullptr));
  EXPECT_EQ(point, (TVector{7, 7, 7, 7}));
  FixedOctree octree;
  EXPECT_TRUE(OctreeSphereSweep(&octree, {0, 0, 0, 1}, {0, 0, 1, 0}, 1, 1, &point, nullptr));
  EXPECT_EQ(point, (TVector{1, 2, 3, 1}));
}

// A unit square of two counter-clockwise triangles in z = 0.
const std::vector<TAffineVector> kSquare{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(Silhouette, ConnectivityWeldsSharedCornersAndEdges) {
  // The six corners weld into four vertices, and the two triangles share the diagonal, giving 4
  // sides plus 1 diagonal = 5 edges.
  TGLBaseMeshConnectivity connectivity(nullptr, kSquare);
  EXPECT_EQ(connectivity.VertexCount(), 4);
  EXPECT_EQ(connectivity.TriangleCount(), 2);
  EXPECT_EQ(connectivity.EdgeCount(), 5);
}

TEST(Silhouette, AFacingSquareGivesItsOutlineAndCapsOnRequest) {
  TGLBaseMeshConnectivity connectivity(nullptr, kSquare);
  std::unique_ptr<TGLSilhouette> silhouette;
  TGLSilhouetteParameters parameters;
  parameters.SeenFrom = {0.5f, 0.5f, 5};
  parameters.CappingRequired = true;
  connectivity.CreateSilhouette(parameters, silhouette, true);
  ASSERT_TRUE(silhouette);
  EXPECT_EQ(silhouette->Vertices.size(), 4u);
  // Each outline edge takes two indices, so 8 means four edges; the six cap indices are the
  // square's two triangles.
  EXPECT_EQ(silhouette->Indices.size(), 8u) << "four outline edges, the diagonal is inside";
  EXPECT_EQ(silhouette->CapIndices.size(), 6u);
  // Seen from behind nothing faces; the silhouette is emptied first.
  parameters.SeenFrom = {0.5f, 0.5f, -5};
  connectivity.CreateSilhouette(parameters, silhouette, false);
  EXPECT_TRUE(silhouette->Indices.empty());
  EXPECT_TRUE(silhouette->CapIndices.empty());
}

TEST(Silhouette, AFoldSeenFromOneSideGivesTheFoldEdge) {
  // Two triangles meeting at the x axis, one in z = 0 (normal +z), one in
  // y = 0 (normal +y); seen from (0.5, -5, 5) only the first faces.
  const std::vector<TAffineVector> fold{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  TGLBaseMeshConnectivity connectivity(nullptr, fold);
  std::unique_ptr<TGLSilhouette> silhouette;
  TGLSilhouetteParameters parameters;
  parameters.SeenFrom = {0.2f, -5, 5};
  connectivity.CreateSilhouette(parameters, silhouette, true);
  // Six indices make three edges.
  EXPECT_EQ(silhouette->Indices.size(), 6u) << "the fold and the two open edges of the facing triangle";
  parameters.Style = TGLSilhouetteStyle::Parallel;
  parameters.LightDirection = {0, -1, 0};  // lights the y = 0 triangle from above
  connectivity.CreateSilhouette(parameters, silhouette, false);
  // With a parallel light the count is again three edges.
  EXPECT_EQ(silhouette->Indices.size(), 6u);
}

}  // namespace
}  // namespace vx
