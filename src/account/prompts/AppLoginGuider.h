#pragma once
// Invites a signed-out user to sign in when the fifth guide of the running marketing version
// has been added to the download queue. Inactive until appLaunched() is called.
//
// User defaults, per marketing version ("CFBundleShortVersionString"):
// "kLoginGuiderCurrentVersion", "kLoginGuiderSignificantEventCount",
// "kLoginGuiderLoginedCurrentVersion".
//
// Thread-safety: the class operations any thread. Counting runs on the prompts' serial queue
// (one event at a time); the alert is shown and answered on the main thread.
#include <memory>

#include "account/Namespace.h"
#include "platform/foundation/SequenceChecker.h"
#include "platform/ui/UIAlertView.h"

namespace orv::account {

inline constexpr const char* kLoginGuiderCurrentVersion = "kLoginGuiderCurrentVersion";
inline constexpr const char* kLoginGuiderSignificantEventCount = "kLoginGuiderSignificantEventCount";
inline constexpr const char* kLoginGuiderLoginedCurrentVersion = "kLoginGuiderLoginedCurrentVersion";

class AppLoginGuider : public orv::UIAlertViewDelegate,
                       public std::enable_shared_from_this<AppLoginGuider> {
public:
    static const std::shared_ptr<AppLoginGuider>& sharedInstance();

    // Makes the shared instance (and with it the observers), off the main thread.
    static void appLaunched();
    static void userDidSignificantEvent(bool canPrompt);
    static void appWillResignActive();
    // Records the acceptance and presents the sign-in screens.
    static void loginApp();

    void incrementSignificantEventCount();
    bool loginAlertingConditionHaveBeenMet() const;
    void incrementSignificantEventAndRate(bool canPrompt);
    void showRatingAlert();
    void hideLoginAlert();
    void alertViewDidDismissWithButtonIndex(orv::UIAlertView& alert, int64_t buttonIndex) override;

    const std::shared_ptr<orv::UIAlertView>& loginAlertView() const { return loginAlertView_; }

private:
    std::shared_ptr<orv::UIAlertView> loginAlertView_;
    // The counting: the prompts' serial queue's.
    [[no_unique_address]] orv::SequenceChecker counting_;
};

}  // namespace orv::account
