/*
 * Both helpers drive the process's main run loop directly.
 */
#include "support/LoopTest.h"

#include "platform/foundation/RunLoop.h"

namespace orv::test {

bool LoopTest::spin(const std::function<bool()>& done, double seconds) {
    return RunLoop::main().runUntil(done, seconds);
}

void LoopTest::settle(double seconds) {
    // Posted work runs first, so short delays it starts can expire in the advance.
    RunLoop::main().runUntilIdle();
    RunLoop::main().advance(seconds);
    RunLoop::main().runUntilIdle();
}

}  // namespace orv::test
