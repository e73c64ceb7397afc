/*
 * Keeps a version mark in the user defaults and announces an upgrade at launch. appLaunched()
 * moves the mark; the two readers depend on what it stored.
 */
#include "platform/foundation/JsonValue.h"

#include "account/version/AppVersionTracker.h"

#include "account/version/Utils_Version.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace orv::account {

void AppVersionTracker::appLaunched() {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    const std::string mark = defaults.stringForKey(kUserDefaultsAppVersionMark).value_or("");
    const std::string running = Utils_Version::appVersion();
    // A first launch only sets the mark: nothing is posted and no previous version is stored.
    if (mark.empty()) {
        defaults.setString(running, kUserDefaultsAppVersionMark);
        defaults.synchronize();
        return;
    }
    // Any answer but -1 leaves the stored versions as they are.
    if (Utils_Version::compareOldVersion(mark, running) != -1) return;
    defaults.setString(running, kUserDefaultsAppVersionMark);
    defaults.setString(mark, kUserDefaultsPreviousAppVersion);
    defaults.synchronize();
    // Posted after both values are stored, so an observer that calls currentAppVersion() already
    // gets the new one.
    orv::NotificationCenter::defaultCenter().post(
        kNotifyAppDidUpgraded, nullptr,
        orv::Json{{kNotifyInfoOldAppVersion, mark}, {kNotifyInfoNewAppVersion, running}});
}

std::string AppVersionTracker::currentAppVersion() {
    const auto mark = orv::UserDefaults::standardUserDefaults().stringForKey(kUserDefaultsAppVersionMark);
    if (mark && !mark->empty()) return *mark;
    return Utils_Version::appVersion();
}

std::optional<std::string> AppVersionTracker::previousAppVersion() {
    return orv::UserDefaults::standardUserDefaults().stringForKey(kUserDefaultsPreviousAppVersion);
}

}  // namespace orv::account
