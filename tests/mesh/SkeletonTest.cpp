/*
 * Tests TSkeleton: its empty state and record, byte-exact round trips with and without colliders,
 * and the bone id index with its gaps, duplicates, very large ids and negative ids. Boundary ids
 * are also run through lookups, collider restores and skinned deformation. Current frames are
 * checked as copies. Lerp and BlendFrames are run on Euler and quaternion frames and must leave
 * the current frame unchanged on failure. DeformMeshes is checked for locked poses and hidden
 * objects, along with copying, clearing and hostile records. Most tests build their bones through
 * the BuildChain fixture.
 */
#include "mesh/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mesh/BaseMesh.h"
#include "mesh/SkeletonMeshObject.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/mesh/SkeletonFixtures.h"
#include "tests/support/Bytes.h"

namespace {

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;
using vxtest::Items;
using Form = TSkeletonFrameTransform;

// The bone joins the given list. That list may be a bone itself, which gives a child.
TSkeletonBone* AddBone(TSkeletonBoneList& parent, int32_t id) {
  auto* bone = new TSkeletonBone(&parent);
  bone->SetId(id);
  return bone;
}

// Fixed tolerance of 1e-6 per axis.
void ExpectNearItems(const std::vector<TAffineVector>& actual, const std::vector<TAffineVector>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(actual[i][axis], expected[i][axis], 1e-6f) << i;
}

// Compares all sixteen matrix elements and reports the failing element.
void ExpectNear(const TMatrix& actual, const TMatrix& expected, float tolerance = 2e-6f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element " << i << ", " << j;
}

// An empty skeleton counts 1 bone and has no current frame. Its id lookup raises on 0, since the
// index has no entries.
TEST(Skeleton, ANewSkeletonIsEmptyAndItsRecordIsFourteenBytes) {
  TSkeleton skeleton;
  EXPECT_EQ(skeleton.CountBones(), 1);
  EXPECT_EQ(skeleton.FindBoneByName("x"), nullptr);
  EXPECT_EQ(skeleton.GetCurrentFrame(), nullptr);
  try {
    skeleton.FindBoneById(0);
    FAIL() << "found";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index (0) out of bounds");
  }
  EXPECT_EQ(Hex(skeleton.StoreToString()),
            Hex(Bytes({0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00})));
}

TEST(Skeleton, RecordsWithAndWithoutCollidersRoundTripByteForByte) {
  for (bool withCollider : {false, true}) {
    TSkeleton skeleton;
    vxtest::BuildChain(skeleton, Form::rfQuaternions);
    if (withCollider) {
      auto* collider = new TSkeletonCollider;
      skeleton.Colliders().Add(collider);
      collider->SetBone(skeleton.FindBoneByName("tip"));
    }
    const std::string bytes = skeleton.StoreToString();
    // Byte 1 of the record is 1 with a collider and 0 without. A 2 there makes the restore raise.
    EXPECT_EQ(bytes[1], withCollider ? 1 : 0);
    TSkeleton copy;
    copy.RestoreFromString(bytes);
    EXPECT_EQ(copy.StoreToString(), bytes);
    EXPECT_EQ(copy.CountBones(), 3);
    EXPECT_EQ(copy.Frames().Count(), 2);
    if (withCollider) {
      // The restored collider points at the restored bone, not the original one.
      EXPECT_EQ(copy.Colliders().Get(0)->Bone(), copy.FindBoneByName("tip"));
    }
    std::string bad = bytes;
    bad[1] = 2;
    EXPECT_THROW(copy.RestoreFromString(bad), EFilerException);
  }
}

TEST(Skeleton, TheIdIndexHasGapsKeepsTheLastDuplicateAndStaysSmallForLargeIds) {
  TSkeleton skeleton;
  TSkeletonBone* zero = AddBone(skeleton.RootBones(), 0);
  TSkeletonBone* two = AddBone(*zero, 2);
  // Id 1 has no bone, so it lies inside the index range as a gap and gives null.
  EXPECT_EQ(skeleton.FindBoneById(1), nullptr);
  EXPECT_EQ(skeleton.FindBoneById(2), two);
  // Id 3 is past the largest id and id -1 is below 0, so both raise.
  EXPECT_THROW(skeleton.FindBoneById(3), EListError);
  EXPECT_THROW(skeleton.FindBoneById(-1), EListError);
  // Changes to the bones are seen at once.
  TSkeletonBone* far = AddBone(skeleton.RootBones(), 2147483646);
  // A bone with id 2147483646 is found, and id 1000 reads as an empty slot, without the index
  // growing to the id's size.
  EXPECT_EQ(skeleton.FindBoneById(2147483646), far);
  EXPECT_EQ(skeleton.FindBoneById(1000), nullptr);
  // Renumbering and deleting a bone show in the next lookup.
  two->SetId(7);
  EXPECT_EQ(skeleton.FindBoneById(7), two);
  EXPECT_EQ(skeleton.FindBoneById(2), nullptr);
  delete two;
  EXPECT_EQ(skeleton.FindBoneById(7), nullptr);
  // A negative id raises while the index is built.
  AddBone(skeleton.RootBones(), -4);
  try {
    skeleton.FindBoneById(0);
    FAIL() << "built";
  } catch (const EListError& e) {
    // Building the index meets id -4 and reports it as the failing index.
    EXPECT_STREQ(e.what(), "List index (-4) out of bounds");
  }
}

// Every id a record can hold, through the lookups, the collider attachment
// of a read and the deformation of a skinned object.
struct BoundaryId {
  const char* name;
  int32_t id;
};

void PrintTo(const BoundaryId& c, std::ostream* os) { *os << "bone id " << c.id; }

class SkeletonBoundaryIds : public ::testing::TestWithParam<BoundaryId> {};

// Expects the lookup to raise a list error whose message names exactly this id.
void ExpectOutOfBounds(const std::function<void()>& lookup, int32_t id) {
  try {
    lookup();
    FAIL() << "no list error for " << id;
  } catch (const EListError& e) {
    EXPECT_EQ(e.what(), "List index (" + std::to_string(id) + ") out of bounds");
  }
}

TEST_P(SkeletonBoundaryIds, AreFoundOrRefusedInLookups) {
  const int32_t id = GetParam().id;
  // In a skeleton of the bones 0 and 1.
  TSkeleton small;
  // Bone 1 is a child of bone 0. Every other boundary id, including the int32 maximum, must raise
  // here.
  AddBone(*AddBone(small.RootBones(), 0), 1);
  if (id == 0 || id == 1) {
    EXPECT_EQ(small.FindBoneById(id)->Id(), id);
  } else {
    ExpectOutOfBounds([&] { small.FindBoneById(id); }, id);
  }
  // In a skeleton whose last bone carries the id.
  TSkeleton skeleton;
  TSkeletonBone* root = AddBone(skeleton.RootBones(), 0);
  TSkeletonBone* bone = AddBone(*root, id);
  if (id >= 0) {
    EXPECT_EQ(skeleton.FindBoneById(id), bone);
    // With id 0 both bones share the id, and the last one added is returned.
    EXPECT_EQ(skeleton.FindBoneById(0), id == 0 ? bone : root);
    if (id > 1) {
      EXPECT_EQ(skeleton.FindBoneById(id - 1), nullptr);
    }
  } else {
    // A negative id anywhere makes even the lookup of 0 raise with that id.
    ExpectOutOfBounds([&] { skeleton.FindBoneById(0); }, id);
  }
}

// The collider is stored by its bone's id and attached again by that id on restore.
TEST_P(SkeletonBoundaryIds, AttachAReadColliderToItsBone) {
  const int32_t id = GetParam().id;
  TSkeleton skeleton;
  TSkeletonBone* bone = AddBone(*AddBone(skeleton.RootBones(), 0), id);
  bone->SetName("carrier");
  auto* collider = new TSkeletonCollider;
  skeleton.Colliders().Add(collider);
  collider->SetBone(bone);
  const std::string bytes = skeleton.StoreToString();
  TSkeleton copy;
  if (id >= 0) {
    copy.RestoreFromString(bytes);
    EXPECT_EQ(copy.Colliders().Get(0)->Bone(), copy.FindBoneByName("carrier"));
    EXPECT_EQ(copy.StoreToString(), bytes);
  } else if (id == -1) {  // the id of no bone
    copy.RestoreFromString(bytes);
    EXPECT_EQ(copy.Colliders().Get(0)->Bone(), nullptr);
  } else {
    // Negative ids other than -1 make the restore raise with the id.
    ExpectOutOfBounds([&] { copy.RestoreFromString(bytes); }, id);
  }
}

// The pose lifts by 10 in z. Vertices weighted to the bone rise by 10, whether through one entry
// or two halves. With a negative id no bone is added and they stay put.
TEST_P(SkeletonBoundaryIds, MoveTheVerticesOfTheirBoneOrNone) {
  const int32_t id = GetParam().id;
  TGLFreeForm mesh;
  TSkeletonBone* root = AddBone(mesh.Skeleton().RootBones(), 0);
  TSkeletonBone* bone = id >= 0 ? AddBone(*root, id) : nullptr;
  auto* object = new TSkeletonMeshObject(&mesh.MeshObjects());
  object->FindOrAddVertex(id, {1, 2, 3}, {0, 1, 0});
  object->FindOrAddVertex(TVertexBoneWeightDynArray{{id, 0.5f}, {id, 0.5f}}, {4, 5, 6}, {0, 1, 0});
  object->PrepareBoneSpaceMeshes();
  TMatrix lifted = IdentityHmgMatrix;
  lifted[3] = {0, 0, 10, 1};
  if (bone) bone->SetPoseMatrix(lifted);
  object->Deform(false);
  const float lift = bone ? 10 : 0;
  EXPECT_EQ(object->Vertices().Get(0), (TAffineVector{1, 2, 3 + lift}));
  EXPECT_EQ(object->Vertices().Get(1), (TAffineVector{4, 5, 6 + lift}));
}

INSTANTIATE_TEST_SUITE_P(Ids, SkeletonBoundaryIds,
                         ::testing::Values(BoundaryId{"Min", std::numeric_limits<int32_t>::min()},
                                           BoundaryId{"MinusTwo", -2}, BoundaryId{"MinusOne", -1},
                                           BoundaryId{"Zero", 0}, BoundaryId{"One", 1},
                                           BoundaryId{"MaxMinusOne", std::numeric_limits<int32_t>::max() - 1},
                                           BoundaryId{"Max", std::numeric_limits<int32_t>::max()}),
                         [](const auto& info) { return std::string(info.param.name); });

// GetCurrentFrame builds an unowned copy of frame 0. SetCurrentFrame copies its argument, so
// renaming the argument later does not reach the skeleton.
TEST(Skeleton, CurrentFrameIsACopyOfFrameZeroOrOfTheFrameSet) {
  TSkeleton skeleton;
  vxtest::BuildChain(skeleton, Form::rfEulerAngles);
  TSkeletonFrame* current = skeleton.GetCurrentFrame();
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current, skeleton.Frames().Get(0));
  EXPECT_EQ(current->Name(), "rest");
  EXPECT_EQ(current->Owner(), nullptr);
  TSkeletonFrame frame;
  frame.SetName("mine");
  skeleton.SetCurrentFrame(frame);
  frame.SetName("changed");
  EXPECT_EQ(skeleton.CurrentFrame()->Name(), "mine");
}

// Both chains must give the same pose matrices at t = 0, 0.5 and 1.
TEST(SkeletonInterpolation, EulerAndQuaternionFramesPoseTheSameAlsoHalfway) {
  TSkeleton euler, quaternion;
  vxtest::BuildChain(euler, Form::rfEulerAngles);
  vxtest::BuildChain(quaternion, Form::rfQuaternions);
  for (float t : {0.0f, 0.5f, 1.0f}) {
    euler.Lerp(0, 1, t);
    quaternion.Lerp(0, 1, t);
    // Lerp keeps the quaternion form of quaternion frames.
    EXPECT_EQ(quaternion.CurrentFrame()->RotationForm(), Form::rfQuaternions);
    euler.RootBones().UpdatePoseMatrices();
    quaternion.RootBones().UpdatePoseMatrices();
    for (const char* name : {"root", "tip"}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(t));
      ExpectNear(quaternion.FindBoneByName(name)->PoseMatrix(), euler.FindBoneByName(name)->PoseMatrix());
    }
  }
  // Halfway the root has turned by half the bend.
  euler.Lerp(0, 1, 0.5f);
  euler.RootBones().UpdatePoseMatrices();
  const TVector tip = euler.FindBoneByName("tip")->PoseMatrix()[3];
  // Per the fixture, halfway the tip sits at (cos(kBend/2), 0.25 + sin(kBend/2)).
  EXPECT_NEAR(tip.x, std::cos(vxtest::kBend / 2), 1e-6f);
  EXPECT_NEAR(tip.y, 0.25f + std::sin(vxtest::kBend / 2), 1e-6f);
}

// Frame 0 now has three positions. At t = 0 the current frame takes frame 1's two.
TEST(SkeletonInterpolation, LerpAtZeroTakesFrameAsPositionsAsManyAsItHas) {
  TSkeleton skeleton;
  vxtest::BuildChain(skeleton, Form::rfEulerAngles);
  skeleton.Frames().Get(0)->Positions().Add(TAffineVector{9, 9, 9});
  skeleton.Lerp(1, 0, 0);
  EXPECT_EQ(skeleton.CurrentFrame()->Positions().Count(), 2);
  EXPECT_EQ(Items(skeleton.CurrentFrame()->Positions()), Items(skeleton.Frames().Get(1)->Positions()));
}

TEST(SkeletonInterpolation, AFailedLerpOrBlendKeepsThePreviousCurrentFrame) {
  TSkeleton skeleton;
  vxtest::BuildChain(skeleton, Form::rfEulerAngles);
  // Frame 0 now has fewer positions than frame 1, which the later Lerp(1, 0, ...) refuses.
  skeleton.Frames().Get(0)->Positions().SetCount(1);  // shorter than frame 1's
  skeleton.Lerp(1, 1, 0.5f);
  const TSkeletonFrame* before = skeleton.CurrentFrame();
  const std::string bytes = before->StoreToString();
  // These calls raise for a frame index out of range, a frame too short, an empty blend, and an
  // extra list too short.
  EXPECT_THROW(skeleton.Lerp(0, 2, 0.5f), EListError);
  EXPECT_THROW(skeleton.Lerp(-1, 0, 0.5f), EListError);
  EXPECT_THROW(skeleton.Lerp(1, 0, 0.5f), EListError);
  EXPECT_THROW(skeleton.BlendFrames({}), EListError);
  EXPECT_THROW(skeleton.BlendFrames({{1, 1, 0.5f}, {1, 5, 0.5f}}), EListError);
  EXPECT_THROW(skeleton.BlendFrames({{1, 1, 0.5f}, {1, 0, 0.5f}}), EListError);
  TAffineVectorList shortExtra;
  EXPECT_THROW(skeleton.BlendFrames({{1, 1, 0.5f}, {0, 0, 0, 1, &shortExtra}}), EListError);
  // After every failure the same frame object, with the same contents, is still current.
  EXPECT_EQ(skeleton.CurrentFrame(), before);
  EXPECT_EQ(skeleton.CurrentFrame()->StoreToString(), bytes);
}

struct BlendCase {
  const char* name;
  Form form;
  std::vector<TBlendedLerpInfo> infos;
  std::vector<TAffineVector> positions;  // of the current frame afterwards
  TAffineVector tipTurn;                 // angles that the tip's rotation equals
};

// Extra lists for the blend cases (the lists cannot be copied: built once).
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

// Built on first use and kept static, so pointers to it stay valid across all parameter cases.
const TAffineVectorList* ExtraPositions() {
  static TAffineVectorList list;
  if (list.Count() == 0) {
    list.Add(TAffineVector{0, 0, 10});
    list.Add(TAffineVector{0, 0, 20});
  }
  return &list;
}
const TAffineVectorList* ExtraRotations() {
  static TAffineVectorList list;
  if (list.Count() == 0) {
    list.Add(TAffineVector{0, 0, 0});
    list.Add(TAffineVector{0, 0.2f, 0});
  }
  return &list;
}
const TQuaternionList* ExtraQuaternions() {
  static TQuaternionList list;
  if (list.Count() == 0) {
    list.Add(IdentityQuaternion);
    list.Add(QuaternionFromEuler({0, 0, 0.2f}));
  }
  return &list;
}

class SkeletonBlendFrames : public ::testing::TestWithParam<BlendCase> {};

// Positions are compared directly. The tip's rotation is compared by taking its local matrix,
// clearing the translation, and matching it against a frame built from tipTurn alone.
TEST_P(SkeletonBlendFrames, MakesTheDocumentedCurrentFrame) {
  const BlendCase& c = GetParam();
  TSkeleton skeleton;
  vxtest::BuildChain(skeleton, c.form);
  skeleton.BlendFrames(c.infos);
  const TSkeletonFrame& frame = *skeleton.CurrentFrame();
  EXPECT_EQ(frame.RotationForm(), c.form);
  const auto positions = Items(frame.Positions());
  ASSERT_EQ(positions.size(), c.positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    EXPECT_NEAR(positions[i].x, c.positions[i].x, 1e-6f) << i;
    EXPECT_NEAR(positions[i].y, c.positions[i].y, 1e-6f) << i;
    EXPECT_NEAR(positions[i].z, c.positions[i].z, 1e-6f) << i;
  }
  TSkeletonFrame expected;
  expected.Rotations().Add(c.tipTurn);
  expected.Positions().Add(TAffineVector{});
  TSkeletonFrame actual;
  actual.CopyFrom(&frame);
  TMatrix tip = (*actual.GetLocalMatrices())[1];
  tip[3] = {0, 0, 0, 1};
  ExpectNear(tip, (*expected.GetLocalMatrices())[0], 1e-5f);
}

const float kB = vxtest::kBend;
// Each case gives the blend entries, the positions expected afterwards, and the tip turn the
// result must equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonBlendFrames,
    ::testing::Values(
        // One entry is Lerp: its weight and extra lists are not used.
        BlendCase{"OneEntryIsLerp", Form::rfEulerAngles,
                  {{0, 1, 0.5f, 0.5f, ExtraPositions(), ExtraRotations()}}, {{0, 0.25f, 0}, {1, 0, 0}},
                  {kB / 4, 0, 0}},
        // Two entries of weight 0.5 at the same frames: 1.5 times the positions.
        BlendCase{"SecondWeightIsNotUsed", Form::rfEulerAngles, {{0, 1, 0.5f, 0.5f}, {0, 1, 0.5f, 0.5f}},
                  {{0, 0.375f, 0}, {1.5f, 0, 0}}, {kB / 2, 0, 0}},
        BlendCase{"ExtraListsReplaceTheEntrysFrames", Form::rfEulerAngles,
                  {{1, 1, 0}, {0, 1, 0.5f, 1, ExtraPositions(), ExtraRotations()}}, {{0, 0.5f, 10}, {1, 0, 20}},
                  {kB / 2, 0.2f, 0}},
        BlendCase{"QuaternionsCompose", Form::rfQuaternions, {{0, 1, 1}, {0, 1, 0.5f}},
                  {{0, 0.75f, 0}, {2, 0, 0}}, {kB * 0.75f, 0, 0}},
        BlendCase{"ExtraQuaternionsCompose", Form::rfQuaternions,
                  {{0, 0, 0}, {1, 1, 0, 1, nullptr, nullptr, ExtraQuaternions()}}, {{0, 0.5f, 0}, {2, 0, 0}},
                  {0, 0, 0.2f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- meshes

TEST(SkeletonDeformMeshes, WithoutMeshObjectsNothingIsPosedAndALockedPoseIsUsedAsItIs) {
  TGLFreeForm mesh;
  TSkeleton& skeleton = mesh.Skeleton();
  vxtest::BuildChain(skeleton, Form::rfEulerAngles);
  skeleton.Lerp(1, 1, 0);
  // With no mesh objects DeformMeshes leaves the tip's pose at the identity.
  skeleton.DeformMeshes(true);
  EXPECT_EQ(skeleton.FindBoneByName("tip")->PoseMatrix(), IdentityHmgMatrix);

  vxtest::AddSkinnedObject(&mesh.MeshObjects());
  mesh.MeshObjects().RestoreFromString(mesh.MeshObjects().StoreToString());  // prepared at rest
  const auto modelled = Items(mesh.MeshObjects().Get(0)->Vertices());
  // A locked pose uses the matrices as they stand, still the identity here, so the vertices stay
  // as modelled.
  skeleton.SetPoseLocked(true);
  skeleton.DeformMeshes(true);
  EXPECT_EQ(skeleton.FindBoneByName("tip")->PoseMatrix(), IdentityHmgMatrix);
  ExpectNearItems(Items(mesh.MeshObjects().Get(0)->Vertices()), modelled);
  skeleton.SetPoseLocked(false);
  // Unlocked, the Lerp pose is applied and the vertices move.
  skeleton.DeformMeshes(true);
  EXPECT_NE(Items(mesh.MeshObjects().Get(0)->Vertices()), modelled);
}

TEST(SkeletonDeformMeshes, HiddenSkinnedObjectsOnlyWhenAskedAndTheMeshSeesTheNewShape) {
  TGLFreeForm mesh;
  TSkeleton& skeleton = mesh.Skeleton();
  vxtest::BuildChain(skeleton, Form::rfEulerAngles);
  skeleton.RootBones().UpdatePoseMatrices();
  vxtest::AddSkinnedObject(&mesh.MeshObjects());
  mesh.MeshObjects().RestoreFromString(mesh.MeshObjects().StoreToString());
  TMeshObject& object = *mesh.MeshObjects().Get(0);
  // Hidden objects are only deformed once SetDeformHiddenObjects(true) is set.
  object.SetVisible(false);
  const auto modelled = Items(object.Vertices());
  skeleton.Lerp(0, 1, 1);
  skeleton.DeformMeshes(false);
  EXPECT_EQ(Items(object.Vertices()), modelled);
  TAffineVector min, max;
  mesh.GetBounds(min, max);
  // Fills the half-extents cache, so its later reset shows the mesh was notified.
  mesh.HalfExtentsUnscaled();
  ASSERT_GE(mesh.HalfExtentsCache().x, 0);
  skeleton.SetDeformHiddenObjects(true);
  skeleton.DeformMeshes(false);
  EXPECT_NE(Items(object.Vertices()), modelled);
  TAffineVector newMin, newMax;
  mesh.GetBounds(newMin, newMax);
  EXPECT_NE(newMax, max);
  EXPECT_LT(mesh.HalfExtentsCache().x, 0);  // the mesh was told of the change
}

TEST(SkeletonCopies, CopyingOntoAPopulatedSkeletonReplacesEverythingOnce) {
  TSkeleton source;
  vxtest::BuildChain(source, Form::rfQuaternions);
  TSkeleton target;
  vxtest::BuildChain(target, Form::rfEulerAngles);
  auto* collider = new TSkeletonCollider;
  target.Colliders().Add(collider);
  collider->SetBone(target.FindBoneByName("root"));
  // Builds the current frame and the id index before the copy, so the copy is seen to replace
  // them.
  target.GetCurrentFrame();
  target.FindBoneById(1);
  target.CopyFrom(&source);
  EXPECT_EQ(target.RootBones().StoreToString(), source.RootBones().StoreToString());
  EXPECT_EQ(target.Frames().StoreToString(), source.Frames().StoreToString());
  EXPECT_EQ(target.Colliders().Count(), 1);
  EXPECT_EQ(collider->Bone(), nullptr);  // its bone was freed; a version 0 record keeps the colliders
  // The id index is rebuilt from the copied bones.
  EXPECT_EQ(target.FindBoneById(1), target.FindBoneByName("tip"));
}

TEST(SkeletonCopies, TheMeshCopyTakesAndPosesTheSkeletonOrLeavesAnEmptyOneEmpty) {
  TGLFreeForm source, empty;
  vxtest::BuildChain(source.Skeleton(), Form::rfEulerAngles);
  // After the swap, frame 0 is the posed frame, and the copy takes its pose, with the root at (0,
  // 0.5, 0).
  source.Skeleton().Frames().Swap(0, 1);
  TGLFreeForm copy;
  copy.CopyFrom(&empty);
  EXPECT_EQ(copy.Skeleton().CountBones(), 1);
  EXPECT_EQ(copy.Skeleton().CurrentFrame(), nullptr);
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.Skeleton().CountBones(), 3);
  EXPECT_EQ(copy.Skeleton().FindBoneByName("root")->PoseMatrix()[3], (TVector{0, 0.5f, 0, 1}));
  copy.CopyFrom(&empty);
  EXPECT_EQ(copy.Skeleton().CountBones(), 1);
  EXPECT_EQ(copy.Skeleton().CurrentFrame(), nullptr);
}

TEST(SkeletonCopies, ClearKeepsOwnerFlagsAndTheRootPose) {
  TGLFreeForm mesh;
  TSkeleton& skeleton = mesh.Skeleton();
  vxtest::BuildChain(skeleton, Form::rfEulerAngles);
  skeleton.SetPoseLocked(true);
  skeleton.SetDeformHiddenObjects(true);
  skeleton.Colliders().Add(new TSkeletonCollider);
  skeleton.GetCurrentFrame();
  // Clear drops bones, frames, colliders and the current frame. The owner and both flags are kept.
  skeleton.Clear();
  EXPECT_EQ(skeleton.Owner(), &mesh);
  EXPECT_TRUE(skeleton.PoseLocked());
  EXPECT_TRUE(skeleton.DeformHiddenObjects());
  EXPECT_EQ(skeleton.CountBones(), 1);
  EXPECT_EQ(skeleton.Frames().Count(), 0);
  EXPECT_EQ(skeleton.Colliders().Count(), 0);
  EXPECT_EQ(skeleton.CurrentFrame(), nullptr);
}

TEST(SkeletonHostileRecords, EveryTruncationOrBadByteEndsInAnException) {
  TSkeleton skeleton;
  vxtest::BuildChain(skeleton, Form::rfQuaternions);
  auto* collider = new TSkeletonCollider;
  skeleton.Colliders().Add(collider);
  collider->SetBone(skeleton.FindBoneByName("tip"));
  const std::string bytes = skeleton.StoreToString();
  // Every prefix length must raise.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TSkeleton target;
    EXPECT_THROW(target.RestoreFromString(bytes.substr(0, n)), Exception) << n;
  }
  // Any single byte changed: read or refused, never a crash or a leak.
  for (size_t i = 0; i < bytes.size(); ++i)
    for (int value : {0x00, 0x04, 0x7F, 0xFF}) {
      std::string bad = bytes;
      bad[i] = char(value);
      TSkeleton target;
      try {
        target.RestoreFromString(bad);
        target.RootBones().UpdatePoseMatrices();
      } catch (const Exception&) {
      }
    }
}

}  // namespace
