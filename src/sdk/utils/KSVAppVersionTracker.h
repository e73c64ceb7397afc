#pragma once
// The history of application versions that have run on the device (the version road map:
// the user default "kUserDefaults_AppVersionMark", versions joined by ",", oldest first) and
// the one upgrade notice at the first launch of a higher version.
//
// Thread-safety: main thread only.
#include <optional>
#include <string>

namespace orv::sdk {

inline constexpr const char* kUserDefaults_AppVersionMark = "kUserDefaults_AppVersionMark";
inline constexpr const char* kSDK_Notify_AppDidupgraded = "kSDK_Notify_AppDidupgraded";
inline constexpr const char* kSDK_NotifyInfo_Str_PreviousAppVersion =
    "kSDK_NotifyInfo_Str_PreviousAppVersion";
inline constexpr const char* kSDK_NotifyInfo_Str_NewAppVersion = "kSDK_NotifyInfo_Str_NewAppVersion";

class KSVAppVersionTracker {
public:
    // Adds this launch's version to the road map when it is the first or a higher one; a
    // higher one also posts kSDK_Notify_AppDidupgraded with the previous and the new version.
    static void appLaunched();
    static std::optional<std::string> userVersionRoadMap();
    // The last entry; nothing when the road map is missing or empty.
    static std::optional<std::string> userLastVersionValue();
    // The entry before the last, once the road map holds at least three entries.
    static std::optional<std::string> previousAppVersion();
};

}  // namespace orv::sdk
