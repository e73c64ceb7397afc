#pragma once
// ORV_DCHECK_SEQUENCE(checker) marks an entry point of state that one sequence owns: a serial
// queue (RunLoop.h; whichever worker runs its work, or a sync() caller running it) or, outside
// any serial queue, one thread. The checker binds to the sequence of its first check, wherever
// the object was made (objects are made on the main thread and handed to their queue), and a
// check from another sequence afterwards writes the place to standard error and aborts, as
// ORV_DCHECK_MAIN_THREAD does (ThreadCheck.h). Debug and sanitizer builds only: in release
// builds the checker holds nothing (declare it [[no_unique_address]]) and the check is compiled
// out.
//
// Thread-safety: any thread (that is the point).
#include <atomic>

#include "platform/foundation/ThreadCheck.h"

#if ORV_THREAD_CHECKS_ON
#define ORV_DCHECK_SEQUENCE(checker) (checker).check(__FILE__, __LINE__, __func__)
#else
#define ORV_DCHECK_SEQUENCE(checker) static_cast<void>(0)
#endif

namespace orv {

class SequenceChecker {
public:
#if ORV_THREAD_CHECKS_ON
    // Binds to the caller's sequence at the first call; aborts, after saying where, when a
    // later call comes from another one.
    void check(const char* file, int line, const char* function);

private:
    std::atomic<const void*> sequence_{nullptr};
#endif
};

namespace detail {
// The serial queue whose work the calling thread runs, null outside any (defined with the queues).
const void* runningSerialQueue();
}  // namespace detail

}  // namespace orv
