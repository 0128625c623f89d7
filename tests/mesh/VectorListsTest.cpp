// The typed operations of the concrete lists and the two sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "mesh/VectorLists.h"
#include "platform/VectorGeometry.h"

using namespace vx;

namespace {

// Three points whose components all differ, so a misplaced or swapped item shows up in any
// comparison.
const TAffineVector p{1, 2, 3}, q{4, 5, 6}, r{7, 8, 9};
// Single-precision value of 1/√2, the sine and cosine of 45 degrees, so {0, 0, kRoot2, kRoot2} is
// a quarter turn about z.
constexpr float kRoot2 = 0.70710677f;

template <class List>
auto Items(const List& list) {
  using Item = std::remove_const_t<std::remove_pointer_t<decltype(list.List())>>;
  // Copies the first Count items from the raw array into a vector, taking the item type from
  // List()'s pointer type, so whole lists can be compared and printed by EXPECT_EQ.
  return std::vector<Item>(list.List(), list.List() + list.Count());
}

// Compares component by component within a few units in the last place, because slerp and products
// do not give exact floats.
void ExpectFloatEq(const TQuaternion& actual, const TQuaternion& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
  EXPECT_FLOAT_EQ(actual.w, expected.w);
}

// Returns a normalised copy, used as the expected value where interpolation normalises its result.
TQuaternion Normalized(TQuaternion q) {
  NormalizeQuaternion(q);
  return q;
}

}  // namespace

// ---------------------------------------------------------------- affine vectors

TEST(AffineVectorList, AddsInEveryForm) {
  TAffineVectorList list;
  // Each single-item add returns the new index. A TVector loses its w and the XY forms set z to 0.
  // AddPair adds two items and AddTriple three, so the unchecked append lands at index 11.
  EXPECT_EQ(list.Add(p), 0);
  EXPECT_EQ(list.Add(TVector{1, 2, 3, 4}), 1);
  EXPECT_EQ(list.AddXY(TTexPoint{0.5f, 0.25f}), 2);
  EXPECT_EQ(list.AddXY(7.0f, 8.0f), 3);
  EXPECT_EQ(list.AddXYZ(1.5f, 2.5f, 3.5f), 4);
  EXPECT_EQ(list.AddXYZ(1, -2, 3), 5);
  list.AddPair(q, r);
  list.AddTriple(r, q, p);
  EXPECT_EQ(list.AppendUnchecked(-4, 5, 6), 11);
  const std::vector<TAffineVector> expected = {
      p, {1, 2, 3}, {0.5f, 0.25f, 0}, {7, 8, 0}, {1.5f, 2.5f, 3.5f}, {1, -2, 3}, q, r, r, q, p, {-4, 5, 6},
  };
  EXPECT_EQ(Items(list), expected);
}

TEST(AffineVectorList, IndexOfFindsTheFirstEqualItem) {
  TAffineVectorList list;
  // -0.0f equals 0 under float comparison, so IndexOf of the zero vector finds item 1.
  list.AddTriple(p, {-0.0f, 0, 0}, p);
  EXPECT_EQ(list.IndexOf(p), 0);
  EXPECT_EQ(list.IndexOf({0, 0, 0}), 1);
  EXPECT_EQ(list.IndexOf(q), -1);
  // IndexOfOrAdd returns an existing index without growing; otherwise it appends and returns the
  // new index.
  EXPECT_EQ(list.IndexOfOrAdd(p), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOfOrAdd(q), 3);
  EXPECT_EQ(list.Get(3), q);
  TAffineVectorList empty;
  EXPECT_EQ(empty.IndexOf(p), -1);
}

TEST(AffineVectorList, AppendListCopiesTheOtherListsItemsInOrder) {
  TAffineVectorList list, other;
  list.SetCapacity(2);
  list.AddPair(p, q);
  other.AddTriple(r, q, p);
  list.AppendList(&other);
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{p, q, r, q, p}));
  // Growing from a capacity of 2 to hold five items sets the capacity to exactly 5, with no
  // rounding up.
  EXPECT_EQ(list.Capacity(), 5);
  TAffineVectorList empty;
  list.AppendList(&empty);
  // An empty list and a null pointer both append nothing.
  list.AppendList(nullptr);
  EXPECT_EQ(list.Count(), 5);
}

// The source is the list itself: it must be read after the block moved.
TEST(AffineVectorList, AppendListOfItselfDoublesTheItems) {
  TAffineVectorList list;
  list.SetCapacity(3);
  list.AddTriple(p, q, r);
  list.AppendList(&list);
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{p, q, r, p, q, r}));
  // Capacity grows to exactly the six items needed.
  EXPECT_EQ(list.Capacity(), 6);
}

TEST(AffineVectorList, OffsetsAndScales) {
  struct Case {
    const char* name;
    std::function<void(TAffineVectorList&)> op;
    std::vector<TAffineVector> expected;
  };
  // OffsetRange takes the offset, a start index and a count: start 1 and count 2 shift q and r. A
  // count of 0 at start 3, one past the end, is accepted and changes nothing. ScaleByVector
  // multiplies component by component.
  const std::vector<Case> cases = {
      {"OffsetBy", [](auto& l) { l.OffsetBy({1, 0, -1}); }, {{2, 2, 2}, {5, 5, 5}, {8, 8, 8}}},
      {"OffsetRange", [](auto& l) { l.OffsetRange({1, 1, 1}, 1, 2); }, {p, {5, 6, 7}, {8, 9, 10}}},
      {"OffsetRange of none", [](auto& l) { l.OffsetRange({1, 1, 1}, 3, 0); }, {p, q, r}},
      {"OffsetItem", [](auto& l) { l.OffsetItem(2, {-7, 0, 0}); }, {p, q, {0, 8, 9}}},
      {"ScaleBy(2)", [](auto& l) { l.ScaleBy(2); }, {{2, 4, 6}, {8, 10, 12}, {14, 16, 18}}},
      {"ScaleByVector", [](auto& l) { l.ScaleByVector({1, 0, -1}); }, {{1, 0, -3}, {4, 0, -6}, {7, 0, -9}}},
      {"Put", [](auto& l) { l.Put(1, r); }, {p, r, r}},
  };
  for (const Case& c : cases) {
    TAffineVectorList list;
    list.AddTriple(p, q, r);
    c.op(list);
    EXPECT_EQ(Items(list), c.expected) << c.name;
  }
}

TEST(AffineVectorList, TransformsUseRowVectors) {
  TMatrix translation = IdentityHmgMatrix;
  // Row 3 holds the translation, so points multiply as row vectors: p + (1,2,3) = (2,4,6).
  translation[3] = {1, 2, 3, 1};
  TAffineVectorList points;
  points.AddPair(p, q);
  points.TransformPoints(translation);
  EXPECT_EQ(Items(points), (std::vector<TAffineVector>{{2, 4, 6}, {5, 7, 9}}));
  // Directions ignore the translation row, so the points stay unchanged.
  points.TransformDirections(translation);
  EXPECT_EQ(Items(points), (std::vector<TAffineVector>{{2, 4, 6}, {5, 7, 9}}));

  // A quarter turn about z carries x to y.
  TAffineVectorList directions;
  directions.AddPair(XVector, YVector);
  // The same turn carries y to -x, checked on the second item.
  directions.TransformDirections(AffineMatrixOf(QuaternionToMatrix({0, 0, kRoot2, kRoot2})));
  EXPECT_NEAR(directions.Get(0).y, 1, 1e-6f);
  EXPECT_NEAR(directions.Get(1).x, -1, 1e-6f);
}

TEST(AffineVectorList, NormalizeItemsLeavesZeroItems) {
  TAffineVectorList list;
  // (3,0,4) has length 5 and becomes (0.6,0,0.8); the zero vector stays zero instead of being
  // divided by its length; (0,-5,0) becomes (0,-1,0).
  list.AddTriple({3, 0, 4}, {0, 0, 0}, {0, -5, 0});
  list.NormalizeItems();
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{{0.6f, 0, 0.8f}, {0, 0, 0}, {0, -1, 0}}));
}

TEST(AffineVectorList, InterpolateIsStartPlusScaledDifference) {
  TAffineVectorList a, b, list;
  a.AddPair({0, 0, 0}, {1, 1, 1});
  b.AddPair({2, 4, 6}, {1e-8f, 1, 3});
  // Each item is a + t·(b − a): item 1 in x is 1 + 0.5·(1e-8 − 1) = 0.5.
  list.Interpolate(a, b, 0.5f);
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{{1, 2, 3}, {0.5f, 1, 2}}));
  list.Interpolate(a, b, 1);
  // 1 + (1e-8 - 1) is 0 in single precision, not 1e-8.
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{{2, 4, 6}, {0, 1, 3}}));
  // Repeated interpolation reuses the storage; the capacity stays at two items.
  EXPECT_EQ(list.Capacity(), 2);
  // The result list may also be a source; item 0 is (2,4,6) in both sources, so any t keeps it.
  list.Interpolate(list, b, 2);
  EXPECT_EQ(list.Get(0), (TAffineVector{2, 4, 6}));

  TVectorList fourFloats;
  // A four-float list as either source is not used; the count stays at two.
  list.Interpolate(fourFloats, b, 0.5f);
  list.Interpolate(a, fourFloats, 0.5f);
  EXPECT_EQ(list.Count(), 2);
}

// ---------------------------------------------------------------- the shared vector operations

TEST(VectorOperations, BoundsSumsAndDistances) {
  TAffineVectorList list;
  TAffineVector min, max;
  // An empty list gives bounds of +infinity and -infinity, a zero sum and a zero distance, so the
  // first real item sets both bounds.
  list.GetBounds(min, max);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(min, (TAffineVector{inf, inf, inf}));
  EXPECT_EQ(max, (TAffineVector{-inf, -inf, -inf}));
  EXPECT_EQ(list.SumItems(), (TAffineVector{0, 0, 0}));
  EXPECT_EQ(list.MaxManhattanDistance(list), 0);

  list.AddTriple({1, -2, 3}, {-4, 5, 0}, {2, 2, -6});
  list.GetBounds(min, max);
  EXPECT_EQ(min, (TAffineVector{-4, -2, -6}));
  EXPECT_EQ(max, (TAffineVector{2, 5, 3}));
  EXPECT_EQ(list.SumItems(), (TAffineVector{-1, 5, -3}));
  TAffineVectorList other;
  other.AddTriple({1, -2, 3}, {-4, 6, 0}, {0, 0, 0});
  // Per item the distance is the sum of absolute component differences; the third pair gives 2+2+6
  // = 10, which beats the 1 of the second.
  EXPECT_EQ(list.MaxManhattanDistance(other), 10);
}

// A list of vectors is read with its own item size; its w is never touched.
TEST(VectorOperations, OtherListsOfAnotherClassAreReadWithTheirOwnItemSize) {
  TVectorList colours;
  colours.AddWithW({1, 1, 1}, 0.5f);
  colours.AddWithW({2, 0, 0}, 0.25f);
  TAffineVectorList list;
  list.AddPair(p, q);
  // The other list is stepped through with its own four-float size and only x, y, z are used: p +
  // 2·(1,1,1) = (3,4,5), q + 2·(2,0,0) = (8,5,6).
  list.AddScaledList(colours, 2);
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{{3, 4, 5}, {8, 5, 6}}));
  list.SubtractList(colours);
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{{2, 3, 4}, {6, 5, 6}}));
  list.AddList(colours);
  // Adding the list and then adding it scaled by -1 cancels exactly.
  list.AddScaledAngles(colours, -1);
  EXPECT_EQ(Items(list), (std::vector<TAffineVector>{{2, 3, 4}, {6, 5, 6}}));

  colours.OffsetBy({1, 1, 1});
  colours.AddList(list);
  // Item 0 is (1,1,1) + (1,1,1) + (2,3,4) = (4,5,6) with its w of 0.5 still in place.
  EXPECT_EQ(Items(colours), (std::vector<TVector>{{4, 5, 6, 0.5f}, {9, 6, 7, 0.25f}}));
  colours.NormalizeItems();
  EXPECT_EQ(colours.List()[1].w, 0.25f);
}

TEST(VectorOperations, BaseInterpolateIsAbstract) {
  TBaseVectorList list;
  // The base list has no item type to blend, so Interpolate raises EAbstractError.
  EXPECT_THROW(list.Interpolate(list, list, 0.5f), EAbstractError);
}

TEST(VectorOperations, InterpolateAnglesCopiesAtTheEnds) {
  TAffineVectorList a, b;
  a.AddPair({0.1f, 0.2f, 0.3f}, {1, 0, 0});
  b.AddPair({0.1f, 0.2f, 0.3f}, {0, 0, 1});
  struct Case {
    const TAffineVectorList* from;
    const TAffineVectorList* to;
    float t;
    const TAffineVectorList* expected;
  };
  // With the same list at both ends, or with t of 0 or 1, the result is an exact copy of the
  // matching source and no angle arithmetic runs.
  for (const Case& c : std::vector<Case>{{&a, &a, 0.3f, &a}, {&a, &b, 0, &a}, {&a, &b, 1, &b}}) {
    TAffineVectorList list;
    list.InterpolateAngles(*c.from, *c.to, c.t);
    EXPECT_EQ(Items(list), Items(*c.expected));
  }
  TAffineVectorList list;
  list.InterpolateAngles(a, b, 0.5f);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), a.Get(0));  // equal triples come back unchanged
  // Differing triples go through InterpolateEulerAngles one item at a time.
  EXPECT_EQ(list.Get(1), InterpolateEulerAngles({1, 0, 0}, {0, 0, 1}, 0.5f));
}

// ---------------------------------------------------------------- vectors and texture points

TEST(VectorList, PointsGetAWOfOne) {
  TVectorList list;
  // AddPoint sets w to 1; AddWithW and Add keep the w they are given.
  list.AddPoint(1, 2, 3);
  list.AddPoint(q);
  list.AddWithW(p, 0);
  list.Add({1, 2, 3, 4});
  EXPECT_EQ(Items(list), (std::vector<TVector>{{1, 2, 3, 1}, {4, 5, 6, 1}, {1, 2, 3, 0}, {1, 2, 3, 4}}));
}

TEST(VectorList, InterpolatesAllFourComponents) {
  TVectorList a, b, list;
  a.Add({0, 0, 0, 0});
  b.Add({2, 4, 6, 8});
  // 0 + 0.25·(2,4,6,8) = (0.5,1,1.5,2); w is blended like the other three components.
  list.Interpolate(a, b, 0.25f);
  EXPECT_EQ(Items(list), (std::vector<TVector>{{0.5f, 1, 1.5f, 2}}));
  TAffineVectorList affine;
  affine.Add(p);
  // Three-float sources are not used, so the earlier result stays.
  list.Interpolate(affine, affine, 0.5f);
  EXPECT_EQ(Items(list), (std::vector<TVector>{{0.5f, 1, 1.5f, 2}}));
}

TEST(TexPointList, AddsScalesAndInterpolates) {
  TTexPointList list;
  EXPECT_EQ(list.AddST(0.5f, 0.25f), 0);
  EXPECT_EQ(list.AddST(3, -1), 1);
  // Each item becomes item·scale + offset: (0.5,0.25)·2 + (1,0) = (2,0.5), and (3,-1) gives
  // (7,-2).
  list.ScaleAndOffset({2, 2}, {1, 0});
  EXPECT_EQ(Items(list), (std::vector<TTexPoint>{{2, 0.5f}, {7, -2}}));
  // The last two arguments are start and count; a count of 0 changes nothing.
  list.ScaleAndOffset({2, 2}, {1, 0}, 1, 0);
  // Only item 1 changes: (7,-2) becomes (0·7+1, 1·(-2)+1) = (1,-1).
  list.ScaleAndOffset({0, 1}, {1, 1}, 1, 1);
  EXPECT_EQ(Items(list), (std::vector<TTexPoint>{{2, 0.5f}, {1, -1}}));
  EXPECT_EQ(list.Revision(), 1);

  TTexPointList a, b;
  a.AddST(0.0f, 1.0f);
  b.AddST(1.0f, 0.0f);
  // Each coordinate is a + t·(b − a): s goes from 0 toward 1 and t from 1 toward 0.
  list.Interpolate(a, b, 0.25f);
  EXPECT_EQ(Items(list), (std::vector<TTexPoint>{{0.25f, 0.75f}}));
}

// ---------------------------------------------------------------- integers and singles

TEST(IntegerList, AddsAndSequences) {
  struct Case {
    const char* name;
    std::function<void(TIntegerList&)> op;
    std::vector<int32_t> expected;
  };
  // AddSequence takes start, step and count. Sums wrap in 32-bit two's complement instead of
  // saturating: INT32_MAX − 1 stepped by 1 twice reaches INT32_MIN, and 0 stepped twice by
  // INT32_MIN comes back to 0. OffsetAll wraps the same way in both directions.
  const std::vector<Case> cases = {
      {"one, two and three values",
       [](auto& l) {
         EXPECT_EQ(l.Add(1), 0);
         l.Add(2, 3);
         l.Add(4, 5, 6);
       },
       {1, 2, 3, 4, 5, 6}},
      {"falling sequence", [](auto& l) { l.AddSequence(5, -2, 4); }, {5, 3, 1, -1}},
      {"constant sequence", [](auto& l) { l.AddSequence(-1, 0, 3); }, {-1, -1, -1}},
      {"sequence wraps", [](auto& l) { l.AddSequence(INT32_MAX - 1, 1, 3); }, {INT32_MAX - 1, INT32_MAX, INT32_MIN}},
      {"large steps wrap",
       [](auto& l) { l.AddSequence(0, INT32_MIN, 3); },
       {0, INT32_MIN, 0}},
      {"offset wraps",
       [](auto& l) {
         l.Add(INT32_MAX, 0, INT32_MIN);
         l.OffsetAll(1);
       },
       {INT32_MIN, 1, INT32_MIN + 1}},
      {"offset down wraps",
       [](auto& l) {
         l.Add(INT32_MIN);
         l.OffsetAll(-2);
       },
       {INT32_MAX - 1}},
  };
  for (const Case& c : cases) {
    TIntegerList list;
    c.op(list);
    EXPECT_EQ(Items(list), c.expected) << c.name;
  }
}

TEST(IntegerList, IndexOfFindsTheFirstMatch) {
  TIntegerList list;
  EXPECT_EQ(list.IndexOf(0), -1);
  list.Add(4, 7, 4);
  EXPECT_EQ(list.IndexOf(4), 0);
  EXPECT_EQ(list.IndexOf(7), 1);
  EXPECT_EQ(list.IndexOf(5), -1);
  // FindInt takes value, array and count; a count of 0 or less finds nothing.
  EXPECT_EQ(FindInt(4, list.List(), 0), -1);
  EXPECT_EQ(FindInt(4, list.List(), -1), -1);
}

TEST(SingleList, TotalRoundsEveryPartialSum) {
  TSingleList list;
  EXPECT_EQ(list.Total(), 0);
  // 2^27 + 1 rounds back to 2^27 in single precision, where the step between floats is 16, so the
  // running total ends at 0 rather than 1.
  for (float v : {134217728.0f, 1.0f, -134217728.0f}) list.Add(v);
  EXPECT_EQ(list.Total(), 0);
  list.ScaleAll(0.5f);
  EXPECT_EQ(Items(list), (std::vector<float>{67108864.0f, 0.5f, -67108864.0f}));
  list.Put(1, 3);
  EXPECT_EQ(list.Get(1), 3);
}

// ---------------------------------------------------------------- quaternions

TEST(QuaternionList, InterpolateSlerpsItemByItem) {
  const TQuaternion quarterZ{0, 0, kRoot2, kRoot2};
  const TQuaternion q{0.1f, -0.4f, 0.2f, 0.8f};
  TQuaternionList a, b;
  a.Add(IdentityQuaternion);
  a.Add(q);
  a.Add(IdentityQuaternion);
  b.Add(quarterZ);
  b.Add(QuaternionNegate(q));
  b.Add(QuaternionNegate(quarterZ));

  TQuaternionList half;
  // Halfway from the identity to a quarter turn about z is an eighth turn: z = sin 22.5° and w =
  // cos 22.5°.
  half.Interpolate(a, b, 0.5f);
  ASSERT_EQ(half.Count(), 3);
  ExpectFloatEq(half.Get(0), {0, 0, 0.38268343f, 0.9238795f});
  // q and −q are the same rotation, so the shortest path stays at q, normalised.
  ExpectFloatEq(half.Get(1), Normalized(q));
  TQuaternionList end;
  end.Interpolate(a, b, 1);
  ExpectFloatEq(end.Get(0), quarterZ);
  ExpectFloatEq(end.Get(2), quarterZ);  // negated: its dot product with the identity is negative

  TQuaternionList self;
  self.Add(q);
  // A list may interpolate with itself as both sources; its item comes back normalised.
  self.Interpolate(self, self, 0.7f);
  ExpectFloatEq(self.Get(0), Normalized(q));
}

TEST(QuaternionList, InterpolateIgnoresOtherListClasses) {
  TQuaternionList list, quaternions;
  list.Add(IdentityQuaternion);
  quaternions.Add(IdentityQuaternion);
  quaternions.Add(IdentityQuaternion);
  TAffineVectorList affine;
  affine.Add(p);
  // When either source is not a quaternion list the call does nothing, so the single identity item
  // survives, even though the quaternion source has two items.
  list.Interpolate(affine, quaternions, 0.5f);
  list.Interpolate(quaternions, affine, 0.5f);
  EXPECT_EQ(Items(list), (std::vector<TQuaternion>{IdentityQuaternion}));
}

TEST(QuaternionList, AddScaledListComposesRotations) {
  const TQuaternion aboutX{kRoot2, 0, 0, kRoot2}, aboutZ{0, 0, kRoot2, kRoot2};
  const TQuaternion item{0.1f, 0.2f, 0.3f, 0.9f};
  TQuaternionList list, other;
  list.Add(item);
  list.Add(aboutX);
  other.Add({0.3f, -0.1f, 0.5f, 0.4f});
  other.Add(aboutZ);

  // A factor of 0 leaves the items untouched.
  list.AddScaledList(other, 0);
  EXPECT_EQ(Items(list), (std::vector<TQuaternion>{item, aboutX}));
  // Factor 1: the item's rotation followed by the other's.
  list.AddScaledList(other, 1);
  // aboutX followed by aboutZ composes to (0.5,-0.5,0.5,0.5).
  ExpectFloatEq(list.Get(1), {0.5f, -0.5f, 0.5f, 0.5f});
  EXPECT_EQ(list.Revision(), 1);
}

TEST(QuaternionList, AddScaledListOfVectorsAddsToXYZ) {
  TQuaternionList list;
  list.Add({1, 2, 3, 4});
  TVectorList vectors;
  vectors.Add({1, 1, 1, 9});
  const int32_t revision = list.Revision();
  // With a list of vectors, the scaled x, y, z are added and w is kept: (1,2,3) + 0.5·(1,1,1),
  // with w staying 4; the change bumps the revision once.
  list.AddScaledList(vectors, 0.5f);
  EXPECT_EQ(list.Get(0), (TQuaternion{1.5f, 2.5f, 3.5f, 4}));
  EXPECT_EQ(list.Revision(), revision + 1);
}

// ---------------------------------------------------------------- sorts

TEST(Sorts, SinglesCarryThePointerListAlong) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-100, 100);
  TSingleList keys;
  TList objects;
  // Each object pointer targets the tag holding its original index, so after the sort every key
  // can be checked against the key that started beside its object.
  std::vector<int> tags(500);
  std::iota(tags.begin(), tags.end(), 0);
  for (int& tag : tags) {
    keys.Add(std::round(value(random)));  // duplicates included
    objects.Add(&tag);
  }
  const std::vector<float> original = Items(keys);
  // The range lo..hi is inclusive, so the last index is Count − 1.
  SortSinglesWithList(0, keys.Count() - 1, keys, objects);
  EXPECT_TRUE(std::is_sorted(keys.List(), keys.List() + keys.Count()));
  for (int i = 0; i < keys.Count(); ++i)
    EXPECT_EQ(keys.Get(i), original[size_t(*static_cast<int*>(objects.Get(i)))]) << i;
  // A revision above 1 shows that exchanges are counted on the key list.
  EXPECT_GT(keys.Revision(), 1);
}

TEST(Sorts, ShortRangesTakeAtMostOneExchange) {
  struct Case {
    std::vector<float> values;
    int32_t lo, hi;
    std::vector<float> expected;
    int32_t exchanges;
  };
  // Each case gives the values, the inclusive range lo..hi, the expected keys and the number of
  // exchanges seen as revision growth. A single item or an inverted range does nothing, and two
  // items take one exchange only when out of order.
  const std::vector<Case> cases = {
      {{3, 1, 2}, 1, 1, {3, 1, 2}, 0},
      {{3, 1, 2}, 2, 1, {3, 1, 2}, 0},
      {{3, 1, 2}, 0, 1, {1, 3, 2}, 1},
      {{1, 3, 2}, 0, 1, {1, 3, 2}, 0},
      {{3, 1, 2}, 1, 2, {3, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    TSingleList keys;
    TList objects;
    for (float v : c.values) {
      keys.Add(v);
      objects.Add(nullptr);
    }
    const int32_t revision = keys.Revision();
    SortSinglesWithList(c.lo, c.hi, keys, objects);
    EXPECT_EQ(Items(keys), c.expected);
    EXPECT_EQ(keys.Revision() - revision, c.exchanges);
  }
}

TEST(Sorts, IntegerKeysExchangeRawWords) {
  TIntegerList keys;
  TPersistentObjectList objects;
  std::vector<std::unique_ptr<TPersistentObject>> owned;
  for (int32_t v : {5, -1, 3, INT32_MIN, 3, 0}) {
    keys.Add(v);
    owned.push_back(std::make_unique<TPersistentObject>());
    objects.Add(owned.back().get());
  }
  const std::vector<int32_t> original = Items(keys);
  const int32_t revision = keys.Revision();
  // Unlike the single sort, this sort leaves the key list's revision unchanged.
  SortIntsWithObjects(0, 5, keys, objects);
  EXPECT_EQ(Items(keys), (std::vector<int32_t>{INT32_MIN, -1, 0, 3, 3, 5}));
  EXPECT_EQ(keys.Revision(), revision);
  for (int i = 0; i < 6; ++i) {
    // Each object is traced back to its slot in owned, which gives the key it started with.
    const auto at = std::find_if(owned.begin(), owned.end(), [&](auto& o) { return o.get() == objects.Get(i); });
    EXPECT_EQ(original[size_t(at - owned.begin())], keys.Get(i));
  }
}

// Non-negative floats sort like the integers of their bit patterns.
TEST(Sorts, IntegerSortOrdersNonNegativeFloats) {
  TSingleList keys;
  TPersistentObjectList objects;
  for (float v : {2.5f, 0.0f, 1e-3f, 1e30f, 2.0f}) {
    keys.Add(v);
    objects.Add(nullptr);
  }
  SortIntsWithObjects(0, 4, keys, objects);
  EXPECT_EQ(Items(keys), (std::vector<float>{0.0f, 1e-3f, 2.0f, 2.5f, 1e30f}));
}

TEST(Sorts, RangesOutsideEitherListAreRefused) {
  TSingleList keys;
  TList objects;
  for (int i = 0; i < 3; ++i) {
    keys.Add(float(3 - i));
    objects.Add(nullptr);
  }
  // The object list gets a fourth item, so the range 0..3 fits it but not the three keys; the
  // check covers both lists.
  objects.Add(nullptr);
  EXPECT_THROW(SortSinglesWithList(0, 3, keys, objects), EListError);
  EXPECT_THROW(SortSinglesWithList(-1, 2, keys, objects), EListError);
  // A refused sort leaves the keys in their original order.
  EXPECT_EQ(Items(keys), (std::vector<float>{3, 2, 1}));

  TDoubleList wide;
  wide.SetCount(2);
  TPersistentObjectList two;
  two.SetCount(2);
  // The double list is refused as keys, although the range fits both lists.
  EXPECT_THROW(SortIntsWithObjects(0, 1, wide, two), EListError);
}

// The largest index noted while a list is read must never outlive a change
// of the list, whichever way the change is made.
TEST(IntegerList, LargestIndexFollowsEveryChangeAfterARead) {
  TIntegerList source;
  for (int32_t v : {4, 9, 2}) source.Add(v);
  // The same stored record is restored fresh for each case, so every change starts from a read
  // list whose largest value is 9.
  const std::string record = source.StoreToString();
  struct Case {
    const char* name;
    void (*change)(TIntegerList&);
    uint32_t largest;
  };
  const Case cases[] = {
      {"unchanged", [](TIntegerList&) {}, 9},
      {"Put", [](TIntegerList& l) { l.Put(0, 40); }, 40},
      {"write through List", [](TIntegerList& l) { l.List()[2] = -1; }, 0xFFFFFFFFu},
      {"write through Data", [](TIntegerList& l) { static_cast<int32_t*>(l.Data())[1] = 1; }, 4},
      {"Add", [](TIntegerList& l) { l.Add(77); }, 77},
      {"Delete", [](TIntegerList& l) { l.Delete(1); }, 4},
      {"OffsetAll", [](TIntegerList& l) { l.OffsetAll(1); }, 10},
      {"Clear", [](TIntegerList& l) { l.Clear(); }, 0},
  };
  for (const Case& c : cases) {
    TIntegerList list;
    list.RestoreFromString(record);
    c.change(list);
    // LargestIndex compares values as unsigned: −1 written through List gives 0xFFFFFFFF, and
    // writing 1 over 9 through Data leaves 4.
    EXPECT_EQ(LargestIndex(list), c.largest) << c.name;
  }
}

TEST(IntegerList, LargestIndexOfAReadListSpanningManyChunks) {
  TIntegerList source;
  // Three hundred thousand items make a long stored record, so the read runs through many chunks.
  source.AddSequence(0, 1, 300000);
  source.Put(123456, -5);  // taken as unsigned: the largest
  TIntegerList list;
  list.RestoreFromString(source.StoreToString());
  EXPECT_EQ(LargestIndex(list), uint32_t(-5));
  // Restoring again replaces the earlier noted largest value; with -5 gone, the largest is the
  // last sequence value, 299999.
  source.Put(123456, 7);
  list.RestoreFromString(source.StoreToString());
  EXPECT_EQ(LargestIndex(list), 299999u);
}
