// Every paged list of the screens against a service that fails a page and then answers: a
// failed next page leaves the paging where it was, and after a failed first page the list
// starts again at its newest entry, whatever items the model kept from before. No entry is
// missing or repeated.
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
    // Serves 25 entries in pages of 10 from "start" at the path, or a 500 while `down`.
    void serve(const std::string& path) {
        service.on("", path, [down = down](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
            if (*down) {
                reply.status = 500;
                reply.body = "{}";
                return;
            }
            const size_t start = static_cast<size_t>(std::max(0L, std::strtol(request.param("start").c_str(), nullptr, 10)));
            orv::Json list = orv::Json::array();
            for (size_t i = start; i < kEntries && i < start + kPageSize; ++i)
                list.push_back(orv::Json{{"id", "e" + std::to_string(i + 1)}, {"name", "条目"}, {"title", "条目"}});
            const int hasMore = start + kPageSize < kEntries ? 1 : 0;
            reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}, {"has_more", hasMore}}}}.dump();
        });
    }

    std::shared_ptr<std::atomic<bool>> down = std::make_shared<std::atomic<bool>>(false);
};

struct PagedList {
    const char* what;
    std::shared_ptr<VXRListModel> model;
    orv::Json params;
};

TEST_F(ListPagingRecovery, AFailedPageNeitherSkipsNorRepeatsEntries) {
    const std::vector<PagedList> lists = {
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
    for (const auto& list : lists) {
        SCOPED_TRACE(list.what);
        auto& model = *list.model;
        const std::string path = model.requestApi();
        const std::string dataId = VXRListModel::dataIdOfParams(list.params);
        serve(path);
        auto observer = std::make_shared<enginetest::RecordingObserver>();
        KSVDataModel::addDataObserverForCategory(observer, model.className());
        auto held = [&] { return idsOf(model.listModelItemForDataId(dataId)); };
        // One request of the list, as its screen asks it; answers whether it came back well.
        auto ask = [&](bool more, bool fails) {
            *down = fails;
            const size_t heard = observer->outcomes.size();
            const bool sent = more ? model.requestGetMore(list.params) != nullptr
                                   : model.requestRefresh(list.params) != nullptr;
            EXPECT_TRUE(sent);
            EXPECT_TRUE(spin([&] { return observer->outcomes.size() > heard; }));
            return !observer->outcomes.empty() && observer->outcomes.back().success;
        };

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
        KSVDataModel::removeDataObserverForCategory(observer.get(), model.className());
    }
}

}  // namespace
