/*
 * Checks the face-group kinds of a mesh object without drawing: how each mode expands indices into
 * triangles and counts them, how empty or unreachable source data keeps side-by-side lists
 * aligned, bounds and face normals, archive records and their version errors, and the face-group
 * list's ownership, copying, reading and material sort. The fixture mesh holds ten points with
 * texture coordinates (i, -1, 0) and normals (0, 0, i), so each extracted item shows which index
 * produced it. TCountedGroup counts live instances, so tests see exactly when the list frees its
 * groups.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "mesh/MeshObject.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"

namespace vxtest {

// A vertex index list that counts its live instances.
class TCountedGroup : public vx::TFGVertexIndexList {
  // The class macros together with the registry entry in SetUp let list reads and copies recreate
  // this kind by its name.
  VX_CLASS(TCountedGroup)
public:
  TCountedGroup() { ++live; }
  // Delegation runs the counting constructor first, so the instance is counted before it attaches
  // to the list.
  explicit TCountedGroup(vx::TFaceGroups* owner) : TCountedGroup() { AttachTo(owner); }
  ~TCountedGroup() override { --live; }
  // Shared by all tests: the absolute counts checked below hold only if every group counted in an
  // earlier test has been freed by then.
  inline static int live = 0;
};
VX_DEFINE_CLASS(TCountedGroup, vx::TFGVertexIndexList)

}  // namespace vxtest

using namespace vx;
using namespace vxtest;

namespace {

class FaceGroups : public ::testing::Test {
protected:
  void SetUp() override {
    // Classes are registered before any archive is read, because reads recreate groups by their
    // class name.
    RegisterMeshClasses();
    ClassRegistryAdd(TCountedGroup::StaticClass());
    FillPoints(mesh.Vertices(), 10);
    for (int i = 0; i < 10; ++i) mesh.TexCoords().Add(TAffineVector{float(i), -1, 0});
    for (int i = 0; i < 10; ++i) mesh.Normals().Add(TAffineVector{0, 0, float(i)});
  }
  static TAffineVector Tex(int i) { return {float(i), -1, 0}; }
  static TAffineVector Normal(int i) { return {0, 0, float(i)}; }

  TMeshObject mesh;
};

// Index values differ from their positions so that a result shows both.
int32_t IndexAt(int position) { return position * 3 % 10; }

// Positions map through IndexAt: positions 0 to 4 give indices 0, 3, 6, 9 and 2.
void FillIndices(TFGVertexIndexList& group, int n) {
  group.VertexIndices().Clear();
  for (int i = 0; i < n; ++i) group.AddIndex(IndexAt(i));
}

// ---------------------------------------------------------------- triangles

TEST_F(FaceGroups, ExpansionOrderForEveryMode) {
  struct Case {
    FaceGroupMode mode;
    int indices;
    std::vector<int> positions;  // positions in the index list, three per triangle
  };
  const FaceGroupMode kTri = FaceGroupMode::Triangles, kStrip = FaceGroupMode::TriangleStrip,
                      kFlat = FaceGroupMode::FlatTriangles, kFan = FaceGroupMode::TriangleFan,
                      kQuads = FaceGroupMode::Quads;
  // Triangles drop a seventh index; a 5-index strip gives three triangles with the middle one
  // reversed to (3, 2, 1); a fan pivots on position 0; quads split each four into (0, 1, 2) and
  // (0, 2, 3) and ignore a leftover two or three; modes 5 and 255 give nothing.
  const Case cases[] = {
      {kTri, 7, {0, 1, 2, 3, 4, 5}},
      {kFlat, 7, {0, 1, 2, 3, 4, 5}},
      {kStrip, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
      {kFan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {kQuads, 10, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
      {kQuads, 6, {0, 1, 2, 0, 2, 3}},
      {kQuads, 3, {}},
      {FaceGroupMode(5), 6, {}},
      {FaceGroupMode(255), 6, {}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // With fewer than three indices every known mode yields no triangle.
  for (FaceGroupMode mode : {kTri, kStrip, kFlat, kFan, kQuads})
    for (int n : {0, 1, 2}) all.push_back({mode, n, {}});

  for (const Case& c : all) {
    // A stack group attaches to the mesh's list and leaves it when destroyed at the end of each
    // pass, so the list holds one group at a time.
    TFGVertexIndexList group(&mesh.FaceGroups());
    group.SetMode(c.mode);
    FillIndices(group, c.indices);
    TAffineVectorList vertices, texCoords, normals;
    group.AppendTriangles(&vertices, &texCoords, &normals);
    std::vector<TAffineVector> expectedVertices, expectedTex, expectedNormals;
    for (int p : c.positions) {
      expectedVertices.push_back(P(IndexAt(p)));
      expectedTex.push_back(Tex(IndexAt(p)));
      expectedNormals.push_back(Normal(IndexAt(p)));
    }
    const std::string label = "mode " + std::to_string(int(c.mode)) + ", " + std::to_string(c.indices) + " indices";
    EXPECT_EQ(Items(vertices), expectedVertices) << label;
    EXPECT_EQ(Items(texCoords), expectedTex) << label;
    EXPECT_EQ(Items(normals), expectedNormals) << label;
    // Appending is expected to reserve exactly the items it adds, no spare capacity.
    EXPECT_EQ(vertices.Capacity(), vertices.Count()) << label;
  }
}

TEST_F(FaceGroups, TriangleCountForEveryMode) {
  const int sizes[] = {0, 1, 2, 3, 5, 6, 7, 10};
  // Triangles take n / 3, strips and fans n - 2 from three indices on, quads n / 2 (7 indices give
  // 3), and mode 9 always 0.
  const std::vector<std::pair<FaceGroupMode, std::vector<int>>> table = {
      {FaceGroupMode::Triangles, {0, 0, 0, 1, 1, 2, 2, 3}},
      {FaceGroupMode::FlatTriangles, {0, 0, 0, 1, 1, 2, 2, 3}},
      {FaceGroupMode::TriangleStrip, {0, 0, 0, 1, 3, 4, 5, 8}},
      {FaceGroupMode::TriangleFan, {0, 0, 0, 1, 3, 4, 5, 8}},
      {FaceGroupMode::Quads, {0, 0, 1, 1, 2, 3, 3, 5}},
      {FaceGroupMode(9), {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& [mode, counts] : table) {
    // A group in no list can still count triangles, since counting reads only its indices.
    TFGVertexIndexList group;
    group.SetMode(mode);
    for (size_t i = 0; i < counts.size(); ++i) {
      FillIndices(group, sizes[i]);
      EXPECT_EQ(group.TriangleCount(), counts[i]) << "mode " << int(mode) << ", " << sizes[i] << " indices";
    }
  }
}

TEST_F(FaceGroups, EmptySourcesYieldZeroItemsThatKeepListsAligned) {
  mesh.Normals().Clear();
  TFGVertexIndexList group(&mesh.FaceGroups());
  group.SetMode(FaceGroupMode::TriangleStrip);
  // A 5-index strip yields three triangles, nine items; with the normals cleared these are zero
  // items appended after the two existing ones, 2 + 9 = 11 in all.
  FillIndices(group, 5);
  TAffineVectorList normals;
  Fill(normals, {{1, 1, 1}, {2, 2, 2}});
  group.AppendTriangles(nullptr, nullptr, &normals);
  std::vector<TAffineVector> expected{{1, 1, 1}, {2, 2, 2}};
  expected.resize(11);
  EXPECT_EQ(Items(normals), expected);
}

TEST_F(FaceGroups, NullDestinationsAreSkipped) {
  TFGVertexIndexList detached;  // in no list: no mesh data to read
  FillIndices(detached, 6);
  EXPECT_NO_THROW(detached.AppendTriangles(nullptr, nullptr, nullptr));
  TAffineVectorList vertices;
  // With a destination to fill but no mesh to read from, the append raises.
  EXPECT_THROW(detached.AppendTriangles(&vertices, nullptr, nullptr), Exception);

  TFGVertexIndexList group(&mesh.FaceGroups());
  FillIndices(group, 3);
  // The third argument receives normals, so a list passed there gets Normal(0), Normal(3) and
  // Normal(6) for indices 0, 3 and 6.
  group.AppendTriangles(nullptr, nullptr, &vertices);
  EXPECT_EQ(Items(vertices), (std::vector<TAffineVector>{Normal(0), Normal(3), Normal(6)}));
}

TEST_F(FaceGroups, SplitIndicesPickEachListThroughItsOwnIndices) {
  TFGVertexNormalTexIndexList group(&mesh.FaceGroups());
  // Arguments are vertex, normal and texture-coordinate index, so every vertex here shares texture
  // coordinate 1.
  group.AddIndices(0, 5, 1);
  group.AddIndices(1, 4, 1);
  group.AddIndices(2, 3, 1);
  TAffineVectorList vertices, texCoords, normals;
  group.AppendTriangles(&vertices, &texCoords, &normals);
  EXPECT_EQ(Items(vertices), Ps({0, 1, 2}));
  EXPECT_EQ(Items(texCoords), (std::vector<TAffineVector>(3, Tex(1))));
  EXPECT_EQ(Items(normals), (std::vector<TAffineVector>{Normal(5), Normal(4), Normal(3)}));

  // Empty extra index lists yield nothing (no fall-back to the vertex indices).
  TFGVertexNormalTexIndexList plain(&mesh.FaceGroups());
  FillIndices(plain, 3);
  texCoords.Clear();
  plain.AppendTriangles(nullptr, &texCoords, nullptr);
  EXPECT_EQ(texCoords.Count(), 0);
}

TEST_F(FaceGroups, OwnTextureCoordinatesFollowTheMode) {
  TFGIndexTexCoordList group(&mesh.FaceGroups());
  // Eight indices i, each with its own coordinate (i, -i): quads give 4 triangles (12 items),
  // strip and fan 6 (18), triangles 2 (6, the last two indices dropped).
  for (int i = 0; i < 8; ++i) group.AddIndexWithTexCoord(i, float(i), float(-i));
  EXPECT_EQ(group.TexCoords().Get(3), (TAffineVector{3, -3, 0}));
  struct Case {
    FaceGroupMode mode;
    int items;
  };
  for (const Case c : {Case{FaceGroupMode::Quads, 12}, Case{FaceGroupMode::TriangleStrip, 18},
                       Case{FaceGroupMode::TriangleFan, 18}, Case{FaceGroupMode::Triangles, 6}}) {
    group.SetMode(c.mode);
    TAffineVectorList vertices, texCoords, normals;
    group.AppendTriangles(&vertices, &texCoords, &normals);
    EXPECT_EQ(vertices.Count(), c.items) << int(c.mode);
    EXPECT_EQ(texCoords.Count(), c.items) << int(c.mode);
    EXPECT_EQ(normals.Count(), c.items) << int(c.mode);
    // Position i of the group's coordinates belongs to position i of the indices.
    for (int32_t k = 0; k < vertices.Count(); ++k)
      EXPECT_EQ(texCoords.Get(k).x, vertices.Get(k).x) << int(c.mode) << " item " << k;
  }
  group.SetMode(FaceGroupMode::TriangleStrip);
  TAffineVectorList texCoords;
  group.AppendTriangles(nullptr, &texCoords, nullptr);
  EXPECT_EQ(texCoords.Get(3), (TAffineVector{3, -3, 0}));  // second triangle reversed: (3, 2, 1)
}

// A source that the indices reach outside of gives zero items, as an empty
// source does, so that lists filled side by side stay aligned.
TEST_F(FaceGroups, IndicesOutsideTheSourceGiveZeroItems) {
  const TAffineVector zero{};
  TFGVertexIndexList group(&mesh.FaceGroups());
  // Index 10 is one past the ten points and -1 is below them.
  for (int32_t bad : {10, -1}) {
    TAffineVectorList destination;
    destination.Add(TAffineVector{7, 7, 7});
    Fill(group.VertexIndices(), {0, 1, bad});
    group.AppendTriangles(&destination, nullptr, nullptr);
    // All three items of the group turn zero, not only the bad one, and they follow the item
    // already in the list.
    EXPECT_EQ(Items(destination), (std::vector<TAffineVector>{{7, 7, 7}, zero, zero, zero})) << bad;
  }
  // Normals shorter than the vertices, reached by the indices.
  mesh.Normals().SetCount(2);
  // Indices reach index 2 while only two normals remain, so every normal is zero and the vertices
  // are read unchanged.
  Fill(group.VertexIndices(), {0, 1, 2});
  TAffineVectorList vertices, normals;
  group.AppendTriangles(&vertices, nullptr, &normals);
  EXPECT_EQ(vertices.Count(), 3);
  EXPECT_EQ(Items(normals), (std::vector<TAffineVector>{zero, zero, zero}));
  // Normals shorter than the vertices, not reached: read as they are.
  Fill(group.VertexIndices(), {1, 0, 1});
  normals.Clear();
  group.AppendTriangles(nullptr, nullptr, &normals);
  EXPECT_EQ(Items(normals), (std::vector<TAffineVector>{Normal(1), Normal(0), Normal(1)}));

  // A fan through an index list shorter than the vertex indices.
  group.SetMode(FaceGroupMode::TriangleFan);
  Fill(group.VertexIndices(), {0, 1, 2, 3, 4});
  TIntegerList shorter;
  Fill(shorter, {0, 1, 2});
  TAffineVectorList fan;
  // The index list passed in is shorter than the group's five vertex indices; the expected result
  // is one triangle of zeros rather than the points 0, 1 and 2.
  group.ExpandIndexedToTriangles(mesh.Vertices(), &fan, shorter);
  EXPECT_EQ(Items(fan), (std::vector<TAffineVector>{zero, zero, zero}));

  TFGIndexTexCoordList own(&mesh.FaceGroups());
  own.AddIndexWithTexCoord(0, 0, 0);
  own.AddIndexWithTexCoord(1, 0, 0);
  own.AddIndex(2);  // one texture coordinate short
  TAffineVectorList texCoords;
  // The vertices list still holds items from above; only the texture coordinates are checked,
  // three zeros because two coordinates serve three indices.
  own.AppendTriangles(&vertices, &texCoords, nullptr);
  EXPECT_EQ(Items(texCoords), (std::vector<TAffineVector>{zero, zero, zero}));
}

// ---------------------------------------------------------------- other operations

TEST_F(FaceGroups, ReverseTurnsOnlyTheVertexIndices) {
  TFGVertexNormalTexIndexList group(&mesh.FaceGroups());
  group.AddIndices(1, 4, 7);
  group.AddIndices(2, 5, 8);
  group.AddIndices(3, 6, 9);
  // Reversing keeps each normal and texture-coordinate index list in its own order.
  group.Reverse();
  EXPECT_EQ(Items(group.VertexIndices()), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Items(group.NormalIndices()), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(Items(group.TexCoordIndices()), (std::vector<int32_t>{7, 8, 9}));
}

TEST_F(FaceGroups, BoundsAndFaceNormal) {
  TFGVertexIndexList group(&mesh.FaceGroups());
  TAffineVector min, max;
  // An empty group leaves min at +infinity and max at -infinity, the start values any point would
  // replace, and its face normal is zero.
  group.GetBounds(min, max);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(min, (TAffineVector{inf, inf, inf}));
  EXPECT_EQ(max, (TAffineVector{-inf, -inf, -inf}));
  EXPECT_EQ(group.FaceNormal(), (TAffineVector{0, 0, 0}));

  Fill(group.VertexIndices(), {7, 2, 4});
  group.GetBounds(min, max);
  EXPECT_EQ(min, P(2));
  EXPECT_EQ(max, P(7));

  // The triangle (0,0,0), (1,0,0), (0,1,0) turns counter-clockwise seen from +z: (1,0,0) × (0,1,0)
  // = (0,0,1).
  Fill(mesh.Vertices(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}});
  Fill(group.VertexIndices(), {0, 1, 2});
  EXPECT_EQ(group.FaceNormal(), (TAffineVector{0, 0, 1}));
  Fill(group.VertexIndices(), {0, 1, 3});  // collinear
  EXPECT_EQ(group.FaceNormal(), (TAffineVector{0, 0, 0}));
}

TEST_F(FaceGroups, OwnedAndPlainConstructionDiffer) {
  // A group built without a list starts with lightmap index 0, while one built on a list starts
  // with -1.
  TFGIndexTexCoordList plain;
  EXPECT_EQ(plain.LightmapIndex(), 0);
  EXPECT_EQ(plain.Owner(), nullptr);
  EXPECT_EQ(plain.MeshObject(), nullptr);

  auto* first = new TFGVertexIndexList(&mesh.FaceGroups());
  auto* owned = new TFGVertexNormalTexIndexList(&mesh.FaceGroups());
  EXPECT_EQ(owned->LightmapIndex(), -1);
  EXPECT_EQ(owned->Mode(), FaceGroupMode::Triangles);
  EXPECT_EQ(owned->DrawTag(), 0);
  EXPECT_EQ(owned->ResolvedMaterial(), nullptr);
  EXPECT_EQ(owned->Owner(), &mesh.FaceGroups());
  EXPECT_EQ(owned->MeshObject(), &mesh);
  EXPECT_EQ(mesh.FaceGroups().Get(1), owned);

  delete first;  // a group freed on its own leaves its list
  EXPECT_EQ(mesh.FaceGroups().Count(), 1);
  EXPECT_EQ(mesh.FaceGroups().Get(0), owned);
  EXPECT_THROW(mesh.FaceGroups().Get(1), EListError);

  // The bare base can be put in a list; counting raises, but appending adds nothing.
  TFaceGroup bare(&mesh.FaceGroups());
  EXPECT_THROW(bare.TriangleCount(), EAbstractError);
  TAffineVectorList vertices;
  bare.AppendTriangles(&vertices, nullptr, nullptr);
  EXPECT_EQ(vertices.Count(), 0);
}

// ---------------------------------------------------------------- records

TEST_F(FaceGroups, VertexIndexListRecordBytes) {
  // The owned group keeps lightmap index -1 and the plain one 0; the expected records differ
  // accordingly, and reading each back restores its own index.
  TFGVertexIndexList owned(&mesh.FaceGroups());
  owned.SetMaterialName("m");
  Fill(owned.VertexIndices(), {0, 1, 2});
  const std::string tail = "02 00 02 00 02 03 02 04 00 00 00 00 01 00 00 00 02 00 00 00 02 00";
  EXPECT_EQ(Hex(owned.StoreToString()), "02 00 06 01 6D " + tail);

  TFGVertexIndexList plain;  // lightmap index 0: version 1
  plain.SetMaterialName("m");
  Fill(plain.VertexIndices(), {0, 1, 2});
  EXPECT_EQ(Hex(plain.StoreToString()), "02 01 06 01 6D 02 00 " + tail);

  const auto read = Restored<TFGVertexIndexList>(owned.StoreToString());
  EXPECT_EQ(read->LightmapIndex(), -1);
  EXPECT_EQ(read->MaterialName(), "m");
  EXPECT_EQ(Items(read->VertexIndices()), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Restored<TFGVertexIndexList>(plain.StoreToString())->LightmapIndex(), 0);
}

TEST_F(FaceGroups, KindsRoundTripByteExactly) {
  TFGVertexNormalTexIndexList split;
  split.SetMode(FaceGroupMode::TriangleFan);
  // A lightmap index above 65535 and a 300-character name test fields beyond small values; the
  // restored copy must store back the very same bytes.
  split.SetLightmapIndex(70000);
  split.AddIndices(1, 2, 3);
  TFGIndexTexCoordList own;
  own.SetMaterialName(std::string(300, 'x'));
  own.AddIndexWithTexCoord(4, 0.5f, 0.25f);
  for (const TFaceGroup* group : std::initializer_list<const TFaceGroup*>{&split, &own}) {
    const std::string bytes = group->StoreToString();
    // The copy is a default-constructed instance of the group's own class, made through its class
    // type.
    const std::unique_ptr<TPersistentObject> copy(static_cast<TPersistentObject*>(group->ClassType().create()));
    copy->RestoreFromString(bytes);
    EXPECT_EQ(copy->StoreToString(), bytes) << group->ClassName();
  }
}

TEST_F(FaceGroups, StoredModeKeepsTheLowEightBits) {
  // Mode 260 stored as a 16-bit integer.
  const std::string bytes = Bytes({0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x04, 0x03, 0x04, 0x01});
  // 260 keeps its low eight bits, 260 - 256 = 4, which reads back as Quads.
  EXPECT_EQ(Restored<TFGVertexIndexList>(bytes)->Mode(), FaceGroupMode::Quads);
}

TEST_F(FaceGroups, UnknownVersionsNameTheReadingClass) {
  struct Case {
    const TClass* cls;
    std::string bytes;
    std::string message;
  };
  // face0 and emptyInts are shared record prefixes, so each case reaches the version of a
  // different class part before failing.
  const std::string face0 = Bytes({0x02, 0x00, 0x06, 0x00});
  const std::string emptyInts = Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x04});
  const Case cases[] = {
      {&TFGVertexIndexList::StaticClass(), Bytes({0x02, 0x02, 0x06, 0x00}), "TFGVertexIndexList : unknown archive version 2"},
      {&TFaceGroup::StaticClass(), Bytes({0x02, 0xFF, 0x06, 0x00}), "TFaceGroup : unknown archive version -1"},
      {&TFGVertexIndexList::StaticClass(), face0 + Bytes({0x02, 0x01}), "TFGVertexIndexList : unknown archive version 1"},
      {&TFGVertexNormalTexIndexList::StaticClass(), face0 + Bytes({0x02, 0x00}) + emptyInts + Bytes({0x02, 0x00, 0x02, 0x03}),
       "TFGVertexNormalTexIndexList : unknown archive version 3"},
      {&TFGIndexTexCoordList::StaticClass(), face0 + Bytes({0x02, 0x00}) + emptyInts + Bytes({0x02, 0x00, 0x02, 0xFF}),
       "TFGIndexTexCoordList : unknown archive version -1"},
  };
  // Each read must raise EFilerException whose message names the class whose part held the bad
  // version.
  for (const Case& c : cases) {
    std::unique_ptr<TPersistentObject> group(static_cast<TPersistentObject*>(c.cls->create()));
    try {
      group->RestoreFromString(c.bytes);
      ADD_FAILURE() << c.message << " was not raised";
    } catch (const EFilerException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// The lists beside the vertex indices are read as they are: drawing and
// extraction cope with any length.
TEST_F(FaceGroups, ParallelListsOfAnyLengthAreReadBack) {
  // Two normal and four texture-coordinate indices against three vertex indices are read back as
  // stored, and storing again gives identical bytes.
  TFGVertexNormalTexIndexList split;
  Fill(split.VertexIndices(), {0, 1, 2});
  Fill(split.NormalIndices(), {0, 1});
  Fill(split.TexCoordIndices(), {0, 1, 2, 3});
  const std::string stored = split.StoreToString();
  TFGVertexNormalTexIndexList read;
  read.RestoreFromString(stored);
  EXPECT_EQ(Items(read.NormalIndices()), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(read.StoreToString(), stored);

  TFGIndexTexCoordList own;
  own.AddIndexWithTexCoord(0, 0, 0);
  own.AddIndex(1);
  TFGIndexTexCoordList ownRead;
  ownRead.RestoreFromString(own.StoreToString());
  EXPECT_EQ(ownRead.TexCoords().Count(), 1);
  EXPECT_EQ(ownRead.VertexIndices().Count(), 2);
}

// ---------------------------------------------------------------- the list

TEST_F(FaceGroups, ListAppendsGroupAfterGroup) {
  auto* a = new TFGVertexIndexList(&mesh.FaceGroups());
  Fill(a->VertexIndices(), {9, 8, 7});
  auto* b = new TFGVertexIndexList(&mesh.FaceGroups());
  Fill(b->VertexIndices(), {0, 1, 2, 3, 4, 5});
  TAffineVectorList vertices;
  // Groups append in list order, and the count adds up per group: 1 triangle from three indices
  // plus 2 from six.
  mesh.FaceGroups().AppendTriangles(&vertices, nullptr, nullptr);
  EXPECT_EQ(Items(vertices), Ps({9, 8, 7, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mesh.FaceGroups().TriangleCount(), 3);
}

TEST_F(FaceGroups, ClearAndReadingFreeEveryGroupOnce) {
  TFaceGroups& groups = mesh.FaceGroups();
  for (int i = 0; i < 3; ++i) new TCountedGroup(&groups);
  EXPECT_EQ(TCountedGroup::live, 3);
  // Clear frees all three groups and releases the storage, capacity 0 included.
  groups.Clear();
  EXPECT_EQ(TCountedGroup::live, 0);
  EXPECT_EQ(groups.Count(), 0);
  EXPECT_EQ(groups.Capacity(), 0);

  TFaceGroups source;
  new TCountedGroup(&source);
  new TCountedGroup(&source);
  const std::string archive = source.StoreToString();
  for (int i = 0; i < 3; ++i) new TCountedGroup(&groups);
  // Before the read 5 are live (two in source, three in groups); freeing three and reading two
  // leaves 5 - 3 + 2 = 4.
  groups.RestoreFromString(archive);  // frees the three, reads two
  EXPECT_EQ(TCountedGroup::live, 4);
  ASSERT_EQ(groups.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // Read groups are owned by the list and linked to the mesh that holds it.
    EXPECT_EQ(groups.Get(i)->Owner(), &groups);
    EXPECT_EQ(groups.Get(i)->MeshObject(), &mesh);
  }
}

TEST_F(FaceGroups, ListCopiesAreDeepAndLinked) {
  TFaceGroups& groups = mesh.FaceGroups();
  auto* counted = new TCountedGroup(&groups);  // a kind the copy takes through its record
  counted->SetMaterialName("c");
  Fill(counted->VertexIndices(), {1, 2, 3});
  auto* own = new TFGIndexTexCoordList(&groups);
  own->AddIndexWithTexCoord(4, 0.5f, 0.5f);

  TMeshObject other;
  // The copy makes a second TCountedGroup, so 2 are live; clearing the original's coordinates
  // leaves the copy's one coordinate, and clearing the copy frees its counted group.
  other.FaceGroups().CopyFrom(&groups);
  EXPECT_EQ(TCountedGroup::live, 2);
  EXPECT_EQ(other.FaceGroups().StoreToString(), groups.StoreToString());
  ASSERT_EQ(other.FaceGroups().Count(), 2);
  EXPECT_EQ(other.FaceGroups().Get(0)->ClassType().Name(), "TCountedGroup");
  EXPECT_EQ(other.FaceGroups().Get(1)->MeshObject(), &other);
  own->TexCoords().Clear();
  EXPECT_EQ(static_cast<TFGIndexTexCoordList*>(other.FaceGroups().Get(1))->TexCoords().Count(), 1);
  other.FaceGroups().Clear();
  EXPECT_EQ(TCountedGroup::live, 1);
}

TEST_F(FaceGroups, ListHoldsOnlyFaceGroupsOfAConcreteKind) {
  const std::string listStart = Bytes({0x02, 0x00, 0x01});
  auto named = [](const std::string& name) { return Bytes({0x06, uint8_t(name.size())}) + name; };
  // A plain face group: a group record with an empty name and no lightmap.
  const std::string plainGroup = named("TFaceGroup") + Bytes({0x02, 0x00, 0x06, 0x00});
  const std::pair<std::string, std::string> cases[] = {
      {named("TMeshObject"), "Broken ObjectList archive: class TMeshObject where a kind of TFaceGroup was expected"},
      {Bytes({0x08, 0x02, 0x00}), "Broken ObjectList archive: a null entry where a kind of TFaceGroup was expected"},
      {plainGroup,
       "Broken ObjectList archive: class TFaceGroup cannot be created from an archive; expected one of its concrete "
       "kinds"},
  };
  // Each bad entry must raise with its message and leave the list empty.
  for (const auto& [entry, message] : cases) {
    TFaceGroups groups(&mesh);
    try {
      groups.RestoreFromString(listStart + entry + Bytes({0x00}));
      ADD_FAILURE() << message << ": entry accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_EQ(groups.Count(), 0);
  }
}

TEST_F(FaceGroups, SortByMaterialOrdersNamesBytewiseThenLightmaps) {
  TFaceGroups& groups = mesh.FaceGroups();
  // Names order bytewise, so "" comes first and "B" before "a", and a prefix before its longer
  // names; equal names order by lightmap index as signed values, INT_MIN and INT_MAX included.
  const std::vector<std::pair<std::string, int32_t>> unsorted = {
      {"a", 3}, {"a", 1}, {"B", 0}, {"", 5}, {"abc", 0}, {"ab", 0}, {"a", -1}, {"a", 0},
      {"z", INT_MAX}, {"z", -1}, {"z", INT_MIN}, {"z", 0}};
  for (const auto& [name, lightmap] : unsorted) {
    auto* group = new TFGVertexIndexList(&groups);
    group->SetMaterialName(name);
    group->SetLightmapIndex(lightmap);
  }
  groups.SortByMaterial();
  std::vector<std::pair<std::string, int32_t>> sorted;
  for (int32_t i = 0; i < groups.Count(); ++i) sorted.emplace_back(groups.Get(i)->MaterialName(), groups.Get(i)->LightmapIndex());
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"", 5}, {"B", 0}, {"a", -1}, {"a", 0}, {"a", 1}, {"a", 3}, {"ab", 0}, {"abc", 0},
      {"z", INT_MIN}, {"z", -1}, {"z", 0}, {"z", INT_MAX}};
  EXPECT_EQ(sorted, expected);
  // A group without a resolved material counts as not blended.
  EXPECT_TRUE(TFaceGroups::GroupNotBlended(*groups.Get(0)));  // no resolved material
}

}  // namespace
