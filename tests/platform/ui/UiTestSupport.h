#pragma once
// Shared by the UI tests: a fixture that starts every case on a clean run loop with the
// virtual clock, and a window stand-in (a root view that answers isWindow()).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"

namespace orv::testing {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().resetForTesting();
        RunLoop::main().setVirtualClock(true);
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }
    static void advance(double seconds) { RunLoop::main().advance(seconds); }
};

class TestWindow : public UIView {
public:
    using UIView::UIView;
    bool isWindow() const override { return true; }
};

}  // namespace orv::testing
