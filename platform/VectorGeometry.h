// The vector maths of the 3D platform.
//
// Conventions: row vectors, so a point p is transformed as p * M and the
// translation sits in the first three elements of row 3. Every result is
// stored as 32-bit floats. Single operations (a sum, a product) round once
// to float; multi-term sums (dot products, transforms, matrix products, the
// quaternion product) are accumulated in double and rounded once when
// stored. Angle conversions that have to hit exact values (90 degrees) are
// done in single precision, as written at each routine.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/VectorTypes.h"

namespace vx {

// The platform's small-number constant.
inline constexpr float cEpsilon = 1.0e-30f;
// Radians to degrees and back, as 32-bit constants.
inline constexpr float cRadToDeg = 57.29578f;
inline constexpr float cDegToRad = 0.017453292f;

inline constexpr TAffineVector XVector{1, 0, 0};
inline constexpr TAffineVector YVector{0, 1, 0};
inline constexpr TAffineVector ZVector{0, 0, 1};

// Single-precision products: float(pi / 2) * cRadToDeg is exactly 90.
constexpr float RadToDeg(float radians) noexcept { return radians * cRadToDeg; }
constexpr float DegToRad(float degrees) noexcept { return degrees * cDegToRad; }

// Sine and cosine of an angle in radians, computed in double.
void SinCos(float radians, float& sine, float& cosine) noexcept;

// ------------------------------------------------------------ affine vectors

constexpr TAffineVector VectorAdd(const TAffineVector& a, const TAffineVector& b) noexcept {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr TAffineVector VectorSubtract(const TAffineVector& a, const TAffineVector& b) noexcept {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr TAffineVector VectorScale(const TAffineVector& v, float factor) noexcept {
  return {v.x * factor, v.y * factor, v.z * factor};
}
// a + t (b - a), each step in single precision: t = 1 need not give b.
constexpr float Lerp(float a, float b, float t) noexcept { return a + t * (b - a); }
constexpr TAffineVector VectorLerp(const TAffineVector& a, const TAffineVector& b, float t) noexcept {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
constexpr TVector VectorLerp(const TVector& a, const TVector& b, float t) noexcept {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}
constexpr TTexPoint TexPointLerp(const TTexPoint& a, const TTexPoint& b, float t) noexcept {
  return {Lerp(a.s, b.s, t), Lerp(a.t, b.t, t)};
}
// Exact equality of x, y and z (0 equals -0).
constexpr bool VectorsEqual3(const TAffineVector& a, const TAffineVector& b) noexcept {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

float VectorDotProduct(const TAffineVector& a, const TAffineVector& b) noexcept;
// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline TAffineVector VectorCrossProduct(const TAffineVector& a, const TAffineVector& b) noexcept {
  return {float(double(a.y) * b.z - double(a.z) * b.y),  //
          float(double(a.z) * b.x - double(a.x) * b.z),  //
          float(double(a.x) * b.y - double(a.y) * b.x)};
}
// x^2 + y^2 + z^2 as a 32-bit float.
inline float VectorNorm(const TAffineVector& v) noexcept {
  return float(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}
// Scales v to unit length: with s = VectorNorm(v) > 0, each component is
// multiplied by the 32-bit value 1 / sqrt(s). A vector with s = 0 is left
// unchanged.
inline void NormalizeVector(TAffineVector& v) noexcept {
  const float s = VectorNorm(v);
  if (s > 0) {
    const float k = float(1.0 / std::sqrt(double(s)));
    v.x *= k;
    v.y *= k;
    v.z *= k;
  }
}
inline TAffineVector VectorNormalize(const TAffineVector& v) noexcept {
  TAffineVector r = v;
  NormalizeVector(r);
  return r;
}

// Every value := factor * value.
void ScaleFloats(float* values, int64_t count, float factor) noexcept;

// Turns v about the coordinate axis 0 (x), 1 (y) or 2 (z) by an angle in
// radians: about x, (x, c y + s z, c z - s y); about y, (c x - s z, y,
// s x + c z); about z, (c x + s y, c y - s x, z).
TAffineVector RotateVectorAboutAxis(const TAffineVector& v, int axis, float radians) noexcept;

// ------------------------------------------------------------------ matrices

// Rotations by an angle in radians (c = cos, s = sin):
//   X: (1, 0, 0, 0), (0, c, s, 0), (0, -s, c, 0), (0, 0, 0, 1)
//   Y: (c, 0, -s, 0), (0, 1, 0, 0), (s, 0, c, 0), (0, 0, 0, 1)
//   Z: (c, s, 0, 0), (-s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)
TMatrix RotationMatrixX(float radians) noexcept;
TMatrix RotationMatrixY(float radians) noexcept;
TMatrix RotationMatrixZ(float radians) noexcept;

// (A B)(i, j) = sum over k of A(i, k) B(k, j).
TMatrix MatrixMultiply4(const TMatrix& a, const TMatrix& b) noexcept;
// The upper-left 3x3 part.
TAffineMatrix AffineMatrixOf(const TMatrix& m) noexcept;

// The determinant, expanded along row 0 over 3x3 minors, as a 32-bit float.
float MatrixDeterminant(const TMatrix& m) noexcept;
// The inverse as the adjugate divided by det (held as a 32-bit float);
// the identity when |det| < 1e-40 (a subnormal float: flush-to-zero would
// change which matrices count as singular).
TMatrix InvertMatrix4(const TMatrix& m) noexcept;

// (x, y, z, 1) * M, keeping x, y, z; nothing is divided by a w.
TAffineVector TransformPoint3(const TAffineVector& v, const TMatrix& m) noexcept;
// v * M on all four components.
TVector TransformVector4(const TVector& v, const TMatrix& m) noexcept;
// v * N for a 3x3 matrix.
TAffineVector TransformDirection3(const TAffineVector& v, const TAffineMatrix& n) noexcept;

// --------------------------------------------------------------- quaternions

constexpr TQuaternion QuaternionNegate(const TQuaternion& q) noexcept { return {-q.x, -q.y, -q.z, -q.w}; }

// The Hamilton product with p on the left:
//   x = pw qx + qw px + py qz - pz qy    y = pw qy + qw py + pz qx - px qz
//   z = pw qz + qw pz + px qy - py qx    w = pw qw - px qx - py qy - pz qz
// Not normalised.
TQuaternion QuaternionMultiply(const TQuaternion& p, const TQuaternion& q) noexcept;

// m := the four-component length as a 32-bit float; when m > cEpsilon every
// component is multiplied by the 32-bit value 1 / m, otherwise q becomes the
// identity.
void NormalizeQuaternion(TQuaternion& q) noexcept;

// Great-arc interpolation of a (t = 0) and b (t = 1), taking the shorter arc
// (b is negated when the four-term dot product, kept in double, is
// negative). The angle is atan2(sqrt(1 - c^2), c); when 1 - c <= cEpsilon the
// weights are linear. The result is normalised.
TQuaternion QuaternionSlerp(const TQuaternion& a, const TQuaternion& b, float t) noexcept;

// The rotation by an angle in degrees about a unit axis:
// (axis sin h, cos h) with h = (degrees * 0.5) * cDegToRad.
TQuaternion QuaternionFromAxisAngle(const TAffineVector& axis, float degrees) noexcept;

// The rotation of an angle triple in degrees (about X, then Y, then Z):
// Qz (Qy Qx). At Y = +-90 exactly, the slerp at 0.5 of the triples with Y
// moved by -0.001 and +0.001 degrees instead.
TQuaternion QuaternionFromEulerDegrees(const TAffineVector& degrees) noexcept;
// The same for a triple in radians, each angle turned into degrees in single
// precision first.
TQuaternion QuaternionFromEuler(const TAffineVector& radians) noexcept;

// The rotation matrix of q, normalised first (a copy; q is not changed):
//   (1 - 2(yy + zz), 2(xy + zw), 2(xz - yw), 0)
//   (2(xy - zw), 1 - 2(xx + zz), 2(yz + xw), 0)
//   (2(xz + yw), 2(yz - xw), 1 - 2(xx + yy), 0)
//   (0, 0, 0, 1)
TMatrix QuaternionToMatrix(const TQuaternion& q) noexcept;

// The rotation angles (about X, Y and Z, in radians) of the upper 3x3 part
// of m, whose rows are first made unit length and orthogonal:
// ry = asin(-r0.z); when cos(ry) != 0, rx = atan2(r1.z, r2.z) and
// rz = atan2(r0.y, r0.x); otherwise rx = atan2(r1.x, r1.y) and rz = 0.
// So m = RotationMatrixX(rx) RotationMatrixY(ry) RotationMatrixZ(rz) for a
// rotation m.
TAffineVector MatrixToEulerAngles(const TMatrix& m) noexcept;

// Interpolates two rotation angle triples (radians): equal triples give p;
// otherwise both become quaternions, are slerped at t, and the angles are
// read back from the rotation matrix of the result.
TAffineVector InterpolateEulerAngles(const TAffineVector& p, const TAffineVector& q, float t) noexcept;

}  // namespace vx
