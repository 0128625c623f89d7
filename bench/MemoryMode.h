// Cold and warm memory for the load and copy benchmarks.
//
// On these machines the first write to a freshly mapped page costs far more
// than the bytes written into it, so a benchmark that allocates its result
// afresh mostly times the kernel handing out pages. Each such benchmark runs
// twice: cold (every large block mapped afresh and returned when freed) and
// warm (the allocator keeps freed memory and hands it out again, as a long
// running program sees it). The mode is set at the start of a benchmark, so
// that interleaved repetitions of both kinds each get their own.
//
// The baselines are plain code: their blocks get no huge-page advice,
// where the library's large list blocks do (rtl/LargeBlocks.h). Cold, that
// advice is most of the difference; warm, it makes none.
#pragma once

#include <malloc.h>

#include <climits>

namespace vxbench {

enum class MemoryMode { Cold = 0, Warm = 1 };

inline void UseMemory(MemoryMode mode) {
  if (mode == MemoryMode::Warm) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, 64 << 20);
  } else {
    // Fixed thresholds: glibc would otherwise raise them as large blocks are
    // freed and keep those blocks warm after all.
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_TOP_PAD, 0);
    malloc_trim(0);
  }
}

// The memory mode set, and with warm memory one round of the work done
// before the timing, so that its blocks are there to be reused.
template <class Work>
void Prepare(MemoryMode mode, Work&& work) {
  UseMemory(mode);
  if (mode == MemoryMode::Warm) work();
}

inline const char* MemoryModeName(MemoryMode mode) { return mode == MemoryMode::Warm ? "warm" : "cold"; }

}  // namespace vxbench
