/*
 * Exercises TBaseMeshObject: its binary record and archive versions, CopyFrom, Clear, OffsetBy and
 * the barycenter sum, triangle extraction, normal building for triangle lists and strips, and the
 * free StripToTriangleList. Objects are filled through the fixture helpers (Fill, FillPoints, Ps,
 * Items, Restored), and results are compared either as exact bytes or as list contents. Several
 * tests check that a failing call leaves the earlier name, lists and index lists as they were, so
 * each check that can raise must run before any field is written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/BaseMeshObject.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"

using namespace vx;
using namespace vxtest;

namespace {

// Reused verbatim in every hand-built record below; the restore tests only need it to be accepted.
const std::string kEmptyAffineList = Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x0C, 0x02, 0x00});

// Built normals come out of a square root and a normalization, so each component is compared
// within 1e-6 rather than exactly.
void ExpectNear(const TAffineVector& actual, const TAffineVector& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6f);
  EXPECT_NEAR(actual.y, expected.y, 1e-6f);
  EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// ---------------------------------------------------------------- record

TEST(BaseMeshObjectRecord, VisibleNamedEmptyObjectIsTheKnown22Bytes) {
  TBaseMeshObject object;
  object.SetName("a");
  // Pins the whole stored layout byte for byte, so any change to field order or encoding fails
  // here first.
  EXPECT_EQ(Hex(object.StoreToString()), "02 01 06 01 61 02 00 02 00 02 0C 02 00 02 00 02 00 02 0C 02 00 09");
}

TEST(BaseMeshObjectRecord, RoundTripsNameListsAndVisibility) {
  TBaseMeshObject object;
  // The name is built with an explicit length of 3 so that it carries an embedded NUL; the round
  // trip shows the name is stored by length and not cut at the zero.
  object.SetName(std::string("n\0x", 3));
  FillPoints(object.Vertices(), 4);
  Fill(object.Normals(), {{0, 0, 1}});
  object.SetVisible(false);
  const std::string bytes = object.StoreToString();
  // Compare with the trailing 0x09 of the visible record in the previous test; only the last byte
  // reflects the hidden state.
  EXPECT_EQ(uint8_t(bytes.back()), 0x08);

  const auto copy = Restored<TBaseMeshObject>(bytes);
  EXPECT_EQ(copy->Name(), object.Name());
  EXPECT_EQ(Items(copy->Vertices()), Items(object.Vertices()));
  EXPECT_EQ(Items(copy->Normals()), Items(object.Normals()));
  EXPECT_FALSE(copy->Visible());
  // Storing the restored copy must give back the identical bytes.
  EXPECT_EQ(copy->StoreToString(), bytes);
}

TEST(BaseMeshObjectRecord, VersionZeroHasNoFlagAndReadsAsVisible) {
  TBaseMeshObject object;
  object.SetVisible(false);
  // The object is made invisible first, so a visible result shows that a version-zero restore sets
  // the flag rather than leaving the old value.
  object.RestoreFromString(Bytes({0x02, 0x00, 0x06, 0x01, 0x62}) + kEmptyAffineList + kEmptyAffineList);
  EXPECT_EQ(object.Name(), "b");
  EXPECT_TRUE(object.Visible());
}

TEST(BaseMeshObjectRecord, UnknownVersionsRaiseBeforeAnyFieldChanges) {
  // One version above those accepted and one negative version must both be rejected.
  for (int version : {2, -1}) {
    TBaseMeshObject object;
    object.SetName("kept");
    const std::string bytes = Bytes({0x02, uint8_t(version), 0x06, 0x01, 0x62}) + kEmptyAffineList + kEmptyAffineList;
    try {
      object.RestoreFromString(bytes);
      // Reached only when RestoreFromString returned normally.
      FAIL() << "version " << version << " was accepted";
    } catch (const EFilerException& e) {
      EXPECT_EQ(e.Message(), "TBaseMeshObject : unknown archive version " + std::to_string(version));
    }
    // The name survives, so the version is checked before the name is read.
    EXPECT_EQ(object.Name(), "kept");
  }
}

// ---------------------------------------------------------------- copy, clear, offset

TEST(BaseMeshObject, CopyFromTakesNameAndListsButNotVisibility) {
  TBaseMeshObject source;
  source.SetName("src");
  FillPoints(source.Vertices(), 3);
  FillPoints(source.Normals(), 2);
  TBaseMeshObject copy;
  copy.SetVisible(false);
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.Name(), "src");
  EXPECT_EQ(Items(copy.Vertices()), Ps({0, 1, 2}));
  EXPECT_EQ(Items(copy.Normals()), Ps({0, 1}));
  // The destination keeps its own hidden state even though the source is visible.
  EXPECT_FALSE(copy.Visible());

  // Self-copy is covered so that a copy which clears the lists before reading them would show up
  // as empty lists here.
  copy.CopyFrom(&copy);  // from itself: nothing changes
  EXPECT_EQ(Items(copy.Vertices()), Ps({0, 1, 2}));

  TAffineVectorList notAMesh;
  // A source that is not a mesh object raises, and the next check shows that the name was not
  // touched first.
  EXPECT_THROW(copy.CopyFrom(&notAMesh), EConvertError);
  EXPECT_EQ(copy.Name(), "src");
}

TEST(BaseMeshObject, ClearEmptiesTheListsAndKeepsNameAndVisibility) {
  TBaseMeshObject object;
  object.SetName("keep");
  object.SetVisible(false);
  FillPoints(object.Vertices(), 3);
  FillPoints(object.Normals(), 3);
  object.Clear();
  EXPECT_EQ(object.Vertices().Count(), 0);
  // Clear frees the storage as well (capacity 0), not only the count.
  EXPECT_EQ(object.Vertices().Capacity(), 0);
  EXPECT_EQ(object.Normals().Capacity(), 0);
  EXPECT_EQ(object.Name(), "keep");
  EXPECT_FALSE(object.Visible());
}

TEST(BaseMeshObject, OffsetMovesVerticesOnlyAndBarycenterSumsThem) {
  TBaseMeshObject object;
  Fill(object.Vertices(), {{1, 2, 3}, {3, 2, 1}});
  Fill(object.Normals(), {{0, 0, 1}});
  const int32_t revision = object.Vertices().Revision();
  object.OffsetBy({1, 1, 1});
  EXPECT_EQ(Items(object.Vertices()), (std::vector<TAffineVector>{{2, 3, 4}, {4, 3, 2}}));
  EXPECT_EQ(Items(object.Normals()), (std::vector<TAffineVector>{{0, 0, 1}}));
  // The vertex list's revision must change, so anything keyed on it sees the move; normals are
  // directions and stay as they were.
  EXPECT_NE(object.Vertices().Revision(), revision);

  TAffineVector sum{1, 1, 1};
  int32_t count = 5;
  // The vertices are added to what the caller passes in: {1,1,1}+{2,3,4}+{4,3,2} gives {7,7,7},
  // and the count goes from 5 to 5+2=7.
  object.AddToBarycenterSum(sum, count);
  EXPECT_EQ(sum, (TAffineVector{7, 7, 7}));
  EXPECT_EQ(count, 7);
}

// ---------------------------------------------------------------- triangles

TEST(BaseMeshObject, ExtractTrianglesTakesWholeTrianglesOnly) {
  struct Case {
    int vertices;
    int expectedItems;
    bool normalsReplaced;
  };
  // With 4 vertices (not a multiple of three) the result is empty and the normals are left alone.
  // With 0 vertices the result is also empty, yet the normals are still replaced by the object's
  // two. With 6 vertices every vertex is returned. The texCoords list is never changed.
  for (const Case c : {Case{4, 0, false}, Case{0, 0, true}, Case{6, 6, true}}) {
    TBaseMeshObject object;
    FillPoints(object.Vertices(), c.vertices);
    FillPoints(object.Normals(), 2);
    TAffineVectorList texCoords, normals;
    Fill(texCoords, {{9, 9, 9}});
    Fill(normals, {{7, 7, 7}});
    const auto triangles = object.ExtractTriangles(&texCoords, &normals);
    ASSERT_TRUE(triangles) << c.vertices;
    // expectedItems is only used as a flag: nonzero means the whole vertex list is expected.
    EXPECT_EQ(Items(*triangles), c.expectedItems ? Items(object.Vertices()) : std::vector<TAffineVector>{});
    const std::vector<TAffineVector> untouched{{7, 7, 7}};
    EXPECT_EQ(Items(normals), c.normalsReplaced ? Ps({0, 1}) : untouched) << c.vertices;
    EXPECT_EQ(Items(texCoords), (std::vector<TAffineVector>{{9, 9, 9}}));
  }
}

// ---------------------------------------------------------------- normals

TEST(BaseMeshObjectNormals, TriangleFacesAverageAtSharedVertices) {
  TBaseMeshObject object;
  Fill(object.Vertices(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  TIntegerList indices;
  Fill(indices, {0, 1, 2, 0, 3, 1});
  // Face (0,1,2) gives (1,0,0)×(0,1,0)=(0,0,1) and face (0,3,1) gives (0,0,1)×(1,0,0)=(0,1,0).
  // Vertices 0 and 1 share both faces, so their sum (0,1,1) is normalized to (0,h,h); vertices 2
  // and 3 each take their single face's normal.
  object.BuildNormals(indices, MeshObjectMode::Triangles);
  ASSERT_EQ(object.Normals().Count(), 4);
  const float h = 1.0f / std::sqrt(2.0f);
  ExpectNear(object.Normals().Get(0), {0, h, h});
  ExpectNear(object.Normals().Get(1), {0, h, h});
  ExpectNear(object.Normals().Get(2), {0, 0, 1});
  ExpectNear(object.Normals().Get(3), {0, 1, 0});
}

TEST(BaseMeshObjectNormals, TrailingIndicesAndUnknownModesMakeNoFaces) {
  TBaseMeshObject object;
  Fill(object.Vertices(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}});
  TIntegerList seven, six;
  Fill(seven, {0, 1, 2, 0, 3, 1, 4});
  Fill(six, {0, 1, 2, 0, 3, 1});
  object.BuildNormals(six, MeshObjectMode::Triangles);
  const auto fromSix = Items(object.Normals());
  // The seventh index starts no whole triangle and is ignored. Vertex 4 is in no face and keeps a
  // zero normal, and there is one normal per vertex (5).
  object.BuildNormals(seven, MeshObjectMode::Triangles);
  EXPECT_EQ(Items(object.Normals()), fromSix);
  EXPECT_EQ(object.Normals().Get(4), (TAffineVector{0, 0, 0}));

  // FaceGroups and the out-of-range mode 9 build no faces, leaving five zero normals.
  for (MeshObjectMode mode : {MeshObjectMode::FaceGroups, MeshObjectMode(9)}) {
    object.BuildNormals(six, mode);
    EXPECT_EQ(Items(object.Normals()), std::vector<TAffineVector>(5)) << int(mode);
  }
  TIntegerList two;
  Fill(two, {0, 1});
  // Two indices are too few for any strip triangle.
  object.BuildNormals(two, MeshObjectMode::TriangleStrip);
  EXPECT_EQ(Items(object.Normals()), std::vector<TAffineVector>(5));
}

TEST(BaseMeshObjectNormals, StripFacesShareOneOrientation) {
  TBaseMeshObject object;
  Fill(object.Vertices(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  TIntegerList indices;
  Fill(indices, {0, 1, 2, 3});
  // The strip's faces are (0,1,2) and (1,2,3); the odd face is taken with its corner order
  // swapped, so both faces face +z, and every vertex gets (0,0,1).
  object.BuildNormals(indices, MeshObjectMode::TriangleStrip);
  EXPECT_EQ(Items(object.Normals()), std::vector<TAffineVector>(4, TAffineVector{0, 0, 1}));
}

TEST(BaseMeshObjectNormals, WithNormalIndicesNewNormalsFollowTheExistingOnes) {
  TBaseMeshObject object;
  Fill(object.Vertices(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}});
  FillPoints(object.Normals(), 5);
  TIntegerList indices, normalIndices;
  Fill(indices, {0, 1, 2, 3});
  Fill(normalIndices, {42});
  // The new normals are appended after the five existing ones: vertices 0 to 3 map to 5 to 8.
  // Vertex 4 is unreferenced and gets none, so the count becomes 9. The 42 already in
  // normalIndices is kept in front of the appended indices.
  object.BuildNormals(indices, MeshObjectMode::TriangleStrip, &normalIndices);
  // Corners in index order, also for the odd strip face (1, 2, 3).
  EXPECT_EQ(Items(normalIndices), (std::vector<int32_t>{42, 5, 6, 7, 6, 7, 8}));
  ASSERT_EQ(object.Normals().Count(), 9);
  EXPECT_EQ(std::vector<TAffineVector>(object.Normals().List(), object.Normals().List() + 5), Ps({0, 1, 2, 3, 4}));
  for (int k = 5; k < 9; ++k) EXPECT_EQ(object.Normals().Get(k), (TAffineVector{0, 0, 1})) << k;
}

TEST(BaseMeshObjectNormals, AnIndexOutsideTheVerticesRaisesBeforeAnythingChanges) {
  TBaseMeshObject object;
  FillPoints(object.Vertices(), 3);
  FillPoints(object.Normals(), 1);
  TIntegerList indices, normalIndices;
  // 3 equals the vertex count and -1 is below zero; each raises EListError in both modes.
  for (int32_t bad : {3, -1}) {
    Fill(indices, {0, 1, bad});
    EXPECT_THROW(object.BuildNormals(indices, MeshObjectMode::Triangles), EListError);
    EXPECT_THROW(object.BuildNormals(indices, MeshObjectMode::TriangleStrip, &normalIndices), EListError);
  }
  EXPECT_EQ(Items(object.Normals()), Ps({0}));
  EXPECT_EQ(normalIndices.Count(), 0);
  // Trailing indices that form no face are not read.
  Fill(indices, {0, 1, 2, 99});
  // 99 comes after the only whole triangle, so it is never read and nothing raises.
  EXPECT_NO_THROW(object.BuildNormals(indices, MeshObjectMode::Triangles));
}

TEST(StripToTriangleList, AlternatesTheCornerOrder) {
  TAffineVectorList strip, triangles;
  FillPoints(strip, 5);
  Fill(triangles, {{7, 7, 7}});
  // The output is appended after the existing {7,7,7}. Five strip points give 5-2=3 triangles,
  // that is 9 corners, and the middle triangle is written as (3,2,1).
  StripToTriangleList(strip, triangles);
  EXPECT_EQ(Items(triangles), (std::vector<TAffineVector>{{7, 7, 7}, P(0), P(1), P(2), P(3), P(2), P(1), P(2), P(3), P(4)}));
  TAffineVectorList fresh;
  StripToTriangleList(strip, fresh);
  // 9 is exactly 3 triangles of 3 corners each.
  EXPECT_EQ(fresh.Capacity(), 9);  // room made once, exactly

  // Source and destination are the same list, and the result shows the original 5 points were read
  // in full: 5+9=14 items.
  StripToTriangleList(strip, strip);  // a strip appended to itself
  EXPECT_EQ(strip.Count(), 14);
  EXPECT_EQ(std::vector<TAffineVector>(strip.List() + 5, strip.List() + 14), Ps({0, 1, 2, 3, 2, 1, 2, 3, 4}));
}

}  // namespace
