/*
 * Tests skeleton bones, bone lists, colliders and bone drawing. Bones form a tree in which each
 * bone is also a list of child bones. The tests store and restore such trees and check that
 * restored bones point back to their owner and skeleton, and that error messages name the class
 * being read. Further tests cover pre-order counting and search, freeing a bone from its parent,
 * posing parents before children from a frame, collider records and alignment, and the GL calls
 * made when bones are drawn, captured by a recording context.
 */
#include "mesh/SkeletonBones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/Skeleton.h"
#include "platform/GLStateCache.h"
#include "platform/RenderContextInfo.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/mesh/SkeletonFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/GLRecorder.h"

namespace {

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;
using Form = TSkeletonFrameTransform;

// The constructor links the new bone into the given list; since a bone is itself a bone list,
// passing a bone as parent nests the new bone under it.
TSkeletonBone* AddBone(TSkeletonBoneList& parent, int32_t id, const std::string& name = {}) {
  auto* bone = new TSkeletonBone(&parent);
  bone->SetId(id);
  bone->SetName(name);
  return bone;
}

TEST(SkeletonBones, RootListWithOneBoneIsTheDocumentedRecordAndReadsBack) {
  TSkeleton skeleton;
  AddBone(skeleton.RootBones(), 0, "root");
  const std::string bytes = skeleton.RootBones().StoreToString();
  // The expected record is assembled from parts so that the class name and the bone name appear as
  // plain text between the byte groups.
  EXPECT_EQ(Hex(bytes), Hex(Bytes({0x02, 0x00, 0x01, 0x06, 0x0D}) + "TSkeletonBone" +
                            Bytes({0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x06, 0x04}) + "root" +
                            Bytes({0x02, 0x00, 0x02, 0xFF, 0x00, 0x02, 0x00, 0x02, 0x00})));
  TSkeleton other;
  // Restoring into another skeleton's root list must link owner and skeleton to the new objects,
  // not to the ones that were stored.
  other.RootBones().RestoreFromString(bytes);
  ASSERT_EQ(other.RootBones().Count(), 1);
  EXPECT_EQ(other.RootBones().Get(0)->Owner(), &other.RootBones());
  EXPECT_EQ(other.RootBones().Get(0)->Skeleton(), &other);
  // The stored bone's colour was never set, so this is the default with all bits set.
  EXPECT_EQ(other.RootBones().Get(0)->Color(), 0xFFFFFFFFu);
}

TEST(SkeletonBones, ATreeRoundTripsWithOwnersSkeletonAndDepthFirstRecords) {
  TSkeleton skeleton;
  TSkeletonBone* a = AddBone(skeleton.RootBones(), 0, "a");
  // Builds a, b, c as a chain with c in a non-default colour, then a second root d: four bones
  // under the root list.
  AddBone(*AddBone(*a, 1, "b"), 2, "c")->SetColor(0x80402010u);
  AddBone(skeleton.RootBones(), 3, "d");
  const std::string bytes = skeleton.RootBones().StoreToString();
  TSkeleton other;
  // This bone exists before the read and is gone afterwards, so restoring replaces the list's
  // contents rather than adding to them.
  AddBone(other.RootBones(), 9, "old");
  other.RootBones().RestoreFromString(bytes);
  // Storing the restored tree again must give the same bytes, which checks order, names, ids and
  // colours together.
  EXPECT_EQ(other.RootBones().StoreToString(), bytes);
  EXPECT_EQ(other.CountBones(), 5);
  TSkeletonBone* c = other.FindBoneByName("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Color(), 0x80402010u);
  EXPECT_EQ(c->Skeleton(), &other);
  // A nested bone's owner is its parent bone, not the root list.
  EXPECT_EQ(c->Owner(), other.FindBoneByName("b"));
  EXPECT_EQ(other.FindBoneByName("old"), nullptr);
}

TEST(SkeletonBones, ReadingIntoABoneReplacesItsChildrenNameIdAndColour) {
  TSkeletonBone source;
  source.SetName("src");
  source.SetId(4);
  source.SetColor(7);
  AddBone(source, 5, "child");
  TSkeletonBone target;
  AddBone(target, 1, "x");
  AddBone(target, 2, "y");
  // Restoring a single bone replaces its name, id, colour and both existing children with those of
  // the record.
  target.RestoreFromString(source.StoreToString());
  EXPECT_EQ(target.Name(), "src");
  EXPECT_EQ(target.Id(), 4);
  EXPECT_EQ(target.Color(), 7u);
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.Get(0)->Name(), "child");
  EXPECT_EQ(target.Get(0)->Owner(), &target);
}

TEST(SkeletonBones, VersionErrorsNameTheReadingClass) {
  TSkeleton skeleton;
  AddBone(skeleton.RootBones(), 0, "r");
  const std::string bytes = skeleton.RootBones().StoreToString();
  struct Case {
    size_t at;
    const char* message;
  };
  // From the end: root-list version, bone-list version, ..., and the bone's
  // own child-list version.
  for (const Case& c : {Case{bytes.size() - 1, "TSkeletonRootBoneList : unknown archive version 3"},
                        Case{bytes.size() - 3, "TSkeletonRootBoneList : unknown archive version 3"},
                        Case{bytes.find(Bytes({0x02, 0x00, 0x06, 0x01, 'r'})) + 1,
                             "TSkeletonBone : unknown archive version 3"},
                        Case{bytes.find(Bytes({0x01, 0x00, 0x02, 0x00})) + 3, "TSkeletonBone : unknown archive version 3"}}) {
    // Each case corrupts a fresh copy, leaving the stored record intact for the next case.
    std::string bad = bytes;
    bad[c.at] = 0x03;
    TSkeleton target;
    try {
      target.RootBones().RestoreFromString(bad);
      ADD_FAILURE() << "accepted, byte " << c.at;
    } catch (const EFilerException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(SkeletonBones, AnotherClassInABoneListIsAnInvalidCast) {
  TPersistentObjectList foreign;
  TSkeletonCollider stranger;
  foreign.Add(&stranger);
  TSkeletonRootBoneList list;
  try {
    // The foreign list's record holds a collider, not a bone, so reading it as a bone list must
    // raise EInvalidCast.
    list.RestoreFromString(foreign.StoreToString() + Bytes({0x02, 0x00, 0x02, 0x00}));
    FAIL() << "accepted";
  } catch (const EInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Invalid type cast");
  }
  // The refused read leaves the list empty.
  EXPECT_EQ(list.Count(), 0);
}

TEST(SkeletonBones, CountsAndSearchesInPreOrder) {
  TSkeleton skeleton;
  // An empty skeleton finds nothing, even for the empty name.
  EXPECT_EQ(skeleton.RootBones().FindBoneByName(""), nullptr);
  TSkeletonBone* a = AddBone(skeleton.RootBones(), 0, "Arm");
  TSkeletonBone* first5 = AddBone(*AddBone(*a, 1, "b"), 5, "deep");
  TSkeletonBone* second5 = AddBone(skeleton.RootBones(), 5, "arm");
  // a counts itself and its two descendants; the skeleton's 5 is one more than the four bones
  // created, so its count includes the root list.
  EXPECT_EQ(a->CountBones(), 3);
  EXPECT_EQ(skeleton.CountBones(), 5);
  // Searching the root list walks the tree in pre-order, so the first bone with id 5 reached is
  // the one deep under a, ahead of the later root bone.
  EXPECT_EQ(skeleton.RootBones().FindBoneById(5), first5);
  EXPECT_EQ(skeleton.FindBoneById(5), second5);  // the index keeps the last one
  EXPECT_EQ(skeleton.FindBoneByName("arm"), second5);
  EXPECT_EQ(skeleton.FindBoneByName("Arm"), a);
  // Name lookup is case-sensitive: Arm and arm are different bones and ARM matches none.
  EXPECT_EQ(skeleton.FindBoneByName("ARM"), nullptr);
}

TEST(SkeletonBones, FreeingABoneLeavesItsParentAndFreesItsSubtree) {
  TSkeleton skeleton;
  TSkeletonBone* a = AddBone(skeleton.RootBones(), 0);
  AddBone(*AddBone(*a, 1), 2);
  TSkeletonBone* c = AddBone(*a, 3);
  // Deleting b detaches it from a and frees b's child as well, leaving a with only c; the skeleton
  // then counts the root list, a and c.
  delete a->Get(0);
  ASSERT_EQ(a->Count(), 1);
  EXPECT_EQ(a->Get(0), c);
  EXPECT_EQ(skeleton.CountBones(), 3);
}

TEST(SkeletonBones, PosesParentsBeforeChildren) {
  // Runs once per rotation form, since the chain's frames turn the same in Euler angles and in
  // quaternions.
  for (Form form : {Form::rfEulerAngles, Form::rfQuaternions}) {
    TSkeleton skeleton;
    vxtest::BuildChain(skeleton, form);
    skeleton.Lerp(1, 1, 0);
    skeleton.RootBones().UpdatePoseMatrices();
    const TVector tip = skeleton.FindBoneByName("tip")->PoseMatrix()[3];
    // The tip sits one unit along the root's turned x axis, above the root.
    EXPECT_NEAR(tip.x, std::cos(vxtest::kBend), 1e-6f);
    // With kBend 0.6 the tip is about (0.825, 1.065): the root's y offset 0.5 plus the tip's unit
    // x offset turned by the root's Z rotation, while the tip's own X turn does not move its
    // origin.
    EXPECT_NEAR(tip.y, 0.5f + std::sin(vxtest::kBend), 1e-6f);
    EXPECT_EQ(tip.z, 0);
    EXPECT_EQ(tip.w, 1);
    // The root list itself stays at the identity.
    EXPECT_EQ(skeleton.RootBones().PoseMatrix(), IdentityHmgMatrix);
  }
}

TEST(SkeletonBones, ALockedPoseOrNoFrameChangesNothingAndAnIdPastTheFrameRaises) {
  TSkeleton skeleton;
  TSkeletonBone* bone = AddBone(skeleton.RootBones(), 0);
  const TMatrix marked = RotationMatrixZ(1);
  bone->SetPoseMatrix(marked);
  skeleton.RootBones().UpdatePoseMatrices();  // no frame to pose with
  EXPECT_EQ(bone->PoseMatrix(), marked);
  auto* frame = new TSkeletonFrame(&skeleton.Frames());
  frame->Positions().Add(TAffineVector{1, 0, 0});
  frame->Rotations().Add(TAffineVector{0, 0, 0});
  // With the pose locked, updating leaves the marked matrix even though a frame now exists.
  skeleton.SetPoseLocked(true);
  skeleton.RootBones().UpdatePoseMatrices();
  EXPECT_EQ(bone->PoseMatrix(), marked);
  skeleton.SetPoseLocked(false);
  skeleton.RootBones().UpdatePoseMatrices();
  // Unlocked, the bone with id 0 takes frame entry 0, whose position (1, 0, 0) lands in the
  // translation row.
  EXPECT_EQ(bone->PoseMatrix()[3], (TVector{1, 0, 0, 1}));
  // The frame has only one entry, so id 1 indexes past it and posing raises a list error naming
  // the index.
  bone->SetId(1);
  try {
    skeleton.RootBones().UpdatePoseMatrices();
    FAIL() << "posed";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index (1) out of bounds");
  }
}

// ---------------------------------------------------------------- colliders

TEST(SkeletonColliders, RecordHoldsVersionBoneIdAndTheLocalMatrix) {
  TSkeletonCollider collider;
  collider.SetBoneId(3);  // no bone attached: written as -1
  TMatrix local = IdentityHmgMatrix;
  local[3] = {2, 0, 0, 1};
  collider.SetLocalMatrix(local);
  std::string matrix;
  // Builds the expected sixteen floats in host byte order: the identity with x translation 2 in
  // row 3.
  for (float f : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 2.f, 0.f, 0.f, 1.f})
    matrix += std::string(reinterpret_cast<const char*>(&f), 4);
  EXPECT_EQ(Hex(collider.StoreToString()), Hex(Bytes({0x02, 0x00, 0x02, 0xFF}) + matrix));
  // The restored collider reports bone id -1, since no bone was attached when it was stored.
  auto copy = vxtest::Restored<TSkeletonCollider>(collider.StoreToString());
  EXPECT_EQ(copy->BoneId(), -1);
  EXPECT_EQ(copy->LocalMatrix(), local);
  // With no bone and no owning skeleton, aligning sets the world matrix equal to the local matrix.
  collider.Align();
  EXPECT_EQ(collider.WorldMatrix(), local);
}

TEST(SkeletonColliders, AListOwnedByNoSkeletonAttachesNothingAndAlignAllSkipsManualOnes) {
  TSkeletonCollider stored;
  TSkeletonBone bone;
  bone.SetId(3);
  stored.SetBone(&bone);
  TSkeletonColliderList source;
  // The clone is added to the list and its bone set there, so the stored record carries id 3.
  source.Add(stored.Clone().release());
  source.Get(0)->SetBone(&bone);
  TSkeletonColliderList list;
  // The reading list belongs to no skeleton, so the id is kept but no bone is attached, and the
  // collider's owner becomes the list.
  list.RestoreFromString(source.StoreToString());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0)->BoneId(), 3);
  EXPECT_EQ(list.Get(0)->Bone(), nullptr);
  EXPECT_EQ(list.Get(0)->Owner(), &list);

  auto* manual = new TSkeletonCollider;
  list.Add(manual);
  // With auto-align off, AlignAll skips this collider, so its world matrix stays the identity
  // despite the new local matrix.
  manual->SetAutoAlign(false);
  manual->SetLocalMatrix(RotationMatrixX(1));
  list.Get(0)->SetLocalMatrix(RotationMatrixY(1));
  list.AlignAll();
  EXPECT_EQ(list.Get(0)->WorldMatrix(), RotationMatrixY(1));
  EXPECT_EQ(manual->WorldMatrix(), IdentityHmgMatrix);
}

TEST(SkeletonColliders, AColliderWithABoneFollowsTheBonesPoseAndTheMeshsPlace) {
  TGLFreeForm mesh;
  // The mesh sits at z 5; the collider's world translation adds the bone's pose (1, 0, 0), the
  // local offset (0, 2, 0) and this position, giving (1, 2, 5).
  mesh.Position().SetAsVector({0, 0, 5, 1});
  TSkeleton& skeleton = mesh.Skeleton();
  TSkeletonBone* bone = AddBone(skeleton.RootBones(), 0);
  TMatrix pose = IdentityHmgMatrix;
  pose[3] = {1, 0, 0, 1};
  bone->SetPoseMatrix(pose);
  auto* collider = new TSkeletonCollider;
  skeleton.Colliders().Add(collider);
  collider->SetOwner(&skeleton.Colliders());
  collider->SetBone(bone);
  TMatrix local = IdentityHmgMatrix;
  local[3] = {0, 2, 0, 1};
  collider->SetLocalMatrix(local);
  collider->Align();
  EXPECT_EQ(collider->WorldMatrix()[3], (TVector{1, 2, 5, 1}));
  delete skeleton.RootBones().Get(0);
  EXPECT_EQ(collider->Bone(), nullptr);  // a freed bone is let go of
}

// ---------------------------------------------------------------- drawing

TEST(SkeletonBoneDrawing, RootsDrawPointsChildrenAddALineFromTheirParent) {
  vxtest::TRecordingGLContext gl;
  TRenderContextInfo rci{};
  rci.StateCache = &gl.StateCache();
  // Lighting starts enabled in the state cache, so drawing has to switch it off with a glDisable
  // call.
  rci.StateCache->EnableCap(GL_LIGHTING);
  rci.StateCache->DisableCap(GL_COLOR_MATERIAL);  // already off: no call
  TSkeleton skeleton;
  TSkeletonBone* root = AddBone(skeleton.RootBones(), 0);
  TSkeletonBone* child = AddBone(*root, 1);
  child->SetColor(0xFF0000FFu);  // opaque red
  TMatrix pose = IdentityHmgMatrix;
  pose[3] = {1, 2, 3, 1};
  child->SetPoseMatrix(pose);
  // Drops the calls made during setup so that only drawing is recorded.
  gl.Clear();
  skeleton.RootBones().Draw(rci);
  // Only the listed calls are kept: white and point size are set once, each bone draws a point in
  // its own colour, the red child as glColor4f(1, 0, 0, 1), and the child then draws a line from
  // its parent.
  EXPECT_EQ(gl.Lines({"glDisable", "glColor3f", "glPointSize", "glBegin", "glEnd", "glColor4f"}),
            (std::vector<std::string>{"glDisable(GL_LIGHTING)", "glColor3f(1, 1, 1)", "glPointSize(5)",
                                      "glBegin(GL_POINTS)", "glColor4f(1, 1, 1, 1)", "glEnd()", "glBegin(GL_POINTS)",
                                      "glColor4f(1, 0, 0, 1)", "glEnd()", "glBegin(GL_LINES)", "glEnd()"}));
  // Four vertices: one point per bone plus the two ends of the child's line.
  EXPECT_EQ(gl.Recorder().Count("glVertex3fv"), 4);
  // The cache records lighting as disabled after drawing, so drawing does not restore it.
  EXPECT_EQ(gl.StateCache().CapEnabled(GL_LIGHTING), std::optional<bool>(false));
}

}  // namespace
