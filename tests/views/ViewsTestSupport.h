#pragma once
// Shared by the view tests: a fixture on a clean run loop with the virtual clock and a
// window stand-in to put views in (spinners run only in a window).
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"
#include "views/ViewsRegistration.h"

namespace viewstest {

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::views::orv_views_registerAll();
        orv::RunLoop::main().resetForTesting();
        orv::RunLoop::main().setVirtualClock(true);
    }
    void TearDown() override { orv::RunLoop::main().resetForTesting(); }
    static void advance(double seconds) { orv::RunLoop::main().advance(seconds); }
};

class TestWindow : public orv::UIView {
public:
    using orv::UIView::UIView;
    bool isWindow() const override { return true; }
};

inline std::shared_ptr<TestWindow> makeWindow() {
    return std::make_shared<TestWindow>(orv::makeRect(0, 0, 320, 568));
}

}  // namespace viewstest
