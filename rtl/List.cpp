/*
 * Backs the pointer list with a vector. Every indexed access goes through CheckIndex, which raises
 * the shared list-index error.
 */
#include "rtl/List.h"

#include <utility>

#include "rtl/Exceptions.h"

namespace vx {

void TList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count())
    RaiseListIndexOutOfBounds(index);
}

int32_t TList::Add(void* item) {
  items_.push_back(item);
  return Count() - 1;
}

void* TList::Get(int32_t index) const {
  CheckIndex(index);
  return items_[size_t(index)];
}

void TList::Put(int32_t index, void* item) {
  CheckIndex(index);
  items_[size_t(index)] = item;
}

void TList::Delete(int32_t index) {
  CheckIndex(index);
  // The items after the index shift down by one, so a delete costs time in proportion to those
  // items.
  items_.erase(items_.begin() + index);
}

void TList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
}

int32_t TList::IndexOf(const void* item) const noexcept {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == item) return int32_t(i);
  return -1;
}

}  // namespace vx
