#pragma once
// The local service with its sign-in fixtures and the login kit pointed at it, a key window
// with a root screen to present on, the usage collector with the recording analytics kit, and
// helpers to find what the screens show.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "sdk/click/KSVClick.h"
#include "sdk/login/LoginTestSupport.h"

namespace accounttest {

class AccountScreensTest : public logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        umeng = std::make_shared<orv::RecordingUMengClient>();
        orv::UMengClient::setShared(umeng);
        orv::TalkingDataClient::setShared(std::make_shared<orv::RecordingTalkingDataClient>());
        const auto& bundle = orv::Bundle::mainBundle();
        orv::sdk::KSVClick::startWithReportPolicy(1, std::string(""), bundle.infoString(orv::info_keys::kUmengAppKey),
                                                  bundle.infoString(orv::info_keys::kTalkingDataAppKey));
        root = std::make_shared<orv::UIViewController>();
        window = std::make_shared<orv::UIWindow>(orv::makeRect(0, 0, 320, 568));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        for (const auto& alert : orv::UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(-1, false);
        window->setHidden(true);
        LoginTest::TearDown();
    }

    // The public attributes of the events recorded with the code, in order.
    std::vector<std::map<std::string, std::string>> events(const std::string& code) const {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& call : umeng->calls("event")) {
            if (call.texts.at(0) != code) continue;
            std::map<std::string, std::string> attributes;
            if (call.attributes)
                for (const auto& [k, v] : *call.attributes) attributes[k] = v;
            out.push_back(std::move(attributes));
        }
        return out;
    }

    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : orv::UIAlertView::visibleAlertViews()) out.push_back(alert->message());
        return out;
    }

    // The texts of the labels directly in the view, in order.
    static std::vector<std::string> labelTexts(const orv::UIView& view) {
        std::vector<std::string> out;
        for (const auto& sub : view.subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        return out;
    }

    std::shared_ptr<orv::RecordingUMengClient> umeng;
    std::shared_ptr<orv::UIViewController> root;
    std::shared_ptr<orv::UIWindow> window;
};

}  // namespace accounttest
