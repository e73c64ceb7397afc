#pragma once
// Waits until what the network started has run its course: no transfer under way, no task on
// the workers, and the work they posted to the main loop run. A reply that a test expects to
// change nothing has then been heard, however long it took, rather than given a fixed while.
#include <chrono>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "support/WaitBound.h"

namespace orv::test {

// False when the network or the workers were still busy at the bound.
inline bool untilNetworkQuiet() {
    auto& loop = RunLoop::main();
    const auto quiet = [] { return HttpClient::shared().activeTransferCount() == 0 && waitForBackgroundWork(0); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitBound);
    // Posted work may start more transfers or tasks: quiet only once it finds everything still.
    do {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !loop.runUntil(quiet, left)) return false;
        loop.runUntilIdle();
    } while (!quiet());
    return true;
}

}  // namespace orv::test
