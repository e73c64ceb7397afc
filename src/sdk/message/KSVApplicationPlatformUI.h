#pragma once
// KSVApplicationPlatform over the platform's UIApplication and UIAlertView, for the application (a
// library that links the UI layer) to install at launch:
//     KSVApplicationPlatform::setShared(std::make_shared<KSVApplicationPlatformUI>());
// Header-only so that the SDK library itself does not link the UI layer.
//
// Thread-safety: main thread only.
#include <memory>
#include <utility>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "sdk/message/KSVApplicationPlatform.h"

namespace orv::sdk {

class KSVApplicationPlatformUI : public KSVApplicationPlatform {
public:
    State applicationState() override {
        switch (orv::UIApplication::sharedApplication()->applicationState()) {
            case orv::UIApplicationState::Active:
                return State::Active;
            case orv::UIApplicationState::Inactive:
                return State::Inactive;
            default:
                return State::Background;
        }
    }
    bool hasKeyWindow() override {
        return orv::UIApplication::sharedApplication()->keyWindow() != nullptr;
    }
    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton, const std::string& otherButton,
                   AlertAnswer answer) override {
        auto delegate = std::make_shared<AlertDelegate>();
        delegate->answer = std::move(answer);
        // The alert holds its delegate weakly; the delegate keeps itself until the answer.
        delegate->self = delegate;
        orv::UIAlertView::initWithTitle(title, message, delegate, cancelButton, {otherButton})
            ->show();
    }
    bool openURL(const std::string& url) override {
        return orv::UIApplication::sharedApplication()->openURL(url);
    }
    void registerForRemoteNotificationTypes(uint32_t types) override {
        orv::UIApplication::sharedApplication()->registerForRemoteNotificationTypes(types);
    }
    void setApplicationIconBadgeNumber(int64_t number) override {
        orv::UIApplication::sharedApplication()->setApplicationIconBadgeNumber(number);
    }

private:
    struct AlertDelegate : orv::UIAlertViewDelegate {
        void alertViewDidDismissWithButtonIndex(orv::UIAlertView&, int64_t index) override {
            auto keep = std::move(self);
            if (answer) answer(index);
        }
        AlertAnswer answer;
        std::shared_ptr<AlertDelegate> self;
    };
};

}  // namespace orv::sdk
