// The skeleton of a mesh scene object: a tree of bones, a list of frames, a
// current frame that poses the bones, an index of the bones by id and a
// list of colliders.
//
// Record: version (1 when there are colliders, else 0), the root bone list,
// the frame list, [version 1: the collider list]. The current frame, the
// bone-id index and the two flags are not archived.
//
// Every mesh scene object owns one; a ".glsm" file never fills it, and a
// load clears it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mesh/SkeletonBones.h"
#include "mesh/SkeletonFrames.h"

namespace vx {

class TGLBaseMesh;

// One entry of TSkeleton::BlendFrames.
struct TBlendedLerpInfo {
  int32_t FrameIndexA = 0;
  int32_t FrameIndexB = 0;
  float Factor = 0;  // from frame A (0) to frame B (1)
  float Weight = 1;  // scales the positions of the first entry only
  // When set (not owned), added instead of the entry's interpolated lists.
  const TAffineVectorList* ExtraPositions = nullptr;
  const TAffineVectorList* ExtraRotations = nullptr;
  const TQuaternionList* ExtraQuaternions = nullptr;
};

class TSkeleton : public TPersistentObject {
  VX_CLASS(TSkeleton)
public:
  TSkeleton();
  explicit TSkeleton(TGLBaseMesh* owner);
  ~TSkeleton() override;

  TGLBaseMesh* Owner() const noexcept { return owner_; }
  TSkeletonRootBoneList& RootBones() noexcept { return *rootBones_; }
  const TSkeletonRootBoneList& RootBones() const noexcept { return *rootBones_; }
  TSkeletonFrameList& Frames() noexcept { return *frames_; }
  const TSkeletonFrameList& Frames() const noexcept { return *frames_; }
  TSkeletonColliderList& Colliders() noexcept { return *colliders_; }
  const TSkeletonColliderList& Colliders() const noexcept { return *colliders_; }

  bool PoseLocked() const noexcept { return poseLocked_; }
  void SetPoseLocked(bool locked) noexcept { poseLocked_ = locked; }
  bool DeformHiddenObjects() const noexcept { return deformHiddenObjects_; }
  void SetDeformHiddenObjects(bool on) noexcept { deformHiddenObjects_ = on; }

  // The current frame as it is (null until made).
  TSkeletonFrame* CurrentFrame() const noexcept { return currentFrame_.get(); }
  // The current frame, made first as a copy of frame 0 when there is none;
  // null when there is neither a current frame nor any frame.
  TSkeletonFrame* GetCurrentFrame();
  // The current frame := a copy of frame (which stays the caller's).
  void SetCurrentFrame(const TSkeletonFrame& frame);

  // The bone with the id through the bone-id index, built on first use
  // from the bones in pre-order (a later bone of the same id wins). Null
  // for an id inside the index that no bone has; EListError
  // "List index (<id>) out of bounds" for an id outside it, and while the
  // index is built for a bone with a negative id.
  TSkeletonBone* FindBoneById(int32_t id);
  // The same, but null for an id outside the index.
  TSkeletonBone* BoneOfId(int32_t id);
  void DropBoneIdIndex() noexcept;
  // A bone is being freed: the index is dropped and colliders let go of it.
  void BoneFreed(const TSkeletonBone* bone) noexcept;

  TSkeletonBone* FindBoneByName(std::string_view name) const { return rootBones_->FindBoneByName(name); }
  // The number of bones plus one.
  int32_t CountBones() const { return rootBones_->CountBones(); }

  // The current frame := a new frame between frames indexA and indexB at
  // factor, in frame A's rotation form. Frame indexes outside the list and
  // frames B with shorter lists raise EListError; the previous current
  // frame then stays.
  void Lerp(int32_t indexA, int32_t indexB, float factor);
  // The current frame := entry 0's interpolation (positions scaled by its
  // Weight), plus the interpolation or extra lists of every later entry
  // (rotations composed for quaternions). One entry: Lerp. No entry, bad
  // indexes or short lists raise EListError and keep the previous frame.
  void BlendFrames(const std::vector<TBlendedLerpInfo>& infos);
  // Poses the bones from the current frame, aligns the colliders and
  // deforms the owner's skeleton mesh objects (visible ones unless
  // DeformHiddenObjects). Nothing without an owner or mesh objects.
  void DeformMeshes(bool normalize);
  // The current frame copies the other skeleton's current frame, then
  // DeformMeshes (true).
  void CopyPoseFrom(TSkeleton& other);
  // Frees bones, frames, the current frame and colliders; Owner, the flags
  // and the root list's pose stay.
  void Clear();

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

private:
  // Entry i: the bone whose Id is i, or null; `count` entries in all. Dense
  // while the ids are, a map otherwise, so that large ids cost no memory.
  struct TBoneIdIndex {
    int64_t count = 0;  // the largest id plus one: up to 2^31
    std::vector<TSkeletonBone*> dense;
    std::unordered_map<int32_t, TSkeletonBone*> sparse;
    TSkeletonBone* Find(int32_t id) const;
  };
  const TBoneIdIndex& BoneIdIndex();
  void ReplaceCurrentFrame(std::unique_ptr<TSkeletonFrame> frame) noexcept { currentFrame_ = std::move(frame); }

  TGLBaseMesh* owner_ = nullptr;
  std::unique_ptr<TSkeletonRootBoneList> rootBones_;
  std::unique_ptr<TSkeletonFrameList> frames_;
  std::unique_ptr<TSkeletonFrame> currentFrame_;
  std::unique_ptr<TBoneIdIndex> boneIdIndex_;
  std::unique_ptr<TSkeletonColliderList> colliders_;
  bool poseLocked_ = false;
  bool deformHiddenObjects_ = false;
};

}  // namespace vx
