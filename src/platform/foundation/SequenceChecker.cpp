#include "platform/foundation/SequenceChecker.h"

#include <cstdio>
#include <cstdlib>

namespace orv {

#if ORV_THREAD_CHECKS_ON
namespace {

// The calling thread's sequence: the serial queue whose work it runs, else the thread itself
// (the address of a variable of its own, which no other living thread shares).
const void* currentSequence() {
    if (const void* queue = detail::runningSerialQueue()) return queue;
    thread_local const char thisThread = 0;
    return &thisThread;
}

}  // namespace

void SequenceChecker::check(const char* file, int line, const char* function) {
    const void* current = currentSequence();
    const void* bound = nullptr;
    if (sequence_.compare_exchange_strong(bound, current, std::memory_order_relaxed) || bound == current) return;
    // Straight to standard error, not through the log: a test's log sink would swallow the
    // line that says why the process ends.
    std::fprintf(stderr, "FATAL: %s (%s:%d) must run on the sequence (serial queue or thread) that owns it\n",
                 function, file, line);
    std::fflush(stderr);
    std::abort();
}
#endif

}  // namespace orv
