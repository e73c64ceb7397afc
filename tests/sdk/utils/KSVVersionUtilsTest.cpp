/*
 * Checks how two dotted version texts are ordered and which bundle setting each version getter
 * reads. The ordering runs from a table of pairs; the getters are driven by writing Info values
 * into the main bundle before each read.
 */
#include "sdk/utils/KSVVersionUtils.h"

#include <gtest/gtest.h>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"

using namespace orv::sdk;

namespace {

// Parts compare as numbers, not as text, so 3.10 follows 3.9. Absent or empty parts count as 0,
// which makes 1..2 equal to 1.0.2, and letters after the digits are ignored.
TEST(KSVVersionUtilsTest, CompareTable) {
    struct {
        const char* oldVersion;
        const char* newVersion;
        int result;
    } cases[] = {
        {"3.9", "3.10", -1},
        {"3.10", "3.9", 1},
        {" 3.0 \n", "3", 0},
        {"2.1", "2.1.0", 0},
        {"2.1.0.0", "2.1", 0},
        {"2.1b", "2.1", 0},
        {"2.1", "2.1.1", -1},
        {"2.1.1", "2.1", 1},
        {"10.0", "9.9.9", 1},
        {"1..2", "1.0.2", 0},
        {"", "0", 0},
        {"", "0.0.1", -1},
        {"v2", "1", -1},  // no leading digits: 0
        {"4.2.0", "4.2.0", 0},
        {"1.99999999999", "1.2147483647", 0},  // parts clamp to the 32-bit range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oldVersion) + " -> " + c.newVersion);
        EXPECT_EQ(KSVVersionUtils::compareOldVersion(c.oldVersion, c.newVersion), c.result);
    }
}

TEST(KSVVersionUtilsTest, VersionsComeFromTheBundleSettings) {
    auto& bundle = orv::Bundle::mainBundle();
    bundle.setInfoValue("CFBundleShortVersionString", "5.2.1");
    bundle.setInfoValue("CFBundleVersion", "521");
    EXPECT_EQ(KSVVersionUtils::appVersion(), "5.2.1");
    EXPECT_EQ(KSVVersionUtils::markingVersion(), "5.2.1");
    EXPECT_EQ(KSVVersionUtils::technicalVersion(), "521");

    // An empty short version sends appVersion to CFBundleVersion, as a null one does below;
    // markingVersion has no such fallback.
    bundle.setInfoValue("CFBundleShortVersionString", "");
    EXPECT_EQ(KSVVersionUtils::appVersion(), "521");
    bundle.setInfoValue("CFBundleShortVersionString", nullptr);
    EXPECT_EQ(KSVVersionUtils::appVersion(), "521");
    EXPECT_EQ(KSVVersionUtils::markingVersion(), "");
}

}  // namespace
