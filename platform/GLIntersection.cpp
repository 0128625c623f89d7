/*
 * Tests a ray against a triangle with the Möller–Trumbore method, using small vector helpers that
 * work in double precision so that float inputs keep their accuracy in the determinant and the
 * barycentric weights. Sphere sweeps are passed on to an octree when one is given.
 */
#include "platform/GLIntersection.h"

#include <cmath>

namespace vx {

namespace {
struct TVec3d {
  double x, y, z;
};
TVec3d Sub(const TAffineVector& a, const TAffineVector& b) { return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
TVec3d Cross(const TVec3d& a, const TVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const TVec3d& a, const TVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const TVec3d& a) { return std::sqrt(Dot(a, a)); }
}  // namespace

bool RayTriangleIntersect(const TVector& rayStart, const TVector& rayVector, const TAffineVector& p1,
                          const TAffineVector& p2, const TAffineVector& p3, TVector* hitPoint,
                          TVector* hitNormal) noexcept {
  const TVec3d direction{rayVector.x, rayVector.y, rayVector.z};
  const TVec3d edge1 = Sub(p2, p1), edge2 = Sub(p3, p1);
  const TVec3d p = Cross(direction, edge2);
  // det is edge1 · (direction × edge2); it is zero when the ray runs parallel to the plane or the
  // edges are parallel. The bound below grows with the three lengths, so scaling the triangle by 2
  // multiplies both det and the bound by 4.
  const double det = Dot(edge1, p);
  // Parallel to the plane, or no area (relative to the sizes involved).
  if (std::fabs(det) <= 1e-12 * Length(direction) * Length(edge1) * Length(edge2)) return false;
  const double inverse = 1.0 / det;
  const TVec3d toStart = Sub({rayStart.x, rayStart.y, rayStart.z}, p1);
  // u is the barycentric weight of p2. It is checked before v is computed, so a miss can return
  // early.
  const double u = Dot(toStart, p) * inverse;
  if (u < 0 || u > 1) return false;
  const TVec3d q = Cross(toStart, edge1);
  const double v = Dot(direction, q) * inverse;
  // v is the weight of p3; u + v > 1 puts the point beyond the edge p2–p3. The values 0 and 1
  // themselves pass, which is why edges and corners count as hits.
  if (v < 0 || u + v > 1) return false;
  // t is measured in units of rayVector, not in length units; t < 0 means the triangle lies behind
  // rayStart.
  const double t = Dot(edge2, q) * inverse;
  if (t < 0) return false;
  if (hitPoint)
    *hitPoint = {float(rayStart.x + t * direction.x), float(rayStart.y + t * direction.y),
                 float(rayStart.z + t * direction.z), 1};
  if (hitNormal) {
    // edge1 × edge2 cannot be zero here: parallel edges give det 0, which was rejected above, so
    // dividing by its length is fine.
    const TVec3d n = Cross(edge1, edge2);
    const double length = Length(n);
    *hitNormal = {float(n.x / length), float(n.y / length), float(n.z / length), 0};
  }
  return true;
}

bool OctreeSphereSweep(TGLOctree* octree, const TVector& rayStart, const TVector& rayVector, float velocity,
                       float radius, TVector* hitPoint, TVector* hitNormal) {
  // The short-circuit leaves hitPoint and hitNormal untouched when there is no octree.
  return octree && octree->SphereSweepIntersect(rayStart, rayVector, velocity, radius, hitPoint, hitNormal);
}

}  // namespace vx
