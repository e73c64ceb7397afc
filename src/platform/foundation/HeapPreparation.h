#pragma once
// A launch's heap, taken from the system in one piece.
//
// On some machines (virtual ones above all) the first touch of each fresh 4 KB page costs the
// kernel a fault of 10-15 us, against about 1 us per page when it fills a whole range in one
// call. A launch touches several megabytes of heap before its first frame (stores, screens,
// decoded pictures), one fault at a time. This grows the main thread's heap by `bytes` at
// once and has a worker ask the kernel for all its pages, a few large pieces at a time, while
// the launch goes on. Where the system hands out 2 MB pages on request, the heap grows by one
// more, so that `bytes` of it are whole 2 MB pages, each filled in by a single fault.
// It also keeps pictures' pixels (up to a few megabytes each) in the heap, where freed memory
// is used again, rather than in mappings of their own that are faulted in afresh each time.
// Every thread allocates from this one heap, not from heaps of their own, which would start
// with fresh pages: the workers that decode the first screen's pictures and lay out its text
// take pages filled in already (small blocks come from each thread's own cache anyway).
//
// Only a hint: without the kernel's support (or another C library) the heap grows as before.
// Thread-safety: call once, first thing in main, on the main thread, before any thread is
// made (a thread keeps the heap it first allocated from).
#include <cstddef>

namespace orv {

void prepareMainHeap(size_t bytes);

// Has the kernel fill in the pages of [begin, begin + bytes), page-aligned and writable, as if
// each were written; only a hint. Run on a worker: it takes about 1 us a page.
void populatePages(void* begin, size_t bytes);

}  // namespace orv
