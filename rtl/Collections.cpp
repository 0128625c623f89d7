/*
 * Implements owned item lists: an item's constructor appends it to its collection, its destructor
 * removes it, and Clear deletes items from the back.
 */
#include "rtl/Collections.h"

#include <algorithm>

#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TCollection, TPersistent)
VX_DEFINE_CLASS(TCollectionItem, TPersistent)

TCollectionItem* TCollection::Item(int32_t index) const {
  if (index < 0 || index >= Count())
    RaiseListIndexOutOfBounds(index);
  return items_[size_t(index)];
}

void TCollection::Clear() {
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    items_.pop_back();
    // Detaching the item before deleting it makes its destructor skip the erase from the vector
    // the item was just popped from.
    item->collection_ = nullptr;
    delete item;
  }
}

TCollectionItem::TCollectionItem(TCollection* collection) : collection_(collection) {
  if (collection_) collection_->items_.push_back(this);
}

TCollectionItem::~TCollectionItem() {
  if (collection_) std::erase(collection_->items_, this);
}

int32_t TCollectionItem::Index() const noexcept {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  return int32_t(std::find(items.begin(), items.end(), this) - items.begin());
}

}  // namespace vx
