// The pointer list of the run-time layer.
#pragma once

#include <cstdint>
#include <vector>

namespace vx {

// A growable list of untyped pointers. An index outside the list raises
// EListError "List index (<index>) out of bounds".
class TList {
public:
  int32_t Count() const noexcept { return int32_t(items_.size()); }
  int32_t Add(void* item);
  void* Get(int32_t index) const;
  void Put(int32_t index, void* item);
  void Delete(int32_t index);
  void Exchange(int32_t index1, int32_t index2);
  int32_t IndexOf(const void* item) const noexcept;
  void Clear() noexcept { items_.clear(); }

private:
  void CheckIndex(int32_t index) const;
  std::vector<void*> items_;
};

}  // namespace vx
