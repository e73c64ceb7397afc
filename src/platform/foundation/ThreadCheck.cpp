#include "platform/foundation/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"

namespace orv::detail {

void checkMainThread(const char* file, int line, const char* function) {
    if (RunLoop::isMainThread()) return;
    // Straight to standard error, not through the log: a test's log sink would swallow the
    // line that says why the process ends.
    std::fprintf(stderr, "FATAL: %s (%s:%d) must run on the main thread\n", function, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace orv::detail
