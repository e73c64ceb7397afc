#pragma once
// What the tests of web pages share: the engine on a display (a private Xvfb when the process
// has none), and a wait on the run loop that gives the engine's own loads real time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/web/WebEngine.h"
#include "support/WaitBound.h"

namespace orv::webtest {

// Starts the engine; the test fails (and should return) when it cannot.
inline ::testing::AssertionResult startEngine() {
    std::string why;
    if (!XvfbDisplay::ensure(&why)) return ::testing::AssertionFailure() << why;
    if (!WebEngine::start(&why)) return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}

// Spins the main loop (and so the engine) until the predicate holds; pages load in well under
// a second once warm, the first one of a process in a few (far longer on a busy machine).
inline bool waitFor(const std::function<bool()>& predicate) {
    return RunLoop::main().runUntil(predicate, test::kWaitBound);
}

}  // namespace orv::webtest
