/*
 * Tests morph targets and morphable mesh objects: their archive layout and round trips, the
 * version checks, the MorphTo and Lerp shape changes, offsetting, copying and clearing, and how a
 * mesh object list forwards morphing to its morphable items. Most tests start from
 * vxtest::AddMorphableObject, which adds an object with two morph targets to a list. Each target
 * holds its own vertex and normal lists, and morphing copies or blends them into the object's own
 * lists. Stored strings are read back into fresh objects with vxtest::Restored, and the rewritten
 * bytes must equal the originals.
 */
#include "mesh/MorphableMeshObject.h"

#include <gtest/gtest.h>

#include <string>

#include "mesh/FaceGroups.h"
#include "mesh/MeshObjectList.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/mesh/SkeletonFixtures.h"
#include "tests/support/Bytes.h"

namespace {

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;
using vxtest::Items;

TEST(MeshMorphTarget, RecordIsTheBaseMeshObjectPartThenVersion0) {
  TMeshMorphTarget target;
  target.SetName("t");
  target.Vertices().Add(TAffineVector{1, 0, 0});
  const std::string one = Bytes({0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0});
  // The expected record is the inherited mesh object record for a target named "t" with one
  // vertex, followed by the target's own version field. Comparing the Hex text rather than raw
  // strings makes a failure print readable bytes.
  EXPECT_EQ(Hex(target.StoreToString()),
            Hex(Bytes({0x02, 0x01, 0x06, 0x01, 't', 0x02, 0x00, 0x02, 0x01, 0x02, 0x0C}) + one +
                Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x0C, 0x02, 0x00, 0x09, 0x02, 0x00})));
}

TEST(MeshMorphTarget, AnOwnedTargetGetsTheNextNumberAndLeavesItsListWhenFreed) {
  TMeshMorphTargetList list;
  auto* first = new TMeshMorphTarget(&list);
  auto* second = new TMeshMorphTarget(&list);
  // Passing the list to the constructor appends the target, so the second target lands at index 1.
  EXPECT_EQ(list.Get(1), second);
  EXPECT_EQ(second->Owner(), &list);
  // Deleting an owned target removes it from its list. The second target then shifts to index 0
  // and the list holds no dangling pointer.
  delete first;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), second);
}

TEST(MorphableMeshObject, StoredObjectReadsBackWithItsTargetsAndRewritesByteForByte) {
  TMeshObjectList list;
  const std::string bytes = vxtest::AddMorphableObject(&list)->StoreToString();
  auto copy = vxtest::Restored<TMorphableMeshObject>(bytes);
  ASSERT_EQ(copy->MorphTargets().Count(), 2);
  EXPECT_EQ(copy->MorphTargets().Get(1)->Name(), "raised");
  // The restored target's owner must be the copy's own target list, not the list of the object
  // that was stored.
  EXPECT_EQ(copy->MorphTargets().Get(1)->Owner(), &copy->MorphTargets());
  EXPECT_EQ(Items(copy->MorphTargets().Get(1)->Vertices()),
            (std::vector<TAffineVector>{{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}));
  EXPECT_EQ(copy->StoreToString(), bytes);
  // The record ends with version 0 and the target list.
  TMorphableMeshObject empty;
  const std::string tail = Bytes({0x02, 0x00, 0x02, 0x00, 0x01, 0x00});
  // Only the last six bytes are compared, so this checks what follows the inherited part whatever
  // that part's length.
  EXPECT_EQ(empty.StoreToString().substr(empty.StoreToString().size() - tail.size()), tail);
}

TEST(MorphableMeshObject, UnknownVersionsAreRefusedNamingTheReadingClass) {
  TMorphableMeshObject object;
  new TMeshMorphTarget(&object.MorphTargets());
  std::string bytes = object.StoreToString();
  // The morphable version sits before the target list (02 00 01 06 10 ...).
  const size_t listAt = bytes.find(Bytes({0x02, 0x00, 0x01, 0x06, 0x10}));
  ASSERT_NE(listAt, std::string::npos);
  std::string badObject = bytes;
  // The byte just before the marker is the morphable version. Setting it to 1 must be refused with
  // the morphable class named in the message.
  badObject[listAt - 1] = 0x01;
  TMorphableMeshObject target;
  try {
    target.RestoreFromString(badObject);
    FAIL() << "accepted";
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TMorphableMeshObject : unknown archive version 1");
  }
  // The target's own version is the byte before the list's end.
  std::string badTarget = bytes;
  // The same object is reused after the failed restore. The second message names TMeshMorphTarget,
  // which shows that each class checks its own version.
  badTarget[bytes.size() - 2] = 0x02;
  try {
    target.RestoreFromString(badTarget);
    FAIL() << "accepted";
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TMeshMorphTarget : unknown archive version 2");
  }
}

TEST(MorphableMeshObject, ATargetListHoldingAnotherClassIsRefused) {
  TMorphableMeshObject object;
  std::string bytes = object.StoreToString();
  TPersistentObjectList foreign;
  TMeshObject stranger;
  foreign.Add(&stranger);
  // The last four bytes are the empty target list (an empty list stores four bytes, as the list
  // tests show). They are swapped for a list holding a plain TMeshObject, which is not a morph
  // target.
  bytes = bytes.substr(0, bytes.size() - 4) + foreign.StoreToString();
  TMorphableMeshObject target;
  EXPECT_THROW(target.RestoreFromString(bytes), Exception);
  // A refused target list leaves the object with no targets.
  EXPECT_EQ(target.MorphTargets().Count(), 0);
}

TEST(MorphableMeshObject, MorphToCopiesTheTargetsListsAndMarksOnlyThoseBuffers) {
  TMeshObjectList list;
  TMorphableMeshObject& object = *vxtest::AddMorphableObject(&list);
  // With target 1's normals emptied, MorphTo copies only the vertices and leaves the object's own
  // normals as they were.
  object.MorphTargets().Get(1)->Normals().Clear();
  object.SetValidBuffers(VertexBufferBit | NormalBufferBit | ColorBufferBit);
  const int32_t revision = object.Vertices().Revision();
  object.MorphTo(1);
  EXPECT_EQ(Items(object.Vertices()), (std::vector<TAffineVector>{{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}));
  EXPECT_EQ(Items(object.Normals()), (std::vector<TAffineVector>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
  // Only the vertex bit is cleared, because only the vertex list was replaced. The untouched
  // normal and color buffers stay valid.
  EXPECT_EQ(object.ValidBuffers(), uint32_t(NormalBufferBit | ColorBufferBit));
  // The revision changes so that anything caching the vertices can tell they were replaced.
  EXPECT_NE(object.Vertices().Revision(), revision);
}

TEST(MorphableMeshObject, MorphToZeroWithoutTargetsChangesNothingOtherNumbersRaise) {
  TMorphableMeshObject object;
  object.Vertices().Add(TAffineVector{1, 2, 3});
  // Index 0 with no targets is a no-op rather than an error.
  object.MorphTo(0);
  EXPECT_EQ(Items(object.Vertices()), (std::vector<TAffineVector>{{1, 2, 3}}));
  EXPECT_THROW(object.MorphTo(1), EListError);
  new TMeshMorphTarget(&object.MorphTargets());
  // With one target only index 0 exists, so 1 and -1 raise. Lerp needs both of its indices in
  // range.
  EXPECT_THROW(object.MorphTo(1), EListError);
  EXPECT_THROW(object.MorphTo(-1), EListError);
  EXPECT_THROW(object.Lerp(0, 1, 0.5f), EListError);
}

TEST(MorphableMeshObject, LerpAtZeroAndOneIsMorphToAndHalfwayGivesMidpointsAndUnitNormals) {
  TMeshObjectList list;
  TMorphableMeshObject& object = *vxtest::AddMorphableObject(&list);
  // Targets whose t = 1 interpolation would not land exactly on b.
  object.MorphTargets().Get(1)->Vertices().Put(1, {0.3f, 0.7f, 0.1f});
  // At t = 1 the result must be target b's value exactly. Rounding in a + (b - a) * t could miss
  // it, which is why 0.3, 0.7, 0.1 was chosen.
  object.Lerp(0, 1, 1);
  EXPECT_EQ(object.Vertices().Get(1), (TAffineVector{0.3f, 0.7f, 0.1f}));
  object.Lerp(1, 0, 0);
  EXPECT_EQ(object.Vertices().Get(1), (TAffineVector{0.3f, 0.7f, 0.1f}));

  object.Lerp(0, 1, 0.5f);
  // Target 0's vertex 0 is (0, 0, 0) and target 1's is (0, 0, 1), so halfway gives (0, 0, 0.5).
  // Likewise (0, 1, 0) and (0, 2, 1) give (0, 1.5, 0.5).
  EXPECT_EQ(object.Vertices().Get(0), (TAffineVector{0, 0, 0.5f}));
  EXPECT_EQ(object.Vertices().Get(2), (TAffineVector{0, 1.5f, 0.5f}));
  // (0, 0, 1) and (1, 0, 0) at 0.5, then normalised.
  EXPECT_FLOAT_EQ(object.Normals().Get(0).x, 0.70710677f);
  EXPECT_FLOAT_EQ(object.Normals().Get(0).z, 0.70710677f);
  EXPECT_EQ(object.Normals().Get(2), (TAffineVector{0, 0, 1}));
}

TEST(MorphableMeshObject, OppositeNormalsInterpolateToZeroAndStayZero) {
  TMorphableMeshObject object;
  auto* a = new TMeshMorphTarget(&object.MorphTargets());
  auto* b = new TMeshMorphTarget(&object.MorphTargets());
  a->Normals().Add(TAffineVector{1, 0, 0});
  a->Normals().Add(TAffineVector{1, 0, 0});
  b->Normals().Add(TAffineVector{-1, 0, 0});
  b->Normals().Add(TAffineVector{0, 1, 0});
  // (1, 0, 0) and (-1, 0, 0) average to (0, 0, 0), and normalising leaves zero. (1, 0, 0) and (0,
  // 1, 0) average to (0.5, 0.5, 0), which normalises to about 0.7071 on each axis.
  object.Lerp(0, 1, 0.5f);
  EXPECT_EQ(object.Normals().Get(0), (TAffineVector{0, 0, 0}));
  EXPECT_EQ(object.Normals().Get(1), (TAffineVector{0.70710677f, 0.70710677f, 0}));
  EXPECT_EQ(object.Vertices().Count(), 0);  // a has no vertices: left alone
}

TEST(MorphableMeshObject, LerpWithAShorterSecondTargetRaisesBeforeChangingAnything) {
  TMeshObjectList list;
  TMorphableMeshObject& object = *vxtest::AddMorphableObject(&list);
  object.MorphTargets().Get(1)->Normals().SetCount(2);
  const auto before = Items(object.Vertices());
  // Target 1 now has 2 normals against 3 in target 0. Lengths are checked before any list is
  // written, so the vertices are unchanged after the throw.
  EXPECT_THROW(object.Lerp(0, 1, 0.5f), EListError);
  EXPECT_EQ(Items(object.Vertices()), before);
}

TEST(MorphableMeshObject, OffsetByMovesTheObjectAndEveryTarget) {
  TMeshObjectList list;
  TMorphableMeshObject& object = *vxtest::AddMorphableObject(&list);
  object.SetValidBuffers(VertexBufferBit | NormalBufferBit);
  // The object's vertex (1, 0, 0) plus (1, 2, 3) gives (2, 2, 3). Target 1's vertex (2, 0, 1)
  // gives (3, 2, 4). The offset clears only the vertex bit.
  object.OffsetBy({1, 2, 3});
  EXPECT_EQ(object.Vertices().Get(1), (TAffineVector{2, 2, 3}));
  EXPECT_EQ(object.MorphTargets().Get(0)->Vertices().Get(1), (TAffineVector{2, 2, 3}));
  EXPECT_EQ(object.MorphTargets().Get(1)->Vertices().Get(1), (TAffineVector{3, 2, 4}));
  EXPECT_EQ(object.ValidBuffers(), uint32_t(NormalBufferBit));
}

TEST(MorphableMeshObject, ClearFreesTheTargetsAndTheMeshObjectCopyLeavesThem) {
  TMeshObjectList list;
  TMorphableMeshObject& object = *vxtest::AddMorphableObject(&list);
  TMorphableMeshObject other;
  new TMeshMorphTarget(&other.MorphTargets());
  // Copying through the mesh object part takes the three vertices but leaves other's own single
  // target in place.
  other.CopyFrom(&object);
  EXPECT_EQ(other.MorphTargets().Count(), 1);
  EXPECT_EQ(other.Vertices().Count(), 3);
  object.Clear();
  EXPECT_EQ(object.MorphTargets().Count(), 0);
  // After Clear the object has neither vertices nor targets, so MorphTo(0) is the no-op case.
  object.MorphTo(0);
  EXPECT_EQ(object.Vertices().Count(), 0);
}

TEST(MeshObjectListMorphing, ForwardsToMorphableItemsAndCountsTheFewestTargets) {
  TMeshObjectList list;
  EXPECT_EQ(list.MorphTargetCount(), 0);
  // A plain TMeshObject has no targets and is left out of the count.
  new TMeshObject(&list);
  TMorphableMeshObject& a = *vxtest::AddMorphableObject(&list);
  TMorphableMeshObject& b = *vxtest::AddMorphableObject(&list);
  for (int i = 0; i < 2; ++i) new TMeshMorphTarget(&a.MorphTargets());
  // a has 2 + 2 = 4 targets and b has 2, so the list reports the fewest, 2.
  EXPECT_EQ(list.MorphTargetCount(), 2);
  b.SetVisible(false);
  list.MorphTo(1);
  // b is hidden yet still morphed: its vertex 1 takes target 1's (2, 0, 1).
  EXPECT_EQ(b.Vertices().Get(1), (TAffineVector{2, 0, 1}));
  list.Lerp(0, 1, 0.5f);
  // a's targets 0 and 1 hold (1, 0, 0) and (2, 0, 1) at vertex 1, so halfway gives (1.5, 0, 0.5).
  EXPECT_EQ(a.Vertices().Get(1), (TAffineVector{1.5f, 0, 0.5f}));
  new TMorphableMeshObject(&list);
  // A morphable item with no targets brings the minimum down to 0.
  EXPECT_EQ(list.MorphTargetCount(), 0);
}

TEST(MeshObjectListMorphing, TheListsDeepCopyCarriesTheTargets) {
  TMeshObjectList list;
  vxtest::AddMorphableObject(&list);
  TMeshObjectList copy;
  copy.CopyFrom(&list);
  // The deep copy recreates the item as a morphable object, not as a plain mesh object.
  ASSERT_TRUE(copy.Get(0)->Is<TMorphableMeshObject>());
  EXPECT_EQ(static_cast<TMorphableMeshObject*>(copy.Get(0))->MorphTargets().Count(), 2);
  EXPECT_EQ(copy.StoreToString(), list.StoreToString());
}

// A morphable object whose face group indexes its three vertices, with a
// target of `targetVertices` vertices.
TMorphableMeshObject* AddIndexedMorphable(TMeshObjectList* list, int32_t targetVertices) {
  auto* object = new TMorphableMeshObject(list);
  object->Vertices().AddTriple({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  auto* group = new TFGVertexIndexList(&object->FaceGroups());
  for (int32_t i : {0, 1, 2}) group->AddIndex(i);
  auto* target = new TMeshMorphTarget(&object->MorphTargets());
  // Target vertices are (i, 2, 0), so a target with fewer than three vertices leaves face index 2
  // out of range.
  for (int32_t i = 0; i < targetVertices; ++i) target->Vertices().Add(TAffineVector{float(i), 2, 0});
  return object;
}

TEST(MeshObjectListMorphing, ATargetShorterThanTheIndexedVerticesIsRefusedAtLoad) {
  struct Case {
    int32_t targetVertices;
    const char* error;  // null: loads
  };
  for (const Case& c : {Case{0, nullptr}, Case{3, nullptr}, Case{5, nullptr},
                        Case{2, "TMorphableMeshObject: morph target 0: TFGVertexIndexList: vertex index 2 outside "
                                "the 2 vertices"}}) {
    SCOPED_TRACE(c.targetVertices);
    TMeshObjectList built;
    AddIndexedMorphable(&built, c.targetVertices);
    const std::string bytes = built.StoreToString();
    TMeshObjectList loaded;
    // Only the two-vertex target fails to load. Its message carries the path from the object
    // through the target to the face group.
    if (c.error) {
      try {
        loaded.RestoreFromString(bytes);
        ADD_FAILURE() << "loaded";
      } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      continue;
    }
    loaded.RestoreFromString(bytes);
    // Every shape a loaded object can take copies, stores and reads back.
    loaded.MorphTo(0);
    TMeshObjectList copy;
    copy.CopyFrom(&loaded);
    EXPECT_EQ(copy.StoreToString(), loaded.StoreToString());
    TMeshObjectList reloaded;
    reloaded.RestoreFromString(loaded.StoreToString());
    EXPECT_EQ(reloaded.StoreToString(), loaded.StoreToString());
  }
}

TEST(MeshObjectListMorphing, ACopyThatFailsLeavesItsDestinationAsItWas) {
  // Built in code, an object can morph to a shape its faces index beyond,
  // which no record may hold.
  TMeshObjectList source;
  new TMeshObject(&source);
  // The face group still indexes vertex 2 after morphing to the two-vertex target, so copying this
  // source must throw as a load would.
  AddIndexedMorphable(&source, 2)->MorphTo(0);
  TMeshObjectList destination;
  vxtest::AddMorphableObject(&destination);
  new TMeshObject(&destination);
  const std::string before = destination.StoreToString();
  const TMeshObject* first = destination.Get(0);
  EXPECT_THROW(destination.CopyFrom(&source), EReadError);
  ASSERT_EQ(destination.Count(), 2);
  // After the failed copy, the destination holds the same first object, both items still name it
  // as owner, and it stores the same bytes as before.
  EXPECT_EQ(destination.Get(0), first);
  EXPECT_EQ(destination.Get(0)->Owner(), &destination);
  EXPECT_EQ(destination.Get(1)->Owner(), &destination);
  EXPECT_EQ(destination.StoreToString(), before);
}

}  // namespace
