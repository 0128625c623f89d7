/*
 * Implements the vector, matrix and quaternion routines declared in the header, forming multi-term
 * sums in double and rounding each stored component to float once. Matrices are row-vector 4x4
 * arrays, and one 3x3 minor routine feeds both the determinant and the adjugate inverse. Euler
 * triples become quaternions by composing three axis-angle quaternions. They come back through a
 * quaternion's rotation matrix, whose rows are re-orthonormalised before the angles are read.
 * InterpolateEulerAngles chains these conversions around a slerp; no state is shared between
 * calls.
 */
#include "platform/VectorGeometry.h"

#include <algorithm>
#include <cmath>

namespace vx {

void SinCos(float radians, float& sine, float& cosine) noexcept {
  // The float angle widens exactly to double, so each result is the double sine or cosine rounded
  // once to float.
  sine = float(std::sin(double(radians)));
  cosine = float(std::cos(double(radians)));
}

// ------------------------------------------------------------ affine vectors

namespace {
double Dot3(const TAffineVector& a, const TAffineVector& b) noexcept {
  // Float times float is exact in double, so only the two additions round before the caller's
  // single rounding to float.
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}
}  // namespace

float VectorDotProduct(const TAffineVector& a, const TAffineVector& b) noexcept { return float(Dot3(a, b)); }

// A count of zero or less leaves values untouched; values must point to at least count floats.
void ScaleFloats(float* values, int64_t count, float factor) noexcept {
  for (int64_t i = 0; i < count; ++i) values[i] *= factor;
}

// Any axis other than 0 or 1, negative values included, turns about z. The unchanged component is
// copied from v without a round trip. Example: axis 2 and v = (1, 0, 0) give (c, -s, 0).
TAffineVector RotateVectorAboutAxis(const TAffineVector& v, int axis, float radians) noexcept {
  float s, c;
  SinCos(radians, s, c);
  const double x = v.x, y = v.y, z = v.z;
  switch (axis) {
    case 0: return {v.x, float(c * y + s * z), float(c * z - s * y)};
    case 1: return {float(c * x - s * z), v.y, float(s * x + c * z)};
    default: return {float(c * x + s * y), float(c * y - s * x), v.z};
  }
}

// ------------------------------------------------------------------ matrices

TMatrix RotationMatrixX(float radians) noexcept {
  float s, c;
  SinCos(radians, s, c);
  // With p * M, each of these matrices turns the opposite way to RotateVectorAboutAxis by the same
  // angle: (0, 1, 0) times this gives row 1, (0, c, s), while RotateVectorAboutAxis about x gives
  // (0, c, -s).
  return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}

TMatrix RotationMatrixY(float radians) noexcept {
  float s, c;
  SinCos(radians, s, c);
  return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

TMatrix RotationMatrixZ(float radians) noexcept {
  float s, c;
  SinCos(radians, s, c);
  return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

TMatrix MatrixMultiply4(const TMatrix& a, const TMatrix& b) noexcept {
  TMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      // Each entry is row i of a against column j of b, summed in double and rounded once; since p
      // * (a b) = (p a) b, a acts first on a row vector.
      for (int k = 0; k < 4; ++k) sum += double(a[i][k]) * b[k][j];
      r[i][j] = float(sum);
    }
  return r;
}

TAffineMatrix AffineMatrixOf(const TMatrix& m) noexcept {
  TAffineMatrix r;
  // The w column and row 3, which holds the translation, are dropped.
  for (int i = 0; i < 3; ++i) r[i] = {m[i].x, m[i].y, m[i].z};
  return r;
}

namespace {
// The determinant of the 3x3 matrix left when row r and column c are struck
// out of m.
double Minor3(const TMatrix& m, int r, int c) noexcept {
  // Example: r = 0, c = 2 leaves rows {1, 2, 3} and columns {0, 1, 3}.
  int rows[3], cols[3];
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != r) rows[k++] = i;
  for (int j = 0, k = 0; j < 4; ++j)
    if (j != c) cols[k++] = j;
  auto at = [&](int i, int j) { return double(m[rows[i]][cols[j]]); };
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
         at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}
}  // namespace

float MatrixDeterminant(const TMatrix& m) noexcept {
  double det = 0;
  // The signs alternate +, -, +, - across columns 0 to 3, and the sum stays in double until the
  // return.
  for (int j = 0; j < 4; ++j) det += ((j & 1) ? -1.0 : 1.0) * double(m[0][j]) * Minor3(m, 0, j);
  return float(det);
}

TMatrix InvertMatrix4(const TMatrix& m) noexcept {
  const float det = MatrixDeterminant(m);
  // The test is on the float determinant, so a determinant that rounds below 1e-40 in float also
  // yields the identity instead of a division.
  if (std::fabs(det) < 1.0e-40f) return IdentityHmgMatrix;
  TMatrix r;
  // The adjugate is the transposed matrix of cofactors.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The checkerboard sign (-1)^(i + j) turns the minor into a cofactor, rounded to float
      // before the division.
      const float cofactor = float((((i + j) & 1) ? -1.0 : 1.0) * Minor3(m, i, j));
      r[j][i] = cofactor / det;  // 1 / det may overflow a float
    }
  return r;
}

TAffineVector TransformPoint3(const TAffineVector& v, const TMatrix& m) noexcept {
  const double x = v.x, y = v.y, z = v.z;
  // The implicit w = 1 adds row 3 in full, so the origin maps to (m[3].x, m[3].y, m[3].z); the w
  // column is ignored.
  return {float(x * m[0].x + y * m[1].x + z * m[2].x + m[3].x),  //
          float(x * m[0].y + y * m[1].y + z * m[2].y + m[3].y),  //
          float(x * m[0].z + y * m[1].z + z * m[2].z + m[3].z)};
}

TVector TransformVector4(const TVector& v, const TMatrix& m) noexcept {
  const double x = v.x, y = v.y, z = v.z, w = v.w;
  return {float(x * m[0].x + y * m[1].x + z * m[2].x + w * m[3].x),  //
          float(x * m[0].y + y * m[1].y + z * m[2].y + w * m[3].y),  //
          float(x * m[0].z + y * m[1].z + z * m[2].z + w * m[3].z),  //
          float(x * m[0].w + y * m[1].w + z * m[2].w + w * m[3].w)};
}

TAffineVector TransformDirection3(const TAffineVector& v, const TAffineMatrix& n) noexcept {
  const double x = v.x, y = v.y, z = v.z;
  // No translation term enters, so the result depends only on the 3x3 rows.
  return {float(x * n[0].x + y * n[1].x + z * n[2].x),  //
          float(x * n[0].y + y * n[1].y + z * n[2].y),  //
          float(x * n[0].z + y * n[1].z + z * n[2].z)};
}

// --------------------------------------------------------------- quaternions

TQuaternion QuaternionMultiply(const TQuaternion& p, const TQuaternion& q) noexcept {
  const double px = p.x, py = p.y, pz = p.z, pw = p.w;
  const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
  // For rotation quaternions the product turns by q first and then by p, which is why the Euler
  // composition below puts qx innermost.
  return {float(pw * qx + qw * px + py * qz - pz * qy),  //
          float(pw * qy + qw * py + pz * qx - px * qz),  //
          float(pw * qz + qw * pz + px * qy - py * qx),  //
          float(pw * qw - px * qx - py * qy - pz * qz)};
}

void NormalizeQuaternion(TQuaternion& q) noexcept {
  const double squares = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
  const float m = float(std::sqrt(squares));
  // A length of zero, or one at or below 1e-30, counts as degenerate: such a quaternion, (0, 0, 0,
  // 0) included, becomes the identity instead of being divided.
  if (m > cEpsilon) {
    const float k = float(1.0 / double(m));
    q.x *= k;
    q.y *= k;
    q.z *= k;
    q.w *= k;
  } else {
    q = IdentityQuaternion;
  }
}

TQuaternion QuaternionSlerp(const TQuaternion& a, const TQuaternion& b, float t) noexcept {
  double c = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
  TQuaternion far = b;
  // q and -q are the same rotation; flipping b when the dot product is negative makes the blend
  // follow the shorter arc.
  if (c < 0) {
    c = -c;
    far = QuaternionNegate(b);
  }
  double s0, s1;
  // Doubles just below 1 lie about 1e-16 apart, so this branch runs whenever c < 1. The linear
  // weights apply only when c >= 1, as with identical unit inputs, where s0 = 1 - t and s1 = t
  // return a.
  if (1.0 - c > double(cEpsilon)) {
    // c lies in [0, 1) here, so the angle is in (0, pi/2], its sine is positive and both divisions
    // are defined.
    const double angle = std::atan2(std::sqrt(1.0 - c * c), c);
    const double sine = std::sin(angle);
    s0 = std::sin((1.0 - t) * angle) / sine;
    s1 = std::sin(double(t) * angle) / sine;
  } else {
    s0 = 1.0 - t;
    s1 = t;
  }
  TQuaternion r{float(s0 * a.x + s1 * far.x), float(s0 * a.y + s1 * far.y),  //
                float(s0 * a.z + s1 * far.z), float(s0 * a.w + s1 * far.w)};
  NormalizeQuaternion(r);
  return r;
}

TQuaternion QuaternionFromAxisAngle(const TAffineVector& axis, float degrees) noexcept {
  // Halving happens before the conversion, in float: 90 degrees gives 45 * cDegToRad, about pi/4.
  const float half = (degrees * 0.5f) * cDegToRad;
  float s, c;
  SinCos(half, s, c);
  // The axis is not normalised here, so a non-unit axis gives a non-unit quaternion.
  return {axis.x * s, axis.y * s, axis.z * s, c};
}

namespace {
bool IsRightAngle(float degrees) noexcept {
  // cEpsilon is far below the float spacing near 90 (about 7.6e-6), so only exactly +90 or -90
  // match.
  return std::fabs(double(degrees) - 90.0) < double(cEpsilon) || std::fabs(double(degrees) + 90.0) < double(cEpsilon);
}
}  // namespace

TQuaternion QuaternionFromEulerDegrees(const TAffineVector& degrees) noexcept {
  if (IsRightAngle(degrees.y)) {
    // Straight up or down the triple's rotation is ambiguous: blend the two
    // neighbouring rotations instead.
    const TQuaternion below = QuaternionFromEulerDegrees({degrees.x, degrees.y - 0.001f, degrees.z});
    // Neither neighbour is a right angle, so the recursion stops after one level.
    const TQuaternion above = QuaternionFromEulerDegrees({degrees.x, degrees.y + 0.001f, degrees.z});
    return QuaternionSlerp(below, above, 0.5f);
  }
  const TQuaternion qx = QuaternionFromAxisAngle(XVector, degrees.x);
  const TQuaternion qy = QuaternionFromAxisAngle(YVector, degrees.y);
  const TQuaternion qz = QuaternionFromAxisAngle(ZVector, degrees.z);
  return QuaternionMultiply(qz, QuaternionMultiply(qy, qx));
}

TQuaternion QuaternionFromEuler(const TAffineVector& radians) noexcept {
  // Converting in float maps float(pi / 2) to exactly 90, which lets a radian right angle reach
  // the blended branch.
  return QuaternionFromEulerDegrees({RadToDeg(radians.x), RadToDeg(radians.y), RadToDeg(radians.z)});
}

TMatrix QuaternionToMatrix(const TQuaternion& q) noexcept {
  TQuaternion n = q;
  // Normalising a copy means a zero quaternion yields the identity matrix and any scaled
  // quaternion yields a pure rotation.
  NormalizeQuaternion(n);
  const double x = n.x, y = n.y, z = n.z, w = n.w;
  const double xx = x * x, yy = y * y, zz = z * z;
  const double xy = x * y, xz = x * z, yz = y * z;
  const double xw = x * w, yw = y * w, zw = z * w;
  TMatrix m = IdentityHmgMatrix;
  m[0] = {float(1 - 2 * (yy + zz)), float(2 * (xy + zw)), float(2 * (xz - yw)), 0};
  m[1] = {float(2 * (xy - zw)), float(1 - 2 * (xx + zz)), float(2 * (yz + xw)), 0};
  m[2] = {float(2 * (xz + yw)), float(2 * (yz - xw)), float(1 - 2 * (xx + yy)), 0};
  return m;
}

namespace {
// Gram-Schmidt on the rows of the upper 3x3 part: unit length, each row
// orthogonal to the ones before it.
TAffineMatrix OrthonormalRows(const TMatrix& m) noexcept {
  TAffineMatrix r = AffineMatrixOf(m);
  NormalizeVector(r[0]);
  r[1] = VectorSubtract(r[1], VectorScale(r[0], VectorDotProduct(r[0], r[1])));
  NormalizeVector(r[1]);
  // Row 2 loses its components along rows 0 and 1 in turn, each already corrected; a row that
  // becomes zero stays zero, since NormalizeVector leaves zero vectors unchanged.
  r[2] = VectorSubtract(r[2], VectorScale(r[0], VectorDotProduct(r[0], r[2])));
  r[2] = VectorSubtract(r[2], VectorScale(r[1], VectorDotProduct(r[1], r[2])));
  NormalizeVector(r[2]);
  return r;
}
}  // namespace

TAffineVector MatrixToEulerAngles(const TMatrix& m) noexcept {
  const TAffineMatrix r = OrthonormalRows(m);
  // Rounding can leave |r0.z| a hair above 1, outside the arcsine's domain.
  const double ry = std::asin(std::clamp(-double(r[0].z), -1.0, 1.0));
  if (std::cos(ry) != 0) {
    // Example: the identity gives rx = atan2(0, 1) and rz = atan2(0, 1), so all three angles are
    // zero.
    return {float(std::atan2(double(r[1].z), double(r[2].z))), float(ry),
            float(std::atan2(double(r[0].y), double(r[0].x)))};
  }
  return {float(std::atan2(double(r[1].x), double(r[1].y))), float(ry), 0};
}

TAffineVector InterpolateEulerAngles(const TAffineVector& p, const TAffineVector& q, float t) noexcept {
  // Equal triples return p exactly, whatever t is, skipping a quaternion and matrix round trip
  // that would round each angle.
  if (VectorsEqual3(p, q)) return p;
  const TQuaternion blend = QuaternionSlerp(QuaternionFromEuler(p), QuaternionFromEuler(q), t);
  return MatrixToEulerAngles(QuaternionToMatrix(blend));
}

}  // namespace vx
