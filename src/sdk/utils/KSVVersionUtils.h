#pragma once
// KSVVersionUtils: the application's version from the bundle settings, and the comparison of
// dotted version texts.
//
// Thread-safety: any thread.
#include <string>
#include <string_view>

namespace orv::sdk {

class KSVVersionUtils {
public:
    // "CFBundleShortVersionString" when present and not empty, else "CFBundleVersion".
    static std::string appVersion();
    // "CFBundleShortVersionString" ("" when missing).
    static std::string markingVersion();
    // "CFBundleVersion" ("" when missing).
    static std::string technicalVersion();

    // -1 when the new version is higher, 1 when it is lower, 0 when equal. Blanks and line
    // breaks around the texts are ignored; parts are compared as integers from the left, a
    // missing part or one without leading digits counting 0: "2.1" == "2.1.0", "2.10" > "2.9",
    // "2.1b" == "2.1".
    static int compareOldVersion(std::string_view oldVersion, std::string_view toNewVersion);
};

}  // namespace orv::sdk
