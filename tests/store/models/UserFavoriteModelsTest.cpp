// Favourite models against the local service: the requests they send and the favourite lists
// they keep in step.
#include "ModelTestSupport.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/UserFavoriteModels.h"
#include "sdk/engine/KSVDataObserver.h"
#include "sdk/engine/KSVDataStatus.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "store/db/CatalogDatabase.h"
#include "support/SmallDisk.h"
#include "platform/foundation/StorageFault.h"
#include "support/StoreDamage.h"
#include "support/SqliteSyncCount.h"

#include <algorithm>
#include <functional>

using namespace orv::store;

namespace {

using modeltest::ModelFixture;
using modeltest::idsOf;
using orv::Json;

struct Outcome {
    bool called = false;
    bool success = false;
    orv::ErrorPtr error;
    BaseUserFavoriteModel::Completion completion() {
        return [this](bool ok, const orv::ErrorPtr& e) {
            called = true;
            success = ok;
            error = e;
        };
    }
};

std::shared_ptr<PoiItem> place(const std::string& id, const std::string& mddid,
                               const std::string& mddname, const std::string& type) {
    return BaseItem::withDictionary<PoiItem>(
        Json{{"id", id}, {"name", "地点" + id}, {"mddid", mddid}, {"mddname", mddname}, {"type_id", type}});
}

TEST_F(ModelFixture, AddingAPlaceAndRemovingADestinationFollowTheService) {
    auto places = UserPoiModel::defaultModel();
    ASSERT_EQ(places, UserPoiModel::defaultModel());
    const std::string path = "/nb/orvianta/favorite.php";

    Outcome added;
    ASSERT_TRUE(places->requestAdd(place("5024", "10065", "北京", "3"), added.completion()));
    ASSERT_TRUE(spin([&] { return added.called; }));
    EXPECT_TRUE(added.success);
    EXPECT_FALSE(added.error);
    EXPECT_EQ(sentParams(path), (Json{{"type", "3"}, {"act", "1"}, {"ids", "5024"}}));
    EXPECT_TRUE(places->isFavorite("5024"));
    // Adding it again changes nothing, and still succeeds.
    Outcome again;
    ASSERT_TRUE(places->requestAdd(place("5024", "10065", "北京", "3"), again.completion()));
    ASSERT_TRUE(spin([&] { return again.called; }));
    EXPECT_TRUE(again.success);
    EXPECT_EQ(idsOf(places->listItem()), std::vector<std::string>{"5024"});

    auto destinations = UserMddModel::defaultModel();
    auto mdds = ListMddModel::managedModelInstance();
    auto beijing = BaseItem::withDictionary<MddItem>(Json{{"id", "10065"}, {"name", "北京"}});
    ASSERT_TRUE(mdds->appendModelItem(beijing, mdds->dataIdOfUserFavorite()));
    ASSERT_TRUE(mdds->appendModelItem(beijing, mdds->dataIdOfUserFavorite()));
    ASSERT_TRUE(destinations->isFavorite("10065"));
    Outcome removed;
    ASSERT_TRUE(destinations->requestRemove(beijing, removed.completion()));
    ASSERT_TRUE(spin([&] { return removed.called; }));
    EXPECT_TRUE(removed.success);
    EXPECT_EQ(sentParams(path), (Json{{"type", "10", }, {"act", "0"}, {"ids", "10065"}}));
    EXPECT_FALSE(destinations->isFavorite("10065"));  // every entry with the id is gone
    EXPECT_TRUE(mdds->listOfUserFavorite().empty());
}

TEST_F(ModelFixture, ARefusedFavouriteChangesNothing) {
    service.setRc("/nb/orvianta/favorite.php", 3, "请先登录");
    auto sales = UserSaleModel::defaultModel();
    Outcome outcome;
    ASSERT_TRUE(sales->requestAdd(BaseItem::withDictionary<SaleItem>(Json{{"id", "9001"}}),
                                  outcome.completion()));
    ASSERT_TRUE(spin([&] { return outcome.called; }));
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 3);
    EXPECT_EQ(sentParams("/nb/orvianta/favorite.php")["type"], "9");
    EXPECT_FALSE(sales->isFavorite("9001"));

    // No item: refused at once with "参数为空", nothing sent; without a completion, nothing.
    Outcome empty;
    const size_t sent = service.requestCount("/nb/orvianta/favorite.php");
    EXPECT_EQ(UserTravelNoteModel::defaultModel()->requestRemove(nullptr, empty.completion()), nullptr);
    ASSERT_TRUE(empty.called);
    EXPECT_FALSE(empty.success);
    EXPECT_EQ(empty.error->domain, "参数错误");
    EXPECT_EQ((*empty.error->userInfo)["msg"], "参数为空");
    EXPECT_EQ(UserTravelNoteModel::defaultModel()->requestAdd(nullptr, nullptr), nullptr);
    EXPECT_EQ(service.requestCount("/nb/orvianta/favorite.php"), sent);
}

TEST_F(ModelFixture, FavouritesOfAnEarlierRunAreReadFromTheCopy) {
    EXPECT_TRUE(CacheDB::setValue(R"({"list":[{"id":"30001","title":"故宫雪后"}]})",
                      "ListTravelNoteModel_{\"type\":\"0\"}"));
    EXPECT_TRUE(UserTravelNoteModel::defaultModel()->isFavorite("30001"));
    EXPECT_FALSE(UserTravelNoteModel::defaultModel()->isFavorite("30002"));
}

// Told of each finished request of a list model's category.
struct FinishedRequests : orv::sdk::KSVDataObserver {
    int count = 0;
    bool respondsToRequestFinishedWithModel() const override { return false; }
    void requestFinishedForTask(const std::shared_ptr<orv::sdk::KSVHttpTask>&, bool, const orv::ErrorPtr&) override {
        ++count;
    }
};

// A launch signed in parses no kept favourite list on the main thread: the stars answer from the
// kept list's ids, read off it (a question asked before they are in waits for them), a reply of
// another list of the model neither reads the favourite list nor tells of a change, and the
// service's favourites, once they come, are the ones that count and are told.
TEST_F(ModelFixture, ALaunchSignedInAnswersTheStarsFromTheKeptIdsWithoutParsingTheList) {
    const std::string path = "/nb/orvianta/travelnote.php";
    signInUser();
    auto notes = ListTravelNoteModel::managedModelInstance();
    const std::string favourites = notes->dataIdOfUserFavorite();
    ASSERT_TRUE(CacheDB::setValue(R"({"has_more":0,"list":[{"id":"30001","title":"故宫雪后"},{"id":30002}]})",
                                  *notes->keyOfPersistentCacheForDataId(favourites)));
    auto finished = std::make_shared<FinishedRequests>();
    ListTravelNoteModel::addDataObserver(finished);
    auto model = UserTravelNoteModel::defaultModel();
    int told = 0;
    auto screen = std::make_shared<orv::Object>();
    model->observeChanges(orv::WeakReference(screen), [&] { ++told; });

    // The reply of another list comes after the launch began, the service's favourites last.
    service.hold(path);
    ASSERT_TRUE(notes->requestRefresh(notes->argParamsOfRecommend()));
    ASSERT_TRUE(spin([&] { return service.heldCount(path) == 1; }));
    BaseUserFavoriteModel::followSignIn();
    EXPECT_EQ(notes->countOfReceivedListDataForDataId(favourites), 0u) << "the launch parsed the kept list";
    EXPECT_TRUE(model->isFavorite("30001"));
    EXPECT_TRUE(model->isFavorite("30002"));
    EXPECT_FALSE(model->isFavorite("30013"));
    ASSERT_TRUE(spin([&] { return service.heldCount(path) == 2; }));
    service.releaseOne(path);
    ASSERT_TRUE(spin([&] { return finished->count == 1; }));
    EXPECT_EQ(notes->countOfReceivedListDataForDataId(favourites), 0u) << "another list's reply parsed the kept list";
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(model->isFavorite("30001"));

    service.release(path);
    ASSERT_TRUE(spin([&] { return told == 1; }));
    EXPECT_TRUE(model->isFavorite("30013"));
    EXPECT_FALSE(model->isFavorite("30001"));
    EXPECT_EQ(idsOf(model->listItem()), std::vector<std::string>{"30013"});
}

// A kept favourite list grows past what one reply lists (pages, taps, the flags of other lists):
// offline, every one of its entries keeps its star, from the ids read after the launch and from
// the list once read, and a tap keeps them all.
TEST_F(ModelFixture, EveryKeptFavouriteAnswersHoweverLongTheKeptList) {
    signInUser();
    service.setStatus("/nb/orvianta/poi.php", 503);
    auto places = ListPoiModel::managedModelInstance();
    const std::string favourites = places->dataIdOfUserFavorite();
    const std::string key = *places->keyOfPersistentCacheForDataId(favourites);
    const size_t count = 2 * orv::sdk::kMaxListDataCount;
    Json list = Json::array();
    for (size_t i = 1; i <= count; ++i) list.push_back(Json{{"id", std::to_string(600000 + i)}});
    ASSERT_TRUE(CacheDB::setValue(Json{{"has_more", 0}, {"list", std::move(list)}}.dump(), key));
    const std::string entry15000 = std::to_string(600000 + 15000), last = std::to_string(600000 + count);

    BaseUserFavoriteModel::followSignIn();
    auto model = UserPoiModel::defaultModel();
    EXPECT_TRUE(model->isFavorite(entry15000));
    EXPECT_TRUE(model->isFavorite(last));
    EXPECT_FALSE(model->isFavorite("5024"));
    EXPECT_EQ(places->countOfReceivedListDataForDataId(favourites), 0u) << "the kept list was parsed";

    EXPECT_EQ(model->listItem().size(), count);
    EXPECT_TRUE(model->isFavorite(entry15000));
    Outcome added;
    ASSERT_TRUE(model->requestAdd(place("5024", "10065", "北京", "3"), added.completion()));
    ASSERT_TRUE(spin([&] { return added.called; }));
    EXPECT_TRUE(added.success);
    const Json kept = cachedJson(key);
    ASSERT_EQ(kept["list"].size(), count + 1);
    EXPECT_EQ(kept["list"][0]["id"], "5024");
    EXPECT_EQ(kept["list"][count]["id"], last);
}

// The service's answer to the sign-in's refresh lists every favourite in one reply: kept whole,
// past the bound of other lists, so that each keeps its star.
TEST_F(ModelFixture, AFavouriteListTheServiceSendsWholeIsKeptWhole) {
    signInUser();
    auto places = ListPoiModel::managedModelInstance();
    const std::string favourites = places->dataIdOfUserFavorite();
    const std::string key = *places->keyOfPersistentCacheForDataId(favourites);
    const size_t count = orv::sdk::kMaxListDataCount + 5000;
    Json list = Json::array();
    for (size_t i = 1; i <= count; ++i) list.push_back(Json{{"id", std::to_string(700000 + i)}});
    const std::string body = Json{{"rc", 0}, {"data", Json{{"has_more", 0}, {"list", std::move(list)}}}}.dump();
    service.on("", "/nb/orvianta/poi.php", [body](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = body;
    });
    BaseUserFavoriteModel::followSignIn();
    ASSERT_TRUE(spin([&] { return places->countOfReceivedListDataForDataId(favourites) > 0; }));
    EXPECT_EQ(places->countOfReceivedListDataForDataId(favourites), count);
    EXPECT_TRUE(UserPoiModel::defaultModel()->isFavorite(std::to_string(700000 + count)));
    ASSERT_TRUE(spin([&] { return cachedJson(key)["list"].size() == count; }));
}

// Offline, the launch's refresh of a kept favourite list fails without reading the list: its
// status says so once asked for, with the kept list and its date, as when the list was read
// first.
TEST_F(ModelFixture, AFailedRefreshReadsNoKeptListAndItsStatusSaysSoOnceRead) {
    signInUser();
    auto notes = ListTravelNoteModel::managedModelInstance();
    const std::string favourites = notes->dataIdOfUserFavorite();
    ASSERT_TRUE(CacheDB::setValue(R"({"has_more":0,"list":[{"id":"30001"},{"id":"30002"}]})",
                                  *notes->keyOfPersistentCacheForDataId(favourites)));
    service.setStatus("/nb/orvianta/travelnote.php", 503);
    auto finished = std::make_shared<FinishedRequests>();
    ListTravelNoteModel::addDataObserver(finished);
    ASSERT_TRUE(notes->requestRefresh(notes->argParamsOfUserFavorite()));
    ASSERT_TRUE(spin([&] { return finished->count == 1; }));
    EXPECT_EQ(notes->countOfReceivedListDataForDataId(favourites), 0u) << "the failure read the kept list";

    auto status = notes->dataStatusForDataId(favourites);
    EXPECT_EQ(status->statusType(), orv::sdk::KSVDataStatusRefreshFailed);
    EXPECT_TRUE(status->refreshDate().has_value());
    EXPECT_EQ(idsOf(notes->listModelItemForDataId(favourites)), (std::vector<std::string>{"30001", "30002"}));
    // A next page after the failed first page asks for the first page again.
    ASSERT_TRUE(notes->requestGetMore(notes->argParamsOfUserFavorite()));
    ASSERT_TRUE(spin([&] { return finished->count == 2; }));
    EXPECT_EQ(sentParams("/nb/orvianta/travelnote.php").value("start", ""), "0");
    EXPECT_EQ(notes->dataStatusForDataId(favourites)->statusType(), orv::sdk::KSVDataStatusRefreshFailed);
}

// A cache set aside as damaged keeps the favourite lists: the key of every kind's kept copy is
// among the user's own keys.
TEST_F(ModelFixture, EveryFavouriteListIsAmongTheRowsADamagedCacheKeeps) {
    const auto& kept = CacheDB::usersOwnKeys();
    ASSERT_EQ(BaseUserFavoriteModel::allModels().size(), 4u);
    for (const auto& model : BaseUserFavoriteModel::allModels()) {
        ASSERT_TRUE(model && model->modelOfUserFavorite());
        const auto key = model->modelOfUserFavorite()->keyOfPersistentCacheForDataId(model->dataIdOfUserFavorite());
        ASSERT_TRUE(key) << model->className();
        EXPECT_NE(std::find(kept.begin(), kept.end(), *key), kept.end()) << *key;
    }
}

TEST_F(ModelFixture, FavouritePlacesGroupByDestinationAndType) {
    auto pois = ListPoiModel::managedModelInstance();
    const std::string favorites = pois->dataIdOfUserFavorite();
    for (auto p : {place("1", "A", "北京", "3"), place("2", "B", "上海", "1"),
                   place("3", "A", "北京市", "1"), place("4", "A", "北京", "3")})
        ASSERT_TRUE(pois->appendModelItem(p, favorites));
    auto model = UserPoiModel::defaultModel();
    auto mdds = model->listMddItem();
    ASSERT_EQ(mdds.size(), 2u);
    EXPECT_EQ(mdds[0]->id(), "A");
    EXPECT_EQ(mdds[0]->name(), "北京");  // named after its first place
    EXPECT_EQ(mdds[1]->id(), "B");
    EXPECT_EQ(model->listTypeByMddid(std::string("A")), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(model->listPoiItemByMddid(std::string("A"))->size(), 3u);
    EXPECT_FALSE(model->listPoiItemByMddid(std::nullopt));
    auto sights = model->listPoiItemByMddid(std::string("A"), "3");
    ASSERT_EQ(sights.size(), 2u);
    EXPECT_EQ(sights[1]->id(), "4");
}

TEST_F(ModelFixture, TheBaseFavouriteModelNamesNothing) {
    BaseUserFavoriteModel base;
    EXPECT_THROW(base.requestApi(), VXRNotImplemented);
    EXPECT_THROW(base.dataIdOfUserFavorite(), VXRNotImplemented);
}

// The stores' writes counted by thread, from before the first store opens.
class FavouriteCopies : public ModelFixture {
protected:
    orv::test::SqliteSyncCount counted_;
};

// A tap and its answer write the kept list of the kind (hundreds of notes here) before the
// request goes and again with the change, and neither writes it on the main thread.
TEST_F(FavouriteCopies, ATapAndItsAnswerWriteTheKeptListOffTheMainThread) {
    auto model = UserTravelNoteModel::defaultModel();
    auto list = model->modelOfUserFavorite();
    const std::string dataId = model->dataIdOfUserFavorite();
    Json kept = Json::array();
    for (int i = 0; i < 500; ++i) kept.push_back(Json{{"id", std::to_string(40000 + i)}, {"title", "游记"}});
    ASSERT_TRUE(list->processCacheData(orv::sdk::KSVJson::jsonWithObject(Json{{"list", kept}, {"has_more", 0}}), dataId));
    const std::string key = *list->keyOfPersistentCacheForDataId(dataId);

    CacheDB::defaultCacheDB();  // made first, as the launch makes it
    const uint64_t written = orv::test::SqliteSyncCount::bytesWrittenOnThisThread();
    Outcome taken;
    ASSERT_TRUE(model->requestAdd(BaseItem::withDictionary<TravelNoteItem>(Json{{"id", "31002"}, {"title", "长城"}}),
                                  taken.completion()));
    ASSERT_TRUE(spin([&] { return taken.called; }));
    EXPECT_TRUE(taken.success);
    // The copy read as the queue leaves it (a wait for the queue may run its work here).
    Json copy;
    ASSERT_TRUE(spin([&] {
        auto text = CacheDB::valueForKey(key);
        copy = text ? Json::parse(*text, nullptr, false) : Json();
        return copy.is_object() && copy.value("list", Json::array()).size() == 501u;
    }));
    EXPECT_EQ(copy["list"][0]["id"], "31002");
    EXPECT_EQ(orv::test::SqliteSyncCount::bytesWrittenOnThisThread(), written)
        << "the kept list was written on the main thread";
}

// The four kinds on a small disk of the test's own (a tmpfs over the home, mounted before
// anything is written there).
class FullDiskFavourites : public ModelFixture {
protected:
    void SetUp() override {
        const std::string refused = disk_.mount(orv::Sandbox::homeDirectory(), 64 << 20);
        if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
        mounted_ = true;
        ModelFixture::SetUp();
        CacheDB::defaultCacheDB();  // made while there is room, as the launch makes it
    }
    void TearDown() override {
        if (!mounted_) return;
        ModelFixture::TearDown();
        disk_.unmount();
    }
    bool fill() { return disk_.resize(disk_.usedBytes()); }
    bool makeRoom() { return disk_.resize(64 << 20); }

    orv::test::SmallDisk disk_;
    bool mounted_ = false;
};

struct FavouriteKind {
    const char* name;
    std::function<std::shared_ptr<BaseUserFavoriteModel>()> model;
    std::function<std::shared_ptr<BaseItemWithId>()> item;
};

// A favourite the device cannot keep is not sent, and fails at once; one the service took
// while the disk filled is held in memory and written by the next write to the cache.
TEST_F(FullDiskFavourites, AChangeTheDeviceCannotKeepIsNotSentAndOneTakenIsWrittenOnceThereIsRoom) {
    const std::string path = "/nb/orvianta/favorite.php";
    const FavouriteKind kinds[] = {
        {"place", [] { return UserPoiModel::defaultModel(); },
         [] { return place("5024", "10065", "北京", "3"); }},
        {"travel note", [] { return UserTravelNoteModel::defaultModel(); },
         [] { return BaseItem::withDictionary<TravelNoteItem>(Json{{"id", "31002"}, {"title", "长城"}}); }},
        {"sale", [] { return UserSaleModel::defaultModel(); },
         [] { return BaseItem::withDictionary<SaleItem>(Json{{"id", "9001"}}); }},
        {"wish", [] { return UserMddModel::defaultModel(); },
         [] { return BaseItem::withDictionary<MddItem>(Json{{"id", "10065"}, {"name", "北京"}}); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto model = kind.model();
        auto item = kind.item();
        const std::string key = *model->modelOfUserFavorite()->keyOfPersistentCacheForDataId(model->dataIdOfUserFavorite());
        const auto sent = service.requestCount(path);

        ASSERT_TRUE(fill());
        Outcome refused;
        EXPECT_TRUE(model->requestAdd(item, refused.completion()));
        ASSERT_TRUE(spin([&] { return refused.called; }));
        EXPECT_FALSE(refused.success);
        EXPECT_TRUE(VXRIsFavoriteNotKeptError(refused.error));
        EXPECT_EQ(orv::storageFaultOf(refused.error), orv::StorageFault::Full) << "the full disk is not named";
        EXPECT_EQ(service.requestCount(path), sent);
        EXPECT_FALSE(model->isFavorite(item->id()));

        ASSERT_TRUE(makeRoom());
        Outcome taken;
        service.hold(path);
        ASSERT_TRUE(model->requestAdd(item, taken.completion()));
        ASSERT_TRUE(spin([&] { return service.heldCount(path) == 1; }));
        ASSERT_TRUE(fill());  // while the request is on its way
        service.release(path);
        ASSERT_TRUE(spin([&] { return taken.called; }));
        VXRBaseModel::waitForPersistentWrites();
        EXPECT_TRUE(taken.success);
        EXPECT_TRUE(model->isFavorite(item->id()));
        EXPECT_TRUE(CacheDB::holdsUnwrittenValue(key));

        ASSERT_TRUE(makeRoom());
        EXPECT_TRUE(CacheDB::setValue("1", "AnotherValue"));
        EXPECT_FALSE(CacheDB::holdsUnwrittenValue(key));
        EXPECT_EQ(cachedJson(key)["list"][0]["id"], item->id());
    }
}

// A change whose list is kept as it stands already (written again within the second of its
// stamp, so that the rewrite changes no byte and the store writes nothing) is refused on a
// full disk all the same: such a rewrite succeeds there, and says nothing about the change.
TEST_F(FullDiskFavourites, AChangeIsRefusedOnAFullDiskThoughItsListIsKeptAsItStands) {
    struct ClockReset {
        ~ClockReset() { orv::Clock::reset(); }
    } clockReset;
    orv::Clock::setNow(orv::Clock::now());  // one stamp for every write
    const std::string path = "/nb/orvianta/favorite.php";
    auto model = UserMddModel::defaultModel();
    auto item = BaseItem::withDictionary<MddItem>(Json{{"id", "10065"}, {"name", "北京"}});
    Outcome added;
    ASSERT_TRUE(model->requestAdd(item, added.completion()));
    ASSERT_TRUE(spin([&] { return added.called; }));
    ASSERT_TRUE(added.success);
    VXRBaseModel::waitForPersistentWrites();
    orv::waitForSqliteCheckpoints();
    orv::test::foldStoreLog(DataCenter::workshopPath() + "/cachedb.sqlite");  // a write needs a new block
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(fill());

    const auto sent = service.requestCount(path);
    Outcome removed;
    EXPECT_TRUE(model->requestRemove(item, removed.completion()));
    ASSERT_TRUE(spin([&] { return removed.called; }));
    EXPECT_FALSE(removed.success);
    EXPECT_TRUE(VXRIsFavoriteNotKeptError(removed.error));
    EXPECT_EQ(orv::storageFaultOf(removed.error), orv::StorageFault::Full) << orv::reasonOf(removed.error);
    EXPECT_EQ(service.requestCount(path), sent);
    EXPECT_TRUE(model->isFavorite(item->id()));
}

}  // namespace
