// Behaviour shared by every typed list: growth, the revision counter, item
// moves, copies and index checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "mesh/VectorLists.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"

using namespace vx;

namespace {

// Bundles the three numbers each case checks, so one EXPECT_EQ compares a whole case; the
// defaulted equality compares all three fields, and operator<< lets gtest print both shapes on a
// mismatch.
struct Shape {
  int32_t count, capacity, revision;
  friend bool operator==(const Shape&, const Shape&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << "count " << s.count << ", capacity " << s.capacity << ", revision " << s.revision;
  }
};

// Takes a TBaseList reference, so every typed list in these tests can be measured the same way.
Shape ShapeOf(const TBaseList& list) { return {list.Count(), list.Capacity(), list.Revision()}; }

// Builds a fresh list of the given class, applies op to it, and returns its shape. Each case
// therefore starts from an empty list whose revision is 0.
template <class List, class Op>
Shape After(Op op) {
  List list;
  op(list);
  return ShapeOf(list);
}

// Takes std::function so the lambdas below, which capture the list by reference, can be passed.
void Repeat(int n, const std::function<void()>& op) {
  for (int i = 0; i < n; ++i) op();
}

// Three distinct vectors, so the order of items after moves and copies can be told apart.
const TAffineVector p{1, 2, 3}, q{4, 5, 6}, r{7, 8, 9};

// Copies only the first Count() items from the raw block. Slots past the count, which may still
// hold old values, are not included.
std::vector<int32_t> Items(const TIntegerList& list) { return {list.List(), list.List() + list.Count()}; }

}  // namespace

// The revision rises once per add on affine lists and once per capacity change. For example, 17
// adds give 17, plus 0→16 and 16→32, which makes 19.
TEST(ListGrowth, SingleAddsGrowByTheStepAndBulkOperationsExactly) {
  struct Case {
    const char* name;
    Shape shape, expected;
  };
  const std::vector<Case> cases = {
      {"new list", After<TAffineVectorList>([](auto&) {}), {0, 0, 0}},
      // Each add raises the revision, and so does each capacity change.
      {"16 affine adds", After<TAffineVectorList>([](auto& l) { Repeat(16, [&] { l.Add(p); }); }), {16, 16, 17}},
      {"17 affine adds", After<TAffineVectorList>([](auto& l) { Repeat(17, [&] { l.Add(p); }); }), {17, 32, 19}},
      {"triple on a new list", After<TAffineVectorList>([](auto& l) { l.AddTriple(p, q, r); }), {3, 16, 2}},
      {"triple at 15 of 16",
       After<TAffineVectorList>([](auto& l) {
         // Fifteen adds leave one free slot in the first 16-item block, at revision 16.
         Repeat(15, [&] { l.Add(p); });
         // The triple needs 18 slots, so the capacity grows one step to 32. The revision becomes
         // 16 + 1 for the grow + 1 for the add = 18.
         l.AddTriple(p, q, r);
       }),
       {18, 32, 18}},
      {"pair at 16 of 16",
       After<TAffineVectorList>([](auto& l) {
         // Sixteen AddXYZ calls fill the block exactly: revision 16 + 1 = 17.
         Repeat(16, [&] { l.AddXYZ(1.0f, 2.0f, 3.0f); });
         // The pair needs slots 17 and 18, so it grows to 32. That adds one for the grow and one
         // for the add, giving 19.
         l.AddPair(p, q);
       }),
       {18, 32, 19}},
      // The vector and texture-point adds leave the revision to the capacity.
      {"17 vector adds", After<TVectorList>([](auto& l) { Repeat(17, [&] { l.AddPoint(p); }); }), {17, 32, 2}},
      {"17 texture-point adds", After<TTexPointList>([](auto& l) { Repeat(17, [&] { l.AddST(1, 2); }); }), {17, 32, 2}},
      {"integer pair at 15 of 16",
       After<TIntegerList>([](auto& l) {
         // The integer adds do not count. Revision 2 is the two capacity changes, 0→16 and 16→32,
         // caused when the pair crosses the block.
         Repeat(15, [&] { l.Add(7); });
         l.Add(8, 9);
       }),
       {17, 32, 2}},
      {"33 bytes", After<TByteList>([](auto& l) { Repeat(33, [&] { l.Add(1); }); }), {33, 48, 3}},
      {"sequence of 4", After<TIntegerList>([](auto& l) { l.AddSequence(5, -2, 4); }), {4, 4, 1}},
      {"empty sequence", After<TIntegerList>([](auto& l) { l.AddSequence(5, -2, 0); }), {0, 0, 0}},
      {"negative sequence", After<TIntegerList>([](auto& l) { l.AddSequence(5, -2, -3); }), {0, 0, 0}},
      {"SetCount(17)", After<TSingleList>([](auto& l) { l.SetCount(17); }), {17, 17, 2}},
      {"SetCount(5), SetCount(0)",
       After<TSingleList>([](auto& l) {
         // Growing to 5 reserves exactly 5 and moves the revision by 2.
         l.SetCount(5);
         // Shrinking the count keeps the 5-item block; only the revision moves, to 3.
         l.SetCount(0);
       }),
       {0, 5, 3}},
      {"Clear", After<TSingleList>([](auto& l) {
         // Same start as the previous case: revision 2, capacity 5.
         l.SetCount(5);
         // Clear gives the block back, so the capacity returns to 0 and the revision rises by two,
         // to 4.
         l.Clear();
       }),
       {0, 0, 4}},
      {"ResetCount keeps the block", After<TSingleList>([](auto& l) {
         // Same start again: count 5, capacity 5, revision 2.
         l.SetCount(5);
         // Like SetCount(0), this keeps the 5-item block and adds one to the revision.
         l.ResetCount();
       }),
       {0, 5, 3}},
      {"AppendZeroed into room", After<TSingleList>([](auto& l) {
         // The first add reserves a 16-item block.
         l.Add(1);
         // The three zeroed items fit in the reserved room, so the capacity stays at 16.
         l.AppendZeroed(3);
       }),
       {4, 16, 2}},
      {"AppendZeroed beyond", After<TSingleList>([](auto& l) { l.AppendZeroed(20); }), {20, 20, 2}},
      {"AppendUnwritten into room", After<TAffineVectorList>([](auto& l) {
         // The add reserves 16 items and counts itself: revision 2.
         l.Add(p);
         // The returned pointer is filled by the caller. The call adds one revision and no
         // capacity change, since four items fit in 16.
         std::fill_n(l.AppendUnwrittenItems(3), 3, q);
       }),
       {4, 16, 3}},
      {"AppendUnwritten beyond", After<TAffineVectorList>([](auto& l) {
         // Beyond the room, the capacity is set to exactly 20, not rounded up to a step.
         std::fill_n(l.AppendUnwrittenItems(20), 20, q);
       }),
       {20, 20, 2}},
      {"AppendUnwritten of none", After<TAffineVectorList>([](auto& l) { l.AppendUnwrittenItems(0); }), {0, 0, 1}},
      {"EnsureCapacity", After<TSingleList>([](auto& l) {
         // EnsureCapacity only grows.
         l.EnsureCapacity(10);
         // The request for 4 leaves the capacity at 10 and the revision at 1.
         l.EnsureCapacity(4);
       }),
       {0, 10, 1}},
      {"same capacity", After<TSingleList>([](auto& l) {
         // The repeated call finds the capacity already 4 and leaves the revision at 1.
         l.SetCapacity(4);
         l.SetCapacity(4);
       }),
       {0, 4, 1}},
      {"capacity below the count", After<TSingleList>([](auto& l) {
         // Count and capacity both 5, revision 2.
         l.SetCount(5);
         // A capacity below the count cuts the count down to 2. The one capacity change brings the
         // revision to 3.
         l.SetCapacity(2);
       }),
       {2, 2, 3}},
  };
  // The case name is printed with any mismatch, since all cases run in one test.
  for (const Case& c : cases) EXPECT_EQ(c.shape, c.expected) << c.name;
}

TEST(ListGrowth, SetCountClearsAddedItemsOnlyWithZeroOnGrow) {
  TIntegerList list;
  // Integer lists start with ZeroOnGrow set.
  EXPECT_EQ(list.Options(), uint32_t(TBaseList::ZeroOnGrow));
  list.SetCount(5);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  // The 9 sits in a slot that the next shrink drops from the count but keeps in the block.
  list.List()[3] = 9;
  list.SetCount(2);
  // Regrowing to 4 clears slots 2 and 3, so the old 9 reads as 0.
  list.SetCount(4);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 0, 0, 0}));

  list.List()[3] = 9;
  list.SetCount(2);
  // With ZeroOnGrow off, regrowing the count exposes what the block still holds.
  list.SetZeroOnGrow(false);
  EXPECT_EQ(list.Options(), 0u);
  list.SetCount(4);
  // The stale 9 from slot 3 is back, since nothing cleared it.
  EXPECT_EQ(list.List()[3], 9);
}

TEST(ListGrowth, AppendZeroedClearsWhateverTheOptions) {
  TIntegerList list;
  // Slots 0–2 hold 1, 2, 3; the count then drops to 1, leaving 2 and 3 in the block.
  list.AddSequence(1, 1, 3);
  list.SetCount(1);
  list.SetZeroOnGrow(false);
  // AppendZeroed writes zeros over the stale 2 and 3, even though ZeroOnGrow is off.
  list.AppendZeroed(2);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 0, 0}));
}

TEST(ListGrowth, AppendUnwrittenGivesTheNewItemsPlaceAndRefusesANegativeCount) {
  TAffineVectorList list;
  list.Add(p);
  // The new items start right after the old count; the caller must write them.
  TAffineVector* added = list.AppendUnwrittenItems(2);
  EXPECT_EQ(added, list.List() + 1);
  added[0] = q;
  added[1] = r;
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(VectorsEqual3(list.Get(2), r));
  // A negative count raises and leaves the count at 3.
  EXPECT_THROW(list.AppendUnwrittenItems(-1), EListError);
  EXPECT_EQ(list.Count(), 3);
}

// A list whose growth step was copied from a base list (which has none)
// still grows.
TEST(ListGrowth, ZeroGrowthStepStillGrows) {
  // A bare base list reports a growth step of 0, and CopyFrom carries that step over.
  TBaseList base;
  TAffineVectorList list;
  list.CopyFrom(&base);
  EXPECT_EQ(list.GrowthStep(), 0);
  // Twenty adds and a triple still find room, ending at 23 items in a 32-item block.
  Repeat(20, [&] { list.Add(p); });
  list.AddTriple(p, q, r);
  EXPECT_EQ(list.Count(), 23);
  EXPECT_EQ(list.Capacity(), 32);
}

TEST(ListRevision, AffineListOperations) {
  struct Case {
    const char* name;
    std::function<void(TAffineVectorList&)> op;
    int32_t delta;
  };
  // Three zeroed four-float items, used as an equally long list of another class.
  TVectorList fourFloats;
  fourFloats.SetCount(3);
  TAffineVectorList other;
  // Holds q, r, p, so sums and distances against the list differ from zero.
  other.AddTriple(q, r, p);
  TTexPointList texture;
  const TMatrix m = IdentityHmgMatrix;
  // Each delta is measured on a fresh list holding p, q, r in a 16-item block.
  const std::vector<Case> cases = {
      {"Get", [](auto& l) { l.Get(1); }, 0},
      {"IndexOf", [](auto& l) { l.IndexOf(q); }, 0},
      {"IndexOfOrAdd of a present item", [](auto& l) { l.IndexOfOrAdd(q); }, 0},
      {"IndexOfOrAdd of an absent item", [](auto& l) { l.IndexOfOrAdd({0, 0, 1}); }, 2},
      {"GetBounds", [](auto& l) { TAffineVector a, b; l.GetBounds(a, b); }, 0},
      {"SumItems", [](auto& l) { l.SumItems(); }, 0},
      {"MaxManhattanDistance", [&](auto& l) { l.MaxManhattanDistance(other); }, 0},
      {"ItemPtr, ByteSize, ScratchItem",
       [](auto& l) {
         EXPECT_NE(l.ItemPtr(2), nullptr);
         // Three items of three floats each: 36 bytes, 12 per item.
         EXPECT_EQ(l.ByteSize(), 36);
         EXPECT_NE(l.ScratchItem(), nullptr);
       },
       0},
      {"SetZeroOnGrow", [](auto& l) { l.SetZeroOnGrow(false); }, 0},
      {"ScaleBy(1)", [](auto& l) { l.ScaleBy(1); }, 0},
      {"ScaleBy(2)", [](auto& l) { l.ScaleBy(2); }, 1},
      {"ScaleByVector", [](auto& l) { l.ScaleByVector(p); }, 1},
      {"Add", [](auto& l) { l.Add(p); }, 1},
      {"AddXY", [](auto& l) { l.AddXY(TTexPoint{1, 2}); }, 1},
      {"AddPair", [](auto& l) { l.AddPair(p, q); }, 1},
      {"AppendUnchecked", [](auto& l) { l.AppendUnchecked(1, 2, 3); }, 1},
      {"AppendList of null", [](auto& l) { l.AppendList(nullptr); }, 1},
      {"AppendList of itself", [](auto& l) { l.AppendList(&l); }, 1},
      {"Put", [](auto& l) { l.Put(0, r); }, 1},
      {"OffsetBy zero", [](auto& l) { l.OffsetBy({0, 0, 0}); }, 1},
      {"OffsetItem", [](auto& l) { l.OffsetItem(1, p); }, 1},
      {"OffsetRange of none", [](auto& l) { l.OffsetRange(p, 1, 0); }, 1},
      {"TransformPoints", [&](auto& l) { l.TransformPoints(m); }, 1},
      {"TransformDirections 4x4", [&](auto& l) { l.TransformDirections(m); }, 1},
      {"NormalizeItems", [](auto& l) { l.NormalizeItems(); }, 1},
      {"AddList", [&](auto& l) { l.AddList(other); }, 1},
      {"SubtractList", [&](auto& l) { l.SubtractList(fourFloats); }, 1},
      {"AddScaledList", [&](auto& l) { l.AddScaledList(other, 2); }, 1},
      {"AddScaledAngles", [&](auto& l) { l.AddScaledAngles(other, 2); }, 1},
      {"Delete", [](auto& l) { l.Delete(0); }, 1},
      {"Swap with itself", [](auto& l) { l.Swap(1, 1); }, 1},
      {"Reverse of three", [](auto& l) { l.Reverse(); }, 2},
      {"SetCount to the same count", [](auto& l) { l.SetCount(3); }, 1},
      {"SetCapacity to the same capacity", [](auto& l) { l.SetCapacity(16); }, 0},
      {"SetCapacity", [](auto& l) { l.SetCapacity(20); }, 1},
      {"Interpolate with another class", [&](auto& l) { l.Interpolate(fourFloats, other, 0.5f); }, 0},
      // Exact capacity (16 -> 3) and one more step.
      {"Interpolate", [&](auto& l) { l.Interpolate(other, other, 0.5f); }, 2},
      {"CopyFrom", [&](auto& l) { l.CopyFrom(&other); }, 2},
      {"CopyFrom another class", [&](auto& l) { l.CopyFrom(&texture); }, 2},
      {"InterpolateAngles of one list", [&](auto& l) { l.InterpolateAngles(other, other, 0.3f); }, 3},
      {"InterpolateAngles between lists", [&](auto& l) { l.InterpolateAngles(l, other, 0.3f); }, 2},
  };
  // A new list per case, so no case's changes leak into the next.
  for (const Case& c : cases) {
    TAffineVectorList list;
    list.AddTriple(p, q, r);
    // Only the difference is checked, not the absolute revision left by AddTriple.
    const int32_t before = list.Revision();
    c.op(list);
    EXPECT_EQ(list.Revision() - before, c.delta) << c.name;
  }
}

TEST(ListRevision, EmptyAffineListOperations) {
  TAffineVectorList list;
  // On an empty list, scaling and a 4x4 direction transform leave the revision at 0.
  list.ScaleBy(2);
  list.TransformDirections(IdentityHmgMatrix);
  EXPECT_EQ(list.Revision(), 0);
  // The 3x3 direction transform counts one revision even with no items.
  list.TransformDirections(IdentityMatrix);
  EXPECT_EQ(list.Revision(), 1);
  // Reversing an empty list also counts one.
  list.Reverse();
  EXPECT_EQ(list.Revision(), 2);
}

TEST(ListRevision, OtherListsLeaveItToTheBaseOperations) {
  TVectorList a, b, c;
  // With 2 reserved, the two adds below need no growth.
  a.SetCapacity(2);
  a.AddPoint(p);
  a.AddWithW(q, 0);
  b.CopyFrom(&a);
  c.SetCapacity(2);
  const int32_t revision = c.Revision();
  // c already has room for the two interpolated items, so no capacity change and no revision.
  c.Interpolate(a, b, 0.5f);
  EXPECT_EQ(c.Revision(), revision);

  TQuaternionList quaternions;
  // The revision's single step comes from this reservation; the adds and interpolation after it
  // fit in one item.
  quaternions.SetCapacity(1);
  quaternions.Add(IdentityQuaternion);
  quaternions.AddScaledList(quaternions, 0.5f);
  quaternions.Interpolate(quaternions, quaternions, 0.5f);
  EXPECT_EQ(quaternions.Revision(), 1);

  TIntegerList integers;
  // Eight slots hold all five integers added below, so only this SetCapacity moves the revision.
  integers.SetCapacity(8);
  integers.Add(1);
  integers.Add(2, 3);
  integers.Put(0, 4);
  integers.AddSequence(0, 1, 2);
  integers.OffsetAll(3);
  EXPECT_EQ(integers.Revision(), 1);
}

TEST(ListMoves, DeleteSwapAndReverseMoveWholeItems) {
  struct Case {
    const char* name;
    std::function<void(TIntegerList&)> op;
    std::vector<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"Delete(0)", [](auto& l) { l.Delete(0); }, {2, 3, 4}},
      {"Delete(last)", [](auto& l) { l.Delete(3); }, {1, 2, 3}},
      {"Swap", [](auto& l) { l.Swap(0, 3); }, {4, 2, 3, 1}},
      {"Reverse", [](auto& l) { l.Reverse(); }, {4, 3, 2, 1}},
  };
  // AddSequence reserves exactly 4, and the checks show that no move changes that capacity.
  for (const Case& c : cases) {
    TIntegerList list;
    list.AddSequence(1, 1, 4);
    c.op(list);
    EXPECT_EQ(Items(list), c.expected) << c.name;
    EXPECT_EQ(list.Capacity(), 4) << c.name;
  }
}

TEST(ListMoves, SwapAndReverseOfWiderItemsGoThroughTheScratchItem) {
  TAffineVectorList list;
  list.AddTriple(p, q, r);
  list.Add(TAffineVector{0, 0, 1});
  // Four 12-byte items reversed: the first and last swap, then the middle two.
  list.Reverse();
  EXPECT_EQ(list.Get(0), (TAffineVector{0, 0, 1}));
  EXPECT_EQ(list.Get(1), r);
  EXPECT_EQ(list.Get(2), q);
  EXPECT_EQ(list.Get(3), p);

  TByteList bytes;
  bytes.Add(1);
  bytes.Add(2);
  // One-byte items swap in the same way as wider ones.
  bytes.Swap(0, 1);
  EXPECT_EQ(bytes.List()[0], 2);
  EXPECT_EQ(bytes.List()[1], 1);
}

TEST(ListMoves, ReverseOfShortListsChangesOnlyTheRevision) {
  // Lists of none or one item: nothing moves.
  for (int n : {0, 1}) {
    TIntegerList list;
    list.AddSequence(7, 1, n);
    const Shape before = ShapeOf(list);
    list.Reverse();
    // Only the revision changes, by exactly one.
    EXPECT_EQ(ShapeOf(list), (Shape{before.count, before.capacity, before.revision + 1}));
    EXPECT_EQ(Items(list), std::vector<int32_t>(size_t(n), 7));
  }
}

TEST(ListCopy, SameClassCopiesEverythingButOptions) {
  TAffineVectorList source;
  source.AddTriple(p, q, r);
  source.SetTag("source");
  // The source turns ZeroOnGrow off; the copy must not take that option.
  source.SetZeroOnGrow(false);
  TAffineVectorList copy;
  copy.Add(r);
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.Count(), 3);
  // The capacity is trimmed to the source's three items, not the copy's earlier 16.
  EXPECT_EQ(copy.Capacity(), 3);
  // The growth step comes from the source, which is 16.
  EXPECT_EQ(copy.GrowthStep(), 16);
  EXPECT_EQ(copy.Tag(), "source");
  // The copy keeps its own ZeroOnGrow.
  EXPECT_EQ(copy.Options(), uint32_t(TBaseList::ZeroOnGrow));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(copy.Get(i), source.Get(i));
  // Copying from itself leaves the items as they were.
  copy.CopyFrom(&copy);
  EXPECT_EQ(copy.Get(2), r);
}

// Another list class gives its count but no items: the items that were
// there stay, the rest read as zero.
TEST(ListCopy, AnotherClassGivesCountButNoItems) {
  TSingleList singles;
  for (float v : {1.5f, 2.5f, 3.5f}) singles.Add(v);
  TIntegerList integers;
  integers.SetZeroOnGrow(false);
  // Eight slots reserved, with ZeroOnGrow off.
  integers.SetCapacity(8);
  integers.Add(42);
  // The copy sets the count to 3 and the capacity to exactly 3.
  integers.CopyFrom(&singles);
  // 42 stays in slot 0. Slots 1 and 2 read as 0, not as the floats' values.
  EXPECT_EQ(Items(integers), (std::vector<int32_t>{42, 0, 0}));
  EXPECT_EQ(integers.Capacity(), 3);

  TAffineVectorList vectors;
  vectors.AddTriple(p, q, r);
  TVectorList fourFloats;
  fourFloats.SetCount(2);
  // The count becomes 2, and the affine items p and q stay in place.
  vectors.CopyFrom(&fourFloats);
  ASSERT_EQ(vectors.Count(), 2);
  EXPECT_EQ(vectors.Get(0), p);
  EXPECT_EQ(vectors.Get(1), q);
}

TEST(ListCopy, NullEmptiesAndNonListsRaise) {
  TAffineVectorList list;
  list.AddTriple(p, q, r);
  // A null source empties the list and frees the block: count 0, capacity 0 and no data pointer.
  list.CopyFrom(nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Data(), nullptr);

  TPersistentObjectList objects;
  try {
    // An object list is not a TBaseList source. The error message names both classes.
    list.CopyFrom(&objects);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistentObjectList to a TAffineVectorList.");
  }
  TBaseList base;
  // A bare base list raises on null instead of emptying.
  EXPECT_THROW(base.CopyFrom(nullptr), EConvertError);
}

TEST(ListIndexes, OutsideTheListRaiseListErrorsAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(TAffineVectorList&)> op;
  };
  TAffineVectorList shorter;
  shorter.Add(p);
  TTexPointList texture;
  texture.AddST(1, 2);
  const std::vector<Case> cases = {
      {"Get(-1)", [](auto& l) { l.Get(-1); }},
      {"Get(count)", [](auto& l) { l.Get(3); }},
      {"Put(count)", [](auto& l) { l.Put(3, p); }},
      {"Delete(count)", [](auto& l) { l.Delete(3); }},
      {"Delete(-1)", [](auto& l) { l.Delete(-1); }},
      {"Swap(0, count)", [](auto& l) { l.Swap(0, 3); }},
      {"ItemPtr(count)", [](auto& l) { l.ItemPtr(3); }},
      {"OffsetItem(-1)", [](auto& l) { l.OffsetItem(-1, p); }},
      {"OffsetRange past the end", [](auto& l) { l.OffsetRange(p, 2, 2); }},
      {"OffsetRange before the start", [](auto& l) { l.OffsetRange(p, -1, 2); }},
      {"OffsetRange, huge n", [](auto& l) { l.OffsetRange(p, 1, INT32_MAX); }},
      {"AppendUnchecked into a full list",
       [](auto& l) {
         // A capacity of exactly 3 leaves no room, so the unchecked append must refuse instead of
         // growing.
         l.SetCapacity(3);
         l.AppendUnchecked(1, 2, 3);
       }},
      {"SetCapacity(-1)", [](auto& l) { l.SetCapacity(-1); }},
      {"SetCount(-1)", [](auto& l) { l.SetCount(-1); }},
      {"AppendZeroed(-1)", [](auto& l) { l.AppendZeroed(-1); }},
      {"AddList of a shorter list", [&](auto& l) { l.AddList(shorter); }},
      {"SubtractList of a shorter list", [&](auto& l) { l.SubtractList(shorter); }},
      {"AddScaledList of a shorter list", [&](auto& l) { l.AddScaledList(shorter, 1); }},
      {"AddScaledAngles of a shorter list", [&](auto& l) { l.AddScaledAngles(shorter, 1); }},
      {"MaxManhattanDistance to a shorter list", [&](auto& l) { l.MaxManhattanDistance(shorter); }},
      {"Interpolate towards a shorter list", [&](auto& l) { l.Interpolate(l, shorter, 0.5f); }},
      {"InterpolateAngles towards a shorter list", [&](auto& l) { l.InterpolateAngles(l, shorter, 0.5f); }},
      {"AddList of texture points", [&](auto& l) { l.AddList(texture); }},
  };
  // Each case starts fresh, and its stored form is taken before the call.
  for (const Case& c : cases) {
    TAffineVectorList list;
    list.AddTriple(p, q, r);
    const std::string before = list.StoreToString();
    EXPECT_THROW(c.op(list), EListError) << c.name;
    // An equal stored form after the error shows the check ran before anything was written.
    EXPECT_EQ(list.StoreToString(), before) << c.name;
  }
}

TEST(ListIndexes, TypedAccessOfTheOtherListsIsChecked) {
  TIntegerList integers;
  integers.Add(1);
  // Index 1 equals the count, so it is out of range.
  EXPECT_THROW(integers.Get(1), EListError);
  EXPECT_THROW(integers.Put(-1, 0), EListError);
  TSingleList singles;
  // Put on an empty list raises; it does not append.
  EXPECT_THROW(singles.Put(0, 1), EListError);
  EXPECT_THROW(singles.Get(0), EListError);
  TByteList bytes;
  EXPECT_THROW(bytes.Put(0, 1), EListError);
  TQuaternionList quaternions;
  EXPECT_THROW(quaternions.Get(0), EListError);
  EXPECT_THROW(quaternions.Put(0, IdentityQuaternion), EListError);
  TTexPointList texture;
  texture.AddST(1, 2);
  EXPECT_THROW(texture.Get(1), EListError);
  EXPECT_THROW(texture.ScaleAndOffset({1, 1}, {0, 0}, 1, 1), EListError);
  TTexPointList unreserved;
  // With nothing reserved, the unchecked append raises.
  EXPECT_THROW(unreserved.AppendUnchecked(1, 2), EListError);
  unreserved.SetCapacity(1);
  // After reserving one slot, the append succeeds and returns the new item's index, 0.
  EXPECT_EQ(unreserved.AppendUnchecked(1, 2), 0);
  // The single slot is now used, so the next append raises again.
  EXPECT_THROW(unreserved.AppendUnchecked(1, 2), EListError);
}

// Texture points hold two floats: the three-float operations would read
// past each item, so they refuse.
TEST(ListIndexes, ThreeFloatOperationsRefuseTexturePoints) {
  TTexPointList texture;
  texture.AddST(1, 2);
  TAffineVector a, b;
  // Each of these three-float operations raises on a list holding two-float items.
  EXPECT_THROW(texture.GetBounds(a, b), EListError);
  EXPECT_THROW(texture.OffsetBy(p), EListError);
  EXPECT_THROW(texture.NormalizeItems(), EListError);
  EXPECT_THROW(texture.SumItems(), EListError);
  TAffineVectorList from, to;
  from.Add(p);
  to.Add(q);
  EXPECT_THROW(texture.InterpolateAngles(from, to, 0.5f), EListError);
  TTexPointList empty;
  // An empty texture list has no items to read, and OffsetBy raises nothing.
  EXPECT_NO_THROW(empty.OffsetBy(p));
}

// A base list read from an archive holds items of no bytes at all: they
// take no memory, and moving them touches none.
TEST(ListMoves, ItemsWithoutBytesMoveNothing) {
  TBaseList list;
  // The archive gives a count of 5 and allocates no block.
  list.RestoreFromString(std::string("\x02\x00\x02\x05\x02\x00", 6));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Data(), nullptr);
  // Swap, Delete and Reverse run on zero-byte items without any memory behind them.
  list.Swap(0, 4);
  list.Delete(1);
  list.Reverse();
  // Growth moves only the count: 4 after the delete, then 9, then 11.
  list.SetCount(9);
  list.AppendZeroed(2);
  EXPECT_EQ(list.Count(), 11);
  // Eleven items of no bytes still total zero bytes.
  EXPECT_EQ(list.ByteSize(), 0);
  // The stored form is compared whole against the expected archive string after these operations.
  EXPECT_EQ(list.StoreToString(), std::string("\x02\x00\x02\x0B\x02\x00", 6));
}
