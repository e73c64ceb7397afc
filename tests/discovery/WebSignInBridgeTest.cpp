// The web sign-in bridge against the local service's web sign-in interface, on the real
// engine: the site's cookie follows the kit's sign-in, and a sign-out deletes only the cookies
// of the maker's sites.
#include <gtest/gtest.h>

#include <algorithm>
#include "platform/foundation/JsonValue.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "support/LoggedLines.h"
#include "platform/foundation/WebSession.h"
#include "platform/web/EngineWebSession.h"
#include "platform/web/WebTestSupport.h"
#include "sdk/SdkRegistration.h"
#include "sdk/login/WZKH5UserInfoBridge.h"
#include "sdk/login/WZKLoginManager.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"
#include "support/service/WebPages.h"

namespace {

using orv::WebCookie;
using orv::sdk::WZKH5UserInfoBridge;
using orv::sdk::WZKLoginManager;
using orv::webtest::waitFor;

class WebSignInBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::webtest::startEngine());
        orv::sdk::orv_sdk_registerAll();
        logged.emplace();
        session = std::make_shared<orv::EngineWebSession>();
        orv::WebSession::setShared(session);
        auto& bundle = orv::Bundle::mainBundle();
        ASSERT_TRUE(service.start());
        service.addConsumer(bundle.infoString(orv::info_keys::kConsumerKey),
                            bundle.infoString(orv::info_keys::kConsumerSecret));
        service.addToken(bundle.infoString(orv::info_keys::kDefaultToken),
                         bundle.infoString(orv::info_keys::kDefaultTokenSecret));
        orv::test::installLoginFixtures(service);
        orv::test::installWebPages(service);
        bundle.setInfoValue(orv::info_keys::kLoginHost, service.baseUrl());
    }
    void TearDown() override {
        logged.reset();
        orv::WebSession::setShared(nullptr);
    }

    // Waits until the cookie store answers what the predicate wants.
    bool cookiesBecome(const std::function<bool(const std::vector<WebCookie>&)>& wanted) {
        struct Query {
            bool inFlight = false;
            bool met = false;
        };
        auto query = std::make_shared<Query>();
        return waitFor([&] {
            if (!query->met && !query->inFlight) {
                query->inFlight = true;
                session->allCookies([query, wanted](std::vector<WebCookie> cookies) {
                    query->inFlight = false;
                    query->met = query->met || wanted(cookies);
                });
            }
            return query->met;
        });
    }
    static const WebCookie* find(const std::vector<WebCookie>& cookies, const std::string& name) {
        auto it = std::find_if(cookies.begin(), cookies.end(), [&](const WebCookie& c) { return c.name == name; });
        return it == cookies.end() ? nullptr : &*it;
    }
    // A page of the service that sets a cookie for whichever host it was asked on.
    void cookiePage(const std::string& path, const std::string& cookie) {
        service.setVerifySignature(path, false);
        service.on("GET", path, [cookie](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
            reply.contentType = "text/html";
            reply.headers.push_back({"Set-Cookie", cookie + "; Path=/"});
            reply.body = "<html></html>";
        });
    }

    orv::test::LocalService service;
    std::shared_ptr<orv::EngineWebSession> session;
    std::optional<orv::test::LoggedLines> logged;
};

TEST_F(WebSignInBridge, SignInSetsTheSitesCookieAndSignOutDeletesOnlyTheSitesCookies) {
    auto& bundle = orv::Bundle::mainBundle();
    WZKLoginManager::startWithXAuthConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey),
                                               bundle.infoString(orv::info_keys::kConsumerSecret));
    WZKLoginManager::setXAuthDefaultToken(bundle.infoString(orv::info_keys::kDefaultToken),
                                          bundle.infoString(orv::info_keys::kDefaultTokenSecret));
    ASSERT_TRUE(waitFor([] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }));
    ASSERT_FALSE(WZKLoginManager::sharedInstance()->hasLogin());

    // A cookie of the site that its sign-out page does not clear, and one of another site
    // (another host of this machine).
    cookiePage("/h5/pref", "site_pref=1");
    cookiePage("/h5/elsewhere", "elsewhere=1");
    auto other = session->makeHiddenPage(nullptr);
    ASSERT_TRUE(other);
    other->loadRequest(service.url("/h5/pref"));
    ASSERT_TRUE(cookiesBecome([](const auto& c) { return find(c, "site_pref") != nullptr; }));
    other->loadRequest("http://localhost:" + std::to_string(service.port()) + "/h5/elsewhere");
    ASSERT_TRUE(cookiesBecome([](const auto& c) { return find(c, "elsewhere") != nullptr; }));

    // Signing in signs the site's pages in: the site's cookie holds the user's token.
    bool signedIn = false;
    ASSERT_TRUE(WZKLoginManager::sharedInstance()->loginWithKSVAccount(
        orv::test::kFixtureAccount, orv::test::kFixturePassword,
        [&](bool ok, const orv::Json*, const orv::Json*, const orv::ErrorPtr&) { signedIn = ok; }));
    ASSERT_TRUE(waitFor([&] { return signedIn; }));
    ASSERT_TRUE(cookiesBecome([](const auto& c) {
        const WebCookie* session = find(c, orv::test::kWebSessionCookie);
        return session && session->value == orv::test::kFixtureToken && session->domain == "127.0.0.1";
    }));
    const auto signInRequest = service.lastRequest(orv::test::kWebSessionLogin);
    EXPECT_EQ(signInRequest.param("oauth_token"), orv::test::kFixtureToken);
    EXPECT_EQ(signInRequest.param("x_auth_mode"), "client_auth");

    // Signing out deletes the site's cookies and signs out with the default token; the other
    // site's cookie stays.
    EXPECT_EQ(WZKLoginManager::sharedInstance()->logout(), nullptr);
    ASSERT_TRUE(waitFor([&] { return service.requestCount(orv::test::kWebSessionLogout) == 1; }));
    ASSERT_TRUE(cookiesBecome([](const auto& c) {
        return !find(c, orv::test::kWebSessionCookie) && !find(c, "site_pref") && find(c, "elsewhere");
    }));
    EXPECT_EQ(service.lastRequest(orv::test::kWebSessionLogout).param("oauth_token"),
              orv::test::kFixtureDefaultToken);

    // The callbacks hear the end of their own load; no signed URL reaches the log.
    struct Ended {
        bool called = false, ok = false;
        std::string url;
    } ended;
    WZKH5UserInfoBridge::sharedInstance()->cleanH5UserCookie([&](bool ok, const std::string& url) {
        ended = {true, ok, url};
    });
    ASSERT_TRUE(waitFor([&] { return ended.called; }));
    EXPECT_TRUE(ended.ok);
    EXPECT_EQ(ended.url.rfind(WZKH5UserInfoBridge::logoutURL() + "?", 0), 0u) << ended.url;
    const std::string said = logged->text();
    EXPECT_EQ(said.find("session.php/login?"), std::string::npos) << said;
    EXPECT_EQ(said.find("session.php/logout?"), std::string::npos) << said;
}

}  // namespace
