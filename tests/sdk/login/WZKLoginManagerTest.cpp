// The login kit's manager against the local service, the keychain file and the home folder.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "LoginTestSupport.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/NetworkQuiet.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKThirdPartInfo.h"
#include "sdk/login/WZKXAuthHttpRequest.h"

using namespace orv::sdk;

namespace {

using logintest::LoginTest;
using logintest::NotificationLog;
namespace fx = orv::test;

// Hands back only the record's value, so std::nullopt stands for "no such record" in the tests
// below. Other parts of the read result, such as its error, are dropped here; a test that cares
// about them has to call read itself.
std::optional<std::string> keychainValue(const std::string& account) {
    return orv::Keychain::defaultKeychain().read(kWZKKeychainService, account).value;
}

// The marker file separates a first start from a later one: without it the kit deletes a stored
// user at start, with it the stored records are restored.
std::string markerPath() {
    return orv::joinPath(orv::Sandbox::libraryDirectory(), kWZKFirstInstallMarker);
}

// Makes this home look as if it had been started before; an empty file is enough. Call it before
// startKit, because the start is what looks for the marker. The ASSERT here leaves only this
// helper, not the calling test.
void makeMarker() {
    EXPECT_EQ(orv::makeDirectories(orv::Sandbox::libraryDirectory()), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(markerPath(), ""), nullptr);
}

// What an operation's completion heard.
struct Outcome {
    // Counted rather than flagged, so that a test can tell "never called" (0) from "called twice"
    // (2). The other fields hold what the last call brought.
    int calls = 0;
    bool success = false;
    orv::Json baseInfo;
    orv::ErrorPtr error;
    // The block writes through `this` and `events`, so both have to outlive the operation. That is
    // why the tests wait for `calls` to rise before their locals go away.
    WZKLoginManager::OperationFinishedBlock block(std::vector<std::string>* events = nullptr) {
        return [this, events](bool ok, const orv::Json* base, const orv::Json*, const orv::ErrorPtr& e) {
            ++calls;
            success = ok;
            // Copied, so that the test can look at it after the callback has returned. A null base
            // leaves a null Json.
            baseInfo = base ? *base : orv::Json();
            error = e;
            // The same list is written by a notification observer, which is how a test sees which
            // of the two came first.
            if (events) events->push_back("block");
        };
    }
};

// No marker is made here, so this start counts as the home's first. The user record seeded below
// is well formed and would be restored on a later start; only the missing marker makes it go.
TEST_F(LoginTest, FirstStartDeletesAStaleUserAndStoresTheDefaultTokenWithoutSigningIn) {
    auto& keychain = orv::Keychain::defaultKeychain();
    // A record reads uid, secret, token, joined by "|&|": here uid 99, then the secret, then the
    // token.
    ASSERT_EQ(keychain.write(kWZKKeychainService, kWZKKeychainRealUser, "99|&|old-secret|&|old-token"), nullptr);
    NotificationLog notices({kWZKUserDidLogin, kSDK_Notify_UserDidLogin});

    startKitAndSettle();

    EXPECT_TRUE(orv::fileExists(markerPath()));
    EXPECT_EQ(keychainValue(kWZKKeychainRealUser), std::nullopt);
    EXPECT_FALSE(WZKLoginManager::sharedInstance()->hasLogin());
    auto sent = service.lastRequest("/login/login.php");
    // The default token is asked for with an empty user name that is really sent. The presence
    // check and the value check together tell an empty field from an absent one.
    EXPECT_TRUE(sent.hasParam("x_auth_username"));
    EXPECT_EQ(sent.param("x_auth_username"), "");
    EXPECT_EQ(sent.param("x_auth_password"), "");
    // No token exists yet at this point, so the request is signed with the consumer pair alone.
    EXPECT_FALSE(sent.hasParam("oauth_token"));
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
    // The default pair is kept in the same three-part layout as a user's, with 0 in place of a
    // uid.
    EXPECT_EQ(keychainValue(kWZKKeychainDefaultUser),
              std::string("0|&|") + fx::kFixtureDefaultTokenSecret + "|&|" + fx::kFixtureDefaultToken);
    // With no user signed in, the pair used for signing falls back to the default one.
    std::string token, secret;
    WZKLoginManager::getSignatureToken(token, secret);
    EXPECT_EQ(token, fx::kFixtureDefaultToken);
    // Fetching the default token is not a sign-in, so neither the kit's nor the SDK's notification
    // may be heard.
    EXPECT_TRUE(notices.heard.empty());
}

// Marker, user archive and both keychain records must all be in place before the start, which
// reads them.
TEST_F(LoginTest, ALaterStartRestoresBothPairsAndTheRestoredDefaultWins) {
    makeMarker();
    KSVUserInfo user;  // the user record a sign-in leaves beside the keychain's pair
    user.setUid("1234");
    ASSERT_TRUE(user.synchronizeToDisk());
    auto& keychain = orv::Keychain::defaultKeychain();
    ASSERT_EQ(keychain.write(kWZKKeychainService, kWZKKeychainRealUser, "1234|&|usecret|&|utoken"), nullptr);
    ASSERT_EQ(keychain.write(kWZKKeychainService, kWZKKeychainDefaultUser, "0|&|dsecret|&|dtoken"), nullptr);
    service.hold("/login/login.php");  // keep the fresh default token away

    // The plain start is used because the default token's reply is held back. No wait stands
    // between it and the checks, so restoring has to be complete when it returns.
    startKit();
    auto& kit = *WZKLoginManager::sharedInstance();
    EXPECT_TRUE(kit.hasLogin());
    EXPECT_EQ(kit.uid(), "1234");
    WZKXAuthInfo info = WZKLoginManager::xauthInfo();
    EXPECT_EQ(info.defaultXAuthToken, "dtoken");  // the configured pair did not replace it
    EXPECT_EQ(info.defaultTokenSecret, "dsecret");
    EXPECT_EQ(info.userXAuthToken, "utoken");
    EXPECT_EQ(info.userTokenSecret, "usecret");
    // Lets the held request finish, so that it is not left hanging when the test ends.
    service.release("/login/login.php");
}

// A record with fewer than three parts leaves all three out-arguments as they were; parts after
// the third are ignored. So "7|&|s" gives two parts and changes nothing, while "7|&|s|&|t|&|extra"
// reads as 7, s, t.
TEST_F(LoginTest, KeychainRecordsAreReadOnlyWithThreeParts) {
    WZKLoginManager manager;  // not started: only the record rules
    struct Case {
        std::string record;
        bool read;
    };
    for (const Case& c : {Case{"7|&|s|&|t", true}, Case{"7|&|s|&|t|&|extra", true},
                          Case{"7|&|s", false}, Case{"", false}}) {
        SCOPED_TRACE(c.record);
        // Preset to values that no record contains, so that an untouched argument can be told from
        // one that was read.
        std::string uid = "u", token = "t0", secret = "s0";
        // Mind the order: the arguments are uid, token, secret, but the record holds uid, secret,
        // token.
        manager.getUid(uid, token, secret, c.record);
        EXPECT_EQ(uid, c.read ? "7" : "u");
        EXPECT_EQ(token, c.read ? "t" : "t0");
        EXPECT_EQ(secret, c.read ? "s" : "s0");
    }
    // The writing side takes the secret before the token, the reverse of getUid. Both are strings,
    // so the compiler would not notice a swap.
    EXPECT_EQ(manager.tokenSecretSerialStr("7", "s", "t"), "7|&|s|&|t");
}

// The kit calls the block first and posts afterwards. The SDK's login manager does it the other
// way round with its own notification, so code listening to both must not assume one order.
TEST_F(LoginTest, AccountLoginStoresTheUserAndTellsTheBlockBeforeTheKitsNotification) {
    startKitAndSettle();
    auto& kit = *WZKLoginManager::sharedInstance();
    std::vector<std::string> events;
    NotificationLog notices({kWZKUserDidLogin});
    // Serves only as the observer's identity. The handler refers to the local `events`, so it is
    // removed through this same target before the test returns.
    auto target = std::make_shared<int>(0);
    orv::NotificationCenter::defaultCenter().addObserver(
        target, kWZKUserDidLogin, [&](const orv::Notification&) { events.push_back("notice"); });
    Outcome outcome;

    ASSERT_TRUE(kit.loginWithKSVAccount(fx::kFixtureAccount, fx::kFixturePassword, outcome.block(&events)));
    // The operation counts as running as soon as the call returns, before the loop has turned.
    EXPECT_TRUE(kit.isRequestSending());
    ASSERT_TRUE(spin([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.baseInfo["uid"], 1234);  // the service sends a number ...
    EXPECT_EQ(kit.uid(), "1234");             // ... kept as its text
    EXPECT_TRUE(kit.hasLogin());
    EXPECT_FALSE(kit.isRequestSending());
    EXPECT_EQ(keychainValue(kWZKKeychainRealUser),
              std::string("1234|&|") + fx::kFixtureTokenSecret + "|&|" + fx::kFixtureToken);
    EXPECT_EQ(events, (std::vector<std::string>{"block", "notice"}));
    ASSERT_EQ(notices.infos.size(), 1u);
    EXPECT_EQ(notices.infos[0]["status"], 1);
    auto sent = service.lastRequest("/login/login.php");
    // A default token is at hand after the settled start, yet an account login does not carry it.
    EXPECT_FALSE(sent.hasParam("oauth_token"));
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
    EXPECT_EQ(sent.param("x_auth_password"), fx::kFixturePassword);
    orv::NotificationCenter::defaultCenter().removeObserver(target);
}

// Three kinds of failure: the service refuses the password, the service reports success without
// tokens, and the kit itself refuses empty input. The first two reach the block; the last shows
// only in the return value.
TEST_F(LoginTest, AccountLoginFailuresAndRefusals) {
    startKitAndSettle();
    auto& kit = *WZKLoginManager::sharedInstance();
    Outcome wrong;
    // True means only that the request was started; whether the password was right comes with the
    // block.
    ASSERT_TRUE(kit.loginWithKSVAccount(fx::kFixtureAccount, "not-it", wrong.block()));
    ASSERT_TRUE(spin([&] { return wrong.calls > 0; }));
    EXPECT_FALSE(wrong.success);
    ASSERT_NE(wrong.error, nullptr);
    EXPECT_EQ(wrong.error->domain, "WZKLoginError");
    EXPECT_EQ(wrong.error->infoString("errorMsg"), fx::kFixtureWrongPasswordInfo);
    EXPECT_FALSE(kit.hasLogin());

    // A success reply without a token pair.
    service.on("POST", "/login/login.php", [](const fx::ServiceRequest&, fx::ServiceReply& out) {
        // Status 1 and a uid, but neither oauth_token nor oauth_token_secret: success by its
        // status, yet of no use for signing.
        out.body = R"({"status":1,"data":{"baseinfo":{"uid":5}}})";
    });
    Outcome invalid;
    ASSERT_TRUE(kit.loginWithKSVAccount("a", "b", invalid.block()));
    ASSERT_TRUE(spin([&] { return invalid.calls > 0; }));
    EXPECT_EQ(invalid.error->infoString("errorMsg"), "request result is not validated!");

    // Taken after the two attempts above, so that a rise could only come from the calls that
    // follow.
    size_t sentBefore = service.requestCount("/login/login.php");
    Outcome refused;
    // A refused call returns false and never runs its block, so a caller waiting only for the
    // block would wait for ever.
    EXPECT_FALSE(kit.loginWithKSVAccount("", "b", refused.block()));
    EXPECT_FALSE(kit.loginWithKSVAccount("a", "", refused.block()));
    EXPECT_FALSE(kit.registerWithKSVAccount("a", "b", "", refused.block()));
    // Runs whatever is queued, so that a block called late would be counted before the check.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(refused.calls, 0);
    EXPECT_EQ(service.requestCount("/login/login.php"), sentBefore);
}

TEST_F(LoginTest, ASecondLoginReplacesTheFirstWhoseBlockIsNeverCalled) {
    startKitAndSettle();
    auto& kit = *WZKLoginManager::sharedInstance();
    // Holding the replies keeps the first login unfinished until the second has been started.
    service.hold("/login/login.php");
    Outcome first, second;
    ASSERT_TRUE(kit.loginWithKSVAccount(fx::kFixtureAccount2, fx::kFixturePassword2, first.block()));
    // The first request must have reached the service before it is replaced; otherwise the test
    // would not cover a login already under way.
    ASSERT_TRUE(spin([&] { return service.heldCount("/login/login.php") == 1; }));
    ASSERT_TRUE(kit.loginWithKSVAccount(fx::kFixtureAccount, fx::kFixturePassword, second.block()));
    ASSERT_TRUE(spin([&] { return service.heldCount("/login/login.php") == 2; }));
    service.release("/login/login.php");
    ASSERT_TRUE(spin([&] { return second.calls > 0; }));
    // Gives a late reply to the first login time to arrive. Without this wait, zero calls could
    // merely mean "not yet".
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(kit.uid(), fx::kFixtureUid);
}

// Unlike an account login, a registration carries the default token, so the settled start that
// fetches it has to come first.
TEST_F(LoginTest, RegistrationIsSignedWithTheDefaultTokenAndSignsTheNewUserIn) {
    startKitAndSettle();
    auto& kit = *WZKLoginManager::sharedInstance();
    Outcome outcome;
    ASSERT_TRUE(kit.registerWithKSVAccount("new@orvianta.test", "pw 1", "新人", outcome.block()));
    ASSERT_TRUE(spin([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(outcome.success) << (outcome.error ? outcome.error->description() : "");
    EXPECT_TRUE(kit.hasLogin());
    auto sent = service.lastRequest("/login/regist.php");
    EXPECT_EQ(sent.param("oauth_token"), fx::kFixtureDefaultToken);
    // Text outside ASCII, and the space in the password, also put the signature's encoding to the
    // test.
    EXPECT_EQ(sent.param("name"), "新人");
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
}

TEST_F(LoginTest, LogoutClearsTheUsersPairOnceAndKeepsTheDefault) {
    startKitAndSettle();
    auto& kit = *WZKLoginManager::sharedInstance();
    NotificationLog notices({kWZKUserDidLogout});
    // A null result means no error, and comes back both when there was nothing to do and after a
    // real sign-out. The notification tells the two apart.
    EXPECT_EQ(kit.logout(), nullptr);  // signed out: nothing
    EXPECT_TRUE(notices.heard.empty());

    ASSERT_TRUE(kit.setAccessToken(fx::kFixtureToken, fx::kFixtureTokenSecret, fx::kFixtureUid));
    // A pair cannot be swapped under a signed-in user: the call returns false and the uid stays as
    // it was.
    EXPECT_FALSE(kit.updateAccessToken("other", "pair", "77"));  // signed in: refused
    EXPECT_EQ(kit.uid(), fx::kFixtureUid);
    EXPECT_EQ(kit.logout(), nullptr);
    EXPECT_EQ(notices.count(kWZKUserDidLogout), 1u);
    EXPECT_FALSE(kit.hasLogin());
    // A filled uid therefore does not mean that someone is signed in; hasLogin is the question to
    // ask.
    EXPECT_EQ(kit.uid(), fx::kFixtureUid);  // the kit keeps the last id
    EXPECT_EQ(keychainValue(kWZKKeychainRealUser), std::nullopt);
    std::string token, secret;
    WZKLoginManager::getSignatureToken(token, secret);
    // Signing goes back to the default pair at once, with no new request for it.
    EXPECT_EQ(token, fx::kFixtureDefaultToken);
    EXPECT_NE(keychainValue(kWZKKeychainDefaultUser), std::nullopt);
}

// ---- social sign-in ----------------------------------------------------------------------

struct SocialRun {
    Outcome outcome;
    // Counts the callback that announces the start of binding; it stays 0 for an account that is
    // already bound.
    int startBindCalls = 0;
};

// Everything is fixed but `sourceUID`, by which the fixture service tells a bound account from a
// new one. It returns before the reply comes, and the blocks write into `run`, which has to live
// until the outcome is in.
void startSocial(SocialRun& run, const std::string& sourceUID) {
    ASSERT_TRUE(WZKLoginManager::sharedInstance()->loginWith3rdPartAppKey(
        "3906418825", "sina-access-token", sourceUID, 1765000000.4, 1, "微博用户",
        "http://img.test/p.png", [&run] { ++run.startBindCalls; }, run.outcome.block()));
}

TEST_F(LoginTest, SocialCheckSendsTheAccountAndABoundAccountSignsIn) {
    startKitAndSettle();
    SocialRun run;
    startSocial(run, fx::kFixtureSocialBoundUid);
    ASSERT_TRUE(spin([&] { return run.outcome.calls > 0; }));
    EXPECT_TRUE(run.outcome.success);
    EXPECT_EQ(run.startBindCalls, 0);
    EXPECT_TRUE(WZKLoginManager::sharedInstance()->hasLogin());
    auto sent = service.lastRequest("/login/connect.php");
    EXPECT_EQ(sent.param("t"), "vCheck");
    EXPECT_EQ(sent.param("origin"), "wb");
    EXPECT_EQ(sent.param("appkey"), "3906418825");
    EXPECT_EQ(sent.param("appuid"), fx::kFixtureSocialBoundUid);
    EXPECT_EQ(sent.param("token"), "sina-access-token");
    // The expiry goes out as whole seconds: 1765000000.4 becomes "1765000000".
    EXPECT_EQ(sent.param("expires_in"), "1765000000");
    // The check runs before anyone is signed in, so it is signed with the default token.
    EXPECT_EQ(sent.param("oauth_token"), fx::kFixtureDefaultToken);
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
}

TEST_F(LoginTest, SocialCheckRepliesWithoutAUsableBangFailWithTheirTexts) {
    startKitAndSettle();
    struct Case {
        std::string body;
        std::string errorMsg;
    };
    // The first two have a "bang" whose value is not accepted (2 and null). The next two have
    // none, once with `data` as an array instead of an object. The last fails by its status, and
    // the service's own text is passed on.
    const Case cases[] = {
        {R"({"status":1,"data":{"extinfo":{"bang":2}}})", "Checking result: Illegal 'bang' vaule"},
        {R"({"status":1,"data":{"extinfo":{"bang":null}}})", "Checking result: Illegal 'bang' vaule"},
        {R"({"status":1,"data":{"extinfo":{}}})", "Checking result: But has no 'bang' vaule"},
        {R"({"status":1,"data":[]})", "Checking result: But has no 'bang' vaule"},
        {R"({"status":0,"info":"授权已过期"})", "授权已过期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each round replaces the handler of the round before. The body is captured by value, so
        // the handler does not depend on the loop's variables.
        service.on("POST", "/login/connect.php",
                   [body = c.body](const fx::ServiceRequest&, fx::ServiceReply& out) { out.body = body; });
        SocialRun run;
        startSocial(run, "any");
        ASSERT_TRUE(spin([&] { return run.outcome.calls > 0; }));
        EXPECT_FALSE(run.outcome.success);
        ASSERT_NE(run.outcome.error, nullptr);
        EXPECT_EQ(run.outcome.error->infoString("errorMsg"), c.errorMsg);
        // A failed check also has to close the operation, not just report the error.
        EXPECT_FALSE(WZKLoginManager::sharedInstance()->isRequestSending());
    }
    // A "bang" given as the text "1" counts as bound.
    service.on("POST", "/login/connect.php", [](const fx::ServiceRequest&, fx::ServiceReply& out) {
        out.body = nlohmann::ordered_json{
            {"status", 1},
            {"data", {{"baseinfo", {{"uid", "5678"}, {"oauth_token", fx::kFixtureToken2},
                                    {"oauth_token_secret", fx::kFixtureTokenSecret2}}},
                      {"extinfo", {{"bang", "1"}}}}}}.dump();
    });
    SocialRun bound;
    startSocial(bound, "any");
    ASSERT_TRUE(spin([&] { return bound.outcome.calls > 0; }));
    EXPECT_TRUE(bound.outcome.success);
    EXPECT_EQ(WZKLoginManager::sharedInstance()->uid(), "5678");
}

TEST_F(LoginTest, AnUnboundAccountGoesThroughTheBindingScreens) {
    startKitAndSettle();
    std::shared_ptr<WZKThirdPartInfo> shown;
    WZKLoginManager::BindResultHandler handler;
    // The starter is what opens the binding screens. This one only keeps what it is given, so that
    // the test can play the screens' part and answer later.
    WZKLoginManager::setBindAccountStarter(
        [&](const std::shared_ptr<WZKThirdPartInfo>& info, WZKLoginManager::BindResultHandler h) {
            shown = info;
            handler = std::move(h);
        });
    SocialRun run;
    startSocial(run, fx::kFixtureSocialNewUid);
    ASSERT_TRUE(spin([&] { return shown != nullptr; }));
    // The check is answered by now, but the operation is not over: the binding has been announced
    // once and the outcome stays open until the handler is called.
    EXPECT_EQ(run.startBindCalls, 1);
    EXPECT_EQ(shown->sourceStr(), "wb");
    EXPECT_EQ(run.outcome.calls, 0);

    // The screens bind the account with the fixture user's address and password.
    auto request = WZKXAuthHttpRequest::requestWithURLString(WZKLoginManager::connectURL());
    request->setHTTPMethod("POST");
    // Built from the info handed to the screens, so the account being bound is the one just
    // checked. The address and password added below name the user it is bound to.
    orv::Json params = shown->connectParameters("vBang");
    params["email"] = fx::kFixtureAccount;
    params["pass"] = fx::kFixturePassword;
    request->setRequestParamerts(params);
    // Handing the reply to the handler gives the operation back to the manager, which finishes the
    // sign-in and calls the original block.
    request->setXauthRequestDidCompleteBlock(
        [&](const std::optional<std::string>& bytes, const std::shared_ptr<const orv::Json>& reply,
            const orv::ErrorPtr&) { handler(bytes, reply, nullptr); });
    request->startAsynchronous();
    ASSERT_TRUE(spin([&] { return run.outcome.calls > 0; }));
    EXPECT_TRUE(run.outcome.success);
    EXPECT_EQ(WZKLoginManager::sharedInstance()->uid(), fx::kFixtureUid);
    // The binding's reply must not announce a second binding.
    EXPECT_EQ(run.startBindCalls, 1);
}

TEST_F(LoginTest, AGivenUpBindingEndsTheOperationWithACancelError) {
    startKitAndSettle();
    WZKLoginManager::BindResultHandler handler;
    WZKLoginManager::setBindAccountStarter(
        [&](const std::shared_ptr<WZKThirdPartInfo>&, WZKLoginManager::BindResultHandler h) {
            handler = std::move(h);
        });
    SocialRun run;
    startSocial(run, fx::kFixtureSocialNewUid);
    ASSERT_TRUE(spin([&] { return static_cast<bool>(handler); }));
    // While the screens are open the operation still counts as running, although no reply is
    // awaited from the service.
    EXPECT_TRUE(WZKLoginManager::sharedInstance()->isRequestSending());
    // No wait follows: the handler calls the outcome's block before it returns, and the error's
    // code arrives unchanged.
    handler(std::nullopt, nullptr, WZKMakeLoginError(kWZKBindCancelledCode, "binding cancelled"));
    EXPECT_EQ(run.outcome.calls, 1);
    EXPECT_FALSE(run.outcome.success);
    EXPECT_EQ(run.outcome.error->code, kWZKBindCancelledCode);
    EXPECT_FALSE(WZKLoginManager::sharedInstance()->isRequestSending());
    EXPECT_FALSE(WZKLoginManager::sharedInstance()->hasLogin());

    // Without binding screens the operation ends the same way at once.
    WZKLoginManager::setBindAccountStarter(nullptr);
    // With no starter set, an unbound account cannot be bound, so the caller gets the same cancel
    // code as when a user gives up.
    SocialRun alone;
    startSocial(alone, fx::kFixtureSocialNewUid);
    ASSERT_TRUE(spin([&] { return alone.outcome.calls > 0; }));
    EXPECT_EQ(alone.outcome.error->code, kWZKBindCancelledCode);
}

}  // namespace
