/*
 * Tests a single TMeshObject: the exact bytes of its record, reading records of versions 0 to 3
 * into new and used objects, and errors on unknown versions and bad option sizes. It also covers
 * extra texture-coordinate lists, triangle extraction and counting per mode, bounds, copying,
 * clearing, and the vertex-index check made on reading. Records are assembled from the shared byte
 * constants and Floats, then read with Restored or RestoreFromString. Each test therefore pins
 * both the byte layout and the reader's behaviour on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "mesh/MeshObjectList.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"

using namespace vx;
using namespace vxtest;

namespace {

class MeshObject : public ::testing::Test {
protected:
  void SetUp() override { RegisterMeshClasses(); }
};

// Shared record pieces, joined in record order by each case. kBaseA is the base section of an
// object named "a", which every version case reads back as its name.
const std::string kBaseA = Bytes({0x02, 0x01, 0x06, 0x01, 0x61, 0x02, 0x00, 0x02, 0x00, 0x02, 0x0C, 0x02,
                                  0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x0C, 0x02, 0x00, 0x09});
const std::string kEmptyAffine = Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x0C, 0x02, 0x00});
const std::string kEmptyVector = Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x10, 0x02, 0x00});
const std::string kNoGroups = Bytes({0x02, 0x00, 0x01, 0x00});
const std::string kStripMode = Bytes({0x02, 0x01});
const std::string kOptionBit0 = Bytes({0x02, 0x02, 0x01, 0x00});

// Copies the in-memory bytes of each float, four per value, for the float payloads of hand-built
// records.
std::string Floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float v : values) {
    char raw[4];
    std::memcpy(raw, &v, 4);
    bytes.append(raw, 4);
  }
  return bytes;
}

// ---------------------------------------------------------------- record

TEST_F(MeshObject, EmptyObjectRecordBytes) {
  // An empty object named "a" must store exactly these bytes, so any change to the writer's layout
  // shows up here.
  TMeshObject object;
  object.SetName("a");
  EXPECT_EQ(Hex(object.StoreToString()),
            Hex(kBaseA) + " 02 03 " + Hex(kEmptyAffine) + " " + Hex(kEmptyAffine) + " " + Hex(kEmptyVector) +
                " 02 00 01 00 02 00 02 04 00 00 00 00 02 00 02 02 02 01");
}

TEST_F(MeshObject, EveryKnownVersionReads) {
  // The four floats 0.25, 0.5, 1 and 0 read as two vectors with z 0: {0.25, 0.5, 0} and {1, 0, 0}.
  const std::string texPoints = Bytes({0x02, 0x00, 0x02, 0x02, 0x02, 0x08}) + Floats({0.25f, 0.5f, 1.0f, 0.0f});
  // The three floats 0.5, 0.25 and 3 read as the single vector {0.5, 0.25, 3}.
  const std::string lightmap = Bytes({0x02, 0x00, 0x02, 0x01, 0x02, 0x0C}) + Floats({0.5f, 0.25f, 3.0f}) + Bytes({0x02, 0x00});
  const std::string head = kStripMode + kOptionBit0;
  const std::string tail = Bytes({0x02, 0x07, 0x02, 0x08});
  const std::vector<TAffineVector> fromTexPoints{{0.25f, 0.5f, 0}, {1, 0, 0}};
  struct Case {
    int version;
    std::string record;
    std::vector<TAffineVector> lightmap;
    int extraLists;  // read from the record; -1 when the record has none
  };
  const Case cases[] = {
      {0, kBaseA + Bytes({0x02, 0x00}) + kEmptyAffine + kEmptyVector + kNoGroups + head, {}, -1},
      {1, kBaseA + Bytes({0x02, 0x01}) + kEmptyAffine + texPoints + kEmptyVector + kNoGroups + head, fromTexPoints, -1},
      {2, kBaseA + Bytes({0x02, 0x02}) + kEmptyAffine + texPoints + kEmptyVector + kNoGroups + head + Bytes({0x02, 0x01}) +
              kEmptyVector + tail,
       fromTexPoints, 1},
      {3, kBaseA + Bytes({0x02, 0x03}) + kEmptyAffine + lightmap + kEmptyVector + kNoGroups + head + Bytes({0x02, 0x00}) + tail,
       {{0.5f, 0.25f, 3}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    // Into a new object, as the object-list reader does.
    const auto fresh = Restored<TMeshObject>(c.record);
    EXPECT_EQ(fresh->Name(), "a");
    EXPECT_EQ(fresh->Mode(), MeshObjectMode::TriangleStrip);
    EXPECT_EQ(fresh->DrawOptions(), 1u);
    EXPECT_EQ(Items(fresh->LightmapTexCoords()), c.lightmap);
    EXPECT_EQ(fresh->ExtraTexCoordsCount(), std::max(c.extraLists, 0));
    // Versions 0 and 1 leave the archived indices untouched: a new object keeps 2 and 1, and the
    // used object below keeps the 5 set on it. Later versions read 7 and 8 from the tail.
    EXPECT_EQ(fresh->ArchivedIndexA(), c.extraLists < 0 ? 2 : 7);
    EXPECT_EQ(fresh->ArchivedIndexB(), c.extraLists < 0 ? 1 : 8);

    // Into an object that holds data: every list read replaces its content.
    TMeshObject used;
    Fill(used.LightmapTexCoords(), {{9, 9, 9}});
    used.ExtraTexCoords(1).Add(TVector{1, 2, 3, 4});
    used.SetArchivedIndexA(5);
    used.RestoreFromString(c.record);
    EXPECT_EQ(Items(used.LightmapTexCoords()), c.lightmap);
    // The used object already made two lists, so the count stays 2 in every version. List 1 lies
    // beyond the lists read and keeps its one item.
    EXPECT_EQ(used.ExtraTexCoordsCount(), 2);
    EXPECT_EQ(used.ExtraTexCoords(1).Count(), 1);  // beyond the lists read: kept
    EXPECT_EQ(used.ArchivedIndexA(), c.extraLists < 0 ? 5 : 7);
  }
}

TEST_F(MeshObject, UnknownVersionsNameTheMostDerivedClass) {
  struct Case {
    std::string record;
    std::string message;
  };
  const std::string badBase = Bytes({0x02, 0x02, 0x06, 0x01, 0x61}) + kEmptyAffine + kEmptyAffine;
  // The version byte is read as signed, so 0xFF reports -1. Every message names TMeshObject.
  const Case cases[] = {
      {kBaseA + Bytes({0x02, 0x04}), "TMeshObject : unknown archive version 4"},
      {kBaseA + Bytes({0x02, 0xFF}), "TMeshObject : unknown archive version -1"},
      {badBase, "TMeshObject : unknown archive version 2"},
  };
  for (const Case& c : cases) {
    TMeshObject object;
    try {
      object.RestoreFromString(c.record);
      ADD_FAILURE() << c.message << " not raised";
    } catch (const EFilerException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  TMeshObject object;
  EXPECT_THROW(object.RestoreFromString(kBaseA + Bytes({0x02, 0x04})), EFilerException);
  EXPECT_EQ(object.Name(), "a");  // the base section stays
}

TEST_F(MeshObject, ModeKeepsTheLowEightBitsAndOptionsTakeUpToFourBytes) {
  const std::string prefix = kBaseA + Bytes({0x02, 0x00}) + kEmptyAffine + kEmptyVector + kNoGroups;
  const auto object = Restored<TMeshObject>(prefix + Bytes({0x03, 0x02, 0x01}) + Bytes({0x02, 0x00}));
  EXPECT_EQ(object->Mode(), MeshObjectMode::FaceGroups);
  EXPECT_EQ(object->DrawOptions(), 0u);
  // The four option bytes 01 02 03 84 read low byte first, as 0x84030201.
  EXPECT_EQ(Restored<TMeshObject>(prefix + kStripMode + Bytes({0x02, 0x04, 0x01, 0x02, 0x03, 0x84}))->DrawOptions(),
            0x84030201u);
  // Sizes 5 and -1 (0xFF read as signed) are both outside 0..4, and the message reports the size
  // as read.
  for (int size : {5, -1}) {
    TMeshObject bad;
    try {
      bad.RestoreFromString(prefix + kStripMode + Bytes({0x02, uint8_t(size), 0, 0, 0, 0, 0}));
      ADD_FAILURE() << "options size " << size << " accepted";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "TMeshObject: options size " + std::to_string(size) + " outside 0..4");
    }
  }
}

TEST_F(MeshObject, ExtraListsAreMadeOnDemandAndArchived) {
  TMeshObject object;
  // Asking for index 2 makes lists 0 to 2 and returns the same list on later calls. Storing and
  // reading keeps all three lists and the item in the third.
  TVectorList& third = object.ExtraTexCoords(2);
  EXPECT_EQ(object.ExtraTexCoordsCount(), 3);
  EXPECT_EQ(&object.ExtraTexCoords(2), &third);
  third.Add(TVector{1, 2, 3, 4});
  const auto copy = Restored<TMeshObject>(object.StoreToString());
  EXPECT_EQ(copy->ExtraTexCoordsCount(), 3);
  EXPECT_EQ(copy->ExtraTexCoords(2).Count(), 1);
  try {
    // A negative index is not grown to; it raises EListError with the list's bounds message.
    object.ExtraTexCoords(-1);
    ADD_FAILURE() << "negative index accepted";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index (-1) out of bounds");
  }
}

// ---------------------------------------------------------------- triangles

TEST_F(MeshObject, ExtractTrianglesAndTriangleCountByMode) {
  struct Case {
    MeshObjectMode mode;
    int vertices;
    std::vector<int> corners;    // vertex numbers of the result; {-1}: no result at all
    std::vector<int> appended;   // what the given texture-coordinate list ends with
    int triangleCount;
  };
  // A two-vertex strip adds nothing and leaves both lists at the leading 7. A five-vertex strip
  // gives 0 1 2, 3 2 1, 2 3 4 after that 7. Mode 3 returns null and adds nothing.
  const Case cases[] = {
      {MeshObjectMode::Triangles, 4, {}, {0, 1, 2, 3}, 1},
      {MeshObjectMode::Triangles, 6, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 2},
      {MeshObjectMode::TriangleStrip, 2, {}, {7}, 0},
      {MeshObjectMode::TriangleStrip, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {7, 0, 1, 2, 3, 2, 1, 2, 3, 4}, 3},
      {MeshObjectMode(3), 6, {-1}, {7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + ", " + std::to_string(c.vertices) + " vertices");
    TMeshObject object;
    object.SetMode(c.mode);
    FillPoints(object.Vertices(), c.vertices);
    FillPoints(object.Normals(), c.vertices);
    FillPoints(object.TexCoords(), c.vertices);
    TAffineVectorList texCoords, normals;
    Fill(texCoords, {P(7)});
    Fill(normals, {P(7)});
    const auto triangles = object.ExtractTriangles(&texCoords, &normals);
    if (c.corners == std::vector<int>{-1}) {
      EXPECT_EQ(triangles, nullptr);
    } else {
      ASSERT_NE(triangles, nullptr);
      std::vector<TAffineVector> expected;
      for (int k : c.corners) expected.push_back(P(k));
      EXPECT_EQ(Items(*triangles), expected);
    }
    std::vector<TAffineVector> expectedTex;
    for (int k : c.appended) expectedTex.push_back(P(k));
    EXPECT_EQ(Items(texCoords), expectedTex);
    // Normals are filled the same way as texture coordinates, so one expectation covers both
    // lists.
    EXPECT_EQ(Items(normals), expectedTex);
    EXPECT_EQ(object.TriangleCount(), c.triangleCount);
  }
}

TEST_F(MeshObject, FaceGroupModeYieldsTheGroupsTriangles) {
  const auto list = MakeMixedMesh();
  const TMeshObject& fg = *list->Get(0);
  TAffineVectorList texCoords, normals;
  const auto triangles = fg.ExtractTriangles(&texCoords, &normals);
  // Group 1: 0 1 2; group 2 (strip 2 3 4 5): 2 3 4, 5 4 3; group 3 (quad 0 1 4 5): 0 1 4, 0 4 5.
  EXPECT_EQ(Items(*triangles), Ps({0, 1, 2, 2, 3, 4, 5, 4, 3, 0, 1, 4, 0, 4, 5}));
  // Each of the 15 corners adds one texture coordinate and one normal.
  EXPECT_EQ(texCoords.Count(), 15);
  EXPECT_EQ(normals.Count(), 15);
  EXPECT_EQ(fg.TriangleCount(), 1 + 2 + 2);
}

// ---------------------------------------------------------------- bounds

TEST_F(MeshObject, BoundsFollowTheVertexRevision) {
  // With no vertices, the object reports a zero box, unlike the list's ±1e30 start, and that box
  // contains the origin.
  TMeshObject object;
  TAffineVector min, max;
  object.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{0, 0, 0}));
  EXPECT_EQ(max, (TAffineVector{0, 0, 0}));
  EXPECT_TRUE(object.ContainsPoint({0, 0, 0}));

  Fill(object.Vertices(), {{1, 5, -2}, {3, 2, 0}});
  const TMeshObjectBoundsRecord record = object.GetBoundsRecord();
  EXPECT_EQ(record.min, (TAffineVector{1, 2, -2}));
  EXPECT_EQ(record.max, (TAffineVector{3, 5, 0}));
  // The record carries the vertex list revision its box was computed from.
  EXPECT_EQ(record.revision, object.Vertices().Revision());
  EXPECT_TRUE(object.ContainsPoint({1, 5, -1}));  // on two faces of the box
  // 0.5 is below the min x of 1. NaN fails every comparison, so it counts as outside.
  EXPECT_FALSE(object.ContainsPoint({0.5f, 3, -1}));
  EXPECT_FALSE(object.ContainsPoint({NAN, 3, -1}));

  // OffsetBy moves the vertices, so the next GetBounds is shifted by 10 in x.
  object.OffsetBy({10, 0, 0});
  object.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{11, 2, -2}));
  EXPECT_EQ(max, (TAffineVector{13, 5, 0}));
}

// ---------------------------------------------------------------- copy and clear

TEST_F(MeshObject, CopyFromMakesAnIndependentCopyOfEverythingArchived) {
  // The source is given draw options, an archived index, six extra coordinates and a lightmap
  // entry, so the archive comparison covers those fields too.
  const auto list = MakeMixedMesh();
  TMeshObject& source = *list->Get(0);
  source.SetDrawOptions(5);
  source.SetArchivedIndexA(11);
  source.ExtraTexCoords(0).SetCount(6);
  Fill(source.LightmapTexCoords(), {{1, 2, 0}});

  TMeshObject copy;
  copy.SetVisible(false);
  copy.SetUseBufferObjects(false);
  copy.CopyFrom(&source);
  // Visible, UseBufferObjects and the owner are not copied; the copy keeps its own values.
  EXPECT_FALSE(copy.Visible());
  EXPECT_FALSE(copy.UseBufferObjects());
  EXPECT_EQ(copy.Owner(), nullptr);
  copy.SetVisible(true);
  EXPECT_EQ(copy.StoreToString(), source.StoreToString());
  ASSERT_EQ(copy.FaceGroups().Count(), 3);
  EXPECT_EQ(copy.FaceGroups().Get(2)->MeshObject(), &copy);

  // Changing the source afterwards leaves the copy's extra list and face group indices as they
  // were, so the copy shares no lists with the source.
  source.ExtraTexCoords(0).Clear();
  static_cast<TFGVertexIndexList*>(source.FaceGroups().Get(0))->AddIndex(5);
  EXPECT_EQ(copy.ExtraTexCoords(0).Count(), 6);
  EXPECT_EQ(static_cast<TFGVertexIndexList*>(copy.FaceGroups().Get(0))->VertexIndices().Count(), 3);

  const std::string before = copy.StoreToString();
  // Copying onto itself must leave the stored record unchanged.
  copy.CopyFrom(&copy);
  EXPECT_EQ(copy.StoreToString(), before);
}

TEST_F(MeshObject, CopyFromABaseMeshObjectTakesOnlyItsFields) {
  const auto list = MakeMixedMesh();
  TMeshObject& object = *list->Get(0);
  TBaseMeshObject base;
  base.SetName("base");
  FillPoints(base.Vertices(), 1);
  // A TBaseMeshObject source replaces only the name, vertices and normals. Texture coordinates and
  // face groups from MakeMixedMesh stay.
  object.CopyFrom(&base);
  EXPECT_EQ(object.Name(), "base");
  EXPECT_EQ(object.Vertices().Count(), 1);
  EXPECT_EQ(object.Normals().Count(), 0);
  EXPECT_EQ(object.TexCoords().Count(), 6);
  EXPECT_EQ(object.FaceGroups().Count(), 3);
  TAffineVectorList notAMesh;
  // A vector list is no mesh object, and CopyFrom raises EConvertError.
  EXPECT_THROW(object.CopyFrom(&notAMesh), EConvertError);
}

TEST_F(MeshObject, ClearEmptiesDataAndKeepsSettings) {
  const auto list = MakeMixedMesh();
  TMeshObject& object = *list->Get(0);
  object.ExtraTexCoords(1).Add(TVector{});
  object.SetDrawOptions(1);
  object.SetVisible(false);
  // Clear empties every data list, extra lists included, but keeps their number of lists as well
  // as the mode, options, name and visibility.
  object.Clear();
  EXPECT_EQ(object.Vertices().Count() + object.Normals().Count() + object.TexCoords().Count() +
                object.Colors().Count() + object.FaceGroups().Count() + object.ExtraTexCoords(1).Count(),
            0);
  EXPECT_EQ(object.ExtraTexCoordsCount(), 2);
  EXPECT_EQ(object.Mode(), MeshObjectMode::FaceGroups);
  EXPECT_EQ(object.DrawOptions(), 1u);
  EXPECT_EQ(object.Name(), "fg");
  EXPECT_FALSE(object.Visible());
}

// ---------------------------------------------------------------- hostile records

// Only the vertex indices are bounded on reading: every kind draws its
// vertices through them. The other lists may have any length (drawing
// leaves out what does not cover the indices; extraction gives zeros).
TEST_F(MeshObject, VertexIndicesOutsideTheVerticesAreRefusedOnReading) {
  // All three group kinds are reached through the TFGVertexIndexList type to set their vertex
  // indices.
  auto group = [](TMeshObject& o, int i) { return static_cast<TFGVertexIndexList*>(o.FaceGroups().Get(i)); };
  struct Case {
    int groupIndex;
    std::initializer_list<int32_t> indices;
    std::string message;
  };
  // Each group kind checks its indices against the 6 vertices, so both -1 and 6 fail. The message
  // names the group's own class and the first bad index.
  const Case cases[] = {
      {0, {0, 1, 6}, "TFGVertexIndexList: vertex index 6 outside the 6 vertices"},
      {0, {0, -1, 2}, "TFGVertexIndexList: vertex index -1 outside the 6 vertices"},
      {1, {0, 1, 2, 7}, "TFGVertexNormalTexIndexList: vertex index 7 outside the 6 vertices"},
      {2, {0, 1, 4, 6}, "TFGIndexTexCoordList: vertex index 6 outside the 6 vertices"},
  };
  for (const Case& c : cases) {
    const auto list = MakeMixedMesh();
    Fill(group(*list->Get(0), c.groupIndex)->VertexIndices(), c.indices);
    TMeshObjectList read;
    try {
      read.RestoreFromString(list->StoreToString());
      ADD_FAILURE() << c.message << " not raised";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(read.Count(), 0);  // the failing object is not in the list
  }
}

TEST_F(MeshObject, WithoutVerticesNoVertexIndexIsRefused) {
  const auto list = MakeMixedMesh();
  // With no vertices there is nothing to check indices against. The record reads back byte for
  // byte, and extraction still gives corners.
  list->Get(0)->Vertices().Clear();
  const std::string stored = list->StoreToString();
  const auto read = Restored<TMeshObjectList>(stored);
  EXPECT_EQ(read->StoreToString(), stored);
  // Every corner of an empty source is a zero item.
  const auto corners = read->Get(0)->ExtractTriangles(nullptr, nullptr);
  EXPECT_GT(corners->Count(), 0);
  for (int32_t i = 0; i < corners->Count(); ++i) EXPECT_EQ(corners->Get(i), TAffineVector{});
}

TEST_F(MeshObject, UnknownGroupModesAreKeptAndYieldNothing) {
  const auto list = MakeMixedMesh();
  TMeshObject& object = *list->Get(0);
  // Mode 7 is set on all three groups; the read keeps it, and such groups add no triangles and no
  // count.
  for (int i = 0; i < 3; ++i) static_cast<TFGVertexIndexList*>(object.FaceGroups().Get(i))->SetMode(FaceGroupMode(7));
  const auto read = Restored<TMeshObjectList>(list->StoreToString());
  const TMeshObject& copy = *read->Get(0);
  EXPECT_EQ(static_cast<TFGVertexIndexList*>(copy.FaceGroups().Get(1))->Mode(), FaceGroupMode(7));
  EXPECT_EQ(copy.TriangleCount(), 0);
  EXPECT_EQ(copy.ExtractTriangles(nullptr, nullptr)->Count(), 0);
}

}  // namespace
