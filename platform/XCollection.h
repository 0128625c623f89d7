// Collections of items that are stored by class name: a collection owns its
// items, an item created with a collection is appended to it and leaves it
// when destroyed. Stored collections re-create their items through the
// registry of collection item classes, by the class name exactly as spelled.
//
// Stored form (component stream values):
//   the marker "XCOL" as a 32-bit integer, the collection version (1), the
//   item count, then per item its class name and the item's own part. Every
//   class of the item chain writes its base part first, then its version
//   and its values; the collection item part is version 0 and the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InterfacedPersistent.h"
#include "rtl/ComponentStream.h"

namespace vx {

class TXCollection;
class TXCollectionItem;

// The class value of a collection item: its metaclass record and how to
// create an item of it in a collection.
struct TXCollectionItemClass {
  const TClass* meta;
  TXCollectionItem* (*create)(TXCollection& owner);
  std::string_view Name() const noexcept { return meta->Name(); }
};

template <class Item>
const TXCollectionItemClass* CollectionItemClassOf() noexcept {
  static const TXCollectionItemClass cls{&Item::StaticClass(),
                                         [](TXCollection& owner) -> TXCollectionItem* { return new Item(&owner); }};
  return &cls;
}

// The registry of collection item classes. A class already registered (by
// name) is not added twice.
void RegisterCollectionItemClass(const TXCollectionItemClass* cls);
void UnregisterCollectionItemClass(const TXCollectionItemClass* cls) noexcept;
// Null when no class of that exact name is registered.
const TXCollectionItemClass* FindCollectionItemClass(std::string_view name) noexcept;

// "XCOL" read as a little-endian 32-bit integer.
inline constexpr int32_t kXCollectionMarker = 0x4C4F4358;
inline constexpr int32_t kXCollectionVersion = 1;

class TXCollection : public TPersistent {
  VX_CLASS(TXCollection)
public:
  explicit TXCollection(TPersistent* owner = nullptr) : owner_(owner) {}
  ~TXCollection() override { Clear(); }

  TPersistent* Owner() const noexcept { return owner_; }
  int32_t Count() const noexcept { return int32_t(items_.size()); }
  // Raises EListError for an index outside the items.
  TXCollectionItem* Item(int32_t index) const;
  int32_t IndexOf(const TXCollectionItem* item) const noexcept;
  // Frees the item at `index`.
  void Delete(int32_t index);
  // Frees every item, the last first.
  void Clear();

  // The class that every item must be a kind of.
  virtual const TClass& ItemsClass() const noexcept;

  void WriteToFiler(TValueWriter& writer) const;
  // Replaces the items by those of a stored collection.
  void ReadFromFiler(TValueReader& reader);

  // Copies the items of another collection of the same class (through the
  // stored form; the items' classes must be registered).
  void CopyFrom(const TPersistent* source) override;

private:
  friend class TXCollectionItem;
  TPersistent* owner_;
  std::vector<TXCollectionItem*> items_;
};

class TXCollectionItem : public TGLInterfacedPersistent {
  VX_CLASS(TXCollectionItem)
public:
  // Appends the new item to `owner` (when given).
  explicit TXCollectionItem(TXCollection* owner);
  ~TXCollectionItem() override;

  TXCollection* Owner() const noexcept { return owner_; }
  int32_t Index() const noexcept { return owner_ ? owner_->IndexOf(this) : -1; }
  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // The names under which a designer lists the item's class.
  virtual std::string_view KindName() const { return ClassType().Name(); }
  virtual std::string_view KindDescription() const { return {}; }

  virtual void WriteToFiler(TValueWriter& writer) const;
  virtual void ReadFromFiler(TValueReader& reader);

protected:
  // Reads a part's version and refuses every version but `expected`.
  void ReadPartVersion(TValueReader& reader, int32_t expected) const;

private:
  friend class TXCollection;
  TXCollection* owner_;
  std::string name_;
};

}  // namespace vx
