// Every list model and variant against the local service: the service's paths and parameters,
// items by identifiers, catalog writes and favourite keeping.
#include <functional>

#include "ModelTestSupport.h"
#include "platform/foundation/ClassRegistry.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/BookItem.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/UserFavoriteModels.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

using modeltest::ModelFixture;
using modeltest::idsOf;
using orv::Json;

// One row for a way of asking a list model. The parameters and the data identifier are functions,
// so building the table creates no model; they run inside the test, once the fixture is set up.
struct Variant {
    const char* model;
    const char* path;
    std::function<Json()> params;
    std::function<std::string()> dataId;
    // Written unescaped to keep the table readable. The test escapes these values itself before it
    // compares them with what arrived.
    Json expected;  // the parameters the service receives, "start" aside
};

template <class M>
std::shared_ptr<M> m() {
    return M::managedModelInstance();
}

std::vector<Variant> variants() {
    const char* mdd = "/nb/orvianta/mdd.php";
    const char* note = "/nb/orvianta/travelnote.php";
    const char* book = "/nb/orvianta/book.php";
    const char* poi = "/nb/orvianta/poi.php";
    // The lambdas that use these ids capture them by value, because the table outlives this
    // function. The model joins them with a comma into "12,34".
    auto ids = std::vector<std::string>{"12", "34"};
    return {
        {"ListSaleModel", "/nb/orvianta/sale.php", [] { return m<ListSaleModel>()->argParamsOfRecommend(); },
         [] { return m<ListSaleModel>()->dataIdOfRecommend(); }, {{"type", "1"}}},
        {"ListSaleModel", "/nb/orvianta/sale.php", [] { return m<ListSaleModel>()->argParamsOfUserFavorite(); },
         [] { return m<ListSaleModel>()->dataIdOfUserFavorite(); }, {{"type", "0"}}},
        {"ListTravelNoteModel", note, [] { return m<ListTravelNoteModel>()->argParamsOfUserFavorite(); },
         [] { return m<ListTravelNoteModel>()->dataIdOfUserFavorite(); }, {{"type", "0"}}},
        {"ListTravelNoteModel", note, [] { return m<ListTravelNoteModel>()->argParamsOfMddid("10065"); },
         [] { return m<ListTravelNoteModel>()->dataIdOfMddid("10065"); }, {{"type", "1"}, {"mddid", "10065"}}},
        {"ListTravelNoteModel", note, [] { return m<ListTravelNoteModel>()->argParamsOfMddid(std::nullopt); },
         [] { return m<ListTravelNoteModel>()->dataIdOfMddid(std::nullopt); }, Json::object()},
        {"ListTravelNoteModel", note, [=] { return m<ListTravelNoteModel>()->argParamsOfIds(ids); },
         [=] { return m<ListTravelNoteModel>()->dataIdOfIds(ids); }, {{"type", "2"}, {"ids", "12,34"}}},
        {"ListTravelNoteModel", note, [] { return m<ListTravelNoteModel>()->argParamsOfIds(std::nullopt); },
         [] { return m<ListTravelNoteModel>()->dataIdOfIds(std::nullopt); }, {{"type", "2"}}},
        {"ListTravelNoteModel", note, [] { return m<ListTravelNoteModel>()->argParamsOfSearch("古城 雪"); },
         [] { return m<ListTravelNoteModel>()->dataIdOfSearch("古城 雪"); }, {{"type", "3"}, {"keyword", "古城 雪"}}},
        {"ListTravelNoteModel", note, [] { return m<ListTravelNoteModel>()->argParamsOfRecommend(); },
         [] { return m<ListTravelNoteModel>()->dataIdOfRecommend(); }, {{"type", "4"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfInland(); },
         [] { return m<ListMddModel>()->dataIdOfInland(); }, {{"type", "1"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfInternational(); },
         [] { return m<ListMddModel>()->dataIdOfInternational(); }, {{"type", "2"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfUserFavorite(); },
         [] { return m<ListMddModel>()->dataIdOfUserFavorite(); }, {{"type", "0"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfSearch(std::nullopt); },
         [] { return m<ListMddModel>()->dataIdOfSearch(std::nullopt); }, {{"type", "3"}, {"keyword", ""}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfMddTab(); },
         [] { return m<ListMddModel>()->dataIdOfMddTab(); }, {{"type", "5"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfSubMdd("10065"); },
         [] { return m<ListMddModel>()->dataIdOfSubMdd("10065"); }, {{"type", "6"}, {"mddid", "10065"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfSubMdd(std::nullopt); },
         [] { return m<ListMddModel>()->dataIdOfSubMdd(std::nullopt); }, {{"type", "6"}}},
        {"ListMddModel", mdd, [] { return m<ListMddModel>()->argParamsOfHot(); },
         [] { return m<ListMddModel>()->dataIdOfHot(); }, {{"type", "8"}}},
        {"ListBookGroupModel", "/nb/orvianta/book_group.php", [] { return m<ListBookGroupModel>()->argParamsOfAll(); },
         [] { return m<ListBookGroupModel>()->dataIdOfAll(); }, {{"type", "0"}}},
        {"ListBookGroupModel", "/nb/orvianta/book_group.php", [] { return m<ListBookGroupModel>()->argParamsOfIds(std::nullopt); },
         [] { return m<ListBookGroupModel>()->dataIdOfIds(std::nullopt); }, {{"type", "1"}, {"ids", ""}}},
        {"ListThemeModel", "/nb/orvianta/theme.php", [] { return m<ListThemeModel>()->argParams(); },
         [] { return m<ListThemeModel>()->dataId(); }, {{"type", "1"}}},
        {"ListBookModel", book, [] { return m<ListBookModel>()->argParamsOfMddid("10065"); },
         [] { return m<ListBookModel>()->dataIdOfMddid("10065"); }, {{"type", "3"}, {"mddid", "10065"}}},
        {"ListBookModel", book, [=] { return m<ListBookModel>()->argParamsOfIds(ids); },
         [=] { return m<ListBookModel>()->dataIdOfIds(ids); }, {{"type", "1"}, {"ids", "12,34"}}},
        {"ListBookModel", book, [] { return m<ListBookModel>()->argParamsOfGroupId("5"); },
         [] { return m<ListBookModel>()->dataIdOfGroupId("5"); }, {{"type", "2"}, {"book_group_id", "5"}}},
        {"ListBookModel", book, [] { return m<ListBookModel>()->argParamsOfSearch("东京"); },
         [] { return m<ListBookModel>()->dataIdOfSearch("东京"); }, {{"type", "4"}, {"keyword", "东京"}}},
        {"ListPoiImagesModel", "/nb/orvianta/poi_image.php", [] { return m<ListPoiImagesModel>()->argParamsOfPoiId("5024"); },
         [] { return m<ListPoiImagesModel>()->dataIdOfPoiId("5024"); }, {{"poi_id", "5024"}}},
        {"ListPoiCommentsModel", "/nb/orvianta/poi_comment.php", [] { return m<ListPoiCommentsModel>()->argParamsOfPoiId(std::nullopt); },
         [] { return m<ListPoiCommentsModel>()->dataIdOfPoiId(std::nullopt); }, {{"poi_id", ""}}},
        {"ListAdvertiseModel", "/nb/public/ads.php", [] { return m<ListAdvertiseModel>()->argParams(); },
         [] { return m<ListAdvertiseModel>()->dataId(); }, {{"size_type", "1"}, {"width", "608"}, {"height", "242"}}},
        {"ListAppWallModel", "/nb/public/appwall.php", [] { return m<ListAppWallModel>()->argParams(); },
         [] { return m<ListAppWallModel>()->dataId(); }, Json::object()},
        {"ListRecommendGroupModel", "/nb/orvianta/recommend_group.php", [] { return m<ListRecommendGroupModel>()->argParams(); },
         [] { return m<ListRecommendGroupModel>()->dataId(); }, Json::object()},
        {"ListPoiModel", poi, [] { return m<ListPoiModel>()->argParamsOfUserFavorite(); },
         [] { return m<ListPoiModel>()->dataIdOfUserFavorite(); }, {{"type", "0"}}},
        {"ListPoiModel", poi, [] { return m<ListPoiModel>()->argParamsOfMddid("10065", std::nullopt); },
         [] { return m<ListPoiModel>()->dataIdOfMddid("10065", std::nullopt); },
         {{"type", "2"}, {"mddid", "10065"}, {"type_id", ""}}},
    };
}

// Each variant, reached through the model registry by class name, asks its path with its
// parameters; its data identifier is the identifier of exactly those parameters, and its
// items are those of the sample content.
TEST_F(ModelFixture, EveryVariantAsksItsPathWithItsParameters) {
    for (const auto& v : variants()) {
        SCOPED_TRACE(std::string(v.model) + " " + v.expected.dump());
        // The lookup goes by class name, as text. A name that is not registered, or one whose
        // class is not a list model, ends in a null pointer here and stops the test at the next
        // check.
        auto model = std::dynamic_pointer_cast<VXRListModel>(
            KSVDataCenter::sharedInstance()->dataModelForCategory(v.model));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->requestApi(), v.path);
        const Json params = v.params();
        // The data identifier is the key for a list's items and status. If it were built from
        // anything but the same parameters, the refresh would fill one list while callers read
        // another.
        EXPECT_EQ(v.dataId(), VXRListModel::dataIdOfParams(params));
        // Several variants share a path and the service's count keeps growing across rows, so the
        // wait below has to look for an increase rather than for a first request.
        const size_t before = service.requestCount(v.path);
        auto task = model->requestRefresh(params);
        ASSERT_TRUE(task);
        // Both conditions are needed. The request is counted when it reaches the service, which is
        // before the model has handled the reply; the status leaving 0 shows that the model has
        // moved on as well.
        ASSERT_TRUE(spin([&] {
            return service.requestCount(v.path) > before &&
                   model->dataStatusForDataId(v.dataId())->statusType() != 0;
        }));
        // Values go out URL-escaped by the model (and once more by the form encoding).
        Json expected = VXRListModel::dictWithValueUrlEncoded(v.expected);
        // A refresh asks for the first page, so the model adds a start of 0 that the caller did
        // not pass. It is added after the escaping step, to which it makes no difference.
        expected["start"] = "0";
        Json sent = sentParams(v.path);
        // The service undoes the form encoding alone, so the model's own escaping is still
        // visible: ids given as "12,34" arrive as "12%2C34".
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(model->dataStatusForDataId(v.dataId())->statusType(), KSVDataStatusRefreshed);
        for (const auto& item : model->listModelItemForDataId(v.dataId()))
            EXPECT_EQ(item->className(), model->classOfItem());
    }
    // Without a destination the parameters are an empty object, and the identifier of an empty
    // object is "0". Pinning the text matters because identifiers also become part of the
    // persistent cache keys.
    EXPECT_EQ(m<ListTravelNoteModel>()->dataIdOfMddid(std::nullopt), "0");
    EXPECT_EQ(m<ListBookModel>()->dataIdOfGroupId("5"),
              VXRListModel::dataIdOfParams(Json{{"type", "2"}, {"book_group_id", "5"}}));
}

// A row for fetching items by identifiers. All the models share the same call shape, so one loop
// can drive them through the function member.
struct ById {
    const char* path;
    // The number that means "by ids" differs between models: 7 for destinations, 1 for books and
    // places, 2 for the others. Copying a row without checking it would ask for a different list.
    const char* type;
    std::function<std::shared_ptr<KSVHttpRequest>(std::vector<std::string>, VXRListModel::ListCompletion)> send;
};

// Each path appears in one row. The test relies on this, since it expects no request on a path
// before that row sends its own.
std::vector<ById> byIds() {
    return {
        {"/nb/orvianta/sale.php", "2", [](auto ids, auto c) { return m<ListSaleModel>()->requestListByIds(ids, c); }},
        {"/nb/orvianta/travelnote.php", "2", [](auto ids, auto c) { return m<ListTravelNoteModel>()->requestListByIds(ids, c); }},
        {"/nb/orvianta/mdd.php", "7", [](auto ids, auto c) { return m<ListMddModel>()->requestListByIds(ids, c); }},
        {"/nb/orvianta/theme.php", "2", [](auto ids, auto c) { return m<ListThemeModel>()->requestListByIds(ids, c); }},
        {"/nb/orvianta/book.php", "1", [](auto ids, auto c) { return m<ListBookModel>()->requestListByIds(ids, c); }},
        {"/nb/orvianta/poi.php", "1", [](auto ids, auto c) { return m<ListPoiModel>()->requestListByIds(ids, c); }},
    };
}

TEST_F(ModelFixture, ItemsByIdsSendTheModelsTypeAndEscapedIds) {
    for (const auto& b : byIds()) {
        SCOPED_TRACE(b.path);
        // An empty list is refused at once and sends nothing.
        int refused = 0;
        // The refusal runs the completion before the call returns, so the counter is read right
        // after without a wait. A counter rather than a flag also catches a completion that runs
        // twice.
        EXPECT_EQ(b.send({}, [&](const auto& json, const auto& items, const orv::ErrorPtr& error) {
            ++refused;
            EXPECT_FALSE(json);
            EXPECT_FALSE(items);
            // Inside a lambda an ASSERT leaves the lambda and not the test. It still guards the
            // lines below it, which read through the error pointer.
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain, "参数错误");
            EXPECT_EQ(error->code, 0);
            EXPECT_EQ((*error->userInfo)["msg"], "参数错误");
        }), nullptr);
        EXPECT_EQ(refused, 1);
        // This has to come before the valid request below, which uses the same path and would
        // raise the count.
        EXPECT_EQ(service.requestCount(b.path), 0u);

        bool done = false;
        ASSERT_TRUE(b.send({"12", "34"}, [&](const auto&, const auto&, const orv::ErrorPtr& error) {
            done = true;
            EXPECT_FALSE(error);
        }));
        ASSERT_TRUE(spin([&] { return done; }));
        EXPECT_EQ(sentParams(b.path), (Json{{"type", b.type}, {"ids", "12%2C34"}}));
    }
}

TEST_F(ModelFixture, BooksByIdsReplaceTheCatalogEntries) {
    // Three books are seeded with an old title and version, so the test can tell a replaced entry
    // from one that was left as it was.
    Json stale = Json::array();
    for (const char* id : {"101", "102", "103"})
        stale.push_back(Json{{"id", id}, {"data_type", "0"}, {"title", "旧版"}, {"ver", "1.0"}});
    CacheCenter::cacheJsonListBook(KSVJson(stale));
    // Shows that book 102 really is in the catalog beforehand; otherwise its absence at the end
    // would prove nothing.
    ASSERT_TRUE(CacheCenter::getBookItem("102"));
    // The service no longer knows book 102.
    service.on("", "/nb/orvianta/book.php",
               [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
                   Json list = {{{"id", "101"}, {"data_type", "0"}, {"title", "北京"}, {"ver", "3.2"}},
                                {{"id", "103"}, {"data_type", "0"}, {"title", "西安"}, {"ver", "2.1"}}};
                   reply.body = Json{{"rc", 0}, {"data", {{"list", list}}}}.dump();
               });
    // Left empty until the completion delivers items, so the wait ends on an actual list and not
    // merely on a call.
    std::optional<ItemArray> received;
    ASSERT_TRUE(m<ListBookModel>()->requestListByIds(
        {"101", "102", "103"}, [&](const auto&, const auto& items, const auto&) { received = items; }));
    ASSERT_TRUE(spin([&] { return received.has_value(); }));
    EXPECT_EQ(idsOf(*received), (std::vector<std::string>{"101", "103"}));
    // Book 102 was asked for and the reply left it out, so its entry is removed. The books that
    // did come back overwrite theirs: 103 goes from version 1.0 to 2.1.
    EXPECT_EQ(CacheCenter::getBookItem("102"), nullptr);
    ASSERT_TRUE(CacheCenter::getBookItem("103"));
    EXPECT_EQ(CacheCenter::getBookItem("103")->ver(), "2.1");
}

// Follows a list over two pages and checks that what arrives also lands in the shared catalog,
// where it can be looked up by id without the list.
TEST_F(ModelFixture, PagesOfDestinationsAndBookGroupsGoToTheCatalog) {
    auto mdds = m<ListMddModel>();
    auto groups = m<ListBookGroupModel>();
    ASSERT_TRUE(mdds->requestRefresh(mdds->argParamsOfInland()));
    ASSERT_TRUE(groups->requestRefresh(groups->argParamsOfAll()));
    // Both refreshes are under way together, so the wait covers both lists: the first page of 10
    // destinations and the 2 book groups.
    ASSERT_TRUE(spin([&] {
        return mdds->countOfReceivedListDataForDataId(mdds->dataIdOfInland()) == 10 &&
               groups->countOfReceivedListDataForDataId(groups->dataIdOfAll()) == 2;
    }));
    ASSERT_TRUE(mdds->canGetMoreForDataId(mdds->dataIdOfInland()));
    ASSERT_TRUE(mdds->requestGetMore(mdds->argParamsOfInland()));
    // The second page is appended to the first rather than replacing it: 10 and 8 more make 18.
    // That is the whole list, so asking for more must be ruled out afterwards.
    ASSERT_TRUE(spin([&] { return mdds->countOfReceivedListDataForDataId(mdds->dataIdOfInland()) == 18; }));
    EXPECT_FALSE(mdds->canGetMoreForDataId(mdds->dataIdOfInland()));
    ASSERT_TRUE(CacheCenter::getMddItem(std::string("10065")));  // first page
    ASSERT_TRUE(CacheCenter::getMddItem(std::string("12938")));  // second page
    EXPECT_EQ(CacheCenter::getMddItem(std::string("12938"))->name(), "台北");
    // The request was for groups, yet the books nested in them are stored too, each under its own
    // id.
    ASSERT_TRUE(CacheCenter::getBookItem("104"));  // a book of the second group
}

// A page's favourite flags keep the favourite list in step: "1" adds at the front (once),
// "0" removes, "" says nothing.
TEST_F(ModelFixture, TravelNotePagesKeepTheFavouriteList) {
    signInUser();
    auto notes = m<ListTravelNoteModel>();
    const std::string favorites = notes->dataIdOfUserFavorite();
    // Builds a note with a chosen flag. It serves both the items placed in the list by hand and
    // those in the reply, so the two have the same form.
    auto note = [](const char* id, const char* flag) {
        return Json{{"id", id}, {"title", std::string("游记") + id}, {"favorite_status", flag}};
    };
    // Appending gives the starting order old, gone. The reply then has one note to keep in place
    // and one to remove.
    ASSERT_TRUE(notes->appendModelItem(BaseItem::withDictionary<TravelNoteItem>(note("old", "1")), favorites));
    ASSERT_TRUE(notes->appendModelItem(BaseItem::withDictionary<TravelNoteItem>(note("gone", "1")), favorites));
    service.on("", "/nb/orvianta/travelnote.php",
               [note](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
                   // Taken in order from old, gone: A goes to the front, gone is dropped, plain
                   // changes nothing, B goes to the front, and old is already there and stays put.
                   // The result is B, A, old. The flag "yes" shows that adding does not depend on
                   // the exact text "1".
                   Json list = {note("A", "1"), note("gone", "0"), note("plain", ""), note("B", "yes"),
                                note("old", "1")};
                   reply.body = Json{{"rc", 0}, {"data", {{"list", list}, {"has_more", 0}}}}.dump();
               });
    auto observer = std::make_shared<enginetest::RecordingObserver>();
    ListTravelNoteModel::addDataObserver(observer);
    ASSERT_TRUE(notes->requestRefresh(notes->argParamsOfRecommend()));
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 1; }));
    EXPECT_EQ(idsOf(notes->listModelItemForDataId(favorites)),
              (std::vector<std::string>{"B", "A", "old"}));
    // Lets work still queued on the main loop finish before the persistent copy is read, so the
    // check sees the list as it is after the page was handled.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(cachedJson("ListTravelNoteModel_" + favorites)["list"].size(), 3u);
}

// Flags that the kept favourite list already says (a place's page fetching the place, as a launch
// that opens it does) leave the list unparsed however long it is; one that changes it reads it.
TEST_F(ModelFixture, FlagsTheKeptFavouritesAlreadySayLeaveTheListUnread) {
    signInUser();
    auto pois = m<ListPoiModel>();
    const std::string favorites = pois->dataIdOfUserFavorite();
    const std::string key = *pois->keyOfPersistentCacheForDataId(favorites);
    // The list is written straight to the database and not through the model, so the model has
    // nothing of it in memory. That makes the count of received items show whether the stored text
    // was parsed.
    ASSERT_TRUE(CacheDB::setValue(R"({"has_more":0,"list":[{"id":"5024"},{"id":"5026"}]})", key));
    Json reply;
    service.on("", "/nb/orvianta/poi.php", [&reply](const orv::test::ServiceRequest&, orv::test::ServiceReply& out) {
        out.body = Json{{"rc", 0}, {"data", {{"list", reply}}}}.dump();
    });
    // The handler ignores the ids asked for and answers with whatever list is given here, so a
    // reply can carry flags for places other than 5024. The wait keeps the two rounds apart, since
    // both use the same reply variable.
    auto fetch = [&](Json list) {
        reply = std::move(list);
        bool done = false;
        ASSERT_TRUE(pois->requestListByIds({"5024"}, [&](const auto&, const auto&, const orv::ErrorPtr&) { done = true; }));
        ASSERT_TRUE(spin([&] { return done; }));
    };
    // Neither flag changes anything: 5024 is already in the kept list, and 6101, flagged as no
    // favourite, is already missing from it. So the model's in-memory count stays 0 and the stored
    // list keeps its 2 entries.
    fetch({{{"id", "5024"}, {"favorite_status", "1"}}, {{"id", "6101"}, {"favorite_status", "0"}}});
    EXPECT_EQ(pois->countOfReceivedListDataForDataId(favorites), 0u) << "the kept list was parsed for nothing";
    EXPECT_EQ(cachedJson(key)["list"].size(), 2u);

    // 5026 is in the kept list and is now flagged as no favourite. This is a real change, so the
    // list has to be loaded, and the shorter one is written back with 5024 alone.
    fetch({{{"id", "5026"}, {"favorite_status", "0"}}});
    EXPECT_EQ(idsOf(pois->listModelItemForDataId(favorites)), std::vector<std::string>{"5024"});
    EXPECT_EQ(cachedJson(key)["list"].size(), 1u);
}

// Signed out, a flag is nobody's: the favourite lists keep nothing of it.
TEST_F(ModelFixture, PlacePagesKeepFavouritePlacesAsPlacesOnlyForTheSignedInUser) {
    // The same page is fetched twice with the same flag, first signed out and then signed in, so
    // the sign-in is what accounts for the different outcome.
    auto pois = m<ListPoiModel>();
    service.on("", "/nb/orvianta/poi.php",
               [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
                   Json list = {{{"id", "5024"}, {"name", "故宫博物院"}, {"favorite_status", "1"}}};
                   reply.body = Json{{"rc", 0}, {"data", {{"list", list}}}}.dump();
               });
    auto observer = std::make_shared<enginetest::RecordingObserver>();
    ListPoiModel::addDataObserver(observer);
    ASSERT_TRUE(pois->requestRefresh(pois->argParamsOfMddid("10065", "3")));
    // Signed out, the favourite list is expected to stay empty, so it offers nothing to wait for.
    // The observer's outcome marks the point where the page has been handled and the emptiness
    // means something.
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 1; }));
    EXPECT_TRUE(pois->listModelItemForDataId(pois->dataIdOfUserFavorite()).empty());
    // The user's own record of favourites is checked as well as the list model, because a flag
    // that reached either of them would count as kept.
    EXPECT_FALSE(UserPoiModel::defaultModel()->isFavorite("5024"));

    signInUser();
    ASSERT_TRUE(pois->requestRefresh(pois->argParamsOfMddid("10065", "3")));
    // The observer already holds the outcome of the first refresh, so the wait looks at the
    // favourite list itself this time.
    ASSERT_TRUE(spin([&] { return pois->listModelItemForDataId(pois->dataIdOfUserFavorite()).size() == 1; }));
    auto favorite = pois->listModelItemForDataId(pois->dataIdOfUserFavorite())[0];
    // The favourite must be a full place item and not a plain base item. Callers cast it to read
    // fields such as the name, and the cast would give null for another type.
    ASSERT_TRUE(std::dynamic_pointer_cast<PoiItem>(favorite));
    EXPECT_EQ(std::dynamic_pointer_cast<PoiItem>(favorite)->name(), "故宫博物院");
}

}  // namespace
