// The list model road against the local service: pages, paging, persistent copies, the
// refresh rules and local edits.
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

#include "ModelTestSupport.h"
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
    CacheDB::setValue("{\"list\":[{\"id\":\"10065\",\"name\":\"北京\"}],\"has_more\":1}",
                      "ListMddModel_" + dataId);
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

    CacheDB::setValue("sentinel", key);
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

std::vector<std::string> firstIds(size_t count, const std::string& prefix) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
    return ids;
}

}  // namespace

// Lists past their bound, from a reply or from a kept copy: the first entries are read (items,
// kept data, the copy, the task's items) and the rest dropped; the fields beside stay.
TEST_F(ModelFixture, ListsPastTheirBoundKeepTheirFirstEntries) {
    constexpr size_t kSent = 5000;  // ten times a list's bound
    const orv::Json ads = manyEntries(kSent, "ad");
    const orv::Json rows = manyEntries(kSent, "s");
    service.on("", "/nb/public/ads.php", [&ads](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", ads}, {"has_more", 1}}}}.dump();
    });
    service.on("", "/nb/orvianta/sale.php", [&rows](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", rows}, {"has_more", 1}}}}.dump();
    });
    auto observer = std::make_shared<enginetest::RecordingObserver>();
    ListAdvertiseModel::addDataObserver(observer);
    ListSaleModel::addDataObserver(observer);
    auto adsModel = ListAdvertiseModel::managedModelInstance();
    auto saleModel = ListSaleModel::managedModelInstance();
    struct Case {
        std::shared_ptr<VXRListModel> model;
        std::function<std::shared_ptr<VXRListModel>()> made;  // the model made again
        orv::Json params;
        std::string dataId, prefix;
        size_t bound;
    };
    const Case cases[] = {
        {adsModel, [] { return ListAdvertiseModel::managedModelInstance(); }, adsModel->argParams(),
         adsModel->dataId(), "ad", ListAdvertiseModel::kMaxAdsCount},
        {saleModel, [] { return ListSaleModel::managedModelInstance(); }, saleModel->argParamsOfRecommend(),
         saleModel->dataIdOfRecommend(), "s", kMaxListDataCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const size_t heard = observer->outcomes.size();
        ASSERT_TRUE(c.model->requestRefresh(c.params));
        ASSERT_TRUE(spin([&] { return observer->outcomes.size() == heard + 1; }));
        EXPECT_EQ(observer->outcomes.back().modelItems, c.bound);
        EXPECT_EQ(idsOf(c.model->listModelItemForDataId(c.dataId)), firstIds(c.bound, c.prefix));
        EXPECT_EQ(c.model->listJsonForDataId(c.dataId)->count(), c.bound);
        EXPECT_EQ(c.model->jsonDataForDataId(c.dataId)->intValueForKey("has_more"), 1);
        const std::string key = *c.model->keyOfPersistentCacheForDataId(c.dataId);
        ASSERT_TRUE(spin([&] { return !cachedJson(key).is_null(); }));
        EXPECT_EQ(cachedJson(key)["list"].size(), c.bound);

        // A copy past the bound (written by an older run) reads as its first entries too.
        CacheDB::setValue(orv::Json{{"list", c.prefix == "ad" ? ads : rows}, {"has_more", 0}}.dump(), key);
        KSVDataCenter::sharedInstance()->removeDataModelForCategory(c.model->className());
        auto fresh = c.made();
        ASSERT_TRUE(fresh);
        ASSERT_NE(fresh, c.model);
        EXPECT_EQ(idsOf(fresh->listModelItemForDataId(c.dataId)), firstIds(c.bound, c.prefix));
        EXPECT_EQ(fresh->jsonDataForDataId(c.dataId)->intValueForKey("has_more"), 0);
    }
}

// Items asked for by their ids: a reply naming more than were asked keeps a list's worth.
TEST_F(ModelFixture, ItemsByIdsPastTheBoundKeepTheirFirstEntries) {
    const orv::Json notes = manyEntries(5000, "n");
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
