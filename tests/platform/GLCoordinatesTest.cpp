/*
 * Checks how TGLCoordinates3 treats its fourth component w under each style, using a table of
 * cases that each apply one setter to a zero vector. It also checks that every change raises
 * exactly one change notice, that NormalizeAndNotify normalizes a direction, and that CopyFrom
 * takes all four values.
 */
#include "platform/GLCoordinates.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/SceneTestSupport.h"

namespace vx {
namespace {

using vxtest::VectorNear;

// One table row: a label, the style to build with, the single change to apply and the four values
// expected afterwards.
struct WRuleCase {
  const char* what;
  TGLCoordinatesStyle style;
  std::function<void(TGLCoordinates3&)> change;
  TVector expected;
};
// Lets gtest print a failing row by its label instead of by its raw bytes.
void PrintTo(const WRuleCase& c, std::ostream* os) { *os << c.what; }


class CoordinatesWRules : public ::testing::TestWithParam<WRuleCase> {};

TEST_P(CoordinatesWRules, WholeVectorSettersFollowTheStyleComponentSettersKeepW) {
  const WRuleCase& c = GetParam();
  // Each case starts from w 0, so a component setter that leaves w alone shows up as w 0 even
  // under the Point style.
  TGLCoordinates3 coordinates(nullptr, {0, 0, 0, 0}, c.style);
  int notices = 0;
  coordinates.SetOnChange([&](TGLCoordinates3& sender) {
    EXPECT_EQ(&sender, &coordinates);
    ++notices;
  });
  c.change(coordinates);
  EXPECT_EQ(coordinates.AsVector(), c.expected) << c.what;
  // Each single setter call must raise exactly one notice.
  EXPECT_EQ(notices, 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoordinatesWRules,
    ::testing::Values(
        WRuleCase{"point: whole vector forces w 1", TGLCoordinatesStyle::Point,
                  [](TGLCoordinates3& c) { c.SetAsVector({0, 0, 1, 0}); }, {0, 0, 1, 1}},
        WRuleCase{"point: affine vector forces w 1", TGLCoordinatesStyle::Point,
                  [](TGLCoordinates3& c) { c.SetAsAffineVector({2, 3, 4}); }, {2, 3, 4, 1}},
        WRuleCase{"point: three coordinates force w 1", TGLCoordinatesStyle::Point,
                  [](TGLCoordinates3& c) { c.SetCoordinates(0, 0, 0); }, {0, 0, 0, 1}},
        WRuleCase{"point: component x keeps w 0", TGLCoordinatesStyle::Point, [](TGLCoordinates3& c) { c.SetX(5); },
                  {5, 0, 0, 0}},
        WRuleCase{"point: component z keeps w 0", TGLCoordinatesStyle::Point, [](TGLCoordinates3& c) { c.SetZ(-1); },
                  {0, 0, -1, 0}},
        WRuleCase{"point: component w is written", TGLCoordinatesStyle::Point, [](TGLCoordinates3& c) { c.SetW(7); },
                  {0, 0, 0, 7}},
        WRuleCase{"vector: whole vector forces w 0", TGLCoordinatesStyle::Vector,
                  [](TGLCoordinates3& c) { c.SetAsVector({1, 2, 3, 1}); }, {1, 2, 3, 0}},
        WRuleCase{"unknown: whole vector keeps the w given", TGLCoordinatesStyle::Unknown,
                  [](TGLCoordinates3& c) { c.SetAsVector({1, 2, 3, 0.5f}); }, {1, 2, 3, 0.5f}}));

TEST(Coordinates, NormalizeAndNotifyMakesUnitLengthWithW0AndLeavesANullVectorNull) {
  TGLCoordinates3 direction(nullptr, {0, 0, 0, 0}, TGLCoordinatesStyle::Point);
  int notices = 0;
  direction.SetOnChange([&](TGLCoordinates3&) { ++notices; });
  direction.SetAsVector({0, 3, 4, 0});
  // The Point style forces w to 1 here, while the normalized result below has w 0, so normalizing
  // drops w rather than keeping it.
  EXPECT_EQ(direction.W(), 1) << "the whole-vector setter of a point";
  direction.NormalizeAndNotify();
  EXPECT_TRUE(VectorNear(direction.AsVector(), {0, 0.6f, 0.8f, 0}, 1e-7f));
  direction.SetAsVector({0, 0, 0, 0});
  // A zero vector cannot be scaled to unit length; it is expected to stay all zeros, and it still
  // raises a notice, so two setters and two normalizes give notices == 4.
  direction.NormalizeAndNotify();
  EXPECT_EQ(direction.AsVector(), (TVector{0, 0, 0, 0}));
  EXPECT_EQ(notices, 4);
}

TEST(Coordinates, CopyTakesTheFourValuesAsTheyAre) {
  TGLCoordinates3 source(nullptr, {1, 2, 3, 0}, TGLCoordinatesStyle::Vector);
  TGLCoordinates3 target(nullptr, {0, 0, 0, 1}, TGLCoordinatesStyle::Point);
  // The target's Point style does not force w to 1 on a copy: source w 0 arrives unchanged.
  target.CopyFrom(&source);
  EXPECT_EQ(target.AsVector(), (TVector{1, 2, 3, 0}));
  // The owner is not taken over from the source; both were built with a null owner.
  EXPECT_EQ(target.Owner(), nullptr);
}

}  // namespace
}  // namespace vx
