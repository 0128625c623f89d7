/*
 * Implements the typed lists on the shared block of the base lists. Each class fixes its item size
 * and growth step, then adds typed appends, lookups and bulk arithmetic that work directly on the
 * raw List() view, raising the revision only where its header says so. The integer list notes its
 * largest entry while it is read from an archive, keyed to the change stamp, so that index checks
 * on long lists need no second pass. Two sorts reorder a value list and move a partner list in
 * step, and start-up registers the archivable list classes.
 */
#include "mesh/VectorLists.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/VectorGeometry.h"

namespace vx {

VX_DEFINE_CLASS(TAffineVectorList, TBaseVectorList)
VX_DEFINE_CLASS(TVectorList, TBaseVectorList)
VX_DEFINE_CLASS(TTexPointList, TBaseVectorList)
VX_DEFINE_CLASS(TIntegerList, TBaseList)
VX_DEFINE_CLASS(TSingleList, TBaseList)
VX_DEFINE_CLASS(TDoubleList, TBaseList)
VX_DEFINE_CLASS(TByteList, TBaseList)
VX_DEFINE_CLASS(T4ByteList, TBaseList)
VX_DEFINE_CLASS(TLongWordList, TBaseList)
VX_DEFINE_CLASS(TQuaternionList, TBaseVectorList)

// Every concrete list: its item size, growth step 16, and a copy that takes
// items only from its own class.
#define VX_TYPED_LIST_BASICS(Self, Base, Item)                                                  \
  Self::Self() noexcept : Base(int32_t(sizeof(Item))) { SetGrowthStep(kGrowthStep); }          \
  void Self::CopyFrom(const TPersistent* source) { CopyListFrom(source, Self::StaticClass()); }

VX_TYPED_LIST_BASICS(TAffineVectorList, TBaseVectorList, TAffineVector)
VX_TYPED_LIST_BASICS(TVectorList, TBaseVectorList, TVector)
VX_TYPED_LIST_BASICS(TTexPointList, TBaseVectorList, TTexPoint)
VX_TYPED_LIST_BASICS(TIntegerList, TBaseList, int32_t)
VX_TYPED_LIST_BASICS(TSingleList, TBaseList, float)
VX_TYPED_LIST_BASICS(TDoubleList, TBaseList, double)
VX_TYPED_LIST_BASICS(TByteList, TBaseList, uint8_t)
VX_TYPED_LIST_BASICS(T4ByteList, TBaseList, T4Bytes)
VX_TYPED_LIST_BASICS(TLongWordList, TBaseList, uint32_t)
VX_TYPED_LIST_BASICS(TQuaternionList, TBaseVectorList, TQuaternion)

#undef VX_TYPED_LIST_BASICS

// ---------------------------------------------------------------- affine vector list

int32_t TAffineVectorList::Add(const TAffineVector& v) {
  const int32_t index = AppendItem(v);
  BumpRevision();
  return index;
}

int32_t TAffineVectorList::Add(const TVector& v) { return Add(TAffineVector{v.x, v.y, v.z}); }

void TAffineVectorList::AddPair(const TAffineVector& p, const TAffineVector& q) {
  // One append of both items, followed by a single revision step for the pair rather than one per
  // item.
  AppendItems({p, q});
  BumpRevision();
}

void TAffineVectorList::AddTriple(const TAffineVector& p, const TAffineVector& q, const TAffineVector& r) {
  AppendItems({p, q, r});
  BumpRevision();
}

int32_t TAffineVectorList::AddXY(const TTexPoint& tp) { return Add(TAffineVector{tp.s, tp.t, 0}); }
int32_t TAffineVectorList::AddXY(float x, float y) { return Add(TAffineVector{x, y, 0}); }
int32_t TAffineVectorList::AddXYZ(float x, float y, float z) { return Add(TAffineVector{x, y, z}); }
int32_t TAffineVectorList::AddXYZ(int32_t x, int32_t y, int32_t z) {
  return Add(TAffineVector{float(x), float(y), float(z)});
}

int32_t TAffineVectorList::AppendUnchecked(int32_t a, int32_t b, int32_t z) {
  // Only the capacity is checked and nothing grows here, so the caller must have reserved the room
  // beforehand; a full list raises before anything is written.
  if (Count() >= Capacity()) RaiseIndexError();
  const int32_t index = Count();
  List()[index] = {float(a), float(b), float(z)};
  // The count goes up without a revision step, so the BumpRevision below is the only step this
  // append takes.
  SetCountWithoutRevision(index + 1);
  BumpRevision();
  return index;
}

void TAffineVectorList::AppendList(const TAffineVectorList* other) {
  if (other && other->Count() > 0) {
    // n is read before the room is made and the count is raised, so appending a list to itself
    // copies only its old items: 3 items become 6, not more.
    const int32_t n = other->Count();
    EnsureRoomForAppend(n);
    // Read the source only now: it may be this list, just reallocated.
    std::memcpy(List() + Count(), other->List(), size_t(n) * sizeof(TAffineVector));
    SetCountWithoutRevision(Count() + n);
  }
  BumpRevision();
}

void TAffineVectorList::Put(int32_t index, const TAffineVector& v) {
  At<TAffineVector>(index) = v;
  BumpRevision();
}

int32_t TAffineVectorList::IndexOf(const TAffineVector& v) const noexcept {
  // Scans from the front, so of several equal items the lowest index wins; the cost grows with the
  // count, which adds up when IndexOfOrAdd is called in a loop.
  const TAffineVector* items = List();
  for (int32_t i = 0; i < Count(); ++i)
    if (VectorsEqual3(items[i], v)) return i;
  return -1;
}

int32_t TAffineVectorList::IndexOfOrAdd(const TAffineVector& v) {
  int32_t index = IndexOf(v);
  if (index < 0) {
    index = Add(v);
    // Add has already raised the revision once, so an append through this path takes two steps,
    // while a found item takes none.
    BumpRevision();
  }
  return index;
}

void TAffineVectorList::OffsetBy(const TAffineVector& delta) {
  TAffineVector* items = List();
  for (int32_t i = 0; i < Count(); ++i) items[i] = VectorAdd(items[i], delta);
  BumpRevision();
}

void TAffineVectorList::OffsetRange(const TAffineVector& delta, int32_t first, int32_t n) {
  // The whole range is checked before any item moves, so with 10 items, first 8 and n 3 it raises
  // and leaves every item unchanged.
  CheckRange(first, n);
  TAffineVector* items = List();
  for (int32_t i = first; i < first + n; ++i) items[i] = VectorAdd(items[i], delta);
  BumpRevision();
}

void TAffineVectorList::OffsetItem(int32_t index, const TAffineVector& delta) {
  TAffineVector& item = At<TAffineVector>(index);
  item = VectorAdd(item, delta);
  BumpRevision();
}

void TAffineVectorList::TransformPoints(const TMatrix& m) {
  TAffineVector* items = List();
  for (int32_t i = 0; i < Count(); ++i) items[i] = TransformPoint3(items[i], m);
  BumpRevision();
}

void TAffineVectorList::TransformDirections(const TMatrix& m) {
  // Only the upper-left 3x3 part of m is used, so a translation in m never moves directions. An
  // empty list returns before the matrix is even reduced.
  if (Count() > 0) TransformDirections(AffineMatrixOf(m));
}

void TAffineVectorList::TransformDirections(const TAffineMatrix& n) {
  TAffineVector* items = List();
  for (int32_t i = 0; i < Count(); ++i) items[i] = TransformDirection3(items[i], n);
  BumpRevision();
}

void TAffineVectorList::NormalizeItems() {
  TAffineVector* items = List();
  for (int32_t i = 0; i < Count(); ++i) NormalizeVector(items[i]);
  BumpRevision();
}

void TAffineVectorList::Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
  const auto lerp = [t](const TAffineVector& p, const TAffineVector& q) { return VectorLerp(p, q, t); };
  // The revision rises only when InterpolateItems reports that it wrote the items, so lists of
  // another class leave both the items and the revision untouched.
  if (InterpolateItems<TAffineVector>(StaticClass(), a, b, lerp)) BumpRevision();
}

void TAffineVectorList::ScaleBy(float factor) {
  // Returns before any revision step, so scaling by 1 or scaling an empty list is not seen as a
  // change.
  if (Count() == 0 || factor == 1) return;
  TAffineVector* items = List();
  for (int32_t i = 0; i < Count(); ++i) items[i] = VectorScale(items[i], factor);
  BumpRevision();
}

void TAffineVectorList::ScaleByVector(const TAffineVector& v) {
  TAffineVector* items = List();
  // Component by component: (1, 2, 3) scaled by (2, 0, -1) gives (2, 0, -3).
  for (int32_t i = 0; i < Count(); ++i) items[i] = {items[i].x * v.x, items[i].y * v.y, items[i].z * v.z};
  BumpRevision();
}

// ---------------------------------------------------------------- vector list

void TVectorList::Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
  // Unlike the affine list, the result of InterpolateItems is not used here, so no revision step
  // follows.
  InterpolateItems<TVector>(StaticClass(), a, b, [t](const TVector& p, const TVector& q) { return VectorLerp(p, q, t); });
}

// ---------------------------------------------------------------- texture-point list

int32_t TTexPointList::AppendUnchecked(int32_t a, int32_t b) {
  // The same capacity rule as the affine version, but with no revision step after the append.
  if (Count() >= Capacity()) RaiseIndexError();
  const int32_t index = Count();
  List()[index] = {float(a), float(b)};
  SetCountWithoutRevision(index + 1);
  return index;
}

namespace {
void ScaleAndOffsetPoints(TTexPoint* points, int32_t n, const TTexPoint& scale, const TTexPoint& offset) noexcept {
  // For example, scale (2, 1) and offset (0.5, 0) turn (1, 3) into (2.5, 3).
  for (int32_t i = 0; i < n; ++i) points[i] = {scale.s * points[i].s + offset.s, scale.t * points[i].t + offset.t};
}
}  // namespace

void TTexPointList::ScaleAndOffset(const TTexPoint& scale, const TTexPoint& offset) {
  ScaleAndOffsetPoints(List(), Count(), scale, offset);
}

void TTexPointList::ScaleAndOffset(const TTexPoint& scale, const TTexPoint& offset, int32_t first, int32_t n) {
  // A bad range raises before any point is touched; a zero-length range that passes the check does
  // nothing.
  CheckRange(first, n);
  if (n > 0) ScaleAndOffsetPoints(List() + first, n, scale, offset);
}

void TTexPointList::Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
  InterpolateItems<TTexPoint>(StaticClass(), a, b,
                              [t](const TTexPoint& p, const TTexPoint& q) { return TexPointLerp(p, q, t); });
}

// ---------------------------------------------------------------- integer list

void TIntegerList::Add(int32_t a, int32_t b) { AppendItems({a, b}); }

void TIntegerList::Add(int32_t a, int32_t b, int32_t c) { AppendItems({a, b, c}); }

void TIntegerList::AddSequence(int32_t start, int32_t step, int32_t n) {
  if (n <= 0) return;
  // Room is made once for all n values, and only then is the end pointer taken, because making
  // room may move the block.
  EnsureRoomForAppend(n);
  int32_t* end = List() + Count();
  uint32_t value = uint32_t(start);
  // The running value is unsigned so that overflow wraps by definition: start 5, step 3 and n 4
  // give 5, 8, 11, 14, and stepping past the largest int32 continues from the smallest.
  for (int32_t i = 0; i < n; ++i, value += uint32_t(step)) end[i] = int32_t(value);
  // The count is set without a revision step, so appending a sequence takes none of its own.
  SetCountWithoutRevision(Count() + n);
}

int32_t FindInt(int32_t value, const int32_t* values, int32_t n) noexcept {
  for (int32_t i = 0; i < n; ++i)
    if (values[i] == value) return i;
  return -1;
}

namespace {
// One pass without branches. Plain SSE2 has no unsigned maximum, which
// makes this loop several times slower than reading the values: where the
// processor has one (AVX2), the clone built for it is taken.
__attribute__((target_clones("avx2", "default")))
uint32_t LargestOf(const int32_t* values, int64_t count) noexcept {
  // Starting from 0 makes an empty range give 0. Reading each value as unsigned makes -1 count as
  // 4294967295, above every valid index.
  uint32_t largest = 0;
  int64_t i = 0;
  constexpr int kLanes = 32;
  // The lanes are used only from 128 values on; shorter ranges go straight to the plain loop
  // below.
  if (count >= 4 * kLanes) {
    // Independent lanes, so that the maxima do not wait on one another.
    uint32_t lanes[kLanes] = {};
    // Takes whole blocks of 32: with 140 values, four blocks cover 128 and the tail loop takes the
    // last 12.
    for (; i + kLanes <= count; i += kLanes)
      for (int k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], uint32_t(values[i + k]));
    for (uint32_t lane : lanes) largest = std::max(largest, lane);
  }
  for (; i < count; ++i) largest = std::max(largest, uint32_t(values[i]));
  return largest;
}
}  // namespace

void TIntegerList::ReadArchive(TVirtualReader& reader) {
  // An all-ones stamp during the read keeps any earlier noted value from being taken as current
  // while the items change.
  largestReadStamp_ = ~uint64_t(0);
  largestRead_ = 0;
  TBaseList::ReadArchive(reader);
  // The stamp is taken only after the whole read, so the value noted in ReadItemBytes holds until
  // the next change moves the stamp.
  largestReadStamp_ = ChangeStamp();
}

void TIntegerList::ReadItemBytes(TVirtualReader& reader, std::byte* items, int64_t bytes) {
  // Chunks small enough to be still in the cache when they are looked at.
  constexpr int64_t kChunkBytes = 512 * 1024;
  uint32_t largest = 0;
  for (int64_t done = 0; done < bytes;) {
    const int64_t n = std::min(kChunkBytes, bytes - done);
    reader.ReadBytes(items + done, n);
    // Each chunk is scanned right after it is read, while it is still in the cache; the running
    // maximum covers the chunk's n / 4 entries.
    largest = std::max(largest, LargestOf(reinterpret_cast<const int32_t*>(items + done), n / int64_t(sizeof(int32_t))));
    done += n;
  }
  largestRead_ = largest;
}

uint32_t LargestIndexOfLong(const TIntegerList& indices) noexcept {
  // Uses the noted value only while the list is unchanged since its archive read; otherwise it
  // scans every entry.
  if (indices.largestReadStamp_ == indices.ChangeStamp()) return indices.largestRead_;
  return LargestOf(indices.List(), indices.Count());
}

int32_t TIntegerList::IndexOf(int32_t value) const noexcept { return FindInt(value, List(), Count()); }

void TIntegerList::OffsetAll(int32_t delta) noexcept {
  int32_t* items = List();
  // The addition is done unsigned so that it wraps: the largest int32 plus 1 becomes the smallest.
  for (int32_t i = 0; i < Count(); ++i) items[i] = int32_t(uint32_t(items[i]) + uint32_t(delta));
}

// ---------------------------------------------------------------- single list

void TSingleList::ScaleAll(float factor) noexcept { ScaleFloats(List(), Count(), factor); }

float TSingleList::Total() const noexcept {
  float sum = 0;
  const float* items = List();
  for (int32_t i = 0; i < Count(); ++i) sum += items[i];
  return sum;
}

// ---------------------------------------------------------------- quaternion list

void TQuaternionList::Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
  InterpolateItems<TQuaternion>(StaticClass(), a, b, [t](const TQuaternion& p, const TQuaternion& q) {
    return QuaternionSlerp(p, q, t);
  });
}

void TQuaternionList::AddScaledList(const TBaseVectorList& other, float factor) {
  // Lists of any other class fall back to the base behaviour, which adds x, y and z.
  if (!other.Is<TQuaternionList>()) {
    TBaseVectorList::AddScaledList(other, factor);
    return;
  }
  // The other list is checked against this list's count before any item changes.
  CheckLength(other, Count());
  const TQuaternion* turns = static_cast<const TQuaternionList&>(other).List();
  TQuaternion* items = List();
  // Factor 0 slerps to the identity and leaves each item as it is; factor 1 multiplies each item
  // by other's item.
  for (int32_t i = 0; i < Count(); ++i)
    items[i] = QuaternionMultiply(items[i], QuaternionSlerp(IdentityQuaternion, turns[i], factor));
}

// ---------------------------------------------------------------- sorts

namespace {
// Sorts lo..hi with the list sort's partition scheme; `value(i)` reads a
// key, `exchange(i, j)` swaps two places in both lists.
template <class Key, class Value, class Exchange>
void SortWithPartner(int32_t lo, int32_t hi, const Value& value, const Exchange& exchange) {
  // Three or more places are partitioned; exactly two get one compare and perhaps a swap; one
  // place or none is left as it is.
  if (hi - lo >= 2) {
    int32_t i;
    do {
      i = lo;
      int32_t j = hi;
      // The middle place is the pivot; the sum is taken in 64 bits so that lo + hi cannot
      // overflow.
      const Key pivot = value(int32_t((int64_t(i) + j) / 2));
      do {
        while (value(i) < pivot) ++i;
        while (value(j) > pivot) --j;
        // Both sides stopped at keys that belong on the other side, or equal to the pivot, so they
        // are exchanged in both lists and the scan steps past them.
        if (i <= j) {
          exchange(i, j);
          ++i;
          --j;
        }
      } while (i <= j);
      // Only the left part recurses; the right part is taken by the outer loop with lo moved to i.
      // For keys 3, 1, 2 the first pass gives 1, 3, 2, and the loop on places 1..2 gives 1, 2, 3.
      if (lo < j) SortWithPartner<Key>(lo, j, value, exchange);
      lo = i;
    } while (i < hi);
  } else if (hi - lo == 1 && value(hi) < value(lo)) {
    exchange(lo, hi);
  }
}

void CheckSortRange(int32_t lo, int32_t hi, int32_t valueCount, int32_t objectCount) {
  // Bounds are checked only when hi > lo, so an empty or one-place range passes untouched, even
  // with a negative lo.
  if (hi > lo && (lo < 0 || hi >= valueCount || hi >= objectCount)) throw EListError(cListIndexError);
}
}  // namespace

void SortSinglesWithList(int32_t lo, int32_t hi, TSingleList& values, TList& objects) {
  CheckSortRange(lo, hi, values.Count(), objects.Count());
  const float* keys = values.List();  // Swap never moves the block
  SortWithPartner<float>(
      lo, hi, [keys](int32_t i) { return keys[i]; },
      [&](int32_t i, int32_t j) {
        // Every exchange is made in both lists at the same two places, so value i stays paired
        // with object i.
        values.Swap(i, j);
        objects.Exchange(i, j);
      });
}

void SortIntsWithObjects(int32_t lo, int32_t hi, TBaseList& values, TPersistentObjectList& objects) {
  // Keys are read as 4-byte words, so any other item size raises before anything is moved.
  if (values.ItemSize() != int32_t(sizeof(int32_t)))
    throw EListError(values.ClassName() + ": sorting needs items of four bytes");
  CheckSortRange(lo, hi, values.Count(), objects.Count());
  // The items may be floats: load and exchange them as raw words.
  auto* words = static_cast<std::byte*>(values.Data());
  const auto key = [words](int32_t i) {
    int32_t k;
    // memcpy reads the word whatever type the block holds, so float items are loaded without
    // reading them through an int pointer.
    std::memcpy(&k, words + ptrdiff_t(i) * 4, 4);
    return k;
  };
  SortWithPartner<int32_t>(lo, hi, key, [&](int32_t i, int32_t j) {
    const int32_t a = key(i), b = key(j);
    std::memcpy(words + ptrdiff_t(i) * 4, &b, 4);
    std::memcpy(words + ptrdiff_t(j) * 4, &a, 4);
    objects.Swap(i, j);
  });
}

// ---------------------------------------------------------------- start-up

void RegisterListClasses() {
  // Registers seven classes; the integer, byte and quaternion lists are left out.
  ClassRegistryAddArray({&TAffineVectorList::StaticClass(), &TVectorList::StaticClass(), &TTexPointList::StaticClass(),
                         &TSingleList::StaticClass(), &TDoubleList::StaticClass(), &T4ByteList::StaticClass(),
                         &TLongWordList::StaticClass()});
}

}  // namespace vx
