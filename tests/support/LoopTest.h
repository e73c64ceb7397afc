#pragma once
// The base of fixtures whose tests wait on the main run loop. Tests never sleep: they spin the
// loop until what they wait for has happened, or let the virtual clock run out the short
// delays of transitions.
#include <gtest/gtest.h>

#include <functional>

#include "support/WaitBound.h"

namespace orv::test {

class LoopTest : public ::testing::Test {
public:
    // Spins the main run loop until done() holds (true) or `seconds` of real time have
    // passed (false); the time is only a bound for a test that would otherwise hang.
    static bool spin(const std::function<bool()>& done, double seconds = kWaitBound);
    // Runs the posted work, moves the virtual clock by `seconds` (transitions and short delays
    // end) and runs the work that came due.
    static void settle(double seconds = 1);
};

}  // namespace orv::test
