/*
 * Counts launches and significant events per build version in the user defaults and asks for a
 * rating when the event count reaches one of the chosen values. Public calls and the download
 * notification post a task to promptCountingQueue(), which updates the counters, tests the
 * conditions and, if they hold, sends the alert to the main thread. The delegate method then
 * records a refusal or calls rateApp(), which opens the store. The identifier used for the store's
 * address is kept apart under its own mutex, since it can be set and read from different threads.
 */
#include "account/prompts/Appirater.h"

#include <mutex>

#include "account/prompts/PromptQueue.h"
#include "app/NetStatusManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "store/db/DownloadBookModelInterface.h"

namespace orv::account {

namespace {

constexpr const char* kTag = "Appirater";
// The prompt comes at these counts of significant events: bits 3, 7 and 13.
constexpr uint32_t kPromptCountMask = 0x2088;
constexpr const char* kAppPageTemplate = "itms-apps://itunes.apple.com/app/idAPP_ID";
constexpr const char* kReviewPageTemplate =
    "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
    "?type=Purple+Software&id=APP_ID";

// Made with new and never deleted, like the identifier below, so both stay usable by code that
// still runs while the process destroys its statics.
std::mutex& appIdMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}

std::optional<std::string>& storedAppId() {
    static std::optional<std::string>* id = new std::optional<std::string>();
    return *id;
}

// Replaces the first occurrence only; a text without the placeholder comes back unchanged. With
// the value "123", "app/idAPP_ID" becomes "app/id123".
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

const std::shared_ptr<Appirater>& Appirater::sharedInstance() {
    static const std::shared_ptr<Appirater> shared = [] {
        auto made = std::make_shared<Appirater>();
        made->openInAppStore_ = orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0");
        made->registerObservers();
        return made;
    }();
    return shared;
}

void Appirater::registerObservers() {
    // Observers are the class itself: they live as long as the process, like the instance.
    static const auto anchor = std::make_shared<int>(0);
    auto& center = orv::NotificationCenter::defaultCenter();
    center.addObserver(anchor, orv::UIApplicationWillResignActiveNotification,
                       [](const orv::Notification&) { Appirater::appWillResignActive(); });
    center.addObserver(anchor, orv::store::kNotifyBookDidAddToDownloadQueue,
                       [](const orv::Notification&) { Appirater::userDidSignificantEvent(true); });
}

void Appirater::setAppId(const std::optional<std::string>& appId) {
    std::lock_guard lock(appIdMutex());
    storedAppId() = appId;
}

std::optional<std::string> Appirater::appId() {
    std::lock_guard lock(appIdMutex());
    return storedAppId();
}

void Appirater::appLaunched(bool canPromptForRating) {
    promptCountingQueue().async([canPromptForRating] {
        sharedInstance()->incrementAndRate(canPromptForRating);
    });
}

// Counting and the decision to prompt are one task on the serial queue, so the count that is
// tested is the one this event wrote.
void Appirater::userDidSignificantEvent(bool canPromptForRating) {
    promptCountingQueue().async([canPromptForRating] {
        sharedInstance()->incrementSignificantEventAndRate(canPromptForRating);
    });
}

void Appirater::appWillResignActive() { sharedInstance()->hideRatingAlert(); }

// Adds one to the use count or to the event count. When the stored version differs, the counter
// concerned starts at 1, the other at 0, and the rated flag is cleared, so a user who rated the
// previous build can be asked again.
void Appirater::increment(bool significantEvent) {
    ORV_DCHECK_SEQUENCE(counting_);
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    const std::string version = orv::Bundle::mainBundle().bundleVersion();
    auto tracked = defaults.stringForKey(kAppiraterCurrentVersion);
    if (!tracked) {
        defaults.setString(version, kAppiraterCurrentVersion);
        tracked = version;
    }
    if (*tracked == version) {
        // Zero means that no date is set. A version change that comes with a significant event
        // leaves it at zero, and the next use or event of that version fills it in here.
        if (defaults.doubleForKey(kAppiraterFirstUseDate) == 0)
            defaults.setDouble(orv::Clock::now(), kAppiraterFirstUseDate);
        const char* key = significantEvent ? kAppiraterSignificantEventCount : kAppiraterUseCount;
        defaults.setInteger(defaults.integerForKey(key) + 1, key);
    } else {
        defaults.setString(version, kAppiraterCurrentVersion);
        defaults.setDouble(significantEvent ? 0.0 : orv::Clock::now(), kAppiraterFirstUseDate);
        defaults.setInteger(significantEvent ? 0 : 1, kAppiraterUseCount);
        defaults.setInteger(significantEvent ? 1 : 0, kAppiraterSignificantEventCount);
        defaults.setBool(false, kAppiraterRatedCurrentVersion);
        defaults.setBool(false, kAppiraterDeclinedToRate);
        defaults.setDouble(0.0, kAppiraterReminderRequestDate);
    }
    defaults.synchronize();
}

void Appirater::incrementUseCount() { increment(false); }
void Appirater::incrementSignificantEventCount() { increment(true); }

bool Appirater::ratingConditionsHaveBeenMet() const {
    const int64_t count =
        orv::UserDefaults::standardUserDefaults().integerForKey(kAppiraterSignificantEventCount);
    // The range test comes first because shifting by a negative amount, or by the width of the
    // type or more, is undefined. For a count of 7, 0x2088 >> 7 is 0x41, whose lowest bit is set,
    // so the prompt may come; for 5 it is 0x104, whose lowest bit is clear.
    if (count < 0 || count > 13 || ((kPromptCountMask >> count) & 1u) == 0) return false;
    return !userHasRatedCurrentVersion();
}

bool Appirater::userHasRatedCurrentVersion() const {
    return orv::UserDefaults::standardUserDefaults().boolForKey(kAppiraterRatedCurrentVersion);
}

bool Appirater::connectedToNetwork() const {
    // The device's network as the platform reports it; the outside test load of a public page
    // is left out (it would only warm a connection whose outcome was never awaited).
    return app::Reachability::deviceNetworkStatus() != app::NotReachable;
}

void Appirater::incrementAndRate(bool canPromptForRating) {
    incrementUseCount();
    if (canPromptForRating && ratingConditionsHaveBeenMet() && connectedToNetwork())
        orv::dispatchMain([] { sharedInstance()->showRatingAlert(); });
}

void Appirater::incrementSignificantEventAndRate(bool canPromptForRating) {
    incrementSignificantEventCount();
    // A missed prompt is not kept for later: if the third event finds no network, the next event
    // that can prompt is the seventh.
    if (canPromptForRating && ratingConditionsHaveBeenMet() && connectedToNetwork())
        orv::dispatchMain([] { sharedInstance()->showRatingAlert(); });
}

void Appirater::showRatingAlert() {
    ratingAlert_ = orv::UIAlertView::initWithTitle("感觉有用，就来评分吧！", "用30秒鼓励我们做的更好！",
                                                   weak_from_this(), std::string("悄悄拒绝"), {"仗义评分"});
    ratingAlert_->show();
}

void Appirater::hideRatingAlert() {
    // The index -1 matches neither branch of the delegate method, so hiding the alert is recorded
    // neither as a refusal nor as a choice to rate.
    if (ratingAlert_ && ratingAlert_->isVisible()) ratingAlert_->dismissWithClickedButtonIndex(-1, false);
}

void Appirater::alertViewDidDismissWithButtonIndex(orv::UIAlertView&, int64_t buttonIndex) {
    // A refusal is stored, but ratingConditionsHaveBeenMet() looks only at the rated flag: a user
    // who refuses at the third event is asked again at the seventh.
    if (buttonIndex == 0) {
        auto& defaults = orv::UserDefaults::standardUserDefaults();
        defaults.setBool(true, kAppiraterDeclinedToRate);
        defaults.synchronize();
    } else if (buttonIndex == 1) {
        rateApp();
    }
}

void Appirater::rateApp() {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    // Stored before the page opens; from here on ratingConditionsHaveBeenMet() is false until the
    // build version changes.
    defaults.setBool(true, kAppiraterRatedCurrentVersion);
    defaults.synchronize();
    const std::string id = appId().value_or("");
    if (id.empty()) {
        orv::logWarning(kTag, "no App Store identifier: the rating page cannot open");
        return;
    }
    // The in-application product page of systems before 7.0 does not exist on this platform,
    // so those systems go to the review page.
    const bool appPage = sharedInstance()->openInAppStore();
    orv::UIApplication::sharedApplication()->openURL(
        replaced(appPage ? kAppPageTemplate : kReviewPageTemplate, "APP_ID", id));
}

}  // namespace orv::account
