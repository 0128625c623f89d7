/*
 * Tests the free functions of the vector geometry library: angle conversion, vector normalization,
 * cross products, interpolation, matrices, quaternions, Euler angle triples and 4×4 inversion.
 * Matrices use the row-vector layout, where a point is multiplied on the left, and quaternions
 * keep w as the last component. Small local helpers compare vectors, quaternions and matrices
 * component by component, and build translation and diagonal matrices. Most tests are tables of
 * inputs with expected results, several at the edges: zero and underflowing lengths, negative
 * zero, the poles of the Euler angles and nearly singular matrices.
 */
#include "platform/VectorGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace vx;

namespace {

constexpr float kHalfPi = float(std::numbers::pi / 2);
// Used as the sine and cosine of 45 degrees, which is the half angle of a quarter turn.
constexpr float kRoot2 = 0.70710677f;  // sqrt(1/2) as a float

void ExpectNear(const TAffineVector& actual, const TAffineVector& expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// EXPECT_FLOAT_EQ allows 4 units in the last place, so these quaternions must match almost bit for
// bit.
void ExpectFloatEq(const TQuaternion& actual, const TQuaternion& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
  EXPECT_FLOAT_EQ(actual.w, expected.w);
}

void ExpectNear(const TMatrix& actual, const TMatrix& expected, float tolerance = 1e-6f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element " << i << j;
}

// The translation goes in row 3, the layout in which a point times the matrix is moved.
TMatrix Translation(float x, float y, float z) {
  TMatrix m = IdentityHmgMatrix;
  m[3] = {x, y, z, 1};
  return m;
}

}  // namespace

// A right angle in radians turns into exactly 90 degrees only when the
// product is rounded to single precision; the rotation interpolation depends
// on hitting that value.
TEST(AngleConversion, RightAngleInSinglePrecisionIsExactlyNinety) {
  EXPECT_EQ(RadToDeg(kHalfPi), 90.0f);
  EXPECT_EQ(RadToDeg(-kHalfPi), -90.0f);
  EXPECT_NE(double(kHalfPi) * double(cRadToDeg), 90.0);
  // DegToRad(180) only needs to land within a few float steps of pi.
  EXPECT_FLOAT_EQ(DegToRad(180), float(std::numbers::pi));
}

// (3, 0, 4) has length 5, giving (0.6, 0, 0.8). Zero and negative zero have no direction and stay
// unchanged. The in-place and the returning forms must agree on every case.
TEST(VectorMaths, NormalizeLeavesZeroVectorsAndScalesOthers) {
  struct Case {
    TAffineVector in, out;
  };
  const std::vector<Case> cases = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, {0, -1, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{-0.0f, 0, 0}, {-0.0f, 0, 0}},
      // The squared length underflows to 0: left as it is.
      {{1e-30f, 0, 0}, {1e-30f, 0, 0}},
  };
  for (const Case& c : cases) {
    TAffineVector v = c.in;
    NormalizeVector(v);
    EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
    EXPECT_EQ(VectorNormalize(c.in), c.out);
  }
}

TEST(VectorMaths, CrossProductIsRightHanded) {
  EXPECT_EQ(VectorCrossProduct(XVector, YVector), ZVector);
  EXPECT_EQ(VectorCrossProduct(YVector, ZVector), XVector);
  EXPECT_EQ(VectorCrossProduct(YVector, XVector), (TAffineVector{0, 0, -1}));
  // Equal inputs are parallel and give the zero vector.
  EXPECT_EQ(VectorCrossProduct(TAffineVector{1, 2, 3}, TAffineVector{1, 2, 3}), (TAffineVector{0, 0, 0}));
}

// a + t (b - a): at t = 1 the step b - a has already lost b's low bits.
TEST(VectorMaths, LerpIsStartPlusScaledDifference) {
  // In float, 1e-8 - 1 rounds to -1, so 1 + 1 × (-1) gives 0 rather than 1e-8. A t of 2 lies past
  // b and extrapolates to 4.
  EXPECT_EQ(Lerp(1.0f, 1e-8f, 1.0f), 0.0f);
  EXPECT_EQ(Lerp(0.0f, 2.0f, 0.5f), 1.0f);
  EXPECT_EQ(Lerp(0.0f, 2.0f, 2.0f), 4.0f);
  EXPECT_EQ(VectorLerp(TAffineVector{0, 0, 0}, TAffineVector{2, 4, 6}, 0.5f), (TAffineVector{1, 2, 3}));
}

// The axis is given by index, 0 for x up to 2 for z, and the angle in radians. Each formula leaves
// the component on the axis unchanged.
TEST(VectorMaths, RotationAboutAxisFollowsTheAxisFormulas) {
  const float a = 0.5f;
  const float c = float(std::cos(0.5)), s = float(std::sin(0.5));
  const TAffineVector v{1, 2, 3};
  ExpectNear(RotateVectorAboutAxis(v, 0, a), {1, c * 2 + s * 3, c * 3 - s * 2});
  ExpectNear(RotateVectorAboutAxis(v, 1, a), {c * 1 - s * 3, 2, s * 1 + c * 3});
  ExpectNear(RotateVectorAboutAxis(v, 2, a), {c * 1 + s * 2, c * 2 - s * 1, 3});
}

// With a point multiplied on the left, RotationMatrixX carries +y toward +z and RotationMatrixZ
// carries +x toward +y, while RotationMatrixY carries +x toward -z.
TEST(Matrices, RotationMatricesTurnTheAxesAsPointsTimesMatrix) {
  const float a = 0.7f;
  const float c = float(std::cos(0.7)), s = float(std::sin(0.7));
  ExpectNear(TransformPoint3(YVector, RotationMatrixX(a)), {0, c, s});
  ExpectNear(TransformPoint3(XVector, RotationMatrixY(a)), {c, 0, -s});
  ExpectNear(TransformPoint3(XVector, RotationMatrixZ(a)), {c, s, 0});
}

// Transforming by the product equals transforming by a and then by b. Multiplying by the identity
// on the left returns a unchanged.
TEST(Matrices, ProductAppliesTheLeftMatrixFirst) {
  const TMatrix a = MatrixMultiply4(RotationMatrixX(0.3f), Translation(1, 2, 3));
  const TMatrix b = RotationMatrixZ(-1.1f);
  const TAffineVector p{0.5f, -2, 4};
  ExpectNear(TransformPoint3(p, MatrixMultiply4(a, b)), TransformPoint3(TransformPoint3(p, a), b), 1e-5f);
  EXPECT_EQ(MatrixMultiply4(IdentityHmgMatrix, a), a);
}

// This is Translation(1, 2, 3) with w entries of 5 and 2 added. The point transform moves (1, 1,
// 1) to (2, 3, 4) without reading them, and the affine direction transform keeps the vector as it
// is. The full 4D transform of (1, 1, 1, 0) gets w = 1 × 5 + 0 + 0 + 0 × 2 = 5 from that fourth
// column.
TEST(Matrices, PointTransformIgnoresTheFourthColumn) {
  TMatrix m = Translation(1, 2, 3);
  m[0].w = 5;
  m[3].w = 2;
  EXPECT_EQ(TransformPoint3(TAffineVector{1, 1, 1}, m), (TAffineVector{2, 3, 4}));
  EXPECT_EQ(TransformDirection3(TAffineVector{1, 1, 1}, AffineMatrixOf(m)), (TAffineVector{1, 1, 1}));
  EXPECT_EQ(TransformVector4(TVector{1, 1, 1, 0}, m), (TVector{1, 1, 1, 5}));
}

TEST(Quaternions, HamiltonProductKeepsTheLeftOperandOnTheLeft) {
  struct Case {
    TQuaternion p, q, product;
  };
  // Components run x, y, z, w, so i, j and k are the pure units, and aboutX and aboutZ are quarter
  // turns about X and Z.
  const TQuaternion i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
  const TQuaternion aboutX{kRoot2, 0, 0, kRoot2}, aboutZ{0, 0, kRoot2, kRoot2};
  // ij = k, but ji = -k and ii = -1. The two quarter-turn products differ in the sign of y, so
  // swapped operands are caught.
  const std::vector<Case> cases = {
      {i, j, k},
      {j, i, QuaternionNegate(k)},
      {i, i, {0, 0, 0, -1}},
      {IdentityQuaternion, aboutX, aboutX},
      {aboutX, aboutZ, {0.5f, -0.5f, 0.5f, 0.5f}},
      {aboutZ, aboutX, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) ExpectFloatEq(QuaternionMultiply(c.p, c.q), c.product);
}

TEST(Quaternions, NormalizeFallsBackToIdentityForTinyLengths) {
  struct Case {
    TQuaternion in, out;
  };
  // (0, 0, 0, 2) scales to the identity. The zero quaternion, and one whose squared length
  // underflows, have no length to divide by and become the identity. (0, 3, 0, 4) has length 5.
  const std::vector<Case> cases = {
      {{0, 0, 0, 2}, IdentityQuaternion},
      {{0, 0, 0, 0}, IdentityQuaternion},
      {{1e-31f, 0, 0, 0}, IdentityQuaternion},
      {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
  };
  for (const Case& c : cases) {
    TQuaternion q = c.in;
    NormalizeQuaternion(q);
    ExpectFloatEq(q, c.out);
  }
}

TEST(Quaternions, SlerpTakesTheShorterArcAndNormalises) {
  const TQuaternion quarterZ{0, 0, kRoot2, kRoot2};
  const TQuaternion q{0.1f, -0.4f, 0.2f, 0.8f};
  TQuaternion unitQ = q;
  NormalizeQuaternion(unitQ);
  struct Case {
    TQuaternion a, b;
    float t;
    TQuaternion expected;
  };
  // Halfway from the identity to a quarter turn about Z is an eighth turn, with sin 22.5 = 0.3827
  // in z and cos 22.5 = 0.9239 in w. The ends t = 0 and t = 1 return the inputs. q is normalized
  // first because slerp returns a normalized result.
  const std::vector<Case> cases = {
      {IdentityQuaternion, quarterZ, 0.5f, {0, 0, 0.38268343f, 0.9238795f}},
      {IdentityQuaternion, quarterZ, 0, IdentityQuaternion},
      {IdentityQuaternion, quarterZ, 1, quarterZ},
      // q and -q are one rotation: the second is negated and they coincide.
      {q, QuaternionNegate(q), 0.3f, unitQ},
      {q, q, 0.8f, unitQ},
      // At t = 1 the far end is b, negated when it points away from a.
      {IdentityQuaternion, QuaternionNegate(quarterZ), 1, quarterZ},
      // Zero inputs give a zero blend, which normalises to the identity.
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f, IdentityQuaternion},
  };
  for (const Case& c : cases) ExpectFloatEq(QuaternionSlerp(c.a, c.b, c.t), c.expected);
}

TEST(Quaternions, ToMatrixNormalisesACopyFirst) {
  // A zero quaternion becomes the identity matrix, and a quaternion of length 2 gives the same
  // rotation as its unit form.
  EXPECT_EQ(QuaternionToMatrix(TQuaternion{0, 0, 0, 0}), IdentityHmgMatrix);
  EXPECT_EQ(QuaternionToMatrix(TQuaternion{0, 0, 0, 2}), IdentityHmgMatrix);
  ExpectNear(QuaternionToMatrix(TQuaternion{0, 0, 2 * kRoot2, 2 * kRoot2}), RotationMatrixZ(kHalfPi));
  ExpectNear(QuaternionToMatrix(TQuaternion{kRoot2, 0, 0, kRoot2}), RotationMatrixX(kHalfPi));
}

TEST(Quaternions, AxisAngleUsesDegrees) {
  // A 90 degree turn has a half angle of 45, so z and w are both sin 45 = cos 45.
  ExpectFloatEq(QuaternionFromAxisAngle(ZVector, 90), {0, 0, kRoot2, kRoot2});
  ExpectFloatEq(QuaternionFromAxisAngle(YVector, 0), IdentityQuaternion);
}

// The angle triple's quaternion and the triple's matrix X * Y * Z describe
// the same rotation, and the matrix decomposition reads the triple back.
TEST(EulerAngles, QuaternionMatrixAndDecompositionAgree) {
  // Every y lies strictly between -π/2 and π/2, away from the poles, so the decomposition can
  // return the same triple, while x and z reach ±3 radians.
  const std::vector<TAffineVector> triples = {
      {0.3f, 0.2f, 0.1f}, {-1.2f, 0.9f, 2.5f}, {0, 0, 1}, {0.5f, -1.4f, -3.0f}, {3.0f, 0.01f, -0.2f},
  };
  for (const TAffineVector& r : triples) {
    // In the row-vector layout this product applies the X rotation first, then Y, then Z.
    const TMatrix m = MatrixMultiply4(MatrixMultiply4(RotationMatrixX(r.x), RotationMatrixY(r.y)), RotationMatrixZ(r.z));
    ExpectNear(QuaternionToMatrix(QuaternionFromEuler(r)), m);
    ExpectNear(MatrixToEulerAngles(m), r, 2e-6f);
  }
}

TEST(EulerAngles, DecompositionIgnoresScaleOfTheRows) {
  TMatrix m = MatrixMultiply4(RotationMatrixX(0.4f), RotationMatrixY(-0.3f));
  // Rows 0 to 2 are tripled and their w cleared. The angles 0.4 and -0.3 still come back, with z
  // 0, so row length does not enter the decomposition.
  for (int i = 0; i < 3; ++i) m[i] = {m[i].x * 3, m[i].y * 3, m[i].z * 3, 0};
  ExpectNear(MatrixToEulerAngles(m), {0.4f, -0.3f, 0}, 2e-6f);
}

// Straight up the triple is turned into the blend of its two neighbours,
// 0.001 degrees below and above; a right angle given in radians lands there.
TEST(EulerAngles, RightAngleAboutYBlendsTheNeighbours) {
  // kHalfPi converts to exactly 90 degrees and so hits the pole case. The other angles are
  // converted to degrees so that the neighbours can be built with QuaternionFromEulerDegrees.
  const TAffineVector radians{0.3f, kHalfPi, 0.7f};
  const float dx = RadToDeg(0.3f), dz = RadToDeg(0.7f);
  const TQuaternion blended = QuaternionSlerp(QuaternionFromEulerDegrees({dx, 90 - 0.001f, dz}),
                                              QuaternionFromEulerDegrees({dx, 90 + 0.001f, dz}), 0.5f);
  const TQuaternion direct = QuaternionMultiply(QuaternionFromAxisAngle(ZVector, dz),
                                                QuaternionMultiply(QuaternionFromAxisAngle(YVector, 90),
                                                                   QuaternionFromAxisAngle(XVector, dx)));
  const TQuaternion q = QuaternionFromEuler(radians);
  // The result equals the slerp of the two neighbours bit for bit, and differs from the direct
  // product of the axis rotations about Z, Y and X.
  EXPECT_EQ(q, blended);
  EXPECT_NE(q, direct);
  // The pole at -90 is handled the same way.
  EXPECT_EQ(QuaternionFromEuler({0.3f, -kHalfPi, 0.7f}),
            QuaternionSlerp(QuaternionFromEulerDegrees({dx, -90 - 0.001f, dz}),
                            QuaternionFromEulerDegrees({dx, -90 + 0.001f, dz}), 0.5f));
}

TEST(EulerAngles, InterpolationKeepsEqualTriplesAndBlendsOthers) {
  const TAffineVector p{0.1f, 0.2f, 0.3f};
  // Equal triples come back unchanged. Otherwise each angle moves linearly: 0.2 + 0.25 × 0.4 =
  // 0.3, and 0.1 + 0.5 × (-0.6) = -0.2.
  EXPECT_EQ(InterpolateEulerAngles(p, p, 0.37f), p);
  // 0 and -0 are equal: the first triple comes back bit for bit.
  const TAffineVector negativeZero{-0.0f, 0, 0};
  EXPECT_TRUE(std::signbit(InterpolateEulerAngles(negativeZero, TAffineVector{0, 0, 0}, 0.5f).x));
  ExpectNear(InterpolateEulerAngles({0, 0, 0}, {0, 0, 1}, 0.5f), {0, 0, 0.5f});
  ExpectNear(InterpolateEulerAngles({0.2f, 0, 0}, {0.6f, 0, 0}, 0.25f), {0.3f, 0, 0});
  ExpectNear(InterpolateEulerAngles({0, 0.1f, 0}, {0, -0.5f, 0}, 0.5f), {0, -0.2f, 0});
}

TEST(VectorMaths, ScaleFloatsMultipliesEachValue) {
  float values[] = {1, -2, 0.5f};
  // The arguments are the array, the count and the factor; each of the three values is multiplied
  // by 4 in place.
  ScaleFloats(values, 3, 4);
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[1], -8);
  EXPECT_EQ(values[2], 2);
}

namespace {

using namespace vx;

TMatrix Diagonal(float a, float b, float c, float d) { return {{{a, 0, 0, 0}, {0, b, 0, 0}, {0, 0, c, 0}, {0, 0, 0, d}}}; }

TEST(InvertMatrix4, UndoesRotationsAndTranslations) {
  TMatrix m = MatrixMultiply4(RotationMatrixX(0.3f), RotationMatrixZ(-1.2f));
  m[3] = {1, -2, 3, 1};
  // The product with the inverse is the identity within 1e-6. A diagonal matrix inverts exactly to
  // its reciprocals, and a rotation with a translation row has determinant 1.
  const TMatrix product = MatrixMultiply4(m, InvertMatrix4(m));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-6f) << i << ", " << j;
  EXPECT_EQ(InvertMatrix4(Diagonal(2, 4, 0.5f, 1)), Diagonal(0.5f, 0.25f, 2, 1));
  EXPECT_FLOAT_EQ(MatrixDeterminant(m), 1);
}

TEST(InvertMatrix4, ADeterminantBelow1e40IsSingularAndGivesTheIdentity) {
  // The zero matrix has determinant 0 and gives the identity.
  EXPECT_EQ(InvertMatrix4(TMatrix{}), IdentityHmgMatrix);
  // det 1e-42 is below the (subnormal) threshold, 1e-39 above it.
  EXPECT_EQ(InvertMatrix4(Diagonal(1e-14f, 1e-14f, 1e-14f, 1)), IdentityHmgMatrix);
  // Three entries of 1e-13 invert to about 1e13 each, within 1e7, and the 1 is kept at [3][3].
  const TMatrix inverse = InvertMatrix4(Diagonal(1e-13f, 1e-13f, 1e-13f, 1));
  EXPECT_NEAR(inverse[0][0], 1e13f, 1e7f);
  EXPECT_EQ(inverse[3][3], 1);
}

}  // namespace
