#include "heap.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace platform {

void prepareHeap()
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    constexpr std::size_t kReserve = std::size_t{24} << 20;
    constexpr std::size_t kMmapThreshold = std::size_t{32} << 20; // the largest glibc takes
    // Large blocks from the heap instead of a mapping of their own each,
    // and the heap not shrunk after every free.
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold)) != 1
        || mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kReserve)) != 1)
        return;
    // Grow the heap once by the reserve and mark that stretch for huge
    // pages; freed, it stays in the heap (below the trim mark) and later
    // allocations are carved from it. Only the pages that are touched are
    // ever backed by memory.
    void* block = std::malloc(kReserve);
    if (!block)
        return;
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + kReserve) & ~(kHuge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
#endif
}

} // namespace platform
