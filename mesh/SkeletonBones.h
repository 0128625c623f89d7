// Skeleton bones and colliders.
//
// The bones of a skeleton form a tree: the skeleton holds a root bone list,
// and every bone is itself a bone list holding its children. A bone's id
// selects its local matrix in the skeleton's current frame; its pose matrix
// is that local matrix times its parent's pose matrix, so a point p given
// in the bone's space lies at p x PoseMatrix in the mesh's space.
//
// Records:
//   bone list   the object-list archive of the bones, version 0
//   root list   the bone-list record, version 0
//   bone        the bone-list record of its children, version 0, the name,
//               the id, the colour (its 32 bits as a signed integer)
//   collider    version 0, the bone id (-1: none), the local matrix as 16
//               little-endian 32-bit floats
//
// Bone lists own their bones; a bone freed on its own leaves its parent
// list and tells its skeleton, which forgets its id index and detaches the
// colliders that pointed at it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mesh/OwnedObjectList.h"
#include "mesh/PersistentClasses.h"
#include "platform/VectorTypes.h"

namespace vx {

class TSkeleton;
class TSkeletonBone;
struct TRenderContextInfo;

class TSkeletonBoneList : public TPersistentObjectList {
  VX_CLASS(TSkeletonBoneList)
public:
  TSkeletonBoneList() = default;
  explicit TSkeletonBoneList(TSkeleton* skeleton) noexcept : skeleton_(skeleton) {}
  ~TSkeletonBoneList() override;

  TSkeleton* Skeleton() const noexcept { return skeleton_; }
  void SetSkeleton(TSkeleton* skeleton) noexcept { skeleton_ = skeleton; }
  const TMatrix& PoseMatrix() const noexcept { return poseMatrix_; }
  void SetPoseMatrix(const TMatrix& m) noexcept { poseMatrix_ = m; }

  // The bone at index; EListError outside the list.
  TSkeletonBone* Get(int32_t index) const;

  // The first bone in pre-order (items in order, each followed by its
  // subtree) with the id or the name (bytes compared exactly), or null.
  virtual TSkeletonBone* FindBoneById(int32_t id) const;
  virtual TSkeletonBone* FindBoneByName(std::string_view name) const;
  // Every class that is drawn supplies its own: EAbstractError here.
  virtual void Draw(TRenderContextInfo& rci);
  // Every item's UpdatePoseMatrices, in order.
  virtual void UpdatePoseMatrices();
  // 1 plus the bones below this list.
  int32_t CountBones() const;

  // Frees every bone (last first) and empties the list.
  void Clear() override;
  void FreeItemsAndClear() override { TSkeletonBoneList::Clear(); }

  // A bone created by the reader gets this list as Owner and this list's
  // skeleton before it reads itself; anything else raises EInvalidCast
  // "Invalid type cast".
  void ItemCreatedWhileReading(TObject* item) override;
  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

protected:
  // Every item's Owner := this list. An entry that is no bone (a null
  // entry) is refused: the walks rely on every item being a bone.
  void LinkItems();
  TSkeletonBone* BoneAt(int32_t index) const noexcept;
  void ForgetBoneIndex() const noexcept;

private:
  void FreeBones() noexcept;

  TSkeleton* skeleton_ = nullptr;
  TMatrix poseMatrix_ = IdentityHmgMatrix;
};

// The skeleton's list of root bones. Not registered: archives never name it.
class TSkeletonRootBoneList : public TSkeletonBoneList {
  VX_CLASS(TSkeletonRootBoneList)
public:
  TSkeletonRootBoneList() = default;
  explicit TSkeletonRootBoneList(TSkeleton* skeleton) noexcept : TSkeletonBoneList(skeleton) {}
  ~TSkeletonRootBoneList() override;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;
  // Colour material and lighting off (through rci's state cache, left off),
  // colour white, then every root bone's Draw.
  void Draw(TRenderContextInfo& rci) override;
};

class TSkeletonBone : public TSkeletonBoneList {
  VX_CLASS(TSkeletonBone)
public:
  TSkeletonBone() = default;
  // Owned: appended to parent, taking the parent's skeleton.
  explicit TSkeletonBone(TSkeletonBoneList* parent);
  // Leaves the parent list, tells the skeleton, frees the subtree.
  ~TSkeletonBone() override;

  TSkeletonBoneList* Owner() const noexcept { return owner_; }
  void SetOwner(TSkeletonBoneList* owner) noexcept { owner_ = owner; }
  int32_t Id() const noexcept { return id_; }
  void SetId(int32_t id) noexcept;
  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
  uint32_t Color() const noexcept { return color_; }
  void SetColor(uint32_t color) noexcept { color_ = color; }

  TSkeletonBone* FindBoneById(int32_t id) const override;
  TSkeletonBone* FindBoneByName(std::string_view name) const override;
  // Id := 0, Name := empty, children freed.
  void FreeItemsAndClear() override;
  // Unless the skeleton's pose is locked: PoseMatrix := local matrix of Id
  // in the skeleton's current frame x the owner's PoseMatrix, then the
  // children. Without a skeleton or a frame to pose with, nothing changes;
  // an Id outside the frame's local matrices raises EListError.
  void UpdatePoseMatrices() override;
  // A point of size 5 at the bone's position in the bone's colour, a line
  // from the parent bone's position, then the children.
  void Draw(TRenderContextInfo& rci) override;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

private:
  TSkeletonBoneList* owner_ = nullptr;
  int32_t id_ = 0;
  std::string name_;
  uint32_t color_ = 0xFFFFFFFFu;
};

class TSkeletonColliderList;

// A frame attached to a bone: LocalMatrix places it relative to the bone;
// Align computes WorldMatrix from the bone's pose and the mesh's absolute
// matrix. It carries no shape of its own.
class TSkeletonCollider : public TPersistentObject {
  VX_CLASS(TSkeletonCollider)
public:
  TSkeletonCollider() = default;

  TSkeletonColliderList* Owner() const noexcept { return owner_; }
  void SetOwner(TSkeletonColliderList* owner) noexcept { owner_ = owner; }
  TSkeletonBone* Bone() const noexcept { return bone_; }
  // BoneId is left as it is.
  void SetBone(TSkeletonBone* bone) noexcept { bone_ = bone; }
  // The bone id read from an archive (-1: none).
  int32_t BoneId() const noexcept { return boneId_; }
  void SetBoneId(int32_t id) noexcept { boneId_ = id; }
  const TMatrix& LocalMatrix() const noexcept { return localMatrix_; }
  void SetLocalMatrix(const TMatrix& m) noexcept { localMatrix_ = m; }
  const TMatrix& WorldMatrix() const noexcept { return worldMatrix_; }
  bool AutoAlign() const noexcept { return autoAlign_; }
  void SetAutoAlign(bool on) noexcept { autoAlign_ = on; }

  // Without a bone: WorldMatrix := LocalMatrix. With one: LocalMatrix x
  // the bone's PoseMatrix x the mesh's absolute matrix (when the collider
  // belongs to a skeleton of a mesh).
  virtual void Align();

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

private:
  TSkeletonColliderList* owner_ = nullptr;
  TSkeletonBone* bone_ = nullptr;
  int32_t boneId_ = 0;
  TMatrix localMatrix_ = IdentityHmgMatrix;
  TMatrix worldMatrix_ = IdentityHmgMatrix;
  bool autoAlign_ = true;
};

// The colliders of a skeleton; owns them. Reading (and copying) attaches
// each collider to the owning skeleton's bone of its BoneId.
class TSkeletonColliderList : public TOwningObjectList<TSkeletonCollider, TSkeletonColliderList> {
  VX_CLASS(TSkeletonColliderList)
public:
  explicit TSkeletonColliderList(TPersistentObject* owner = nullptr) noexcept : owner_(owner) {}
  ~TSkeletonColliderList() override;

  TPersistentObject* Owner() const noexcept { return owner_; }

  static std::unique_ptr<TSkeletonCollider> CopyOfItem(const TSkeletonCollider& collider) {
    return collider.CloneAs<TSkeletonCollider>();
  }

  void ReadArchive(TVirtualReader& reader) override;
  void CopyFrom(const TPersistent* source) override;
  // Align of every collider whose AutoAlign is set, in order.
  void AlignAll();
  // Every collider attached to bone lets go of it.
  void DetachBone(const TSkeletonBone* bone) noexcept;

private:
  void AttachBones();

  TPersistentObject* owner_;
};

}  // namespace vx
