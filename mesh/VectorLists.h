// The typed lists: vectors, texture points, numbers and quaternions, the two
// sort procedures that move a second list along, and the unit's start-up.
//
// Each list's List() is its typed view of the block: raw access without
// index checks and without a revision step, for drawing and bulk work.
// Growth step 16 everywhere; see BaseLists.h for the shared behaviour.
#pragma once

#include <algorithm>

#include <array>
#include <cstdint>

#include "mesh/BaseLists.h"
#include "platform/VectorTypes.h"
#include "rtl/List.h"

namespace vx {

// Affine vectors (x, y, z; 12 bytes): vertices, normals, texture
// coordinates, frame positions and angles. Every mutating operation raises
// the revision, except where noted.
class TAffineVectorList : public TBaseVectorList {
  VX_CLASS(TAffineVectorList)
public:
  TAffineVectorList() noexcept;

  TAffineVector* List() noexcept { return View<TAffineVector>(); }
  const TAffineVector* List() const noexcept { return View<TAffineVector>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t Add(const TAffineVector& v);
  // Takes x, y, z; w is dropped.
  int32_t Add(const TVector& v);
  void AddPair(const TAffineVector& p, const TAffineVector& q);
  void AddTriple(const TAffineVector& p, const TAffineVector& q, const TAffineVector& r);
  // n items appended for the caller to write (TBaseList::AppendUnwritten).
  TAffineVector* AppendUnwrittenItems(int32_t n) { return reinterpret_cast<TAffineVector*>(AppendUnwritten(n)); }
  // (s, t, 0) and (x, y, 0).
  int32_t AddXY(const TTexPoint& tp);
  int32_t AddXY(float x, float y);
  int32_t AddXYZ(float x, float y, float z);
  int32_t AddXYZ(int32_t x, int32_t y, int32_t z);
  // Appends (a, b, z) into room the caller reserved; a full list raises.
  int32_t AppendUnchecked(int32_t a, int32_t b, int32_t z);
  // Appends all of other's items (one block copy, exact capacity); other
  // may be this list. Raises the revision also when nothing is appended.
  void AppendList(const TAffineVectorList* other);

  TAffineVector Get(int32_t index) const { return At<TAffineVector>(index); }
  void Put(int32_t index, const TAffineVector& v);
  // The first index whose item equals v (0 equals -0), else -1.
  int32_t IndexOf(const TAffineVector& v) const noexcept;
  // IndexOf; when absent, appends v (two revision steps).
  int32_t IndexOfOrAdd(const TAffineVector& v);

  void OffsetBy(const TAffineVector& delta) override;
  void OffsetRange(const TAffineVector& delta, int32_t first, int32_t n);
  void OffsetItem(int32_t index, const TAffineVector& delta);
  // Each item := (x, y, z, 1) * m, keeping x, y, z.
  void TransformPoints(const TMatrix& m);
  // With the upper-left 3x3 part of m; an empty list is left alone, revision
  // included.
  void TransformDirections(const TMatrix& m);
  // Each item := item * n.
  void TransformDirections(const TAffineMatrix& n);
  void NormalizeItems() override;
  // When a and b are both affine vector lists: this list := a + t (b - a)
  // item by item, with a's count. Otherwise nothing happens.
  void Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) override;
  // Nothing at all (no revision step) for factor 1 or an empty list.
  void ScaleBy(float factor);
  void ScaleByVector(const TAffineVector& v);
};

// Vectors (x, y, z, w; 16 bytes): the per-vertex colours. The adds and the
// interpolation take no revision step of their own.
class TVectorList : public TBaseVectorList {
  VX_CLASS(TVectorList)
public:
  TVectorList() noexcept;

  TVector* List() noexcept { return View<TVector>(); }
  const TVector* List() const noexcept { return View<TVector>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t Add(const TVector& v) { return AppendItem(v); }
  int32_t AddWithW(const TAffineVector& v, float w) { return Add(TVector{v.x, v.y, v.z, w}); }
  int32_t AddPoint(const TAffineVector& v) { return Add(TVector{v.x, v.y, v.z, 1}); }
  int32_t AddPoint(float x, float y, float z) { return Add(TVector{x, y, z, 1}); }
  // All four components; nothing happens unless a and b are vector lists.
  void Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) override;
};

// Texture points (s, t; 8 bytes). The record has no trailing version. The
// adds, ScaleAndOffset and the interpolation take no revision step of their
// own. The three-float operations of the base class refuse these items.
class TTexPointList : public TBaseVectorList {
  VX_CLASS(TTexPointList)
public:
  TTexPointList() noexcept;

  TTexPoint* List() noexcept { return View<TTexPoint>(); }
  const TTexPoint* List() const noexcept { return View<TTexPoint>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t AddST(float s, float t) { return AppendItem(TTexPoint{s, t}); }
  int32_t AddST(int32_t s, int32_t t) { return AddST(float(s), float(t)); }
  // Appends (a, b) into room the caller reserved; a full list raises.
  int32_t AppendUnchecked(int32_t a, int32_t b);
  TTexPoint Get(int32_t index) const { return At<TTexPoint>(index); }
  // s := scale.s s + offset.s, t := scale.t t + offset.t.
  void ScaleAndOffset(const TTexPoint& scale, const TTexPoint& offset);
  void ScaleAndOffset(const TTexPoint& scale, const TTexPoint& offset, int32_t first, int32_t n);
  void Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) override;

protected:
  bool ArchivesVectorListVersion() const noexcept override { return false; }
};

// The lists of this group take no revision step of their own; only the base
// operations they call (a capacity change, a copy) raise it.

// 32-bit signed integers: the index lists of face groups. Sums wrap.
class TIntegerList : public TBaseList {
  VX_CLASS(TIntegerList)
public:
  TIntegerList() noexcept;

  int32_t* List() noexcept { return View<int32_t>(); }
  const int32_t* List() const noexcept { return View<int32_t>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t Add(int32_t value) { return AppendItem(value); }
  void Add(int32_t a, int32_t b);
  void Add(int32_t a, int32_t b, int32_t c);
  int32_t Get(int32_t index) const { return At<int32_t>(index); }
  void Put(int32_t index, int32_t value) { At<int32_t>(index) = value; }
  // Appends start, start + step, ... (n values, exact capacity); nothing for
  // n <= 0.
  void AddSequence(int32_t start, int32_t step, int32_t n);
  int32_t IndexOf(int32_t value) const noexcept;
  void OffsetAll(int32_t delta) noexcept;

  void ReadArchive(TVirtualReader& reader) override;

protected:
  // Notes the largest entry while the items are read, chunk by chunk, so
  // that checking the indices needs no second pass over them.
  void ReadItemBytes(TVirtualReader& reader, std::byte* items, int64_t bytes) override;

private:
  friend uint32_t LargestIndexOfLong(const TIntegerList& indices) noexcept;

  // The largest entry (as unsigned) of the items last read from an archive;
  // it stands while the change stamp is the one taken after that read.
  uint32_t largestRead_ = 0;
  uint64_t largestReadStamp_ = ~uint64_t(0);
};

// The smallest i < n with values[i] == value, else -1.
int32_t FindInt(int32_t value, const int32_t* values, int32_t n) noexcept;

// LargestIndex of a list too long to look at in passing: the value noted
// when it was read, while that holds.
uint32_t LargestIndexOfLong(const TIntegerList& indices) noexcept;
// The largest entry taken as unsigned, so that a negative index counts as
// too large; 0 for an empty list.
inline uint32_t LargestIndex(const TIntegerList& indices) noexcept {
  // The indices of a face or two are looked at faster than a noted value
  // is found.
  constexpr int32_t kShort = 8;
  const int32_t n = indices.Count();
  if (n > kShort) return LargestIndexOfLong(indices);
  const int32_t* values = indices.List();
  uint32_t largest = 0;
  for (int32_t i = 0; i < n; ++i) largest = std::max(largest, uint32_t(values[i]));
  return largest;
}
// Whether every entry lies in 0 .. count - 1 (true for an empty list).
inline bool IndicesWithin(const TIntegerList& indices, int32_t count) noexcept {
  return indices.Count() == 0 || LargestIndex(indices) < uint32_t(count);
}

class TSingleList : public TBaseList {
  VX_CLASS(TSingleList)
public:
  TSingleList() noexcept;

  float* List() noexcept { return View<float>(); }
  const float* List() const noexcept { return View<float>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t Add(float value) { return AppendItem(value); }
  float Get(int32_t index) const { return At<float>(index); }
  void Put(int32_t index, float value) { At<float>(index) = value; }
  void ScaleAll(float factor) noexcept;
  // The sum in index order, each partial sum rounded to float.
  float Total() const noexcept;
};

class TDoubleList : public TBaseList {
  VX_CLASS(TDoubleList)
public:
  TDoubleList() noexcept;

  double* List() noexcept { return View<double>(); }
  const double* List() const noexcept { return View<double>(); }

  void CopyFrom(const TPersistent* source) override;
};

class TByteList : public TBaseList {
  VX_CLASS(TByteList)
public:
  TByteList() noexcept;

  uint8_t* List() noexcept { return View<uint8_t>(); }
  const uint8_t* List() const noexcept { return View<uint8_t>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t Add(uint8_t value) { return AppendItem(value); }
  void Put(int32_t index, uint8_t value) { At<uint8_t>(index) = value; }
};

using T4Bytes = std::array<uint8_t, 4>;

class T4ByteList : public TBaseList {
  VX_CLASS(T4ByteList)
public:
  T4ByteList() noexcept;

  T4Bytes* List() noexcept { return View<T4Bytes>(); }
  const T4Bytes* List() const noexcept { return View<T4Bytes>(); }

  void CopyFrom(const TPersistent* source) override;
};

class TLongWordList : public TBaseList {
  VX_CLASS(TLongWordList)
public:
  TLongWordList() noexcept;

  uint32_t* List() noexcept { return View<uint32_t>(); }
  const uint32_t* List() const noexcept { return View<uint32_t>(); }

  void CopyFrom(const TPersistent* source) override;
};

// Rotations as quaternions (x, y, z, w; 16 bytes): the bone rotations of
// skeleton frames.
class TQuaternionList : public TBaseVectorList {
  VX_CLASS(TQuaternionList)
public:
  TQuaternionList() noexcept;

  TQuaternion* List() noexcept { return View<TQuaternion>(); }
  const TQuaternion* List() const noexcept { return View<TQuaternion>(); }

  void CopyFrom(const TPersistent* source) override;

  int32_t Add(const TQuaternion& q) { return AppendItem(q); }
  TQuaternion Get(int32_t index) const { return At<TQuaternion>(index); }
  void Put(int32_t index, const TQuaternion& q) { At<TQuaternion>(index) = q; }
  // When a and b are both quaternion lists: item i := slerp(a_i, b_i, t),
  // with a's count. Otherwise nothing happens.
  void Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t) override;
  // From a quaternion list: item i := item i * slerp(identity, other_i,
  // factor), without a revision step. From any other list: the base sum of
  // x, y, z.
  void AddScaledList(const TBaseVectorList& other, float factor) override;
};

// Sorts values lo..hi into ascending order, repeating every exchange on the
// same places of objects. Exchanges go through the single list's Swap.
void SortSinglesWithList(int32_t lo, int32_t hi, TSingleList& values, TList& objects);
// The same for a list of 4-byte items compared as signed integers; the
// words are exchanged directly, without a revision step.
void SortIntsWithObjects(int32_t lo, int32_t hi, TBaseList& values, TPersistentObjectList& objects);

// Unit start-up: records the archivable list classes (and their ancestors)
// by name. The integer, byte and quaternion lists are left out: they are
// archived only inside their owners' records.
void RegisterListClasses();

}  // namespace vx
