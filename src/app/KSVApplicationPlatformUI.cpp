#include "app/KSVApplicationPlatformUI.h"

#include <memory>
#include <utility>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

namespace orv::app {

namespace {

// Answers when the button is tapped, not once the alert has gone: a process that ends during
// the dismissal keeps the answer, and what the answer reads cannot change meanwhile. An alert
// dismissed in code, without a tap, answers when it has gone.
struct AlertDelegate : orv::UIAlertViewDelegate {
    void alertViewClickedButtonAtIndex(orv::UIAlertView&, int64_t index) override { answerOnce(index); }
    void alertViewDidDismissWithButtonIndex(orv::UIAlertView&, int64_t index) override { answerOnce(index); }
    void answerOnce(int64_t index) {
        auto keep = std::move(self);
        if (auto once = std::exchange(answer, nullptr)) once(index);
    }
    KSVApplicationPlatform::AlertAnswer answer;
    std::shared_ptr<AlertDelegate> self;
};

}  // namespace

KSVApplicationPlatform::State KSVApplicationPlatformUI::applicationState() {
    ORV_DCHECK_MAIN_THREAD();
    switch (orv::UIApplication::sharedApplication()->applicationState()) {
        case orv::UIApplicationState::Active:
            return State::Active;
        case orv::UIApplicationState::Inactive:
            return State::Inactive;
        default:
            return State::Background;
    }
}

bool KSVApplicationPlatformUI::hasKeyWindow() {
    ORV_DCHECK_MAIN_THREAD();
    return orv::UIApplication::sharedApplication()->keyWindow() != nullptr;
}

void KSVApplicationPlatformUI::showAlert(const std::string& title, const std::string& message,
                                         const std::string& cancelButton,
                                         const std::string& otherButton, AlertAnswer answer) {
    ORV_DCHECK_MAIN_THREAD();
    auto delegate = std::make_shared<AlertDelegate>();
    delegate->answer = std::move(answer);
    // The alert holds its delegate weakly; the delegate keeps itself until the answer.
    delegate->self = delegate;
    orv::UIAlertView::initWithTitle(title, message, delegate, cancelButton, {otherButton})->show();
}

bool KSVApplicationPlatformUI::openURL(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    return orv::UIApplication::sharedApplication()->openURL(url);
}

void KSVApplicationPlatformUI::registerForRemoteNotificationTypes(uint32_t types) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIApplication::sharedApplication()->registerForRemoteNotificationTypes(types);
}

void KSVApplicationPlatformUI::setApplicationIconBadgeNumber(int64_t number) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIApplication::sharedApplication()->setApplicationIconBadgeNumber(number);
}

double KSVApplicationPlatformUI::mainScreenHeight() {
    ORV_DCHECK_MAIN_THREAD();
    return orv::UIScreen::mainScreen().bounds().size.height;
}

}  // namespace orv::app
