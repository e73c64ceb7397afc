/*
 * Reads the application's version texts from the main bundle and orders dotted versions by number.
 * The readers share bundleText, whose "" for a missing setting is what makes appVersion fall back
 * to the technical version. The comparison cuts both texts with parts and stops at the first
 * unequal pair.
 */
#include "sdk/utils/KSVVersionUtils.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"

namespace orv::sdk {

namespace {

std::string bundleText(const char* key) {
    return orv::stringReading(orv::Bundle::mainBundle().objectForInfoDictionaryKey(key)).value_or("");
}

// The views point into the caller's text and must not outlive it. There is at least one part: ""
// gives one empty part, "2.1." gives "2", "1" and "".
std::vector<std::string_view> parts(std::string_view version) {
    std::vector<std::string_view> out;
    version = orv::trimmed(version);
    for (;;) {
        std::size_t dot = version.find('.');
        out.push_back(version.substr(0, dot));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return out;
}

}  // namespace

std::string KSVVersionUtils::appVersion() {
    std::string shortVersion = markingVersion();
    return shortVersion.empty() ? technicalVersion() : shortVersion;
}

std::string KSVVersionUtils::markingVersion() { return bundleText(orv::info_keys::kShortVersion); }

std::string KSVVersionUtils::technicalVersion() { return bundleText(orv::info_keys::kVersion); }

int KSVVersionUtils::compareOldVersion(std::string_view oldVersion, std::string_view toNewVersion) {
    auto oldParts = parts(oldVersion);
    auto newParts = parts(toNewVersion);
    std::size_t count = std::max(oldParts.size(), newParts.size());
    // "2.1" against "2.1.1" runs to i = 2, where 0 against 1 gives -1.
    for (std::size_t i = 0; i < count; ++i) {
        int32_t o = i < oldParts.size() ? orv::intValue(oldParts[i]) : 0;
        int32_t n = i < newParts.size() ? orv::intValue(newParts[i]) : 0;
        if (n > o) return -1;
        if (n < o) return 1;
    }
    return 0;
}

}  // namespace orv::sdk
