// The signed-in user, the SDK's login manager and the environment's sign-in state, against
// the local service, the keychain file and the home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/JsonValue.h"

#include "LoginTestSupport.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "sdk/engine/KSVDataIdentifier.h"
#include "sdk/engine/KSVError.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/login/KSVLoginModel.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/KSVUserLoginManager.h"
#include "sdk/service/KSVClientConfig.h"
#include "sdk/utils/KSVJson.h"
#include "support/ChildCase.h"
#include "support/HomeOnASmallDisk.h"
#include "support/StoreDamage.h"
#include "support/WaitBound.h"

using namespace orv::sdk;

namespace {

using logintest::LoginTest;
using logintest::NotificationLog;
using logintest::ScriptedShare;
namespace fx = orv::test;

KSVSdkEnvironment& env() { return *KSVSdkEnvironment::sharedInstance(); }

struct Result {
    int calls = 0;
    bool success = false;
    std::shared_ptr<KSVUserInfo> user;
    orv::ErrorPtr error;
    KSVUserLoginManager::ResultBlock block(std::vector<std::string>* events = nullptr) {
        return [this, events](bool ok, const std::shared_ptr<KSVUserInfo>& u, const orv::ErrorPtr& e) {
            ++calls;
            success = ok;
            user = u;
            error = e;
            if (events) events->push_back("block");
        };
    }
};

orv::Json archiveOnDisk() {
    return orv::PropertyList::readJsonFile(KSVUserInfo::cachePathOfMyUserInfo());
}

// Signs the fixture user in through the SDK's manager and lets the archive write run.
void signIn(LoginTest* test, Result& result) {
    ASSERT_TRUE(KSVUserLoginManager::sharedInstance()->loginWithKSVUserName(
        fx::kFixtureAccount, fx::kFixturePassword, result.block()));
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return result.calls > 0; }, orv::test::kWaitBound));
    orv::RunLoop::main().runUntilIdle();
}

TEST_F(LoginTest, SignInFillsTheRecordAndArchivesFourKeysAfterTheNotification) {
    startKitAndSettle();
    std::vector<std::string> events;
    auto target = std::make_shared<int>(0);
    orv::NotificationCenter::defaultCenter().addObserver(
        target, kSDK_Notify_UserDidLogin, [&](const orv::Notification&) {
            events.push_back("notice");
            EXPECT_TRUE(env().hasLogin());  // record and pair are set before anyone is told
        });
    Result result;
    ASSERT_TRUE(KSVUserLoginManager::sharedInstance()->loginWithKSVUserName(
        fx::kFixtureAccount, fx::kFixturePassword, result.block(&events)));
    ASSERT_TRUE(spin([&] { return result.calls > 0; }));
    EXPECT_EQ(events, (std::vector<std::string>{"notice", "block"}));
    ASSERT_TRUE(result.success);
    ASSERT_EQ(result.user, env().userInfo());
    EXPECT_EQ(result.user->uid(), "1234");
    EXPECT_EQ(result.user->nickName(), fx::kFixtureNickName);
    EXPECT_EQ(result.user->logoUrl(), fx::fixtureLogoUrl(service.baseUrl()));
    EXPECT_EQ(result.user->level(), 3u);
    EXPECT_EQ(result.user->gender(), 1u);
    EXPECT_EQ(env().accessToken(), fx::kFixtureToken);
    EXPECT_EQ(env().tokenSecret(), fx::kFixtureTokenSecret);
    EXPECT_FALSE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo()));  // queued, not yet run

    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(archiveOnDisk(), (orv::Json{{"uid", "1234"}, {"nick_name", fx::kFixtureNickName},
                                          {"logo", fx::fixtureLogoUrl(service.baseUrl())}, {"level", 3}}));
    orv::NotificationCenter::defaultCenter().removeObserver(target);
}

TEST_F(LoginTest, FailuresReachTheCallerWithoutASignIn) {
    startKitAndSettle();
    NotificationLog notices({kSDK_Notify_UserDidLogin});
    auto& manager = *KSVUserLoginManager::sharedInstance();
    Result wrong;
    ASSERT_TRUE(manager.loginWithKSVUserName(fx::kFixtureAccount, "guess", wrong.block()));
    ASSERT_TRUE(spin([&] { return wrong.calls > 0; }));
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.user, nullptr);
    EXPECT_EQ(wrong.error->infoString("errorMsg"), "用户名或密码错误");
    EXPECT_TRUE(notices.heard.empty());
    EXPECT_FALSE(env().hasLogin());

    Result never;
    EXPECT_FALSE(manager.loginWithKSVUserName("", "pw", never.block()));
    EXPECT_FALSE(manager.registerWithKSVUserName("a", "", "n", never.block()));
    // The kit refuses an empty nick name and would never finish: the caller hears NO at once.
    EXPECT_FALSE(manager.registerWithKSVUserName("a", "pw", "", never.block()));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(never.calls, 0);
}

// The second half of the restart case: a new process on the same home and keychain.
ORV_CHILD_CASE(LoginRestartRestoresTheSignedInUser) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_LOGIN_RESTART_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_LOGIN_RESTART_KEYCHAIN"), 1);
    auto& bundle = orv::Bundle::mainBundle();
    bundle.setInfoValue(orv::info_keys::kLoginHost, std::getenv("ORV_LOGIN_RESTART_SERVICE"));
    WZKLoginManager::startWithXAuthConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey),
                                               bundle.infoString(orv::info_keys::kConsumerSecret));
    auto user = env().userInfo();
    EXPECT_EQ(user->uid(), "1234");
    EXPECT_EQ(user->nickName(), fx::kFixtureNickName);
    EXPECT_EQ(user->logoUrl(), fx::fixtureLogoUrl(std::getenv("ORV_LOGIN_RESTART_SERVICE")));
    EXPECT_EQ(user->level(), 3u);
    EXPECT_EQ(user->gender(), 0u);  // not archived
    EXPECT_EQ(user->extra(), nullptr);
    EXPECT_TRUE(env().hasLogin());
    EXPECT_EQ(env().accessToken(), fx::kFixtureToken);
    orv::RunLoop::main().runUntil(
        [] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }, orv::test::kWaitBound);
}

TEST_F(LoginTest, ARestartRestoresTheUserFromItsArchive) {
    startKitAndSettle();
    Result result;
    signIn(this, result);
    ASSERT_TRUE(result.success);

    EXPECT_EQ(orv::test::runChildCase("LoginRestartRestoresTheSignedInUser",
                                      {{"ORV_LOGIN_RESTART_HOME", orv::Sandbox::homeDirectory()},
                                       {"ORV_LOGIN_RESTART_KEYCHAIN", orv::Keychain::defaultKeychain().path()},
                                       {"ORV_LOGIN_RESTART_SERVICE", service.baseUrl()}}),
              0)
        << "the restarted process did not find the user";
}

// The second half of a sign-in or sign-out the disk could not keep: a new process on the same
// home and keychain, which finds the user signed in or not as ORV_LOGIN_RESTART_SIGNED_IN says,
// and the kit's token in the keychain only with the user.
ORV_CHILD_CASE(LoginRestartAfterAFailedWrite) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_LOGIN_RESTART_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_LOGIN_RESTART_KEYCHAIN"), 1);
    const bool signedIn = std::string(std::getenv("ORV_LOGIN_RESTART_SIGNED_IN")) == "1";
    auto& bundle = orv::Bundle::mainBundle();
    bundle.setInfoValue(orv::info_keys::kLoginHost, std::getenv("ORV_LOGIN_RESTART_SERVICE"));
    WZKLoginManager::startWithXAuthConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey),
                                               bundle.infoString(orv::info_keys::kConsumerSecret));
    EXPECT_EQ(env().hasLogin(), signedIn);
    EXPECT_EQ(WZKLoginManager::sharedInstance()->hasLogin(), signedIn)
        << "the kit signs as a user the screens do not name";
    std::string token, secret;
    WZKLoginManager::getSignatureToken(token, secret);
    EXPECT_EQ(token == fx::kFixtureToken, signedIn);
    EXPECT_EQ(orv::Keychain::defaultKeychain().read(kWZKKeychainService, kWZKKeychainRealUser).found(), signedIn);
    orv::RunLoop::main().runUntil(
        [] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }, orv::test::kWaitBound);
}

// A home on a small disk of its own; the keychain inside it (true) or beside it (false).
class HalfKeptSignIn : public orv::test::HomeOnASmallDisk<LoginTest, 16 << 20>,
                       public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (GetParam()) setenv("ORVIANTA_KEYCHAIN", (orv::Sandbox::homeDirectory() + "/keychain").c_str(), 1);
        HomeOnASmallDisk::SetUp();
    }
    // Starts this home again in a new process: 0 when it finds the user signed in or not as
    // `signedIn` says.
    int restart(bool signedIn) {
        return orv::test::runChildCase("LoginRestartAfterAFailedWrite",
                                       {{"ORV_LOGIN_RESTART_HOME", orv::Sandbox::homeDirectory()},
                                        {"ORV_LOGIN_RESTART_KEYCHAIN", orv::Keychain::defaultKeychain().path()},
                                        {"ORV_LOGIN_RESTART_SERVICE", service.baseUrl()},
                                        {"ORV_LOGIN_RESTART_SIGNED_IN", signedIn ? "1" : "0"}});
    }
};

// The disk fills between the kit's keychain write and the user record's (queued) write: the
// sign-in holds for this run and says it is not kept, and the next start agrees, signed out
// with no token left behind, whether or not the keychain could take the token back at once.
TEST_P(HalfKeptSignIn, IsSaidNotKeptAndTheNextStartIsSignedOut) {
    startKitAndSettle();
    bool answered = false;
    ASSERT_TRUE(KSVUserLoginManager::sharedInstance()->loginWithKSVUserName(
        fx::kFixtureAccount, fx::kFixturePassword,
        [&](bool ok, const std::shared_ptr<KSVUserInfo>&, const orv::ErrorPtr&) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(orv::Keychain::defaultKeychain().read(kWZKKeychainService, kWZKKeychainRealUser).found());
            EXPECT_TRUE(disk.resize(disk.usedBytes()));
            answered = true;
        }));
    ASSERT_TRUE(spin([&] { return answered; }));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo()));
    EXPECT_TRUE(env().hasLogin()) << "held until the program ends";
    EXPECT_EQ(orv::storageFaultOf(WZKLoginManager::sharedInstance()->signInNotKept()), orv::StorageFault::Full)
        << logged();
    // Beside the home the keychain takes the token back at once; inside it the disk has no
    // room for that either.
    EXPECT_EQ(orv::Keychain::defaultKeychain().read(kWZKKeychainService, kWZKKeychainRealUser).found(), GetParam());

    ASSERT_TRUE(disk.resize(16 << 20));
    EXPECT_EQ(restart(false), 0);
}

// A sign-out on a home that takes no writes leaves the user record in place. With the keychain
// on that disk too, the token stays and the next start finds the user signed in again: the
// sign-out says it is not kept. With the keychain beside the home the token goes, and the
// next start is signed out as the sign-out said.
TEST_P(HalfKeptSignIn, ASignOutSaysWhetherTheNextStartUndoesIt) {
    startKitAndSettle();
    Result result;
    signIn(this, result);
    ASSERT_TRUE(result.success);
    ASSERT_TRUE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo()));
    ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");
    KSVUserLoginManager::sharedInstance()->logout();
    EXPECT_FALSE(env().hasLogin());
    EXPECT_FALSE(WZKLoginManager::sharedInstance()->hasLogin());
    EXPECT_TRUE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo()));
    if (GetParam())
        EXPECT_EQ(orv::storageFaultOf(env().signOutNotKept()), orv::StorageFault::ReadOnly) << logged();
    else
        EXPECT_EQ(env().signOutNotKept(), nullptr);
    EXPECT_EQ(restart(GetParam()), 0);
}
INSTANTIATE_TEST_SUITE_P(Keychain, HalfKeptSignIn, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InsideTheHome" : "BesideTheHome");
                         });

// The first launch of another home, with no keychain named: that home's first start clears its
// signed-in user.
ORV_CHILD_CASE(FirstLaunchOfAnotherHome) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_OTHER_HOME"), 1);
    unsetenv("ORVIANTA_KEYCHAIN");
    auto& bundle = orv::Bundle::mainBundle();
    bundle.setInfoValue(orv::info_keys::kLoginHost, std::getenv("ORV_OTHER_SERVICE"));
    WZKLoginManager::startWithXAuthConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey),
                                               bundle.infoString(orv::info_keys::kConsumerSecret));
    EXPECT_FALSE(WZKLoginManager::sharedInstance()->hasLogin());
    orv::RunLoop::main().runUntil(
        [] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }, orv::test::kWaitBound);
}

// Two homes of one user, neither naming its keychain: a user signed in on one stays signed in
// when the other launches for the first time.
TEST_F(LoginTest, TheFirstLaunchOfAnotherHomeLeavesThisHomeSignedIn) {
    const std::string config = (std::filesystem::temp_directory_path() / "config").string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // the user's own, were the keychain shared
    unsetenv("ORVIANTA_KEYCHAIN");
    startKitAndSettle();
    Result result;
    signIn(this, result);
    ASSERT_TRUE(result.success);
    ASSERT_TRUE(orv::Keychain::defaultKeychain().read(kWZKKeychainService, kWZKKeychainRealUser).found());

    const std::string other = (std::filesystem::temp_directory_path() / "other-home").string();
    EXPECT_EQ(orv::test::runChildCase("FirstLaunchOfAnotherHome",
                                      {{"ORV_OTHER_HOME", other}, {"ORV_OTHER_SERVICE", service.baseUrl()}}),
              0);
    EXPECT_TRUE(orv::Keychain::defaultKeychain().read(kWZKKeychainService, kWZKKeychainRealUser).found())
        << "signed out by the other home's first launch";
}

TEST_F(LoginTest, SignOutPostsWillThenDidOnceAndLeavesNoUser) {
    // Observing before the environment does, so that the order heard is the order posted.
    NotificationLog notices({kSDK_Notify_UserWillLogout, kSDK_Notify_UserDidLogout, kWZKUserDidLogout});
    startKitAndSettle();
    // Signed out: both notifications all the same.
    KSVUserLoginManager::sharedInstance()->logout();
    EXPECT_EQ(notices.heard, (std::vector<std::string>{kSDK_Notify_UserWillLogout,
                                                       kSDK_Notify_UserDidLogout}));
    notices.heard.clear();
    Result result;
    ASSERT_TRUE(KSVUserLoginManager::sharedInstance()->loginWithKSVUserName(
        fx::kFixtureAccount, fx::kFixturePassword, result.block()));
    ASSERT_TRUE(spin([&] { return result.calls > 0; }));
    // Signed out before the queued archive write came round.
    KSVUserLoginManager::sharedInstance()->logout();
    EXPECT_EQ(notices.heard, (std::vector<std::string>{kSDK_Notify_UserWillLogout, kWZKUserDidLogout,
                                                       kSDK_Notify_UserDidLogout}));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(env().userInfo()->uid(), "");
    EXPECT_EQ(env().userInfo()->nickName(), "");
    EXPECT_FALSE(env().hasLogin());
    EXPECT_EQ(env().accessToken(), std::nullopt);
    EXPECT_FALSE(WZKLoginManager::sharedInstance()->hasLogin());
    EXPECT_FALSE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo()));
    EXPECT_FALSE(orv::Keychain::defaultKeychain().read(kWZKKeychainService, kWZKKeychainRealUser).found());
}

TEST_F(LoginTest, TheEnvironmentHandsAnOldPerUserRecordToTheKitAndDeletesIt) {
    EXPECT_EQ(orv::makeDirectories(orv::Sandbox::libraryDirectory()), nullptr);
    EXPECT_EQ(orv::writeFileAtomically(orv::joinPath(orv::Sandbox::libraryDirectory(), kWZKFirstInstallMarker), ""), nullptr);
    KSVUserInfo archived;
    archived.setUid("1234");
    archived.setNickName("old");
    ASSERT_TRUE(archived.synchronizeToDisk());
    auto& keychain = orv::Keychain::defaultKeychain();
    ASSERT_EQ(keychain.write(kWZKKeychainService, "1234", R"(["s","t"])"), nullptr);

    startKitAndSettle();
    EXPECT_EQ(env().accessToken(), "t");
    EXPECT_EQ(env().tokenSecret(), "s");
    EXPECT_TRUE(env().hasLogin());
    EXPECT_EQ(env().userInfo()->nickName(), "old");
    EXPECT_TRUE(WZKLoginManager::sharedInstance()->hasLogin());
    EXPECT_FALSE(keychain.read(kWZKKeychainService, "1234").found());
    EXPECT_EQ(keychain.read(kWZKKeychainService, kWZKKeychainRealUser).value, "1234|&|s|&|t");
}

TEST_F(LoginTest, AnArchiveWithoutTokensIsCleared) {
    KSVUserInfo archived;
    archived.setUid("77");
    archived.setLevel(4);
    ASSERT_TRUE(archived.synchronizeToDisk());
    startKitAndSettle();
    EXPECT_EQ(env().userInfo()->uid(), "");
    EXPECT_EQ(env().userInfo()->level(), 0u);
    EXPECT_FALSE(env().hasLogin());
    EXPECT_FALSE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo()));
}

TEST_F(LoginTest, ADamagedKeychainAndArchiveAreSetAsideAndTheFetchedDefaultTokenIsKept) {
    EXPECT_EQ(orv::makeDirectories(orv::Sandbox::libraryDirectory()), nullptr);
    EXPECT_EQ(orv::writeFileAtomically(orv::joinPath(orv::Sandbox::libraryDirectory(), kWZKFirstInstallMarker), ""), nullptr);
    KSVUserInfo archived;
    archived.setUid("1234");
    ASSERT_TRUE(archived.synchronizeToDisk());
    auto& keychain = orv::Keychain::defaultKeychain();
    // The keychain lives outside the home folder that the test main removes.
    struct RemoveSetAside {
        std::string path;
        ~RemoveSetAside() { EXPECT_EQ(orv::removeItem(path), nullptr); }
    } removeSetAside{keychain.path() + ".damaged"};
    ASSERT_EQ(keychain.write(kWZKKeychainService, kWZKKeychainRealUser, "1234|&|s|&|t"), nullptr);
    orv::test::damageStoreFile(keychain.path(), orv::test::StoreDamage::Half);
    orv::test::damageStoreFile(KSVUserInfo::cachePathOfMyUserInfo(), orv::test::StoreDamage::RandomBytes);

    startKitAndSettle();
    EXPECT_FALSE(env().hasLogin());
    EXPECT_EQ(env().userInfo()->uid(), "");
    // The default token fetched at start reached a sound keychain, read back by the next start.
    EXPECT_EQ(orv::Keychain(keychain.path()).read(kWZKKeychainService, kWZKKeychainDefaultUser).error, nullptr);
    EXPECT_TRUE(orv::Keychain(keychain.path()).read(kWZKKeychainService, kWZKKeychainDefaultUser).found());
    EXPECT_TRUE(orv::fileExists(keychain.path() + ".damaged"));
    EXPECT_TRUE(orv::fileExists(KSVUserInfo::cachePathOfMyUserInfo() + ".damaged"));
    for (const std::string& path : {keychain.path(), KSVUserInfo::cachePathOfMyUserInfo()}) {
        const std::string said = logged();
        size_t lines = 0;
        for (size_t at = said.find(path + " is damaged"); at != std::string::npos;
             at = said.find(path + " is damaged", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << path << "\n" << said;
    }
}

// The web view's agent is asked for until the reader knows it; from then on the SDK's agent,
// which ends with it, is kept.
TEST_F(LoginTest, TheWebViewsAgentIsReadUntilKnownThenKept) {
    KSVSdkEnvironment e;
    e.setAppCode("B");
    e.setAppVersion("V");
    int reads = 0;
    KSVSdkEnvironment::setSystemUserAgentReader([&reads] { return ++reads < 3 ? std::string() : std::string("W/1 (X)"); });
    EXPECT_EQ(e.ksvUserAgent(), "ksvappcode/B ksvappver/V ksvsdk/20131018 ");
    EXPECT_EQ(e.ksvUserAgent(), "ksvappcode/B ksvappver/V ksvsdk/20131018 ");
    EXPECT_EQ(e.ksvUserAgent(), "ksvappcode/B ksvappver/V ksvsdk/20131018 W/1 (X)");
    EXPECT_EQ(e.systemUserAgent(), "W/1 (X)");
    EXPECT_EQ(e.ksvUserAgent(), "ksvappcode/B ksvappver/V ksvsdk/20131018 W/1 (X)");
    EXPECT_EQ(reads, 3);
    KSVSdkEnvironment::setSystemUserAgentReader(nullptr);
    // The installation's id: 40 hexadecimal digits, the same for every environment of the home.
    const auto id = e.openUDID();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 40u);
    EXPECT_EQ(KSVSdkEnvironment().openUDID(), id);
}

TEST_F(LoginTest, UserAgentAndPushTokenOfTheEnvironment) {
    auto& e = env();
    EXPECT_EQ(e.pushDeviceToken(), "");
    e.setPushDeviceToken("a1b2");
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().stringForKey("device_token"), "a1b2");
    e.setAppCode("B");
    e.setAppVersion("V");
    e.setSystemUserAgent("W x");
    EXPECT_EQ(e.ksvUserAgent(), "ksvappcode/B ksvappver/V ksvsdk/20131018 W x");
    e.setKsvUserAgent("mine");
    EXPECT_EQ(e.ksvUserAgent(), "mine");
    EXPECT_EQ(e.idfa(), "");
}

// ---- the engine-based login ------------------------------------------------------------

// Sends the login model's request for the credentials and hands the reply to the manager's
// token handler, as the sign-in screen does.
void engineLogin(const std::string& user, const std::string& password, Result& result,
                 std::shared_ptr<KSVHttpTask>* taskOut = nullptr) {
    auto& manager = *KSVUserLoginManager::sharedInstance();
    manager.setLoginCallback(result.block());
    auto task = KSVLoginModel::taskWithUserName(nullptr, user, password);
    if (taskOut) *taskOut = task;
    auto request = KSVLoginModel::managedModelInstance()->ksvHttpRequestForTask(task);
    request->setTask(nullptr);
    request->setRequestCompleteCallback(
        [&manager](const std::string& raw, const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& e) {
            manager.accessTokenFinised(raw, json, e);
        });
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(request));
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return result.calls > 0; }, orv::test::kWaitBound));
}

TEST_F(LoginTest, TheServiceLoginMapsA401ToTheWrongCredentialsMessage) {
    startKitAndSettle();
    Result wrong;
    engineLogin(fx::kFixtureAccount, "guess", wrong);
    EXPECT_FALSE(wrong.success);
    ASSERT_NE(wrong.error, nullptr);
    EXPECT_EQ(wrong.error->domain, kKSVErrorDomain);
    EXPECT_EQ(wrong.error->code, 10000);
    EXPECT_EQ(wrong.error->infoInt(kKSVErrorInfo_Int_StatusCode), 401);
    EXPECT_EQ(wrong.error->infoString(kKSVErrorInfo_Str_Msg), "用户名或密码错误");
    EXPECT_EQ(KSVUserLoginManager::sharedInstance()->loginCallback(), nullptr);  // cleared

    NotificationLog notices({kSDK_Notify_UserDidLogin});
    Result right;
    engineLogin(fx::kFixtureAccount, fx::kFixturePassword, right);
    EXPECT_TRUE(right.success);
    EXPECT_EQ(right.user->uid(), "1234");
    EXPECT_EQ(right.user->logoUrl(), fx::fixtureLogoUrl(service.baseUrl()));
    ASSERT_NE(right.user->extra(), nullptr);
    EXPECT_EQ(right.user->extra()->stringValueForKey("mddname"), "北京");
    EXPECT_EQ(env().accessToken(), fx::kFixtureToken);
    ASSERT_EQ(notices.infos.size(), 1u);
    EXPECT_EQ(notices.infos[0]["uid"], 1234);
    auto sent = service.lastRequest("/nb/public/xauth_login.php");
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
    EXPECT_FALSE(sent.hasParam("oauth_token"));
}

// ---- social sign-in --------------------------------------------------------------------

TEST_F(LoginTest, SocialSignInRefusalsAndAFailedProfile) {
    startKitAndSettle();
    auto& manager = *KSVUserLoginManager::sharedInstance();
    Result never;
    EXPECT_FALSE(manager.loginWithThirdParty(1, nullptr, never.block()));  // no share wrapper
    auto share = std::make_shared<ScriptedShare>();
    env().setKsvShare(share);
    for (int32_t type : {0, 2, 3, 22})
        EXPECT_FALSE(manager.loginWithThirdParty(type, nullptr, never.block())) << type;
    EXPECT_TRUE(share->calls.empty());

    share->state = kKSVShareStateFail;
    Result failed;
    ASSERT_TRUE(manager.loginWithThirdParty(7, nullptr, failed.block()));
    ASSERT_TRUE(spin([&] { return failed.calls > 0; }));
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.user, nullptr);
    EXPECT_EQ(failed.error, nullptr);
    EXPECT_EQ(service.requestCount("/login/connect.php"), 0u);

    // A profile without a usable credential fails instead of stopping the program.
    share->state = kKSVShareStateSuccess;
    share->credential->tokenText = "";
    Result incomplete;
    ASSERT_TRUE(manager.loginWithThirdParty(1, nullptr, incomplete.block()));
    ASSERT_TRUE(spin([&] { return incomplete.calls > 0; }));
    EXPECT_EQ(incomplete.error->infoString("errorMsg"), "Third part authorized info NOT correct!");
}

TEST_F(LoginTest, AnAcceptedSocialAccountSignsInThroughTheKit) {
    startKitAndSettle();
    auto share = std::make_shared<ScriptedShare>();
    share->credential->uidText = fx::kFixtureSocialBoundUid;
    share->credential->tokenText = "qq-access";
    share->credential->expiry = 1765000000.0;
    share->profile->name = "空间用户";
    share->profile->image = "http://img.test/q.png";
    share->appKey = "837619462";
    KSVClientConfig config;
    config.ksvShare = share;
    env().fillClientConfig(config);
    env().setConsumerKey(consumerKey);
    env().setConsumerSecret(consumerSecret);

    std::vector<std::string> events;
    auto target = std::make_shared<int>(0);
    orv::NotificationCenter::defaultCenter().addObserver(
        target, kSDK_Notify_UserDidLogin, [&](const orv::Notification&) { events.push_back("notice"); });
    Result result;
    ASSERT_TRUE(KSVUserLoginManager::sharedInstance()->loginWithThirdParty(6, nullptr, result.block(&events)));
    ASSERT_TRUE(spin([&] { return result.calls > 0; }));
    EXPECT_TRUE(result.success) << (result.error ? result.error->description() : "");
    EXPECT_EQ(events, (std::vector<std::string>{"notice", "block"}));
    EXPECT_EQ(share->calls, (std::vector<std::string>{"cancelAuth 6", "getUserInfo 6", "getCredential 6"}));
    auto sent = service.lastRequest("/login/connect.php");
    EXPECT_EQ(sent.param("t"), "vCheck");
    EXPECT_EQ(sent.param("origin"), "qz");
    EXPECT_EQ(sent.param("appkey"), "837619462");
    EXPECT_EQ(env().userInfo()->uid(), "1234");
    orv::NotificationCenter::defaultCenter().removeObserver(target);
}

// ---- nothing secret is written ----------------------------------------------------------

void collectFiles(const std::filesystem::path& folder, std::string& out) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) out += orv::readFile(entry.path().string()).value_or("") + "\n";
}

TEST_F(LoginTest, NoPasswordTokenSecretOrSignatureIsWrittenOutsideTheKeychain) {
    startKitAndSettle();
    Result kit, engine;
    signIn(this, kit);
    ASSERT_TRUE(kit.success);
    std::shared_ptr<KSVHttpTask> task;
    engineLogin(fx::kFixtureAccount, fx::kFixturePassword, engine, &task);
    ASSERT_TRUE(engine.success);
    Result wrong;
    engineLogin(fx::kFixtureAccount, "wr0ng-pa55", wrong);
    KSVUserLoginManager::sharedInstance()->logout();
    orv::RunLoop::main().runUntilIdle();

    std::string written = logged();
    written += task->dataIdentifier()->description() + "\n";
    collectFiles(orv::Sandbox::homeDirectory(), written);
    EXPECT_EQ(task->dataIdentifier()->dataId(), "0");

    std::vector<std::string> secrets = {"p&ss=w0rd", "p%26ss%3Dw0rd", "wr0ng-pa55",
                                        fx::kFixtureTokenSecret, fx::kFixtureDefaultTokenSecret};
    for (const auto& request : service.requests())
        if (request.hasParam("oauth_signature")) secrets.push_back(request.param("oauth_signature"));
    ASSERT_GT(secrets.size(), 6u);
    for (const auto& secret : secrets) EXPECT_EQ(written.find(secret), std::string::npos) << secret;
    EXPECT_NE(written.find("noce:"), std::string::npos);  // the log was captured at all
}

}  // namespace
