#pragma once
// A launch's heap, taken from the system in one piece.
//
// On some machines (virtual ones above all) the first touch of each fresh 4 KB page costs the
// kernel a fault of 10-15 us, against about 1 us per page when it fills a whole range in one
// call. A launch touches several megabytes of heap before its first frame (stores, screens,
// decoded pictures), one fault at a time. This grows the main thread's heap by `bytes` at
// once and has a worker ask the kernel for all its pages in one call, while the launch goes on.
// It also keeps pictures' pixels (up to a few megabytes each) in the heap, where freed memory
// is used again, rather than in mappings of their own that are faulted in afresh each time.
//
// Only a hint: without the kernel's support (or another C library) the heap grows as before.
// Thread-safety: call once, first thing in main, on the main thread.
#include <cstddef>

namespace orv {

void prepareMainHeap(size_t bytes);

}  // namespace orv
