// The heap bytes this process holds, as the allocator in use counts them:
// the C library's allocator in a normal build, the sanitizer's in a
// sanitizer build. For memory figures taken as a difference around one
// operation on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's run time counts what its allocator hands out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vxtest {

inline int64_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return int64_t(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks) + int64_t(info.hblkhd);
#endif
}

}  // namespace vxtest
