/*
 * Counts the guides added to the download queue and, at one set count, offers a signed-out user
 * the sign-in screens. An event arrives through the notification observer, is counted in the user
 * defaults on promptCountingQueue(), and goes on to the main thread for the alert only if the
 * condition holds. The answer comes back through the delegate method, which leads to loginApp().
 * The counter and the version it belongs to last between runs; the alert pointer belongs to the
 * main-thread steps.
 */
#include "account/prompts/AppLoginGuider.h"

#include "account/login/VXRLoginRegisterViewController.h"
#include "account/prompts/PromptQueue.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/db/DownloadBookModelInterface.h"

namespace orv::account {

// The observers are added inside the static's initializer, so they are registered once, however
// many threads make the first call together. Nothing that runs in that initializer may call
// sharedInstance() on the same thread: entering the initialization of a static again is undefined.
const std::shared_ptr<AppLoginGuider>& AppLoginGuider::sharedInstance() {
    static const std::shared_ptr<AppLoginGuider> shared = [] {
        static const auto anchor = std::make_shared<int>(0);
        auto& center = orv::NotificationCenter::defaultCenter();
        center.addObserver(anchor, orv::UIApplicationWillResignActiveNotification,
                           [](const orv::Notification&) { AppLoginGuider::appWillResignActive(); });
        center.addObserver(anchor, orv::store::kNotifyBookDidAddToDownloadQueue,
                           [](const orv::Notification&) { AppLoginGuider::userDidSignificantEvent(true); });
        return std::make_shared<AppLoginGuider>();
    }();
    return shared;
}

void AppLoginGuider::appLaunched() {
    promptCountingQueue().async([] { sharedInstance(); });
}

void AppLoginGuider::userDidSignificantEvent(bool canPrompt) {
    promptCountingQueue().async([canPrompt] { sharedInstance()->incrementSignificantEventAndRate(canPrompt); });
}

void AppLoginGuider::appWillResignActive() { sharedInstance()->hideLoginAlert(); }

// Counts within one marketing version. With no version stored, the running one is stored and the
// count goes up from what is there. With a different one stored, the count restarts at 1 and not
// 0, because this event is already the new version's first.
void AppLoginGuider::incrementSignificantEventCount() {
    ORV_DCHECK_SEQUENCE(counting_);
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    const std::string version = orv::Bundle::mainBundle().shortVersionString();
    auto tracked = defaults.stringForKey(kLoginGuiderCurrentVersion);
    if (!tracked) {
        defaults.setString(version, kLoginGuiderCurrentVersion);
        tracked = version;
    }
    if (*tracked == version) {
        defaults.setInteger(defaults.integerForKey(kLoginGuiderSignificantEventCount) + 1,
                            kLoginGuiderSignificantEventCount);
    } else {
        defaults.setString(version, kLoginGuiderCurrentVersion);
        defaults.setInteger(1, kLoginGuiderSignificantEventCount);
        defaults.setBool(false, kLoginGuiderLoginedCurrentVersion);
    }
    defaults.synchronize();
}

// Tests for exactly 5, so the sixth event, which writes 6, does not bring the alert again in the
// same version.
bool AppLoginGuider::loginAlertingConditionHaveBeenMet() const {
    return !orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin() &&
           orv::UserDefaults::standardUserDefaults().integerForKey(kLoginGuiderSignificantEventCount) == 5;
}

void AppLoginGuider::incrementSignificantEventAndRate(bool canPrompt) {
    incrementSignificantEventCount();
    // Checked here, on the counting queue, so that it sees the count this event wrote.
    if (canPrompt && loginAlertingConditionHaveBeenMet())
        orv::dispatchMain([] { sharedInstance()->showRatingAlert(); });
}

void AppLoginGuider::showRatingAlert() {
    loginAlertView_ = orv::UIAlertView::initWithTitle("提示", "登录后可以免费下载更多攻略，现在去登录？",
                                                      weak_from_this(), std::string("取消"), {"去登录"});
    loginAlertView_->show();
}

void AppLoginGuider::hideLoginAlert() {
    if (loginAlertView_ && loginAlertView_->isVisible()) {
        // No button has the index -1, so alertViewDidDismissWithButtonIndex cannot take this
        // dismissal for an acceptance.
        loginAlertView_->dismissWithClickedButtonIndex(-1, false);
        loginAlertView_ = nullptr;
    }
}

void AppLoginGuider::alertViewDidDismissWithButtonIndex(orv::UIAlertView&, int64_t buttonIndex) {
    if (buttonIndex == 1) loginApp();
}

void AppLoginGuider::loginApp() {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setBool(true, kLoginGuiderLoginedCurrentVersion);
    defaults.synchronize();
    auto trigger = VXRClickTrigger::triggerWithPage("提示评价", "提示评价", nullptr, nullptr);
    VXRLoginRegisterViewController::presentWithClickTrigger(trigger, nullptr);
}

}  // namespace orv::account
