/*
 * Sets up a window, a navigation stack and an analytics recorder for list tests, and takes them
 * down again. Tests write a guide's state with listGuide, show a screen with push, and let the run
 * loop catch up with settle, which moves virtual time instead of waiting. Events land in kit and
 * are read back with eventCount. The base fixture is set up first and torn down last, because the
 * window's screens work on the data it provides.
 */
#pragma once
// Guide lists on a key window with a navigation stack, over the guide download list and the
// local service (its guide packages served with byte ranges); usage events go to a recording
// analytics kit, the run loop's clock is virtual.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../book/BookFixture.h"
#include "app/AppFrameRegistration.h"
#include "support/screens/ScreenStandInRegistration.h"
#include "app/RecordedEvents.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRNavigationController.h"
#include "platform/foundation/Bundle.h"
#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "sdk/click/KSVClick.h"

namespace liststest {

using namespace orv::guides;

class GuideListFixture : public booktest::BookFixture {
protected:
    void SetUp() override {
        BookFixture::SetUp();
        orv::app::registerMissingScreenStandIns();
        orv::app::orv_app_frame_registerAll();
        orv::RunLoop::main().setVirtualClock(true);
        kit = std::make_shared<orv::RecordingUMengClient>();
        orv::UMengClient::setShared(kit);
        orv::sdk::KSVClick::startWithReportPolicy(
            1, std::string(""), orv::Bundle::mainBundle().infoString(orv::info_keys::kUmengAppKey),
            orv::Bundle::mainBundle().infoString(orv::info_keys::kTalkingDataAppKey));
        orv::RunLoop::main().runUntilIdle();
        // Drops what starting the service recorded, so a test's counts begin at zero.
        kit->clearCalls();
        window = std::make_shared<orv::UIWindow>();
        root = std::make_shared<orv::app::VXRBaseViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }

    // Takes the controllers off the window and drains the loop while the base fixture's data is
    // still there for work already queued.
    void TearDown() override {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        orv::RunLoop::main().runUntilIdle();
        BookFixture::TearDown();
    }

    // The first run starts pending work, the advance brings timers and animations due, and the
    // second run handles what they queued.
    static void settle(double seconds = 1) {
        orv::RunLoop::main().runUntilIdle();
        orv::RunLoop::main().advance(seconds);
        orv::RunLoop::main().runUntilIdle();
    }

    // Unanimated, with a trigger taken from the root screen; the new screen is in place on return.
    void push(const std::shared_ptr<orv::UIViewController>& screen) {
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
        settle();
    }

    // A list row with this title (the catalog need not know the guide).
    static void listGuide(const std::string& id, const std::string& title, const std::string& finish,
                          const std::string& ver = "1.0") {
        // Writes straight to the database and announces nothing. Calling it again for the same id
        // replaces the row, which is how tests change a status behind a cell's back.
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::Json book = {{"id", id}, {"title", title}, {"ver", ver}, {"size", "2048"}};
        ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(2),
                                                         {{"title", title}, {"ver", ver}, {"c_finish", finish}}, *db));
    }

    size_t eventCount(const std::string& code) const { return apptest::recordedEvents(*kit, code).size(); }

    std::shared_ptr<orv::RecordingUMengClient> kit;
    std::shared_ptr<orv::UIWindow> window;
    std::shared_ptr<orv::app::VXRBaseViewController> root;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
};

}  // namespace liststest
