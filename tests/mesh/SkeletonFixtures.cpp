/*
 * Builds the skeletons, frames, records and mesh objects used by the mesh tests, all in code.
 * BuildChain and BuildBoneChain pass the parent list to each bone's constructor, so every bone is
 * linked as it is made. BoneChainRecord instead writes a chain's skeleton record value by value
 * with a binary writer, without making any bone. The mesh helpers fill morphable, skinned and
 * plain objects with fixed vertices and normals.
 */
#include "tests/mesh/SkeletonFixtures.h"

#include "mesh/BinaryArchive.h"
#include "platform/VectorGeometry.h"

namespace vxtest {

using namespace vx;

namespace {
// Adds the root's and tip's rotations in the frame's form: as Euler angles, or as quaternions
// converted from the same angles, so both forms describe the same turn.
void AddFramePose(TSkeletonFrame& frame, TSkeletonFrameTransform form, const TAffineVector& rootAngles,
                  const TAffineVector& tipAngles) {
  frame.SetRotationForm(form);
  if (form == TSkeletonFrameTransform::rfEulerAngles) {
    frame.Rotations().Add(rootAngles);
    frame.Rotations().Add(tipAngles);
  } else {
    frame.Quaternions().Add(QuaternionFromEuler(rootAngles));
    frame.Quaternions().Add(QuaternionFromEuler(tipAngles));
  }
}
}  // namespace

void BuildChain(TSkeleton& skeleton, TSkeletonFrameTransform form) {
  auto* root = new TSkeletonBone(&skeleton.RootBones());
  root->SetName("root");
  root->SetId(0);
  auto* tip = new TSkeletonBone(root);
  tip->SetName("tip");
  tip->SetId(1);

  auto* rest = new TSkeletonFrame(&skeleton.Frames());
  rest->SetName("rest");
  rest->Positions().Add(TAffineVector{0, 0, 0});
  rest->Positions().Add(TAffineVector{1, 0, 0});
  // The rest frame has no rotation, so the tip lies one unit along x from the root.
  AddFramePose(*rest, form, {0, 0, 0}, {0, 0, 0});

  auto* bent = new TSkeletonFrame(&skeleton.Frames());
  bent->SetName("bent");
  bent->Positions().Add(TAffineVector{0, 0.5f, 0});
  bent->Positions().Add(TAffineVector{1, 0, 0});
  AddFramePose(*bent, form, {0, 0, kBend}, {kBend / 2, 0, 0});
}

void BuildBoneChain(TSkeleton& skeleton, int32_t bones) {
  TSkeletonBoneList* parent = &skeleton.RootBones();
  // Each new bone becomes the parent of the next, so bone i sits i + 1 levels below the root list;
  // zero bones adds nothing.
  for (int32_t i = 0; i < bones; ++i) {
    auto* bone = new TSkeletonBone(parent);
    bone->SetName(BoneChainName(i));
    bone->SetId(i);
    parent = bone;
  }
}

std::string BoneChainName(int32_t bone) { return "bone" + std::to_string(bone); }

// Steps are whole or half numbers, for example bone 3 moves (3, 1, -0.5), so their float sums stay
// exact.
TAffineVector BoneChainStep(int32_t bone) { return {float(bone), 1, -0.5f}; }

std::unique_ptr<TSkeletonFrame> BoneChainFrame(int32_t bones) {
  auto frame = std::make_unique<TSkeletonFrame>();
  // One position and one zero rotation per bone, in bone-id order.
  for (int32_t i = 0; i < bones; ++i) {
    frame->Positions().Add(BoneChainStep(i));
    frame->Rotations().Add(TAffineVector{0, 0, 0});
  }
  return frame;
}

// Writes every list start going down, then, climbing back from the deepest bone, each bone's list
// end followed by its own fields, so a bone's fields come after all of its descendants. With 2
// bones: class name and start for bone 0, the same for bone 1, then finish and bone 1's fields,
// finish and bone 0's fields, then the root list's finish.
std::string BoneChainRecord(int32_t bones) {
  TStringStream stream;
  TBinaryWriter writer(stream);
  writer.WriteInt(0);  // skeleton version: no colliders
  writer.WriteInt(0);  // the root list's object list
  writer.WriteListStart();
  for (int32_t i = 0; i < bones; ++i) {
    writer.WriteStr(TSkeletonBone::StaticClass().Name());  // every list has a class table of its own
    writer.WriteInt(0);  // the bone's object list of children
    writer.WriteListStart();
  }
  // Counts i down from bones - 1 to 0, closing the innermost list first.
  for (int32_t i = bones; i-- > 0;) {
    writer.WriteListFinish();
    writer.WriteInt(0);  // bone-list version
    writer.WriteInt(0);  // bone version
    writer.WriteStr(BoneChainName(i));
    writer.WriteInt(i);
    writer.WriteInt(-1);  // opaque white
  }
  writer.WriteListFinish();
  writer.WriteInt(0);  // bone-list version
  writer.WriteInt(0);  // root-list version
  writer.WriteInt(0);  // the frame list, empty
  writer.WriteListStart();
  writer.WriteListFinish();
  // Moves the written bytes out of the stream as the result.
  return stream.TakeDataString();
}

TSkeletonMeshObject* AddSkinnedObject(TMeshObjectList* owner) {
  auto* object = new TSkeletonMeshObject(owner);
  object->SetName("skin");
  const TAffineVector up = VectorNormalize({0.2f, 1, 0.1f});
  // The four vertices have distinct positions, so each is added; only the first normal needs
  // normalising, the others are already unit length.
  object->FindOrAddVertex(TVertexBoneWeightDynArray{{0, 1}, {1, 0}}, {0.5f, 0.1f, 0}, up);
  object->FindOrAddVertex(TVertexBoneWeightDynArray{{1, 1}, {0, 0}}, {1.5f, -0.1f, 0.2f}, {0, 0, 1});
  object->FindOrAddVertex(TVertexBoneWeightDynArray{{0, 0.5f}, {1, 0.5f}}, {1, 0.2f, 0}, {0, 1, 0});
  object->FindOrAddVertex(TVertexBoneWeightDynArray{{0, 0.25f}, {1, 0.75f}}, {1.2f, 0, -0.3f}, {1, 0, 0});
  return object;
}

TMorphableMeshObject* AddMorphableObject(TMeshObjectList* owner) {
  auto* object = new TMorphableMeshObject(owner);
  object->SetName("morph");
  object->SetMode(MeshObjectMode::Triangles);
  object->Vertices().AddTriple({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  object->Normals().AddTriple({0, 0, 1}, {0, 0, 1}, {0, 0, 1});
  // Each target is made with the object's morph-target list as parent, so it is added there.
  auto* flat = new TMeshMorphTarget(&object->MorphTargets());
  flat->SetName("flat");
  flat->Vertices().AddTriple({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  flat->Normals().AddTriple({0, 0, 1}, {0, 0, 1}, {0, 0, 1});
  auto* raised = new TMeshMorphTarget(&object->MorphTargets());
  raised->SetName("raised");
  raised->Vertices().AddTriple({0, 0, 1}, {2, 0, 1}, {0, 2, 1});
  raised->Normals().AddTriple({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return object;
}

std::string SkinnedAndMorphableGlsm() {
  TMeshObjectList list;
  AddMorphableObject(&list);
  auto* skin = new TSkeletonMeshObject(&list);
  skin->SetName("skin");
  skin->SetMode(MeshObjectMode::Triangles);
  skin->FindOrAddVertex(TVertexBoneWeightDynArray{{0, 1}, {1, 0}}, {0, 0, 0}, {0, 0, 1});
  skin->FindOrAddVertex(TVertexBoneWeightDynArray{{0, 0.5f}, {1, 0.5f}}, {1, 0, 0}, {0, 0, 1});
  skin->FindOrAddVertex(TVertexBoneWeightDynArray{{1, 1}, {0, 0}}, {1, 1, 0}, {0, 0, 1});
  auto* plain = new TMeshObject(&list);
  plain->SetName("plain");
  plain->Vertices().AddTriple({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  // The list holds the morphable, skinned and plain objects in that order, and its stored bytes
  // are the result.
  return list.StoreToString();
}

}  // namespace vxtest
