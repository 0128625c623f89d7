/*
 * Implements morph targets, their owning list, and the morphable object that copies or blends
 * target vertices and normals into its own. Each record writes its base part, then a version; the
 * morphable object adds its target list and validates targets after reading. Morphing clears the
 * matching valid-buffer bits so the lists are uploaded again.
 */
#include "mesh/MorphableMeshObject.h"

#include <string>

#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TMeshMorphTarget, TBaseMeshObject)
VX_DEFINE_CLASS(TMeshMorphTargetList, TPersistentObjectList)
VX_DEFINE_CLASS(TMorphableMeshObject, TMeshObject)

namespace {
// Version numbers written after each base part; reading raises on any other value.
constexpr int32_t kMorphTargetVersion = 0;
constexpr int32_t kMorphableVersion = 0;
}  // namespace

// ---------------------------------------------------------------- morph target

TMeshMorphTarget::TMeshMorphTarget(TMeshMorphTargetList* owner) : owner_(owner) {
  if (owner) owner->Add(this);
}

TMeshMorphTarget::~TMeshMorphTarget() {
  // The owning list detaches an item before freeing it, so this removal runs only for a target
  // freed on its own.
  if (owner_) owner_->Remove(this);
}

void TMeshMorphTarget::WriteArchive(TVirtualWriter& writer) const {
  TBaseMeshObject::WriteArchive(writer);
  writer.WriteInt(kMorphTargetVersion);
}

void TMeshMorphTarget::ReadArchive(TVirtualReader& reader) {
  TBaseMeshObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != kMorphTargetVersion) RaiseUnknownArchiveVersion(version);
}

// ---------------------------------------------------------------- target list

TMeshMorphTargetList::~TMeshMorphTargetList() { Clear(); }

void TMeshMorphTargetList::Translate(const TAffineVector& delta) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->OffsetBy(delta);
}

// ---------------------------------------------------------------- morphable mesh object

TMorphableMeshObject::TMorphableMeshObject() : morphTargets_(std::make_unique<TMeshMorphTargetList>(this)) {}

TMorphableMeshObject::~TMorphableMeshObject() = default;

void TMorphableMeshObject::WriteArchive(TVirtualWriter& writer) const {
  TMeshObject::WriteArchive(writer);
  writer.WriteInt(kMorphableVersion);
  morphTargets_->WriteArchive(writer);
}

void TMorphableMeshObject::ReadArchive(TVirtualReader& reader) {
  TMeshObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != kMorphableVersion) RaiseUnknownArchiveVersion(version);
  morphTargets_->ReadArchive(reader);
  // Runs after the whole target list is read, so each target's vertex count is known.
  ValidateTargets();
}

// A target with vertices replaces the object's vertices when the object
// morphs to it: the face groups must index inside it as they do inside the
// object's own, or the morphed object could be neither drawn safely, nor
// copied, nor stored and read back.
void TMorphableMeshObject::ValidateTargets() const {
  const int32_t count = morphTargets_->Count();
  for (int32_t i = 0; i < count; ++i) {
    TFaceGroupIndexLimits limits;
    // Only the vertex limit is set; the other limits keep their TFaceGroupIndexLimits defaults.
    limits.vertices = morphTargets_->Get(i)->Vertices().Count();
    try {
      FaceGroups().ValidateIndices(limits);
    } catch (const EReadError& e) {
      // Rethrown with the class name and target number, e.g. "...: morph target 2: " followed by
      // the original message.
      throw EReadError(ClassName() + ": morph target " + std::to_string(i) + ": " + e.what());
    }
  }
}

void TMorphableMeshObject::Clear() {
  TMeshObject::Clear();
  morphTargets_->Clear();
}

void TMorphableMeshObject::OffsetBy(const TAffineVector& delta) {
  TBaseMeshObject::OffsetBy(delta);
  morphTargets_->Translate(delta);
  // Moved vertices need a new upload; the normal bit stays, since translating does not change
  // normals.
  SetValidBuffers(ValidBuffers() & ~uint32_t(VertexBufferBit));
}

void TMorphableMeshObject::MorphTo(int32_t index) {
  // Index 0 with no targets is a no-op; any other index reaches Get, which raises EListError
  // outside the list.
  if (index == 0 && morphTargets_->Count() == 0) return;
  const TMeshMorphTarget& target = *morphTargets_->Get(index);
  // An empty list in the target keeps the object's own; for example, a target with only normals
  // leaves the vertices untouched.
  if (target.Vertices().Count() > 0) {
    Vertices().CopyFrom(&target.Vertices());
    SetValidBuffers(ValidBuffers() & ~uint32_t(VertexBufferBit));
  }
  if (target.Normals().Count() > 0) {
    Normals().CopyFrom(&target.Normals());
    SetValidBuffers(ValidBuffers() & ~uint32_t(NormalBufferBit));
  }
}

void TMorphableMeshObject::Lerp(int32_t index1, int32_t index2, float t) {
  // Exact end values copy whole lists through MorphTo, which also gives index 0 with no targets
  // its no-op.
  if (t == 0) {
    MorphTo(index1);
    return;
  }
  if (t == 1) {
    MorphTo(index2);
    return;
  }
  const TMeshMorphTarget& a = *morphTargets_->Get(index1);
  const TMeshMorphTarget& b = *morphTargets_->Get(index2);
  // b is read at a's item numbers: check both lists before changing either.
  if (b.Vertices().Count() < a.Vertices().Count() || b.Normals().Count() < a.Normals().Count())
    throw EListError(cListIndexError);
  if (a.Vertices().Count() > 0) {
    // A vertex (0,0,0) in a and (2,0,0) in b at t = 0.25 gives (0.5,0,0).
    Vertices().Interpolate(a.Vertices(), b.Vertices(), t);
    SetValidBuffers(ValidBuffers() & ~uint32_t(VertexBufferBit));
  }
  if (a.Normals().Count() > 0) {
    Normals().Interpolate(a.Normals(), b.Normals(), t);
    // Blended unit normals are shorter: (1,0,0) and (0,1,0) at t = 0.5 give (0.5,0.5,0), length
    // about 0.71, which is rescaled to 1.
    Normals().NormalizeItems();
    SetValidBuffers(ValidBuffers() & ~uint32_t(NormalBufferBit));
  }
}

}  // namespace vx
