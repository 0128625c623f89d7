// Ray and sweep tests of the 3D platform.
#pragma once

#include "platform/VectorTypes.h"

namespace vx {

// Whether the ray start + t * rayVector (t >= 0; rayVector need not be of
// unit length) meets the triangle p1, p2, p3, from either side. Points on
// the triangle's edges and corners count as hits; a ray parallel to the
// triangle's plane and a triangle without area are never hit. On a hit the
// outputs given receive the hit point (w 1) and the triangle's unit normal
// (p2 - p1) x (p3 - p1) (w 0); they are left alone otherwise.
bool RayTriangleIntersect(const TVector& rayStart, const TVector& rayVector, const TAffineVector& p1,
                          const TAffineVector& p2, const TAffineVector& p3, TVector* hitPoint = nullptr,
                          TVector* hitNormal = nullptr) noexcept;

// A spatial index over a mesh's triangles that answers sphere sweeps.
// Nothing in the system builds one; a scene object may be given one.
class TGLOctree {
public:
  virtual ~TGLOctree() = default;
  virtual bool SphereSweepIntersect(const TVector& rayStart, const TVector& rayVector, float velocity, float radius,
                                    TVector* hitPoint, TVector* hitNormal) = 0;
};

// The sweep of a sphere through an octree; without an octree there is
// nothing to hit and the outputs are left alone.
bool OctreeSphereSweep(TGLOctree* octree, const TVector& rayStart, const TVector& rayVector, float velocity,
                       float radius, TVector* hitPoint, TVector* hitNormal);

}  // namespace vx
