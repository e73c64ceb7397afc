// The local service's own checks: its reading of the signature (known answers computed
// independently), its answer to signed requests over the wire, and its misbehaviours.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include <cstdlib>
#include <string>

#include "ServiceFixture.h"
#include "support/ChildCase.h"
#include "support/service/OAuthCheck.h"
#include "support/service/RangeFiles.h"

namespace orv::test {
namespace {

const Pairs kOAuthFields = {{"oauth_consumer_key", "7"},
                            {"oauth_signature_method", "HMAC-SHA1"},
                            {"oauth_timestamp", "1700000000"},
                            {"oauth_nonce", "0123456789abcdef0123456789abcdef"},
                            {"oauth_version", "1.0"},
                            {"x_auth_mode", "client_auth"}};

Pairs with(Pairs a, const Pairs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(OAuthCheckTest, SignaturesMatchKnownAnswers) {
    // Expected values computed apart from this code (HMAC-SHA1 of the OAuth 1.0 base text).
    struct Case {
        std::string method, url;
        Pairs params;
        std::string tokenSecret, signature;
    } cases[] = {
        {"POST", "http://127.0.0.1:8080//nb/notify/get.php",
         with({{"msg_type", "all"}, {"c", "3"}, {"B", "x%20y"}, {"a", "~1"}},
              with(kOAuthFields, {{"oauth_token", "0_abc"}})),
         "t0ken s3cret", "lX7wXwOQ99AJZFzLXSYKztr6Ly0="},
        {"GET", "http://127.0.0.1:8080//nb/orvianta/mdd.php",
         with({{"page", "1"}, {"name", "%E5%8C%97%E4%BA%AC"}},
              with(kOAuthFields, {{"oauth_token", "0_abc"}})),
         "t0ken s3cret", "DKh0amRxeCbFZpxoHIRlyGXqufc="},
        // Without a token the key is the consumer secret and "&" alone.
        {"POST", "http://127.0.0.1:8080/login/login.php",
         with({{"x_auth_username", "u%40x.cn"}, {"x_auth_password", "p%26w"}}, kOAuthFields), "",
         "b3i9c3V9pOUtUwHqw78FbTWqz4o="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oauthSignature(oauthBaseText(c.method, c.url, c.params), "9f3c2d1e",
                                 c.tokenSecret),
                  c.signature)
            << c.method << " " << c.url;

    // Keys sort without case and values are escaped twice in the base text.
    std::string base =
        oauthBaseText("POST", "http://h//p", {{"c", "3"}, {"B", "x%20y"}, {"a", "1"}});
    EXPECT_EQ(base, "POST&http%3A%2F%2Fh%2F%2Fp&a%3D1%26B%3Dx%252520y%26c%3D3");
}

TEST(OAuthCheckTest, FormTextDecodesOnce) {
    EXPECT_EQ(formDecode("x%2520y+z%2B"), "x%20y z+");
    EXPECT_EQ(formDecode("bad%2"), "bad%2");
    Pairs pairs = parseFormText("a=1&&b=&c&d=x%3Dy=z");
    EXPECT_EQ(pairs, (Pairs{{"a", "1"}, {"b", ""}, {"c", ""}, {"d", "x=y=z"}}));
}

class LocalServiceTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        service.addConsumer("7", "9f3c2d1e");
        service.addToken("0_abc", "t0ken s3cret");
    }

    // Signs the parameters (values as the client holds them) for the URL as sent.
    static Pairs signedParams(const std::string& method, const std::string& url, Pairs params,
                              const std::string& tokenSecret = "t0ken s3cret") {
        params.emplace_back("oauth_signature",
                            oauthSignature(oauthBaseText(method, url, params), "9f3c2d1e",
                                           tokenSecret));
        return params;
    }

    const std::string path = "//nb/notify/get.php";
    const Pairs userParams = with({{"msg_type", "all"}, {"last_timestamp", "x%20y"}},
                                  with(kOAuthFields, {{"oauth_token", "0_abc"}}));
};

TEST_F(LocalServiceTest, AcceptsCorrectlySignedPostGetAndMultipart) {
    HttpRequest form = post(path);
    form.parameters = signedParams("POST", service.url(path), userParams);
    HttpResponse reply = send(form);
    EXPECT_EQ(reply.status, 200) << service.lastRequest(path).signatureProblem;
    // The fixture reply of the path, found although the URL has two slashes.
    Json envelope = Json::parse(reply.body);
    EXPECT_EQ(envelope["rc"], 0);
    EXPECT_EQ(envelope["data"]["list"].size(), 2u);

    HttpRequest query = get(path);
    query.parameters = signedParams("GET", service.url(path), userParams);
    EXPECT_EQ(send(query).status, 200) << service.lastRequest(path).signatureProblem;

    // Multipart fields arrive as they were held; file parts are not signed.
    HttpRequest multipart = post(path);
    multipart.parameters = signedParams("POST", service.url(path), userParams);
    multipart.parts = {HttpFormPart::bytes("file", "bytes", "file", "application/octet-stream")};
    EXPECT_EQ(send(multipart).status, 200) << service.lastRequest(path).signatureProblem;

    // Without a token: a sign-in with account credentials.
    HttpRequest login = post("/login/login.php");
    service.setReply("/login/login.php", Json{{"rc", 0}});
    login.parameters = signedParams(
        "POST", service.url("/login/login.php"),
        with({{"x_auth_username", "u%40x.cn"}, {"x_auth_password", "p%26w"}}, kOAuthFields), "");
    EXPECT_EQ(send(login).status, 200) << service.lastRequest("/login/login.php").signatureProblem;

    for (const auto& seen : service.requests()) EXPECT_TRUE(seen.signatureValid) << seen.target;
}

TEST_F(LocalServiceTest, RefusesWhatDoesNotMatchItsSignature) {
    struct Case {
        const char* what;
        std::function<void(HttpRequest&)> spoil;
    } cases[] = {
        {"a parameter changed after signing",
         [](HttpRequest& r) { r.parameters[0].second = "some"; }},
        {"a parameter added after signing",
         [](HttpRequest& r) { r.parameters.emplace_back("extra", "1"); }},
        {"signed for GET, sent as POST", [](HttpRequest& r) { r.method = HttpMethod::Post; }},
        {"signed for another URL",
         [this](HttpRequest& r) { r.url = service.url("/nb/notify/get.php"); }},
        {"an unknown token",
         [](HttpRequest& r) {
             for (auto& p : r.parameters)
                 if (p.first == "oauth_token") p.second = "0_other";
         }},
        {"no signature",
         [](HttpRequest& r) { r.parameters.pop_back(); }},
        // The values are held escaped once already: a query that does not escape them again
        // arrives as other values ("+" of the signature as a blank, %20 as a blank).
        {"values not escaped again on the wire",
         [](HttpRequest& r) {
             std::string query;
             for (const auto& [k, v] : r.parameters)
                 query += (query.empty() ? "" : "&") + k + "=" + v;
             r.url += "?" + query;
             r.parameters.clear();
         }},
    };
    for (const auto& c : cases) {
        HttpRequest r = get(path);
        r.parameters = signedParams("GET", service.url(path), userParams);
        c.spoil(r);
        HttpResponse reply = send(r);
        EXPECT_EQ(reply.status, 401) << c.what;
        EXPECT_EQ(Json::parse(reply.body)["rc"], 401) << c.what;
        EXPECT_FALSE(service.requests().back().signatureValid) << c.what;
    }

    // Checking can be turned off for one path.
    service.setVerifySignature(path, false);
    EXPECT_EQ(send(get(path)).status, 200);
}

TEST_F(LocalServiceTest, MisbehavesPerPathWhenTold) {
    service.setVerifySignatures(false);
    const std::string p = "/nb/orvianta/mdd.php";

    service.setRc(p, 7, "参数错误");
    Json e = Json::parse(send(get(p)).body);
    EXPECT_EQ(e["rc"], 7);
    EXPECT_EQ(e["rm"], "参数错误");
    EXPECT_EQ(e["data"]["list"].size(), 3u);  // the fixture's data stays

    service.clearBehaviours(p);
    service.setStatus(p, 304);
    HttpResponse notModified = send(get(p));
    EXPECT_EQ(notModified.status, 304);
    EXPECT_TRUE(notModified.body.empty());

    service.clearBehaviours(p);
    service.setRawBody(p, "<html>busy</html>", "text/html");
    service.setStatus(p, 500);
    HttpResponse broken = send(get(p));
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body, "<html>busy</html>");

    service.clearBehaviours(p);
    service.setDelay(p, 0.2);
    HttpRequest impatient = get(p);
    impatient.timeoutSeconds = 0.05;
    EXPECT_EQ(errorCode(send(impatient)), code(HttpErrorCode::TimedOut));
    EXPECT_EQ(send(get(p)).status, 200);

    service.clearBehaviours(p);
    service.setCloseConnection(p);
    EXPECT_EQ(errorCode(send(get(p))), code(HttpErrorCode::ConnectionFailure));

    EXPECT_EQ(send(get("/no/such/path")).status, 404);
    EXPECT_EQ(service.requestCount(p), 6u);
}

// Another test's process, started on the port of the parent's service.
ORV_CHILD_CASE(ServersOnTheParentsPortDoNotStart) {
    const int port = std::atoi(std::getenv("ORV_PARENTS_PORT"));
    LocalService other;
    EXPECT_FALSE(other.start(port));
    RangeFiles files;
    EXPECT_FALSE(files.start(port));
}

// A service's port is its own: no server of another process listens there too (the two would
// share its connections, and a test hear another's service). Stopped, the port refuses
// connections, and the service starts on it again.
TEST_F(LocalServiceTest, ItsPortIsItsOwnAndStaysSoWhenStopped) {
    service.setVerifySignatures(false);
    const std::string p = "/nb/orvianta/mdd.php";
    const int port = service.port();
    EXPECT_EQ(runChildCase("ServersOnTheParentsPortDoNotStart", {{"ORV_PARENTS_PORT", std::to_string(port)}}), 0);

    service.stop();
    EXPECT_EQ(errorCode(send(get(p))), code(HttpErrorCode::ConnectionFailure));
    ASSERT_TRUE(service.start(port));
    EXPECT_EQ(send(get(p)).status, 200);
    LocalService second;
    EXPECT_FALSE(second.start(port)) << "two services of one process on one port";
}

}  // namespace
}  // namespace orv::test
