// Dotted version comparison and the launch's version tracking (first run, upgrade with its
// notice, downgrade), over the process's user defaults and bundle settings.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/JsonValue.h"

#include "account/version/AppVersionTracker.h"
#include "account/version/Utils_Version.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

using namespace orv::account;

namespace {

// The result is -1 when the old version is lower, 0 when they are equal and 1 when it is higher.
TEST(UtilsVersionTest, ComparesDottedVersionsByNumber) {
    struct Case {
        const char* oldVersion;
        const char* newVersion;
        int expected;
    };
    // Missing parts count as zero, so "2.0" equals "2.0.0" but "3" is below "3.0.1". Parts compare
    // as numbers: 10 is above 9 in "1.10". Surrounding blanks are ignored, "3.2b" reads as 3.2,
    // and a part without leading digits, such as "x", reads as 0. The long row shows that a number
    // too big for an integer still ranks above 1 instead of wrapping round.
    const Case cases[] = {
        {"2.0", "2.0.0", 0},   {"1.9", "1.10", -1},  {"1.10", "1.9", 1},    {"", "", 0},
        {"3.2", "3.3", -1},    {" 3.3\n", "3.3", 0}, {"3.2b", "3.2", 0},    {"3", "3.0.1", -1},
        {"x.1", "0.1", 0},     {"4.0", "3.99", 1},   {"99999999999999999999999", "1", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils_Version::compareOldVersion(c.oldVersion, c.newVersion), c.expected)
            << c.oldVersion << " -> " << c.newVersion;
}

class AppVersionTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the two stored versions each test starts as a first run, whatever ran before it.
        for (const char* key : {kUserDefaultsAppVersionMark, kUserDefaultsPreviousAppVersion}) defaults().removeObject(key);
        // The anchor has no content of use; it is the identity under which the observer is added
        // here and removed in TearDown. The callback refers to the fixture, so it must be removed
        // before the fixture goes.
        anchor_ = std::make_shared<int>(0);
        orv::NotificationCenter::defaultCenter().addObserver(
            anchor_, kNotifyAppDidUpgraded, [this](const orv::Notification& n) { notices.push_back(n.userInfo()); });
    }
    void TearDown() override {
        orv::NotificationCenter::defaultCenter().removeObserver(anchor_);
        bundle().setInfoValue(orv::info_keys::kShortVersion, original(orv::info_keys::kShortVersion));
        bundle().setInfoValue(orv::info_keys::kVersion, original(orv::info_keys::kVersion));
    }
    static orv::UserDefaults& defaults() { return orv::UserDefaults::standardUserDefaults(); }
    static orv::Bundle& bundle() { return orv::Bundle::mainBundle(); }
    orv::Json original(const char* key) {
        // Only the first value seen is kept, so this must be called before a setting is changed. A
        // setting that no test saved is read here for the first time and written back as it is.
        if (!saved_.contains(key)) saved_[key] = bundle().objectForInfoDictionaryKey(key);
        return saved_[key];
    }
    // Plays one launch of the given version. Both settings are saved before the first change, so
    // TearDown can restore them.
    void runVersion(const std::string& version) {
        original(orv::info_keys::kShortVersion);
        original(orv::info_keys::kVersion);
        bundle().setInfoValue(orv::info_keys::kShortVersion, version);
        AppVersionTracker::appLaunched();
    }

    std::vector<orv::Json> notices;

private:
    std::shared_ptr<int> anchor_;
    orv::Json saved_ = orv::Json::object();
};

TEST_F(AppVersionTrackerTest, FirstRunUpgradeAndDowngrade) {
    runVersion("3.9");
    EXPECT_EQ(defaults().stringForKey(kUserDefaultsAppVersionMark), "3.9");
    EXPECT_EQ(AppVersionTracker::previousAppVersion(), std::nullopt);
    EXPECT_TRUE(notices.empty()) << "a first run is no upgrade";

    // Launching the same version again is no upgrade, so no notice is sent.
    runVersion("3.9");
    EXPECT_TRUE(notices.empty());

    // An upgrade only by number: compared as text, "3.10" would come before "3.9".
    runVersion("3.10");
    EXPECT_EQ(AppVersionTracker::currentAppVersion(), "3.10");
    EXPECT_EQ(AppVersionTracker::previousAppVersion(), "3.9");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][kNotifyInfoOldAppVersion], "3.9");
    EXPECT_EQ(notices[0][kNotifyInfoNewAppVersion], "3.10");

    // 3.2 is below the stored 3.10, so this launch changes neither stored version and sends no
    // notice.
    runVersion("3.2");
    EXPECT_EQ(AppVersionTracker::currentAppVersion(), "3.10") << "a downgrade keeps the higher mark";
    EXPECT_EQ(AppVersionTracker::previousAppVersion(), "3.9");
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(AppVersionTrackerTest, AnEmptyMarketingVersionFallsBackToTheBuild) {
    // Saved by hand before the change below; the save inside runVersion would come too late and
    // keep "412" as the original.
    original(orv::info_keys::kVersion);
    bundle().setInfoValue(orv::info_keys::kVersion, "412");
    runVersion("");
    EXPECT_EQ(Utils_Version::appVersion(), "412");
    // The tracker stores the build number as its mark, so the fallback applies to version tracking
    // as well as to appVersion.
    EXPECT_EQ(defaults().stringForKey(kUserDefaultsAppVersionMark), "412");
}

}  // namespace
