// The share wrapper over the scripted sharing kit: the keys of connected platforms, the
// account operations, and a social sign-in of the SDK that goes through both.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "account/share/KSVShare.h"
#include "account/share/KSVShareManager.h"
#include "platform/kits/ShareKit.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/KSVUserLoginManager.h"
#include "sdk/login/LoginTestSupport.h"
#include "sdk/service/KSVClientConfig.h"
#include "support/LoopTest.h"

using namespace orv::sdk;
using namespace orv::account;

namespace {

namespace fx = orv::test;

// Keeps the last answer of a getUserInfoWithType call and counts the calls, so a test can tell
// "not yet answered" from an answer with empty values.
struct Heard {
    int calls = 0;
    int32_t type = 0, state = 0;
    std::shared_ptr<IKSVShareUserInfo> user;
    std::optional<std::string> errorText;
    // The returned callback writes into this object, so the Heard must stay in place until the
    // answer has come.
    IKSVShare::UserInfoResult block() {
        return [this](int32_t t, const std::shared_ptr<IKSVShareUserInfo>& u, int32_t s,
                      const std::optional<std::string>& e) {
            ++calls;
            type = t;
            user = u;
            state = s;
            errorText = e;
        };
    }
};

orv::ShareKitUser sinaUser() {
    orv::ShareKitUser user;
    // The profile and the credential share this uid, and the sign-in test expects the same uid in
    // the request to the service.
    user.uid = fx::kFixtureSocialBoundUid;
    user.nickname = "微博用户";
    user.profileImage = "http://img.test/w.png";
    return user;
}

orv::ShareKitCredential sinaCredential() {
    orv::ShareKitCredential credential;
    credential.uid = fx::kFixtureSocialBoundUid;
    credential.token = "sina-token";
    credential.expired = 1765000000.0;
    credential.available = true;
    return credential;
}

class KSVShareTest : public orv::test::LoopTest {
protected:
    void TearDown() override {
        orv::ShareKit::shared().reset();
        KSVShareManager::sharedInstance().resetForTesting();
    }
};

TEST_F(KSVShareTest, KeysOfConnectedPlatformsOnly) {
    auto& share = *KSVShare::sharedInstance();
    share.connectSinaWeiboWithAppKey("3906418825", "sina-secret", "https://redirect.test");
    share.connectRenRenWithAppId("948206", "rr-key", "rr-secret");
    // Connecting again with the same values must leave one entry; the list checked below is still
    // {1, 7}.
    share.connectSinaWeiboWithAppKey("3906418825", "sina-secret", "https://redirect.test");
    EXPECT_EQ(share.getAppKeyWithType(1), "3906418825");
    // Renren has both an app id and a key; this accessor returns the key, not the id.
    EXPECT_EQ(share.getAppKeyWithType(7), "rr-key");
    EXPECT_EQ(share.getAppKeyWithType(6), std::nullopt);
    EXPECT_EQ(KSVShareManager::sharedInstance().getConnectedShareTypeArray(), (std::vector<int32_t>{1, 7}));
    EXPECT_TRUE(orv::ShareKit::shared().isConnected(7));
}

TEST_F(KSVShareTest, ProfilesAndCredentialsComeFromTheKit) {
    auto& share = *KSVShare::sharedInstance();
    // Before any authorisation the credential is an object with an empty token and no expiry, not
    // null, so callers can read it without a null check.
    auto none = share.getCredentialInfo(1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->token(), "");
    EXPECT_EQ(none->expired(), std::nullopt);

    orv::ShareKit::shared().scriptAccount(1, sinaUser(), sinaCredential());
    Heard heard;
    // Type 1 is not connected in this test: the profile request goes to the kit all the same,
    // unlike authWithType, which refuses a service that is not connected.
    share.getUserInfoWithType(1, heard.block());
    EXPECT_EQ(heard.calls, 0);  // answers later, on the run loop
    ASSERT_TRUE(spin([&] { return heard.calls > 0; }));
    EXPECT_EQ(heard.state, 1);
    EXPECT_EQ(heard.type, 1);
    EXPECT_EQ(heard.user->nickname(), "微博用户");
    EXPECT_EQ(heard.user->profileImage(), "http://img.test/w.png");
    EXPECT_EQ(heard.errorText, std::nullopt);
    // Fetching the profile also left the account authorised; no separate authWithType call was
    // made.
    EXPECT_TRUE(share.hasAuthorizedWithType(1));
    EXPECT_EQ(share.getCredentialInfo(1)->token(), "sina-token");
    EXPECT_EQ(share.getCredentialInfo(1)->expired(), 1765000000.0);

    // Cancelling drops the stored credential too: the token is empty again, as it was at the
    // start.
    share.cancelAuthWithType(1);
    EXPECT_FALSE(share.hasAuthorizedWithType(1));
    EXPECT_EQ(share.getCredentialInfo(1)->token(), "");

    orv::ShareKit::shared().scriptFailure(7, "user denied");
    Heard failed;
    share.getUserInfoWithType(7, failed.block());
    ASSERT_TRUE(spin([&] { return failed.calls > 0; }));
    EXPECT_EQ(failed.state, 2);
    EXPECT_EQ(failed.errorText, "user denied");
    // Callers get a user object on failure as well, so they must go by the state and not by
    // whether the user is null.
    ASSERT_NE(failed.user, nullptr);  // a profile made of whatever the kit returned
    EXPECT_EQ(failed.user->nickname(), "");
}

class ShareSignInTest : public logintest::LoginTest {
protected:
    void TearDown() override {
        orv::ShareKit::shared().reset();
        KSVShareManager::sharedInstance().resetForTesting();
        // The base fixture is torn down last, after the kit and the manager have been emptied.
        LoginTest::TearDown();
    }
};

TEST_F(ShareSignInTest, ASinaAccountSignsInThroughTheWrapperAndTheKit) {
    startKitAndSettle();
    auto share = KSVShare::sharedInstance();
    share->connectSinaWeiboWithAppKey("3906418825", "sina-secret", "https://redirect.test");
    orv::ShareKit::shared().scriptAccount(1, sinaUser(), sinaCredential());
    KSVClientConfig config;
    // The SDK reaches the wrapper only through this field, so it is set before the configuration
    // is handed to the environment.
    config.ksvShare = share;
    auto& env = *KSVSdkEnvironment::sharedInstance();
    env.fillClientConfig(config);
    env.setConsumerKey(consumerKey);
    env.setConsumerSecret(consumerSecret);

    bool done = false, success = false;
    // The return value only says that the sign-in started. Its result comes through the callback,
    // which writes to the two locals above, so the test has to wait for it.
    ASSERT_TRUE(KSVUserLoginManager::sharedInstance()->loginWithThirdParty(
        1, nullptr, [&](bool ok, const std::shared_ptr<KSVUserInfo>&, const orv::ErrorPtr&) {
            done = true;
            success = ok;
        }));
    ASSERT_TRUE(spin([&] { return done; }));
    EXPECT_TRUE(success);
    // The signed-in user carries the uid of the service's own account; the Sina uid appears only
    // in the request, as appuid.
    EXPECT_EQ(env.userInfo()->uid(), fx::kFixtureUid);
    auto sent = service.lastRequest("/login/connect.php");
    EXPECT_EQ(sent.param("appuid"), fx::kFixtureSocialBoundUid);
    EXPECT_EQ(sent.param("token"), "sina-token");
    // The request names the service by text: share type 1 is sent as "wb".
    EXPECT_EQ(sent.param("origin"), "wb");
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
}

}  // namespace
