#pragma once
// The guide reader in a navigation stack on a key window, on the real web engine, over the
// guide download list and the local service; installed guides are the service's real
// packages unpacked into their "pkg" folders. Usage events go to a recording analytics kit.
//
// A web view costs seconds under the sanitizers: related checks share one case.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../book/BookFixture.h"
#include "app/AppFrameRegistration.h"
#include "support/screens/ScreenStandInRegistration.h"
#include "app/RecordedEvents.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickTrigger.h"
#include "guides/reader/VXRCityChapterViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebTestSupport.h"
#include "sdk/click/KSVClick.h"

namespace readertest {

using namespace orv::guides;

class ReaderFixture : public booktest::BookFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::webtest::startEngine());
        BookFixture::SetUp();
        // Online guides are read from the service's mobile site.
        orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kWebMainHost, service.baseUrl());
        orv::app::registerMissingScreenStandIns();
        orv::app::orv_app_frame_registerAll();
        orv::RunLoop::main().setVirtualClock(true);
        kit = std::make_shared<orv::RecordingUMengClient>();
        orv::UMengClient::setShared(kit);
        orv::sdk::KSVClick::startWithReportPolicy(
            1, std::string(""), orv::Bundle::mainBundle().infoString(orv::info_keys::kUmengAppKey),
            orv::Bundle::mainBundle().infoString(orv::info_keys::kTalkingDataAppKey));
        orv::RunLoop::main().runUntilIdle();
        kit->clearCalls();
        window = std::make_shared<orv::UIWindow>();
        root = std::make_shared<orv::app::VXRBaseViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }

    void TearDown() override {
        reader.reset();
        window->setRootViewController(nullptr);
        window->setHidden(true);
        orv::RunLoop::main().runUntilIdle();
        BookFixture::TearDown();
    }

    static void settle(double seconds = 1) {
        orv::RunLoop::main().runUntilIdle();
        orv::RunLoop::main().advance(seconds);
        orv::RunLoop::main().runUntilIdle();
    }

    // Unpacks the service's package of the guide into its folder and lists it as installed.
    void installGuide(const std::string& id) {
        const auto* package = packages->package(id);
        ASSERT_NE(package, nullptr);
        std::string pkg = folder(id) + "/pkg";
        for (const auto& entry : package->entries) {
            ASSERT_EQ(orv::makeDirectories(orv::parentDirectory(pkg + "/" + entry.name)), nullptr);
            ASSERT_EQ(orv::writeFileAtomically(pkg + "/" + entry.name, entry.content), nullptr);
        }
        listRow(id, package->ver, "1");
    }

    void openReader(const std::string& id) {
        reader = std::make_shared<VXRCityChapterViewController>()->initWithBookID(id, std::string("攻略"));
        ASSERT_TRUE(reader);
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), reader, false);
        settle();
    }

    std::shared_ptr<KSVSectionWebView> page(int which) const {
        const auto& pager = reader->scrollView();
        auto view = which == 0 ? pager->curPage() : which > 0 ? pager->nextPage() : pager->prevPage();
        return std::dynamic_pointer_cast<KSVSectionWebView>(view);
    }

    // Waits (real time, the engine's loads) until the page is in the state.
    bool pageState(int which, int32_t state) {
        return orv::webtest::waitFor([&] {
            orv::RunLoop::main().runUntilIdle();
            auto p = page(which);
            return p && p->state() == state;
        });
    }

    // A finger on the pager moved by `dx` in `steps` moves, `secondsPerStep` apart on the
    // clock (the speed at the lift is that of the last move), then lifted unless `hold`.
    std::shared_ptr<orv::UITouch> pan(double dx, int steps, double secondsPerStep, bool hold = false) {
        // A transition (a push, the catalog) takes no touches until it ends.
        for (int i = 0; i < 10 && orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents(); ++i) settle();
        const auto& pager = reader->scrollView();
        orv::Rect frame = pager->convertRectToView(pager->bounds(), nullptr);
        orv::Point start{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
        auto touch = orv::DeviceInput::touchDown(pager, orv::Point{frame.size.width / 2, frame.size.height / 2});
        if (!touch) return nullptr;
        for (int i = 1; i <= steps; ++i) {
            orv::RunLoop::main().advance(secondsPerStep);
            orv::DeviceInput::touchMove(touch, orv::Point{start.x + dx * i / steps, start.y});
        }
        if (!hold) {
            orv::DeviceInput::touchUp(touch);
            settle();
        }
        return touch;
    }

    std::vector<std::map<std::string, std::string>> events(const std::string& code) const {
        return apptest::recordedEvents(*kit, code);
    }

    std::shared_ptr<orv::RecordingUMengClient> kit;
    std::shared_ptr<orv::UIWindow> window;
    std::shared_ptr<orv::app::VXRBaseViewController> root;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
    std::shared_ptr<VXRCityChapterViewController> reader;
};

}  // namespace readertest
