/*
 * Gives huge-page advice where the platform defines MADV_HUGEPAGE; elsewhere the call does
 * nothing.
 */
#include "rtl/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace vx {

void AdviseLargeBlock(void* block, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  if (!block || bytes < kLargeBlockBytes) return;
  // The start is rounded up and the end down to 2 MiB, so only whole huge pages inside the block
  // are advised.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace vx
