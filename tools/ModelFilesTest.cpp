// The model files written by the build: they load through the format
// registry, round-trip to the byte, match what the model code builds now,
// every triangle faces outward and hardly any is without area.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/BaseMesh.h"
#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "tools/ModelFiles.h"
#include "tools/Models.h"

using namespace vx;
using namespace vxtools;

namespace {

// One parameter of the ModelFile suite: a test name, the model's file name and the builder whose
// output that file must match.
struct ModelCase {
  const char* name;
  const char* fileName;
  std::vector<MeshObjectPlan> (*build)();
};

// googletest prints a parameter through this overload, so failures name the file.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.fileName; }

const ModelCase kModels[] = {{"Teapot", "teapot.glsm", TeapotModel}, {"Robot", "rb.glsm", RobotModel}};

// VEXPLO_MODEL_DIR must be defined by the build; files are looked up directly under it.
std::string PathOf(const char* fileName) { return std::string(VEXPLO_MODEL_DIR) + "/" + fileName; }

using Point = std::tuple<float, float, float>;
// Exact float tuples serve as map keys, so corners join only when bit-equal; tuple ordering also
// puts edge endpoints in a fixed order.
Point Key(const TAffineVector& v) { return {v.x, v.y, v.z}; }

Vec3 ToVec(const TAffineVector& v) { return {v.x, v.y, v.z}; }

// One triangle of an extracted mesh object: corners and corner normals.
struct Triangle {
  TAffineVector corner[3];
  TAffineVector normal[3];
  // The result is not normalised: its length is twice the area, and it points along the right-hand
  // rule of the corner order.
  Vec3 FaceNormal() const {
    return Cross(ToVec(corner[1]) - ToVec(corner[0]), ToVec(corner[2]) - ToVec(corner[0]));
  }
  bool Degenerate() const {
    // Repeated corners are checked explicitly as well as through a zero cross product.
    return corner[0] == corner[1] || corner[1] == corner[2] || corner[2] == corner[0] || Length(FaceNormal()) == 0;
  }
};

std::vector<Triangle> TrianglesOf(const TMeshObject& object) {
  TAffineVectorList normals;
  const std::unique_ptr<TAffineVectorList> corners = object.ExtractTriangles(nullptr, &normals);
  EXPECT_EQ(corners->Count() % 3, 0);
  EXPECT_EQ(normals.Count(), corners->Count()) << object.Name();
  std::vector<Triangle> triangles;
  // Both counts are checked so that a short normal list cannot index past its end; degenerate
  // triangles such as strip joins are dropped before parts and edges are examined.
  for (int32_t i = 0; i + 2 < corners->Count() && i + 2 < normals.Count(); i += 3) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
      t.corner[k] = corners->List()[i + k];
      t.normal[k] = normals.List()[i + k];
    }
    if (!t.Degenerate()) triangles.push_back(t);
  }
  return triangles;
}

// The triangles grouped into parts: triangles that share an edge belong to
// one part.
std::vector<std::vector<Triangle>> PartsOf(const std::vector<Triangle>& triangles) {
  // Union-find over triangle indices; find halves paths as it climbs.
  std::vector<size_t> parent(triangles.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto find = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<std::pair<Point, Point>, size_t> edgeOwner;
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int k = 0; k < 3; ++k) {
      Point a = Key(triangles[t].corner[k]), b = Key(triangles[t].corner[(k + 1) % 3]);
      // Sorting the endpoints makes the key undirected, so neighbours with opposite winding map to
      // the same edge.
      if (b < a) std::swap(a, b);
      const auto [it, added] = edgeOwner.emplace(std::make_pair(a, b), t);
      // The first triangle to use an edge owns it; each later user is merged into the owner's set.
      // For example, two triangles sharing edge pq end up in one part.
      if (!added) parent[find(t)] = find(it->second);
    }
  }
  std::map<size_t, std::vector<Triangle>> parts;
  // Parts are keyed by root index, so their order follows the map's ordering of roots.
  for (size_t t = 0; t < triangles.size(); ++t) parts[find(t)].push_back(triangles[t]);
  std::vector<std::vector<Triangle>> result;
  for (auto& [root, part] : parts) result.push_back(std::move(part));
  return result;
}

// A closed surface wound one way throughout: every directed edge occurs
// once, and so does its reverse.
void ExpectClosedAndConsistent(const std::vector<Triangle>& part, const std::string& where) {
  std::map<std::pair<Point, Point>, int> directed;
  for (const Triangle& t : part)
    for (int k = 0; k < 3; ++k) ++directed[{Key(t.corner[k]), Key(t.corner[(k + 1) % 3])}];
  int bad = 0;
  for (const auto& [edge, count] : directed) {
    const auto reverse = directed.find({edge.second, edge.first});
    // A boundary edge (no reverse) or an edge used by three or more triangles fails; a flawed edge
    // is usually counted in both directions.
    if (count != 1 || reverse == directed.end() || reverse->second != 1) ++bad;
  }
  EXPECT_EQ(bad, 0) << where << ": edges that are not shared by exactly two triangles of opposite winding";
}

// The volume a closed surface encloses, positive when its triangles are
// counter-clockwise seen from outside.
double SignedVolume(const std::vector<Triangle>& part) {
  double volume = 0;
  // Each triangle adds the signed volume of its tetrahedron with the origin; for a closed surface
  // the sum does not depend on where the origin lies.
  for (const Triangle& t : part) volume += Dot(ToVec(t.corner[0]), Cross(ToVec(t.corner[1]), ToVec(t.corner[2]))) / 6;
  return volume;
}

Vec3 CentreOf(const std::vector<Triangle>& part) {
  Vec3 sum;
  for (const Triangle& t : part)
    for (const TAffineVector& c : t.corner) sum = sum + ToVec(c);
  // A corner is counted once per triangle that uses it, so shared corners weigh more; parts from
  // PartsOf always hold at least one triangle.
  return sum * (1.0 / (3.0 * double(part.size())));
}

class ModelFile : public ::testing::TestWithParam<ModelCase> {
protected:
  // ReadMeshFile raises on leftover bytes, which fails every test of that file before its body
  // runs.
  void SetUp() override { ReadMeshFile(mesh, PathOf(GetParam().fileName)); }
  TGLBaseMesh mesh;
};

TEST_P(ModelFile, LoadsToItsLastByteAndYieldsTriangles) {
  const std::unique_ptr<TAffineVectorList> triangles = mesh.MeshObjects().ExtractTriangles(nullptr, nullptr);
  EXPECT_GT(triangles->Count(), 0);
  EXPECT_EQ(triangles->Count() % 3, 0);
}

TEST_P(ModelFile, WritingTheLoadedListGivesTheSameBytes) {
  const std::string bytes = FileBytes(PathOf(GetParam().fileName));
  EXPECT_EQ(mesh.MeshObjects().StoreToString(), bytes);
  TMeshObjectList copy;
  // The copy must store the same bytes, so CopyFrom has to carry over everything the format
  // writes.
  copy.CopyFrom(&mesh.MeshObjects());
  EXPECT_EQ(copy.StoreToString(), bytes);
}

TEST_P(ModelFile, IsWhatTheModelCodeBuilds) {
  TGLBaseMesh built;
  BuildMeshObjects(GetParam().build(), built.MeshObjects());
  // The checked-in file must equal what the builders make now, byte for byte, so any builder
  // change means writing the file again.
  EXPECT_EQ(built.MeshObjects().StoreToString(), FileBytes(PathOf(GetParam().fileName)));
}

TEST_P(ModelFile, EveryPartIsClosedAndEveryTriangleFacesOutward) {
  for (int32_t i = 0; i < mesh.MeshObjects().Count(); ++i) {
    const TMeshObject& object = *mesh.MeshObjects().Get(i);
    const std::vector<Triangle> triangles = TrianglesOf(object);
    ASSERT_FALSE(triangles.empty()) << object.Name();
    int againstNormals = 0;
    for (const Triangle& t : triangles)
      for (const TAffineVector& n : t.normal)
        if (Dot(t.FaceNormal(), ToVec(n)) <= 0) ++againstNormals;
    EXPECT_EQ(againstNormals, 0) << object.Name() << ": corner normals against the winding";
    for (const std::vector<Triangle>& part : PartsOf(triangles)) {
      ExpectClosedAndConsistent(part, object.Name());
      // A positive volume means the triangles wind counter-clockwise seen from outside, which is
      // what the suite treats as facing outward.
      EXPECT_GT(SignedVolume(part), 0) << object.Name() << ": a part wound inside out";
    }
  }
}

TEST_P(ModelFile, HardlyAnyTriangleIsWithoutArea) {
  const std::unique_ptr<TAffineVectorList> triangles = mesh.MeshObjects().ExtractTriangles(nullptr, nullptr);
  // Count() / 3 is integer division before the conversion; 3000 corners give 1000 triangles and a
  // limit of 20.
  EXPECT_LE(CountZeroAreaTriangles(*triangles), kMaxZeroAreaShare * double(triangles->Count() / 3));
}

TEST_P(ModelFile, IsTwoToThreeBuilderUnitsAcrossAroundTheOriginAtTheFileScale) {
  // The box starts inverted so that any real point lies inside the bounds it must reach.
  TAffineVector min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  mesh.MeshObjects().GetBounds(min, max);
  // The largest extent in builder units; about 190 file units divided by 70 gives about 2.7.
  const double across = std::max({max.x - min.x, max.y - min.y, max.z - min.z}) / kModelFileScale;
  EXPECT_GE(across, 2.0);
  EXPECT_LE(across, 3.0);
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_LT(std::abs(min[axis] + max[axis]) / 2 / kModelFileScale, 0.5) << "axis " << axis;
}

// Test names end in the case's name, such as Teapot, instead of an index.
INSTANTIATE_TEST_SUITE_P(Models, ModelFile, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Teapot, IsOneUncolouredObjectOfAFewThousandTriangles) {
  TGLBaseMesh mesh;
  ReadMeshFile(mesh, PathOf("teapot.glsm"));
  ASSERT_EQ(mesh.MeshObjects().Count(), 1);
  const TMeshObject& teapot = *mesh.MeshObjects().Get(0);
  EXPECT_EQ(teapot.Colors().Count(), 0);
  EXPECT_EQ(teapot.FaceGroups().Count(), 5);  // body, lid, knob, spout, handle
  EXPECT_GE(teapot.TriangleCount(), 2000);
  EXPECT_LE(teapot.TriangleCount(), 10000);
}

// Every part of the robot is convex, so each triangle also faces away from
// the centre of its part.
TEST(Robot, EveryTriangleFacesAwayFromTheCentreOfItsPart) {
  TGLBaseMesh mesh;
  ReadMeshFile(mesh, PathOf("rb.glsm"));
  for (int32_t i = 0; i < mesh.MeshObjects().Count(); ++i) {
    const TMeshObject& object = *mesh.MeshObjects().Get(i);
    for (const std::vector<Triangle>& part : PartsOf(TrianglesOf(object))) {
      const Vec3 centre = CentreOf(part);
      int inward = 0;
      for (const Triangle& t : part) {
        const Vec3 middle = (ToVec(t.corner[0]) + ToVec(t.corner[1]) + ToVec(t.corner[2])) * (1.0 / 3);
        if (Dot(t.FaceNormal(), middle - centre) <= 0) ++inward;
      }
      EXPECT_EQ(inward, 0) << object.Name();
    }
  }
}

// A capped cylinder as one strip: its side and each strip cap chain on
// their own, so the strip needs two joins of at most five triangles
// without area; fan caps would need a join for nearly every cap triangle.
TEST(Strips, ACylinderWithStripCapsNeedsTwoJoins) {
  // The strip is expanded with alternating winding: even k keeps (k, k+1, k+2), odd k reverses it
  // to (k+2, k+1, k).
  const auto zeroArea = [](const Surface& s) {
    TAffineVectorList corners;
    const std::vector<uint32_t> strip = ToTriangleStrip(s);
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
      const bool even = k % 2 == 0;
      for (size_t c : {even ? k : k + 2, k + 1, even ? k + 2 : k}) {
        const Vec3& p = s.positions[strip[c]];
        corners.Add(TAffineVector{float(p.x), float(p.y), float(p.z)});
      }
    }
    return CountZeroAreaTriangles(corners);
  };
  const Surface stripCapped = Cylinder({0, 0, 0}, 1, 2, 16, CapStyle::Strip);
  // 16 slices give 32 side triangles, and each 16-vertex strip cap gives 14.
  EXPECT_EQ(stripCapped.TriangleCount(), 32 + 2 * 14);
  EXPECT_LE(zeroArea(stripCapped), 10);
  // The same cylinder with its default caps must show the many joins that the strip caps avoid.
  EXPECT_GT(zeroArea(Cylinder({0, 0, 0}, 1, 2, 16)), 100);
}

TEST(Robot, UsesEveryModeAndGroupKindWithRepeatedClasses) {
  TGLBaseMesh mesh;
  ReadMeshFile(mesh, PathOf("rb.glsm"));
  std::set<MeshObjectMode> modes;
  std::set<std::string> kinds;
  int meshObjects = 0;
  bool kindRepeatedInOneList = false;
  for (int32_t i = 0; i < mesh.MeshObjects().Count(); ++i) {
    const TMeshObject& object = *mesh.MeshObjects().Get(i);
    // Only objects whose class is exactly TMeshObject count, not objects of derived classes.
    meshObjects += &object.ClassType() == &TMeshObject::StaticClass();
    modes.insert(object.Mode());
    std::map<std::string, int> kindsHere;
    for (int32_t g = 0; g < object.FaceGroups().Count(); ++g) {
      const std::string kind = object.FaceGroups().Get(g)->ClassName();
      kinds.insert(kind);
      // Set when a single object's face-group list holds the same class twice.
      kindRepeatedInOneList |= ++kindsHere[kind] > 1;
    }
  }
  EXPECT_EQ(modes, (std::set<MeshObjectMode>{MeshObjectMode::Triangles, MeshObjectMode::TriangleStrip,
                                             MeshObjectMode::FaceGroups}));
  EXPECT_EQ(kinds,
            (std::set<std::string>{"TFGVertexIndexList", "TFGVertexNormalTexIndexList", "TFGIndexTexCoordList"}));
  EXPECT_GE(meshObjects, 2);
  EXPECT_TRUE(kindRepeatedInOneList);
}

}  // namespace
