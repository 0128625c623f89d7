/*
 * Tests TMeshObjectList's walks over its items (triangle extraction, bounds, offset and name
 * lookup) and how it owns, frees and links items when they are deleted, cleared, copied or read
 * from an archive. Most items are TCountedMeshObject instances. Their shared live counter lets
 * each test, and TearDown after it, check that every item was freed exactly once. The archive
 * tests store a list to a string and read it back whole, truncated, corrupted or naming foreign
 * classes. ReadsCleanly checks that a failed read leaves only unlinked items and that any accepted
 * archive survives extraction, triangle counting and copying.
 */
#include <gtest/gtest.h>

#include "mesh/FaceGroups.h"
#include "mesh/MeshObjectList.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"

namespace vxtest {

// A mesh object that counts its live instances.
class TCountedMeshObject : public vx::TMeshObject {
  VX_CLASS(TCountedMeshObject)
public:
  // Every constructor path passes through here once, so each object adds exactly one to live, and
  // the destructor takes it back off.
  TCountedMeshObject() { ++live; }
  // Delegating to the default constructor counts the object once before AttachTo hands it to
  // owner, which is then the Owner the tests expect.
  explicit TCountedMeshObject(vx::TMeshObjectList* owner) : TCountedMeshObject() { AttachTo(owner); }
  ~TCountedMeshObject() override { --live; }
  // Shared by all tests in the file, so it must be back at zero when each test ends; a leak leaves
  // it above zero and a second delete takes it below.
  inline static int live = 0;
};
VX_DEFINE_CLASS(TCountedMeshObject, vx::TMeshObject)

}  // namespace vxtest

using namespace vx;
using namespace vxtest;

namespace {

class MeshObjectList : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterMeshClasses();
    // With the counted class registered, copies of counted items are counted too, as the live
    // total of 6 after CopyFrom in the reading test shows.
    ClassRegistryAdd(TCountedMeshObject::StaticClass());
  }
  void TearDown() override { EXPECT_EQ(TCountedMeshObject::live, 0); }
};

// Makes a counted item owned by list, with one vertex and one texture coordinate per point number.
// The texture x equals the number, so extracted texture lists can be read as corner numbers. The
// list, not the caller, frees the result.
TMeshObject* AddTriangleObject(TMeshObjectList& list, const std::string& name, std::initializer_list<int> points) {
  auto* object = new TCountedMeshObject(&list);
  object->SetName(name);
  for (int p : points) {
    object->Vertices().Add(P(p));
    object->TexCoords().Add(TAffineVector{float(p), 0, 0});
  }
  return object;
}

// Copies and reads must point every item back at its new list; the index is streamed so a failure
// names the item.
void ExpectOwnedBy(const TMeshObjectList& list) {
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i)->Owner(), &list) << "item " << i;
}

// ---------------------------------------------------------------- walks

TEST_F(MeshObjectList, EmptyListAnswers) {
  // An empty list still returns a triangle list, empty rather than null, and its bounds stay at
  // the starting values: min 1e30 and max -1e30 on each axis.
  TMeshObjectList list;
  const auto triangles = list.ExtractTriangles();
  ASSERT_NE(triangles, nullptr);
  EXPECT_EQ(triangles->Count(), 0);
  TAffineVector min, max;
  list.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{1e30f, 1e30f, 1e30f}));
  EXPECT_EQ(max, (TAffineVector{-1e30f, -1e30f, -1e30f}));
  EXPECT_EQ(list.FindByName(""), nullptr);
  list.OffsetBy({1, 2, 3});
  list.Clear();
  EXPECT_EQ(list.Owner(), nullptr);
}

TEST_F(MeshObjectList, InvisibleItemsGiveNoTrianglesButTakePartInEverythingElse) {
  // Visibility only affects ExtractTriangles. The hidden item's vertices 4..6 still set the max
  // bound, are still moved by OffsetBy and are still found by name.
  TMeshObjectList list;
  AddTriangleObject(list, "shown", {1, 2, 3});
  TMeshObject* hidden = AddTriangleObject(list, "hidden", {4, 5, 6});
  hidden->SetVisible(false);
  (new TCountedMeshObject(&list))->Vertices().Clear();  // no vertices: no effect on the bounds

  EXPECT_EQ(Items(*list.ExtractTriangles()), Ps({1, 2, 3}));
  TAffineVector min, max;
  list.GetBounds(min, max);
  // The min comes from the shown item's P(1) and the max from the hidden item's P(6); the item
  // with no vertices changes neither.
  EXPECT_EQ(min, P(1));
  EXPECT_EQ(max, P(6));
  list.OffsetBy({1, 0, 0});
  // OffsetBy {1, 0, 0} moved the hidden item's first vertex from P(4) to {5, 40, 400}, so hidden
  // items are offset like the rest.
  EXPECT_EQ(hidden->Vertices().Get(0), (TAffineVector{5, 40, 400}));
  EXPECT_EQ(list.FindByName("hidden"), hidden);
}

// ExtractTriangles appends to the given lists and does not replace them, so the five {-1, -1, -1}
// placeholders stay in front. Strip 4 5 6 7 yields 4 5 6 and then 7 6 5.
TEST_F(MeshObjectList, ExtractTrianglesAppendsToTheGivenLists) {
  TMeshObjectList list;
  AddTriangleObject(list, "a", {1, 2, 3});
  // An item in an unknown mode adds no corners, texture coordinates or normals.
  AddTriangleObject(list, "odd", {9, 9, 9, 9})->SetMode(MeshObjectMode(3));  // yields no list
  TMeshObject* strip = AddTriangleObject(list, "b", {4, 5, 6, 7});
  strip->SetMode(MeshObjectMode::TriangleStrip);
  // The strip's normals are P(0)..P(3), so in strip order they come out as 0 1 2, 3 2 1.
  FillPoints(strip->Normals(), 4);

  TAffineVectorList texCoords, normals;
  for (int i = 0; i < 5; ++i) texCoords.Add(TAffineVector{-1, -1, -1});
  const auto triangles = list.ExtractTriangles(&texCoords, &normals);
  EXPECT_EQ(Items(*triangles), Ps({1, 2, 3, 4, 5, 6, 7, 6, 5}));
  std::vector<TAffineVector> expectedTex(5, TAffineVector{-1, -1, -1});
  // Because each texture x is its point number, the expected texture list simply repeats the
  // corner order.
  for (int s : {1, 2, 3, 4, 5, 6, 7, 6, 5}) expectedTex.push_back(TAffineVector{float(s), 0, 0});
  EXPECT_EQ(Items(texCoords), expectedTex);
  // Normals: none from "a" (it has no normals to copy), the strip's from "b".
  EXPECT_EQ(Items(normals), Ps({0, 1, 2, 3, 2, 1}));
}

// Many small groups and objects give what one group gives, in lists sized
// exactly as growing them for every group would have left them.
TEST_F(MeshObjectList, ExtractionFromManySmallGroupsAndObjectsIsExactlySized) {
  // 1000 triangles are split into 100 objects of 10 one-triangle groups in many, and kept in a
  // single object with one group in one.
  constexpr int kTriangles = 1000;
  TMeshObjectList many, one;
  TMeshObject* oneObject = new TMeshObject(&one);
  oneObject->SetMode(MeshObjectMode::FaceGroups);
  auto* oneGroup = new TFGVertexIndexList(&oneObject->FaceGroups());
  TMeshObject* manyObject = nullptr;
  for (int i = 0; i < kTriangles; ++i) {
    if (i % 10 == 0) {
      manyObject = new TMeshObject(&many);
      manyObject->SetMode(MeshObjectMode::FaceGroups);
    }
    auto* group = new TFGVertexIndexList(&manyObject->FaceGroups());
    // Group indices are local to their object, so each starts at that object's current vertex
    // count. The big group in one uses the global numbers 3 * i + k.
    const int32_t first = manyObject->Vertices().Count();
    for (int k = 0; k < 3; ++k) {
      manyObject->Vertices().Add(P(3 * i + k));
      manyObject->Normals().Add(P(-3 * i - k));
      oneObject->Vertices().Add(P(3 * i + k));
      oneObject->Normals().Add(P(-3 * i - k));
      group->AddIndex(first + k);
      oneGroup->AddIndex(3 * i + k);
    }
  }
  TAffineVectorList manyNormals, oneNormals;
  const auto fromMany = many.ExtractTriangles(nullptr, &manyNormals);
  const auto fromOne = one.ExtractTriangles(nullptr, &oneNormals);
  EXPECT_EQ(Items(*fromMany), Items(*fromOne));
  EXPECT_EQ(Items(manyNormals), Items(oneNormals));
  EXPECT_EQ(fromMany->Count(), 3 * kTriangles);
  // Capacity equal to 3000 on both the corners and the normals means the lists hold no spare room
  // beyond what was added.
  EXPECT_EQ(fromMany->Capacity(), 3 * kTriangles);
  EXPECT_EQ(manyNormals.Capacity(), 3 * kTriangles);
}

TEST_F(MeshObjectList, FindByNameIsExactAndTakesTheFirst) {
  TMeshObjectList list;
  // The items get no points, since only names matter here. Lookup is case-sensitive, needs the
  // whole name, and returns the earlier of the two "body" items.
  TMeshObject* upper = AddTriangleObject(list, "Body", {});
  TMeshObject* lower = AddTriangleObject(list, "body", {});
  AddTriangleObject(list, "body", {});
  EXPECT_EQ(list.FindByName("Body"), upper);
  EXPECT_EQ(list.FindByName("body"), lower);
  EXPECT_EQ(list.FindByName("BODY"), nullptr);
  EXPECT_EQ(list.FindByName("bod"), nullptr);
}

// ---------------------------------------------------------------- ownership

TEST_F(MeshObjectList, ItemsLeaveTheirListWhenFreedOnTheirOwn) {
  TMeshObjectList list;
  TMeshObject* a = AddTriangleObject(list, "a", {});
  TMeshObject* b = AddTriangleObject(list, "b", {});
  EXPECT_EQ(a->Owner(), &list);
  // Deleting an item directly takes it out of its list. Only b remains, and index 1 now raises
  // EListError.
  delete a;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), b);
  EXPECT_THROW(list.Get(1), EListError);
}

TEST_F(MeshObjectList, ClearFreesEveryItemOnce) {
  TMeshObjectList list;
  for (const char* name : {"a", "b", "c"}) AddTriangleObject(list, name, {1});
  // Clear frees each item once and also releases the storage, leaving capacity 0.
  list.Clear();
  EXPECT_EQ(TCountedMeshObject::live, 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST_F(MeshObjectList, ReadingLinksTheItemsAndFreesThePreviousOnes) {
  TMeshObjectList mesh;
  for (const char* name : {"a", "b", "c"}) AddTriangleObject(mesh, name, {1, 2, 3});
  TMeshObjectList saved;  // no owner, like the viewer's kept copy
  // CopyFrom makes new counted items, so the three originals plus three copies give live 6, and
  // the copies belong to saved.
  saved.CopyFrom(&mesh);
  EXPECT_EQ(TCountedMeshObject::live, 6);
  ASSERT_EQ(saved.Count(), 3);
  ExpectOwnedBy(saved);
  EXPECT_EQ(saved.StoreToString(), mesh.StoreToString());

  mesh.Clear();
  AddTriangleObject(mesh, "other", {});
  mesh.CopyFrom(&saved);  // restore: the previous item is freed once
  // Clear left 3 live (saved's items), "other" made 4, and CopyFrom freed "other" and added three
  // copies, giving 6 again.
  EXPECT_EQ(TCountedMeshObject::live, 6);
  ExpectOwnedBy(mesh);
  EXPECT_EQ(mesh.Get(2)->Name(), "c");
  // The restored items are new objects, not pointers shared with saved.
  EXPECT_NE(mesh.Get(0), saved.Get(0));

  const std::string before = mesh.StoreToString();
  // Copying a list onto itself must leave its content, ownership and live count as they were.
  mesh.CopyFrom(&mesh);
  EXPECT_EQ(mesh.StoreToString(), before);
  ExpectOwnedBy(mesh);
  EXPECT_EQ(TCountedMeshObject::live, 6);
}

TEST_F(MeshObjectList, CopyGivesWhatReadingTheArchiveGives) {
  const auto source = MakeMixedMesh();
  source->Get(1)->SetVisible(false);
  source->Get(0)->FaceGroups().Get(0)->SetLightmapIndex(-5);  // archived as "no lightmap"
  source->Get(0)->ExtraTexCoords(1).SetCount(6);
  const std::string archive = source->StoreToString();
  const auto read = Restored<TMeshObjectList>(archive);

  TMeshObjectList copy;
  AddTriangleObject(copy, "previous", {1, 2, 3});
  // The counted "previous" item is freed, and MakeMixedMesh items are not counted, so live drops
  // to 0.
  copy.CopyFrom(source.get());
  EXPECT_EQ(TCountedMeshObject::live, 0);
  EXPECT_EQ(copy.StoreToString(), archive);
  ExpectOwnedBy(copy);
  EXPECT_FALSE(copy.Get(1)->Visible());
  for (const TMeshObjectList* list : {&copy, read.get()}) {
    const TFaceGroups& groups = list->Get(0)->FaceGroups();
    // The -5 set above comes back as -1 after both copying and reading, so copying gives the same
    // normalised lightmap index as the archive.
    EXPECT_EQ(groups.Get(0)->LightmapIndex(), -1);
    EXPECT_EQ(groups.Get(1)->LightmapIndex(), 3);
    // Every face group must point at the new mesh object, not at the source's.
    for (int32_t i = 0; i < groups.Count(); ++i) EXPECT_EQ(groups.Get(i)->MeshObject(), list->Get(0));
  }
  EXPECT_NE(copy.Get(0), source->Get(0));
  // A face group list is not a mesh object list, and CopyFrom refuses it with EConvertError.
  EXPECT_THROW(copy.CopyFrom(&source->Get(0)->FaceGroups()), EConvertError);
}

TEST_F(MeshObjectList, AFailedReadKeepsCompleteItemsUnlinkedAndFreesEachOnce) {
  TMeshObjectList source;
  AddTriangleObject(source, "a", {1, 2, 3});
  AddTriangleObject(source, "b", {4, 5, 6});
  const std::string archive = source.StoreToString();
  source.Clear();

  TMeshObjectList list;
  AddTriangleObject(list, "old", {});
  // Cutting 5 bytes off the end breaks the read after item "a" is complete. The old item is
  // already freed, "a" stays in the list unowned, and live is 1.
  EXPECT_THROW(list.RestoreFromString(archive.substr(0, archive.size() - 5)), EReadError);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0)->Name(), "a");
  EXPECT_EQ(list.Get(0)->Owner(), nullptr);
  EXPECT_EQ(TCountedMeshObject::live, 1);

  list.RestoreFromString(archive);  // frees the unlinked item once
  // The unlinked "a" has been freed and two new items linked, so live is 2.
  EXPECT_EQ(TCountedMeshObject::live, 2);
  ExpectOwnedBy(list);

  EXPECT_THROW(list.RestoreFromString(archive.substr(0, archive.size() - 5)), EReadError);
  // Destroying the list frees the unlinked item once as well.
}

TEST_F(MeshObjectList, OnlyMeshObjectsAreAccepted) {
  // Each entry sits where an item should be; the reader must reject it with a message naming the
  // class (or the null entry) and leave the list empty.
  const std::string start = Bytes({0x02, 0x00, 0x01});
  auto named = [](const std::string& name) { return Bytes({0x06, uint8_t(name.size())}) + name; };
  const std::string expected = " where a kind of TMeshObject was expected";
  const std::pair<std::string, std::string> entries[] = {
      {named("TFGVertexIndexList"), "Broken ObjectList archive: class TFGVertexIndexList" + expected},
      {named("TAffineVectorList"), "Broken ObjectList archive: class TAffineVectorList" + expected},
      {named("TBaseMeshObject"), "Broken ObjectList archive: class TBaseMeshObject" + expected},
      {Bytes({0x08, 0x02, 0x00}), "Broken ObjectList archive: a null entry" + expected},
  };
  for (const auto& [entry, message] : entries) {
    TMeshObjectList list;
    try {
      list.RestoreFromString(start + entry + Bytes({0x00}));
      // Reached only when the read did not throw.
      ADD_FAILURE() << Hex(entry) << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message) << Hex(entry);
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

// ---------------------------------------------------------------- hostile archives

// Reads bytes into a list that holds an item; a failure must leave a list
// that frees what it holds exactly once (the sanitizers watch that).
bool ReadsCleanly(const std::string& bytes, std::string& failure) {
  TMeshObjectList list;
  AddTriangleObject(list, "old", {1});
  try {
    list.RestoreFromString(bytes);
  } catch (const Exception& e) {
    failure = e.Message();
    // An item still owned after a failure overwrites the message with this exact text, which
    // callers test for.
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list.Get(i)->Owner() != nullptr) failure = "linked item left after a failed read";
    return false;
  }
  ExpectOwnedBy(list);
  // What was read must hold up to extraction, counting and copying.
  try {
    TAffineVectorList texCoords, normals;
    list.ExtractTriangles(&texCoords, &normals);
    for (int32_t i = 0; i < list.Count(); ++i) list.Get(i)->TriangleCount();
  } catch (const Exception&) {
  }
  TMeshObjectList copy;
  copy.CopyFrom(&list);
  return true;
}

// Every prefix shorter than the archive, the empty one included, must throw without leaving a
// linked item, and the full archive must read.
TEST_F(MeshObjectList, EveryTruncationRaises) {
  const std::string archive = MakeMixedMesh()->StoreToString();
  for (size_t length = 0; length < archive.size(); ++length) {
    std::string failure;
    EXPECT_FALSE(ReadsCleanly(archive.substr(0, length), failure)) << length;
    EXPECT_NE(failure, "linked item left after a failed read") << length;
  }
  std::string failure;
  EXPECT_TRUE(ReadsCleanly(archive, failure)) << failure;
}

TEST_F(MeshObjectList, CorruptedBytesNeverReadOutsideTheLists) {
  const std::string archive = MakeMixedMesh()->StoreToString();
  int accepted = 0;
  for (size_t offset = 0; offset < archive.size(); ++offset) {
    // Each byte is replaced by each of these six values in turn. A read may fail or succeed, but
    // must never leave a linked item behind.
    for (uint8_t value : {0x00, 0x04, 0x07, 0x7F, 0x80, 0xFF}) {
      std::string bytes = archive;
      bytes[offset] = char(value);
      std::string failure;
      if (ReadsCleanly(bytes, failure)) ++accepted;
      EXPECT_NE(failure, "linked item left after a failed read") << offset;
    }
  }
  EXPECT_GT(accepted, 0);  // changes of values that are not structure still read
}

}  // namespace
