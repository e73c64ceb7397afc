#pragma once
// Asks the user to rate the application when the third, the seventh and the thirteenth guide
// of one build version has been added to the download queue, unless the user already chose to
// rate in this version. Also opens the rating page for the settings row.
//
// User defaults, counted per build version ("CFBundleVersion"): "kAppiraterCurrentVersion",
// "kAppiraterFirstUseDate", "kAppiraterUseCount", "kAppiraterSignificantEventCount",
// "kAppiraterRatedCurrentVersion", "kAppiraterDeclinedToRate",
// "kAppiraterReminderRequestDate".
//
// Thread-safety: the class operations any thread. Counting runs on the prompts' serial queue
// (one event at a time); the alert is made, shown and answered on the main thread.
#include <memory>
#include <optional>
#include <string>

#include "account/Namespace.h"
#include "app/neighbours/AppNeighbours.h"
#include "platform/foundation/SequenceChecker.h"
#include "platform/ui/UIAlertView.h"

namespace orv::account {

inline constexpr const char* kAppiraterCurrentVersion = "kAppiraterCurrentVersion";
inline constexpr const char* kAppiraterFirstUseDate = "kAppiraterFirstUseDate";
inline constexpr const char* kAppiraterUseCount = "kAppiraterUseCount";
inline constexpr const char* kAppiraterSignificantEventCount = "kAppiraterSignificantEventCount";
inline constexpr const char* kAppiraterRatedCurrentVersion = "kAppiraterRatedCurrentVersion";
inline constexpr const char* kAppiraterDeclinedToRate = "kAppiraterDeclinedToRate";
inline constexpr const char* kAppiraterReminderRequestDate = "kAppiraterReminderRequestDate";

class Appirater : public orv::UIAlertViewDelegate, public std::enable_shared_from_this<Appirater> {
public:
    static const std::shared_ptr<Appirater>& sharedInstance();

    static void setAppId(const std::optional<std::string>& appId);
    static std::optional<std::string> appId();
    // Counts one use; a launch passes false, so it never prompts.
    static void appLaunched(bool canPromptForRating);
    static void userDidSignificantEvent(bool canPromptForRating);
    static void appWillResignActive();
    // Records the choice to rate and opens the store's page of the application.
    static void rateApp();
    static void closeModal() {}

    void incrementUseCount();
    void incrementSignificantEventCount();
    void incrementAndRate(bool canPromptForRating);
    void incrementSignificantEventAndRate(bool canPromptForRating);
    bool ratingConditionsHaveBeenMet() const;
    bool connectedToNetwork() const;
    void showRatingAlert();
    void hideRatingAlert();
    bool userHasRatedCurrentVersion() const;
    void alertViewDidDismissWithButtonIndex(orv::UIAlertView& alert, int64_t buttonIndex) override;

    const std::shared_ptr<orv::UIAlertView>& ratingAlert() const { return ratingAlert_; }
    bool openInAppStore() const { return openInAppStore_; }

private:
    void increment(bool significantEvent);
    void registerObservers();

    std::shared_ptr<orv::UIAlertView> ratingAlert_;
    bool openInAppStore_ = true;
    // The counting: the prompts' serial queue's.
    [[no_unique_address]] orv::SequenceChecker counting_;
};

// What the launch calls (the app frame's rating-prompt service).
class AppiraterService : public AppiraterInterface {
public:
    void appLaunched(bool canPromptForRating) override { Appirater::appLaunched(canPromptForRating); }
    void setAppId(const std::optional<std::string>& appId) override { Appirater::setAppId(appId); }
};

}  // namespace orv::account
