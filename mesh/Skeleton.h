// STAND-IN — the skeleton of a mesh scene object until the skeleton classes
// (frames, bones, colliders) are built. A mesh owns one from its
// construction on and clears it at every load and copy; this stand-in holds
// nothing, so clearing and copying it do nothing.
//
// When the skeleton is built: replace this file with the real class and
// make its CopyFrom a deep copy followed by the root bones' pose update.
#pragma once

namespace vx {

class TGLBaseMesh;

class TSkeleton {
public:
  explicit TSkeleton(TGLBaseMesh* owner) noexcept : owner_(owner) {}
  TSkeleton(const TSkeleton&) = delete;
  TSkeleton& operator=(const TSkeleton&) = delete;

  TGLBaseMesh* Owner() const noexcept { return owner_; }

  void Clear() noexcept {}
  void CopyFrom(const TSkeleton&) noexcept {}

private:
  TGLBaseMesh* owner_;
};

}  // namespace vx
