// Archivable objects and the archivable object list.
//
// Every archived class writes its base class's part, then its own archive
// version, then its own values; reading follows the same order and refuses
// a version the class does not know with EFilerException
// "<class> : unknown archive version <n>".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/BinaryArchive.h"
#include "platform/InterfacedPersistent.h"
#include "rtl/Classes.h"
#include "rtl/Collections.h"
#include "rtl/Exceptions.h"
#include "rtl/Interfaces.h"

namespace vx {

class EFilerException : public Exception {
  using Exception::Exception;
};
class EInvalidFileSignature : public Exception {
  using Exception::Exception;
};

// The unit's message texts.
inline constexpr const char* cInvalidFileSignature = "Invalid file signature";
inline constexpr const char* cUnknownArchiveVersion = " : unknown archive version ";
inline constexpr const char* cBrokenObjectListArchive = "Broken ObjectList archive";
inline constexpr const char* cListIndexError = "Invalid list index";

class TPersistentObject;

// {A9A0198A-F11B-4325-A92C-2F24DB41652B}
inline constexpr TGUID IID_IArchivable{0xA9A0198A, 0xF11B, 0x4325, {0xA9, 0x2C, 0x2F, 0x24, 0xDB, 0x41, 0x65, 0x2B}};

class IArchivable : public IInterface {
public:
  virtual void WriteArchive(TVirtualWriter& writer) const = 0;
  virtual void ReadArchive(TVirtualReader& reader) = 0;

protected:
  ~IArchivable() = default;
};

[[noreturn]] void RaiseUnknownArchiveVersionFor(const TClass& cls, int32_t version);

class TPersistentObject : public TPersistent, public IArchivable {
  VX_CLASS(TPersistentObject)
public:
  static constexpr bool kCreatableFromArchive = true;

  TPersistentObject() = default;

  // Default creation of an object of `cls`, then ReadArchive. A half-made
  // object is destroyed when either raises.
  static std::unique_ptr<TPersistentObject> CreateFromArchive(const TClass& cls, TVirtualReader& reader);
  template <class T>
  static std::unique_ptr<T> CreateFromArchive(TVirtualReader& reader) {
    auto object = std::make_unique<T>();
    object->ReadArchive(reader);
    return object;
  }

  // A new object of this object's class, a copy of this one.
  virtual std::unique_ptr<TPersistentObject> Clone() const;
  template <class T>
  std::unique_ptr<T> CloneAs() const {
    return std::unique_ptr<T>(static_cast<T*>(Clone().release()));
  }

  virtual std::string ArchiveSignature() const { return {}; }
  virtual const TWriterClass* PreferredWriterClass() const { return WriterClassOf<TBinaryWriter>(); }
  virtual const TReaderClass* PreferredReaderClass() const { return ReaderClassOf<TBinaryReader>(); }

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  // A null class means the binary form (the preferred class for files).
  virtual void StoreToStream(TStream& stream, const TWriterClass* writerClass = nullptr) const;
  virtual void RestoreFromStream(TStream& stream, const TReaderClass* readerClass = nullptr);
  virtual void StoreToFile(const std::string& fileName, const TWriterClass* writerClass = nullptr) const;
  virtual void RestoreFromFile(const std::string& fileName, const TReaderClass* readerClass = nullptr);
  virtual std::string StoreToString(const TWriterClass* writerClass = nullptr) const;
  virtual void RestoreFromString(const std::string& text, const TReaderClass* readerClass = nullptr);

  // A deep copy through an in-memory archive when the source is of exactly
  // this class; otherwise the assignable-object copy (EConvertError).
  void CopyFrom(const TPersistent* source) override;

  [[noreturn]] void RaiseUnknownArchiveVersion(int32_t version) const;

  HRESULT QueryInterface(const TGUID& iid, void** reference) override;
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 0; }
};

// Compare function of the list sort: negative, 0 or positive.
using TListSortCompare = std::function<int32_t(TObject*, TObject*)>;

void QuickSortPointers(TObject** entries, int32_t lo, int32_t hi, const TListSortCompare& compare);

// A growable list of object references with an archive form. It owns
// nothing: Clear and the destruction free no entry (owning lists built on it
// replace Clear). Reading an archive first frees the entries it holds.
class TPersistentObjectList : public TPersistentObject {
  VX_CLASS(TPersistentObjectList)
public:
  static constexpr int32_t kGrowthStep = 16;
  using ItemCallback = std::function<void(TObject* item)>;

  TPersistentObjectList() = default;
  ~TPersistentObjectList() override;

  int32_t Count() const noexcept { return count_; }
  int32_t Capacity() const noexcept { return int32_t(items_.size()); }
  int32_t GrowthStep() const noexcept { return growthStep_; }
  TObject* const* List() const noexcept { return items_.data(); }

  int32_t Add(TObject* item);
  void Insert(int32_t index, TObject* item);
  void Delete(int32_t index);
  void Swap(int32_t index1, int32_t index2);
  TObject* Get(int32_t index) const;
  void Put(int32_t index, TObject* item);
  int32_t IndexOf(const TObject* item) const noexcept;
  int32_t Remove(TObject* item);
  void RemoveNils();
  TObject* PopLast();
  void SetCapacity(int32_t capacity);
  void SetCount(int32_t count);
  virtual void Clear();
  void Sort(const TListSortCompare& compare);
  [[noreturn]] virtual void RaiseIndexError() const;

  void FreeItems();
  virtual void FreeItemsAndClear();
  static void FreeItemsAndSelf(TPersistentObjectList* list);
  int32_t RemoveAndFree(TObject* item);

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;
  void ReadArchiveWithCallback(TVirtualReader& reader, const ItemCallback& callback);
  virtual void ItemCreatedWhileReading(TObject* item);

  // The class that every item read from an archive must derive from.
  virtual const TClass& ItemBaseClass() const noexcept { return TPersistentObject::StaticClass(); }

private:
  void CheckIndex(int32_t index, int32_t limit) const;
  void Grow();
  // Raises, naming the class and what was expected, unless an archive may
  // create cls as an item of this list.
  void RefuseItemClass(const TClass& cls) const;

  std::vector<TObject*> items_;  // size() is the capacity
  int32_t count_ = 0;
  int32_t growthStep_ = kGrowthStep;
};

// Unit start-up: records the object list (and its ancestors) by name.
void RegisterPersistentClasses();

}  // namespace vx
