// Every address the local service's sample content gives (pages, pictures, guide packages)
// is one the service itself answers: a person's walk through the demo opens no page that the
// loopback-only network would refuse and leave blank. Every link of the application's own
// scheme it gives opens one of the application's screens: no tile of the demo is dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "app/VXRUrl.h"
#include "app/VXRUrlCenter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Sandbox.h"
#include "platform/kits/ShareKit.h"
#include "platform/net/HttpClient.h"
#include "sdk/service/KSVXAuthUtils.h"
#include "support/LoopTest.h"
#include "support/service/ContentFixtures.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/LoginFixtures.h"
#include "support/service/SamplePages.h"
#include "support/service/SampleService.h"
#include "support/service/WebPages.h"

namespace {

// The reply to `request`, waited for on the main loop (`what` names it when none comes).
orv::HttpResponse sampleServiceReply(orv::HttpRequest request, const std::string& what) {
    orv::HttpResponse answer;
    bool done = false;
    orv::HttpClient::shared().send(std::move(request), [&](const orv::HttpResponse& r) {
        answer = r;
        done = true;
    });
    EXPECT_TRUE(orv::test::LoopTest::spin([&] { return done; })) << what;
    return answer;
}

using orv::Json;

// The texts of the content that start with one of the prefixes.
void collectSampleAddresses(const Json& json, std::set<std::string>& out,
                            const std::vector<std::string>& prefixes = {"http://", "https://"}) {
    if (json.is_string()) {
        const std::string& text = json.get_ref<const std::string&>();
        for (const std::string& prefix : prefixes)
            if (text.rfind(prefix, 0) == 0) out.insert(text);
    } else if (json.is_structured()) {
        for (const auto& value : json) collectSampleAddresses(value, out, prefixes);
    }
}

class SampleContent : public orv::test::LoopTest {
protected:
    void SetUp() override {
        sample.service.setVerifySignatures(false);
        ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    }
    void TearDown() override { sample.service.stop(); }

    orv::HttpResponse get(const std::string& url, std::vector<std::pair<std::string, std::string>> params = {}) {
        orv::HttpRequest request;
        request.url = url;
        request.parameters = std::move(params);
        return sampleServiceReply(std::move(request), url);
    }

    // The texts with the prefixes in every page of every reply of the sample content.
    std::set<std::string> contentAddresses(const std::vector<std::string>& prefixes) {
        std::set<std::string> addresses;
        for (const auto& request : orv::test::sampleContentRequests()) {
            // Every page of the list.
            for (int start = 0;; start += orv::test::kContentMddPageSize) {
                auto params = request.params;
                params.push_back({"start", std::to_string(start)});
                const orv::HttpResponse reply = get(sample.service.url(request.path), params);
                SCOPED_TRACE(request.path);
                EXPECT_EQ(reply.status, 200);
                const Json json = Json::parse(reply.body, nullptr, false);
                EXPECT_TRUE(json.is_object());
                collectSampleAddresses(json, addresses, prefixes);
                const Json* data = json.contains("data") ? &json["data"] : nullptr;
                if (!data || !data->is_object() || data->value("has_more", 0) != 1) break;
            }
        }
        return addresses;
    }

    orv::test::SampleService sample;
};

TEST_F(SampleContent, EveryAddressTheContentGivesIsServedHere) {
    std::set<std::string> addresses = contentAddresses({"http://", "https://"});
    ASSERT_GT(addresses.size(), 100u);
    // The sharing kit's sample account has its picture here too (the program points it there),
    // and the maker's home page, which the about screen opens.
    addresses.insert(sample.service.url(orv::kShareKitSampleAvatarPath));
    addresses.insert(sample.service.url(orv::test::kWebHomePage));
    size_t pages = 0;
    // The guide packages come from the service's own file server, on a port of its own.
    const std::string base = "http://127.0.0.1:";
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        ASSERT_EQ(address.rfind(base, 0), 0u) << "an address off this machine";
        const orv::HttpResponse reply = get(address);
        EXPECT_EQ(reply.status, 200);
        EXPECT_FALSE(reply.body.empty());
        if (reply.headers.value("Content-Type").rfind("text/html", 0) == 0) {
            ++pages;
            EXPECT_NE(reply.body.find("<title>"), std::string::npos);
        }
    }
    // The travel notes, their comments, routes, sales, topics and booking channels.
    EXPECT_GT(pages, 50u);
}

TEST_F(SampleContent, EveryLinkOfTheApplicationInTheContentOpensAScreen) {
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    orv::app::registerAllLayers();
    const std::set<std::string> links = contentAddresses({"orvianta://"});
    // Destinations, places, guides, notes, topics and the places of a destination.
    ASSERT_GT(links.size(), 50u);
    auto center = orv::app::VXRUrlCenter::defaultCenter();
    for (const std::string& link : links)
        EXPECT_NE(center->controllerDataForUrl(orv::app::VXRUrl::URLWithString(link)), nullptr) << link;
}

// A destination has one id wherever the content names it, and no two share one: a want-to-go
// mark, a favourite or a page opened by id is the destination that was shown.
TEST_F(SampleContent, EveryDestinationIdNamesOneDestination) {
    std::map<std::string, std::set<std::string>> names;  // id -> the names given to it
    // The links that name a destination with its name (the destination, its places, guides
    // and notes).
    for (const std::string& link : contentAddresses({"orvianta://"})) {
        const Json query = orv::app::VXRUrl::URLWithString(link).queryDict();
        if (!query.is_object()) continue;
        for (const auto& [idKey, nameKey] : {std::pair{"Id", "title"}, std::pair{"MddId", "title"},
                                              std::pair{"MddID", "MddName"}}) {
            const std::string host = orv::app::VXRUrl::URLWithString(link).host();
            if (idKey == std::string("Id") && host != "mdd") continue;
            if (query.contains(idKey) && query.contains(nameKey))
                names[query[idKey].get<std::string>()].insert(query[nameKey].get<std::string>());
        }
    }
    // The destinations of the lists, and the sample destinations asked for by id.
    std::vector<std::vector<std::pair<std::string, std::string>>> asked = {{{"type", "3"}}, {{"type", "5"}},
                                                                           {{"type", "8"}}};
    asked.push_back({{"type", "7"}, {"ids", std::string(orv::test::kSampleCityId) + "," + orv::test::kSampleCountryId}});
    for (auto params : asked) {
        for (int start = 0;; start += orv::test::kContentMddPageSize) {
            params.push_back({"start", std::to_string(start)});
            const Json json = Json::parse(get(sample.service.url("/nb/orvianta/mdd.php"), params).body, nullptr, false);
            params.pop_back();
            ASSERT_TRUE(json.is_object() && json["data"].contains("list"));
            for (const Json& item : json["data"]["list"]) names[item.value("id", "")].insert(item.value("name", ""));
            if (json["data"].value("has_more", 0) != 1) break;
        }
    }
    ASSERT_GT(names.size(), 30u);
    EXPECT_EQ(names[orv::test::kSampleCountryId], (std::set<std::string>{"日本"}));
    for (const auto& [id, given] : names) {
        std::string all;
        for (const std::string& name : given) all += " " + name;
        EXPECT_EQ(given.size(), 1u) << id << ":" << all;
    }
}

// A note's comment button opens a page of its comments, never a copy of the note: every
// comment page of the content is one, and a note without comments shows the empty state.
TEST_F(SampleContent, ANotesCommentPageShowsItsCommentsOrThatItHasNone) {
    size_t commentPages = 0;
    for (const std::string& address : contentAddresses({"http://"})) {
        if (address.size() < 13 || address.compare(address.size() - 13, 13, "/comment.html") != 0) continue;
        SCOPED_TRACE(address);
        ++commentPages;
        const orv::HttpResponse reply = get(address);
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find("<title>评论</title>"), std::string::npos);
        EXPECT_NE(reply.body.find("class=\"comment\""), std::string::npos);
    }
    EXPECT_GE(commentPages, 7u);

    const Json notes = Json::parse(R"({"list": [
        {"title": "两条评论", "url": "http://m.orvianta.test/note/t1.html",
         "url_comment": "http://m.orvianta.test/note/t1/comment.html", "num_comment": "2"},
        {"title": "没人评论", "url": "http://m.orvianta.test/note/t2.html",
         "url_comment": "http://m.orvianta.test/note/t2/comment.html", "num_comment": "0"}]})");
    orv::test::installSamplePages(sample.service, {&notes});
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::string note = get(sample.service.url("/m/note/t1.html")).body;
    EXPECT_NE(note.find("<title>两条评论</title>"), std::string::npos);
    const std::string two = get(sample.service.url("/m/note/t1/comment.html")).body;
    EXPECT_NE(two.find("<title>评论</title>"), std::string::npos);
    EXPECT_EQ(count(two, "class=\"comment\""), 2u);
    EXPECT_EQ(two.find("id=\"empty\""), std::string::npos);
    const std::string none = get(sample.service.url("/m/note/t2/comment.html")).body;
    EXPECT_NE(none.find("<title>评论</title>"), std::string::npos);
    EXPECT_EQ(count(none, "class=\"comment\""), 0u);
    EXPECT_NE(none.find("还没有评论"), std::string::npos);
}

}  // namespace

namespace {

// The service as a program keeps the accounts registered with it in its data folder: after a
// restart they sign in as before and their tokens are still accepted.
class ServiceAccounts : public orv::test::LoopTest {
protected:
    orv::HttpResponse post(const orv::test::SampleService& at, const std::string& path,
                           orv::sdk::KSVXAuthUtils::ParameterPairs params, const std::string& token = "",
                           const std::string& secret = "") {
        const orv::Bundle& bundle = orv::Bundle::mainBundle();
        const std::string url = at.baseUrl() + path;
        orv::sdk::KSVXAuthUtils::signatureAuthPairs(params, url, true, bundle.infoString(orv::info_keys::kConsumerKey),
                                                    bundle.infoString(orv::info_keys::kConsumerSecret), token, secret);
        orv::HttpRequest request;
        request.method = orv::HttpMethod::Post;
        request.url = url;
        request.parameters = std::move(params);
        return sampleServiceReply(std::move(request), path);
    }
    static Json baseInfo(const orv::HttpResponse& reply) {
        const Json json = Json::parse(reply.body, nullptr, false);
        if (!json.is_object() || json.value("status", 0) != 1) return nullptr;
        return json["data"]["baseinfo"];
    }
    // The login kit's reply: its "info" on a failure, else "bang <n>" from its "extinfo"
    // ("bang -" without one).
    static std::string kitAnswer(const orv::HttpResponse& reply) {
        const Json json = Json::parse(reply.body, nullptr, false);
        if (!json.is_object()) return "no reply: " + reply.body;
        if (json.value("status", 0) != 1) return json.value("info", "");
        const Json* data = json.contains("data") && json["data"].is_object() ? &json["data"] : nullptr;
        if (!data || !data->contains("extinfo") || !(*data)["extinfo"].contains("bang")) return "bang -";
        return "bang " + (*data)["extinfo"]["bang"].dump();
    }
    // A social account's step at the connect path ("t"), with its fields and more.
    orv::HttpResponse connect(const orv::test::SampleService& at, const std::string& step, const std::string& appuid,
                              orv::sdk::KSVXAuthUtils::ParameterPairs more = {}) {
        orv::sdk::KSVXAuthUtils::ParameterPairs params = {{"t", step},           {"origin", "wb"},
                                                          {"appkey", "2047"},    {"appuid", appuid},
                                                          {"token", "wb-token"}, {"expires_in", "1900000000"}};
        params.insert(params.end(), more.begin(), more.end());
        return post(at, "/login/connect.php", std::move(params));
    }
    // The "list" of a content reply, as "id name" lines.
    static std::vector<std::string> listed(const orv::HttpResponse& reply) {
        std::vector<std::string> out;
        const Json json = Json::parse(reply.body, nullptr, false);
        if (!json.is_object() || !json.contains("data") || !json["data"].contains("list")) return {"no list: " + reply.body};
        for (const Json& item : json["data"]["list"]) out.push_back(item.value("id", "") + " " + item.value("name", ""));
        return out;
    }
    const std::string folder = orv::Sandbox::homeDirectory() + "/service-data";
};

TEST_F(ServiceAccounts, RegisteredAccountsAndTheirSessionsOutliveARestart) {
    Json first;
    {
        orv::test::SampleService sample;
        sample.dataFolder = folder;
        ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
        first = baseInfo(post(sample, "/login/regist.php",
                              {{"x_auth_username", "new@orvianta.test"}, {"x_auth_password", "pw"}, {"name", "新人"}}));
        ASSERT_TRUE(first.is_object());
        sample.service.stop();
    }
    orv::test::SampleService again;
    again.dataFolder = folder;
    ASSERT_TRUE(again.start(orv::Bundle::mainBundle()));
    // The session goes on: a request signed with the token is accepted.
    const orv::HttpResponse signedIn = post(again, "/nb/notify/get.php", {{"msg_type", "all"}},
                                            first["oauth_token"].get<std::string>(),
                                            first["oauth_token_secret"].get<std::string>());
    EXPECT_EQ(signedIn.status, 200) << signedIn.body;
    // The account signs in as before, cannot be registered twice, and a new one gets a new uid.
    const Json login = baseInfo(post(again, "/login/login.php",
                                     {{"x_auth_username", "new@orvianta.test"}, {"x_auth_password", "pw"}}));
    ASSERT_TRUE(login.is_object());
    EXPECT_EQ(login["uid"], first["uid"]);
    EXPECT_EQ(login["oauth_token"], first["oauth_token"]);
    EXPECT_EQ(login["uname"], "新人");
    EXPECT_FALSE(baseInfo(post(again, "/login/regist.php",
                               {{"x_auth_username", "new@orvianta.test"}, {"x_auth_password", "other"}}))
                     .is_object());
    const Json second = baseInfo(post(again, "/login/regist.php",
                                      {{"x_auth_username", "next@orvianta.test"}, {"x_auth_password", "pw2"},
                                       {"name", "又一个"}}));
    ASSERT_TRUE(second.is_object());
    EXPECT_NE(second["uid"], first["uid"]);
    again.service.stop();
}

// Registration checks what a service checks, and says why in the words the screens show.
TEST_F(ServiceAccounts, RegistrationTakesANewMailAddressWithAPasswordAndANickName) {
    orv::test::SampleService sample;
    ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    struct Row {
        const char* account;
        const char* password;
        const char* name;
        std::string answer;  // the kit's "info", or "ok"
    };
    const Row rows[] = {
        {"notanemail", "pw", "新人", orv::test::kFixtureNotAMailAddress},
        {"two@at@orvianta.test", "pw", "新人", orv::test::kFixtureNotAMailAddress},
        {"blank space@orvianta.test", "pw", "新人", orv::test::kFixtureNotAMailAddress},
        {"nodomain@orvianta", "pw", "新人", orv::test::kFixtureNotAMailAddress},
        {"@orvianta.test", "pw", "新人", orv::test::kFixtureNotAMailAddress},
        {"nobody@orvianta.test", "", "新人", orv::test::kFixtureRegistrationIncomplete},
        {"nobody@orvianta.test", "pw", "", orv::test::kFixtureRegistrationIncomplete},
        {orv::test::kFixtureAccount, "pw", "新人", orv::test::kFixtureAddressTaken},
        {"newcomer@orvianta.test", "pw", "新人", "ok"},
        {"newcomer@orvianta.test", "other", "又一个", orv::test::kFixtureAddressTaken},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.account);
        const orv::HttpResponse reply = post(
            sample, "/login/regist.php",
            {{"x_auth_username", row.account}, {"x_auth_password", row.password}, {"name", row.name}});
        EXPECT_EQ(baseInfo(reply).is_object() ? "ok" : kitAnswer(reply), row.answer);
    }
    sample.service.stop();
}

// A social account not bound yet and a new address: the service makes the account, binds the
// social account to it and signs it in; after a restart the social account signs in to it at
// once. An address already known must be proved; one that is no address is refused.
TEST_F(ServiceAccounts, ASocialSignInWithANewAddressMakesAnAccountThatOutlivesARestart) {
    const std::string appuid = orv::test::kFixtureSocialNewUid;
    Json made;
    {
        orv::test::SampleService sample;
        sample.dataFolder = folder;
        ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
        EXPECT_EQ(kitAnswer(connect(sample, "vCheck", appuid)), "bang 0");
        EXPECT_EQ(kitAnswer(connect(sample, "vBangCheckMail", appuid, {{"email", "notanemail"}, {"name", "微博用户"}})),
                  orv::test::kFixtureNotAMailAddress);
        EXPECT_EQ(kitAnswer(connect(sample, "vBangCheckMail", appuid,
                                    {{"email", orv::test::kFixtureAccount}, {"name", "微博用户"}})),
                  "bang 0");
        const orv::HttpResponse reply = connect(sample, "vBangCheckMail", appuid,
                                                {{"email", "weibo@orvianta.test"}, {"name", "微博用户"}, {"logo", ""}});
        EXPECT_EQ(kitAnswer(reply), "bang 1");
        made = baseInfo(reply);
        ASSERT_TRUE(made.is_object()) << reply.body;
        EXPECT_EQ(made["uname"], "微博用户");
        // The session is the service's: a request signed with its token is accepted.
        const orv::HttpResponse signedIn = post(sample, "/nb/notify/get.php", {{"msg_type", "all"}},
                                                made["oauth_token"].get<std::string>(),
                                                made["oauth_token_secret"].get<std::string>());
        EXPECT_EQ(signedIn.status, 200) << signedIn.body;
        sample.service.stop();
    }
    orv::test::SampleService again;
    again.dataFolder = folder;
    ASSERT_TRUE(again.start(orv::Bundle::mainBundle()));
    const orv::HttpResponse check = connect(again, "vCheck", appuid);
    EXPECT_EQ(kitAnswer(check), "bang 1");
    EXPECT_EQ(baseInfo(check)["uid"], made["uid"]);
    // The address is taken now, and the account has no password to sign in with.
    EXPECT_EQ(kitAnswer(post(again, "/login/regist.php",
                             {{"x_auth_username", "weibo@orvianta.test"}, {"x_auth_password", "pw"}, {"name", "冒名"}})),
              orv::test::kFixtureAddressTaken);
    for (const char* password : {"", "pw"})
        EXPECT_EQ(kitAnswer(post(again, "/login/login.php",
                                 {{"x_auth_username", "weibo@orvianta.test"}, {"x_auth_password", password}})),
                  orv::test::kFixtureWrongPasswordInfo)
            << password;
    again.service.stop();
}

// The favourite places and the wish lists of the service as a program are kept in its data
// folder, and every destination has an id of its own: the wish for 日本 is 日本.
TEST_F(ServiceAccounts, FavouritesAndWishListsOutliveARestart) {
    const std::string token = orv::test::kFixtureToken, secret = orv::test::kFixtureTokenSecret;
    std::vector<std::string> places, wishes;
    {
        orv::test::SampleService sample;
        sample.dataFolder = folder;
        ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
        for (const auto& [type, id] : {std::pair{"3", "5040"}, std::pair{"10", orv::test::kSampleCountryId}})
            ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", type}, {"act", "1"}, {"ids", id}}, token, secret)
                          .status,
                      200);
        ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", "3"}, {"act", "0"}, {"ids", "5024"}}, token, secret)
                      .status,
                  200);
        places = listed(post(sample, "/nb/orvianta/poi.php", {{"type", "0"}}, token, secret));
        wishes = listed(post(sample, "/nb/orvianta/mdd.php", {{"type", "0"}}, token, secret));
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(places.front(), "5040 慕田峪长城");
        EXPECT_EQ(std::count(places.begin(), places.end(), "5024 故宫博物院"), 0);
        ASSERT_FALSE(wishes.empty());
        EXPECT_EQ(wishes.front(), std::string(orv::test::kSampleCountryId) + " 日本");
        sample.service.stop();
    }
    orv::test::SampleService again;
    again.dataFolder = folder;
    ASSERT_TRUE(again.start(orv::Bundle::mainBundle()));
    EXPECT_EQ(listed(post(again, "/nb/orvianta/poi.php", {{"type", "0"}}, token, secret)), places);
    EXPECT_EQ(listed(post(again, "/nb/orvianta/mdd.php", {{"type", "0"}}, token, secret)), wishes);
    // Without the data folder nothing is kept from one service to the next.
    orv::test::SampleService fresh;
    ASSERT_TRUE(fresh.start(orv::Bundle::mainBundle()));
    EXPECT_NE(listed(post(fresh, "/nb/orvianta/mdd.php", {{"type", "0"}}, token, secret)), wishes);
    fresh.service.stop();
    again.service.stop();
}

// The sample content's favourites and wish list are the sample account's: an account just
// registered, the second fixture account and a request without an account have none of them.
TEST_F(ServiceAccounts, OnlyTheSampleAccountStartsWithTheSampleFavourites) {
    orv::test::SampleService sample;
    ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    const Json made = baseInfo(post(sample, "/login/regist.php",
                                    {{"x_auth_username", "fresh@orvianta.test"}, {"x_auth_password", "pw"}, {"name", "新人"}}));
    ASSERT_TRUE(made.is_object());
    struct Account {
        const char* who;
        std::string token, secret;
        bool sample;
    };
    const Account accounts[] = {
        {"the sample account", orv::test::kFixtureToken, orv::test::kFixtureTokenSecret, true},
        {"the second account", orv::test::kFixtureToken2, orv::test::kFixtureTokenSecret2, false},
        {"a new account", made["oauth_token"].get<std::string>(), made["oauth_token_secret"].get<std::string>(), false},
        {"no account", orv::test::kFixtureDefaultToken, orv::test::kFixtureDefaultTokenSecret, false},
    };
    for (const Account& account : accounts)
        for (const char* path : {"/nb/orvianta/travelnote.php", "/nb/orvianta/sale.php", "/nb/orvianta/mdd.php",
                                 "/nb/orvianta/poi.php"}) {
            SCOPED_TRACE(std::string(account.who) + " " + path);
            const auto list = listed(post(sample, path, {{"type", "0"}}, account.token, account.secret));
            if (account.sample) {
                EXPECT_FALSE(list.empty());
            } else {
                EXPECT_EQ(list, std::vector<std::string>{});
            }
        }
    sample.service.stop();
}

}  // namespace
