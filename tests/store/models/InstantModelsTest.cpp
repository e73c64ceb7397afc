// One-shot requests against the local service: the service's paths and parameters, argument
// checks, the hotel-price host and dates, random tips, votes and places by ids.
#include <filesystem>
#include <fstream>

#include "ModelTestSupport.h"
#include "platform/foundation/Sandbox.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/PoiItem.h"
#include "store/models/InstantModels.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

using modeltest::ModelFixture;
using orv::Json;

// One shape for completions of differing signatures, so the table loops can check them alike. The
// completions below write into it by reference, so a Result must stay alive until its request has
// completed.
struct Result {
    bool called = false;
    std::shared_ptr<KSVJson> json;
    std::optional<size_t> count;  // items, texts or a total, when any
    orv::ErrorPtr error;
};

// Adapts a Result to the item completion. The whole struct is assigned at once, so nothing of an
// earlier call survives. Missing items give an empty count while an empty list gives 0, which lets
// a test tell a refusal from a reply with no items.
InstantItemsCompletion into(Result& r) {
    return [&r](const std::shared_ptr<KSVJson>& json, const std::optional<ItemArray>& items,
                const orv::ErrorPtr& error) {
        r = {true, json, items ? std::optional<size_t>(items->size()) : std::nullopt, error};
    };
}

// The same for requests that answer with a bare reply. Votes and reports carry no items, so the
// count stays empty and equals the std::nullopt in their table rows.
InstantReplyCompletion replyInto(Result& r) {
    return [&r](const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& error) {
        r = {true, json, std::nullopt, error};
    };
}

struct OneShot {
    const char* name;
    const char* path;
    // Takes the Result to fill rather than owning one, so the loop can hand each row a new Result
    // and keep it on its own stack while it waits.
    std::function<std::shared_ptr<KSVHttpRequest>(Result&)> send;
    Json params;                  // as the service reads them (escaped ones stay escaped once)
    std::optional<size_t> count;  // of the sample content
};

std::vector<OneShot> oneShots() {
    return {
        {"top list", "/nb/orvianta/top_list.php",
         [](Result& r) { return InstantPoiModel::requestTopListItemsByMddid("10065", into(r)); },
         {{"mddid", "10065"}}, 2},
        {"visit count", "/nb/orvianta/poi_viewed.php",
         [](Result& r) {
             // The total arrives as text, so it is turned into a number to fit the shared count:
             // "12873" becomes 12873. A missing total leaves the count empty, and std::stoul
             // throws on text that does not start with a number.
             return InstantPoiModel::requestPoiViewedById(
                 "5024", [&r](const auto& json, const std::optional<std::string>& total, const auto& e) {
                     r = {true, json, total ? std::optional<size_t>(std::stoul(*total)) : std::nullopt, e};
                 });
         },
         {{"poi_id", "5024"}}, 12873},
        {"products", "/nb/orvianta/poi_product.php",
         [](Result& r) { return InstantPoiModel::requestPoiProductListById("5024", into(r)); },
         {{"poi_id", "5024"}}, 2},
        {"suggestions", "/nb/orvianta/suggest.php",
         [](Result& r) {
             // The character 北 is the UTF-8 bytes E5 8C 97. The service undoes the form encoding
             // and still sees the model's own escaping, hence %E5%8C%97 in the expected
             // parameters.
             return InstantBookModel::requestSearchBookSuggestion(
                 std::string("北"), [&r](const auto& json, const auto& texts, const auto& e) {
                     r = {true, json, texts ? std::optional<size_t>(texts->size()) : std::nullopt, e};
                 });
         },
         // The service suggests the destinations and guides whose names hold the keyword.
         {{"keyword", "%E5%8C%97"}}, 5},
        {"empty suggestion", "/nb/orvianta/suggest.php",
         [](Result& r) {
             // An empty keyword is a valid request and goes out as an empty parameter, unlike a
             // missing one, which the refusal test below expects to be turned down. The texts are
             // ignored here and the count is set to 0 outright, so this row checks the path, the
             // parameter and the absence of an error.
             return InstantBookModel::requestSearchBookSuggestion(
                 std::string(), [&r](const auto& json, const auto&, const auto& e) { r = {true, json, 0, e}; });
         },
         {{"keyword", ""}}, 0},
        {"weather of a destination", "/nb/public/weather.php",
         [](Result& r) { return InstantWeatherModel::requestRecentWeatherByMddId(std::string("10065"), into(r)); },
         {{"type", "1"}, {"mddid", "10065"}}, 5},
        {"weather of a book", "/nb/public/weather.php",
         [](Result& r) { return InstantWeatherModel::requestRecentWeatherByBookId(std::string("101"), into(r)); },
         {{"type", "2"}, {"book_id", "101"}}, 5},
        {"note vote", "/nb/orvianta/travelnote_vote.php",
         [](Result& r) { return InstantTravelNoteModel::requestTravleNoteVoting("30001", replyInto(r)); },
         {{"id", "30001"}}, std::nullopt},
        {"topic vote", "/nb/orvianta/vote.php",
         [](Result& r) { return InstantVoteModel::requestVoteThemeId("12", replyInto(r)); },
         {{"type", "2"}, {"id", "12"}}, std::nullopt},
        {"random tips", "/nb/orvianta/random.php",
         [](Result& r) {
             // This completion hands over a tip and no JSON, so json is set to null and the count
             // is 1 or 0 for the tip. The row needs a state without a fresh kept tip: with one,
             // the model answers from the cache and returns no request, which would fail the
             // loop's first assertion.
             return InstantRandomModel::requestRandomCompletion([&r](const auto& tip, const auto& e) {
                 r = {true, nullptr, tip ? 1 : 0, e};
             });
         },
         Json::object(), 1},
    };
}

TEST_F(ModelFixture, EveryOneShotAsksItsPathWithItsParameters) {
    for (const auto& o : oneShots()) {
        SCOPED_TRACE(o.name);
        // A new Result for each row starts with called false. A shared one would still be true
        // from the row before, and the wait would end before the reply came.
        Result result;
        ASSERT_TRUE(o.send(result));
        ASSERT_TRUE(spin([&] { return result.called; }));
        EXPECT_FALSE(result.error);
        // The parameters are compared as a whole object, so an unexpected extra one fails the row
        // just as a missing or wrong one does.
        EXPECT_EQ(sentParams(o.path), o.params);
        EXPECT_EQ(result.count, o.count);
    }
}

// Each entry leaves out one required argument. A refusal has three parts: no request object is
// returned, the completion runs with an error but no data, and the service never sees the path.
TEST_F(ModelFixture, RefusedArgumentsSendNothing) {
    struct Refusal {
        const char* name;
        std::function<std::shared_ptr<KSVHttpRequest>(Result&)> send;
    };
    const std::vector<Refusal> refusals = {
        {"hotel without a place", [](Result& r) {
             // Both dates are valid here, so the empty place id is the sole reason for the
             // refusal. The next entry turns this round, with a valid place and no check-in date.
             return InstantPoiModel::requestHotelPriceItemsByMddId("10065", "", 1.4e9, 1.4e9, into(r));
         }},
        {"hotel without a date", [](Result& r) {
             return InstantPoiModel::requestHotelPriceItemsByMddId("10065", "5027", std::nullopt, 1.4e9, into(r));
         }},
        {"top list", [](Result& r) { return InstantPoiModel::requestTopListItemsByMddid("", into(r)); }},
        {"places by ids", [](Result& r) { return InstantPoiModel::requestPoiListItemsByIds({}, into(r)); }},
        {"products", [](Result& r) { return InstantPoiModel::requestPoiProductListById("", into(r)); }},
        {"weather", [](Result& r) { return InstantWeatherModel::requestRecentWeatherByMddId(std::nullopt, into(r)); }},
        {"note vote", [](Result& r) { return InstantTravelNoteModel::requestTravleNoteVoting("", replyInto(r)); }},
        {"vote", [](Result& r) { return InstantVoteModel::requestVoteType("1", "", replyInto(r)); }},
        {"no keyword", [](Result& r) {
             return InstantBookModel::requestSearchBookSuggestion(
                 std::nullopt, [&r](const auto& json, const auto& texts, const auto& e) {
                     r = {true, json, texts ? std::optional<size_t>(texts->size()) : std::nullopt, e};
                 });
         }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        Result result;
        EXPECT_EQ(refusal.send(result), nullptr);
        // There is no wait before this check: a refused call must run its completion before it
        // returns. Moving that completion to a later turn of the run loop would fail here.
        ASSERT_TRUE(result.called);
        EXPECT_FALSE(result.json);
        EXPECT_FALSE(result.count);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, "参数错误");
        EXPECT_EQ((*result.error->userInfo)["msg"], "参数错误");
    }
    // Sign-in may talk to the service meanwhile; none of these paths was asked.
    for (const char* path : {"/mobile/hotel_price.php", "/nb/orvianta/top_list.php",
                             "/nb/orvianta/poi_list.php", "/nb/orvianta/poi_product.php",
                             "/nb/public/weather.php", "/nb/orvianta/travelnote_vote.php",
                             "/nb/orvianta/vote.php", "/nb/orvianta/suggest.php"})
        EXPECT_EQ(service.requestCount(path), 0u) << path;
}

// Calendar dates of the device's zone on the hotel-price host, whatever the API host is.
TEST_F(ModelFixture, HotelPricesGoToTheirOwnHostWithCalendarDates) {
    // The dates sent depend on the default zone, so it is fixed at 8 * 3600 = 28800 seconds ahead
    // of GMT. In UTC the check-in moment is still 2014-12-28 16:30, so formatting without the zone
    // would send the wrong day.
    orv::TimeZone::setDefaultTimeZone(orv::TimeZone::forSecondsFromGMT(8 * 3600));
    // With the API host pointing at a dead port, a successful reply shows that the hotel request
    // does not go through it.
    KSVHttpEngine::setApiHost("http://127.0.0.1:9");  // nothing listens there
    // 2014-12-29 00:30 and 2015-01-01 23:30 in UTC+8 (the first lies in week 1 of 2015).
    const orv::Date checkIn = 1419784200, checkOut = 1420126200;
    Result result;
    ASSERT_TRUE(InstantPoiModel::requestHotelPriceItemsByMddId("10065", "5027", checkIn, checkOut, into(result)));
    ASSERT_TRUE(spin([&] { return result.called; }));
    // The default zone is shared static state, so the override is dropped here to keep it from
    // changing dates in later tests.
    orv::TimeZone::setDefaultTimeZone(std::nullopt);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.count, 3u);
    EXPECT_EQ(sentParams("/mobile/hotel_price.php"),
              (Json{{"mddid", "10065"}, {"poi_id", "5027"}, {"checkin", "2014-12-29"}, {"checkout", "2015-01-01"}}));
}

TEST_F(ModelFixture, RandomTipsComeFromAFreshKeptArray) {
    // Two tips are kept so that taking one leaves a list whose size can be checked. The array's
    // update time, read next, is what freshness is measured against.
    CacheDB::setValueArray(Json{{{"title", "带充电宝"}}, {{"title", "备份证件"}}}, "RandomList");
    auto kept = CacheDB::cacheItemForKey("RandomList")->utime();
    ASSERT_TRUE(kept);
    VXRLaunchDateStamp::setLaunchDateStamp(*kept);  // fetched at the stamp: still fresh
    std::shared_ptr<RandomItem> tip;
    // With a fresh kept tip the model needs no request: it returns null and has already run the
    // completion, which is why the tip is checked without a wait.
    EXPECT_EQ(InstantRandomModel::requestRandomCompletion([&](const auto& t, const auto&) { tip = t; }), nullptr);
    ASSERT_TRUE(tip);
    EXPECT_EQ(CacheDB::valueArrayForKey("RandomList")->size(), 1u);
    EXPECT_EQ(service.requestCount("/nb/orvianta/random.php"), 0u);

    // Older than the stamp: no tip. (Popping rewrote the array, so its time may have moved on
    // to the next second.)
    kept = CacheDB::cacheItemForKey("RandomList")->utime();
    ASSERT_TRUE(kept);
    VXRLaunchDateStamp::setLaunchDateStamp(*kept + 1);
    EXPECT_FALSE(InstantRandomModel::popRandom());
    // Used up: a new array is fetched, and one of its tips is handed on.
    VXRLaunchDateStamp::setLaunchDateStamp(*kept);
    // The stamp is back to a value that counts as fresh, so it is the emptiness of the array, not
    // its age, that makes the model fetch.
    CacheDB::setValueArray(Json::array(), "RandomList");
    bool called = false;
    ASSERT_TRUE(InstantRandomModel::requestRandomCompletion([&](const auto& t, const auto&) {
        called = true;
        tip = t;
    }));
    ASSERT_TRUE(spin([&] { return called; }));
    ASSERT_TRUE(tip);
    EXPECT_FALSE(tip->title().empty());
    // A reply without a list leaves the kept array alone.
    service.setReply("/nb/orvianta/random.php", Json{{"rc", 0}, {"data", Json::object()}});
    // The list is emptied again because a tip left over from the last fetch would be served from
    // the cache, and the reply without a list would never be asked for.
    CacheDB::setValueArray(Json::array(), "RandomList");
    called = false;
    ASSERT_TRUE(InstantRandomModel::requestRandomCompletion([&](const auto& t, const auto&) {
        called = true;
        tip = t;
    }));
    ASSERT_TRUE(spin([&] { return called; }));
    // The variable still held the tip of the previous round, so a null here also shows that the
    // completion ran and passed no tip.
    EXPECT_FALSE(tip);
    EXPECT_EQ(CacheDB::valueArrayForKey("RandomList"), Json::array());
}

// A refusal by the service, here rc 5, is not an error to this completion. The error stays null
// and the code is found in the JSON, so a caller that wants to know whether the vote counted has
// to read rc itself.
TEST_F(ModelFixture, VotesReportOnlyTransportErrors) {
    service.setRc("/nb/orvianta/vote.php", 5, "已经投过票了");
    Result result;
    ASSERT_TRUE(InstantVoteModel::requestVoteType("1", "9001", replyInto(result)));
    ASSERT_TRUE(spin([&] { return result.called; }));
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(result.json);
    EXPECT_EQ(result.json->intValueForKey("rc"), 5);
}

TEST_F(ModelFixture, PlacesByIdsGoToTheCatalogAndTheFavourites) {
    // Favourite flags are kept for a signed-in user alone, so without this step the favourite list
    // at the end would stay empty.
    signInUser();
    service.on("", "/nb/orvianta/poi_list.php",
               [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
                   // The reply groups places by destination, and the model hands them on as one
                   // flat list. The flag "1" makes 5024 a favourite, while the empty flag of 6101
                   // says nothing, so one favourite is expected from two places.
                   Json groups = {{{"id", "10065"}, {"title", "北京"},
                                   {"list", {{{"id", "5024"}, {"name", "故宫博物院"}, {"favorite_status", "1"}}}}},
                                  {{"id", "10099"}, {"title", "上海"},
                                   {"list", {{{"id", "6101"}, {"name", "外滩"}, {"favorite_status", ""}}}}}};
                   reply.body = Json{{"rc", 0}, {"data", {{"list", groups}}}}.dump();
               });
    Result result;
    ASSERT_TRUE(InstantPoiModel::requestPoiListItemsByIds({"5024", "6101"}, into(result)));
    ASSERT_TRUE(spin([&] { return result.called; }));
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(sentParams("/nb/orvianta/poi_list.php"), (Json{{"ids", "5024%2C6101"}}));
    ASSERT_TRUE(CacheCenter::getPoiItem(std::string("5024")));
    ASSERT_TRUE(CacheCenter::getPoiItem(std::string("6101")));
    auto pois = ListPoiModel::managedModelInstance();
    auto favorites = pois->listModelItemForDataId(pois->dataIdOfUserFavorite());
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites[0]->stringForKey("id"), "5024");
}

TEST_F(ModelFixture, ErrorReportsGoOnTheSecondQueueWithTheScreenImage) {
    std::filesystem::create_directories(orv::Sandbox::temporaryDirectory());
    // The name holds a space, Chinese characters and a # on purpose. Were the path treated as a
    // URL, the # would start a fragment and cut the name short.
    const std::string image = orv::Sandbox::temporaryDirectory() + "/屏幕 截图#1.png";
    // Binary mode keeps the \r\n of the PNG signature as it is on platforms that translate line
    // ends. The signature is enough for the upload check, which looks for the letters PNG in the
    // file part.
    std::ofstream(image, std::ios::binary) << "\x89PNG\r\n\x1a\n-not-a-real-image";
    Result result;
    auto request = InstantBookModel::requestBookErrorCorrectForBookId(
        std::string("101"), std::string("故宫"), std::string("3.2"), true, std::nullopt, image,
        replyInto(result));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queueType(), 1);
    ASSERT_TRUE(spin([&] { return result.called; }));
    EXPECT_FALSE(result.error);
    auto sent = service.lastRequest("/nb/orvianta/book_correct.php");
    EXPECT_EQ(sent.param("book_id"), "101");
    EXPECT_EQ(sent.param("chapter_name"), "%E6%95%85%E5%AE%AB");
    EXPECT_EQ(sent.param("is_online"), "1");
    // The missing user text is left out of the form altogether rather than sent as an empty field.
    EXPECT_FALSE(sent.hasParam("user_content"));
    ASSERT_TRUE(sent.file("img"));
    EXPECT_NE(sent.file("img")->content.find("PNG"), std::string::npos);
}

}  // namespace
