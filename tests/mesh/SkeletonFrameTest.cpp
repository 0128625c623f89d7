/*
 * Tests skeleton frames: their archive record in both rotation forms and in version 0, refusal of
 * unknown versions, the local matrices built from positions and Euler angles or quaternions, the
 * cache of those matrices, and frame lists that link each frame they read. Matrix checks compare
 * against rotations and translations built separately with the vector geometry helpers.
 */
#include "mesh/SkeletonFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"

namespace {

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;
using Form = TSkeletonFrameTransform;

// Builds n NUL bytes for the zero-filled stretches of the expected records.
std::string Zeros(int n) { return std::string(size_t(n), '\0'); }

// Compares element by element within a tolerance and reports which element differs, for matrices
// built from quaternions that can differ from the Euler ones in the last bits.
void ExpectNear(const TMatrix& actual, const TMatrix& expected, float tolerance = 1e-6f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element " << i << ", " << j;
}

// Takes m by value and overwrites row 3, the translation row, with the point and w 1.
TMatrix Translated(TMatrix m, const TAffineVector& p) {
  m[3] = {p.x, p.y, p.z, 1};
  return m;
}

TEST(SkeletonFrame, RecordOfOneBoneAtRestIsTheDocumentedBytes) {
  TSkeletonFrame frame;
  frame.SetName("f0");
  frame.Positions().Add(TAffineVector{0, 0, 0});
  frame.Rotations().Add(TAffineVector{0, 0, 0});
  EXPECT_EQ(Hex(frame.StoreToString()),
            Hex(Bytes({0x02, 0x01, 0x06, 0x02, 0x66, 0x30, 0x02, 0x00, 0x02, 0x01, 0x02, 0x0C}) + Zeros(12) +
                Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x01, 0x02, 0x0C}) + Zeros(12) +
                Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x10, 0x02, 0x00, 0x02, 0x00})));
}

TEST(SkeletonFrame, BothFormsRoundTripByteForByte) {
  for (Form form : {Form::rfEulerAngles, Form::rfQuaternions}) {
    TSkeletonFrame frame;
    frame.SetName("pose");
    frame.SetRotationForm(form);
    frame.Positions().Add(TAffineVector{1, 2, 3});
    frame.Rotations().Add(TAffineVector{0.1f, 0.2f, 0.3f});
    frame.Quaternions().Add(TQuaternion{0.5f, 0.5f, 0.5f, 0.5f});
    const std::string bytes = frame.StoreToString();
    auto copy = vxtest::Restored<TSkeletonFrame>(bytes);
    EXPECT_EQ(copy->RotationForm(), form);
    // Storing the restored copy must give the same bytes, so the form and all three lists survive
    // in either form.
    EXPECT_EQ(copy->StoreToString(), bytes);
  }
}

TEST(SkeletonFrame, Version0KeepsTheQuaternionsAndFormAndOnlyTheLowByteOfTheFormCounts) {
  TSkeletonFrame old;
  old.SetName("old");
  old.Positions().Add(TAffineVector{1, 1, 1});
  std::string bytes = old.StoreToString();
  // Setting the version to 0 and cutting off the quaternion and form parts makes a version-0
  // record; reading it keeps the target's own quaternions and form.
  bytes[1] = 0x00;  // version 0
  bytes.resize(bytes.size() - 8 - 2);  // no quaternions, no form

  TSkeletonFrame frame;
  frame.SetRotationForm(Form::rfQuaternions);
  frame.Quaternions().Add(TQuaternion{0, 0, 1, 0});
  frame.RestoreFromString(bytes);
  EXPECT_EQ(frame.Name(), "old");
  EXPECT_EQ(frame.Positions().Count(), 1);
  EXPECT_EQ(frame.RotationForm(), Form::rfQuaternions);
  EXPECT_EQ(frame.Quaternions().Count(), 1);

  std::string form257 = old.StoreToString();
  // Only the low byte of the form counts, so 257 reads as 1, the quaternion form.
  form257.replace(form257.size() - 2, 2, Bytes({0x03, 0x01, 0x01}));  // int16 257
  frame.RestoreFromString(form257);
  EXPECT_EQ(frame.RotationForm(), Form::rfQuaternions);
}

TEST(SkeletonFrame, AnUnknownVersionIsRefusedBeforeAnythingChanges) {
  TSkeletonFrame frame;
  frame.SetName("kept");
  try {
    // The record is refused before its name is read, so the frame keeps its old name.
    frame.RestoreFromString(Bytes({0x02, 0x02, 0x06, 0x01, 'x'}));
    FAIL() << "accepted";
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TSkeletonFrame : unknown archive version 2");
  }
  EXPECT_EQ(frame.Name(), "kept");
}

TEST(SkeletonFrameMatrices, ZeroAnglesGiveTheIdentityMovedToThePosition) {
  TSkeletonFrame frame;
  frame.Positions().Add(TAffineVector{1, 2, 3});
  frame.Positions().Add(TAffineVector{4, 5, 6});
  // Neither a negative zero nor a NaN angle turns the matrix: both come out as the identity moved
  // to their positions.
  frame.Rotations().Add(TAffineVector{0, -0.0f, 0});
  frame.Rotations().Add(TAffineVector{std::numeric_limits<float>::quiet_NaN(), 0, 0});
  const auto* m = frame.GetLocalMatrices();
  ASSERT_EQ(m->size(), 2u);
  EXPECT_EQ((*m)[0], Translated(IdentityHmgMatrix, {1, 2, 3}));
  EXPECT_EQ((*m)[1], Translated(IdentityHmgMatrix, {4, 5, 6}));
}

struct AxisCase {
  const char* name;
  TAffineVector angles;
  TAffineVector point;
  TAffineVector expected;
};

// Prints only the case name in gtest failure messages.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class SkeletonFrameAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(SkeletonFrameAxes, EachAngleTurnsAboutItsAxisInBothForms) {
  const AxisCase& c = GetParam();
  for (Form form : {Form::rfEulerAngles, Form::rfQuaternions}) {
    TSkeletonFrame frame;
    frame.SetRotationForm(form);
    frame.Positions().Add(TAffineVector{0, 0, 0});
    frame.Rotations().Add(c.angles);
    // Both lists are filled so that each form reads its own list from the same frame.
    frame.Quaternions().Add(QuaternionFromEuler(c.angles));
    const TAffineVector p = TransformPoint3(c.point, (*frame.GetLocalMatrices())[0]);
    EXPECT_NEAR(p.x, c.expected.x, 1e-6f) << int(form);
    EXPECT_NEAR(p.y, c.expected.y, 1e-6f) << int(form);
    EXPECT_NEAR(p.z, c.expected.z, 1e-6f) << int(form);
  }
}

// The angle shared by the three cases; each expected point is a unit vector turned by it, for
// example about Z (1, 0, 0) goes to about (0.921, 0.389, 0).
const float a = 0.4f;
INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonFrameAxes,
    ::testing::Values(AxisCase{"AboutX", {a, 0, 0}, {0, 1, 0}, {0, std::cos(a), std::sin(a)}},
                      AxisCase{"AboutY", {0, a, 0}, {1, 0, 0}, {std::cos(a), 0, -std::sin(a)}},
                      AxisCase{"AboutZ", {0, 0, a}, {1, 0, 0}, {std::cos(a), std::sin(a), 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkeletonFrameMatrices, ThreeAnglesTurnAboutXThenYThenZAndQuaternionsAgree) {
  const TAffineVector angles{0.3f, -0.5f, 1.1f};
  TSkeletonFrame euler;
  euler.Positions().Add(TAffineVector{1, 2, 3});
  euler.Rotations().Add(angles);
  // The expected matrix multiplies X by Y by Z in that order and puts the position in row 3; the
  // Euler result must match exactly, the quaternion one within a tolerance.
  const TMatrix expected = Translated(
      MatrixMultiply4(MatrixMultiply4(RotationMatrixX(angles.x), RotationMatrixY(angles.y)), RotationMatrixZ(angles.z)),
      {1, 2, 3});
  EXPECT_EQ((*euler.GetLocalMatrices())[0], expected);

  TSkeletonFrame quaternion;
  quaternion.SetRotationForm(Form::rfQuaternions);
  quaternion.Positions().Add(TAffineVector{1, 2, 3});
  quaternion.Quaternions().Add(QuaternionFromEuler(angles));
  ExpectNear((*quaternion.GetLocalMatrices())[0], expected);
}

TEST(SkeletonFrameMatrices, QuaternionsAreNormalisedAndTinyOnesTurnNothing) {
  TSkeletonFrame frame;
  frame.SetRotationForm(Form::rfQuaternions);
  // A zero quaternion, one too small to normalise and one of length 2 all give the identity: the
  // last is normalised to the identity quaternion, the first two turn nothing.
  for (const TQuaternion& q : {TQuaternion{0, 0, 0, 0}, TQuaternion{1e-31f, 0, 0, 0}, TQuaternion{0, 0, 0, 2}}) {
    frame.Positions().Add(TAffineVector{0, 0, 0});
    frame.Quaternions().Add(q);
  }
  for (const TMatrix& m : *frame.GetLocalMatrices()) EXPECT_EQ(m, IdentityHmgMatrix);
  EXPECT_EQ(frame.Quaternions().Get(2), (TQuaternion{0, 0, 0, 2}));  // the list is not changed
}

TEST(SkeletonFrameMatrices, TheCacheStaysUntilDroppedAndReadingDropsIt) {
  TSkeletonFrame frame;
  frame.Positions().Add(TAffineVector{0, 0, 0});
  frame.Rotations().Add(TAffineVector{0, 0, 0.5f});
  const TMatrix euler = (*frame.GetLocalMatrices())[0];
  frame.SetRotationForm(Form::rfQuaternions);  // no quaternions: no matrices once rebuilt
  // The cached Euler matrix is still returned, because changing the form does not drop the cache.
  EXPECT_EQ((*frame.GetLocalMatrices())[0], euler);
  frame.DropLocalMatrices();
  EXPECT_EQ(frame.GetLocalMatrices()->size(), 0u);
  frame.SetRotationForm(Form::rfEulerAngles);
  // Reading drops the cache, so the Euler matrices are rebuilt and there is one again.
  frame.RestoreFromString(frame.StoreToString());
  EXPECT_EQ(frame.GetLocalMatrices()->size(), 1u);
}

TEST(SkeletonFrameMatrices, AnUnknownFormBuildsNoneAndMissingPositionsDoNotMove) {
  TSkeletonFrame frame;
  frame.Rotations().Add(TAffineVector{0, 0, 0});
  frame.Rotations().Add(TAffineVector{0, 0, 0});
  // Two rotations but one position: the second matrix gets no translation.
  frame.Positions().Add(TAffineVector{7, 0, 0});
  const auto* m = frame.GetLocalMatrices();
  EXPECT_EQ((*m)[0], Translated(IdentityHmgMatrix, {7, 0, 0}));
  EXPECT_EQ((*m)[1], IdentityHmgMatrix);
  frame.SetRotationForm(TSkeletonFrameTransform(2));
  frame.DropLocalMatrices();
  // Form 2 is neither known form, so rebuilding gives null rather than an empty list.
  EXPECT_EQ(frame.GetLocalMatrices(), nullptr);
}

TEST(SkeletonFrameList, RecordNamesTheClassOnceAndReadingLinksEveryFrame) {
  TSkeletonFrameList list;
  new TSkeletonFrame(&list);
  new TSkeletonFrame(&list);
  const std::string frame = TSkeletonFrame().StoreToString();
  // The class name appears once, ahead of the first frame; the second frame is preceded by a short
  // byte group instead of the name again.
  EXPECT_EQ(Hex(list.StoreToString()), Hex(Bytes({0x02, 0x00, 0x01, 0x06, 0x0E}) + "TSkeletonFrame" + frame +
                                           Bytes({0x02, 0x00}) + frame + Bytes({0x00})));
  TSkeletonFrameList copy;
  new TSkeletonFrame(&copy);  // freed by the read
  copy.RestoreFromString(list.StoreToString());
  ASSERT_EQ(copy.Count(), 2);
  // Every frame read has the reading list as its owner.
  EXPECT_EQ(copy.Get(0)->Owner(), &copy);
  EXPECT_EQ(copy.Get(1)->Owner(), &copy);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
}

TEST(SkeletonFrameList, EntriesThatAreNoFramesAreRefusedAndAFailedReadFreesOnce) {
  TPersistentObjectList foreign;
  TSkeletonFrame frame;
  TAffineVectorList stranger;
  foreign.Add(&frame);
  // A nil slot and a vector list follow the frame, so reading meets entries that are not frames.
  foreign.Add(nullptr);
  foreign.Add(&stranger);
  TSkeletonFrameList list;
  EXPECT_THROW(list.RestoreFromString(foreign.StoreToString()), Exception);
  EXPECT_EQ(list.Count(), 1);  // the frame read before the failure, linked or not
  // With the vector list gone, the frame and nil slot are still refused, and the count stays at
  // one frame.
  foreign.Delete(2);
  EXPECT_THROW(list.RestoreFromString(foreign.StoreToString()), Exception);
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
