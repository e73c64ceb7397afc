#pragma once
// A fixture for the tests of views that show pictures by URL, over the layers below the views
// (registered): the virtual clock, the loads that have ended counted, so that a test waits for
// its loads before it ends (none is left running at exit), and the name of the resource picture
// an image view shows.
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIRegistration.h"
#include "store/StoreRegistration.h"
#include "support/LoopTest.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/ViewsRegistration.h"

namespace viewstest {

class PictureViewsTest : public orv::test::LoopTest {
protected:
    void SetUp() override {
        orv::orv_ui_registerAll();
        orv::store::orv_store_registerAll();
        orv::views::orv_views_registerAll();
        orv::RunLoop::main().setVirtualClock(true);
        finishedLoads_ = std::make_shared<int>(0);
        orv::views::setWebImageCompletedFilter(
            [count = finishedLoads_](const auto&, const std::string&, const orv::ErrorPtr&, orv::ImageCacheType, bool) {
                ++*count;
            });
    }
    void TearDown() override { orv::views::setWebImageCompletedFilter({}); }

    // Picture loads of image views end before the test does: none is left running at exit.
    bool waitForLoads(int count) {
        return spin([&] { return *finishedLoads_ >= count; });
    }
    static std::string imageName(const std::shared_ptr<orv::UIImageView>& view) {
        return view && view->image() ? view->image()->name() : "";
    }

private:
    std::shared_ptr<int> finishedLoads_;
};

}  // namespace viewstest
