#pragma once
// Remembers the highest application version that has run on the device and announces an
// upgrade once, at the launch that first runs the newer version. A downgrade changes nothing.
//
// User defaults: "kUserDefaults_AppVersionMark" (the highest version that ran) and
// "kUserDefaults_PreviousAppVersion" (the mark before the last upgrade).
// Posts "kNotify_AppDidUpgraded" (no object) with {"kNotifyInfo_Str_OldAppVersion",
// "kNotifyInfo_Str_NewAppVersion"}.
//
// Thread-safety: main thread only.
#include <optional>
#include <string>

#include "account/Namespace.h"
#include "app/neighbours/AppNeighbours.h"

namespace orv::account {

inline constexpr const char* kUserDefaultsAppVersionMark = "kUserDefaults_AppVersionMark";
inline constexpr const char* kUserDefaultsPreviousAppVersion = "kUserDefaults_PreviousAppVersion";
inline constexpr const char* kNotifyAppDidUpgraded = "kNotify_AppDidUpgraded";
inline constexpr const char* kNotifyInfoOldAppVersion = "kNotifyInfo_Str_OldAppVersion";
inline constexpr const char* kNotifyInfoNewAppVersion = "kNotifyInfo_Str_NewAppVersion";

class AppVersionTracker {
public:
    static void appLaunched();
    // The stored mark when not empty, else the running version.
    static std::string currentAppVersion();
    static std::optional<std::string> previousAppVersion();
};

// What the launch calls (the app frame's version-tracker service).
class AppVersionTrackerService : public AppVersionTrackerInterface {
public:
    void appLaunched() override { AppVersionTracker::appLaunched(); }
};

}  // namespace orv::account
