// Large blocks of memory that are written soon after they are allocated.
#pragma once

#include <cstddef>

namespace vx {

// Asks the kernel to back the 2 MiB-aligned part of a block of at least
// kLargeBlockBytes with huge pages, so that writing it for the first time
// takes one page fault per 2 MiB instead of one per 4 KiB. Only advice:
// nothing changes for the caller, whether or not the kernel takes it.
void AdviseLargeBlock(void* block, size_t bytes) noexcept;

inline constexpr size_t kLargeBlockBytes = size_t(4) << 20;

}  // namespace vx
