#include "platform/foundation/HeapPreparation.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/foundation/RunLoop.h"

namespace orv {

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif

constexpr size_t kPage = 4096;
constexpr size_t kLargePage = size_t(2) << 20;

// Blocks up to this size come from the heap: a decoded picture, freed, is memory the next one
// uses without a fault.
constexpr int kLargestHeapBlock = 4 << 20;
// Free memory at the heap's top up to this size stays: the prepared pages are not handed back
// as soon as the launch's first objects are freed.
constexpr int kKeptHeapTop = 32 << 20;

}  // namespace

void prepareMainHeap(size_t bytes) {
#if defined(__GLIBC__)
    static bool prepared = false;
    if (prepared || bytes == 0 || bytes > size_t(kKeptHeapTop) / 2) return;
    prepared = true;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
    // The heap grows by one large page more than asked, so that `bytes` of it, whatever its
    // alignment, are whole large pages (see below).
    const size_t grown = bytes + kLargePage;
    // The block comes from the heap (a larger limit for it alone), so that the heap grows by it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(grown) + kLargestHeapBlock);
    void* block = std::malloc(grown);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    if (!block) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~uintptr_t(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + grown) & ~uintptr_t(kPage - 1);
    // Freed at once: the heap keeps it as free space that the next allocations are cut from.
    std::free(block);
    if (end <= begin) return;
    // The aligned part in the system's large pages where it has them for the asking: one fault
    // fills 2 MB (instead of 512), and the launch's work misses the address cache less.
    const uintptr_t largeBegin = (begin + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    const uintptr_t largeEnd = end & ~uintptr_t(kLargePage - 1);
    if (largeEnd > largeBegin)
        madvise(reinterpret_cast<void*>(largeBegin), largeEnd - largeBegin, MADV_HUGEPAGE);
    // Filling in pages that are in use already changes nothing in them, so the worker may run
    // while the main thread allocates from the range.
    dispatchGlobal([begin, end] { populatePages(reinterpret_cast<void*>(begin), end - begin); });
#else
    (void)bytes;
#endif
}

void populatePages(void* begin, size_t bytes) {
    // In pieces: the kernel holds the process's address-space lock for reading while it fills a
    // range, and a thread that maps memory meanwhile (a new thread's stack, a large block) waits
    // for the whole range, with every later fault queued behind it.
    constexpr size_t kPiece = size_t(256) << 10;
    auto* at = static_cast<char*>(begin);
    for (size_t done = 0; done < bytes; done += kPiece)
        if (madvise(at + done, std::min(kPiece, bytes - done), MADV_POPULATE_WRITE) != 0) return;
}

}  // namespace orv
