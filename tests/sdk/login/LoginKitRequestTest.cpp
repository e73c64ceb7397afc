// The login kit's request object and signing: pure rules first, then the wire against the
// local service, whose own signature check must accept what the kit signed.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "platform/foundation/JsonValue.h"

#include "LoginTestSupport.h"
#include "platform/net/NetworkQuiet.h"
#include "sdk/login/WZKAdditions.h"
#include "sdk/login/WZKXAuthHttpRequest.h"
#include "sdk/login/WZKXAuthUtils.h"
#include "support/service/OAuthCheck.h"

using namespace orv::sdk;

namespace {

using logintest::LoginTest;

// Signs a set of parameters that already holds old signing fields, then rebuilds the signature
// with the service's own helpers, so that a mistake in the kit's encoding or sorting can't confirm
// itself.
TEST(WZKXAuthUtilsTest, SignsWithTheKitsFieldsAndAnIndependentlyCheckedSignature) {
    // Mixed-case keys test the sorting, the reserved and non-ASCII characters test the escaping,
    // and the two stale fields must be replaced rather than signed or kept.
    orv::Json params{{"beta", "b"}, {"Gamma", "g w"}, {"Alpha", "a&=ü"},
                     {"oauth_signature", "stale"}, {"oauth_token", "stale-token"}};
    orv::Json& signedParams = WZKXAuthUtils::signatureAuthParams(
        params, "http://h.test/login/regist.php", true, "3", "c/secret", "tok", "t&secret");
    EXPECT_EQ(&signedParams, &params);  // changed in place
    EXPECT_EQ(params["oauth_token"], "tok");
    EXPECT_EQ(params["x_auth_mode"], "client_auth");
    EXPECT_EQ(params["oauth_version"], "1.0");
    EXPECT_EQ(params["oauth_signature_method"], "HMAC-SHA1");
    // The nonce has the shape of a lower-case UUID, and the timestamp counts in whole seconds,
    // which takes ten digits.
    EXPECT_TRUE(std::regex_match(params["oauth_nonce"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_TRUE(std::regex_match(params["oauth_timestamp"].get<std::string>(), std::regex("[0-9]{10}")));

    // The service's reading of the same parameters gives the same signature.
    orv::test::Pairs pairs;
    // The signature can't be part of the text it signs, so it is left out; every other field, the
    // added oauth ones included, goes in.
    for (const auto& [key, value] : params.items())
        if (key != "oauth_signature") pairs.emplace_back(key, value.get<std::string>());
    // The flag passed as true above matches POST here; the next test passes false and matches GET.
    std::string base = orv::test::oauthBaseText("POST", "http://h.test/login/regist.php", pairs);
    EXPECT_EQ(params["oauth_signature"], orv::test::oauthSignature(base, "c/secret", "t&secret"));
    // Keys sort without case: Alpha < beta < Gamma.
    EXPECT_LT(base.find("Alpha"), base.find("beta"));
    // This is the check that tells the two orders apart: by byte value the capital G would come
    // before the small b.
    EXPECT_LT(base.find("beta"), base.find("Gamma"));
}

// An empty token removes even an oauth_token that was already in the parameters. The token secret
// is still used when given: the signing key is "cs&ignored", not "cs&".
TEST(WZKXAuthUtilsTest, NoTokenMeansNoTokenFieldAndASigningKeyOfTheConsumerSecretAlone) {
    orv::Json params{{"oauth_token", "stale"}};
    WZKXAuthUtils::signatureAuthParams(params, "http://h.test/x", false, "3", "cs", "", "ignored");
    EXPECT_FALSE(params.contains("oauth_token"));
    orv::test::Pairs pairs;
    for (const auto& [key, value] : params.items())
        if (key != "oauth_signature") pairs.emplace_back(key, value.get<std::string>());
    std::string base = orv::test::oauthBaseText("GET", "http://h.test/x", pairs);
    EXPECT_EQ(params["oauth_signature"], WZKXAuthUtils::hmac_sha1("cs&ignored", base));
    EXPECT_NE(params["oauth_signature"], WZKXAuthUtils::hmac_sha1("cs&", base));
}

TEST(WZKXAuthUtilsTest, EmptyCredentialsOrUrlAreProgrammingErrors) {
    orv::Json params = orv::Json::object();
    // Returns the text of the logic_error, or "no assertion" if nothing was thrown, so a missing
    // check shows up as a plain mismatch of strings. The texts are compared exactly, spelling
    // included.
    auto message = [&](const std::string& key, const std::string& secret, const std::string& url) {
        try {
            WZKXAuthUtils::signatureAuthParams(params, url, true, key, secret, "", "");
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("no assertion");
    };
    EXPECT_EQ(message("", "s", "http://h"), "consmerKey is empty");
    EXPECT_EQ(message("k", "", "http://h"), "consumerSecret is empty");
    EXPECT_EQ(message("k", "s", ""), "request url is nil");
}

TEST(WZKXAuthHttpRequestTest, QueryTextsAndTheUrlOfARequest) {
    // The number under "n" is left out of the query text, while the empty string stays as "e=". A
    // null value in place of the dictionary gives nullopt rather than an empty text.
    orv::Json dic{{"k", "a b"}, {"n", 5}, {"e", ""}};
    EXPECT_EQ(WZKXAuthHttpRequest::queryStringOfParameterDic(dic), "k=a%20b&e=");
    EXPECT_EQ(WZKXAuthHttpRequest::queryStringOfParameterDic(orv::Json()), std::nullopt);

    // The piece "d" has no "=" and is dropped, and "%20" comes back as a space. An empty query
    // gives null, not an empty object.
    orv::Json parsed = WZKXAuthHttpRequest::parseDicFromUrlQueryStr("a=b%20c&d&sig=QUJD==", true);
    EXPECT_EQ(parsed, (orv::Json{{"a", "b c"}, {"sig", "QUJD=="}}));  // split at the first "="
    EXPECT_TRUE(WZKXAuthHttpRequest::parseDicFromUrlQueryStr("", true).is_null());

    // The query is cut off the address and becomes the request's parameters, so "?x=1" ends up as
    // x = "1" and the URL keeps only the path. The method is GET until set otherwise.
    auto request = WZKXAuthHttpRequest::requestWithURLString("http://h.test/login/login.php?x=1");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->requestURL(), "http://h.test/login/login.php");
    EXPECT_EQ(request->requestParamerts(), (orv::Json{{"x", "1"}}));
    EXPECT_EQ(request->HTTPMethod(), "GET");
    EXPECT_EQ(WZKXAuthHttpRequest::requestWithURLString(""), nullptr);

    // An unsupported method throws before anything is stored, which is why GET is still in place
    // afterwards.
    try {
        request->setHTTPMethod("PUT");
        ADD_FAILURE() << "no assertion";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "None validate HTTP method: PUT");
    }
    EXPECT_EQ(request->HTTPMethod(), "GET");
    EXPECT_EQ(base64StringFromData({}, 0), "");
}

// Hands each body straight to requestDidFinished, so the reading of the envelope is tested without
// a network. The completion must run once, within that call, and get the raw body whether or not
// it could be parsed.
TEST(WZKXAuthHttpRequestTest, TheReplyIsCheckedAgainstTheKitsEnvelope) {
    struct Case {
        std::string body;
        bool parsed;
        std::optional<std::string> errorMsg;  // nullopt: no error
    };
    // A status of 0, as number or as text, is an error that carries the service's info, yet the
    // parsed reply is still delivered with it. "[1,2]" is valid JSON but not an object, so it is
    // refused just like the HTML page.
    const Case cases[] = {
        {R"({"status":1,"data":{}})", true, std::nullopt},
        {R"({"status":0,"info":"账号已冻结"})", true, "账号已冻结"},
        {R"({"status":"0","info":"as text"})", true, "as text"},
        {"<html>", false, "parse data error!"},
        {"[1,2]", false, "parse data error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto request = WZKXAuthHttpRequest::requestWithURLString("http://h.test/login/login.php");
        int calls = 0;
        std::shared_ptr<const orv::Json> json;
        orv::ErrorPtr error;
        request->setXauthRequestDidCompleteBlock(
            [&](const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& j,
                const orv::ErrorPtr& e) {
                ++calls;
                EXPECT_EQ(data, c.body);
                json = j;
                error = e;
            });
        request->requestDidFinished(c.body, nullptr);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(json != nullptr, c.parsed);
        if (!c.errorMsg) {
            EXPECT_EQ(error, nullptr);
        } else {
            // This has to be an ASSERT, because the lines below dereference the error.
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->domain, "WZKLoginError");
            EXPECT_EQ(error->code, -1);
            EXPECT_EQ(error->infoString("errorMsg"), *c.errorMsg);
        }
    }
}

// Sends a registration over the wire and lets the service check the signature, then repeats it
// with the service answering 404. The second half reuses the same request object with a new
// completion block.
TEST_F(LoginTest, AKitRequestIsAcceptedByTheServiceAndAnHttpFailurePassesThrough) {
    WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
    ASSERT_TRUE(spin([] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }));
    // Cleared only after the default-token request has ended, so that the record holds nothing but
    // what this test sends.
    service.clearRequests();

    // A registration carries the default token (nobody is signed in) and odd characters.
    auto request = WZKXAuthHttpRequest::requestWithURLString(WZKLoginManager::registURL());
    request->setHTTPMethod("POST");
    // Characters such as "+", "&", "=", "~", the space and the Chinese text break the signature or
    // the form body if the kit and the service escape them differently.
    request->setRequestParamerts(orv::Json{{"x_auth_username", "new.user+1&co@orvianta.test"},
                                           {"x_auth_password", "a&b=c~ 旅"},
                                           {"name", "新人"}});
    std::shared_ptr<const orv::Json> reply;
    orv::ErrorPtr error;
    bool done = false;
    request->setXauthRequestDidCompleteBlock(
        [&](const std::optional<std::string>&, const std::shared_ptr<const orv::Json>& j,
            const orv::ErrorPtr& e) {
            reply = j;
            error = e;
            done = true;
        });
    request->startAsynchronous();
    ASSERT_TRUE(spin([&] { return done; }));
    // The message is evaluated only when the expectation fails, and then the error is not null, so
    // the dereference holds.
    EXPECT_EQ(error, nullptr) << error->description();
    ASSERT_NE(reply, nullptr);
    auto sent = service.lastRequest("/login/regist.php");
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
    EXPECT_EQ(sent.param("oauth_token"), orv::test::kFixtureDefaultToken);
    EXPECT_EQ(sent.param("x_auth_password"), "a&b=c~ 旅");

    // An HTTP status of 404 reaches the completion as no bytes, no reply and the client's error.
    service.setStatus("/login/regist.php", 404);
    done = false;
    // Starting from "unset" shows that the completion really delivered nullopt. In the same way,
    // reply still holds the first answer until the block replaces it with null.
    std::optional<std::string> bytes = "unset";
    request->setXauthRequestDidCompleteBlock(
        [&](const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& j,
            const orv::ErrorPtr& e) {
            bytes = data;
            reply = j;
            error = e;
            done = true;
        });
    request->startAsynchronous();
    ASSERT_TRUE(spin([&] { return done; }));
    EXPECT_EQ(bytes, std::nullopt);
    EXPECT_EQ(reply, nullptr);
    ASSERT_NE(error, nullptr);
    // The code is the HTTP status itself, unlike the -1 that the kit uses for errors found in a
    // reply's body.
    EXPECT_EQ(error->code, 404);
    EXPECT_EQ(error->infoString("errorMsg"), "");
}

// With a user signed in, the login URL must still go out without oauth_token, while the connect
// URL, sent in exactly the same way, carries the user's token. Both must pass the service's
// signature check.
TEST_F(LoginTest, ALoginUrlRequestIsSignedWithoutTheUsersToken) {
    WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
    ASSERT_TRUE(spin([] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }));
    // Without a signed-in user, the missing token on the login URL would prove nothing about this
    // rule.
    ASSERT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken(
        orv::test::kFixtureToken, orv::test::kFixtureTokenSecret, orv::test::kFixtureUid));
    service.clearRequests();

    for (const std::string& url : {WZKLoginManager::loginURL(), WZKLoginManager::connectURL()}) {
        auto request = WZKXAuthHttpRequest::requestWithURLString(url);
        request->setHTTPMethod("POST");
        bool done = false;
        request->setXauthRequestDidCompleteBlock(
            [&](const std::optional<std::string>&, const std::shared_ptr<const orv::Json>&,
                const orv::ErrorPtr&) { done = true; });
        request->startAsynchronous();
        ASSERT_TRUE(spin([&] { return done; }));
    }
    auto login = service.lastRequest("/login/login.php");
    EXPECT_FALSE(login.hasParam("oauth_token"));
    EXPECT_TRUE(login.signatureValid) << login.signatureProblem;
    auto connect = service.lastRequest("/login/connect.php");
    EXPECT_EQ(connect.param("oauth_token"), orv::test::kFixtureToken);
    EXPECT_TRUE(connect.signatureValid) << connect.signatureProblem;
}

// Dropping the last handle to a running request must silence its completion, even when the answer
// arrives later.
TEST_F(LoginTest, ARequestLetGoReportsNothing) {
    WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
    // Holding the answer back keeps the request in flight until the test has let go of it.
    service.hold("/login/regist.php");
    // Declared outside the inner scope, so that a late callback would still have a live variable
    // to write to.
    bool called = false;
    {
        auto request = WZKXAuthHttpRequest::requestWithURLString(WZKLoginManager::registURL());
        request->setHTTPMethod("POST");
        request->setXauthRequestDidCompleteBlock(
            [&](const std::optional<std::string>&, const std::shared_ptr<const orv::Json>&,
                const orv::ErrorPtr&) { called = true; });
        request->startAsynchronous();
        // Waits until the service has received the request; leaving the scope earlier could drop
        // it before it was ever sent.
        ASSERT_TRUE(spin([&] { return service.heldCount("/login/regist.php") == 1; }));
    }
    service.release("/login/regist.php");
    // A wrongly delivered completion needs time to arrive, so the flag is read only once the
    // network has gone quiet.
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    EXPECT_FALSE(called);
}

}  // namespace
