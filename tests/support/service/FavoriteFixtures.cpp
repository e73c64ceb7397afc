/*
 * Lays per-account favourites over handlers a local service already has: it takes the current
 * handler of a list path and of favorite.php and registers wrappers that call them. Both wrappers
 * share one state object. Changes edit an account's ids there, and a favourites request turns the
 * ids back into items by asking the earlier handler for each. Other list replies come from the
 * earlier handler first and then have their flags and holder counts rewritten. An account's list
 * is created on first use, even by a read, so that happens under the state's lock.
 */
#include "support/service/FavoriteFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/KeptFiles.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"

namespace orv::test {

namespace {

constexpr const char* kFavoriteChangePath = "/nb/orvianta/favorite.php";

// One per installed kind, kept alive by the two handlers that capture it. The lock guards
// sampleStart and ids; kind, before and file are set before the handlers are registered and only
// read afterwards.
struct Favorites {
    FavoriteKind kind;
    ServiceHandler before;  // the path's answers without the accounts' favourites
    std::mutex lock;
    std::optional<std::vector<std::string>> sampleStart;  // the content's own list, read once
    KeptLists ids;                                        // uid -> favourites, latest first
    std::string file;                                     // "": the favourites are not kept
};

// The result points into `answer` and is usable only while that lives.
Json* replyList(Json& answer) {
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object()) return nullptr;
    Json& data = answer["data"];
    return data.contains("list") && data["list"].is_array() ? &data["list"] : nullptr;
}

// The path's own answer to `params`, with the asking request's signature and token.
Json answerOf(const Favorites& state, const ServiceRequest& asking, std::vector<std::pair<std::string, std::string>> params) {
    ServiceRequest request = asking;
    request.params = std::move(params);
    ServiceReply reply;
    if (state.before) state.before(request, reply);
    // Parsing without exceptions turns an empty or malformed body into a discarded value, for
    // which replyList gives null and the caller gets an empty array.
    Json answer = Json::parse(reply.body, nullptr, false);
    Json* list = replyList(answer);
    return list ? std::move(*list) : Json::array();
}

// The items of `ids` as the path finds them by ids, in that order, each once. One id a
// request: the fixtures that answer a path by ids each know some of its items only.
Json itemsOf(const Favorites& state, const ServiceRequest& asking, const std::vector<std::string>& ids) {
    Json out = Json::array();
    for (const auto& id : ids)
        for (const Json& item : answerOf(state, asking, {{"type", state.kind.idsType}, {"ids", id}}))
            if (item.is_object() && item.value("id", "") == id) {
                out.push_back(item);
                break;
            }
    return out;
}

// The sample content's favourite list, the sample account's at its start. Under the lock.
const std::vector<std::string>& sampleStartOf(Favorites& state, const ServiceRequest& asking) {
    // The optional tells "not read yet" from "read and empty", so an empty sample list is not
    // asked for again. The earlier handler runs here with the lock held, so it must not need this
    // lock itself.
    if (!state.sampleStart) {
        state.sampleStart.emplace();
        for (const Json& item : answerOf(state, asking, {{"type", "0"}}))
            if (item.is_object() && !item.value("id", "").empty()) state.sampleStart->push_back(item.value("id", ""));
    }
    return *state.sampleStart;
}

// Under the lock.
std::vector<std::string>& favoritesOf(Favorites& state, const ServiceRequest& asking, const std::string& uid) {
    auto it = state.ids.find(uid);
    // An existing entry wins even when it is empty: a sample account that removed everything does
    // not get its start list back.
    if (it != state.ids.end()) return it->second;
    std::vector<std::string> start;
    if (uid == kFixtureUid) start = sampleStartOf(state, asking);
    return state.ids.emplace(uid, std::move(start)).first->second;
}

// The kind's count of each item of `items` as the accounts here hold them now: the content's
// count counts the sample account's start list. Under the lock.
void countHolders(Favorites& state, const ServiceRequest& asking, Json& items) {
    const std::string key = state.kind.countKey;
    if (key.empty() || !items.is_array()) return;
    // Called only so that the sample account has an entry, because the sum below must add back
    // what the start list takes off. A content count of 12 for an item on that list stays 12 - 1 +
    // 1 = 12; once the sample account removes the item it is 11.
    favoritesOf(state, asking, kFixtureUid);
    const std::vector<std::string>& start = sampleStartOf(state, asking);
    for (Json& item : items) {
        if (!item.is_object() || !item.contains(key) || !item[key].is_string()) continue;
        const std::string id = item.value("id", "");
        long count = std::strtol(item[key].get<std::string>().c_str(), nullptr, 10);
        if (std::count(start.begin(), start.end(), id)) --count;
        for (const auto& held : state.ids) count += std::count(held.second.begin(), held.second.end(), id) ? 1 : 0;
        // A content count of 0 for an item on the start list would otherwise become -1 when nobody
        // holds it.
        item[key] = std::to_string(std::max(0L, count));
    }
}

void answerList(Favorites& state, const ServiceRequest& request, ServiceReply& reply) {
    const std::string uid = signedInUidOf(request);
    std::vector<std::string> ids;
    if (!uid.empty()) {
        std::lock_guard lock(state.lock);
        // Copied, so that the lock is free again while the earlier handler is asked for each item.
        ids = favoritesOf(state, request, uid);
    }
    Json list = itemsOf(state, request, ids);
    for (Json& item : list) item["favorite_status"] = "1";
    {
        std::lock_guard lock(state.lock);
        countHolders(state, request, list);
    }
    reply.body = contentEnvelope(Json{{"has_more", 0}, {"list", std::move(list)}}).dump();
}

void answerChange(Favorites& state, const ServiceRequest& request, ServiceReply& reply) {
    const std::string uid = signedInUidOf(request);
    if (uid.empty()) {
        reply.body = Json{{"rc", 1}, {"rm", "请先登录"}, {"data", Json::object()}}.dump();
        return;
    }
    const bool add = request.param("act") == "1";
    const std::vector<std::string> asked = splitContentList(request.param("ids"), ',');
    // Only what the service has can be added.
    std::vector<std::string> known;
    // A removal leaves `known` empty, so an id the path no longer answers can still be removed.
    if (add)
        for (const Json& item : itemsOf(state, request, asked)) known.push_back(item.value("id", ""));
    std::lock_guard lock(state.lock);
    auto& kept = favoritesOf(state, request, uid);
    for (const std::string& id : asked) {
        // Erasing first keeps an id from being listed twice and lets a repeated add move it to the
        // front. Adding "3,4" to [1, 3] gives [4, 3, 1].
        kept.erase(std::remove(kept.begin(), kept.end(), id), kept.end());
        if (add && std::count(known.begin(), known.end(), id)) kept.insert(kept.begin(), id);
    }
    // Written under the lock, so the file receives the changes in the order the lists did.
    keepLists(state.file, state.ids, state.kind.what);
    reply.body = contentEnvelope(Json::object()).dump();
}

void flagReply(Favorites& state, const ServiceRequest& request, ServiceReply& reply) {
    Json answer = Json::parse(reply.body, nullptr, false);
    Json* list = replyList(answer);
    if (!list) return;
    const std::string uid = signedInUidOf(request);
    std::lock_guard lock(state.lock);
    flagFavorites(*list, uid.empty() ? nullptr : &favoritesOf(state, request, uid));
    countHolders(state, request, *list);
    reply.body = answer.dump();
}

}  // namespace

void flagFavorites(Json& items, const std::vector<std::string>* favorites) {
    if (!items.is_array()) return;
    for (Json& item : items) {
        if (!item.is_object()) continue;
        if (!favorites)
            item.erase("favorite_status");
        else
            item["favorite_status"] = std::count(favorites->begin(), favorites->end(), item.value("id", "")) ? "1" : "0";
    }
}

void installAccountFavorites(LocalService& service, const FavoriteKind& kind, const std::string& keptFile) {
    auto state = std::make_shared<Favorites>();
    state->kind = kind;
    state->file = keptFile;
    state->ids = readKeptLists(keptFile, kind.what);
    // Must be fetched before on() replaces it; fetched later it would be the new handler, which
    // would then call itself.
    state->before = service.handlerFor("", kind.path);
    if (!state->before) {
        const std::string path = kind.path;
        state->before = [&service, path](const ServiceRequest& request, ServiceReply& reply) {
            answerContentList(service, path, request, reply);
        };
    }
    service.on("", kind.path, [state](const ServiceRequest& request, ServiceReply& reply) {
        if (contentParam(request, "type") == "0") {
            answerList(*state, request, reply);
            return;
        }
        state->before(request, reply);
        flagReply(*state, request, reply);
    });
    // The kinds share this path, so each install wraps the one before. With wish list, notes and
    // sales installed in that order, a change of type "10" passes the sales and notes handlers
    // before the wish list's answers it.
    ServiceHandler changes = service.handlerFor("", kFavoriteChangePath);
    service.on("", kFavoriteChangePath, [state, changes](const ServiceRequest& request, ServiceReply& reply) {
        if (request.param("type") == state->kind.favoriteType)
            answerChange(*state, request, reply);
        else if (changes)
            changes(request, reply);
        else
            reply.body = contentEnvelope(Json::object()).dump();
    });
}

}  // namespace orv::test
