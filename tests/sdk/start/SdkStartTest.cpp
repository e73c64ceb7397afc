// The SDK start: its steps in their order, the conditional ones, and a start without any
// configuration.
#include <gtest/gtest.h>
#include <net/if.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include "platform/foundation/JsonValue.h"
#include <set>

#include "../engine/EngineTestSupport.h"
#include "../login/LoginTestSupport.h"
#include "../message/RecordingApplicationPlatform.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/KSVSdk.h"
#include "sdk/login/WZKXAuthHttpRequest.h"
#include "support/WaitBound.h"

using namespace orv::sdk;

namespace {

using Steps = std::vector<std::string>;

// Upper-case six-byte link addresses of the interfaces that are not the loopback, as the
// kernel lists them.
std::set<std::string> linkAddressesOfThisMachine() {
    namespace fs = std::filesystem;
    std::set<std::string> out;
    std::error_code ec;
    // With the error code, a missing directory gives no entries instead of an exception, and the
    // result is then an empty set.
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
        // Gives the first line of the file, or an empty text if it cannot be opened.
        auto read = [&](const char* name) {
            std::ifstream in(entry.path() / name);
            std::string text;
            std::getline(in, text);
            return text;
        };
        const std::string flags = read("flags");
        // The flags are hexadecimal text: 0x9 has the loopback bit 0x8 and is skipped, 0x1003 does
        // not and is kept. The test for empty text comes first because std::stoul throws on it.
        if (flags.empty() || (std::stoul(flags, nullptr, 16) & IFF_LOOPBACK)) continue;
        std::string address = read("address");
        // Six bytes are twelve hex digits and five colons, 17 characters; addresses of other
        // lengths are left out.
        if (address.size() != 17) continue;
        // The kernel writes lower-case digits, and the comparison with macString is exact. The
        // cast to unsigned char is needed because std::toupper is undefined for negative values.
        for (char& c : address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.insert(address);
    }
    return out;
}

using RecordingPlatform = messagetest::RecordingApplicationPlatform;

// Runs the start against a local service, with recording objects in place of the application
// platform, the analytics client and the install tracker. These are shared globals that the start
// looks up itself, so they have to be set before appDidLaunched is called.
class SdkStartTest : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        // The base goes first, because the service whose address is used below belongs to it.
        EngineFixture::SetUp();
        platform = std::make_shared<RecordingPlatform>();
        KSVApplicationPlatform::setShared(platform);
        umeng = std::make_shared<orv::RecordingUMengClient>();
        orv::UMengClient::setShared(umeng);
        tracker = std::make_shared<orv::RecordingInstallTracker>();
        orv::InstallTracker::setShared(tracker);
        orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kClickHost, service.baseUrl());
    }
    void TearDown() override {
        // The shared objects are cleared before the base is torn down, so that a later test does
        // not record into those of this one.
        KSVApplicationPlatform::setShared(nullptr);
        orv::UMengClient::setShared(nullptr);
        orv::InstallTracker::setShared(nullptr);
        EngineFixture::TearDown();
    }

    // Fills in the key of every conditional step, so that a test can switch off single steps by
    // clearing their keys.
    KSVClientConfig fullConfig() {
        KSVClientConfig config;
        config.consumerKey = consumerKey;
        config.consumerSecret = consumerSecret;
        config.defaultToken = defaultToken;
        config.defaultTokenSecret = defaultTokenSecret;
        config.apiHost = service.baseUrl();
        config.channelId = "test-channel";
        config.umengKey = "umeng-key";
        config.talkingDataKey = "td-key";
        config.talkingDataAppCpaKey = "cpa-key";
        config.patchingEnabled = true;
        // The same path is used to count requests, so the tests can tell whether the patch check
        // reached the service.
        config.patchCheckUrl = service.url(kPatchPath);
        return config;
    }

    static constexpr const char* kPatchPath = "/nb/public/patch_check.php";
    std::shared_ptr<RecordingPlatform> platform;
    std::shared_ptr<orv::RecordingUMengClient> umeng;
    std::shared_ptr<orv::RecordingInstallTracker> tracker;
};

TEST_F(SdkStartTest, RunsEveryStepInItsOrder) {
    KSVSdk::appDidLaunched(orv::Json::object(), fullConfig());
    EXPECT_EQ(KSVSdk::startSteps(),
              (Steps{"loginKit", "environment", "apiHost", "userAgent", "patch", "click",
                     "onlineConfig", "checkUpdate", "remoteNotifications", "badge", "activation"}));
    EXPECT_EQ(KSVHttpEngine::apiHost(), service.baseUrl());
    auto agent = orv::UserDefaults::standardUserDefaults().stringForKey("UserAgent");
    ASSERT_TRUE(agent);
    EXPECT_EQ(*agent, KSVSdkEnvironment::sharedInstance()->ksvUserAgent());
    EXPECT_EQ(platform->remoteTypes, 7u);
    EXPECT_EQ(platform->badge, 0);
    EXPECT_EQ(umeng->calls("updateOnlineConfig").size(), 1u);
    ASSERT_EQ(umeng->calls("checkUpdate").size(), 1u);
    EXPECT_EQ(umeng->calls("checkUpdate")[0].texts, (Steps{"发现新版本", "稍后再说", "立即更新"}));
    EXPECT_EQ(tracker->appKey(), "cpa-key");
    // The patch check may reach the service after appDidLaunched has returned, so the test waits
    // for it instead of counting at once.
    EXPECT_TRUE(spin([&] { return service.requestCount(kPatchPath) > 0; }));
}

TEST_F(SdkStartTest, ConditionalStepsFollowTheirKeys) {
    auto config = fullConfig();
    // Three ways to turn a step off: an empty key drops "onlineConfig", an absent one drops
    // "activation", and the flag drops "patch" although its URL is still set. The eleven steps
    // become eight.
    config.umengKey = "";
    config.talkingDataAppCpaKey.reset();
    config.patchingEnabled = false;
    KSVSdk::appDidLaunched(orv::Json::object(), config);
    EXPECT_EQ(KSVSdk::startSteps(),
              (Steps{"loginKit", "environment", "apiHost", "userAgent", "click", "checkUpdate",
                     "remoteNotifications", "badge"}));
    EXPECT_TRUE(umeng->calls("updateOnlineConfig").empty());
    EXPECT_EQ(umeng->calls("checkUpdate").size(), 1u) << "the version check runs whatever the key";
    EXPECT_TRUE(tracker->calls("onActivate").empty());
    // The loop is emptied before counting, so a patch check that was merely queued there would
    // have had its turn.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service.requestCount(kPatchPath), 0u);
}

TEST_F(SdkStartTest, AStartWithoutConfigurationSkipsTheNetworkStepsAndGoesOn) {
    // Compared with the full start, "loginKit", "patch", "onlineConfig" and "activation" are gone;
    // "apiHost" stays a step even though no host is given.
    KSVSdk::appDidLaunched(orv::Json::object());
    EXPECT_EQ(KSVSdk::startSteps(), (Steps{"environment", "apiHost", "userAgent", "click",
                                           "checkUpdate", "remoteNotifications", "badge"}));
    EXPECT_EQ(platform->badge, 0);
}

// A start without client credentials leaves the login kit unconfigured: sign-in, registration
// and social sign-in end with the kit's error, and nothing is signed or sent.
TEST(SdkStartWithoutCredentials, AccountCallsEndWithTheKitsError) {
    // This test has no fixture, so it registers the classes, starts the service and sets the
    // platform itself.
    orv_sdk_registerAll();
    orv::test::LocalService service;
    ASSERT_TRUE(service.start());
    // The login host is the local service, so a request sent by mistake would be counted there and
    // fail the check at the end.
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kLoginHost, service.baseUrl());
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kClickHost, service.baseUrl());
    KSVApplicationPlatform::setShared(std::make_shared<RecordingPlatform>());
    // The share holds a filled credential, so that a missing one cannot be the reason why the
    // social sign-in fails.
    auto share = std::make_shared<logintest::ScriptedShare>();
    share->credential->uidText = "55501";
    share->credential->tokenText = "qq-access";
    share->credential->expiry = 1765000000.0;
    KSVClientConfig config;
    config.ksvShare = share;
    config.apiHost = service.baseUrl();
    KSVSdk::appDidLaunched(orv::Json::object(), config);

    struct Call {
        const char* name;
        // Wraps the three calls with their different arguments in one form, so the same checks run
        // for each.
        std::function<bool(KSVUserLoginManager::ResultBlock)> start;
    };
    const Call calls[] = {
        {"sign-in", [](auto block) { return KSVSdk::accountLoginWithAccount("user", "secret", block); }},
        {"registration", [](auto block) { return KSVSdk::accountRegister("user", "secret", "nick", block); }},
        {"social sign-in", [](auto block) { return KSVSdk::loginWith3rdPart(6, nullptr, block); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        int answers = 0;
        // Starts as true, so the later check for false shows that the block has really set it.
        bool success = true;
        orv::ErrorPtr error;
        // The call itself returns true even though it will fail; the failure arrives only through
        // the block.
        ASSERT_TRUE(call.start([&](bool ok, const std::shared_ptr<KSVUserInfo>&, const orv::ErrorPtr& e) {
            ++answers;
            success = ok;
            error = e;
        }));
        ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return answers > 0; }, orv::test::kWaitBound));
        // Drains the loop after the first answer, so that a second one would be counted and break
        // the check for exactly one.
        orv::RunLoop::main().runUntilIdle();
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(success);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, kWZKLoginErrorDomain);
        EXPECT_EQ(error->infoString(kWZKErrorMsgKey), kWZKNotConfiguredMessage);
    }
    for (const char* path : {"/login/login.php", "/login/regist.php", "/login/connect.php"})
        EXPECT_EQ(service.requestCount(path), 0u) << path;
    // There is no TearDown here, so the shared platform is released by hand.
    KSVApplicationPlatform::setShared(nullptr);
}

TEST_F(SdkStartTest, FacadeFacts) {
    EXPECT_EQ(KSVSdk::sdkVersion(), "20131018");
    // The machine's own account of its link addresses decides what the answer must be, so
    // that a machine without a network card checks the empty answer instead of nothing.
    const std::set<std::string> addresses = linkAddressesOfThisMachine();
    auto mac = KSVSdk::macString();
    // An address must be given exactly when the machine has one.
    EXPECT_EQ(mac.has_value(), !addresses.empty());
    // With several interfaces, the address of any one of them is accepted. The test of `mac` comes
    // first, so an empty value is not dereferenced.
    EXPECT_TRUE(!mac || addresses.contains(*mac)) << mac.value_or("");
}

}  // namespace
