/*
 * Vector and matrix helpers for the scene graph and its camera. Each helper takes its inputs as
 * floats, works in double where the rounding matters, and returns floats. The matrices are in the
 * row-vector layout that glLoadMatrixf reads.
 */
#include "platform/SceneGeometry.h"

#include <cmath>

#include "platform/VectorGeometry.h"

namespace vx {

TAffineVector RotateAboutUnitAxis(const TAffineVector& v, const TAffineVector& axis, float radians) noexcept {
  // v cos + (axis x v) sin + axis (axis . v)(1 - cos)
  const double c = std::cos(double(radians)), s = std::sin(double(radians));
  const double ax = axis.x, ay = axis.y, az = axis.z;
  const double dot = ax * v.x + ay * v.y + az * v.z;
  const double cx = ay * v.z - az * v.y, cy = az * v.x - ax * v.z, cz = ax * v.y - ay * v.x;
  return {float(v.x * c + cx * s + ax * dot * (1 - c)),  //
          float(v.y * c + cy * s + ay * dot * (1 - c)),  //
          float(v.z * c + cz * s + az * dot * (1 - c))};
}

TAffineVector AnyPerpendicular(const TAffineVector& v) noexcept {
  // Crosses with an axis far from v. For v = (1, 0, 0), |x| is not below 0.9, so YVector is used
  // instead of the parallel XVector.
  const TAffineVector other = std::fabs(v.x) < 0.9f ? XVector : YVector;
  return VectorNormalize(VectorCrossProduct(v, other));
}

TMatrix LookAtMatrix(const TAffineVector& eye, const TAffineVector& center, const TAffineVector& up) noexcept {
  const TAffineVector forward = VectorNormalize(VectorSubtract(center, eye));
  TAffineVector side = VectorNormalize(VectorCrossProduct(forward, up));
  // A zero side means up lies along the line of sight; any side perpendicular to forward is used
  // instead.
  if (VectorNorm(side) == 0) side = AnyPerpendicular(forward);
  const TAffineVector trueUp = VectorCrossProduct(side, forward);
  TMatrix m = IdentityHmgMatrix;
  // Column i holds side, up and -forward, which is the transposed rotation, so the eye looks down
  // -Z.
  for (int i = 0; i < 3; ++i) m[i] = {side[i], trueUp[i], -forward[i], 0};
  // Moves the eye to the origin. For an eye at (0, 0, 5) looking at the origin, forward is (0, 0,
  // -1) and the z entry is -5.
  m[3] = {-VectorDotProduct(side, eye), -VectorDotProduct(trueUp, eye), VectorDotProduct(forward, eye), 1};
  return m;
}

TMatrix FrustumMatrix(float left, float right, float bottom, float top, float near, float far) noexcept {
  const double l = left, r = right, b = bottom, t = top, n = near, f = far;
  // Every entry not set below stays zero. Row 2's w of -1 puts -z into the clip w for the
  // perspective divide.
  TMatrix m{};
  // For left -1, right 1 and near 1, this gives 2 * 1 / 2 = 1.
  m[0].x = float(2 * n / (r - l));
  m[1].y = float(2 * n / (t - b));
  m[2] = {float((r + l) / (r - l)), float((t + b) / (t - b)), float(-(f + n) / (f - n)), -1};
  m[3].z = float(-2 * f * n / (f - n));
  return m;
}

}  // namespace vx
