/*
 * Builds each bone's local matrix for one skeleton pose from the frame's per-id positions and
 * rotations, and archives the frame. GetLocalMatrices caches its result until DropLocalMatrices,
 * which ReadArchive calls after loading so that the next call rebuilds from the new lists.
 */
#include "mesh/SkeletonFrames.h"

#include "platform/VectorGeometry.h"

namespace vx {

VX_DEFINE_CLASS(TSkeletonFrame, TPersistentObject)
VX_DEFINE_CLASS(TSkeletonFrameList, TPersistentObjectList)

namespace {
constexpr int32_t kFrameVersion = 1;

// Whether an angle turns anything: zero of either sign and NaN do not.
bool Turns(float angle) noexcept { return angle != 0 && angle == angle; }
}  // namespace

TSkeletonFrame::TSkeletonFrame(TSkeletonFrameList* owner) : owner_(owner) {
  if (owner) owner->Add(this);
}

const std::vector<TMatrix>* TSkeletonFrame::GetLocalMatrices() {
  if (localMatrices_) return localMatrices_.get();
  const TAffineVector* positions = positions_.List();
  const int32_t positionCount = positions_.Count();
  auto translate = [&](TMatrix& m, int32_t i) {
    // Bones past the positions stay untranslated; positions past the rotations are unused, since
    // one matrix is built per rotation item.
    if (i < positionCount) m[3] = {positions[i].x, positions[i].y, positions[i].z, 1};
  };
  switch (rotationForm_) {
    case TSkeletonFrameTransform::rfEulerAngles: {
      auto matrices = std::make_unique<std::vector<TMatrix>>(size_t(rotations_.Count()));
      const TAffineVector* angles = rotations_.List();
      for (int32_t i = 0; i < rotations_.Count(); ++i) {
        const TAffineVector& a = angles[i];
        // Row-vector order: a point is turned about X first, then Y, then Z.
        TMatrix m = Turns(a.x) ? RotationMatrixX(a.x) : IdentityHmgMatrix;
        if (Turns(a.y)) m = MatrixMultiply4(m, RotationMatrixY(a.y));
        if (Turns(a.z)) m = MatrixMultiply4(m, RotationMatrixZ(a.z));
        translate(m, i);
        (*matrices)[size_t(i)] = m;
      }
      localMatrices_ = std::move(matrices);
      break;
    }
    case TSkeletonFrameTransform::rfQuaternions: {
      auto matrices = std::make_unique<std::vector<TMatrix>>(size_t(quaternions_.Count()));
      const TQuaternion* turns = quaternions_.List();
      for (int32_t i = 0; i < quaternions_.Count(); ++i) {
        TMatrix m = QuaternionToMatrix(turns[i]);
        translate(m, i);
        (*matrices)[size_t(i)] = m;
      }
      localMatrices_ = std::move(matrices);
      break;
    }
  }
  // A form matching neither case builds nothing: the cache stays empty, null is returned and the
  // next call tries again.
  return localMatrices_.get();
}

void TSkeletonFrame::DropLocalMatrices() noexcept { localMatrices_.reset(); }

void TSkeletonFrame::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  writer.WriteInt(kFrameVersion);
  writer.WriteStr(name_);
  positions_.WriteArchive(writer);
  rotations_.WriteArchive(writer);
  quaternions_.WriteArchive(writer);
  writer.WriteInt(int32_t(rotationForm_));
}

void TSkeletonFrame::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  // Version 0 records end after the Euler angles; the quaternions and form keep this frame's
  // previous values.
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  name_ = reader.ReadStr();
  positions_.ReadArchive(reader);
  rotations_.ReadArchive(reader);
  if (version == 1) {
    quaternions_.ReadArchive(reader);
    rotationForm_ = TSkeletonFrameTransform(uint8_t(reader.ReadInt()));
  }
  // Matrices cached from the previous lists would otherwise be returned.
  DropLocalMatrices();
}

TSkeletonFrameList::~TSkeletonFrameList() { Clear(); }

}  // namespace vx
