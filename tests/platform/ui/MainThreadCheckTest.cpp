#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIView.h"
#include "support/WaitBound.h"

namespace {

#if ORV_THREAD_CHECKS_ON
// Views have no locks: one touched from a worker must stop the program there, not race.
TEST(MainThreadCheckDeathTest, ViewsRefuseWorkerThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto parent = std::make_shared<orv::UIView>();
    auto child = std::make_shared<orv::UIView>();
    const auto onWorker = [](const std::function<void()>& work) {
        std::thread worker(work);
        worker.join();
    };
    EXPECT_DEATH(onWorker([] { std::make_shared<orv::UIView>(); }), "UIView .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { parent->addSubview(child); }), "addSubview .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { parent->setFrame(orv::makeRect(0, 0, 10, 10)); }),
                 "setFrame .* must run on the main thread");
    // The same calls on the main thread go through.
    parent->addSubview(child);
    EXPECT_EQ(child->superview(), parent);
}

// The text's sized fonts are shared without a lock: a layout on a worker must stop there. The
// font's start-up on a worker, before anyone can see the font, is no such layout.
TEST(MainThreadCheckDeathTest, TextLayoutRefusesWorkerThreadsButNotTheFontsStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const orv::UIFont font = orv::UIFont::systemFontOfSize(15);
    orv::TextLayout::prepareInBackground();
    ASSERT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));
    EXPECT_GT(orv::TextLayout::measure("x", font, 100).size.width, 0);
    EXPECT_DEATH(
        {
            std::thread worker([&] { orv::TextLayout::measure("x", font, 100); });
            worker.join();
        },
        "at .* must run on the main thread");
}

// A view drawn into an image, a panel put into the alert window: both read or change views,
// and stop at the call when made on a worker.
TEST(MainThreadCheckDeathTest, DrawingAViewIntoAnImageAndShowingAPanelRefuseWorkerThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    orv::UIGraphicsImageContext context({10, 10}, false, 1);
    auto view = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 10, 10));
    orv::detail::AlertPanelCore panels;
    const auto onWorker = [](const std::function<void()>& work) {
        std::thread worker(work);
        worker.join();
    };
    EXPECT_DEATH(onWorker([&] { context.drawView(*view, {0, 0}); }), "drawView .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { panels.showPanel(view, false); }), "showPanel .* must run on the main thread");
    context.drawView(*view, {0, 0});
    EXPECT_TRUE(context.image());
}
#endif

}  // namespace
