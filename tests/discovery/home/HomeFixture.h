#pragma once
// The discovery tab against the local service with the store, the engine and the sample
// discovery content (banners, groups, topics, sales; note and sale pages), in a key window on
// the virtual clock with the usage events recorded. Pages that show the web (topic, sale,
// banner pages) run on the real engine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/frame/FrameFixture.h"
#include "discovery/DiscoveryRegistration.h"
#include "discovery/VXRWebTrust.h"
#include "platform/ui/UIImage.h"
#include "platform/web/WebTestSupport.h"
#include "store/items/ContentItems.h"
#include "store/models/ModelTestSupport.h"
#include "support/service/DiscoveryFixtures.h"
#include "support/service/NotePages.h"
#include "support/service/WebPages.h"

namespace hometest {

using Frame = frametest::EmbeddedFrame;

class HomeFixture : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // The web pages' registration registers the frame, whose screen registry names the
        // guide and destination screens that these tests do not register.
        orv::app::registerGuideScreenStandIns();
        orv::app::registerDestinationScreenStandIns();
        orv::discovery::orv_discovery_registerAll();
        orv::test::installWebPages(service);
        orv::test::installNotePages(service);
        orv::test::installDiscoveryFixtures(service);
        orv::discovery::VXRWebTrust::addTrustedOrigin(service.baseUrl());
        frame.SetUp();
    }
    void TearDown() override {
        frame.TearDown();
        orv::discovery::VXRWebTrust::resetForTesting();
        ModelFixture::TearDown();
    }

    // A navigation stack whose root is `root`, shown in the window.
    std::shared_ptr<orv::app::VXRNavigationController> showInNavigation(
        const std::shared_ptr<orv::app::VXRBaseViewController>& root) {
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        frame.show(nav);
        return nav;
    }
    static bool until(const std::function<bool()>& done) { return frametest::untilWithClock(done); }
    size_t requests(const std::string& path) const { return service.requestCount(path); }
    std::string topClass() const { return nav && nav->topViewController() ? nav->topViewController()->className() : ""; }
    std::vector<std::map<std::string, std::string>> events(const std::string& code) const { return frame.events(code); }

    template <class T>
    static std::shared_ptr<T> item(const orv::Json& json) {
        return orv::store::BaseItem::withDictionary<T>(json);
    }

    Frame frame;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
};

}  // namespace hometest
