/*
 * Raises the list-index error shared by lists and collections.
 */
#include "rtl/Exceptions.h"

#include <string>

namespace vx {

void RaiseListIndexOutOfBounds(int64_t index) {
  throw EListError("List index (" + std::to_string(index) + ") out of bounds");
}

}  // namespace vx
