/*
 * Replaces the C allocation functions with wrappers that call the C library's own under their
 * internal names. Each wrapper adds or subtracts the block's usable size in one running total and
 * raises the peak whenever the total passes it. The vxbench functions read the total and the peak,
 * and ResetHeapPeak starts a new peak at the current total.
 */
#include "bench/HeapCounter.h"

#include <malloc.h>

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {
int64_t inUse = 0;
int64_t peak = 0;

void Count(void* block, int64_t sign) noexcept {
  if (!block) return;
  // The usable size includes the allocator's rounding, and it can only be read while the block is
  // live, which is why free and realloc subtract before calling the library.
  inUse += sign * int64_t(malloc_usable_size(block));
  if (inUse > peak) peak = inUse;
}
}  // namespace

namespace vxbench {
int64_t HeapInUse() noexcept { return inUse; }
int64_t HeapPeak() noexcept { return peak; }
// A peak measured after this call covers only growth from the bytes in use now.
void ResetHeapPeak() noexcept { peak = inUse; }
}  // namespace vxbench

// The benchmarks run on one thread; the counters are plain integers.
extern "C" {
void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  Count(block, 1);
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  Count(block, 1);
  return block;
}
void* realloc(void* block, size_t size) {
  Count(block, -1);
  void* moved = __libc_realloc(block, size);
  // The old block was already subtracted: a null result for size 0 counts nothing back, while a
  // null result for any other size leaves the old block in place, so it is counted again.
  Count(moved ? moved : (size == 0 ? nullptr : block), 1);
  return moved;
}
void* memalign(size_t alignment, size_t size) {
  void* block = __libc_memalign(alignment, size);
  Count(block, 1);
  return block;
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  *result = __libc_memalign(alignment, size);
  Count(*result, 1);
  return *result ? 0 : 12;  // ENOMEM
}
// Forwards to memalign above, so the block is counted there and not twice.
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
void free(void* block) {
  Count(block, -1);
  __libc_free(block);
}
}
