/*
 * Keeps a list of destination ids for each user and puts its own handlers in front of those
 * already on two paths. The favorite path changes a user's list and hands all lists to
 * keepLists(), and the destination path turns the ids back into full entries; both use one
 * WishLists state under its mutex. Install loads the known destinations, reads the kept lists, and
 * fetches each earlier handler before replacing it, so that requests of other types can be passed
 * on.
 */
#include "support/service/WishListFixtures.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/KeptFiles.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"

namespace orv::test {

namespace {

constexpr const char* kWishListPath = "/nb/orvianta/mdd.php";
constexpr const char* kWishFavoritePath = "/nb/orvianta/favorite.php";

constexpr const char* kWishListsWhat = "wish lists";

struct WishLists {
    std::mutex lock;
    Json known = Json::array();            // every destination the content names, first entry wins
    std::vector<std::string> startIds;     // the sample account's list before any change
    KeptLists ids;                         // uid -> wish list, latest first
    std::string file;                      // "": the wish lists are not kept

    // Creates the list on first use, so even a read can add an entry: call it with `lock` held. A
    // list already in `ids` is used as it is, even when empty, so the sample account does not get
    // its starting list back after removing everything.
    std::vector<std::string>& of(const std::string& uid) {
        auto it = ids.find(uid);
        // Only the sample account starts with the sample list; any other starts empty.
        if (it == ids.end()) it = ids.emplace(uid, uid == kFixtureUid ? startIds : std::vector<std::string>()).first;
        return it->second;
    }
    // The pointer leads into `known` and holds only while that array is unchanged; nothing changes
    // it after loading.
    const Json* destination(const std::string& id) const {
        for (const Json& item : known)
            if (item.value("id", "") == id) return &item;
        return nullptr;
    }
};

std::shared_ptr<WishLists> loadWishLists() {
    auto state = std::make_shared<WishLists>();
    std::ifstream in(serviceDataDirectory() + "/content/lists.json");
    const Json lists = Json::parse(in, nullptr, false);
    // Points into `lists`. It stays null when the file cannot be parsed or lacks the path, and
    // then only sampleDestinations() supplies entries.
    const Json* byType = nullptr;
    if (lists.is_object() && lists.contains(kWishListPath) && lists[kWishListPath].contains("lists"))
        byType = &lists[kWishListPath]["lists"];
    auto learn = [&](const Json& item) {
        if (!item.is_object() || item.value("id", "").empty() || state->destination(item.value("id", ""))) return;
        Json kept = item;
        // Whether a destination is a favorite depends on the user, so the sample's value is
        // dropped and the wish list handler sets its own.
        kept.erase("favorite_status");
        state->known.push_back(std::move(kept));
    };
    if (byType && byType->is_object()) {
        if (byType->contains("0"))
            for (const Json& item : (*byType)["0"]) state->startIds.push_back(item.value("id", ""));
        for (const auto& list : *byType)
            for (const Json& item : list) learn(item);
    }
    // Comes after the lists, so for an id found in both places the entry of the lists is kept.
    for (const Json& item : sampleDestinations()) learn(item);
    return state;
}

}  // namespace

void installWishListFixtures(LocalService& service, const std::string& wishListsFile) {
    auto state = loadWishLists();
    state->file = wishListsFile;
    state->ids = readKeptLists(wishListsFile, kWishListsWhat);
    // May be empty when nothing was installed on the path, so the new handler tests it before
    // calling.
    ServiceHandler lists = service.handlerFor("", kWishListPath);
    service.on("", kWishListPath, [state, lists, &service](const ServiceRequest& request, ServiceReply& reply) {
        if (contentParam(request, "type") != "0") {
            if (lists)
                lists(request, reply);
            else
                answerContentList(service, kWishListPath, request, reply);
            return;
        }
        const std::string uid = signedInUidOf(request);
        Json list = Json::array();
        {
            // Held only while the entries are copied; the image addresses are then applied to the
            // copies without the lock. An id the content does not name is left out of the reply
            // but stays in the user's list.
            std::lock_guard lock(state->lock);
            if (!uid.empty())
                for (const std::string& id : state->of(uid))
                    if (const Json* item = state->destination(id)) {
                        Json entry = *item;
                        entry["favorite_status"] = "1";
                        list.push_back(std::move(entry));
                    }
        }
        applyImageUrls(service, list);
        reply.body = contentEnvelope(Json{{"has_more", 0}, {"list", std::move(list)}}).dump();
    });
    ServiceHandler favorites = service.handlerFor("", kWishFavoritePath);
    service.on("", kWishFavoritePath, [state, favorites](const ServiceRequest& request, ServiceReply& reply) {
        if (request.param("type") != "10") {
            if (favorites)
                favorites(request, reply);
            else
                reply.body = contentEnvelope(Json::object()).dump();
            return;
        }
        const std::string uid = signedInUidOf(request);
        if (uid.empty()) {
            reply.body = Json{{"rc", 1}, {"rm", "请先登录"}, {"data", Json::object()}}.dump();
            return;
        }
        std::lock_guard lock(state->lock);
        auto& kept = state->of(uid);
        // Any other value of "act", or none, removes.
        const bool add = request.param("act") == "1";
        // Each id is taken out first, so adding one that is already there moves it to the front
        // instead of doubling it. With known ids, adding "c,a" to [a, b] gives [c, a, b] and then
        // [a, c, b]: the last id named ends up first. Unknown ids are not added.
        for (const std::string& id : splitContentList(request.param("ids"), ',')) {
            kept.erase(std::remove(kept.begin(), kept.end(), id), kept.end());
            if (add && state->destination(id)) kept.insert(kept.begin(), id);
        }
        // Done under the lock, so that the lists cannot change while being written and an older
        // state cannot overwrite a newer one.
        keepLists(state->file, state->ids, kWishListsWhat);
        reply.body = contentEnvelope(Json::object()).dump();
    });
}

}  // namespace orv::test
