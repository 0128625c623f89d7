// Morph targets and the morphable mesh object.
//
// A morph target is an alternative shape of a mesh object: vertex positions
// and normals for the same vertices. A morphable mesh object takes the shape
// of one target (MorphTo) or a shape between two (Lerp) by overwriting its
// own vertices and normals; faces, texture coordinates, colours and face
// groups stay as they are.
//
// Records (each after its base class's part):
//   TMeshMorphTarget      the base mesh object part, version 0
//   TMorphableMeshObject  the mesh object part, version 0, the target list
//                         (the object-list archive of morph targets)
#pragma once

#include <cstdint>
#include <memory>

#include "mesh/MeshObject.h"
#include "mesh/OwnedObjectList.h"

namespace vx {

class TMeshMorphTargetList;
class TMorphableMeshObject;

class TMeshMorphTarget : public TBaseMeshObject {
  VX_CLASS(TMeshMorphTarget)
public:
  TMeshMorphTarget() = default;
  // Owned: appended to owner (so it gets the next target number) when the
  // owner is not null.
  explicit TMeshMorphTarget(TMeshMorphTargetList* owner);
  // Removes the target from its owner list, when it has one.
  ~TMeshMorphTarget() override;

  TMeshMorphTargetList* Owner() const noexcept { return owner_; }
  void SetOwner(TMeshMorphTargetList* owner) noexcept { owner_ = owner; }

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

private:
  TMeshMorphTargetList* owner_ = nullptr;
};

// The targets of a morphable mesh object, in target-number order. Owns its
// targets; reading refuses entries that are not morph targets.
class TMeshMorphTargetList : public TOwningObjectList<TMeshMorphTarget, TMeshMorphTargetList> {
  VX_CLASS(TMeshMorphTargetList)
public:
  explicit TMeshMorphTargetList(TMorphableMeshObject* owner = nullptr) noexcept : owner_(owner) {}
  ~TMeshMorphTargetList() override;

  TMorphableMeshObject* Owner() const noexcept { return owner_; }

  static std::unique_ptr<TMeshMorphTarget> CopyOfItem(const TMeshMorphTarget& target) {
    return target.CloneAs<TMeshMorphTarget>();
  }

  // Every target's OffsetBy (delta), in list order.
  void Translate(const TAffineVector& delta);

private:
  TMorphableMeshObject* owner_;
};

class TMorphableMeshObject : public TMeshObject {
  VX_CLASS(TMorphableMeshObject)
public:
  TMorphableMeshObject();
  explicit TMorphableMeshObject(TMeshObjectList* owner) : TMorphableMeshObject() { AttachTo(owner); }
  ~TMorphableMeshObject() override;

  TMeshMorphTargetList& MorphTargets() noexcept { return *morphTargets_; }
  const TMeshMorphTargetList& MorphTargets() const noexcept { return *morphTargets_; }

  void WriteArchive(TVirtualWriter& writer) const override;
  // Refuses, as EReadError, a target whose vertices the face groups index
  // beyond, as it refuses such indices into the object's own vertices.
  void ReadArchive(TVirtualReader& reader) override;

  // The mesh object's Clear, then every target freed.
  void Clear() override;
  // Moves the object's vertices and every target's by delta; the vertex
  // buffer is marked for a new upload.
  void OffsetBy(const TAffineVector& delta) override;

  // Vertices and normals := copies of target i's lists, each only when the
  // target's list is not empty. Number 0 on an object without targets does
  // nothing; any other number outside the list raises EListError.
  virtual void MorphTo(int32_t index);
  // t = 0 and t = 1 exactly: MorphTo (i1) and MorphTo (i2). Otherwise
  // vertices := a + (b - a) t and normals := the same, normalised, a and b
  // being targets i1 and i2, each list only when a's is not empty. Numbers
  // outside the list, or a target b with fewer items than a, raise
  // EListError before anything changes.
  virtual void Lerp(int32_t index1, int32_t index2, float t);

private:
  void ValidateTargets() const;

  std::unique_ptr<TMeshMorphTargetList> morphTargets_;
};

}  // namespace vx
