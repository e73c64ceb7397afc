#pragma once
// The application's version texts from the bundle, and the comparison of dotted versions.
//
// Thread-safety: any thread.
#include <optional>
#include <string>

#include "account/Namespace.h"

namespace orv::account {

class Utils_Version {
public:
    // The marketing version when set and not empty, else the build version.
    static std::string appVersion();
    static std::optional<std::string> markingVersion();    // "CFBundleShortVersionString"
    static std::optional<std::string> technicalVersion();  // "CFBundleVersion"
    // -1 when newVersion names a newer version than oldVersion, 1 when an older one, 0 when
    // equal. Components compare by their leading digits; a missing component counts 0, so
    // "2.0" equals "2.0.0" and "1.10" is newer than "1.9".
    static int compareOldVersion(const std::string& oldVersion, const std::string& newVersion);
};

}  // namespace orv::account
