/*
 * Tests for the bone-weight table of TSkeletonMeshObject, its stored record, and its deformation
 * against a skeleton. Weight rows are added through AddVertexWeight(s) or FindOrAddVertex. Each
 * row has WeightsPerVertex entries, and the table keeps WeightCapacity rows in reserve. Restores
 * must refuse malformed weight headers before allocating, and must hold memory in proportion to
 * the file. Deformation needs PrepareBoneSpaceMeshes first: it caches each vertex in each bone's
 * space, and Deform then maps those cached copies through the current bone poses. A combined
 * skinned and morphable mesh file is also loaded, copied, stored back, posed and captured by an
 * explosion effect.
 */
#include "mesh/SkeletonMeshObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "effects/ExplosionFx.h"
#include "mesh/BaseMesh.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/mesh/SkeletonFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/HeapInUse.h"

namespace {

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;
using vxtest::Items;
using Form = TSkeletonFrameTransform;

// Compares two vector lists axis by axis within a tolerance. The default 2e-6 absorbs rounding
// from a matrix followed by its inverse.
void ExpectNearItems(const std::vector<TAffineVector>& actual, const std::vector<TAffineVector>& expected,
                     float tolerance = 2e-6f) {
  // ASSERT, not EXPECT, so a size mismatch stops here before the loop indexes past the shorter
  // list.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(actual[i][axis], expected[i][axis], tolerance) << i;
}

// Capacity is the row count plus sixteen. The first row gives 1 + 16 = 17, and seventeen rows
// still fit in 17.
TEST(SkeletonMeshObjectWeights, StartsEmptyAndGrowsSixteenRowsPastTheCount) {
  TSkeletonMeshObject object;
  EXPECT_EQ(object.WeightedVertexCount(), 0);
  EXPECT_EQ(object.WeightCapacity(), 0);
  EXPECT_EQ(object.WeightsPerVertex(), 0);
  object.AddVertexWeight(3, 0.5f);
  EXPECT_EQ(object.WeightsPerVertex(), 1);
  EXPECT_EQ(object.WeightCapacity(), 17);
  EXPECT_EQ(object.BoneWeight(0, 0), (TVertexBoneWeight{3, 0.5f}));
  for (int i = 1; i < 17; ++i) object.AddVertexWeight(i, 1);
  EXPECT_EQ(object.WeightCapacity(), 17);
  // The eighteenth row no longer fits in 17, so the capacity becomes 18 + 16 = 34, and earlier
  // rows are carried over unchanged.
  object.AddVertexWeight(99, 1);
  EXPECT_EQ(object.WeightCapacity(), 34);
  EXPECT_EQ(object.BoneWeight(0, 0), (TVertexBoneWeight{3, 0.5f}));
  EXPECT_EQ(object.BoneWeight(16, 0), (TVertexBoneWeight{16, 1}));
  // Rows 0..17 are in use and the width is 1, so row 18 and entry 1 are both out of range.
  EXPECT_THROW(object.BoneWeight(18, 0), EListError);
  EXPECT_THROW(object.BoneWeight(0, 1), EListError);
}

// Widening from width 1 to width 3 keeps each older row's entry in column 0 and zero-fills columns
// 1 and 2.
TEST(SkeletonMeshObjectWeights, AWiderRowKeepsTheLeadingEntriesAndZeroFillsTheRest) {
  TSkeletonMeshObject object;
  object.AddVertexWeight(1, 1);
  object.AddVertexWeight(2, 1);
  object.AddVertexWeights({{5, 0.5f}, {6, 0.25f}, {7, 0.25f}});
  EXPECT_EQ(object.WeightsPerVertex(), 3);
  EXPECT_EQ(object.BoneWeight(1, 0), (TVertexBoneWeight{2, 1}));
  // A default-constructed TVertexBoneWeight is what a zero-filled entry compares equal to.
  EXPECT_EQ(object.BoneWeight(1, 2), (TVertexBoneWeight{}));
  EXPECT_EQ(object.BoneWeight(2, 1), (TVertexBoneWeight{6, 0.25f}));
  // Cutting the capacity below the rows in use cuts the rows.
  object.SetWeightCapacity(2);
  // SetWeightCapacity(2) leaves two of the three rows, and row 1 keeps its first entry.
  EXPECT_EQ(object.WeightedVertexCount(), 2);
  EXPECT_EQ(object.BoneWeight(1, 0), (TVertexBoneWeight{2, 1}));
}

// A match needs the bone, the position and the normal all equal. Any difference appends a new
// vertex and weight row, and the row index is returned.
TEST(SkeletonMeshObjectWeights, FindOrAddVertexMatchesBoneVertexAndNormalExactly) {
  TSkeletonMeshObject object;
  const TAffineVector v{1, 2, 3}, n{0, 0, 1};
  EXPECT_EQ(object.FindOrAddVertex(5, v, n), 0);
  EXPECT_EQ(object.FindOrAddVertex(5, v, n), 0);
  EXPECT_EQ(object.FindOrAddVertex(6, v, n), 1);
  // Same bone and position but another normal, so a third vertex is added at index 2.
  EXPECT_EQ(object.FindOrAddVertex(5, v, {0, 1, 0}), 2);
  EXPECT_EQ(object.Vertices().Count(), 3);
  EXPECT_EQ(object.WeightedVertexCount(), 3);
  // Two entries per row: only a row beginning with exactly (5, 1) matches.
  TSkeletonMeshObject wide;
  EXPECT_EQ(wide.FindOrAddVertex({{5, 0.5f}, {6, 0.5f}}, v, n), 0);
  // The single-bone lookup wants a row starting with (5, 1). Row 0 starts with (5, 0.5), so row 1
  // is appended.
  EXPECT_EQ(wide.FindOrAddVertex(5, v, n), 1);
  EXPECT_EQ(wide.FindOrAddVertex(5, v, n), 1);
  EXPECT_EQ(wide.FindOrAddVertex({{5, 0.5f}, {6, 0.5f}}, v, n), 0);
  EXPECT_EQ(wide.FindOrAddVertex(TVertexBoneWeightDynArray{}, v, n), 0);  // an empty array matches every row
}

// Clear drops the rows and the width but keeps the 17-row capacity. The next add then writes into
// a zero-filled table without growing it.
TEST(SkeletonMeshObjectWeights, ClearKeepsTheCapacityForAFreshZeroFilledTable) {
  TSkeletonMeshObject object;
  object.AddVertexWeights({{1, 1}, {2, 1}});
  object.Clear();
  EXPECT_EQ(object.WeightedVertexCount(), 0);
  EXPECT_EQ(object.WeightsPerVertex(), 0);
  EXPECT_EQ(object.WeightCapacity(), 17);
  object.AddVertexWeight(4, 1);
  EXPECT_EQ(object.WeightsPerVertex(), 1);
  EXPECT_EQ(object.WeightCapacity(), 17);
  EXPECT_EQ(object.BoneWeight(0, 0), (TVertexBoneWeight{4, 1}));
}

// ---------------------------------------------------------------- record

TEST(SkeletonMeshObjectRecord, EndsWithTheDocumentedWeightBytesAndRoundTrips) {
  TSkeletonMeshObject object;
  object.AddVertexWeight(3, 1);
  object.AddVertexWeight(4, 1);
  // Two rows of one entry each, stored as a full record so its tail can be checked byte for byte.
  const std::string bytes = object.StoreToString();
  const std::string tail = Bytes({0x02, 0x00, 0x02, 0x02, 0x02, 0x01, 0x02, 0x11, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x80, 0x3F, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F});
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - tail.size())), Hex(tail));
  // The part before the weight tail must equal a bare morphable object's record, so the weights
  // are written after the base class fields.
  EXPECT_EQ(bytes.substr(0, bytes.size() - tail.size()), TMorphableMeshObject().StoreToString());

  TMeshObjectList list;
  const std::string full = vxtest::AddSkinnedObject(&list)->StoreToString();
  // Restored builds a fresh object from the fixture's bytes. Storing it again must reproduce them
  // exactly.
  auto copy = vxtest::Restored<TSkeletonMeshObject>(full);
  EXPECT_EQ(copy->StoreToString(), full);
  // Rows read survive a re-layout: wider rows and more of them.
  copy->AddVertexWeights({{7, 0.5f}, {8, 0.25f}, {9, 0.25f}});
  for (int i = 0; i < 20; ++i) copy->AddVertexWeight(i, 1);
  // After widening to three entries, the restored row 3 keeps its second entry, and the new third
  // column reads as zero.
  EXPECT_EQ(copy->BoneWeight(3, 1), (TVertexBoneWeight{1, 0.75f}));
  EXPECT_EQ(copy->BoneWeight(3, 2), (TVertexBoneWeight{}));
}

// A changed version byte must be refused by the restore with the version named in the message.
TEST(SkeletonMeshObjectRecord, AnotherVersionIsRefusedBeforeTheWeights) {
  TSkeletonMeshObject object;
  std::string bytes = object.StoreToString();
  bytes[bytes.size() - 7] = 0x01;  // 02 00 | 02 00 02 00 02 00
  try {
    object.RestoreFromString(bytes);
    FAIL() << "accepted";
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TSkeletonMeshObject : unknown archive version 1");
  }
}

// A parameter for the hostile-header cases: a name for the printed case, the raw weight fields
// appended after a valid prefix, and a message fragment to look for.
struct HostileWeights {
  HostileWeights(const char* name, std::string fields, std::string fragment = "")
      : name(name), fields(std::move(fields)), fragment(std::move(fragment)) {}
  const char* name;
  std::string fields;    // count, width, capacity and what follows
  std::string fragment;  // of the message, when it matters
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const HostileWeights& c, std::ostream* os) { *os << c.name; }

class SkeletonMeshObjectHostile : public ::testing::TestWithParam<HostileWeights> {};

TEST_P(SkeletonMeshObjectHostile, IsRefusedBeforeAllocatingAndLeavesAUsableObject) {
  // A valid base record followed by 0x02 0x00, so each case's fields are read as the weight
  // header.
  const std::string prefix = TMorphableMeshObject().StoreToString() + Bytes({0x02, 0x00});
  TSkeletonMeshObject object;
  // The object already holds a row, so a refused restore is made to run on a populated table.
  object.AddVertexWeight(1, 1);
  try {
    object.RestoreFromString(prefix + GetParam().fields);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().fragment), std::string::npos) << e.what();
  }
  // After the exception the object must still accept an add and a Clear.
  object.AddVertexWeight(2, 1);
  object.Clear();
}

// A 0x04 byte followed by the value's four bytes, lowest byte first.
std::string Int32(int32_t v) {
  return Bytes({0x04, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF});
}

// Each case breaks one header rule. For example, ProductPast32Bits has 65536 rows of width 65536,
// which is 4294967296 entries and wraps to 0 in 32 bits. HugeWidth and HugeCapacity ask for far
// more than the record carries. TruncatedRow ends inside its row data.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonMeshObjectHostile,
    ::testing::Values(HostileWeights{"NegativeCount", Int32(-1) + Int32(1) + Int32(1)},
                      HostileWeights{"NegativeWidth", Int32(0) + Int32(-1) + Int32(0),
                                     "TSkeletonMeshObject: bone weights width below 0 (rows 0, width -1, capacity 0)"},
                      HostileWeights{"CountAboveCapacity", Int32(2) + Int32(1) + Int32(1) + std::string(16, '\0')},
                      HostileWeights{"RowsPastTheEnd", Int32(1000) + Int32(1) + Int32(1016) + std::string(16, '\0')},
                      HostileWeights{"ProductPast32Bits", Int32(65536) + Int32(65536) + Int32(65536)},
                      HostileWeights{"HugeWidth", Int32(0) + Int32(2147483647) + Int32(16)},
                      HostileWeights{"HugeCapacity", Int32(0) + Int32(1) + Int32(2147483647)},
                      HostileWeights{"TruncatedRow", Int32(1) + Int32(2) + Int32(17) + std::string(12, '\0')},
                      HostileWeights{"MissingCapacity", Int32(0) + Int32(0)},
                      // Rows without entries carry no bytes: only the vertices (and
                      // a margin) justify them, and the capacity stays in proportion.
                      HostileWeights{"RowsWithoutEntriesBeyondTheVertices",
                                     Int32(2147483647) + Int32(0) + Int32(2147483647),
                                     "bone weights rows without entries beyond the vertices"},
                      HostileWeights{"RowsWithoutEntriesPastTheMargin", Int32(65537) + Int32(0) + Int32(65537),
                                     "bone weights rows without entries beyond the vertices"},
                      HostileWeights{"HugeCapacityWithoutEntries", Int32(0) + Int32(0) + Int32(2147483647),
                                     "bone weights capacity beyond what the record holds"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkeletonMeshObjectRecord, RowsWithoutEntriesForItsVerticesRoundTripAndWiden) {
  TSkeletonMeshObject object;
  // An empty weight array adds a row of no entries, so three vertices give three rows of width 0.
  for (float x : {1.0f, 2.0f, 3.0f}) object.FindOrAddVertex(TVertexBoneWeightDynArray{}, {x, 0, 0}, {0, 0, 1});
  ASSERT_EQ(object.WeightsPerVertex(), 0);
  ASSERT_EQ(object.WeightedVertexCount(), 3);
  const std::string bytes = object.StoreToString();
  TSkeletonMeshObject copy;
  copy.RestoreFromString(bytes);
  // Width-0 rows carry no bytes, yet the count of three must survive the round trip.
  EXPECT_EQ(copy.StoreToString(), bytes);
  copy.AddVertexWeight(4, 1);
  EXPECT_EQ(copy.WeightsPerVertex(), 1);
  // The first add widens to 1. Row 2, from the file, reads as zero, and the new row 3 holds the
  // weight.
  EXPECT_EQ(copy.BoneWeight(2, 0), (TVertexBoneWeight{}));
  EXPECT_EQ(copy.BoneWeight(3, 0), (TVertexBoneWeight{4, 1}));
}

TEST(SkeletonMeshObjectWeights, GrowthStopsWithAnErrorAtTheLastRowAndTheCapacityDoesNotWrap) {
  TSkeletonMeshObject object;
  // Count plus sixteen would pass the int32 limit, so the capacity is held at the limit instead of
  // wrapping.
  object.SetWeightedVertexCount(std::numeric_limits<int32_t>::max() - 3);
  EXPECT_EQ(object.WeightCapacity(), std::numeric_limits<int32_t>::max());
  object.SetWeightedVertexCount(std::numeric_limits<int32_t>::max());
  // The four ways of adding a row. At the largest count each must fail the same way.
  const std::function<void()> adds[] = {
      [&] { object.AddVertexWeight(1, 1); },
      [&] { object.AddVertexWeights({{1, 0.5f}, {2, 0.5f}}); },
      [&] { object.FindOrAddVertex(1, {0, 0, 0}, {0, 0, 1}); },
      [&] { object.FindOrAddVertex(TVertexBoneWeightDynArray{{1, 1}}, {0, 0, 0}, {0, 0, 1}); },
  };
  for (const auto& add : adds) {
    try {
      add();
      ADD_FAILURE() << "added";
    } catch (const EListError& e) {
      // The next row index is reported as 2147483648, one past the int32 maximum, with no wrap to
      // a negative number.
      EXPECT_STREQ(e.what(), "List index (2147483648) out of bounds");
    }
    EXPECT_EQ(object.WeightedVertexCount(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(object.WeightsPerVertex(), 0);
    // FindOrAddVertex must not leave a vertex behind when its row is refused.
    EXPECT_EQ(object.Vertices().Count(), 0);
  }
  // Widths above kMaxWeightsPerVertex are refused with a list error.
  EXPECT_THROW(object.SetWeightsPerVertex(TSkeletonMeshObject::kMaxWeightsPerVertex + 1), EListError);
}

// ---------------------------------------------------------------- memory held

// A skinned object of `vertices` vertices and normals with rows of `width`
// entries for the first `rows` vertices (all weights 0.25, bones 0..3).
void AddWeightedObject(TMeshObjectList& list, int32_t vertices, int32_t width, int32_t rows) {
  // Constructed with the list, so the list owns the object and stores it.
  auto* object = new TSkeletonMeshObject(&list);
  for (int32_t i = 0; i < vertices; ++i) {
    object->Vertices().Add(TAffineVector{float(i), 1, 2});
    object->Normals().Add(TAffineVector{0, 0, 1});
  }
  // The width is set before any row, so the requested width is stored even when no rows follow.
  object->SetWeightsPerVertex(width);
  TVertexBoneWeightDynArray row;
  // Bones cycle 0..3 across the row's entries.
  for (int32_t k = 0; k < width; ++k) row.push_back({k % 4, 0.25f});
  for (int32_t i = 0; i < rows; ++i) object->AddVertexWeights(row);
}

// A case name plus a generator that builds the file bytes when the test runs.
struct HeldCase {
  const char* name;
  std::function<std::string()> file;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class SkinnedFileMemory : public ::testing::TestWithParam<HeldCase> {};

// What a loaded mesh holds, and with it the copy kept aside as the viewer
// keeps one, stays in proportion to the file: at most four times its size
// plus 1 MB.
TEST_P(SkinnedFileMemory, HeldAfterLoadingStaysInProportionToTheFile) {
  const std::string bytes = GetParam().file();
  // For a 1000-byte file the limit is 4 * 1000 + 1048576 = 1052576 bytes.
  const int64_t limit = 4 * int64_t(bytes.size()) + (1 << 20);
  TGLFreeForm mesh;
  TMeshObjectList kept;
  TStringStream input(bytes);
  // Measured after the input string and stream exist, so only the loaded mesh and its copy count.
  const int64_t before = vxtest::HeapInUse();
  mesh.LoadMeshStream("model.glsm", input);
  kept.CopyFrom(&mesh.MeshObjects());
  const int64_t held = vxtest::HeapInUse() - before;
  EXPECT_LE(held, limit) << bytes.size() << " bytes of file";
  // The kept copy must store the same bytes, so nothing was dropped to stay under the limit.
  EXPECT_EQ(kept.StoreToString(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SkinnedFileMemory,
    ::testing::Values(HeldCase{"NinetyNineEmptyObjectsOfWidth256",
                               [] {
                                 TMeshObjectList list;
                                 // Ninety-nine objects declare width 256 with no vertices or rows,
                                 // so reserving from the width alone would multiply across
                                 // objects.
                                 for (int i = 0; i < 99; ++i) AddWeightedObject(list, 0, 256, 0);
                                 return list.StoreToString();
                               }},
                      HeldCase{"VerticesWithoutRowsOfWidth256",
                               [] {
                                 TMeshObjectList list;
                                 // Many vertices and a wide declared width but no rows: nothing in
                                 // the file justifies a wide table.
                                 AddWeightedObject(list, 20000, 256, 0);
                                 return list.StoreToString();
                               }},
                      HeldCase{"FullRowsOfWidth4",
                               [] {
                                 TMeshObjectList list;
                                 // Full rows, so the memory held is backed by bytes in the file.
                                 AddWeightedObject(list, 20000, 4, 20000);
                                 return list.StoreToString();
                               }},
                      HeldCase{"FewRowsOfWidth256",
                               [] {
                                 TMeshObjectList list;
                                 // Only 64 wide rows among 20000 vertices, so the table must not
                                 // be sized from the vertex count times the width.
                                 AddWeightedObject(list, 20000, 256, 64);
                                 return list.StoreToString();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- bone space

// A mesh whose skeleton has one bone (id 0) with the given pose.
struct OneBoneMesh {
  // The new bone keeps its default id, which the tests below use as bone 0.
  OneBoneMesh() { new TSkeletonBone(&mesh.Skeleton().RootBones()); }
  TSkeletonBone& Bone() { return *mesh.Skeleton().RootBones().Get(0); }
  TGLFreeForm mesh;
};

// The first pose moves by +1 in x, so the vertex at x = 2 prepares to (1, 0, 0) in bone space.
TEST(SkeletonMeshObjectDeform, PreparesIntoBoneSpaceAndDeformsByTheNewPose) {
  OneBoneMesh m;
  TMatrix pose = IdentityHmgMatrix;
  pose[3] = {1, 0, 0, 1};
  m.Bone().SetPoseMatrix(pose);
  auto* object = new TSkeletonMeshObject(&m.mesh.MeshObjects());
  object->FindOrAddVertex(0, {2, 0, 0}, {0, 1, 0});
  object->PrepareBoneSpaceMeshes();
  ASSERT_EQ(object->BoneSpaceMeshCount(), 1);
  EXPECT_EQ(object->BoneSpaceVertex(0, 0), (TAffineVector{1, 0, 0}));
  EXPECT_EQ(object->BoneSpaceNormal(0, 0), (TAffineVector{0, 1, 0}));

  // The rows turn a quarter turn about z and then move by +1 in x. Bone-space (1, 0, 0) becomes
  // (0, 1, 0) + (1, 0, 0) = (1, 1, 0), and the normal (0, 1, 0) becomes (-1, 0, 0).
  m.Bone().SetPoseMatrix({{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}});
  // Deform must clear the vertex and normal bits and keep the colour bit.
  object->SetValidBuffers(VertexBufferBit | NormalBufferBit | ColorBufferBit);
  const int32_t vertexRevision = object->Vertices().Revision();
  const int32_t normalRevision = object->Normals().Revision();
  object->Deform(false);
  EXPECT_EQ(object->Vertices().Get(0), (TAffineVector{1, 1, 0}));
  EXPECT_EQ(object->Normals().Get(0), (TAffineVector{-1, 0, 0}));
  // Both lists' revisions change, so cached consumers see the new shape.
  EXPECT_NE(object->Vertices().Revision(), vertexRevision);
  EXPECT_NE(object->Normals().Revision(), normalRevision);
  EXPECT_EQ(object->ValidBuffers(), uint32_t(ColorBufferBit));
  TAffineVector min, max;
  object->GetBounds(min, max);
  // The bounds follow the deformed position.
  EXPECT_EQ(max, (TAffineVector{1, 1, 0}));
}

// The pose lifts by 3 in z, so the full effect on (1, 2, 0) is (1, 2, 3). A single entry ignores
// its 0.5 weight. Two 0.5 entries sum to the full lift. Two zero weights sum to the zero vector,
// for both the position and the normal.
TEST(SkeletonMeshObjectDeform, WeightsAreIgnoredForOneEntryAndSummedAsStoredForMore) {
  OneBoneMesh m;
  TMatrix pose = IdentityHmgMatrix;
  pose[3] = {0, 0, 3, 1};
  struct Case {
    TVertexBoneWeightDynArray weights;
    TAffineVector vertex, normal;
  };
  for (const Case& c : {Case{{{0, 0.5f}}, {1, 2, 3}, {0, 0, 1}}, Case{{{0, 0.5f}, {0, 0.5f}}, {1, 2, 3}, {0, 0, 1}},
                        Case{{{0, 0}, {0, 0}}, {0, 0, 0}, {0, 0, 0}}}) {
    // A fresh object per case, prepared at the identity pose so that bone space equals model
    // space.
    m.mesh.MeshObjects().Clear();
    m.Bone().SetPoseMatrix(IdentityHmgMatrix);
    auto* object = new TSkeletonMeshObject(&m.mesh.MeshObjects());
    object->FindOrAddVertex(c.weights, {1, 2, 0}, {0, 0, 1});
    object->PrepareBoneSpaceMeshes();
    m.Bone().SetPoseMatrix(pose);
    object->Deform(false);
    EXPECT_EQ(object->Vertices().Get(0), c.vertex) << c.weights.size();
    EXPECT_EQ(object->Normals().Get(0), c.normal) << c.weights.size();
  }
}

TEST(SkeletonMeshObjectDeform, PrepareThenDeformAtTheSamePoseGivesBackTheModel) {
  for (Form form : {Form::rfEulerAngles, Form::rfQuaternions}) {
    TGLFreeForm mesh;
    TSkeleton& skeleton = mesh.Skeleton();
    vxtest::BuildChain(skeleton, form);
    // An in-between pose, so bone space differs from model space.
    skeleton.Lerp(0, 1, 0.7f);
    skeleton.RootBones().UpdatePoseMatrices();
    TSkeletonMeshObject* object = vxtest::AddSkinnedObject(&mesh.MeshObjects());
    const auto vertices = Items(object->Vertices());
    const auto normals = Items(object->Normals());
    object->PrepareBoneSpaceMeshes();
    ASSERT_EQ(object->BoneSpaceVertexCount(), int32_t(vertices.size()));
    std::vector<TAffineVector> slot1;
    for (int32_t i = 0; i < object->BoneSpaceVertexCount(); ++i) slot1.push_back(object->BoneSpaceVertex(1, i));
    // Bone-space copies must differ from the model, or the round trip below would prove nothing.
    EXPECT_NE(slot1, vertices);
    skeleton.DeformMeshes(true);
    ExpectNearItems(Items(object->Vertices()), vertices);
    ExpectNearItems(Items(object->Normals()), normals);
    // The normals come back with unit length.
    for (const TAffineVector& n : Items(object->Normals())) EXPECT_NEAR(VectorNorm(n), 1, 1e-6f);
  }
}

// A list with no mesh owner, and a mesh with no bones. In both, deformation must return the model
// unchanged.
TEST(SkeletonMeshObjectDeform, WithoutAMeshOrWithoutBonesEveryBoneIsTheIdentity) {
  TMeshObjectList ownerless;
  TSkeletonMeshObject* loose = vxtest::AddSkinnedObject(&ownerless);
  TGLFreeForm boneless;
  TSkeletonMeshObject* unboned = vxtest::AddSkinnedObject(&boneless.MeshObjects());
  for (TSkeletonMeshObject* object : {loose, unboned}) {
    const auto vertices = Items(object->Vertices());
    object->PrepareBoneSpaceMeshes();
    object->Deform(false);
    ExpectNearItems(Items(object->Vertices()), vertices);
  }
  // A vertex without a weight row stays where it was modelled.
  unboned->Vertices().Add(TAffineVector{5, 5, 5});
  unboned->Normals().Add(TAffineVector{0, 1, 0});
  unboned->PrepareBoneSpaceMeshes();
  unboned->Deform(true);
  // The added vertex is index 4 and has no weight row, yet Deform(true) must leave it unmoved.
  EXPECT_EQ(unboned->Vertices().Get(4), (TAffineVector{5, 5, 5}));
}

// Deform needs PrepareBoneSpaceMeshes first. Without it the list error is raised before any vertex
// is written.
TEST(SkeletonMeshObjectDeform, DeformWithoutBoneSpaceMeshesRaisesTheListError) {
  TSkeletonMeshObject object;
  object.Vertices().Add(TAffineVector{1, 1, 1});
  try {
    object.Deform(false);
    FAIL() << "deformed";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index (0) out of bounds");
  }
  EXPECT_EQ(object.Vertices().Get(0), (TAffineVector{1, 1, 1}));
}

// ---------------------------------------------------------------- in a mesh file

std::string StreamedGlsm(TGLFreeForm& mesh) {
  TStringStream stream;
  mesh.SaveMeshStream("out.glsm", stream);
  return stream.DataString();
}

TEST(SkinnedAndMorphableGlsm, LoadsCopiesStoresBackAndExplodesPosed) {
  const std::string bytes = vxtest::SkinnedAndMorphableGlsm();
  TGLFreeForm mesh;
  TStringStream input(bytes);
  mesh.LoadMeshStream("model.glsm", input);
  ASSERT_EQ(mesh.MeshObjects().Count(), 3);
  EXPECT_TRUE(mesh.MeshObjects().Get(0)->Is<TMorphableMeshObject>());
  ASSERT_TRUE(mesh.MeshObjects().Get(1)->Is<TSkeletonMeshObject>());
  auto& skin = static_cast<TSkeletonMeshObject&>(*mesh.MeshObjects().Get(1));
  // Loading prepares the skinned object's bone-space meshes, two of them here.
  EXPECT_EQ(skin.BoneSpaceMeshCount(), 2);  // prepared while read
  EXPECT_EQ(StreamedGlsm(mesh), bytes);

  TMeshObjectList kept;
  kept.CopyFrom(&mesh.MeshObjects());
  EXPECT_EQ(kept.StoreToString(), bytes);
  TMeshObjectList restored;
  restored.RestoreFromString(bytes);
  EXPECT_EQ(restored.StoreToString(), bytes);
  // The copied objects replace the loaded ones. NotifyStructureChange is called on the mesh before
  // it is saved again.
  mesh.MeshObjects().CopyFrom(&kept);
  mesh.NotifyStructureChange();
  EXPECT_EQ(StreamedGlsm(mesh), bytes);

  // Give the mesh a skeleton, pose it and let the explosion take the
  // posed triangles of the visible objects.
  vxtest::BuildChain(mesh.Skeleton(), Form::rfEulerAngles);
  mesh.Skeleton().Lerp(1, 1, 0);
  mesh.Skeleton().DeformMeshes(true);
  const TMeshObject& posed = *mesh.MeshObjects().Get(1);  // the restored copy
  EXPECT_NE(posed.Vertices().Get(2), (TAffineVector{1, 1, 0}));
  const TAffineVector firstPosedCorner = posed.Vertices().Get(0);
  // Morph object 0 before extracting, so the expected triangles hold both the morphed and the
  // posed shape.
  static_cast<TMorphableMeshObject*>(mesh.MeshObjects().Get(0))->MorphTo(1);
  const auto expected = Items(*mesh.MeshObjects().ExtractTriangles());
  // Nine vertices make the three faces the effect must capture.
  ASSERT_EQ(expected.size(), 9u);
  auto* fx = new TGLBExplosionFX(&mesh.Effects());
  fx->CaptureTriangles();
  EXPECT_EQ(fx->FaceCount(), 3);
  EXPECT_EQ(Items(fx->TriangleVertices()), expected);
  // The capture's fourth vertex equals the skinned object's first posed corner, so it took posed
  // positions, not modelled ones.
  EXPECT_EQ(fx->TriangleVertices().Get(3), firstPosedCorner);
}

TEST(SkinnedAndMorphableGlsm, EveryTruncationIsRefusedAndTheFuzzSeedIsCurrent) {
  const std::string bytes = vxtest::SkinnedAndMorphableGlsm();
  // Every third prefix length must raise and leave the mesh with no objects.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    TGLFreeForm mesh;
    TStringStream input(bytes.substr(0, n));
    EXPECT_THROW(mesh.LoadMeshStream("model.glsm", input), Exception) << n;
    EXPECT_EQ(mesh.MeshObjects().Count(), 0);
  }
  // The fuzz seed on disk must equal the bytes the fixture builds now.
  std::ifstream seed(VEXPLO_FUZZ_SEED_DIR "/skinned-morphable.glsm", std::ios::binary);
  ASSERT_TRUE(seed) << "missing fuzz seed";
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seed), {}), bytes);
}

}  // namespace
