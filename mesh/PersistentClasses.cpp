/*
 * Gives archivable objects their stream, file and string storage and a deep copy through an
 * in-memory archive, and implements a growable list of object pointers that archives its entries
 * by class. StoreToStream writes an optional signature and then the object's WriteArchive.
 * RestoreFromStream checks that signature and then calls ReadArchive. The file and string forms
 * only choose a stream and a writer or reader class before handing over to these two. The list's
 * archive names each entry's class once and later refers to it by its position in a class table,
 * so reading must rebuild that table in the same order. The list's Clear never deletes entries;
 * the Free methods and reading an archive do.
 */
#include "mesh/PersistentClasses.h"

#include <cstring>
#include <utility>

#include "rtl/List.h"
#include "rtl/Streams.h"

namespace vx {

VX_DEFINE_CLASS(TPersistentObject, TPersistent)
VX_DEFINE_CLASS(TPersistentObjectList, TPersistentObject)

// ---------------------------------------------------------------- persistent object

void RaiseUnknownArchiveVersionFor(const TClass& cls, int32_t version) {
  // The message is the class name, the version text and the number, for example "TSkeleton :
  // unknown archive version 7".
  throw EFilerException(std::string(cls.Name()) + cUnknownArchiveVersion + std::to_string(version));
}

void TPersistentObject::RaiseUnknownArchiveVersion(int32_t version) const {
  RaiseUnknownArchiveVersionFor(ClassType(), version);
}

// The class must be creatable and derive from TPersistentObject. The unique_ptr owns the object
// from creation, so the object is destroyed if ReadArchive throws.
std::unique_ptr<TPersistentObject> TPersistentObject::CreateFromArchive(const TClass& cls, TVirtualReader& reader) {
  if (!cls.CanCreate() || !cls.InheritsFrom(StaticClass()))
    throw EConvertError("Cannot create a " + std::string(cls.Name()) + " from an archive");
  std::unique_ptr<TPersistentObject> object(static_cast<TPersistentObject*>(cls.create()));
  object->ReadArchive(reader);
  return object;
}

// Makes a default object of the exact dynamic class and fills it through CopyFrom, which takes the
// archive path because the classes match.
std::unique_ptr<TPersistentObject> TPersistentObject::Clone() const {
  const TClass& cls = ClassType();
  if (!cls.CanCreate()) throw EConvertError("Cannot create a " + ClassName());
  std::unique_ptr<TPersistentObject> copy(static_cast<TPersistentObject*>(cls.create()));
  copy->CopyFrom(this);
  return copy;
}

void TPersistentObject::WriteArchive(TVirtualWriter&) const {}
void TPersistentObject::ReadArchive(TVirtualReader&) {}

// A null writer class means the binary writer here, unlike StoreToFile, which asks
// PreferredWriterClass. The signature bytes go raw ahead of the archive.
void TPersistentObject::StoreToStream(TStream& stream, const TWriterClass* writerClass) const {
  if (!writerClass) writerClass = WriterClassOf<TBinaryWriter>();
  const std::unique_ptr<TVirtualWriter> writer = writerClass->create(stream);
  const std::string signature = ArchiveSignature();
  if (!signature.empty()) writer->WriteBytes(signature.data(), int64_t(signature.size()));
  WriteArchive(*writer);
}

void TPersistentObject::RestoreFromStream(TStream& stream, const TReaderClass* readerClass) {
  if (!readerClass) readerClass = ReaderClassOf<TBinaryReader>();
  const std::unique_ptr<TVirtualReader> reader = readerClass->create(stream);
  const std::string signature = ArchiveSignature();
  // Reads exactly as many bytes as the signature has and compares them; an object with an empty
  // signature reads nothing here.
  if (!signature.empty()) {
    std::string read(signature.size(), '\0');
    reader->ReadBytes(read.data(), int64_t(read.size()));
    if (read != signature) throw EInvalidFileSignature(cInvalidFileSignature);
  }
  ReadArchive(*reader);
}

void TPersistentObject::StoreToFile(const std::string& fileName, const TWriterClass* writerClass) const {
  if (!writerClass) writerClass = PreferredWriterClass();
  const std::unique_ptr<TStream> stream = OpenFileStream(fileName, TFileMode::Create);
  StoreToStream(*stream, writerClass);
}

void TPersistentObject::RestoreFromFile(const std::string& fileName, const TReaderClass* readerClass) {
  if (!readerClass) readerClass = PreferredReaderClass();
  const std::unique_ptr<TStream> stream = OpenFileStream(fileName, TFileMode::OpenRead);
  RestoreFromStream(*stream, readerClass);
}

// Stores with the given writer class (binary when null) into a memory stream and hands back its
// bytes.
std::string TPersistentObject::StoreToString(const TWriterClass* writerClass) const {
  TStringStream stream;
  StoreToStream(stream, writerClass);
  return stream.TakeDataString();
}

void TPersistentObject::RestoreFromString(const std::string& text, const TReaderClass* readerClass) {
  TStringStream stream(text);
  RestoreFromStream(stream, readerClass);
}

void TPersistentObject::CopyFrom(const TPersistent* source) {
  // Only an exact class match takes the archive copy; a source of a derived or base class falls
  // through to TPersistent::CopyFrom.
  if (source && &source->ClassType() == &ClassType()) {
    const auto& original = static_cast<const TPersistentObject&>(*source);
    // Size the in-memory archive first: a large mesh is then written into
    // one block, without regrowing (copying) it on the way.
    TCountingStream size;
    // A first pass runs the same store against a stream that only counts bytes.
    original.StoreToStream(size);
    TStringStream stream;
    stream.Reserve(size.Size());
    original.StoreToStream(stream);
    // Rewinds so the restore reads from the first byte.
    stream.SetPosition(0);
    RestoreFromStream(stream);
    return;
  }
  TPersistent::CopyFrom(source);
}

HRESULT TPersistentObject::QueryInterface(const TGUID& iid, void** reference) {
  // Only IArchivable and IInterface are answered; any other id clears the out pointer and returns
  // E_NOINTERFACE.
  if (iid == IID_IArchivable) {
    *reference = static_cast<IArchivable*>(this);
    return S_OK;
  }
  if (iid == IID_IInterface) {
    *reference = static_cast<IInterface*>(this);
    return S_OK;
  }
  *reference = nullptr;
  return E_NOINTERFACE;
}

// ---------------------------------------------------------------- object list

void QuickSortPointers(TObject** entries, int32_t lo, int32_t hi, const TListSortCompare& compare) {
  // Hoare-style quicksort over [lo, hi] inclusive. It recurses into the left part and loops on the
  // right part, so only left parts add recursion depth. The order of equal keys is not kept.
  int32_t i;
  do {
    i = lo;
    int32_t j = hi;
    // The middle element is the pivot; for example lo 0 and hi 5 pick index 2.
    TObject* const pivot = entries[(lo + hi) / 2];
    do {
      while (compare(entries[i], pivot) < 0) ++i;
      while (compare(entries[j], pivot) > 0) --j;
      // After the swap both cursors step past the pair, so runs of keys equal to the pivot still
      // make progress.
      if (i <= j) {
        std::swap(entries[i], entries[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) QuickSortPointers(entries, lo, j, compare);
    lo = i;
  } while (i < hi);
}

// Calls this class's Clear directly, which only drops the pointers; no entry is freed.
TPersistentObjectList::~TPersistentObjectList() { TPersistentObjectList::Clear(); }

void TPersistentObjectList::RaiseIndexError() const { throw EListError(cListIndexError); }

void TPersistentObjectList::CheckIndex(int32_t index, int32_t limit) const {
  // The valid range is [0, limit); Insert passes count_ + 1 so that appending at the end is
  // allowed.
  if (index < 0 || index >= limit) RaiseIndexError();
}

void TPersistentObjectList::Grow() {
  // Grows by the growth step only when full: with 16 slots and 16 entries, the capacity becomes
  // 32.
  if (count_ == Capacity()) SetCapacity(Capacity() + growthStep_);
}

int32_t TPersistentObjectList::Add(TObject* item) {
  Grow();
  items_[size_t(count_)] = item;
  return count_++;
}

void TPersistentObjectList::Insert(int32_t index, TObject* item) {
  CheckIndex(index, count_ + 1);
  Grow();
  // Shifts the tail one slot to the right; the Grow above guarantees the extra slot.
  if (index < count_) std::memmove(&items_[size_t(index) + 1], &items_[size_t(index)], size_t(count_ - index) * sizeof(TObject*));
  items_[size_t(index)] = item;
  ++count_;
}

void TPersistentObjectList::Delete(int32_t index) {
  CheckIndex(index, count_);
  --count_;
  // Closes the gap by moving the tail left; the old last slot keeps its pointer but now lies past
  // count_.
  if (index < count_) std::memmove(&items_[size_t(index)], &items_[size_t(index) + 1], size_t(count_ - index) * sizeof(TObject*));
}

void TPersistentObjectList::Swap(int32_t index1, int32_t index2) {
  CheckIndex(index1, count_);
  CheckIndex(index2, count_);
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
}

TObject* TPersistentObjectList::Get(int32_t index) const {
  CheckIndex(index, count_);
  return items_[size_t(index)];
}

void TPersistentObjectList::Put(int32_t index, TObject* item) {
  CheckIndex(index, count_);
  items_[size_t(index)] = item;
}

int32_t TPersistentObjectList::IndexOf(const TObject* item) const noexcept {
  for (int32_t i = 0; i < count_; ++i)
    if (items_[size_t(i)] == item) return i;
  return -1;
}

int32_t TPersistentObjectList::Remove(TObject* item) {
  const int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

// Compacts in place and keeps the order, for example [a, null, b] becomes [a, b] with a count of
// 2.
void TPersistentObjectList::RemoveNils() {
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i)
    if (items_[size_t(i)]) items_[size_t(kept++)] = items_[size_t(i)];
  count_ = kept;
}

TObject* TPersistentObjectList::PopLast() {
  // Returns null both for an empty list and for a null last entry.
  if (count_ == 0) return nullptr;
  return items_[size_t(--count_)];
}

void TPersistentObjectList::SetCapacity(int32_t capacity) {
  if (capacity < 0) RaiseIndexError();
  if (capacity == Capacity()) return;
  // Shrinking below the count drops the entries past the new capacity without freeing them.
  if (count_ > capacity) count_ = capacity;
  if (capacity == 0) {
    // Swapping with an empty vector releases the storage, which a resize to zero would keep.
    std::vector<TObject*>().swap(items_);
  } else {
    items_.resize(size_t(capacity), nullptr);
  }
}

void TPersistentObjectList::SetCount(int32_t count) {
  if (count < 0) RaiseIndexError();
  if (Capacity() < count) SetCapacity(count);
  // Slots that become live are set to null, so no stale pointer left by an earlier Delete shows
  // through.
  for (int32_t i = count_; i < count; ++i) items_[size_t(i)] = nullptr;
  count_ = count;
}

void TPersistentObjectList::Clear() {
  if (!items_.empty()) {
    SetCount(0);
    SetCapacity(0);
  }
}

void TPersistentObjectList::Sort(const TListSortCompare& compare) {
  if (count_ > 1) QuickSortPointers(items_.data(), 0, count_ - 1, compare);
}

void TPersistentObjectList::FreeItems() {
  // Deletes from the last entry down and re-reads count_ at each step, so if deleting an item
  // shortens this list, the slots past the new end are skipped. The pointers stay in place;
  // FreeItemsAndClear drops them.
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (i < count_) {
      TObject* item = items_[size_t(i)];
      delete item;
    }
  }
}

void TPersistentObjectList::FreeItemsAndClear() {
  FreeItems();
  Clear();
}

void TPersistentObjectList::FreeItemsAndSelf(TPersistentObjectList* list) {
  if (!list) return;
  list->FreeItemsAndClear();
  delete list;
}

// Only the first occurrence is removed and freed. An item that is not in the list is neither
// removed nor deleted, and -1 is returned.
int32_t TPersistentObjectList::RemoveAndFree(TObject* item) {
  const int32_t index = IndexOf(item);
  if (index >= 0) {
    Delete(index);
    delete item;
  }
  return index;
}

void TPersistentObjectList::ItemCreatedWhileReading(TObject*) {}

void TPersistentObjectList::WriteArchive(TVirtualWriter& writer) const {
  // The record is version 0, then a list of entries. Each entry is either false followed by 0 for
  // a null slot, or a class reference followed by the item's own archive.
  writer.WriteInt(0);
  writer.WriteListStart();
  std::vector<const TClass*> classTable;
  for (int32_t i = 0; i < count_; ++i) {
    const TObject* item = items_[size_t(i)];
    if (!item) {
      writer.WriteBool(false);
      writer.WriteInt(0);
      continue;
    }
    // An entry that is no archivable object has no meaning in another run:
    // refuse it rather than write a value that cannot be read back.
    if (!item->InheritsFrom(TPersistentObject::StaticClass()))
      throw EFilerException("Cannot archive an entry of class " + item->ClassName());
    const TClass* cls = &item->ClassType();
    int32_t index = -1;
    // Linear search of the classes written so far; a class's position here is the index the
    // reader's table will hold for it.
    for (size_t k = 0; k < classTable.size(); ++k)
      if (classTable[k] == cls) index = int32_t(k);
    if (index < 0) {
      classTable.push_back(cls);
      // The first item of a class writes the class name and later items write its table index; for
      // example, classes A, B, A give "A", "B", then 0.
      writer.WriteStr(cls->Name());
    } else {
      writer.WriteInt(index);
    }
    static_cast<const TPersistentObject*>(item)->WriteArchive(writer);
  }
  writer.WriteListFinish();
}

void TPersistentObjectList::RefuseItemClass(const TClass& cls) const {
  // The expected class is ItemBaseClass, which list subclasses can narrow.
  const TClass& expected = ItemBaseClass();
  if (!cls.InheritsFrom(expected))
    throw Exception("Broken ObjectList archive: class " + std::string(cls.Name()) + " where a kind of " +
                    std::string(expected.Name()) + " was expected");
  if (!cls.creatableFromArchive)
    throw Exception("Broken ObjectList archive: class " + std::string(cls.Name()) +
                    " cannot be created from an archive; expected one of its concrete kinds");
}

void TPersistentObjectList::ReadArchive(TVirtualReader& reader) {
  ReadArchiveWithCallback(reader, [this](TObject* item) { ItemCreatedWhileReading(item); });
}

void TPersistentObjectList::ReadArchiveWithCallback(TVirtualReader& reader, const ItemCallback& callback) {
  TVirtualReader::NestingGuard nesting(reader);
  TList classTable;
  // Existing entries are freed before anything is read, so a read that fails part way leaves only
  // the entries read so far.
  FreeItemsAndClear();
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  reader.ReadListStart();
  while (!reader.AtListFinish()) {
    const TClass* cls = nullptr;
    // The kind of the next value picks the entry form: an integer is a table index, text is a new
    // class name, and a bool starts a null slot.
    switch (ValueKind(reader.PeekValueKind())) {
      case ValueKind::Int8:
      case ValueKind::Int16:
      case ValueKind::Int32:
        cls = static_cast<const TClass*>(classTable.Get(reader.ReadInt()));
        break;
      case ValueKind::ShortText:
      case ValueKind::LongText:
      case ValueKind::WideText:
      case ValueKind::Utf8Text:
        // Each new name is appended in reading order, which matches the writer's table.
        cls = &ClassRegistryFind(reader.ReadStr());
        classTable.Add(const_cast<TClass*>(cls));
        break;
      case ValueKind::BoolFalse:
      case ValueKind::BoolTrue:
        // Only the null entry survives an archive; any other value was a
        // reference of the run that wrote it.
        reader.ReadBool();
        if (reader.ReadInt() != 0) throw Exception(cBrokenObjectListArchive);
        Add(nullptr);
        continue;
      default:
        throw Exception(cBrokenObjectListArchive);
    }
    RefuseItemClass(*cls);
    // The item is owned here until Add, so a callback or ReadArchive that throws destroys it.
    std::unique_ptr<TObject> item(cls->create());
    // The callback sees the item before its values are read.
    if (callback) callback(item.get());
    static_cast<TPersistentObject*>(item.get())->ReadArchive(reader);
    Add(item.release());
  }
  reader.ReadListFinish();
}

// Registers the list class by name so that archives can refer to it.
void RegisterPersistentClasses() { ClassRegistryAdd(TPersistentObjectList::StaticClass()); }

}  // namespace vx
