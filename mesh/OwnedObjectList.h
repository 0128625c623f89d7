// An archivable object list that owns its items and keeps their back-links.
//
// Every item knows the list that holds it (its Owner). An item freed on its
// own removes itself from that list; the list detaches an item (Owner :=
// null) just before it frees it, so that freeing never edits the list being
// walked. Items that a failed read left in the list have no Owner; freeing
// goes through the same detach-and-free walk, so each item is freed exactly
// once whatever its link.
//
// Reading refuses entries that are not of the item class (the object-list
// reader asks ItemBaseClass) and null entries, and links every item read.
// Copying from a list of the same class makes the same items without an
// archive: each through Self::CopyOfItem, all of them before the list lets
// go of what it held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/PersistentClasses.h"

namespace vx {

// Item: a class with a metaclass record and Owner() / SetOwner(Self*).
// Self: the concrete list (the owner type that items link to), with
// `static std::unique_ptr<Item> CopyOfItem(const Item&)`: a new item that
// holds what the item's record holds.
template <class Item, class Self>
class TOwningObjectList : public TPersistentObjectList {
public:
  // The concrete list's destructor calls its own Clear; this one only makes
  // sure that nothing is left behind.
  ~TOwningObjectList() override { FreeOwnedItems(); }

  // The item at index; EListError "Invalid list index" outside the list.
  Item* Get(int32_t index) const { return static_cast<Item*>(TPersistentObjectList::Get(index)); }

  void Clear() override {
    FreeOwnedItems();
    TPersistentObjectList::Clear();
  }

  // Reading an archive frees the current items through Clear, never through
  // the base walk, which would meet unlinked items a second time.
  void FreeItemsAndClear() override { Clear(); }

  void ReadArchive(TVirtualReader& reader) override {
    try {
      TPersistentObjectList::ReadArchive(reader);
    } catch (...) {
      RemoveNils();  // null entries read before the failure
      throw;
    }
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
      if (!List()[i]) {
        RemoveNils();  // the walks rely on every entry being an item
        throw Exception("Broken ObjectList archive: a null entry where a kind of " +
                        std::string(Item::StaticClass().Name()) + " was expected");
      }
    }
    for (int32_t i = 0; i < count; ++i) ItemAt(i)->SetOwner(static_cast<Self*>(this));
  }

  const TClass& ItemBaseClass() const noexcept override { return Item::StaticClass(); }

  // From a list of the same class: holds a copy of each of the source's
  // items, linked to this list (what reading the source's archive gives),
  // in place of the items it held. The copies are made before anything
  // changes: when one fails, the list keeps what it held. From itself:
  // nothing. Anything else: the copy error.
  void CopyFrom(const TPersistent* source) override {
    if (source == this) return;
    if (!source || &source->ClassType() != &ClassType()) {
      TPersistentObjectList::CopyFrom(source);
      return;
    }
    const auto& other = static_cast<const Self&>(*source);
    std::vector<std::unique_ptr<Item>> copies;
    copies.reserve(size_t(other.Count()));
    for (int32_t i = 0; i < other.Count(); ++i) copies.push_back(Self::CopyOfItem(*other.ItemAt(i)));
    Clear();
    SetCapacity(int32_t(copies.size()));
    for (std::unique_ptr<Item>& copy : copies) {
      Add(copy.get());
      copy.release()->SetOwner(static_cast<Self*>(this));
    }
  }

protected:
  // Unchecked access for walks that read the count once.
  Item* ItemAt(int32_t index) const noexcept { return static_cast<Item*>(List()[index]); }

private:
  void FreeOwnedItems() noexcept {
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
      Item* item = ItemAt(i);
      if (!item) continue;
      item->SetOwner(nullptr);
      delete item;
    }
    TPersistentObjectList::SetCount(0);
  }
};

}  // namespace vx
