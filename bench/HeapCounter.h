// Counts the heap bytes in use, for the peak-memory measurements of the
// benchmarks: the C allocation functions are replaced in this binary and
// forward to the C library's own, so every allocation (operator new, the
// typed lists' blocks, streams) is seen.
#pragma once

#include <cstdint>

namespace vxbench {

int64_t HeapInUse() noexcept;
int64_t HeapPeak() noexcept;
// Starts a new peak at the bytes in use now.
void ResetHeapPeak() noexcept;

}  // namespace vxbench
