/*
 * Gives the list models their service paths, item classes and parameter sets, and adds what a
 * reply must cause besides its page being stored. Pages come in through
 * processServiceSuccRawData(), requests by id through a handler passed to
 * requestListByIdsWithType(). On either way records may be copied into the catalog, and
 * "favorite_status" flags may be brought into the kept favourite list. The page overrides that do
 * this hold dataLock() over the base step and the work after it. A list's data identifier is
 * computed from the same parameter set that names the list, so the two can't drift apart.
 */
#include "store/models/ListModels.h"

#include <algorithm>
#include <unordered_set>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Value.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/KSVJsonUtils.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/BookItem.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"

namespace orv::store {

namespace {

// The type is a text, not a number. Its meaning depends on the model: "1" stands for recommended
// sales in one and for inland destinations in another.
orv::Json typeParams(const char* type) { return orv::Json{{"type", type}}; }

// A null item and an item without an id both give "", so two such items compare as equal.
std::string idOf(const std::shared_ptr<BaseItem>& item) {
    if (!item) return {};
    return item->stringForKey("id").value_or("");
}

// The ids of the favourite list's kept copy while the model does not hold the list, read as
// the parser walks the text (no tree, no items); nothing when it holds the list or the copy does
// not read as a list. A reply's flags that the kept list already says change nothing, and a
// list of thousands is then not parsed for them. Any thread, under the model's lock.
std::optional<std::unordered_set<std::string>> keptFavoriteIds(VXRBaseModel& model, const std::string& favoriteDataId) {
    // When the list is held in memory the answer is nothing, and the callers compare with the held
    // items instead of the stored copy.
    if (model.holdsDataForDataId(favoriteDataId)) return std::nullopt;
    auto key = model.bSupportPersistentCache() ? model.keyOfPersistentCacheForDataId(favoriteDataId) : std::nullopt;
    // No key means that the model keeps no stored copy of this list, so there is nothing to read
    // ids from.
    if (!key) return std::nullopt;
    // Three outcomes must be kept apart. Nothing means "unknown, look at the list itself", an
    // empty set means "known to have no favourites", and a filled set holds the ids. Taking
    // nothing for an empty set would make the removal below skip favourites that exist.
    std::optional<std::unordered_set<std::string>> kept;
    // The callback writes to a local variable that is returned right after this call, and the text
    // is a view, so the ids are copied into the set inside the callback.
    CacheDB::readValueForKey(*key, [&](std::optional<std::string_view> text) {
        if (!text) {
            kept.emplace();  // no copy: an empty list
            return;
        }
        // The reading is bounded by the same maximum that the model sets for the kept list. If the
        // text doesn't read as a list, the result stays nothing.
        if (auto ids = sdk::KSVJsonUtils::listEntryIdsOfJsonText(*text, model.keyOfListData(), BaseItemWithId::idKey(),
                                                                 model.maxCountOfKeptListData(favoriteDataId)))
            kept.emplace(ids->begin(), ids->end());
    });
    return kept;
}

// Writes a reply to a request of guides by id into the catalog, and removes the copies of the
// ids asked for that it does not hold (a set of the reply's ids, read where they lie as an
// item reads its "id", so that a list of thousands is not searched once per guide). Whether
// the reply was a list and all of it was kept. Any thread.
bool keepBooksOfReply(const std::vector<std::string>& ids, const std::shared_ptr<KSVJson>& list) {
    // Decides the final answer: without an array the result is false, whatever the catalog calls
    // reported.
    const bool isList = list && list->jsonObj() && list->jsonObj()->is_array();
    // A null list has nothing to write and counts as written here; the result is still false
    // through the test above.
    bool written = !list || CacheCenter::cacheJsonListBook(*list);
    std::unordered_set<std::string> answered;
    if (isList)
        for (size_t i = 0, count = list->count(); i < count; ++i)
            if (auto element = list->jsonAtIndex(i)) answered.insert(element->stringValueForKey("id"));
    // Ids that were asked for and not answered. With 1, 2 and 3 asked for and 1 and 3 in the
    // reply, the catalog copy of 2 is removed.
    std::vector<std::string> missing;
    for (const auto& id : ids)
        if (!answered.count(id)) missing.push_back(id);
    // The removal stands on the left of the && so that it runs even when the write before it
    // failed. Swapped, a failed write would leave the outdated copies in place.
    if (!missing.empty()) written = CacheCenter::cacheDeleteByBookIds(missing) && written;
    return written && isList;
}

// Items of the list, built from copies of its dictionaries; nothing when it is no list.
std::optional<ItemArray> itemsFromDictionaries(const std::string& itemClass,
                                               const std::shared_ptr<KSVJson>& list) {
    // Nothing stands for "not an array"; an array without entries is passed on to the item
    // builder.
    if (!list || !list->jsonObj() || !list->jsonObj()->is_array()) return std::nullopt;
    return BaseItem::arrayWithArrayDictionary(itemClass, *list->jsonObj());
}

// Null when the data or its list is missing, so callers test the result before they write or parse
// it.
std::shared_ptr<KSVJson> pageList(const std::shared_ptr<KSVJson>& data) {
    return data ? data->jsonForKey("list") : nullptr;
}

// The list-model step, then the favourite keeping of the page's items (parsed again, so that
// the favourite list holds items of its own).
template <class Model>
bool storePageKeepingFavorites(Model& model, const std::string& rawData,
                               const std::shared_ptr<KSVJson>& data,
                               const std::shared_ptr<KSVHttpTask>& task) {
    // Held across the page and the favourite step, so that another thread taking this lock can't
    // get between the two.
    std::lock_guard lock(model.dataLock());
    // The call names the base class on purpose. A plain call would be dispatched to the override
    // that called this function, and would never end.
    bool accepted = model.VXRListModel::processServiceSuccRawData(rawData, data, task);
    // A page that the base step refused must not touch the favourites either.
    if (accepted)
        if (auto items = VXRBaseModel::parseModelItemArrayFromJsonArray(pageList(data),
                                                                        model.classOfItem()))
            model.cacheUserFavoriteItemsIfNeeded(*items);
    return accepted;
}

}  // namespace

// ---- favourite keeping ----------------------------------------------------------------------

void VXRFavoriteKeeping::cacheUserFavoriteItemsIfNeeded(VXRBaseModel& model,
                                                        const std::string& favoriteDataId,
                                                        const ItemArray& items) {
    // A reply's flags speak for the account that signed its request. Signed out there is none
    // (the default token is nobody's), and the favourite lists hold nothing of any account:
    // a flag then would show a star of no one's favourite, which a tap after signing in would
    // read as "remove".
    if (!sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) return;
    // Sorted first and applied afterwards, so each list is changed in at most one pass per reply.
    ItemArray added, removed;
    for (const auto& item : items) {
        if (!item) continue;
        // A missing or empty flag says nothing about the item, which is then neither added nor
        // removed. With the flags "1", "0" and none, the first item is added, the second removed
        // and the third left as it is.
        std::string flag = item->stringForKey("favorite_status").value_or("");
        if (flag.empty()) continue;
        (orv::boolValue(flag) ? added : removed).push_back(item);
    }
    // Additions come first. If a reply names the same id with both flags, the removal is the step
    // applied last.
    if (!added.empty()) cacheAddItems(model, favoriteDataId, added);
    if (!removed.empty()) cacheDeleteItems(model, favoriteDataId, removed);
}

// Adds the items that the favourite list doesn't have yet, judged by id. Ids found in the stored
// copy are passed over without loading the list, which is the usual case when a reply repeats
// known favourites.
void VXRFavoriteKeeping::cacheAddItems(VXRBaseModel& model, const std::string& favoriteDataId,
                                       const ItemArray& items) {
    // The test and the insertion must happen under one lock, or two replies could both find an id
    // missing and insert it twice.
    std::lock_guard lock(model.dataLock());
    // Read once, before any insertion, so it doesn't know the ids that this loop adds.
    const auto kept = keptFavoriteIds(model, favoriteDataId);
    for (const auto& item : items) {
        const std::string id = idOf(item);
        if (kept && kept->count(id)) continue;
        // Fetched anew for each item, so that insertions from earlier rounds are seen. If an id
        // occurs twice in the items, the second one is found here and not inserted again.
        auto favorites = model.listModelItemForDataId(favoriteDataId);
        bool held = std::any_of(favorites.begin(), favorites.end(),
                                [&](const auto& favorite) { return idOf(favorite) == id; });
        if (!held) model.insertAheadModelItem(item, favoriteDataId);
    }
}

// Removes the favourites whose ids are among the items. The ids are collected before the lock is
// taken, since that needs nothing of the model.
void VXRFavoriteKeeping::cacheDeleteItems(VXRBaseModel& model, const std::string& favoriteDataId,
                                          const ItemArray& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(idOf(item));
    std::lock_guard lock(model.dataLock());
    // When the stored copy is known and has none of the ids, the list is left unloaded and
    // unwritten. An empty copy ends here too, whereas an unreadable one goes on to the full
    // removal.
    if (const auto kept = keptFavoriteIds(model, favoriteDataId))
        if (std::none_of(ids.begin(), ids.end(), [&](const std::string& id) { return kept->count(id) > 0; })) return;
    // The test is by id and not by object, because the favourite list holds items of its own.
    model.deleteItemForDataId(favoriteDataId, [&](const std::shared_ptr<BaseItem>& favorite,
                                                  size_t, bool&) {
        return std::find(ids.begin(), ids.end(), idOf(favorite)) != ids.end();
    });
}

// ---- ListSaleModel -------------------------------------------------------------------------

std::string ListSaleModel::requestApi() { return "/nb/orvianta/sale.php"; }
// The class name decides what kind of item the shared list code builds from this model's replies.
std::string ListSaleModel::classOfItem() { return SaleItem::staticClassName(); }
// The type values in this model are "1" for the recommended list, "0" for the user's favourites
// and "2" for sales by id.
orv::Json ListSaleModel::argParamsOfRecommend() { return typeParams("1"); }
orv::Json ListSaleModel::argParamsOfUserFavorite() { return typeParams("0"); }

// The favourites live in the managed model instance, so the static request fetches it and hands it
// to the reply handler. Without an instance the items are still returned, but no favourites are
// kept.
std::shared_ptr<KSVHttpRequest> ListSaleModel::requestListByIds(const std::vector<std::string>& ids,
                                                                ListCompletion completion) {
    auto self = managedModelInstance();
    return requestListByIdsWithType(
        ids, "2",
        [self](const std::shared_ptr<KSVJson>& list, const orv::ErrorPtr& error) {
            // On an error no items are built and the favourites stay as they are.
            if (error) return std::optional<ItemArray>();
            auto items = itemsFromDictionaries(SaleItem::staticClassName(), list);
            if (items && self) self->cacheUserFavoriteItemsIfNeeded(*items);
            return items;
        },
        std::move(completion));
}

// ---- ListTravelNoteModel ---------------------------------------------------------------------

std::string ListTravelNoteModel::requestApi() { return "/nb/orvianta/travelnote.php"; }
std::string ListTravelNoteModel::classOfItem() { return TravelNoteItem::staticClassName(); }

// The base step and the favourite keeping are done together by the shared function, under the
// model's lock.
bool ListTravelNoteModel::processServiceSuccRawData(const std::string& rawData,
                                                    const std::shared_ptr<KSVJson>& data,
                                                    const std::shared_ptr<KSVHttpTask>& task) {
    return storePageKeepingFavorites(*this, rawData, data, task);
}

orv::Json ListTravelNoteModel::argParamsOfUserFavorite() { return typeParams("0"); }

// Without a destination there is no parameter set at all, rather than one with an empty "mddid".
orv::Json ListTravelNoteModel::argParamsOfMddid(const VXROptionalId& mddid) {
    if (!mddid) return nullptr;
    return orv::Json{{"type", "1"}, {"mddid", *mddid}};
}

// Without ids the field is left out. That gives other parameters than an empty id list, for which
// the field is present.
orv::Json ListTravelNoteModel::argParamsOfIds(const VXROptionalIds& ids) {
    orv::Json params = typeParams("2");
    if (ids) params["ids"] = VXRJoinIds(*ids);
    return params;
}

// A missing keyword and an empty one give the same parameters, and so the same data identifier.
orv::Json ListTravelNoteModel::argParamsOfSearch(const VXROptionalId& keyword) {
    return orv::Json{{"type", "3"}, {"keyword", keyword.value_or("")}};
}

orv::Json ListTravelNoteModel::argParamsOfRecommend() { return typeParams("4"); }

std::shared_ptr<KSVHttpRequest> ListTravelNoteModel::requestListByIds(
    const std::vector<std::string>& ids, ListCompletion completion) {
    // The managed instance is needed for the favourites only; the items are parsed without it.
    auto self = managedModelInstance();
    return requestListByIdsWithType(
        ids, "2",
        [self](const std::shared_ptr<KSVJson>& list, const orv::ErrorPtr&) {
            // The notes a reply carries are kept in step even when it reports an error.
            auto items = parseModelItemArrayFromJsonArray(list, TravelNoteItem::staticClassName());
            // Runs before the items are returned, so the favourite list is up to date by the time
            // they are handed on.
            if (items && self) self->cacheUserFavoriteItemsIfNeeded(*items);
            return items;
        },
        std::move(completion));
}

// ---- ListMddModel ---------------------------------------------------------------------------

std::string ListMddModel::requestApi() { return "/nb/orvianta/mdd.php"; }
std::string ListMddModel::classOfItem() { return MddItem::staticClassName(); }

// Stores the page and then copies its destinations into the catalog. Unlike the note and place
// lists, a page here leaves the favourites alone; only the request by id below compares the flags.
bool ListMddModel::processServiceSuccRawData(const std::string& rawData,
                                             const std::shared_ptr<KSVJson>& data,
                                             const std::shared_ptr<KSVHttpTask>& task) {
    // Covers the base step and the catalog write, so both belong to the same page.
    std::lock_guard lock(dataLock());
    bool accepted = VXRListModel::processServiceSuccRawData(rawData, data, task);
    // The catalog gets the page only after the base step has accepted it.
    if (accepted)
        if (auto list = pageList(data)) CacheCenter::cacheJsonListMdd(*list);
    return accepted;
}

orv::Json ListMddModel::argParamsOfInland() { return typeParams("1"); }
orv::Json ListMddModel::argParamsOfInternational() { return typeParams("2"); }
orv::Json ListMddModel::argParamsOfUserFavorite() { return typeParams("0"); }

// The type "3" marks a search, with the keyword always present, if need be as an empty text.
orv::Json ListMddModel::argParamsOfSearch(const VXROptionalId& keyword) {
    return orv::Json{{"type", "3"}, {"keyword", keyword.value_or("")}};
}

orv::Json ListMddModel::argParamsOfMddTab() { return typeParams("5"); }

// Without a parent destination "mddid" is left out, which differs from the note list, where the
// whole parameter set is then null.
orv::Json ListMddModel::argParamsOfSubMdd(const VXROptionalId& mddid) {
    orv::Json params = typeParams("6");
    if (mddid) params["mddid"] = *mddid;
    return params;
}

orv::Json ListMddModel::argParamsOfHot() { return typeParams("8"); }

// Type "7" asks for destinations by id; the other types in this model name whole lists.
std::shared_ptr<KSVHttpRequest> ListMddModel::requestListByIds(const std::vector<std::string>& ids,
                                                               ListCompletion completion) {
    auto self = managedModelInstance();
    return requestListByIdsWithType(
        ids, "7",
        [self](const std::shared_ptr<KSVJson>& list, const orv::ErrorPtr& error) {
            // Checked before anything is written, so a failed reply changes neither the catalog
            // nor the favourites.
            if (error) return std::optional<ItemArray>();
            auto items = parseModelItemArrayFromJsonArray(list, MddItem::staticClassName());
            // Depends on the list alone, not on the parsed items, so the records are offered to
            // the catalog even when no items came of them.
            if (list) CacheCenter::cacheJsonListMdd(*list);
            if (items && self) self->cacheUserFavoriteItemsIfNeeded(*items);
            return items;
        },
        std::move(completion));
}

// ---- ListBookGroupModel ----------------------------------------------------------------------

std::string ListBookGroupModel::requestApi() { return "/nb/orvianta/book_group.php"; }
std::string ListBookGroupModel::classOfItem() { return BookGroupItem::staticClassName(); }

// The page holds groups, while the catalog holds guides. After the base step the groups are
// therefore built once more from the page, and the guides inside them are written.
bool ListBookGroupModel::processServiceSuccRawData(const std::string& rawData,
                                                   const std::shared_ptr<KSVJson>& data,
                                                   const std::shared_ptr<KSVHttpTask>& task) {
    std::lock_guard lock(dataLock());
    bool accepted = VXRListModel::processServiceSuccRawData(rawData, data, task);
    // A refused page leaves the catalog unchanged.
    if (!accepted) return accepted;
    auto list = pageList(data);
    // An accepted page without an array is still reported as accepted; there are just no guides to
    // copy.
    if (!list || !list->jsonObj() || !list->jsonObj()->is_array()) return accepted;
    for (const auto& group :
         BaseItem::arrayWithArrayDictionary<BookGroupItem>(*list->jsonObj())) {
        auto books = group->books();
        // A group without guides is passed over and doesn't end the loop.
        if (!books) continue;
        // Collects the original dictionaries, since the catalog takes JSON and not items. Guides
        // without one are left out.
        orv::Json dictionaries = orv::Json::array();
        for (const auto& book : *books)
            if (book && book->originDict()) dictionaries.push_back(*book->originDict());
        // Written once per group. The dictionaries are moved, and the array is built afresh for
        // the next group.
        CacheCenter::cacheJsonListBook(KSVJson(std::move(dictionaries)));
    }
    return accepted;
}

orv::Json ListBookGroupModel::argParamsOfAll() { return typeParams("0"); }

// The "ids" field is always present, and is empty when no ids are given.
orv::Json ListBookGroupModel::argParamsOfIds(const VXROptionalIds& ids) {
    return orv::Json{{"type", "1"}, {"ids", ids ? VXRJoinIds(*ids) : std::string()}};
}

// ---- ListThemeModel ---------------------------------------------------------------------------

std::string ListThemeModel::requestApi() { return "/nb/orvianta/theme.php"; }
std::string ListThemeModel::classOfItem() { return ThemeItem::staticClassName(); }
// This list has a single variant, so its parameters are constant.
orv::Json ListThemeModel::argParams() { return typeParams("1"); }

// Themes are neither written to the catalog nor compared with favourites, so no model instance is
// fetched.
std::shared_ptr<KSVHttpRequest> ListThemeModel::requestListByIds(const std::vector<std::string>& ids,
                                                                 ListCompletion completion) {
    return requestListByIdsWithType(
        ids, "2",
        [](const std::shared_ptr<KSVJson>& list, const orv::ErrorPtr&) {
            // The error isn't consulted here: items are made from whatever list the reply carried.
            return parseModelItemArrayFromJsonArray(list, ThemeItem::staticClassName());
        },
        std::move(completion));
}

// ---- ListBookModel ---------------------------------------------------------------------------

std::string ListBookModel::requestApi() { return "/nb/orvianta/book.php"; }
std::string ListBookModel::classOfItem() { return BookItem::staticClassName(); }

// As for destinations: the page is stored by the base step and, if accepted, its guides are copied
// into the catalog under the same lock.
bool ListBookModel::processServiceSuccRawData(const std::string& rawData,
                                              const std::shared_ptr<KSVJson>& data,
                                              const std::shared_ptr<KSVHttpTask>& task) {
    std::lock_guard lock(dataLock());
    bool accepted = VXRListModel::processServiceSuccRawData(rawData, data, task);
    if (accepted)
        if (auto list = pageList(data)) CacheCenter::cacheJsonListBook(*list);
    return accepted;
}

// A missing destination is sent as an empty text, so the parameter set always has both fields.
orv::Json ListBookModel::argParamsOfMddid(const VXROptionalId& mddid) {
    return orv::Json{{"type", "3"}, {"mddid", mddid.value_or("")}};
}

orv::Json ListBookModel::argParamsOfIds(const VXROptionalIds& ids) {
    // Without ids the request names none, as the book-group list does.
    return orv::Json{{"type", "1"}, {"ids", ids ? VXRJoinIds(*ids) : std::string()}};
}

// The group's id goes under "book_group_id"; the type "2" tells this request from the one by guide
// ids.
orv::Json ListBookModel::argParamsOfGroupId(const VXROptionalId& groupId) {
    return orv::Json{{"type", "2"}, {"book_group_id", groupId.value_or("")}};
}

orv::Json ListBookModel::argParamsOfSearch(const VXROptionalId& keyword) {
    return orv::Json{{"type", "4"}, {"keyword", keyword.value_or("")}};
}

// Works in two ways, depending on whether a completion is given. With one, items are built and the
// catalog is written before the items are returned. Without one, the reply is only written, on a
// worker. Where it is given, the second callback learns whether the reply was an array and
// everything was kept.
std::shared_ptr<KSVHttpRequest> ListBookModel::requestListByIds(const std::vector<std::string>& ids,
                                                                ListCompletion completion,
                                                                std::function<void(bool stored)> stored) {
    // With no ids there is nothing to store, and the callback is told so at once, before this
    // method returns.
    if (ids.empty() && stored) stored(false);
    // Items are made of the reply only for a completion that takes them. Without one (the
    // daily refresh of the whole download list, thousands of guides) the reply is only
    // written, and that on a worker: the catalog's writes take the engine's lock, and the
    // reply is no one else's.
    const bool itemsWanted = static_cast<bool>(completion);
    // Whether items are wanted was read above because the completion is moved away in this call,
    // and the handler can't ask it later.
    return requestListByIdsWithType(
        ids, "1",
        [ids, itemsWanted, stored = std::move(stored)](const std::shared_ptr<KSVJson>& list,
                                                       const orv::ErrorPtr& error) {
            // A failed reply must not reach the catalog step, which would take the unanswered ids
            // for guides to remove.
            if (error) {
                if (stored) stored(false);
                return std::optional<ItemArray>();
            }
            if (!itemsWanted) {
                // The ids, the list and the callback are copied into the task, because this
                // handler returns before the worker has run.
                orv::dispatchGlobal([ids, list, stored] {
                    const bool written = keepBooksOfReply(ids, list);
                    // The result goes back to the main thread. Without a callback no task is
                    // queued there.
                    if (stored) orv::dispatchMain([stored, written] { stored(written); });
                });
                // Returned while the write may still be under way, so the end of the request
                // doesn't mean that the guides are stored; the callback tells that.
                return std::optional<ItemArray>();
            }
            // Here parsing and writing happen in the handler itself, one after the other.
            auto items = parseModelItemArrayFromJsonArray(list, BookItem::staticClassName());
            const bool written = keepBooksOfReply(ids, list);
            // Called before the items are returned, so it hears of the catalog write ahead of
            // anyone who receives the items.
            if (stored) stored(written);
            return items;
        },
        std::move(completion));
}

// ---- places: images, comments ------------------------------------------------------------------

std::string ListPoiImagesModel::requestApi() { return "/nb/orvianta/poi_image.php"; }
std::string ListPoiImagesModel::classOfItem() { return PoiImageItem::staticClassName(); }
// The list is named by the place alone, without a type field. A missing id becomes an empty text.
orv::Json ListPoiImagesModel::argParamsOfPoiId(const VXROptionalId& poiId) {
    return orv::Json{{"poi_id", poiId.value_or("")}};
}

std::string ListPoiCommentsModel::requestApi() { return "/nb/orvianta/poi_comment.php"; }
std::string ListPoiCommentsModel::classOfItem() { return PoiCommentItem::staticClassName(); }
// Built like the image list's parameters. The two requests differ by their service path, not by
// their fields.
orv::Json ListPoiCommentsModel::argParamsOfPoiId(const VXROptionalId& poiId) {
    return orv::Json{{"poi_id", poiId.value_or("")}};
}

// ---- banners, application wall, recommendation groups -------------------------------------------

std::string ListAdvertiseModel::requestApi() { return "/nb/public/ads.php"; }
std::string ListAdvertiseModel::classOfItem() { return AdsItem::staticClassName(); }
// Constant, so there is one banner list with one data identifier. The numbers are sent as texts,
// and changing any of them changes the identifier as well.
orv::Json ListAdvertiseModel::argParams() {
    return orv::Json{{"size_type", "1"}, {"width", "608"}, {"height", "242"}};
}

std::string ListAppWallModel::requestApi() { return "/nb/public/appwall.php"; }
// This list has no variants; its parameter set, further below, is null.
std::string ListAppWallModel::classOfItem() { return AppWallItem::staticClassName(); }

std::string ListRecommendGroupModel::requestApi() { return "/nb/orvianta/recommend_group.php"; }
std::string ListRecommendGroupModel::classOfItem() { return RecommendGroupItem::staticClassName(); }

// ---- ListPoiModel ----------------------------------------------------------------------------

std::string ListPoiModel::requestApi() { return "/nb/orvianta/poi.php"; }
std::string ListPoiModel::classOfItem() { return PoiItem::staticClassName(); }

// Places are treated like travel notes: the favourites are kept in step with a page, but the page
// isn't written to the place catalog here. The request by id does write it.
bool ListPoiModel::processServiceSuccRawData(const std::string& rawData,
                                             const std::shared_ptr<KSVJson>& data,
                                             const std::shared_ptr<KSVHttpTask>& task) {
    return storePageKeepingFavorites(*this, rawData, data, task);
}

orv::Json ListPoiModel::argParamsOfUserFavorite() { return typeParams("0"); }

// Both filters are always present, so a list without a place type has an empty "type_id" and
// shares its identifier with one asked for with an empty type.
orv::Json ListPoiModel::argParamsOfMddid(const VXROptionalId& mddid, const VXROptionalId& poiType) {
    return orv::Json{{"type", "2"}, {"mddid", mddid.value_or("")}, {"type_id", poiType.value_or("")}};
}

// After an error check the handler builds the items, writes the list to the catalog and then
// compares the favourite flags, in that order.
std::shared_ptr<KSVHttpRequest> ListPoiModel::requestListByIds(const std::vector<std::string>& ids,
                                                               ListCompletion completion) {
    auto self = managedModelInstance();
    return requestListByIdsWithType(
        ids, "1",
        [self](const std::shared_ptr<KSVJson>& list, const orv::ErrorPtr& error) {
            if (error) return std::optional<ItemArray>();
            auto items = itemsFromDictionaries(PoiItem::staticClassName(), list);
            // Tests the list and not the items, as the destination request does.
            if (list) CacheCenter::cacheJsonListPoi(*list);
            if (items && self) self->cacheUserFavoriteItemsIfNeeded(*items);
            return items;
        },
        std::move(completion));
}

// ---- data identifiers of the variants -------------------------------------------------------

std::string ListSaleModel::dataIdOfRecommend() { return dataIdOfParams(argParamsOfRecommend()); }
std::string ListSaleModel::dataIdOfUserFavorite() { return dataIdOfParams(argParamsOfUserFavorite()); }
std::string ListTravelNoteModel::dataIdOfUserFavorite() { return dataIdOfParams(argParamsOfUserFavorite()); }
// A missing destination gives null parameters, and the identifier is computed from those.
std::string ListTravelNoteModel::dataIdOfMddid(const VXROptionalId& mddid) { return dataIdOfParams(argParamsOfMddid(mddid)); }
std::string ListTravelNoteModel::dataIdOfIds(const VXROptionalIds& ids) { return dataIdOfParams(argParamsOfIds(ids)); }
std::string ListTravelNoteModel::dataIdOfSearch(const VXROptionalId& keyword) { return dataIdOfParams(argParamsOfSearch(keyword)); }
std::string ListTravelNoteModel::dataIdOfRecommend() { return dataIdOfParams(argParamsOfRecommend()); }
std::string ListMddModel::dataIdOfInland() { return dataIdOfParams(argParamsOfInland()); }
std::string ListMddModel::dataIdOfInternational() { return dataIdOfParams(argParamsOfInternational()); }
std::string ListMddModel::dataIdOfUserFavorite() { return dataIdOfParams(argParamsOfUserFavorite()); }
std::string ListMddModel::dataIdOfSearch(const VXROptionalId& keyword) { return dataIdOfParams(argParamsOfSearch(keyword)); }
std::string ListMddModel::dataIdOfMddTab() { return dataIdOfParams(argParamsOfMddTab()); }
std::string ListMddModel::dataIdOfSubMdd(const VXROptionalId& mddid) { return dataIdOfParams(argParamsOfSubMdd(mddid)); }
std::string ListMddModel::dataIdOfHot() { return dataIdOfParams(argParamsOfHot()); }
std::string ListBookGroupModel::dataIdOfAll() { return dataIdOfParams(argParamsOfAll()); }
std::string ListBookGroupModel::dataIdOfIds(const VXROptionalIds& ids) { return dataIdOfParams(argParamsOfIds(ids)); }
std::string ListThemeModel::dataId() { return dataIdOfParams(argParams()); }
std::string ListBookModel::dataIdOfMddid(const VXROptionalId& mddid) { return dataIdOfParams(argParamsOfMddid(mddid)); }
std::string ListBookModel::dataIdOfIds(const VXROptionalIds& ids) { return dataIdOfParams(argParamsOfIds(ids)); }
std::string ListBookModel::dataIdOfGroupId(const VXROptionalId& groupId) { return dataIdOfParams(argParamsOfGroupId(groupId)); }
std::string ListBookModel::dataIdOfSearch(const VXROptionalId& keyword) { return dataIdOfParams(argParamsOfSearch(keyword)); }
std::string ListPoiImagesModel::dataIdOfPoiId(const VXROptionalId& poiId) { return dataIdOfParams(argParamsOfPoiId(poiId)); }
std::string ListPoiCommentsModel::dataIdOfPoiId(const VXROptionalId& poiId) { return dataIdOfParams(argParamsOfPoiId(poiId)); }
std::string ListAdvertiseModel::dataId() { return dataIdOfParams(argParams()); }
std::string ListAppWallModel::dataId() { return dataIdOfParams(argParams()); }
// Null says that the list has no parameters of its own; the identifier above is computed from this
// same null.
orv::Json ListAppWallModel::argParams() { return nullptr; }
std::string ListRecommendGroupModel::dataId() { return dataIdOfParams(argParams()); }
orv::Json ListRecommendGroupModel::argParams() { return nullptr; }
std::string ListPoiModel::dataIdOfUserFavorite() { return dataIdOfParams(argParamsOfUserFavorite()); }
// Destination and place type both enter the identifier, so the places of one destination are told
// apart by type.
std::string ListPoiModel::dataIdOfMddid(const VXROptionalId& mddid, const VXROptionalId& poiType) { return dataIdOfParams(argParamsOfMddid(mddid, poiType)); }

}  // namespace orv::store
