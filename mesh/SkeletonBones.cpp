/*
 * Implements the bone tree of a skeleton and the colliders placed on its bones. Every bone is
 * itself a bone list, so searches, pose updates, drawing and counting recurse: a list method walks
 * its items and calls the same method on each bone. UpdatePoseMatrices sets a bone's pose before
 * visiting its children, so parents are posed before children. Archives nest, with a bone's record
 * beginning with the list record of its children, and reads that change the tree drop the
 * skeleton's id index. Colliders keep a bone id from the archive and a bone pointer that their
 * list's AttachBones fills in after reading or copying.
 */
#include "mesh/SkeletonBones.h"

#include <bit>
#include <string>

#include "mesh/BaseMesh.h"
#include "mesh/BinaryArchive.h"
#include "mesh/Skeleton.h"
#include "platform/GLEntryPoints.h"
#include "platform/GLStateCache.h"
#include "platform/RenderContextInfo.h"
#include "platform/VectorGeometry.h"

namespace vx {

VX_DEFINE_CLASS(TSkeletonBoneList, TPersistentObjectList)
VX_DEFINE_CLASS(TSkeletonRootBoneList, TSkeletonBoneList)
VX_DEFINE_CLASS(TSkeletonBone, TSkeletonBoneList)
VX_DEFINE_CLASS(TSkeletonCollider, TPersistentObject)
VX_DEFINE_CLASS(TSkeletonColliderList, TPersistentObjectList)

namespace {
constexpr int32_t kBoneListVersion = 0;
constexpr int32_t kRootBoneListVersion = 0;
constexpr int32_t kBoneVersion = 0;
constexpr int32_t kColliderVersion = 0;
// Bone id written for a collider without a bone; AttachBones leaves such a collider's bone pointer
// as it is.
constexpr int32_t kNoBone = -1;
}  // namespace

// ================================================================ bone list

TSkeletonBoneList::~TSkeletonBoneList() { FreeBones(); }

TSkeletonBone* TSkeletonBoneList::Get(int32_t index) const {
  return static_cast<TSkeletonBone*>(TPersistentObjectList::Get(index));
}

TSkeletonBone* TSkeletonBoneList::BoneAt(int32_t index) const noexcept {
  // Unchecked counterpart of Get for the walks below, which stay within 0..Count()-1; an entry may
  // be null, so callers test the result.
  return static_cast<TSkeletonBone*>(List()[index]);
}

void TSkeletonBoneList::ForgetBoneIndex() const noexcept {
  // A list without a skeleton has no index to drop; otherwise the skeleton's id index is dropped
  // whenever the tree or an id may change.
  if (skeleton_) skeleton_->DropBoneIdIndex();
}

TSkeletonBone* TSkeletonBoneList::FindBoneById(int32_t id) const {
  const int32_t count = Count();
  // Pre-order: TSkeletonBone::FindBoneById tests the bone itself before its children, so when ids
  // repeat the first in that order wins.
  for (int32_t i = 0; i < count; ++i)
    if (TSkeletonBone* bone = BoneAt(i))
      if (TSkeletonBone* found = bone->FindBoneById(id)) return found;
  return nullptr;
}

TSkeletonBone* TSkeletonBoneList::FindBoneByName(std::string_view name) const {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TSkeletonBone* bone = BoneAt(i))
      if (TSkeletonBone* found = bone->FindBoneByName(name)) return found;
  return nullptr;
}

void TSkeletonBoneList::Draw(TRenderContextInfo&) { throw EAbstractError(); }

void TSkeletonBoneList::UpdatePoseMatrices() {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TSkeletonBone* bone = BoneAt(i)) bone->UpdatePoseMatrices();
}

int32_t TSkeletonBoneList::CountBones() const {
  // Starts at 1 for this list itself: a root list holding two bones that each have one child
  // counts 1 + 2 + 2 = 5.
  int32_t result = 1;
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (const TSkeletonBone* bone = BoneAt(i)) result += bone->CountBones();
  return result;
}

// Each bone is detached before it is freed, so it does not edit the list
// being emptied, and every entry is freed exactly once.
void TSkeletonBoneList::FreeBones() noexcept {
  // Dropped once, before any bone goes, so the skeleton's index is not left pointing at freed
  // bones; an empty list leaves it alone.
  if (Count() > 0) ForgetBoneIndex();
  while (Count() > 0) {
    auto* bone = static_cast<TSkeletonBone*>(PopLast());
    if (!bone) continue;
    // Clearing the owner first keeps the bone's destructor from calling Remove on this list, whose
    // entry PopLast has already taken.
    bone->SetOwner(nullptr);
    delete bone;
  }
}

void TSkeletonBoneList::Clear() {
  FreeBones();
  TPersistentObjectList::Clear();
}

void TSkeletonBoneList::ItemCreatedWhileReading(TObject* item) {
  // The cast below needs a bone, so any other class stops the read here.
  if (!item->Is<TSkeletonBone>()) throw EInvalidCast("Invalid type cast");
  auto* bone = static_cast<TSkeletonBone*>(item);
  bone->SetOwner(this);
  // Set before the bone reads its own record, so its children, created through its own
  // ItemCreatedWhileReading, take the same skeleton.
  bone->SetSkeleton(skeleton_);
}

void TSkeletonBoneList::LinkItems() {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    // Every entry is checked before any owner is set, so a broken list changes no owner, and
    // RemoveNils leaves no null entry behind the exception.
    if (!BoneAt(i)) {
      RemoveNils();
      throw Exception(cBrokenObjectListArchive);
    }
  }
  for (int32_t i = 0; i < count; ++i) BoneAt(i)->SetOwner(this);
}

void TSkeletonBoneList::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObjectList::WriteArchive(writer);
  writer.WriteInt(kBoneListVersion);
}

void TSkeletonBoneList::ReadArchive(TVirtualReader& reader) {
  // Dropped before reading, after a failed read and after a good one, so no index taken over the
  // old or the half-read tree is kept.
  ForgetBoneIndex();
  try {
    TPersistentObjectList::ReadArchive(reader);
  } catch (...) {
    RemoveNils();  // null entries read before the failure
    ForgetBoneIndex();
    throw;
  }
  ForgetBoneIndex();
  const int32_t version = reader.ReadInt();
  if (version != kBoneListVersion) RaiseUnknownArchiveVersion(version);
  // Owners are set only once both version checks have passed.
  LinkItems();
}

// ================================================================ root bone list

TSkeletonRootBoneList::~TSkeletonRootBoneList() { Clear(); }

void TSkeletonRootBoneList::WriteArchive(TVirtualWriter& writer) const {
  TSkeletonBoneList::WriteArchive(writer);
  writer.WriteInt(kRootBoneListVersion);
}

void TSkeletonRootBoneList::ReadArchive(TVirtualReader& reader) {
  TSkeletonBoneList::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != kRootBoneListVersion) RaiseUnknownArchiveVersion(version);
}

void TSkeletonRootBoneList::Draw(TRenderContextInfo& rci) {
  // These caps are left off after drawing; bones are drawn unlit in their own colours.
  rci.StateCache->DisableCap(GL_COLOR_MATERIAL);
  rci.StateCache->DisableCap(GL_LIGHTING);
  CurrentGLEntryPoints().glColor3f(1, 1, 1);
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TSkeletonBone* bone = BoneAt(i)) bone->Draw(rci);
}

// ================================================================ bone

TSkeletonBone::TSkeletonBone(TSkeletonBoneList* parent) : owner_(parent) {
  // A bone made without a parent has no owner or skeleton until a list adopts it.
  if (!parent) return;
  parent->Add(this);
  SetSkeleton(parent->Skeleton());
  ForgetBoneIndex();
}

TSkeletonBone::~TSkeletonBone() {
  if (owner_) owner_->Remove(this);
  // Qualified call: frees the children, resets the id (dropping the skeleton's index when it was
  // not 0) and clears the name before the skeleton is told.
  TSkeletonBone::FreeItemsAndClear();
  if (TSkeleton* skeleton = Skeleton()) skeleton->BoneFreed(this);
}

void TSkeletonBone::SetId(int32_t id) noexcept {
  if (id == id_) return;
  id_ = id;
  ForgetBoneIndex();
}

TSkeletonBone* TSkeletonBone::FindBoneById(int32_t id) const {
  if (id_ == id) return const_cast<TSkeletonBone*>(this);
  return TSkeletonBoneList::FindBoneById(id);
}

TSkeletonBone* TSkeletonBone::FindBoneByName(std::string_view name) const {
  if (name_ == name) return const_cast<TSkeletonBone*>(this);
  return TSkeletonBoneList::FindBoneByName(name);
}

void TSkeletonBone::FreeItemsAndClear() {
  SetId(0);
  name_.clear();
  TSkeletonBoneList::FreeItemsAndClear();
}

void TSkeletonBone::UpdatePoseMatrices() {
  TSkeleton* skeleton = Skeleton();
  // A locked pose also keeps the children's poses, since they are then not visited.
  if (!skeleton || skeleton->PoseLocked()) return;
  TSkeletonFrame* frame = skeleton->GetCurrentFrame();
  if (!frame) return;
  const std::vector<TMatrix>* locals = frame->GetLocalMatrices();
  if (!locals) return;
  // The id indexes the frame's local matrices: a negative id, or id 5 with 5 matrices, raises.
  if (id_ < 0 || size_t(id_) >= locals->size()) RaiseListIndexOutOfBounds(id_);
  // Root bones have the root list as owner, whose pose is the identity unless SetPoseMatrix
  // changed it. Example: local translation (1,0,0) times a parent translation (0,2,0) gives pose
  // translation (1,2,0).
  const TMatrix& parentPose = owner_ ? owner_->PoseMatrix() : IdentityHmgMatrix;
  SetPoseMatrix(MatrixMultiply4((*locals)[size_t(id_)], parentPose));
  // Children come after this pose is set, as their own poses read it.
  TSkeletonBoneList::UpdatePoseMatrices();
}

void TSkeletonBone::Draw(TRenderContextInfo& rci) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  rci.StateCache->SetPointSize(5.0f);
  const TVector& position = PoseMatrix()[3];
  gl.glBegin(GL_POINTS);
  // Channels are the bytes of color_ from low to high: 0xFF0000FF draws opaque red.
  gl.glColor4f(float(color_ & 0xFF) / 255, float((color_ >> 8) & 0xFF) / 255, float((color_ >> 16) & 0xFF) / 255,
               float(color_ >> 24) / 255);
  gl.glVertex3fv(&position.x);
  gl.glEnd();
  // Root bones are owned by the root list, not a bone, so they get no line.
  if (owner_ && owner_->Is<TSkeletonBone>()) {
    gl.glBegin(GL_LINES);
    gl.glVertex3fv(&owner_->PoseMatrix()[3].x);
    gl.glVertex3fv(&position.x);
    gl.glEnd();
  }
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TSkeletonBone* bone = BoneAt(i)) bone->Draw(rci);
}

void TSkeletonBone::WriteArchive(TVirtualWriter& writer) const {
  TSkeletonBoneList::WriteArchive(writer);
  writer.WriteInt(kBoneVersion);
  writer.WriteStr(name_);
  writer.WriteInt(id_);
  writer.WriteInt(int32_t(color_));
}

void TSkeletonBone::ReadArchive(TVirtualReader& reader) {
  TSkeletonBoneList::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != kBoneVersion) RaiseUnknownArchiveVersion(version);
  name_ = reader.ReadStr();
  SetId(reader.ReadInt());
  color_ = uint32_t(reader.ReadInt());
}

// ================================================================ collider

void TSkeletonCollider::Align() {
  if (!bone_) {
    worldMatrix_ = localMatrix_;
    return;
  }
  TMatrix placement = bone_->PoseMatrix();
  // The mesh's absolute matrix applies only when the chain collider list, skeleton, skeleton owner
  // exists; otherwise WorldMatrix stays in the mesh's space.
  if (owner_ && owner_->Owner() && owner_->Owner()->Is<TSkeleton>()) {
    const auto* skeleton = static_cast<const TSkeleton*>(owner_->Owner());
    if (skeleton->Owner()) placement = MatrixMultiply4(placement, skeleton->Owner()->AbsoluteMatrix());
  }
  // Local first, so the collider is placed relative to the bone, then the bone within the mesh.
  worldMatrix_ = MatrixMultiply4(localMatrix_, placement);
}

void TSkeletonCollider::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  writer.WriteInt(kColliderVersion);
  writer.WriteInt(bone_ ? bone_->Id() : kNoBone);
  uint8_t bytes[sizeof(TMatrix)];
  // Row-major: entry i is row i/4, column i%4, stored as the float's bit pattern.
  for (int i = 0; i < 16; ++i) StoreLittleEndian(bytes + 4 * i, std::bit_cast<uint32_t>(localMatrix_[i / 4][i % 4]));
  writer.WriteBytes(bytes, sizeof bytes);
}

void TSkeletonCollider::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != kColliderVersion) RaiseUnknownArchiveVersion(version);
  const int32_t boneId = reader.ReadInt();
  uint8_t bytes[sizeof(TMatrix)];
  reader.ReadBytes(bytes, sizeof bytes);
  // Assigned only after both reads, so a failed read leaves the bone id and matrix unchanged; the
  // bone pointer is left for the list's AttachBones.
  boneId_ = boneId;
  for (int i = 0; i < 16; ++i)
    localMatrix_[i / 4][i % 4] = std::bit_cast<float>(LoadLittleEndian<uint32_t>(bytes + 4 * i));
}

// ================================================================ collider list

TSkeletonColliderList::~TSkeletonColliderList() { Clear(); }

void TSkeletonColliderList::ReadArchive(TVirtualReader& reader) {
  TOwningObjectList::ReadArchive(reader);
  // Bone pointers are not archived; they are restored from each BoneId once the items are read.
  AttachBones();
}

void TSkeletonColliderList::CopyFrom(const TPersistent* source) {
  TOwningObjectList::CopyFrom(source);
  AttachBones();
}

void TSkeletonColliderList::AttachBones() {
  // A list not owned by a skeleton attaches nothing.
  if (!owner_ || !owner_->Is<TSkeleton>()) return;
  auto* skeleton = static_cast<TSkeleton*>(owner_);
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    TSkeletonCollider* collider = ItemAt(i);
    // Other ids take whatever the skeleton's FindBoneById returns for them.
    if (collider->BoneId() != kNoBone) collider->SetBone(skeleton->FindBoneById(collider->BoneId()));
  }
}

void TSkeletonColliderList::AlignAll() {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (ItemAt(i)->AutoAlign()) ItemAt(i)->Align();
}

void TSkeletonColliderList::DetachBone(const TSkeletonBone* bone) noexcept {
  const int32_t count = Count();
  // Called with a freed bone so no collider keeps pointing at it; BoneId is kept, so a later
  // AttachBones can find a bone of that id again.
  for (int32_t i = 0; i < count; ++i)
    if (TSkeletonCollider* collider = ItemAt(i); collider && collider->Bone() == bone) collider->SetBone(nullptr);
}

}  // namespace vx
