// Every address the local service's sample content gives (pages, pictures, guide packages)
// is one the service itself answers: a person's walk through the demo opens no page that the
// loopback-only network would refuse and leave blank. Every link of the application's own
// scheme it gives opens one of the application's screens: no tile of the demo is dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "app/VXRUrl.h"
#include "app/VXRUrlCenter.h"
#include "destinations/search/VXRSearchViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/kits/ShareKit.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "sdk/service/KSVXAuthUtils.h"
#include "store/items/DiscoveryItems.h"
#include "support/LoopTest.h"
#include "support/service/CommentFixtures.h"
#include "support/service/ContentFixtures.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"
#include "support/service/NotePages.h"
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

// A file of the sample content as it lies in the data folder.
Json readSampleData(const std::string& name) {
    std::ifstream in(orv::test::serviceDataDirectory() + "/" + name);
    return Json::parse(in, nullptr, false);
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
    ASSERT_GT(links.size(), 25u);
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
    std::vector<std::vector<std::pair<std::string, std::string>>> asked = {
        {{"type", "1"}}, {{"type", "2"}}, {{"type", "3"}}, {{"type", "5"}}, {{"type", "8"}}};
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
// What the sample content says agrees with itself, and with today where a screen reads it
// against today: a person meets it as a service, not as faults of the application.
TEST_F(SampleContent, TheContentAgreesWithItselfAndWithToday) {
    auto listOf = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
        const Json json = Json::parse(get(sample.service.url(path), std::move(params)).body, nullptr, false);
        return json.is_object() && json.contains("data") && json["data"].contains("list") ? json["data"]["list"]
                                                                                           : Json::array();
    };
    // Every page of a list.
    auto wholeList = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
        Json all = Json::array();
        for (int start = 0; start < 1000;) {
            auto asked = params;
            asked.push_back({"start", std::to_string(start)});
            const Json page = listOf(path, asked);
            if (page.empty()) break;
            for (const Json& item : page) all.push_back(item);
            start += static_cast<int>(page.size());
        }
        return all;
    };

    // Every sale row names a type of the sale type table, and the home's cards price each sale
    // as its list does.
    std::map<std::string, std::string> prices;
    for (const char* type : {"0", "1"})
        for (const Json& sale : listOf("/nb/orvianta/sale.php", {{"type", type}})) {
            EXPECT_TRUE(orv::store::SaleItem::typeName(sale.value("type", ""))) << sale.dump();
            prices[sale.value("id", "")] = sale.value("price_current", "");
        }
    size_t cards = 0;
    for (const Json& group : listOf("/nb/orvianta/recommend_group.php", {}))
        for (const Json& card : group.value("items", Json::array())) {
            const std::string url = card.value("url", "");
            const std::string prefix = "orvianta://sale?Id=";
            if (url.rfind(prefix, 0) != 0 || card.value("subtitle", "").find("￥") == std::string::npos) continue;
            ++cards;
            const std::string price = prices[url.substr(prefix.size())];
            EXPECT_FALSE(price.empty()) << url;
            EXPECT_NE(card.value("subtitle", "").find("￥" + price), std::string::npos) << card.dump();
        }
    EXPECT_GE(cards, 3u);

    // A destination's sights tile counts the sights its list holds, 东京's among them.
    for (const auto& [mdd, sights] : std::vector<std::pair<std::string, size_t>>{
             {"10065", 13}, {"10198", 6}, {"10099", 2}, {"10208", 1}}) {
        SCOPED_TRACE(mdd);
        EXPECT_EQ(wholeList("/nb/orvianta/poi.php", {{"type", "2"}, {"mddid", mdd}, {"type_id", "3"}}).size(), sights);
        const Json found = listOf("/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", mdd}});
        ASSERT_EQ(found.size(), 1u);
        for (const Json& tile : found[0]["modules_poi"]) {
            // (北京's own tiles are the place types, without a count.)
            if (tile.value("url", "").find("poiType=3") != std::string::npos && !tile.value("subtitle", "").empty()) {
                EXPECT_EQ(tile.value("subtitle", ""), std::to_string(sights) + "个景点");
            }
        }
    }

    // A destination's notes are its own, as many as its notes tile says.
    for (const auto& [mdd, name] : std::vector<std::pair<std::string, std::string>>{{"10065", "北京"}, {"10183", "日本"}}) {
        SCOPED_TRACE(name);
        const Json notes = wholeList("/nb/orvianta/travelnote.php", {{"type", "1"}, {"mddid", mdd}});
        for (const Json& note : notes) EXPECT_EQ(note.value("mddname", ""), name) << note.value("title", "");
        const Json found = listOf("/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", mdd}});
        ASSERT_EQ(found.size(), 1u);
        size_t tiles = 0;
        for (const Json& tile : found[0]["modules_else"]) {
            if (tile.value("title", "") != "游记") continue;
            ++tiles;
            EXPECT_EQ(tile.value("subtitle_prefix", ""), std::to_string(notes.size()));
        }
        EXPECT_EQ(tiles, 1u);
    }

    // The note of the day is today's, and no note is a day's before it was written.
    const Json recommended = listOf("/nb/orvianta/travelnote.php", {{"type", "4"}});
    ASSERT_FALSE(recommended.empty());
    EXPECT_EQ(orv::test::sampleDay(0), orv::DateFormatter("yyyy-MM-dd").stringFromDate(
                                           std::stod(recommended[0].value("using_date", "0"))));
    for (const Json& note : recommended)
        EXPECT_GE(std::stoll(note.value("using_date", "0")), std::stoll(note.value("ctime", "0"))) << note.value("title", "");

    // Every day the content gives (a note's, a guide's, a comment's, a note's page's) is of the
    // fifteen months up to today: the content's days move with today's, and none lies ahead.
    const std::string today = orv::test::sampleDay(0), longAgo = orv::test::sampleDay(-456);
    auto dayOf = [](const std::string& seconds) { return orv::DateFormatter("yyyy-MM-dd").stringFromDate(std::stod(seconds)); };
    std::vector<std::pair<std::string, std::string>> days;  // what, its day
    std::map<std::string, std::vector<Json>> notesById;      // every copy of each note
    for (const auto& params : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"type", "1"}, {"mddid", "10065"}}, {{"type", "1"}, {"mddid", "10183"}}, {{"type", "2"}}, {{"type", "4"}}})
        for (const Json& note : wholeList("/nb/orvianta/travelnote.php", params)) {
            days.push_back({note.value("title", ""), dayOf(note.value("ctime", "0"))});
            notesById[note.value("id", "")].push_back(note);
        }
    for (const char* type : {"1", "2", "3", "4"})
        for (const Json& book : wholeList("/nb/orvianta/book.php", {{"type", type}}))
            days.push_back({"guide " + book.value("title", ""), dayOf(book.value("utime", "0"))});
    for (const char* place : {orv::test::kCommentedPlace, "8301"})
        for (const Json& comment : wholeList("/nb/orvianta/poi_comment.php", {{"poi_id", place}})) {
            const std::string text = comment.value("ctime", "");
            const size_t at = text.find_first_of("0123456789");
            days.push_back({"comment " + comment.value("comment", ""), at == std::string::npos ? "" : text.substr(at, 10)});
        }
    ASSERT_GT(days.size(), 60u);
    for (const auto& [what, day] : days) {
        EXPECT_LE(day, today) << what;
        EXPECT_GE(day, longAgo) << what;
    }
    ASSERT_FALSE(notesById["30003"].empty());
    const Json& listed = notesById["30003"].front();
    EXPECT_NE(get(listed.value("url", "")).body.find(dayOf(listed.value("ctime", "0"))), std::string::npos)
        << "the page's day is the note's";

    // A note is one record wherever it is given, by id too (as the favourite notes ask for it):
    // one day, one count of visits and of comments, one cover, banner and big picture.
    ASSERT_GT(notesById.size(), 20u);
    for (auto& [id, copies] : notesById) {
        for (const Json& found : listOf("/nb/orvianta/travelnote.php", {{"type", "2"}, {"ids", id}})) copies.push_back(found);
        SCOPED_TRACE(id);
        ASSERT_GT(copies.size(), 1u);
        for (const Json& copy : copies)
            for (const char* key : {"ctime", "num_visit", "num_comment", "cover", "img_banner", "img_big"})
                EXPECT_EQ(copy.value(key, ""), copies.front().value(key, "")) << key;
    }
    // Its cover, banner and big picture show one scene, each at its size: the near ridge (a
    // tenth in from the left, four fifths down) has one colour in all three.
    auto ridge = [&](const std::string& url) -> uint32_t {
        auto image = orv::UIImage::imageWithData(get(url).body);
        if (!image) return 0;
        auto view = std::make_shared<orv::UIImageView>(image);
        view->setFrame(orv::Rect{{0, 0}, image->size()});
        const auto drawn = orv::renderView(*view, 1.0);
        return drawn ? drawn->rgbAt(drawn->width / 10, drawn->height * 4 / 5) : 0;
    };
    const Json& snow = notesById[orv::test::kNoteWithComments].front();
    const uint32_t cover = ridge(snow.value("cover", ""));
    ASSERT_NE(cover, 0u);
    for (const char* key : {"img_banner", "img_big"}) {
        const uint32_t other = ridge(snow.value(key, ""));
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int(other >> shift & 0xFF), int(cover >> shift & 0xFF), 12) << key;
    }

    // The weather starts today.
    const Json weather = listOf("/nb/public/weather.php", {{"type", "1"}, {"mddid", "10065"}});
    ASSERT_FALSE(weather.empty());
    EXPECT_EQ(weather[0].value("date", ""), orv::test::sampleDay(0));
    EXPECT_EQ(weather[0].value("week", ""), orv::test::sampleDay(0, "EEE"));

    // The next note's page is that note's, and leads back, not to itself.
    const std::string next = get(sample.service.url(orv::test::notePagePath(orv::test::kNoteCoverOnly))).body;
    const std::string first = get(sample.service.url(orv::test::notePagePath(orv::test::kNoteWithComments))).body;
    EXPECT_NE(first.find("31002.html"), std::string::npos);
    EXPECT_EQ(next.find("31002.html"), std::string::npos);
    EXPECT_NE(next.find("31001.html"), std::string::npos);
    EXPECT_EQ(next.find("红墙在雪光里"), std::string::npos);

    // A booking proposes a departure after today, at the sale's own price.
    const std::string salePage = get(sample.service.url(orv::test::salePagePath(orv::test::kSaleByUrl))).body;
    EXPECT_NE(salePage.find("入住日期：" + orv::test::sampleDay(14)), std::string::npos);
    EXPECT_NE(salePage.find("¥" + prices[orv::test::kSaleByUrl] + " 起"), std::string::npos);

    // A place promises the comments its list holds.
    const Json place = listOf("/nb/orvianta/poi.php", {{"type", "1"}, {"ids", orv::test::kCommentedPlace}});
    ASSERT_EQ(place.size(), 1u);
    EXPECT_EQ(place[0].value("num_comment", ""),
              std::to_string(wholeList("/nb/orvianta/poi_comment.php", {{"poi_id", orv::test::kCommentedPlace}}).size()));
}

// The search tab's built-in hot destinations, which it shows until the service's hot list
// comes, open what they name: each id is the destination of that name in the service's
// answer, one with a picture and something to open.
TEST_F(SampleContent, TheSearchTabsBuiltInHotDestinationsAreWhatTheyName) {
    const auto builtIn = orv::destinations::VXRSearchViewController::defaultHotMddData();
    ASSERT_EQ(builtIn.size(), 9u);
    for (const Json& hot : builtIn) {
        const std::string id = hot.value("id", ""), name = hot.value("name", "");
        SCOPED_TRACE(id + " " + name);
        const Json json = Json::parse(get(sample.service.url("/nb/orvianta/mdd.php"), {{"type", "7"}, {"ids", id}}).body,
                                      nullptr, false);
        ASSERT_TRUE(json.is_object() && json["data"].contains("list"));
        const Json& found = json["data"]["list"];
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].value("id", ""), id);
        EXPECT_EQ(found[0].value("name", ""), name);
        EXPECT_EQ(get(found[0].value("img", "")).status, 200);
        size_t tiles = 0;
        for (const char* key : {"modules_poi", "modules_else", "modules_mdd"}) tiles += found[0].value(key, Json::array()).size();
        EXPECT_GT(tiles, 0u) << "nothing to open";
    }
}

// Every count the sample content shows promises what its list holds, for every destination and
// place: a place tile opens as many places as it counts (a tile of an empty list is not
// shown), a place's comments and photos are as many as its row and its page say, and a
// continent of the search tab counts the destinations it opens.
TEST_F(SampleContent, EveryCountPromisesWhatItsListHolds) {
    auto wholeList = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
        Json all = Json::array();
        for (int start = 0; start < 1000;) {
            auto asked = params;
            asked.push_back({"start", std::to_string(start)});
            const Json json = Json::parse(get(sample.service.url(path), asked).body, nullptr, false);
            const bool listed = json.is_object() && json.contains("data") && json["data"].contains("list");
            EXPECT_TRUE(listed) << path;
            if (!listed || json["data"]["list"].empty()) break;
            for (const Json& item : json["data"]["list"]) all.push_back(item);
            start += static_cast<int>(json["data"]["list"].size());
            if (json["data"].value("has_more", 0) != 1) break;
        }
        return all;
    };
    auto linkParam = [](const std::string& link, const std::string& name) {
        const Json query = orv::app::VXRUrl::URLWithString(link).queryDict();
        return query.is_object() && query.contains(name) ? query[name].get<std::string>() : std::string();
    };

    // Every destination of every list, and the sample ones by id.
    std::map<std::string, Json> destinations;
    for (const char* type : {"0", "1", "2", "3", "5", "6", "8"})
        for (const Json& mdd : wholeList("/nb/orvianta/mdd.php", {{"type", type}})) destinations[mdd.value("id", "")] = mdd;
    for (const Json& mdd : wholeList("/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", "10065,10183"}}))
        destinations[mdd.value("id", "")] = mdd;
    ASSERT_GT(destinations.size(), 30u);
    std::map<std::string, std::string> counted;  // destination -> its sights tile's subtitle
    for (const auto& [id, mdd] : destinations) {
        for (const Json& tile : mdd.value("modules_poi", Json::array())) {
            const std::string url = tile.value("url", "");
            if (url.rfind("orvianta://pois?", 0) != 0) continue;
            SCOPED_TRACE(id + " " + url);
            const size_t places = wholeList("/nb/orvianta/poi.php", {{"type", "2"},
                                                                     {"mddid", linkParam(url, "MddID")},
                                                                     {"type_id", linkParam(url, "poiType")}})
                                      .size();
            EXPECT_GT(places, 0u) << "a tile that opens an empty list";
            const std::string subtitle = tile.value("subtitle", "");
            if (!subtitle.empty() && std::isdigit(static_cast<unsigned char>(subtitle[0]))) {
                EXPECT_EQ(std::stoul(subtitle), places) << subtitle;
            }
            if (linkParam(url, "poiType") == "3") counted[id] = subtitle;
        }
    }
    EXPECT_EQ(counted["10065"], "");  // 北京's own tiles are the place types
    EXPECT_EQ(counted["10198"], "6个景点");
    EXPECT_EQ(counted["10099"], "2个景点");
    EXPECT_EQ(counted.count("10035"), 0u) << "成都 has no sights here";

    // Every place of every destination's lists and of the content: its row, its page, its
    // comments and its photos agree.
    std::map<std::string, Json> rows;
    for (const auto& [id, mdd] : destinations)
        for (const char* type : {"1", "2", "3", "4", "5"})
            for (const Json& row : wholeList("/nb/orvianta/poi.php", {{"type", "2"}, {"mddid", id}, {"type_id", type}}))
                rows[row.value("id", "")] = row;
    const Json content = readSampleData("content/lists.json");
    ASSERT_TRUE(content.is_object());
    for (const auto& list : content["/nb/orvianta/poi.php"]["lists"])
        for (const Json& row : list) rows.emplace(row.value("id", ""), row);
    ASSERT_GT(rows.size(), 25u);
    size_t uncommented = 0;
    for (const auto& [id, row] : rows) {
        SCOPED_TRACE(id + " " + row.value("name", ""));
        const Json found = wholeList("/nb/orvianta/poi.php", {{"type", "1"}, {"ids", id}});
        ASSERT_EQ(found.size(), 1u);
        const Json& page = found[0];
        EXPECT_EQ(row.value("num_comment", "0"), page.value("num_comment", "0"));
        const Json comments = wholeList("/nb/orvianta/poi_comment.php", {{"poi_id", id}});
        EXPECT_EQ(page.value("num_comment", "0"), std::to_string(comments.size()));
        for (const Json& comment : comments) EXPECT_EQ(comment.value("poi_id", ""), id);
        EXPECT_EQ(page.value("num_photo", "0"),
                  std::to_string(wholeList("/nb/orvianta/poi_image.php", {{"poi_id", id}}).size()));
        uncommented += comments.empty() ? 1 : 0;
    }
    EXPECT_GE(uncommented, 2u);  // 颐和园 and 圆明园: the empty state

    // The continents of the search tab.
    const Json areas = readSampleData("search/areas.json");
    ASSERT_TRUE(areas.is_array());
    std::string ids;
    for (const Json& area : areas) ids += (ids.empty() ? "" : ",") + area.value("id", "");
    const Json found = wholeList("/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", ids}});
    ASSERT_EQ(found.size(), areas.size());
    for (const Json& area : found) {
        SCOPED_TRACE(area.value("name", ""));
        EXPECT_EQ(area.value("num_mdd", ""),
                  std::to_string(wholeList("/nb/orvianta/mdd.php", {{"type", "6"}, {"mddid", area.value("id", "")}}).size()));
    }
}

// What a screen of the sample content promises is what it opens: a destination's tile opens a
// page about what the tile says (or a list that holds it), every dated list runs newest first,
// every travel note has a page of its own text and one title wherever it is named, a sale books
// what it offers and leads to other sales, and no two cities or places share one figure.
TEST_F(SampleContent, WhatEachScreenPromisesIsWhatItOpens) {
    auto json = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
        return Json::parse(get(sample.service.url(path), std::move(params)).body, nullptr, false);
    };
    auto wholeList = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
        Json all = Json::array();
        for (int start = 0; start < 1000;) {
            auto asked = params;
            asked.push_back({"start", std::to_string(start)});
            const Json answer = json(path, asked);
            if (!answer.is_object() || !answer["data"].contains("list") || answer["data"]["list"].empty()) break;
            for (const Json& item : answer["data"]["list"]) all.push_back(item);
            start += static_cast<int>(answer["data"]["list"].size());
            if (answer["data"].value("has_more", 0) != 1) break;
        }
        return all;
    };
    auto titleOf = [](const std::string& html) {
        const size_t from = html.find("<title>"), to = html.find("</title>");
        return from == std::string::npos || to == std::string::npos ? std::string() : html.substr(from + 7, to - from - 7);
    };
    auto numeric = [](const Json& item, const char* key) { return std::stoll(item.value(key, "0")); };
    const std::string site = get(sample.service.url(orv::test::kWebSitePage)).body;

    // Every destination's other tiles: a page titled after the tile (a route names its
    // destination too), never the site's page, no two tiles one page; a guide tile opens guides.
    std::map<std::string, Json> destinations;
    for (const char* type : {"0", "1", "2", "3", "5", "6", "8"})
        for (const Json& mdd : wholeList("/nb/orvianta/mdd.php", {{"type", type}})) destinations[mdd.value("id", "")] = mdd;
    for (const Json& mdd : wholeList("/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", "10065,10183"}}))
        destinations[mdd.value("id", "")] = mdd;
    std::map<std::string, std::string> pages;  // page -> the tile that opens it
    size_t tiles = 0;
    for (const auto& [id, mdd] : destinations)
        for (const Json& tile : mdd.value("modules_else", Json::array())) {
            const std::string url = tile.value("url", ""), name = mdd.value("name", "");
            const std::string says = tile.value("subtitle_prefix", "") + tile.value("subtitle", "");
            SCOPED_TRACE(name + " " + tile.value("title", "") + " " + url);
            ++tiles;
            if (url.rfind("orvianta://notes?", 0) == 0) continue;  // counted above
            if (url.rfind("orvianta://mddbooks?", 0) == 0) {
                EXPECT_FALSE(wholeList("/nb/orvianta/book.php", {{"type", "3"}, {"mddid", id}}).empty());
                continue;
            }
            const orv::HttpResponse page = get(url);
            ASSERT_EQ(page.status, 200);
            EXPECT_NE(page.body, site);
            EXPECT_NE(titleOf(page.body).find(says), std::string::npos) << titleOf(page.body);
            if (tile.value("title", "") == "行程推荐") {
                EXPECT_NE(titleOf(page.body).find(name), std::string::npos);
            }
            const auto [at, added] = pages.emplace(url, id + " " + tile.value("title", ""));
            EXPECT_TRUE(added || at->second == id + " " + tile.value("title", "")) << at->second;
        }
    EXPECT_GT(tiles, 35u);
    std::set<std::string> bodies;
    for (const auto& [url, tile] : pages) EXPECT_TRUE(bodies.insert(get(url).body).second) << tile << " shares its page";

    // The dated lists run newest first: every list of notes, the comments of 故宫 and of 浅草寺,
    // the topics; and the topics are of this year.
    std::vector<std::pair<std::string, Json>> notes;  // every list of notes
    for (const char* type : {"2", "4"})
        notes.push_back({std::string("type ") + type, wholeList("/nb/orvianta/travelnote.php", {{"type", type}})});
    for (const char* mdd : {"10065", "10183"})
        notes.push_back({std::string("mdd ") + mdd, wholeList("/nb/orvianta/travelnote.php", {{"type", "1"}, {"mddid", mdd}})});
    for (const auto& [list, items] : notes) {
        SCOPED_TRACE(list);
        ASSERT_FALSE(items.empty());
        for (size_t i = 1; i < items.size(); ++i) EXPECT_GE(numeric(items[i - 1], "ctime"), numeric(items[i], "ctime")) << i;
    }
    for (const char* place : {orv::test::kCommentedPlace, "8301"}) {
        const Json comments = wholeList("/nb/orvianta/poi_comment.php", {{"poi_id", place}});
        ASSERT_GT(comments.size(), 1u) << place;
        auto day = [](const Json& c) {
            std::string t = c.value("ctime", "");
            t.erase(std::remove_if(t.begin(), t.end(), [](char ch) { return ch == '"' || std::isspace(static_cast<unsigned char>(ch)); }),
                    t.end());
            return t;
        };
        for (size_t i = 1; i < comments.size(); ++i) EXPECT_GE(day(comments[i - 1]), day(comments[i])) << place << " " << i;
    }
    const Json topics = wholeList("/nb/orvianta/theme.php", {{"type", "1"}});
    ASSERT_GE(topics.size(), 2u);
    const long long now = static_cast<long long>(orv::Clock::now());
    for (size_t i = 0; i < topics.size(); ++i) {
        EXPECT_GT(numeric(topics[i], "publish_time"), now - 365LL * 86400) << topics[i].value("title", "");
        if (i > 0) {
            EXPECT_GE(numeric(topics[i - 1], "publish_time"), numeric(topics[i], "publish_time"));
        }
    }
    // The snow topic goes through the ten destinations its subtitle promises.
    const std::string snow = get(topics[0].value("url", "")).body;
    EXPECT_EQ(topics[0].value("subtitle", ""), "十个银装素裹的目的地");
    EXPECT_NE(snow.find("10. "), std::string::npos);
    EXPECT_EQ(snow.find("11. "), std::string::npos);

    // One title per note wherever it is named (its lists, its page, the home's cards), one note
    // per title, and a page of its own text: none is another's, none the bare sample page.
    std::map<std::string, std::set<std::string>> titles;  // id -> titles
    std::map<std::string, std::string> urls;               // id -> page
    for (const auto& [list, items] : notes)
        for (const Json& note : items) {
            titles[note.value("id", "")].insert(note.value("title", ""));
            urls[note.value("id", "")] = note.value("url", "");
        }
    for (const Json& group : wholeList("/nb/orvianta/recommend_group.php", {}))
        for (const Json& card : group.value("items", Json::array())) {
            const std::string prefix = "orvianta://travelnote?Id=";
            if (card.value("url", "").rfind(prefix, 0) == 0)
                titles[card.value("url", "").substr(prefix.size())].insert(card.value("title", ""));
        }
    ASSERT_GT(urls.size(), 20u);
    std::map<std::string, std::string> ids;      // title -> id
    std::map<std::string, std::string> written;  // the page's text -> id
    for (const auto& [id, url] : urls) {
        SCOPED_TRACE(id);
        for (const Json& found : wholeList("/nb/orvianta/travelnote.php", {{"type", "2"}, {"ids", id}}))
            titles[id].insert(found.value("title", ""));
        const std::string page = get(url).body;
        titles[id].insert(titleOf(page));
        EXPECT_EQ(titles[id].size(), 1u) << *titles[id].begin() << " / " << *titles[id].rbegin();
        const auto [other, single] = ids.emplace(*titles[id].begin(), id);
        EXPECT_TRUE(single) << "the title of " << other->second;
        std::string text = page;
        for (size_t at; (at = text.find(titleOf(page))) != std::string::npos;) text.erase(at, titleOf(page).size());
        EXPECT_TRUE(written.emplace(text, id).second) << "the page of " << written[text];
        EXPECT_NE(page.find("<p>"), std::string::npos) << "no text of its own";
        EXPECT_EQ(page.find("Orvianta 移动版"), std::string::npos);
    }

    // A sale's page shows its card's picture; its booking page the order its form offers;
    // "更多特价" the other sales.
    const Json sales = wholeList("/nb/orvianta/sale.php", {{"type", "1"}});
    ASSERT_GE(sales.size(), 3u);
    for (const Json& sale : sales) {
        const std::string id = sale.value("id", "");
        SCOPED_TRACE(id);
        const std::string page = get(sale.value("url", "")).body;
        EXPECT_EQ(titleOf(page), sale.value("title", ""));
        EXPECT_NE(page.find("src=\"" + sale.value("img", "") + "\""), std::string::npos);
        const std::string more = get(sample.service.url(orv::test::saleMorePagePath(id))).body;
        EXPECT_NE(page.find(orv::test::saleMorePagePath(id)), std::string::npos);
        for (const Json& other : sales)
            EXPECT_EQ(more.find("href=\"" + orv::test::salePagePath(other.value("id", "")) + "\"") != std::string::npos,
                      other.value("id", "") != id)
                << other.value("id", "");
    }
    const std::string booking = get(sample.service.url(orv::test::saleBuyPagePath(orv::test::kSaleByUrl))).body;
    for (const std::string& part : {"入住日期：" + orv::test::sampleDay(14), "离店日期：" + orv::test::sampleDay(17),
                                     std::string("2 成人"), std::string("合计：¥2580")})
        EXPECT_NE(booking.find(part), std::string::npos) << part;
    const std::string salePage = get(sample.service.url(orv::test::salePagePath(orv::test::kSaleByUrl))).body;
    EXPECT_NE(salePage.find("离店日期：" + orv::test::sampleDay(17)), std::string::npos);

    // Each city its own weather, each place its own count of visitors.
    auto weather = [&](const char* mdd) {
        const Json days = json("/nb/public/weather.php", {{"type", "1"}, {"mddid", mdd}})["data"]["list"];
        return days.empty() ? std::string() : days[0].value("low", "") + " " + days[0].value("high", "") + " " + days[0].value("desc", "");
    };
    EXPECT_EQ(weather("10065"), "-8 2 晴");
    std::set<std::string> climates;
    for (const char* mdd : {"10065", "10198", "10030", "11045", "10186"}) EXPECT_TRUE(climates.insert(weather(mdd)).second) << mdd;
    std::set<std::string> visitors;
    for (const char* place : {orv::test::kCommentedPlace, "8301", "5040", "5025"}) {
        const std::string total = json("/nb/orvianta/poi_viewed.php", {{"poi_id", place}})["data"].value("total", "");
        EXPECT_TRUE(visitors.insert(total).second) << place << " " << total;
    }
    EXPECT_EQ(visitors.count("12873"), 1u);
}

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

// The content itself is nobody's: without the accounts' favourites (a model test's service, or
// the program before they are installed) only a favourites list says its items are favourites;
// an item asked for by its id, or in any other list, carries no flag.
TEST(SampleContentFlags, OnlyTheFavouritesListsFlagTheirItems) {
    orv::test::LocalService service;
    service.setVerifySignatures(false);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(orv::test::installContentFixtures(service));
    std::vector<orv::test::ContentRequest> asks = orv::test::sampleContentRequests();
    asks.push_back({"/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", "10065,10198"}}});
    asks.push_back({"/nb/orvianta/poi.php", {{"type", "1"}, {"ids", "5024,6101,7201"}}});
    asks.push_back({"/nb/orvianta/travelnote.php", {{"type", "2"}, {"ids", "30013"}}});
    asks.push_back({"/nb/orvianta/sale.php", {{"type", "2"}, {"ids", "9001,9003"}}});
    std::set<std::string> flagged;
    for (const auto& ask : asks) {
        orv::HttpRequest request;
        request.url = service.url(ask.path);
        request.parameters = ask.params;
        const Json json = Json::parse(sampleServiceReply(std::move(request), ask.path).body, nullptr, false);
        if (!json.is_object() || !json.contains("data") || !json["data"].is_object() || !json["data"].contains("list"))
            continue;
        std::string asked = ask.path;
        for (const auto& [key, value] : ask.params) asked += " " + key + "=" + value;
        for (const Json& item : json["data"]["list"])
            if (item.is_object() && item.value("favorite_status", "") == "1") flagged.insert(asked);
    }
    EXPECT_EQ(flagged, (std::set<std::string>{"/nb/orvianta/mdd.php type=0", "/nb/orvianta/poi.php type=0",
                                              "/nb/orvianta/sale.php type=0", "/nb/orvianta/travelnote.php type=0"}));
    service.stop();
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
    struct Account {
        const char* who;
        std::string token, secret;
    };
    // An account registered with the service just now.
    Account registeredAccount(const orv::test::SampleService& at) {
        const Json made = baseInfo(post(at, "/login/regist.php",
                                        {{"x_auth_username", "fresh@orvianta.test"}, {"x_auth_password", "pw"}, {"name", "新人"}}));
        EXPECT_TRUE(made.is_object());
        if (!made.is_object()) return {"a new account", "", ""};
        return {"a new account", made["oauth_token"].get<std::string>(), made["oauth_token_secret"].get<std::string>()};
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
        EXPECT_EQ(made.value("uname", ""), "微博用户");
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

// The favourite places, travel notes and sales and the wish lists of the service as a program
// are kept in its data folder, and every destination has an id of its own: the wish for 日本
// is 日本.
TEST_F(ServiceAccounts, FavouritesAndWishListsOutliveARestart) {
    const std::string token = orv::test::kFixtureToken, secret = orv::test::kFixtureTokenSecret;
    std::vector<std::string> places, wishes, notes, sales;
    {
        orv::test::SampleService sample;
        sample.dataFolder = folder;
        ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
        for (const auto& [type, id] : {std::pair{"3", "5040"}, std::pair{"10", orv::test::kSampleCountryId},
                                       std::pair{"7", orv::test::kNoteCoverOnly}, std::pair{"9", orv::test::kSaleNotBookable}})
            ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", type}, {"act", "1"}, {"ids", id}}, token, secret)
                          .status,
                      200);
        ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", "3"}, {"act", "0"}, {"ids", "5024"}}, token, secret)
                      .status,
                  200);
        places = listed(post(sample, "/nb/orvianta/poi.php", {{"type", "0"}}, token, secret));
        wishes = listed(post(sample, "/nb/orvianta/mdd.php", {{"type", "0"}}, token, secret));
        notes = listed(post(sample, "/nb/orvianta/travelnote.php", {{"type", "0"}}, token, secret));
        sales = listed(post(sample, "/nb/orvianta/sale.php", {{"type", "0"}}, token, secret));
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.front(), std::string(orv::test::kNoteCoverOnly) + " ");
        EXPECT_EQ(notes.size(), 2u) << "the sample note stays";
        ASSERT_FALSE(sales.empty());
        EXPECT_EQ(sales.front(), std::string(orv::test::kSaleNotBookable) + " ");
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
    EXPECT_EQ(listed(post(again, "/nb/orvianta/travelnote.php", {{"type", "0"}}, token, secret)), notes);
    EXPECT_EQ(listed(post(again, "/nb/orvianta/sale.php", {{"type", "0"}}, token, secret)), sales);
    // Without the data folder nothing is kept from one service to the next.
    orv::test::SampleService fresh;
    ASSERT_TRUE(fresh.start(orv::Bundle::mainBundle()));
    EXPECT_NE(listed(post(fresh, "/nb/orvianta/mdd.php", {{"type", "0"}}, token, secret)), wishes);
    fresh.service.stop();
    again.service.stop();
}

// A destination's count of the people who want to go counts the wish lists the service holds:
// an account's add or removal moves it by one, in every reply that gives the destination, as
// the destination screen moves it at once.
TEST_F(ServiceAccounts, AWishMovesTheDestinationsWishCountByOne) {
    orv::test::SampleService sample;
    ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    const Account owner{"the sample account", orv::test::kFixtureToken, orv::test::kFixtureTokenSecret};
    const Account fresh = registeredAccount(sample);
    // "id count" of 成都 (in the lists only) and 北京 (the sample account's wish at the start),
    // as a lookup by ids, the inland list and the asking account's wish list give them.
    auto counts = [&](const Account& account) {
        std::set<std::string> seen;
        for (const auto& params : std::vector<orv::sdk::KSVXAuthUtils::ParameterPairs>{
                 {{"type", "7"}, {"ids", "10035,10065"}}, {{"type", "1"}}, {{"type", "0"}}}) {
            const Json json = Json::parse(post(sample, "/nb/orvianta/mdd.php", params, account.token, account.secret).body,
                                          nullptr, false);
            if (!json.is_object() || !json["data"].contains("list")) return std::set<std::string>{"no list"};
            for (const Json& mdd : json["data"]["list"])
                if (mdd.value("id", "") == "10035" || mdd.value("id", "") == "10065")
                    seen.insert(mdd.value("id", "") + " " + mdd.value("num_want_go", ""));
        }
        return seen;
    };
    auto wish = [&](const Account& account, const char* act, const char* id) {
        ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", "10"}, {"act", act}, {"ids", id}}, account.token,
                       account.secret)
                      .status,
                  200);
    };
    EXPECT_EQ(counts(owner), (std::set<std::string>{"10035 2156", "10065 2065"}));
    wish(owner, "1", "10035");
    EXPECT_EQ(counts(owner), (std::set<std::string>{"10035 2157", "10065 2065"}));
    wish(fresh, "1", "10035");
    wish(owner, "0", "10065");
    EXPECT_EQ(counts(fresh), (std::set<std::string>{"10035 2158", "10065 2064"}));
    wish(fresh, "0", "10035");
    EXPECT_EQ(counts(owner), (std::set<std::string>{"10035 2157", "10065 2064"}));
    sample.service.stop();
}

// An account's messages are dated from today, and the service's reply to feedback comes after
// the account's own feedback, to that account alone: a new account has none.
TEST_F(ServiceAccounts, MessagesAreOfTodayAndAFeedbackReplyFollowsTheAccountsFeedback) {
    orv::test::SampleService sample;
    ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    const Account fresh = registeredAccount(sample);
    const Account owner{"the sample account", orv::test::kFixtureToken, orv::test::kFixtureTokenSecret};
    auto messages = [&](const Account& account) {
        const Json json = Json::parse(post(sample, "/nb/notify/get.php", {{"msg_type", "all"}}, account.token, account.secret).body,
                                      nullptr, false);
        return json.is_object() && json["data"].contains("list") ? json["data"]["list"] : Json::array();
    };
    auto described = [](const Json& list) {
        std::vector<std::string> out;
        for (const Json& m : list) out.push_back(m.value("msg_type", "") + (m.value("from_user", false) ? " from the user" : ""));
        return out;
    };
    const long long now = static_cast<long long>(orv::Clock::now());
    const Json first = messages(fresh);
    EXPECT_EQ(described(first), (std::vector<std::string>{"system", "system"}));
    for (const Json& m : first) {
        EXPECT_GT(std::stoll(m.value("timestamp", "0")), now - 86400) << m.value("msg_title", "");
        EXPECT_LE(std::stoll(m.value("timestamp", "0")), now + 60) << m.value("msg_title", "");
    }
    ASSERT_EQ(post(sample, "/nb/notify/post.php", {{"msg_type", "feedback"}, {"msg_content", "地图能离线吗"}}, fresh.token,
                   fresh.secret)
                  .status,
              200);
    const Json after = messages(fresh);
    EXPECT_EQ(described(after), (std::vector<std::string>{"system", "system", "feedback from the user", "feedback"}));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].value("msg_content", ""), "地图能离线吗");
    EXPECT_GT(std::stoll(after[3].value("timestamp", "0")), std::stoll(after[2].value("timestamp", "0")));
    EXPECT_EQ(described(messages(owner)), (std::vector<std::string>{"system", "system"})) << "another account's feedback";
    sample.service.stop();
}

// The sample content's favourites and wish list are the sample account's: an account just
// registered, the second fixture account and a request without an account have none of them.
TEST_F(ServiceAccounts, OnlyTheSampleAccountStartsWithTheSampleFavourites) {
    orv::test::SampleService sample;
    ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    const std::pair<Account, bool> accounts[] = {
        {{"the sample account", orv::test::kFixtureToken, orv::test::kFixtureTokenSecret}, true},
        {{"the second account", orv::test::kFixtureToken2, orv::test::kFixtureTokenSecret2}, false},
        {registeredAccount(sample), false},
        {{"no account", orv::test::kFixtureDefaultToken, orv::test::kFixtureDefaultTokenSecret}, false},
    };
    for (const auto& [account, isSample] : accounts)
        for (const char* path : {"/nb/orvianta/travelnote.php", "/nb/orvianta/sale.php", "/nb/orvianta/mdd.php",
                                 "/nb/orvianta/poi.php"}) {
            SCOPED_TRACE(std::string(account.who) + " " + path);
            const auto list = listed(post(sample, path, {{"type", "0"}}, account.token, account.secret));
            if (isSample) {
                EXPECT_FALSE(list.empty());
            } else {
                EXPECT_EQ(list, std::vector<std::string>{});
            }
        }
    sample.service.stop();
}

// Every favourite flag the service answers, in a list or a lookup by ids, is the asking
// account's own: an account just registered and a request without one see no favourite of the
// sample account's, and what an account adds is its own and flagged in every reply.
TEST_F(ServiceAccounts, EveryFavouriteFlagIsTheAskingAccountsOwn) {
    orv::test::SampleService sample;
    ASSERT_TRUE(sample.start(orv::Bundle::mainBundle()));
    const Account sampleAccount{"the sample account", orv::test::kFixtureToken, orv::test::kFixtureTokenSecret};
    const Account fresh = registeredAccount(sample);
    ASSERT_FALSE(fresh.token.empty());
    const Account nobody{"no account", orv::test::kFixtureDefaultToken, orv::test::kFixtureDefaultTokenSecret};
    struct Ask {
        const char* path;
        orv::sdk::KSVXAuthUtils::ParameterPairs params;
    };
    const std::string note = orv::test::kNoteCoverOnly;
    const Ask asks[] = {
        {"/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", "10065,10198"}}},
        {"/nb/orvianta/mdd.php", {{"type", "2"}}},
        {"/nb/orvianta/poi.php", {{"type", "1"}, {"ids", "5024,6101,7201"}}},
        {"/nb/orvianta/poi.php", {{"type", "2"}, {"mddid", "10065"}, {"type_id", "1"}}},
        {"/nb/orvianta/poi_list.php", {{"ids", "5024,6101,7201"}}},
        {"/nb/orvianta/travelnote.php", {{"type", "2"}, {"ids", "30013"}}},
        {"/nb/orvianta/travelnote.php", {{"type", "2"}, {"ids", note}}},
        {"/nb/orvianta/travelnote.php", {{"type", "4"}}},
        {"/nb/orvianta/sale.php", {{"type", "2"}, {"ids", "9001,9003,9101,9102"}}},
        {"/nb/orvianta/sale.php", {{"type", "1"}}},
    };
    // "id=flag" of every item of every reply (a group's places among them), flags of "1" only.
    auto favouritesSeen = [&](const Account& account) {
        std::set<std::string> seen;
        for (const Ask& ask : asks) {
            const Json json = Json::parse(post(sample, ask.path, ask.params, account.token, account.secret).body, nullptr, false);
            EXPECT_TRUE(json.is_object() && json.contains("data")) << ask.path;
            if (!json.is_object() || !json.contains("data") || !json["data"].contains("list")) continue;
            for (const Json& item : json["data"]["list"]) {
                const Json places = item.contains("list") ? item["list"] : Json::array({item});
                for (const Json& each : places)
                    if (each.value("favorite_status", "") == "1") seen.insert(std::string(ask.path) + " " + each.value("id", ""));
            }
        }
        return seen;
    };
    EXPECT_EQ(favouritesSeen(fresh), std::set<std::string>{});
    EXPECT_EQ(favouritesSeen(nobody), std::set<std::string>{});
    const std::set<std::string> sampleFavourites = favouritesSeen(sampleAccount);
    for (const char* expected : {"/nb/orvianta/mdd.php 10065", "/nb/orvianta/mdd.php 10198", "/nb/orvianta/poi.php 5024",
                                 "/nb/orvianta/poi_list.php 5024", "/nb/orvianta/travelnote.php 30013"})
        EXPECT_EQ(sampleFavourites.count(expected), 1u) << expected;

    // The new account's own favourite note: its list holds it, every reply flags it for it
    // alone, and a removal takes it away again.
    ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", "7"}, {"act", "1"}, {"ids", note}}, fresh.token, fresh.secret)
                  .status,
              200);
    EXPECT_EQ(listed(post(sample, "/nb/orvianta/travelnote.php", {{"type", "0"}}, fresh.token, fresh.secret)),
              std::vector<std::string>{note + " "});
    EXPECT_EQ(favouritesSeen(fresh), std::set<std::string>{"/nb/orvianta/travelnote.php " + note});
    EXPECT_EQ(favouritesSeen(sampleAccount), sampleFavourites);
    ASSERT_EQ(post(sample, "/nb/orvianta/favorite.php", {{"type", "7"}, {"act", "0"}, {"ids", note}}, fresh.token, fresh.secret)
                  .status,
              200);
    EXPECT_EQ(favouritesSeen(fresh), std::set<std::string>{});
    sample.service.stop();
}

}  // namespace
