// The two base classes of the typed lists.
//
// Every typed list is one contiguous block of fixed-size items with a count,
// a capacity and a growth step. Single adds grow the block by the growth
// step when it is full; bulk operations size it exactly. A change counter
// (the revision) rises with the mutating operations, so that a cache can
// tell whether a list changed since it last looked.
//
// The list record in an archive: version 0, count, item size, then the
// items as raw bytes; vector lists (but the texture-point list) add one more
// version 0 after the items.
//
// Indexes handed to the lists are checked: one outside the list raises
// EListError. Operations over a whole list check once, never per item.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "mesh/PersistentClasses.h"
#include "platform/VectorTypes.h"
#include "rtl/Filer.h"

namespace vx {

class TBaseList : public TPersistentObject {
  VX_CLASS(TBaseList)
public:
  // Option bits. Bit 0 would mark a block owned by someone else; the lists
  // always own theirs, so it is never set.
  enum TBaseListOption : uint32_t {
    ZeroOnGrow = 1u << 1,  // SetCount clears the items it adds
  };
  // The growth step of every concrete list.
  static constexpr int32_t kGrowthStep = 16;

  TBaseList() noexcept : TBaseList(0) {}
  ~TBaseList() override;

  int32_t Count() const noexcept { return count_; }
  int32_t Capacity() const noexcept { return capacity_; }
  int32_t GrowthStep() const noexcept { return growthStep_; }
  int32_t ItemSize() const noexcept { return itemSize_; }
  int32_t Revision() const noexcept { return int32_t(revision_); }
  uint32_t Options() const noexcept { return options_; }
  const std::string& Tag() const noexcept { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // The items as raw bytes, Count() * ItemSize() of them; null while the
  // capacity is 0. Writing through it does not raise the revision.
  void* Data() noexcept {
    NoteItemAccess();
    return storage_;
  }
  const void* Data() const noexcept { return storage_; }
  int64_t ByteSize() const noexcept { return int64_t(count_) * itemSize_; }
  // Rises with every change of the list and every non-const access to its
  // items (through which they may be written): a summary of the items taken
  // at one value holds as long as the value is the same.
  uint64_t ChangeStamp() const noexcept { return changeStamp_; }

  // Resizes the block to exactly n items, keeping the items that fit; a
  // count above n is lowered to n. Raises the revision when the capacity
  // changes.
  void SetCapacity(int32_t n);
  // Sets the count, growing the block to exactly n items when needed. With
  // ZeroOnGrow the added items are cleared.
  void SetCount(int32_t n);
  // Appends n items of zero bytes.
  void AppendZeroed(int32_t n);
  void EnsureCapacity(int32_t n);
  // Makes room for n more items: exactly, or geometrically during a
  // TListAppendRun.
  void EnsureRoomForAppend(int32_t n);
  // Appends n items left for the caller to write, every one of them, before
  // the list is read: room as EnsureRoomForAppend, one revision step.
  // Returns where the first of them lies.
  std::byte* AppendUnwritten(int32_t n) {
    if (n < 0 || n > capacity_ - count_) return AppendUnwrittenGrowing(n);
    std::byte* first = ItemBytes(count_);
    count_ += n;
    BumpRevision();
    return first;
  }
  void SetZeroOnGrow(bool on) noexcept;
  // Count 0, storage kept.
  void ResetCount() { SetCount(0); }
  // Count 0, storage released.
  void Clear();
  // One revision step, for whoever wrote the items through Data() or List().
  void NotifyChanged() noexcept { BumpRevision(); }

  // A buffer of one item, allocated (not cleared) on first use.
  void* ScratchItem();

  void Delete(int32_t index);
  void Swap(int32_t index1, int32_t index2);
  void Reverse();

  // From another list: capacity and count become the source's count, and
  // the growth step and tag are taken over. Only the concrete lists copy
  // items, from a source of their own class; items they cannot copy are
  // cleared. From anything else: the copy error.
  void CopyFrom(const TPersistent* source) override;

  void WriteArchive(TVirtualWriter& writer) const override;
  // Refuses an item size other than the list's own, and a count that is
  // negative or larger than what the stream still holds, before allocating.
  void ReadArchive(TVirtualReader& reader) override;

  // The property "Items": the list's archive as upper-case hexadecimal text.
  void DefineStreamedProperties(TFiler& filer) override;
  virtual void ReadItemsProperty(TReader& reader);
  virtual void WriteItemsProperty(TWriter& writer) const;

protected:
  explicit TBaseList(int32_t itemSize) noexcept;

  void SetGrowthStep(int32_t step) noexcept { growthStep_ = step; }
  void BumpRevision() noexcept {
    ++revision_;
    ++changeStamp_;
  }
  void NoteItemAccess() noexcept { ++changeStamp_; }
  // Reads `bytes` bytes of items from the archive into `items`; a list may
  // look at them on the way.
  virtual void ReadItemBytes(TVirtualReader& reader, std::byte* items, int64_t bytes);
  void CheckIndex(int32_t index) const;
  // Items first .. first + n - 1 must lie in the list (nothing for n <= 0).
  void CheckRange(int32_t first, int32_t n) const;
  // Another list read at every index up to n - 1 must hold n items.
  static void CheckLength(const TBaseList& other, int32_t n);
  [[noreturn]] static void RaiseIndexError();

  // Makes room for n > 0 more items, in growth steps.
  void GrowForAppend(int32_t n) {
    if (n > capacity_ - count_) GrowBlockForAppend(n);
  }
  // Sets the count directly, without a revision step; n <= capacity.
  void SetCountWithoutRevision(int32_t n) noexcept {
    NoteItemAccess();
    count_ = n;
  }

  std::byte* ItemBytes(int32_t index) noexcept {
    NoteItemAccess();
    return storage_ + ptrdiff_t(index) * itemSize_;
  }
  const std::byte* ItemBytes(int32_t index) const noexcept { return storage_ + ptrdiff_t(index) * itemSize_; }
  template <class T>
  T* View() noexcept {
    NoteItemAccess();
    return reinterpret_cast<T*>(storage_);
  }
  template <class T>
  const T* View() const noexcept {
    return reinterpret_cast<const T*>(storage_);
  }
  template <class T>
  T& At(int32_t index) {
    CheckIndex(index);
    return View<T>()[index];
  }
  template <class T>
  const T& At(int32_t index) const {
    CheckIndex(index);
    return View<T>()[index];
  }
  // The single add: grows by the growth step when full, writes the item
  // after the last one and returns its index. No revision step of its own.
  template <class T>
  int32_t AppendItem(const T& item) {
    GrowForAppend(1);
    View<T>()[count_] = item;
    return count_++;
  }
  // The multi-item add: room for all of them first (in growth steps), then
  // the items in order after the last one. No revision step of its own.
  template <class T>
  void AppendItems(std::initializer_list<T> items) {
    GrowForAppend(int32_t(items.size()));
    std::copy(items.begin(), items.end(), View<T>() + count_);
    count_ += int32_t(items.size());
  }

  // CopyFrom of a concrete list: a null source empties the list; the items
  // are copied when the source is an `itemClass` (or derives from it).
  void CopyListFrom(const TPersistent* source, const TClass& itemClass);

private:
  void GrowBlockForAppend(int32_t n);
  std::byte* AppendUnwrittenGrowing(int32_t n);
  // Exact capacity for n items whose bytes the caller is about to write in
  // full: a capacity change does not move the old items and leaves the
  // count at 0.
  void PrepareToOverwrite(int32_t n);
  void AssignList(const TBaseList& source, bool copyItems);
  void Reallocate(int32_t n, bool keepItems);
  void ClearItems(int32_t first, int32_t last) noexcept;

  // What reading the items takes comes first, on one cache line.
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  std::byte* storage_ = nullptr;
  int32_t itemSize_;
  int32_t growthStep_ = 0;
  void* scratch_ = nullptr;
  uint32_t options_ = ZeroOnGrow;
  uint32_t revision_ = 0;  // wraps
  uint64_t changeStamp_ = 0;
  bool inAppendRun_ = false;
  friend class TListAppendRun;
  std::string tag_;
};

// A run of appends to a list (null: none) whose total is not known
// beforehand: while it lasts, EnsureRoomForAppend grows the list's block
// geometrically rather than exactly (which would copy it for every append).
// Done() then leaves the capacity that growing exactly would have left: the
// larger of the capacity before and the count.
class TListAppendRun {
public:
  explicit TListAppendRun(TBaseList* list) noexcept;
  ~TListAppendRun();
  TListAppendRun(const TListAppendRun&) = delete;
  TListAppendRun& operator=(const TListAppendRun&) = delete;
  void Done();

private:
  TBaseList* list_;
  int32_t before_;
};

// A list whose items begin with three 32-bit floats (x, y, z). Its
// operations read and write those three floats of each item and leave any
// further bytes (a w) alone. The other list of a two-list operation may be
// of another vector-list class; it must hold at least as many items as the
// operation reads.
class TBaseVectorList : public TBaseList {
  VX_CLASS(TBaseVectorList)
public:
  TBaseVectorList() noexcept : TBaseList(0) {}

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  // Per-component minimum and maximum; they start at +inf and -inf.
  virtual void GetBounds(TAffineVector& min, TAffineVector& max) const;
  virtual TAffineVector SumItems() const;
  // Each item scaled to unit length; zero items stay as they are.
  virtual void NormalizeItems();
  // The largest |dx| + |dy| + |dz| between item i and the other's item i.
  virtual float MaxManhattanDistance(const TBaseVectorList& other) const;
  virtual void OffsetBy(const TAffineVector& delta);
  virtual void AddList(const TBaseVectorList& other);
  virtual void SubtractList(const TBaseVectorList& other);
  // This list := the interpolation of a and b at t; defined by the concrete
  // lists (EAbstractError here).
  virtual void Interpolate(const TBaseVectorList& a, const TBaseVectorList& b, float t);
  // item i := item i + factor * other item i.
  virtual void AddScaledList(const TBaseVectorList& other, float factor);

  // Items are rotation angles in radians about X, Y and Z. A copy of a (same
  // list or t = 0) or of b (t = 1); otherwise item i := the rotation
  // interpolation of a's and b's item i.
  void InterpolateAngles(const TBaseVectorList& a, const TBaseVectorList& b, float t);
  // The values of the base AddScaledList, whatever a subclass does there.
  void AddScaledAngles(const TBaseVectorList& other, float factor);

  void* ItemPtr(int32_t index);

protected:
  explicit TBaseVectorList(int32_t itemSize) noexcept : TBaseList(itemSize) {}

  // Whether the record ends with the vector list's own version.
  virtual bool ArchivesVectorListVersion() const noexcept { return true; }

  // Raises when n > 0 items are to be touched and an item holds less than
  // three floats.
  void CheckVectorItems(int32_t n) const;
  void CheckVectorItems() const { CheckVectorItems(Count()); }
  TAffineVector LoadVector(int32_t index) const noexcept;
  void StoreVector(int32_t index, const TAffineVector& v) noexcept;

  // The interpolation of the concrete lists: when a and b are both of
  // `itemClass`, this list takes a's count (exact capacity) and item i :=
  // blend(a_i, b_i). Returns whether it happened. a or b may be this list.
  template <class Item, class Blend>
  bool InterpolateItems(const TClass& itemClass, const TBaseVectorList& a, const TBaseVectorList& b,
                        const Blend& blend) {
    if (!a.InheritsFrom(itemClass) || !b.InheritsFrom(itemClass)) return false;
    const int32_t n = a.Count();
    CheckLength(b, n);
    SetCapacity(n);
    SetCountWithoutRevision(n);
    Item* out = View<Item>();
    const Item* pa = a.View<Item>();
    const Item* pb = b.View<Item>();
    for (int32_t i = 0; i < n; ++i) out[i] = blend(pa[i], pb[i]);
    return true;
  }

private:
  // Raises unless both lists hold three-float items and other is as long.
  void CheckOther(const TBaseVectorList& other) const;
  // item i := combine(item i, other item i), then one revision step.
  template <class Combine>
  void CombineWith(const TBaseVectorList& other, const Combine& combine);
  void AddScaled(const TBaseVectorList& other, float factor);
};

}  // namespace vx
