/*
 * Keeps a comma-joined list of versions in the user defaults and compares its last entry with the
 * running version at launch. appLaunched() does the writing here; the readers fetch and split the
 * stored text again on each call, so no state is held between calls.
 */
#include "sdk/utils/KSVAppVersionTracker.h"

#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/utils/KSVVersionUtils.h"

namespace orv::sdk {

namespace {
// An empty text gives one empty entry, so back() on the result is valid.
std::vector<std::string> entriesOf(const std::string& roadMap) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (true) {
        size_t comma = roadMap.find(',', start);
        // For the last entry comma is npos, and substr() cuts the oversized count to the end of
        // the text.
        entries.push_back(roadMap.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return entries;
}
}  // namespace

std::optional<std::string> KSVAppVersionTracker::userVersionRoadMap() {
    return orv::UserDefaults::standardUserDefaults().stringForKey(kUserDefaults_AppVersionMark);
}

std::optional<std::string> KSVAppVersionTracker::userLastVersionValue() {
    auto roadMap = userVersionRoadMap();
    if (!roadMap || roadMap->empty()) return std::nullopt;
    return entriesOf(*roadMap).back();
}

std::optional<std::string> KSVAppVersionTracker::previousAppVersion() {
    auto roadMap = userVersionRoadMap();
    if (!roadMap) return std::nullopt;
    auto entries = entriesOf(*roadMap);
    if (entries.size() < 3) return std::nullopt;
    return entries[entries.size() - 2];
}

void KSVAppVersionTracker::appLaunched() {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    const auto mark = userVersionRoadMap();
    const std::string current = KSVVersionUtils::appVersion();
    // A first launch stores its version without a notice, since there is no previous version to
    // report.
    if (!mark || mark->empty()) {
        defaults.setObject(orv::Json(current), kUserDefaults_AppVersionMark);
        defaults.synchronize();
        return;
    }
    const std::string last = userLastVersionValue().value_or("");
    switch (KSVVersionUtils::compareOldVersion(last, current)) {
        case -1: {
            // "1.0" and current "1.1" give "1.0,1.1", stored before the post so that observers
            // already read the new version.
            defaults.setObject(orv::Json(*mark + "," + current), kUserDefaults_AppVersionMark);
            defaults.synchronize();
            orv::Json info = orv::Json::object();
            info[kSDK_NotifyInfo_Str_PreviousAppVersion] = last;
            info[kSDK_NotifyInfo_Str_NewAppVersion] = current;
            orv::NotificationCenter::defaultCenter().post(kSDK_Notify_AppDidupgraded, nullptr, info);
            break;
        }
        case 1:
            orv::logError("KSVSDK", "version number descending!!! something error occurs");
            break;
        // An equal version leaves the road map as it is, so relaunches add no duplicates.
        default:
            break;
    }
}

}  // namespace orv::sdk
