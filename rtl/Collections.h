// Owned collections of items: a collection owns its items; an item is
// appended to its collection when created and leaves it when destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/Classes.h"

namespace vx {

class TCollectionItem;

class TCollection : public TPersistent {
  VX_CLASS(TCollection)
public:
  TCollection() = default;
  ~TCollection() override { Clear(); }

  int32_t Count() const noexcept { return int32_t(items_.size()); }
  TCollectionItem* Item(int32_t index) const;
  void Clear();

private:
  friend class TCollectionItem;
  std::vector<TCollectionItem*> items_;
};

class TCollectionItem : public TPersistent {
  VX_CLASS(TCollectionItem)
public:
  explicit TCollectionItem(TCollection* collection = nullptr);
  ~TCollectionItem() override;

  TCollection* Collection() const noexcept { return collection_; }
  int32_t Index() const noexcept;

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

}  // namespace vx
