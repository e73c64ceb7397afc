// Request signing and the common parameters. The signature is checked with the local
// service's own reading of the rules, which shares no code with the signer.
#include <gtest/gtest.h>

#include <regex>

#include "platform/foundation/JsonValue.h"

#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVHttpParametersBuilder.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVXAuthUtils.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/OAuthBaseText.h"
#include "support/service/OAuthCheck.h"

using namespace orv::sdk;

namespace {

// Checks how request parameters are signed, which token pair signs them and how the common
// parameters are filled in, without sending a request. The signer writes its OAuth fields into the
// dictionary, and expectedSignature works the signature out again from that same dictionary, so
// both sides use the same nonce and timestamp. One test compares against fixed signature bytes
// instead, which catches a change that both readings would share. The token and common parameter
// tests set up process-wide singletons, so their steps depend on the ones before.
constexpr const char* kUrl = "http://127.0.0.1:8080//nb/orvianta/mdd.php";

// The verifier's verdict over what the signer produced (values as held, unsent).
std::string expectedSignature(const orv::Json& signedParams, const char* method,
                              const std::string& tokenSecret) {
    orv::test::Pairs pairs;
    // The signature cannot cover itself, so its own field is left out. The values must be strings,
    // since get<std::string>() throws for other kinds.
    for (auto it = signedParams.begin(); it != signedParams.end(); ++it)
        if (it.key() != "oauth_signature") pairs.emplace_back(it.key(), it.value().get<std::string>());
    // The consumer secret is fixed here, so a test that compares with this result has to sign with
    // "csecret".
    return orv::test::oauthSignature(orv::test::oauthBaseText(method, kUrl, pairs), "csecret",
                                     tokenSecret);
}

}  // namespace

TEST(SigningTest, SignatureMatchesTheIndependentReadingOfTheRules) {
    orv::Json params = orv::Json::object();
    params["c"] = "3";
    params["B"] = "x%20y";  // held escaped once: x%2520y in the parameter text
    params["a"] = "1";
    // A value already present must be overwritten by the signer, as the check for "client_auth"
    // below shows.
    params["x_auth_mode"] = "stale";
    // The token secret contains "&", which is also the character that joins the two secrets in the
    // signing key, so it has to be escaped there.
    KSVXAuthUtils::signatureAuthParams(params, kUrl, true, "ck", "csecret", "tok", "t&secret");
    EXPECT_EQ(params["oauth_signature"], expectedSignature(params, "POST", "t&secret"));
    EXPECT_EQ(params["oauth_token"], "tok");
    EXPECT_EQ(params["oauth_consumer_key"], "ck");
    EXPECT_EQ(params["oauth_signature_method"], "HMAC-SHA1");
    EXPECT_EQ(params["oauth_version"], "1.0");
    EXPECT_EQ(params["x_auth_mode"], "client_auth");
    EXPECT_TRUE(std::regex_match(params["oauth_nonce"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    EXPECT_TRUE(std::regex_match(params["oauth_timestamp"].get<std::string>(), std::regex("[0-9]{10,}")));
    EXPECT_EQ(params.begin().key(), "c");  // the dictionary keeps its own order

    // The key order and double escaping, spelled out.
    orv::test::Pairs pairs = {{"c", "3"}, {"B", "x%20y"}, {"a", "1"}};
    // The pairs go in as c, B, a and come out as a, B, c, so letter case does not decide the
    // order; sorting by bytes would put B first. The held x%20y becomes x%2520y in the parameter
    // text, and urlEncode then escapes that whole text once more.
    std::string base = orv::test::oauthBaseText("GET", "u", pairs);
    EXPECT_EQ(base, "GET&u&" + urlEncode("a=1&B=x%2520y&c=3"));
}

// Signatures computed once for fixed inputs: the service checks these very bytes, so a faster
// signer must produce them unchanged (keys equal but for case keep their order, values are
// held escaped once, non-ASCII text is escaped by its UTF-8 bytes).
TEST(SigningTest, SignatureBytesStayAsPinned) {
    // The nonce and timestamp are constants because the signature covers them; fresh ones would
    // give other bytes on each run. "Type" has to stay ahead of "type", since their given order is
    // part of the signed text.
    const KSVXAuthUtils::ParameterPairs pairs = {
        {"mddid", "10065"}, {"Type", "6"}, {"type", "7"}, {"a_b", "x%20y"},
        {"名", "北京 ~*+'"}, {"oauth_nonce", "0123456789abcdef0123456789abcdef"},
        {"oauth_timestamp", "1700000000"}, {"x_auth_mode", "client_auth"}};
    const std::string url = "http://127.0.0.1:8080/nb/orvianta/mdd.php?q=1";
    const std::string key = oauthSigningKey("3f7a&sec", "tok secret");
    struct Case {
        bool post;
        const char* signature;
    };
    // The method is part of the signed text, so the same pairs, URL and key give a different
    // signature for POST and GET.
    for (const auto& c : {Case{true, "b5moHsUMLEKonZ2tuu0JZ+jT088="}, Case{false, "uxBPNB6+QITiJs6UEtZqWwDW5ew="}}) {
        SCOPED_TRACE(c.post ? "POST" : "GET");
        EXPECT_EQ(KSVXAuthUtils::oauthSignText(oauthBaseText(pairs, url, c.post), key), c.signature);
    }
}

TEST(SigningTest, ResigningReplacesEveryOAuthFieldAndNoncesDiffer) {
    orv::Json params = {{"k", "v"}};
    KSVXAuthUtils::signatureAuthParams(params, kUrl, false, "ck", "csecret", "tok", "ts");
    const std::string firstNonce = params["oauth_nonce"];
    // The same dictionary is signed again, now without a token. The oauth_token of the first
    // signing has to be removed, or the count below would be nine and the service would see a
    // token that the key does not match.
    KSVXAuthUtils::signatureAuthParams(params, kUrl, false, "ck", "csecret", "", "");
    EXPECT_EQ(params.size(), 8u);  // k, six OAuth fields, x_auth_mode: no token this time
    EXPECT_FALSE(params.contains("oauth_token"));
    EXPECT_NE(params["oauth_nonce"], firstNonce);
    // Without a token the key is the escaped consumer secret followed by "&".
    EXPECT_EQ(params["oauth_signature"], expectedSignature(params, "GET", ""));

    orv::Json none;  // nothing given: a new dictionary
    // A null value is turned into an object by the signer, so a caller need not prepare one.
    KSVXAuthUtils::signatureAuthParams(none, kUrl, false, "ck", "csecret", "", "");
    EXPECT_TRUE(none.is_object());
    EXPECT_TRUE(none.contains("oauth_signature"));

    orv::Json any = orv::Json::object();
    // An empty consumer key, consumer secret or URL throws, while an empty token pair is accepted,
    // as the signings above show.
    EXPECT_THROW(KSVXAuthUtils::signatureAuthParams(any, kUrl, true, "", "s", "", ""), std::logic_error);
    EXPECT_THROW(KSVXAuthUtils::signatureAuthParams(any, kUrl, true, "k", "", "", ""), std::logic_error);
    EXPECT_THROW(KSVXAuthUtils::signatureAuthParams(any, "", true, "k", "s", "", ""), std::logic_error);
}

TEST(SigningTest, SignatureTokenIsTheUsersPairOnlyWhenComplete) {
    WZKLoginManager::startWithXAuthConsumerKey("ck", "cs");
    EXPECT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken("0_default", "dsecret", "0"));
    WZKLoginManager::setXAuthDefaultToken("0_other", "osecret");  // a held pair wins
    std::string token, secret;
    WZKLoginManager::getSignatureToken(token, secret);
    EXPECT_EQ(token, "0_default");
    EXPECT_EQ(secret, "dsecret");

    auto& manager = *WZKLoginManager::sharedInstance();
    // The call returns true although the secret is empty, so its result does not tell whether the
    // user is signed in. The incomplete pair is passed over and the default pair keeps signing.
    EXPECT_TRUE(manager.setAccessToken("utoken", "", "1234"));  // no secret: not signed in
    WZKLoginManager::getSignatureToken(token, secret);
    EXPECT_EQ(token, "0_default");
    EXPECT_TRUE(manager.setAccessToken("utoken", "usecret", "1234"));
    EXPECT_TRUE(manager.hasLogin());
    WZKLoginManager::getSignatureToken(token, secret);
    EXPECT_EQ(token, "utoken");
    EXPECT_EQ(secret, "usecret");
    EXPECT_FALSE(manager.setAccessToken("a", "b", ""));
    // Empty token and secret sign the user out but keep the uid, whereas the empty uid just before
    // is refused.
    EXPECT_TRUE(manager.setAccessToken("", "", "1234"));
    EXPECT_FALSE(manager.hasLogin());
    EXPECT_EQ(manager.uid(), "1234");
}

TEST(SigningTest, CommonParametersFillOnlyADictionary) {
    EXPECT_FALSE(KSVHttpParametersBuilder::getPublicParameterFilledDictionary(nullptr));
    orv::Json list = orv::Json::array();
    EXPECT_FALSE(KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&list));
    EXPECT_TRUE(list.empty());

    auto& env = *KSVSdkEnvironment::sharedInstance();
    // The environment is set before the filling because the parameters are read from it.
    env.setAppCode(std::string("com.example.guide"));
    env.setOpenUDID(std::string("0123456789abcdef0123456789abcdef01234567"));
    env.setChannelId(std::string("App Store"));
    env.setSystemVersion(std::string("7.1"));
    env.setHardwareModel(std::string("iPhone6,2"));
    orv::Json params = orv::Json::object();
    ASSERT_TRUE(KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&params));
    std::vector<std::string> keys;
    // Collected in the dictionary's own order, so the comparison pins the order of the parameters
    // as well as their names. The exact list also shows that there is no "uid" yet.
    for (auto it = params.begin(); it != params.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expected = {
        "device_type", "app_code", "open_udid", "channel_id",     "debug", "app_ver",
        "sys_ver",     "ksvsdk_ver", "hardware_model", "idfa", "idfv", "device_token"};
    EXPECT_EQ(keys, expected);
    // The value is escaped once as it is filled in, which is the form the signer expects to find.
    EXPECT_EQ(params["channel_id"], "App%20Store");
    EXPECT_EQ(params["ksvsdk_ver"], "20131018");
    EXPECT_EQ(params["debug"], "0");
    // A parameter without a value is still present, as an empty string.
    EXPECT_EQ(params["device_token"], "");

    // A signed-in user adds "uid".
    env.setAccessToken(std::string("t"));
    env.setTokenSecret(std::string("s"));
    env.userInfo()->setUid("42");
    // A new dictionary makes sure that "uid" comes from this filling.
    orv::Json withUser = orv::Json::object();
    KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&withUser);
    EXPECT_EQ(withUser["uid"], "42");
}

TEST(SigningTest, SingleParameterFormCarriesDataAndOptionalSign) {
    orv::Json p = {{"a", "1"}};
    // An empty secret leaves "sign" out.
    auto plain = KSVHttpParametersBuilder::composeParameterS(p, false, "");
    EXPECT_EQ(plain, (orv::Json{{"s", R"({"data":{"a":"1"}})"}}));
    auto signedForm = KSVHttpParametersBuilder::composeParameterS(p, false, "secret");
    // The sign is the MD5 of the data's JSON text with the secret put directly behind it, here
    // {"a":"1"}secret, and it follows "data" in the form.
    EXPECT_EQ(signedForm["s"], std::string(R"({"data":{"a":"1"},"sign":")") +
                                   md5Encode(std::string(R"({"a":"1"})") + "secret") + "\"}");
}
