/*
 * Implements a skeleton that owns a tree of root bones, a frame list, a collider list and a
 * current frame, and turns frames into a pose that deforms the owning mesh's skeleton mesh
 * objects. Lerp and BlendFrames build a new frame from the stored frames and only then replace the
 * current frame. DeformMeshes then poses the bones, aligns the colliders and deforms the meshes.
 * Bone lookup by id goes through an index built lazily from the bone tree. The index is dropped
 * whenever bones may change (reading, clearing, freeing a bone), so code that changes bone ids
 * must call DropBoneIdIndex. The archive holds the bones, the frames and, under version 1, the
 * colliders.
 */
#include "mesh/Skeleton.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mesh/BaseMesh.h"
#include "mesh/SkeletonMeshObject.h"

namespace vx {

VX_DEFINE_CLASS(TSkeleton, TPersistentObject)

namespace {

// Appends (id, bone) for every bone of the subtree in pre-order, up to the
// first bone with a negative id, which it returns (null when there is none).
const TSkeletonBone* CollectBones(const TSkeletonBoneList& list, std::vector<std::pair<int32_t, TSkeletonBone*>>& out) {
  // Recurses into each bone's own children, so a parent comes before its subtree. Collection stops
  // at the first negative id, and bones after it are not gathered.
  for (int32_t i = 0; i < list.Count(); ++i) {
    TSkeletonBone* bone = list.Get(i);
    if (bone->Id() < 0) return bone;
    out.emplace_back(bone->Id(), bone);
    if (const TSkeletonBone* bad = CollectBones(*bone, out)) return bad;
  }
  return nullptr;
}

}  // namespace

TSkeleton::TSkeleton() : TSkeleton(nullptr) {}

TSkeleton::TSkeleton(TGLBaseMesh* owner)
    : owner_(owner),
      rootBones_(std::make_unique<TSkeletonRootBoneList>(this)),
      frames_(std::make_unique<TSkeletonFrameList>(this)),
      colliders_(std::make_unique<TSkeletonColliderList>(this)) {}

TSkeleton::~TSkeleton() {
  DropBoneIdIndex();
  currentFrame_.reset();
  frames_.reset();
  rootBones_.reset();  // the colliders still exist: freed bones detach from them
  colliders_.reset();
}

// ---------------------------------------------------------------- current frame

TSkeletonFrame* TSkeleton::GetCurrentFrame() {
  // Made lazily as a clone of frame 0, so changes to the current frame never touch the stored
  // frame.
  if (!currentFrame_ && frames_->Count() > 0) currentFrame_ = frames_->Get(0)->CloneAs<TSkeletonFrame>();
  return currentFrame_.get();
}

void TSkeleton::SetCurrentFrame(const TSkeletonFrame& frame) {
  // Passing the current frame itself does nothing instead of cloning it.
  if (&frame == currentFrame_.get()) return;
  ReplaceCurrentFrame(frame.CloneAs<TSkeletonFrame>());
}

// ---------------------------------------------------------------- bone-id index

TSkeletonBone* TSkeleton::TBoneIdIndex::Find(int32_t id) const {
  // There is no bounds check here: the callers compare the id with count first. The sparse path
  // gives null for an id that no bone has.
  if (!dense.empty()) return dense[size_t(id)];
  const auto found = sparse.find(id);
  return found == sparse.end() ? nullptr : found->second;
}

const TSkeleton::TBoneIdIndex& TSkeleton::BoneIdIndex() {
  // The index stays cached until it is dropped.
  if (boneIdIndex_) return *boneIdIndex_;
  std::vector<std::pair<int32_t, TSkeletonBone*>> bones;
  const TSkeletonBone* negative = CollectBones(*rootBones_, bones);
  auto index = std::make_unique<TBoneIdIndex>();
  // count is the largest id plus one, held in 64 bits so that adding one to the largest int32 id
  // cannot overflow.
  for (const auto& entry : bones) index->count = std::max(index->count, int64_t(entry.first) + 1);
  // Ids are meant to be dense; a few gaps cost little, but a stray large id
  // must not size an array.
  if (index->count <= 4 * int64_t(bones.size()) + 64) {
    index->dense.assign(size_t(index->count), nullptr);
    for (const auto& [id, bone] : bones) index->dense[size_t(id)] = bone;
  } else {
    for (const auto& [id, bone] : bones) index->sparse[id] = bone;
  }
  // The index is cached before raising, so the bones collected before the negative id stay
  // findable and later calls return this index without raising.
  boneIdIndex_ = std::move(index);
  if (negative) RaiseListIndexOutOfBounds(negative->Id());
  return *boneIdIndex_;
}

TSkeletonBone* TSkeleton::FindBoneById(int32_t id) {
  const TBoneIdIndex& index = BoneIdIndex();
  // Ids from 0 to count - 1 pass this check, and an unused id among them yields null.
  if (id < 0 || id >= index.count) RaiseListIndexOutOfBounds(id);
  return index.Find(id);
}

TSkeletonBone* TSkeleton::BoneOfId(int32_t id) {
  const TBoneIdIndex& index = BoneIdIndex();
  if (id < 0 || id >= index.count) return nullptr;
  return index.Find(id);
}

void TSkeleton::DropBoneIdIndex() noexcept { boneIdIndex_.reset(); }

void TSkeleton::BoneFreed(const TSkeletonBone* bone) noexcept {
  DropBoneIdIndex();
  // The null check lets this run when there is no collider list.
  if (colliders_) colliders_->DetachBone(bone);
}

// ---------------------------------------------------------------- interpolation

void TSkeleton::Lerp(int32_t indexA, int32_t indexB, float factor) {
  // Both frames are looked up first, and Get raises for a bad index before the new frame exists,
  // so the current frame is left unchanged.
  const TSkeletonFrame& a = *frames_->Get(indexA);
  const TSkeletonFrame& b = *frames_->Get(indexB);
  auto frame = std::make_unique<TSkeletonFrame>();
  frame->SetRotationForm(a.RotationForm());
  frame->Positions().Interpolate(a.Positions(), b.Positions(), factor);
  // Only the list that matches frame A's rotation form is interpolated; the other rotation list
  // stays empty.
  switch (a.RotationForm()) {
    case TSkeletonFrameTransform::rfEulerAngles:
      frame->Rotations().InterpolateAngles(a.Rotations(), b.Rotations(), factor);
      break;
    case TSkeletonFrameTransform::rfQuaternions:
      frame->Quaternions().Interpolate(a.Quaternions(), b.Quaternions(), factor);
      break;
  }
  ReplaceCurrentFrame(std::move(frame));
}

void TSkeleton::BlendFrames(const std::vector<TBlendedLerpInfo>& infos) {
  if (infos.empty()) throw EListError(cListIndexError);
  const TBlendedLerpInfo& first = infos[0];
  if (infos.size() == 1) {
    Lerp(first.FrameIndexA, first.FrameIndexB, first.Factor);
    return;
  }
  // Every frame is looked up before anything is computed.
  std::vector<std::pair<const TSkeletonFrame*, const TSkeletonFrame*>> frames;
  // All lookups run first, so a bad index raises before any work is done.
  for (const TBlendedLerpInfo& info : infos)
    frames.emplace_back(frames_->Get(info.FrameIndexA), frames_->Get(info.FrameIndexB));

  auto frame = std::make_unique<TSkeletonFrame>();
  const TSkeletonFrameTransform form = frames[0].first->RotationForm();
  frame->SetRotationForm(form);

  TAffineVectorList& positions = frame->Positions();
  positions.Interpolate(frames[0].first->Positions(), frames[0].second->Positions(), first.Factor);
  // Weight scales only entry 0's positions; later entries are added at scale 1, and entry 0's
  // extra lists are not used. A weight of 0.5 halves entry 0's positions.
  if (first.Weight != 1) positions.ScaleBy(first.Weight);
  {
    TAffineVectorList scratch;
    for (size_t i = 1; i < infos.size(); ++i) {
      if (infos[i].ExtraPositions) {
        // An extra list replaces the entry's interpolation, but the entry's frame indexes were
        // still checked above.
        positions.AddScaledList(*infos[i].ExtraPositions, 1);
      } else {
        scratch.Interpolate(frames[i].first->Positions(), frames[i].second->Positions(), infos[i].Factor);
        positions.AddScaledAngles(scratch, 1);
      }
    }
  }

  // The rotation form of entry 0's frame A decides which rotation list is blended for every entry.
  switch (form) {
    case TSkeletonFrameTransform::rfEulerAngles: {
      TAffineVectorList& rotations = frame->Rotations();
      rotations.InterpolateAngles(frames[0].first->Rotations(), frames[0].second->Rotations(), first.Factor);
      TAffineVectorList scratch;
      for (size_t i = 1; i < infos.size(); ++i) {
        if (infos[i].ExtraRotations) {
          rotations.AddScaledAngles(*infos[i].ExtraRotations, 1);
        } else {
          scratch.InterpolateAngles(frames[i].first->Rotations(), frames[i].second->Rotations(), infos[i].Factor);
          rotations.AddScaledAngles(scratch, 1);
        }
      }
      break;
    }
    case TSkeletonFrameTransform::rfQuaternions: {
      TQuaternionList& quaternions = frame->Quaternions();
      quaternions.Interpolate(frames[0].first->Quaternions(), frames[0].second->Quaternions(), first.Factor);
      TQuaternionList scratch;
      for (size_t i = 1; i < infos.size(); ++i) {
        if (infos[i].ExtraQuaternions) {
          quaternions.AddScaledList(*infos[i].ExtraQuaternions, 1);
        } else {
          scratch.Interpolate(frames[i].first->Quaternions(), frames[i].second->Quaternions(), infos[i].Factor);
          quaternions.AddScaledList(scratch, 1);
        }
      }
      break;
    }
  }
  ReplaceCurrentFrame(std::move(frame));
}

// ---------------------------------------------------------------- posing and deforming

void TSkeleton::DeformMeshes(bool normalize) {
  if (!owner_) return;
  TMeshObjectList& meshObjects = owner_->MeshObjects();
  if (meshObjects.Count() == 0) return;
  // The bone pose matrices come first, because aligning the colliders and deforming the meshes
  // follow them.
  rootBones_->UpdatePoseMatrices();
  if (colliders_->Count() > 0) colliders_->AlignAll();
  bool deformed = false;
  for (int32_t i = 0; i < meshObjects.Count(); ++i) {
    TMeshObject* item = meshObjects.Get(i);
    // Only skeleton mesh objects are deformed, and hidden ones only when DeformHiddenObjects is
    // on.
    if (!item->Is<TSkeletonMeshObject>() || !(deformHiddenObjects_ || item->Visible())) continue;
    static_cast<TSkeletonMeshObject*>(item)->Deform(normalize);
    deformed = true;
  }
  // The mesh draws through a display list and caches its extents.
  if (deformed) owner_->NotifyStructureChange();
}

void TSkeleton::CopyPoseFrom(TSkeleton& other) {
  if (&other == this) return;
  // When the other skeleton has no pose, the current frame stays as it is, but the meshes are
  // still deformed.
  if (const TSkeletonFrame* pose = other.GetCurrentFrame()) {
    if (!currentFrame_) currentFrame_ = std::make_unique<TSkeletonFrame>();
    currentFrame_->CopyFrom(pose);
  }
  DeformMeshes(true);
}

void TSkeleton::Clear() {
  // The index is dropped first because the bones are about to be freed.
  DropBoneIdIndex();
  rootBones_->FreeItemsAndClear();
  frames_->Clear();
  currentFrame_.reset();
  colliders_->Clear();
}

// ---------------------------------------------------------------- archive

void TSkeleton::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  // Colliders are written only when there are any, and the version tells the reader whether they
  // follow.
  const bool withColliders = colliders_->Count() > 0;
  writer.WriteInt(withColliders ? 1 : 0);
  rootBones_->WriteArchive(writer);
  frames_->WriteArchive(writer);
  if (withColliders) colliders_->WriteArchive(writer);
}

void TSkeleton::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  // A version 0 record has no collider list, so reading it leaves the colliders as they are.
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  // The bones are about to be replaced, so the cached index would otherwise point at freed bones.
  DropBoneIdIndex();
  rootBones_->ReadArchive(reader);
  frames_->ReadArchive(reader);
  if (version == 1) colliders_->ReadArchive(reader);
}

}  // namespace vx
