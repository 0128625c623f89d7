/*
 * Implements the storage and bookkeeping of the typed lists: one malloc'd block of fixed-size
 * items, resized only through Reallocate, with a count that never exceeds the capacity. Appends
 * get room from EnsureRoomForAppend or GrowBlockForAppend, and a TListAppendRun switches the
 * former to geometric growth until Done trims the surplus. Copying, the binary archive and the
 * hexadecimal "Items" property all end in AssignList or ReadArchive. TBaseVectorList adds
 * whole-list operations on the first three floats of each item, checking the item size and the
 * other list's length once, before any item is touched.
 */
#include "mesh/BaseLists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/VectorGeometry.h"
#include "rtl/LargeBlocks.h"

namespace vx {

VX_DEFINE_CLASS(TBaseList, TPersistentObject)
VX_DEFINE_CLASS(TBaseVectorList, TBaseList)

namespace {
// Upper bound for counts and capacities; the append paths compare n against kMaxCount - count_ so
// that count_ + n cannot overflow.
constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();
// Items smaller than this cannot hold a vector; CheckVectorItems compares ItemSize() against it.
constexpr int32_t kVectorBytes = int32_t(sizeof(TAffineVector));
}  // namespace

// ---------------------------------------------------------------- base list

TBaseList::TBaseList(int32_t itemSize) noexcept : itemSize_(itemSize) {}

// Both blocks come from malloc or realloc, so free is the matching release; free(nullptr) is a
// no-op for lists that never allocated.
TBaseList::~TBaseList() {
  std::free(storage_);
  std::free(scratch_);
}

void TBaseList::RaiseIndexError() { throw EListError(cListIndexError); }

void TBaseList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= count_) RaiseIndexError();
}

void TBaseList::CheckRange(int32_t first, int32_t n) const {
  // Comparing first with count_ - n avoids computing first + n. With count 10 and n 3, first may
  // be 0..7.
  if (n > 0 && (first < 0 || first > count_ - n)) RaiseIndexError();
}

void TBaseList::CheckLength(const TBaseList& other, int32_t n) {
  if (other.count_ < n) RaiseIndexError();
}

void TBaseList::Reallocate(int32_t n, bool keepItems) {
  const size_t bytes = size_t(n) * size_t(itemSize_);
  std::byte* block = nullptr;
  if (bytes > 0) {
    // Only a keeping resize uses realloc. Otherwise a fresh block is taken and the old one is
    // freed below, so its bytes are never copied. If the allocation fails, storage_ is still the
    // old block.
    block = static_cast<std::byte*>(keepItems ? std::realloc(storage_, bytes) : std::malloc(bytes));
    if (!block) throw std::bad_alloc();
    AdviseLargeBlock(block, bytes);
  }
  // A capacity of 0 releases the block and leaves storage_ null, which is what Data() reports.
  if (!keepItems || bytes == 0) std::free(storage_);
  storage_ = block;
  capacity_ = n;
  // An overwrite starts from count 0 because the new block holds nothing yet; a shrinking resize
  // cuts the count down to n.
  count_ = keepItems ? std::min(count_, n) : 0;
  BumpRevision();
}

void TBaseList::SetCapacity(int32_t n) {
  if (n < 0) RaiseIndexError();
  if (n != capacity_) Reallocate(n, true);
}

void TBaseList::PrepareToOverwrite(int32_t n) {
  // When the capacity already fits, nothing happens and the old count stays; callers set count_
  // themselves afterwards.
  if (n != capacity_) Reallocate(n, false);
}

void TBaseList::ClearItems(int32_t first, int32_t last) noexcept {
  // Does nothing when first >= last, for example when SetCount shrinks the list.
  if (first < last && itemSize_ > 0) std::memset(ItemBytes(first), 0, size_t(last - first) * size_t(itemSize_));
}

void TBaseList::SetCount(int32_t n) {
  if (n < 0) RaiseIndexError();
  // Grows to exactly n, with no growth step, so repeated single increments reallocate every time.
  if (capacity_ < n) SetCapacity(n);
  if (options_ & ZeroOnGrow) ClearItems(count_, n);
  count_ = n;
  BumpRevision();
}

void TBaseList::AppendZeroed(int32_t n) {
  const int32_t first = count_;
  // AppendUnwritten already takes the revision step, so none is needed here.
  AppendUnwritten(n);
  ClearItems(first, count_);
}

std::byte* TBaseList::AppendUnwrittenGrowing(int32_t n) {
  if (n < 0) RaiseIndexError();
  EnsureRoomForAppend(n);
  return AppendUnwritten(n);
}

void TBaseList::EnsureCapacity(int32_t n) {
  if (capacity_ < n) SetCapacity(n);
}

void TBaseList::GrowBlockForAppend(int32_t n) {
  if (n > kMaxCount - count_) RaiseIndexError();
  const int32_t needed = count_ + n;
  // A growth step taken over from a list that had none must not stall.
  const int32_t step = growthStep_ > 0 ? growthStep_ : kGrowthStep;
  while (capacity_ < needed) SetCapacity(int32_t(std::min<int64_t>(int64_t(capacity_) + step, kMaxCount)));
}

void TBaseList::EnsureRoomForAppend(int32_t n) {
  if (n > kMaxCount - count_) RaiseIndexError();
  const int32_t needed = count_ + n;
  if (capacity_ >= needed) return;
  // During a run the block grows by half, but at least to needed and at most to kMaxCount.
  // Capacity 10, count 10 and n 1 give 15 in a run, and 11 otherwise.
  if (inAppendRun_)
    SetCapacity(int32_t(std::clamp<int64_t>(int64_t(capacity_) + capacity_ / 2, needed, kMaxCount)));
  else
    SetCapacity(needed);
}

// ---------------------------------------------------------------- append run

TListAppendRun::TListAppendRun(TBaseList* list) noexcept
    : list_(list && !list->inAppendRun_ ? list : nullptr), before_(list ? list->Capacity() : 0) {
  // A second run on a list that is already in one gets a null list, so its destructor and Done
  // leave the outer run's flag alone.
  if (list_) list_->inAppendRun_ = true;
}

TListAppendRun::~TListAppendRun() {
  if (list_) list_->inAppendRun_ = false;
}

void TListAppendRun::Done() {
  if (!list_) return;
  list_->inAppendRun_ = false;
  // Example: capacity 8 before the run, 24 after it with 19 items; Done trims to 19. With only 5
  // items the capacity stays at 8.
  const int32_t exact = std::max(before_, list_->Count());
  if (list_->Capacity() > exact) list_->SetCapacity(exact);
  list_ = nullptr;
}

void TBaseList::SetZeroOnGrow(bool on) noexcept {
  if (on) {
    options_ |= ZeroOnGrow;
  } else {
    options_ &= ~uint32_t(ZeroOnGrow);
  }
}

void TBaseList::Clear() {
  SetCount(0);
  // SetCapacity(0) reaches Reallocate with zero bytes, which frees the block.
  SetCapacity(0);
}

void* TBaseList::ScratchItem() {
  if (!scratch_) {
    // At least one byte, so a zero item size never makes a zero-size malloc request.
    scratch_ = std::malloc(size_t(std::max(itemSize_, 1)));
    if (!scratch_) throw std::bad_alloc();
  }
  return scratch_;
}

void TBaseList::Delete(int32_t index) {
  CheckIndex(index);
  // Count is lowered first, so count_ - index is then the number of items after the deleted one:
  // count 5, deleting index 1, moves 3 items. memmove is needed because the ranges overlap.
  --count_;
  if (index < count_ && itemSize_ > 0) std::memmove(ItemBytes(index), ItemBytes(index + 1), size_t(count_ - index) * size_t(itemSize_));
  BumpRevision();
}

void TBaseList::Swap(int32_t index1, int32_t index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::byte* a = ItemBytes(index1);
  std::byte* b = ItemBytes(index2);
  // Four-byte items swap through two words, copied with memcpy because the block's alignment is
  // not known. Other sizes go through the scratch item, skipped when both indexes are the same.
  if (itemSize_ == 4) {
    uint32_t wa, wb;
    std::memcpy(&wa, a, 4);
    std::memcpy(&wb, b, 4);
    std::memcpy(a, &wb, 4);
    std::memcpy(b, &wa, 4);
  } else if (a != b && itemSize_ > 0) {
    void* scratch = ScratchItem();
    std::memcpy(scratch, a, size_t(itemSize_));
    std::memcpy(a, b, size_t(itemSize_));
    std::memcpy(b, scratch, size_t(itemSize_));
  }
  BumpRevision();
}

void TBaseList::Reverse() {
  for (int32_t i = 0, j = count_ - 1; i < j; ++i, --j) Swap(i, j);
  BumpRevision();
}

void TBaseList::AssignList(const TBaseList& source, bool copyItems) {
  const int32_t kept = count_;
  const int32_t n = source.count_;
  // Copying onto itself would be a no-op, so a self-assignment only takes over count, growth step
  // and tag.
  copyItems = copyItems && &source != this;
  if (copyItems) {
    PrepareToOverwrite(n);
  } else {
    SetCapacity(n);
  }
  growthStep_ = source.growthStep_;
  count_ = n;
  tag_ = source.tag_;
  BumpRevision();
  if (copyItems) {
    // Only reached for concrete lists of a matching class, so source and target items have the
    // same size.
    if (ByteSize() > 0) std::memcpy(storage_, source.storage_, size_t(ByteSize()));
  } else if (&source != this) {
    // Items of another class cannot be taken over: keep what was there and
    // never expose bytes that were never written.
    ClearItems(std::min(kept, n), n);
  }
}

void TBaseList::CopyFrom(const TPersistent* source) {
  if (source && source->Is<TBaseList>()) {
    // Passing false means the base class never copies items; CopyListFrom decides that for
    // concrete lists.
    AssignList(static_cast<const TBaseList&>(*source), false);
  } else {
    TPersistentObject::CopyFrom(source);
  }
}

void TBaseList::CopyListFrom(const TPersistent* source, const TClass& itemClass) {
  if (!source) {
    Clear();
  } else if (source->Is<TBaseList>()) {
    // The items are copied only when the source is an itemClass or derives from it; otherwise
    // AssignList keeps or clears them.
    AssignList(static_cast<const TBaseList&>(*source), source->InheritsFrom(itemClass));
  } else {
    TPersistentObject::CopyFrom(source);
  }
}

void TBaseList::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  // The record layout is version, count and item size, then the raw items; ReadArchive reads the
  // fields in this order.
  writer.WriteInt(0);
  writer.WriteInt(count_);
  writer.WriteInt(itemSize_);
  if (ByteSize() > 0) writer.WriteBytes(storage_, ByteSize());
}

void TBaseList::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  const int32_t count = reader.ReadInt();
  const int32_t itemSize = reader.ReadInt();
  if (itemSize != itemSize_)
    throw EReadError(ClassName() + ": item size " + std::to_string(itemSize) + " in archive, expected " +
                     std::to_string(itemSize_));
  // The count is checked against the remaining stream before PrepareToOverwrite allocates, so a
  // corrupt count cannot cause a huge allocation.
  reader.CheckCount(count, itemSize);
  PrepareToOverwrite(count);
  if (count > 0 && itemSize > 0) {
    try {
      ReadItemBytes(reader, storage_, int64_t(count) * itemSize);
    } catch (...) {
      // A failed read leaves the block partly written, so the count is dropped to 0 rather than
      // exposing those bytes as items.
      count_ = 0;
      BumpRevision();
      throw;
    }
  }
  count_ = count;
  BumpRevision();
}

void TBaseList::ReadItemBytes(TVirtualReader& reader, std::byte* items, int64_t bytes) {
  reader.ReadBytes(items, bytes);
}

void TBaseList::DefineStreamedProperties(TFiler& filer) {
  TPersistentObject::DefineStreamedProperties(filer);
  filer.DefineProperty(
      "Items", [this](TReader& reader) { ReadItemsProperty(reader); },
      [this](TWriter& writer) { WriteItemsProperty(writer); }, true);
}

namespace {
int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

void TBaseList::WriteItemsProperty(TWriter& writer) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string archive = StoreToString();
  std::string text(archive.size() * 2, '\0');
  for (size_t i = 0; i < archive.size(); ++i) {
    const auto byte = uint8_t(archive[i]);
    // Each byte becomes two upper-case digits, high nibble first: the byte 0x3C gives "3C".
    text[2 * i] = kDigits[byte >> 4];
    text[2 * i + 1] = kDigits[byte & 15];
  }
  writer.WriteString(text);
}

void TBaseList::ReadItemsProperty(TReader& reader) {
  const std::string text = reader.ReadString();
  // Decoding stops at the first pair that is not two hexadecimal digits;
  // the archive reader sees only the bytes decoded before it.
  std::string archive;
  archive.reserve(text.size() / 2);
  // Stopping at i + 1 < size drops a trailing odd character. "4G" stops at once, because G has no
  // digit value.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    archive += char(high << 4 | low);
  }
  RestoreFromString(archive);
}

// ---------------------------------------------------------------- base vector list

void TBaseVectorList::WriteArchive(TVirtualWriter& writer) const {
  TBaseList::WriteArchive(writer);
  // Appended after the base record; subclasses that override ArchivesVectorListVersion to false
  // omit it, and ReadArchive then expects none.
  if (ArchivesVectorListVersion()) writer.WriteInt(0);
}

void TBaseVectorList::ReadArchive(TVirtualReader& reader) {
  TBaseList::ReadArchive(reader);
  if (ArchivesVectorListVersion()) {
    const int32_t version = reader.ReadInt();
    if (version != 0) RaiseUnknownArchiveVersion(version);
  }
}

void TBaseVectorList::CheckVectorItems(int32_t n) const {
  // An empty list passes whatever its item size, since nothing will be read.
  if (n > 0 && ItemSize() < kVectorBytes) throw EListError(ClassName() + ": its items hold no three-float vectors");
}

TAffineVector TBaseVectorList::LoadVector(int32_t index) const noexcept {
  TAffineVector v;
  // memcpy copies the leading vector regardless of the item's alignment or size; any trailing
  // bytes of the item are never touched.
  std::memcpy(&v, ItemBytes(index), sizeof v);
  return v;
}

void TBaseVectorList::StoreVector(int32_t index, const TAffineVector& v) noexcept {
  std::memcpy(ItemBytes(index), &v, sizeof v);
}

void TBaseVectorList::GetBounds(TAffineVector& min, TAffineVector& max) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  // The infinite start values are set before the check, so min and max stay infinite on an empty
  // list or on a throw. A NaN component never replaces them, because every comparison with it is
  // false.
  CheckVectorItems();
  for (int32_t i = 0; i < Count(); ++i) {
    const TAffineVector v = LoadVector(i);
    for (int k = 0; k < 3; ++k) {
      if (v[k] < min[k]) min[k] = v[k];
      if (v[k] > max[k]) max[k] = v[k];
    }
  }
}

TAffineVector TBaseVectorList::SumItems() const {
  CheckVectorItems();
  TAffineVector sum;
  for (int32_t i = 0; i < Count(); ++i) sum = VectorAdd(sum, LoadVector(i));
  return sum;
}

void TBaseVectorList::NormalizeItems() {
  CheckVectorItems();
  for (int32_t i = 0; i < Count(); ++i) StoreVector(i, VectorNormalize(LoadVector(i)));
  BumpRevision();
}

void TBaseVectorList::CheckOther(const TBaseVectorList& other) const {
  CheckVectorItems();
  other.CheckVectorItems();
  CheckLength(other, Count());
}

float TBaseVectorList::MaxManhattanDistance(const TBaseVectorList& other) const {
  CheckOther(other);
  // Starts at 0, so an empty list gives 0. Items (1,2,3) and (2,0,3) give 1 + 2 + 0 = 3.
  float result = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const TAffineVector d = VectorSubtract(other.LoadVector(i), LoadVector(i));
    result = std::max(result, std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z));
  }
  return result;
}

void TBaseVectorList::OffsetBy(const TAffineVector& delta) {
  CheckVectorItems();
  for (int32_t i = 0; i < Count(); ++i) StoreVector(i, VectorAdd(LoadVector(i), delta));
  BumpRevision();
}

template <class Combine>
void TBaseVectorList::CombineWith(const TBaseVectorList& other, const Combine& combine) {
  // Every check runs before the first item is written, so a rejected call leaves the list
  // unchanged; one revision step follows the loop.
  CheckOther(other);
  for (int32_t i = 0; i < Count(); ++i) StoreVector(i, combine(LoadVector(i), other.LoadVector(i)));
  BumpRevision();
}

void TBaseVectorList::AddList(const TBaseVectorList& other) { CombineWith(other, VectorAdd); }

void TBaseVectorList::SubtractList(const TBaseVectorList& other) { CombineWith(other, VectorSubtract); }

void TBaseVectorList::Interpolate(const TBaseVectorList&, const TBaseVectorList&, float) { throw EAbstractError(); }

void TBaseVectorList::AddScaled(const TBaseVectorList& other, float factor) {
  CombineWith(other, [factor](const TAffineVector& v, const TAffineVector& w) {
    return VectorAdd(v, VectorScale(w, factor));
  });
}

void TBaseVectorList::AddScaledList(const TBaseVectorList& other, float factor) { AddScaled(other, factor); }

// AddScaled is not virtual, so this keeps the base arithmetic even when AddScaledList is
// overridden.
void TBaseVectorList::AddScaledAngles(const TBaseVectorList& other, float factor) { AddScaled(other, factor); }

void TBaseVectorList::InterpolateAngles(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
  if (&a == &b || t == 0) {
    // CopyFrom dispatches to the concrete list's own override, which copies the items when the
    // classes match.
    CopyFrom(&a);
  } else if (t == 1) {
    CopyFrom(&b);
  } else {
    // The count is taken from a before any resize, because a may be this list.
    const int32_t n = a.Count();
    a.CheckOther(b);
    CheckVectorItems(n);
    // When this list is a, the capacity already equals n, so nothing is reallocated and a's items
    // are still readable in the loop.
    SetCapacity(n);
    SetCountWithoutRevision(n);
    for (int32_t i = 0; i < n; ++i) StoreVector(i, InterpolateEulerAngles(a.LoadVector(i), b.LoadVector(i), t));
  }
  // A single step for all three branches, on top of any steps CopyFrom took.
  BumpRevision();
}

void* TBaseVectorList::ItemPtr(int32_t index) {
  // The index is checked, and going through the non-const ItemBytes raises the change stamp
  // because the caller may write the item.
  CheckIndex(index);
  return ItemBytes(index);
}

}  // namespace vx
