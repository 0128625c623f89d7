// Skeleton frames: one pose of a skeleton. For every bone id a frame holds
// a translation and a rotation (Euler angles or a quaternion, as its
// RotationForm says) and computes from them each bone's local matrix.
//
// Frame record: version 1, the name, the positions, the Euler angles, the
// quaternions, the rotation form. Version 0 records end after the Euler
// angles; the quaternions and the form then keep their values.
//
// A frame does not remove itself from the list that holds it: the list
// detaches each frame just before freeing it, so each is freed once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/OwnedObjectList.h"
#include "mesh/VectorLists.h"
#include "platform/VectorTypes.h"

namespace vx {

class TSkeletonFrameList;

// How a frame holds its rotations. A stored form keeps its low 8 bits;
// values other than these build no local matrices.
enum class TSkeletonFrameTransform : uint8_t {
  rfEulerAngles = 0,  // Rotations: angles about X, Y and Z in radians
  rfQuaternions = 1,  // Quaternions
};

class TSkeletonFrame : public TPersistentObject {
  VX_CLASS(TSkeletonFrame)
public:
  TSkeletonFrame() = default;
  // Owned: appended to owner when it is not null.
  explicit TSkeletonFrame(TSkeletonFrameList* owner);
  ~TSkeletonFrame() override = default;

  TSkeletonFrameList* Owner() const noexcept { return owner_; }
  void SetOwner(TSkeletonFrameList* owner) noexcept { owner_ = owner; }

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Item i belongs to the bone whose Id is i. Changing the lists directly
  // keeps the local matrices built before: DropLocalMatrices afterwards.
  TAffineVectorList& Positions() noexcept { return positions_; }
  const TAffineVectorList& Positions() const noexcept { return positions_; }
  TAffineVectorList& Rotations() noexcept { return rotations_; }
  const TAffineVectorList& Rotations() const noexcept { return rotations_; }
  TQuaternionList& Quaternions() noexcept { return quaternions_; }
  const TQuaternionList& Quaternions() const noexcept { return quaternions_; }
  TSkeletonFrameTransform RotationForm() const noexcept { return rotationForm_; }
  void SetRotationForm(TSkeletonFrameTransform form) noexcept { rotationForm_ = form; }

  // The local matrix of every bone id, built on first use and kept until
  // DropLocalMatrices: rotation about X, then Y, then Z (Euler form; a zero
  // or NaN angle is skipped) or the normalised quaternion's rotation, then
  // the position as translation (row 3). A bone without a position item is
  // not moved. Null for a rotation form that is neither of the two.
  const std::vector<TMatrix>* GetLocalMatrices();
  void DropLocalMatrices() noexcept;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

private:
  TSkeletonFrameList* owner_ = nullptr;
  std::string name_;
  TAffineVectorList positions_;
  TAffineVectorList rotations_;
  TQuaternionList quaternions_;
  TSkeletonFrameTransform rotationForm_ = TSkeletonFrameTransform::rfEulerAngles;
  std::unique_ptr<std::vector<TMatrix>> localMatrices_;
};

// The frames of a skeleton; owns them. Its archive is the plain object-list
// archive; reading refuses entries that are not frames.
class TSkeletonFrameList : public TOwningObjectList<TSkeletonFrame, TSkeletonFrameList> {
  VX_CLASS(TSkeletonFrameList)
public:
  explicit TSkeletonFrameList(TPersistentObject* owner = nullptr) noexcept : owner_(owner) {}
  ~TSkeletonFrameList() override;

  TPersistentObject* Owner() const noexcept { return owner_; }

  static std::unique_ptr<TSkeletonFrame> CopyOfItem(const TSkeletonFrame& frame) {
    return frame.CloneAs<TSkeletonFrame>();
  }

private:
  TPersistentObject* owner_;
};

}  // namespace vx
