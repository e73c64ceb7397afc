// The data screen base: cache first, then fresh data, the interface built once, and nothing
// loaded again when the screen shows again after a covering screen.
#include <gtest/gtest.h>

#include "../frame/FrameFixture.h"
#include "app/VXRNavigationController.h"
#include "app/screens/VXRDataViewController.h"
#include "support/screens/ScreenStandIns.h"

namespace {

class Recording : public VXRDataViewController {
public:
    std::vector<std::string> steps;
    std::vector<std::shared_ptr<orv::Object>> answers;  // what refreshData delivers, in turn
    bool markBuilt = true;

    std::shared_ptr<orv::Object> loadCacheData() override {
        steps.push_back("cache");
        return nullptr;
    }
    void refreshData(DataCompletion completion) override {
        steps.push_back("refresh");
        auto item = answers.empty() ? nullptr : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        completion(item);
    }
    void setError() override { steps.push_back("error"); }
    void buildDataUI() override {
        steps.push_back("build");
        if (markBuilt) setIsbuildDataUI(true);
    }
    void dataItemDidChange(const std::shared_ptr<orv::Object>&) override { steps.push_back("changed"); }
};

class DataScreen : public frametest::FrameFixture {};

TEST_F(DataScreen, TheBaseHooksEndInAnErrorAndAReturnLoadsNothing) {
    auto root = std::make_shared<VXRDiscoveryViewController>();
    auto nav = VXRNavigationController::initWithRootViewController(root);
    show(nav);
    auto plain = std::make_shared<VXRDataViewController>();
    nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), plain, false);
    settle();
    EXPECT_FALSE(plain->dataItem());

    auto screen = std::make_shared<Recording>();
    screen->answers = {std::make_shared<orv::Object>()};
    nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
    settle();
    EXPECT_EQ(screen->steps, (std::vector<std::string>{"cache", "refresh", "build", "changed"}));
    ASSERT_TRUE(screen->dataItem());

    // Covered by another screen and shown again: no load.
    nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), std::make_shared<VXRDataViewController>(), false);
    settle();
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(screen->steps.size(), 4u);

    // Further items: built once, told each time; a null item changes nothing else.
    screen->setDataItem(std::make_shared<orv::Object>());
    screen->setDataItem(nullptr);
    EXPECT_EQ(screen->steps, (std::vector<std::string>{"cache", "refresh", "build", "changed", "changed"}));
    EXPECT_FALSE(screen->dataItem());
}

TEST_F(DataScreen, NoFreshDataIsAnErrorAndAScreenGoneHearsNothing) {
    auto root = std::make_shared<VXRDiscoveryViewController>();
    auto nav = VXRNavigationController::initWithRootViewController(root);
    show(nav);
    auto screen = std::make_shared<Recording>();
    nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
    settle();
    EXPECT_EQ(screen->steps, (std::vector<std::string>{"cache", "refresh", "error"}));

    // A completion that comes after the screen went away is dropped.
    class Late : public VXRDataViewController {
    public:
        DataCompletion kept;
        void refreshData(DataCompletion completion) override { kept = std::move(completion); }
    };
    auto late = std::make_shared<Late>();
    nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), late, false);
    settle();
    auto completion = late->kept;
    ASSERT_TRUE(completion);
    nav->popViewControllerAnimated(false);
    settle();
    late.reset();
    completion(std::make_shared<orv::Object>());  // must not crash
}

}  // namespace
