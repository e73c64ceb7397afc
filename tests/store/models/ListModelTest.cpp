// The list model road against the local service: pages, paging, persistent copies, the
// refresh rules and local edits.
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

#include "ModelTestSupport.h"
#include "platform/foundation/Sqlite.h"
#include "support/StoreDamage.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

using modeltest::ModelFixture;
using modeltest::idsOf;

orv::Json sale(const std::string& id) {
    return orv::Json{{"id", id}, {"title", "特价" + id}, {"favorite_status", ""}};
}

// A sale list path that answers the first page [a, b] with has_more 1 and then [c] with 0.
void serveTwoSalePages(orv::test::LocalService& service) {
    service.on("", "/nb/orvianta/sale.php",
               [](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
                   orv::Json data = request.param("start") == "0"
                                        ? orv::Json{{"list", {sale("a"), sale("b")}}, {"has_more", 1}}
                                        : orv::Json{{"list", {sale("c")}}, {"has_more", 0}};
                   reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", data}}.dump();
               });
}

TEST_F(ModelFixture, FavouriteSalePagesKeepTheFirstPageAsTheCopy) {
    serveTwoSalePages(service);
    auto model = ListSaleModel::managedModelInstance();
    auto observer = std::make_shared<enginetest::RecordingObserver>();
    ListSaleModel::addDataObserver(observer);
    const auto params = model->argParamsOfUserFavorite();
    const auto dataId = model->dataIdOfUserFavorite();
    const std::string key = "ListSaleModel_{\"type\":\"0\"}";

    ASSERT_TRUE(model->requestRefresh(params));
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 1; }));
    EXPECT_EQ(observer->outcomes[0].modelItems, 2u);  // the task carried exactly this page
    EXPECT_EQ(idsOf(model->listModelItemForDataId(dataId)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sentParams("/nb/orvianta/sale.php"), (orv::Json{{"type", "0"}, {"start", "0"}}));
    // The copy is written through the main queue, as the reply's data object.
    ASSERT_TRUE(spin([&] { return !cachedJson(key).is_null(); }));
    EXPECT_EQ(cachedJson(key), (orv::Json{{"list", {sale("a"), sale("b")}}, {"has_more", 1}}));
    EXPECT_TRUE(model->canGetMoreForDataId(dataId));

    ASSERT_TRUE(model->requestGetMore(params));
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 2; }));
    EXPECT_EQ(service.lastRequest("/nb/orvianta/sale.php").param("start"), "2");
    EXPECT_EQ(observer->outcomes[1].modelItems, 1u);
    EXPECT_EQ(idsOf(model->listModelItemForDataId(dataId)),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(model->canGetMoreForDataId(dataId));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(cachedJson(key)["list"].size(), 2u);

    // A refresh starts again at 0 although items are held.
    ASSERT_TRUE(model->requestRefresh(params));
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 3; }));
    EXPECT_EQ(service.lastRequest("/nb/orvianta/sale.php").param("start"), "0");
    EXPECT_EQ(model->countOfReceivedListDataForDataId(dataId), 2u);
}

TEST_F(ModelFixture, ParsedWithoutAnItemClassTheElementsComeAsTheyAre) {
    auto list = std::make_shared<KSVJson>(orv::Json::parse(R"([{"id":"7","name":"故宫"},{"id":"8"},{}])"));
    auto copy = VXRBaseModel::parseModelItemArrayFromJsonArray(list, "");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->size(), 3u);
    for (size_t i = 0; i < copy->size(); ++i) {
        ASSERT_TRUE((*copy)[i]);
        EXPECT_EQ(*(*copy)[i]->originDict(), (*list->jsonObj())[i]);
    }
    EXPECT_FALSE(VXRBaseModel::parseModelItemArrayFromJsonArray(
        std::make_shared<KSVJson>(orv::Json::object()), ""));
}

TEST_F(ModelFixture, DataIdentifiersAndPersistentKeys) {
    auto model = ListSaleModel::managedModelInstance();
    EXPECT_EQ(VXRListModel::dataIdOfParams(nullptr), "0");
    EXPECT_EQ(VXRListModel::dataIdOfParams(orv::Json{{"type", "0"}}), "{\"type\":\"0\"}");
    EXPECT_EQ(model->keyOfPersistentCacheForDataId(model->dataIdOfUserFavorite()),
              "ListSaleModel_{\"type\":\"0\"}");
    EXPECT_EQ(VXRListModel::dictWithValueUrlEncoded(orv::Json{{"keyword", "北 京&"}}),
              (orv::Json{{"keyword", "%E5%8C%97%20%E4%BA%AC%26"}}));
    EXPECT_EQ(VXRListModel::dictWithValueUrlEncoded(nullptr), orv::Json::object());
    // The base model supplies no tasks and no copy.
    auto base = std::make_shared<VXRBaseModel>();
    EXPECT_EQ(base->requestRefresh(orv::Json{{"type", "1"}}), nullptr);
    EXPECT_FALSE(base->keyOfPersistentCacheForDataId("0"));
    EXPECT_THROW(std::make_shared<VXRListModel>()->requestApi(), VXRNotImplemented);
}

// The launch stamp decides whether a list read from its copy is stale: whole seconds between
// the copy's date and the stamp, truncated toward zero; a copy dated later than now is stale.
TEST_F(ModelFixture, CopiesOlderThanTheLaunchStampNeedARefresh) {
    orv::RunLoop::main().setVirtualClock(true);
    const std::string dataId = "{\"type\":\"1\"}";
    EXPECT_TRUE(CacheDB::setValue("{\"list\":[{\"id\":\"10065\",\"name\":\"北京\"}],\"has_more\":1}",
                      "ListMddModel_" + dataId));
    auto saved = CacheDB::cacheItemForKey("ListMddModel_" + dataId)->utime();
    ASSERT_TRUE(saved);
    struct Case {
        double stampAfterCopy;
        bool needRefresh;
    };
    for (auto [offset, expected] : {Case{1.2, true}, Case{0.5, false}, Case{-3, false}}) {
        KSVDataCenter::sharedInstance()->removeDataModelForCategory("ListMddModel");
        VXRLaunchDateStamp::setLaunchDateStamp(*saved + offset);
        auto model = ListMddModel::managedModelInstance();
        // The copy shows at once, and a copy counts as no further page until refreshed.
        EXPECT_EQ(idsOf(model->listModelItemForDataId(dataId)), std::vector<std::string>{"10065"});
        EXPECT_EQ(model->dataStatusForDataId(dataId)->statusType(), KSVDataStatusLoadedFromCache);
        EXPECT_EQ(model->needRefreshForDataId(dataId), expected) << offset;
    }
    // A copy stamped later than now (the clock went back an hour, or a year, since): stale,
    // whatever the launch stamp says.
    for (double back : {3600.0, 365 * 86400.0}) {
        KSVDataCenter::sharedInstance()->removeDataModelForCategory("ListMddModel");
        orv::Clock::setNow(*saved - back);
        VXRLaunchDateStamp::setLaunchDateStamp(orv::Clock::now());
        auto model = ListMddModel::managedModelInstance();
        EXPECT_EQ(idsOf(model->listModelItemForDataId(dataId)), std::vector<std::string>{"10065"});
        EXPECT_TRUE(model->needRefreshForDataId(dataId)) << back;
    }
    orv::Clock::reset();
    // Never loaded: a refresh is due, and no page may be asked for.
    auto model = ListMddModel::managedModelInstance();
    EXPECT_TRUE(model->needRefreshForDataId(model->dataIdOfHot()));
    EXPECT_FALSE(model->canGetMoreForDataId(model->dataIdOfHot()));
    orv::RunLoop::main().setVirtualClock(false);
}

TEST_F(ModelFixture, WithoutHasMoreTheStatusDecides) {
    service.on("", "/nb/orvianta/theme.php",
               [page = std::make_shared<std::atomic<int>>(0)](const orv::test::ServiceRequest&,
                                                                orv::test::ServiceReply& reply) {
                   orv::Json list = (*page)++ == 0 ? orv::Json{{{"id", "401"}}} : orv::Json::array();
                   reply.body = orv::Json{{"rc", 0}, {"data", {{"list", list}}}}.dump();
               });
    auto model = ListThemeModel::managedModelInstance();
    auto observer = std::make_shared<enginetest::RecordingObserver>();
    ListThemeModel::addDataObserver(observer);
    EXPECT_FALSE(model->canGetMoreForDataId(model->dataId()));
    ASSERT_TRUE(model->requestRefresh(model->argParams()));
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 1; }));
    EXPECT_TRUE(model->canGetMoreForDataId(model->dataId()));
    EXPECT_FALSE(model->needRefreshForDataId(model->dataId()));
    ASSERT_TRUE(model->requestGetMore(model->argParams()));
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 2; }));
    EXPECT_EQ(model->dataStatusForDataId(model->dataId())->statusType(), KSVDataStatusNoMoreItems);
    EXPECT_FALSE(model->canGetMoreForDataId(model->dataId()));
}

TEST_F(ModelFixture, AnEqualRefreshWhileQueuedIsMerged) {
    service.hold("/nb/public/ads.php");
    auto model = ListAdvertiseModel::managedModelInstance();
    auto first = model->requestRefresh(model->argParams());
    ASSERT_TRUE(first);
    EXPECT_EQ(model->requestRefresh(model->argParams()), nullptr);
    service.release("/nb/public/ads.php");
    ASSERT_TRUE(spin([&] { return model->countOfReceivedListDataForDataId(model->dataId()) == 3; }));
    EXPECT_EQ(sentParams("/nb/public/ads.php"),
              (orv::Json{{"size_type", "1"}, {"width", "608"}, {"height", "242"}, {"start", "0"}}));
    EXPECT_EQ(service.requestCount("/nb/public/ads.php"), 1u);  // the equal refresh rode along
    auto items = relativeListModelItemForDataId(*first);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 3u);
    EXPECT_FALSE(relativeModelNeedRefresh(*first));
}

TEST_F(ModelFixture, AReplyWithoutAListKeepsTheItemsAndRewritesTheCopy) {
    // The service answers on its own threads and may still answer once this body has
    // returned, so the handler owns its count.
    service.on("", "/nb/public/appwall.php",
               [calls = std::make_shared<std::atomic<int>>(0)](const orv::test::ServiceRequest&,
                                                                 orv::test::ServiceReply& reply) {
                   orv::Json data = (*calls)++ == 0 ? orv::Json{{"list", {{{"id", "601"}}}}}
                                                    : orv::Json{{"note", "维护中"}};
                   reply.body = orv::Json{{"rc", 0}, {"data", data}}.dump();
               });
    auto model = ListAppWallModel::managedModelInstance();
    auto observer = std::make_shared<enginetest::RecordingObserver>();
    ListAppWallModel::addDataObserver(observer);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(model->requestRefresh(model->argParams()));
        ASSERT_TRUE(spin([&] { return observer->outcomes.size() == size_t(round); }));
        orv::RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(model->dataId(), "0");
    EXPECT_EQ(idsOf(model->listModelItemForDataId("0")), std::vector<std::string>{"601"});
    EXPECT_EQ(cachedJson("ListAppWallModel_0"), (orv::Json{{"note", "维护中"}}));
}

// Local edits change items, raw data and the copy together, position for position.
TEST_F(ModelFixture, LocalEditsKeepItemsRawDataAndCopyInStep) {
    auto model = ListSaleModel::managedModelInstance();
    const std::string dataId = model->dataIdOfRecommend();
    const std::string key = "ListSaleModel_" + dataId;
    auto item = [](const std::string& id) { return BaseItem::withDictionary<SaleItem>(sale(id)); };

    EXPECT_FALSE(model->appendModelItem(nullptr, dataId));
    ASSERT_TRUE(model->appendModelItem(item("b"), dataId));
    ASSERT_TRUE(model->appendModelItem(item("c"), dataId));
    ASSERT_TRUE(model->insertAheadModelItem(item("a"), dataId));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(idsOf(model->listModelItemForDataId(dataId)),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cachedJson(key)["list"], (orv::Json{sale("a"), sale("b"), sale("c")}));

    EXPECT_TRUE(CacheDB::setValue("sentinel", key));
    auto none = [](const std::shared_ptr<BaseItem>&, size_t, bool&) { return false; };
    EXPECT_EQ(model->deleteItemForDataId(dataId, none), 0u);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(CacheDB::valueForKey(key), "sentinel");  // nothing removed, nothing written

    auto firstAndLast = [](const std::shared_ptr<BaseItem>& i, size_t, bool&) {
        return i->stringForKey("id") != "b";
    };
    EXPECT_EQ(model->deleteItemForDataId(dataId, firstAndLast), 2u);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(idsOf(model->listModelItemForDataId(dataId)), std::vector<std::string>{"b"});
    EXPECT_EQ(cachedJson(key)["list"], (orv::Json{sale("b")}));
    // An item read after the edits still reads its own record, not its old neighbour's.
    EXPECT_EQ(model->listModelItemForDataId(dataId)[0]->stringForKey("title"), "特价b");
}

TEST(RequestStatusTest, DescribesSuccessAndFailure) {
    auto ok = RequestStatus::initRequestStatusWithRequestId("r1", nullptr);
    EXPECT_TRUE(ok->success());
    EXPECT_EQ(ok->description(), "requestId:r1[succeeded]\n");
    auto failed = RequestStatus::initRequestStatusWithRequestId("r2", VXRArgumentError());
    EXPECT_FALSE(failed->success());
    EXPECT_EQ(failed->description().rfind("requestId:r2[failed]\n[", 0), 0u);
}

}  // namespace

namespace {

// A list of `count` entries shaped as the service sends them.
orv::Json manyEntries(size_t count, const std::string& prefix) {
    orv::Json list = orv::Json::array();
    for (size_t i = 0; i < count; ++i)
        list.push_back({{"id", prefix + std::to_string(i)},
                        {"title", "条目" + std::to_string(i)},
                        {"img", "http://127.0.0.1:9/" + std::to_string(i) + ".jpg"},
                        {"url", ""}});
    return list;
}

// The rows of a table of the catalog database.
int64_t catalogCount(const std::string& table) {
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    if (!db) return -1;
    auto count = db->prepare("select count(*) from " + table);
    return count.step() ? count.integer(0) : -1;
}

std::vector<std::string> firstIds(size_t count, const std::string& prefix) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
    return ids;
}

}  // namespace

// Every kind of list the service sends, at the scale its screen and store keep, is read
// whole: a page of 600 entries (past the 500 lists were once cut to), the guide catalog at
// 10,000 guides, every one of which the catalog database keeps.
TEST_F(ModelFixture, EveryKindOfListIsKeptWholeAtItsScale) {
    struct Kind {
        std::shared_ptr<VXRListModel> model;
        orv::Json params;
        size_t sent;       // what the reply lists, and all of which is kept
        const char* table;  // the catalog table that keeps the list too
    };
    auto sales = ListSaleModel::managedModelInstance();
    auto notes = ListTravelNoteModel::managedModelInstance();
    auto mdds = ListMddModel::managedModelInstance();
    auto groups = ListBookGroupModel::managedModelInstance();
    auto themes = ListThemeModel::managedModelInstance();
    auto books = ListBookModel::managedModelInstance();
    auto images = ListPoiImagesModel::managedModelInstance();
    auto comments = ListPoiCommentsModel::managedModelInstance();
    auto ads = ListAdvertiseModel::managedModelInstance();
    auto apps = ListAppWallModel::managedModelInstance();
    auto recommend = ListRecommendGroupModel::managedModelInstance();
    auto places = ListPoiModel::managedModelInstance();
    const Kind kinds[] = {
        {sales, sales->argParamsOfRecommend(), 600, nullptr},
        {sales, sales->argParamsOfUserFavorite(), 600, nullptr},
        {notes, notes->argParamsOfMddid("10065"), 600, nullptr},
        {mdds, mdds->argParamsOfInland(), 600, "t_mdd"},
        {themes, themes->argParams(), 600, nullptr},
        {images, images->argParamsOfPoiId("1"), 600, nullptr},
        {comments, comments->argParamsOfPoiId("1"), 600, nullptr},
        {ads, ads->argParams(), 600, nullptr},
        {apps, apps->argParams(), 600, nullptr},
        {recommend, recommend->argParams(), 600, nullptr},
        {places, places->argParamsOfMddid("10065", std::nullopt), 600, nullptr},
        {groups, groups->argParamsOfAll(), 600, nullptr},
        {books, books->argParamsOfMddid("10065"), 10000, "t_book"},
    };
    for (const Kind& kind : kinds) {
        const std::string path = kind.model->requestApi();
        const std::string dataId = VXRListModel::dataIdOfParams(kind.params);
        SCOPED_TRACE(path + " " + dataId);
        const std::string prefix = std::to_string(&kind - kinds) + "-";
        orv::Json list = manyEntries(kind.sent, prefix);
        for (auto& entry : list) {
            entry["ver"] = "1";
            entry["data_type"] = "0";  // a full record of a guide, which the catalog keeps
        }
        const std::string body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}, {"has_more", 0}}}}.dump();
        service.on("", path, [body](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) { reply.body = body; });
        const int64_t before = kind.table ? catalogCount(kind.table) : 0;

        orv::test::LogCapture log;
        ASSERT_TRUE(kind.model->requestRefresh(kind.params));
        ASSERT_TRUE(spin([&] { return kind.model->countOfReceivedListDataForDataId(dataId) > 0; }));
        const ItemArray items = kind.model->listModelItemForDataId(dataId);
        EXPECT_EQ(items.size(), kind.sent);
        if (!items.empty()) {
            EXPECT_EQ(items.back()->stringForKey("id"), prefix + std::to_string(kind.sent - 1));
        }
        EXPECT_EQ(kind.model->listJsonForDataId(dataId)->count(), kind.sent);
        if (kind.table) {
            EXPECT_EQ(catalogCount(kind.table) - before, static_cast<int64_t>(kind.sent));
        }
        const std::string key = *kind.model->keyOfPersistentCacheForDataId(dataId);
        ASSERT_TRUE(spin([&] { return !cachedJson(key).is_null(); }));
        EXPECT_EQ(cachedJson(key)["list"].size(), kind.sent);
        EXPECT_TRUE(log.linesWith({"entries; the first"}).empty()) << orv::test::joinLines(log.lines());
    }
}

// Lists past their bound, from a reply or from a kept copy: the first entries are read (items,
// kept data, the copy, the task's items), the rest dropped, said in one line; the fields
// beside stay. (The guide catalog's bound is its own, kMaxGuideCount.)
TEST_F(ModelFixture, ListsPastTheirBoundKeepTheirFirstEntriesAndSaySo) {
    auto saleModel = ListSaleModel::managedModelInstance();
    struct Case {
        std::shared_ptr<VXRListModel> model;
        std::function<std::shared_ptr<VXRListModel>()> made;  // the model made again
        orv::Json params;
        std::string prefix;
        size_t bound;
    };
    const Case cases[] = {
        {saleModel, [] { return ListSaleModel::managedModelInstance(); }, saleModel->argParamsOfRecommend(), "s",
         kMaxListDataCount},
    };
    static_assert(kMaxGuideCount >= 2 * 10000, "the guide catalog keeps twice the guides its search is built for");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const orv::Json rows = manyEntries(c.bound + 3, c.prefix);
        const std::string path = c.model->requestApi();
        const std::string dataId = VXRListModel::dataIdOfParams(c.params);
        const std::string body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", rows}, {"has_more", 1}}}}.dump();
        service.on("", path, [body](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) { reply.body = body; });
        orv::test::LogCapture log;
        ASSERT_TRUE(c.model->requestRefresh(c.params));
        ASSERT_TRUE(spin([&] { return c.model->countOfReceivedListDataForDataId(dataId) > 0; }));
        EXPECT_EQ(idsOf(c.model->listModelItemForDataId(dataId)), firstIds(c.bound, c.prefix));
        EXPECT_EQ(c.model->listJsonForDataId(dataId)->count(), c.bound);
        EXPECT_EQ(c.model->jsonDataForDataId(dataId)->intValueForKey("has_more"), 1);
        EXPECT_EQ(log.linesWith({c.model->className(), std::to_string(c.bound + 3) + " entries", "the first " +
                                                                                                   std::to_string(c.bound)})
                      .size(),
                  1u)
            << orv::test::joinLines(log.lines());
        const std::string key = *c.model->keyOfPersistentCacheForDataId(dataId);
        ASSERT_TRUE(spin([&] { return !cachedJson(key).is_null(); }));
        EXPECT_EQ(cachedJson(key)["list"].size(), c.bound);

        // A copy past the bound (written by an older run) reads as its first entries too.
        EXPECT_TRUE(CacheDB::setValue(orv::Json{{"list", rows}, {"has_more", 0}}.dump(), key));
        KSVDataCenter::sharedInstance()->removeDataModelForCategory(c.model->className());
        auto fresh = c.made();
        ASSERT_TRUE(fresh);
        ASSERT_NE(fresh, c.model);
        EXPECT_EQ(idsOf(fresh->listModelItemForDataId(dataId)), firstIds(c.bound, c.prefix));
        EXPECT_EQ(fresh->jsonDataForDataId(dataId)->intValueForKey("has_more"), 0);
    }
}

// Items asked for by their ids: a reply naming more than were asked keeps a list's worth.
TEST_F(ModelFixture, ItemsByIdsPastTheBoundKeepTheirFirstEntries) {
    const orv::Json notes = manyEntries(kMaxListDataCount + 3, "n");
    service.on("", "/nb/orvianta/travelnote.php", [&notes](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", notes}}}}.dump();
    });
    std::optional<ItemArray> got;
    bool done = false;
    ASSERT_TRUE(ListTravelNoteModel::managedModelInstance()->requestListByIds(
        {"n0", "n1"}, [&](const auto&, const auto& items, const orv::ErrorPtr&) {
            got = items;
            done = true;
        }));
    ASSERT_TRUE(spin([&] { return done; }));
    ASSERT_TRUE(got);
    EXPECT_EQ(idsOf(*got), firstIds(kMaxListDataCount, "n"));
}
