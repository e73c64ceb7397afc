// Every paged list of the screens against a service that fails a page and then answers: a
// failed next page leaves the paging where it was, and after a failed first page the list
// starts again at its newest entry, whatever items the model kept from before. And against a
// list that grows at its newest end between two pages: the next page begins with entries the
// list already shows, which it shows once, and the page after is asked where the service's
// paging stands. No entry is missing or repeated.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "sdk/engine/KSVDataStatus.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

using modeltest::ModelFixture;
using modeltest::idsOf;

constexpr size_t kEntries = 25;
constexpr size_t kPageSize = 10;

// "e1" .. "e<n>": the first n entries, newest first.
std::vector<std::string> entries(size_t from, size_t to) {
    std::vector<std::string> out;
    for (size_t i = from; i <= to; ++i) out.push_back("e" + std::to_string(i));
    return out;
}

class ListPagingRecovery : public ModelFixture {
protected:
    // Serves 25 entries in pages of 10 from "start" at the path, or a 500 while `down`; with
    // `grown` at k, k newer entries "n1" .. "nk" come before them.
    void serve(const std::string& path) {
        service.on("", path, [down = down, grown = grown](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
            if (*down) {
                reply.status = 500;
                reply.body = "{}";
                return;
            }
            std::vector<std::string> all;
            for (int i = 1; i <= grown->load(); ++i) all.push_back("n" + std::to_string(i));
            for (const auto& id : entries(1, kEntries)) all.push_back(id);
            const size_t start = static_cast<size_t>(std::max(0L, std::strtol(request.param("start").c_str(), nullptr, 10)));
            orv::Json list = orv::Json::array();
            for (size_t i = start; i < all.size() && i < start + kPageSize; ++i)
                list.push_back(orv::Json{{"id", all[i]}, {"name", "条目"}, {"title", "条目"}});
            const int hasMore = start + kPageSize < all.size() ? 1 : 0;
            reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}, {"has_more", hasMore}}}}.dump();
        });
    }

    // Serves the list's path and hears its requests' outcomes, in place of the list watched
    // before (the last is let go when the case ends).
    std::shared_ptr<enginetest::RecordingObserver> watch(VXRListModel& model) {
        unwatch();
        serve(model.requestApi());
        auto observer = std::make_shared<enginetest::RecordingObserver>();
        KSVDataModel::addDataObserverForCategory(observer, model.className());
        watched.emplace_back(observer, model.className());
        return observer;
    }
    void unwatch() {
        for (const auto& [observer, category] : watched) KSVDataModel::removeDataObserverForCategory(observer.get(), category);
        watched.clear();
    }
    void TearDown() override {
        unwatch();
        ModelFixture::TearDown();
    }
    // One request of the list, as its screen asks it; answers whether it came back well.
    bool ask(VXRListModel& model, const orv::Json& params, const enginetest::RecordingObserver& observer, bool more,
             bool fails = false) {
        *down = fails;
        const size_t heard = observer.outcomes.size();
        EXPECT_TRUE(more ? model.requestGetMore(params) != nullptr : model.requestRefresh(params) != nullptr);
        EXPECT_TRUE(spin([&] { return observer.outcomes.size() > heard; }));
        return !observer.outcomes.empty() && observer.outcomes.back().success;
    }

    std::shared_ptr<std::atomic<bool>> down = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> grown = std::make_shared<std::atomic<int>>(0);
    std::vector<std::pair<std::shared_ptr<enginetest::RecordingObserver>, std::string>> watched;
};

struct PagedList {
    const char* what;
    std::shared_ptr<VXRListModel> model;
    orv::Json params;
};

std::vector<PagedList> pagedLists() {
    return {
        {"comments", ListPoiCommentsModel::managedModelInstance(),
         ListPoiCommentsModel::managedModelInstance()->argParamsOfPoiId(std::string("5024"))},
        {"photos", ListPoiImagesModel::managedModelInstance(),
         ListPoiImagesModel::managedModelInstance()->argParamsOfPoiId(std::string("5024"))},
        {"notes of a destination", ListTravelNoteModel::managedModelInstance(),
         ListTravelNoteModel::managedModelInstance()->argParamsOfMddid(std::string("10065"))},
        {"place list", ListPoiModel::managedModelInstance(),
         ListPoiModel::managedModelInstance()->argParamsOfMddid(std::string("10065"), std::string("3"))},
        {"guide list", ListBookModel::managedModelInstance(),
         ListBookModel::managedModelInstance()->argParamsOfMddid(std::string("10065"))},
        {"favourite places", ListPoiModel::managedModelInstance(),
         ListPoiModel::managedModelInstance()->argParamsOfUserFavorite()},
        {"favourite notes", ListTravelNoteModel::managedModelInstance(),
         ListTravelNoteModel::managedModelInstance()->argParamsOfUserFavorite()},
        {"favourite sales", ListSaleModel::managedModelInstance(),
         ListSaleModel::managedModelInstance()->argParamsOfUserFavorite()},
        {"want-to-go destinations", ListMddModel::managedModelInstance(),
         ListMddModel::managedModelInstance()->argParamsOfUserFavorite()},
        {"destination search", ListMddModel::managedModelInstance(),
         ListMddModel::managedModelInstance()->argParamsOfSearch(std::string("京"))},
        {"note search", ListTravelNoteModel::managedModelInstance(),
         ListTravelNoteModel::managedModelInstance()->argParamsOfSearch(std::string("京"))},
        {"guide search", ListBookModel::managedModelInstance(),
         ListBookModel::managedModelInstance()->argParamsOfSearch(std::string("京"))},
    };
}

TEST_F(ListPagingRecovery, AFailedPageNeitherSkipsNorRepeatsEntries) {
    for (const auto& list : pagedLists()) {
        SCOPED_TRACE(list.what);
        auto& model = *list.model;
        const std::string path = model.requestApi();
        const std::string dataId = VXRListModel::dataIdOfParams(list.params);
        auto observer = watch(model);
        auto held = [&] { return idsOf(model.listModelItemForDataId(dataId)); };
        auto ask = [&](bool more, bool fails) { return this->ask(model, list.params, *observer, more, fails); };

        ASSERT_TRUE(ask(false, false));
        EXPECT_EQ(held(), entries(1, 10));

        // A next page that fails keeps the paging: the next one asked is still the second.
        EXPECT_FALSE(ask(true, true));
        EXPECT_EQ(model.dataStatusForDataId(dataId)->statusType(), KSVDataStatusGetMoreFailed);
        EXPECT_EQ(held(), entries(1, 10));
        ASSERT_TRUE(ask(true, false));
        EXPECT_EQ(service.lastRequest(path).param("start"), "10");
        EXPECT_EQ(held(), entries(1, 20));

        // A first page that fails keeps the items, but they are no page of this load: the list's
        // next request starts again at the newest entry, then pages on from there to the end.
        EXPECT_FALSE(ask(false, true));
        EXPECT_EQ(held(), entries(1, 20));
        ASSERT_TRUE(ask(true, false));
        EXPECT_EQ(service.lastRequest(path).param("start"), "0");
        EXPECT_EQ(observer->outcomes.back().requestType, KSVDataRequestRefresh);
        EXPECT_EQ(held(), entries(1, 10));
        ASSERT_TRUE(ask(true, false));
        ASSERT_TRUE(ask(true, false));
        EXPECT_EQ(service.lastRequest(path).param("start"), "20");
        EXPECT_EQ(held(), entries(1, kEntries));
        EXPECT_FALSE(model.canGetMoreForDataId(dataId));
    }
}

// Newest first, the list grows by three between its first and second page: the second page
// (from "start" 10) begins with the last three entries of the first. They show once, the
// observers hear of the seven new ones only, and the third page is asked from 20, where the
// service's paging stands, not from the 17 entries held; a pull starts over from the top.
TEST_F(ListPagingRecovery, APageRepeatingEntriesOfTheOneBeforeShowsEachOnce) {
    for (const auto& list : pagedLists()) {
        SCOPED_TRACE(list.what);
        auto& model = *list.model;
        const std::string path = model.requestApi();
        const std::string dataId = VXRListModel::dataIdOfParams(list.params);
        *grown = 0;
        auto observer = watch(model);
        auto held = [&] { return idsOf(model.listModelItemForDataId(dataId)); };
        auto ask = [&](bool more) { return this->ask(model, list.params, *observer, more); };

        ASSERT_TRUE(ask(false));
        EXPECT_EQ(held(), entries(1, 10));
        *grown = 3;
        ASSERT_TRUE(ask(true));
        EXPECT_EQ(service.lastRequest(path).param("start"), "10");
        EXPECT_EQ(held(), entries(1, 17));
        EXPECT_EQ(observer->outcomes.back().modelItems, 7u) << "the page the observers get";
        ASSERT_TRUE(ask(true));
        EXPECT_EQ(service.lastRequest(path).param("start"), "20");
        EXPECT_EQ(held(), entries(1, kEntries));
        EXPECT_FALSE(model.canGetMoreForDataId(dataId));

        ASSERT_TRUE(ask(false));
        std::vector<std::string> top = {"n1", "n2", "n3"};
        for (const auto& id : entries(1, 7)) top.push_back(id);
        EXPECT_EQ(held(), top);
        ASSERT_TRUE(ask(true));
        EXPECT_EQ(service.lastRequest(path).param("start"), "10");
        EXPECT_EQ(held().size(), 20u);
    }
}

// The list grows by a whole page between two loads: the second page repeats the first
// entirely. Nothing new shows and the list does not end there; the next page is asked from 20.
TEST_F(ListPagingRecovery, APageWhollyOfRepeatsAddsNothingAndPagingGoesOn) {
    for (const auto& list : pagedLists()) {
        SCOPED_TRACE(list.what);
        auto& model = *list.model;
        const std::string path = model.requestApi();
        const std::string dataId = VXRListModel::dataIdOfParams(list.params);
        *grown = 0;
        auto observer = watch(model);
        auto held = [&] { return idsOf(model.listModelItemForDataId(dataId)); };
        auto ask = [&](bool more) { return this->ask(model, list.params, *observer, more); };

        ASSERT_TRUE(ask(false));
        EXPECT_EQ(held(), entries(1, 10));
        *grown = static_cast<int>(kPageSize);
        ASSERT_TRUE(ask(true));
        EXPECT_EQ(service.lastRequest(path).param("start"), "10");
        EXPECT_EQ(held(), entries(1, 10));
        EXPECT_EQ(observer->outcomes.back().modelItems, 0u) << "the page the observers get";
        EXPECT_TRUE(model.canGetMoreForDataId(dataId));
        ASSERT_TRUE(ask(true));
        EXPECT_EQ(service.lastRequest(path).param("start"), "20");
        EXPECT_EQ(held(), entries(1, 20));
    }
}

}  // namespace
