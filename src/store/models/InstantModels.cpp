/*
 * Builds POST requests for single screens, hands them to the shared engine and turns replies into
 * items, texts or a raw reply for the completion. Where a method checks its arguments it does so
 * first; then postRequest() makes the request, the method fills in its parameters, and send()
 * installs the handler and queues it. Item lists share itemsHandler(), which looks for an error
 * before it reads the list, while the two vote requests pass the reply on unexamined. State that
 * outlives a call lies in the cache: the array of random tips, and the place catalog and
 * favourites that the place-group reply feeds.
 */
#include "store/models/InstantModels.h"

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Random.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/service/KSVServiceModel.h"
#include "sdk/service/KSVServiceUtils.h"
#include "sdk/utils/DictionaryExtending.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "store/models/VXRLaunchDateStamp.h"

namespace orv::store {

namespace {

// Cache key shared by the request that stores the tips and by popRandom(), which takes them out.
// Both must use the same key, or fetched tips would never be found.
const char* const kRandomListKey = "RandomList";

using ReplyHandler = std::function<void(const std::shared_ptr<KSVJson>& json,
                                        const orv::ErrorPtr& transport)>;

// Callers add their parameters to the returned request before they pass it to send().
std::shared_ptr<KSVHttpRequest> postRequest(const std::string& api) {
    auto request = KSVHttpRequest::dataRequest();
    request->setHttpMethod(KSVHttpMethodPost);
    request->setRequestApi(api);
    return request;
}

// Queues the request and answers it, or null when the engine does not take it. The handler gets
// the reply and the transport error; the callback's leading text argument is dropped because no
// handler here needs it.
std::shared_ptr<KSVHttpRequest> send(const std::shared_ptr<KSVHttpRequest>& request,
                                     ReplyHandler handler) {
    // The callback is installed before the request is queued, so that a reply can't come in while
    // there is no one to take it.
    request->setRequestCompleteCallback(
        [handler = std::move(handler)](const std::string&, const std::shared_ptr<KSVJson>& json,
                                       const orv::ErrorPtr& transport) { handler(json, transport); });
    if (!KSVHttpEngine::sharedInstance()->addRequest(request)) return nullptr;
    return request;
}

// A transport error wins. The reply is searched for an error of the service only when the
// transport reported none, so a null result means that neither level failed.
[[nodiscard]] orv::ErrorPtr replyError(const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& transport) {
    return transport ? transport : KSVServiceUtils::parseKSVServiceError(json);
}

// The reply's list, within the bound of every list the service sends.
std::shared_ptr<KSVJson> replyList(const std::shared_ptr<KSVJson>& json) {
    // A missing reply, a missing "data" and a missing "list" all end as null, so callers need a
    // single test for "no list".
    auto data = json ? json->jsonForKey("data") : nullptr;
    return data ? boundedListJson(data->jsonForKey("list"), kMaxListDataCount, "InstantModels") : nullptr;
}

// Nothing means that there was no array to read, which differs from an array without entries: that
// one goes to the item builder like any other.
std::optional<ItemArray> itemsOf(const std::string& itemClass,
                                 const std::shared_ptr<KSVJson>& list) {
    if (!list || !list->jsonObj() || !list->jsonObj()->is_array()) return std::nullopt;
    return BaseItem::arrayWithArrayDictionary(itemClass, *list->jsonObj());
}

// The common reply step of the item lists: items of "data"."list" unless there is an error.
ReplyHandler itemsHandler(std::string itemClass, InstantItemsCompletion completion) {
    // The class name and the completion are moved into the handler, because the reply arrives
    // after the request method has returned.
    return [itemClass = std::move(itemClass), completion = std::move(completion)](
               const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& transport) {
        orv::ErrorPtr error = replyError(json, transport);
        std::optional<ItemArray> items;
        // Items stay nothing on an error, so a completion never gets items and an error together
        // from this handler.
        if (!error) items = itemsOf(itemClass, replyList(json));
        // The parsed reply is handed on with an error too, so the caller can still read the
        // service's own fields. An empty completion is allowed and skipped.
        if (completion) completion(json, items, error);
    };
}

// Answers a refused call at once, before the request method returns. The caller passes typed empty
// values for the arguments that come before the error: with a null reply and no items, the
// completion is called as (null, nothing, argument error).
template <class Completion, class... Nothing>
void refuse(const Completion& completion, Nothing... nothing) {
    if (completion) completion(nothing..., VXRArgumentError());
}

// The day is taken in the device's zone, not in UTC: a moment at 20:00 UTC is already the next day
// for a device eight hours ahead, and that next day is sent.
std::string dayText(orv::Date date) {
    return orv::DateFormatter("yyyy-MM-dd", orv::TimeZone::systemTimeZone()).stringFromDate(date);
}

}  // namespace

// ---- InstantPoiModel ------------------------------------------------------------------------

std::shared_ptr<KSVHttpRequest> InstantPoiModel::requestHotelPriceItemsByMddId(
    const std::string& mddId, const std::string& poiId, std::optional<orv::Date> checkIn,
    std::optional<orv::Date> checkOut, InstantItemsCompletion completion) {
    // This test must stay ahead of the code below, which reads both dates without asking again
    // whether they are given.
    if (mddId.empty() || poiId.empty() || !checkIn || !checkOut) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<ItemArray>());
        return nullptr;
    }
    // The path occurs twice, here as the API name and below as part of the full address. A change
    // of path has to be made in both places.
    auto request = postRequest("/mobile/hotel_price.php");
    // The hotel prices live on a host of their own, not on the API host.
    request->setRequestUrl(orv::Bundle::mainBundle().infoString(orv::info_keys::kHotelPriceHost) +
                           "/mobile/hotel_price.php");
    // A reference to the request's own parameters, so what is written here goes straight into the
    // request.
    auto& params = request->requestParams();
    params["mddid"] = mddId;
    params["poi_id"] = poiId;
    setURLStringValue(params, dayText(*checkIn), "checkin");
    setURLStringValue(params, dayText(*checkOut), "checkout");
    return send(request, itemsHandler(HotelPriceItem::staticClassName(), std::move(completion)));
}

std::shared_ptr<KSVHttpRequest> InstantPoiModel::requestTopListItemsByMddid(
    const std::string& mddid, InstantItemsCompletion completion) {
    // Refused without a request; the null answer tells the caller that there is nothing to cancel.
    if (mddid.empty()) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<ItemArray>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/top_list.php");
    request->requestParams()["mddid"] = mddid;
    return send(request, itemsHandler(TopListItem::staticClassName(), std::move(completion)));
}

std::shared_ptr<KSVHttpRequest> InstantPoiModel::requestPoiListItemsByIds(
    const std::vector<std::string>& ids, InstantItemsCompletion completion) {
    // An empty list of ids would ask for nothing, so it is refused like a missing id.
    if (ids.empty()) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<ItemArray>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/poi_list.php");
    // All ids travel in one joined field, so one request covers the whole list.
    setURLStringValue(request->requestParams(), VXRJoinIds(ids), "ids");
    return send(request, [completion = std::move(completion)](const std::shared_ptr<KSVJson>& json,
                                                              const orv::ErrorPtr& transport) {
        // The shared items handler isn't used here, because the places inside the groups have to
        // be kept before the completion sees them.
        orv::ErrorPtr error = replyError(json, transport);
        std::optional<ItemArray> groups;
        if (!error) {
            groups = itemsOf(PoiListItem::staticClassName(), replyList(json));
            // The model may be null. The favourite step is then skipped, while the places are
            // still written to the catalog.
            auto poiModel = ListPoiModel::managedModelInstance();
            // When the reply held no list, the empty array makes this loop do nothing, and the
            // completion still gets nothing instead of an empty result.
            for (const auto& group : itemsOfClass<PoiListItem>(groups.value_or(ItemArray{}))) {
                auto places = group ? group->list_PoiItem() : std::nullopt;
                // A null group or one without places is passed over; the groups after it are still
                // handled.
                if (!places) continue;
                // The places are copied into a plain item array, the type that the favourite step
                // takes.
                if (poiModel) poiModel->cacheUserFavoriteItemsIfNeeded(ItemArray(places->begin(), places->end()));
                // The catalog is given the places' original dictionaries, not the items. A place
                // without one is left out of the catalog but stays in the group that the caller
                // receives.
                orv::Json dictionaries = orv::Json::array();
                for (const auto& place : *places)
                    if (place && place->originDict()) dictionaries.push_back(*place->originDict());
                // One write per group with a place list, not one per place.
                CacheCenter::cacheJsonListPoi(KSVJson(std::move(dictionaries)));
            }
        }
        if (completion) completion(json, groups, error);
    });
}

std::shared_ptr<KSVHttpRequest> InstantPoiModel::requestPoiViewedById(
    const std::string& poiId,
    std::function<void(const std::shared_ptr<KSVJson>&, const std::optional<std::string>&,
                       const orv::ErrorPtr&)>
        completion) {
    // The completion here takes a text instead of items, so the empty value passed to refuse()
    // must be of that type.
    if (poiId.empty()) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<std::string>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/poi_viewed.php");
    setURLStringValue(request->requestParams(), poiId, "poi_id");
    return send(request, [completion = std::move(completion)](const std::shared_ptr<KSVJson>& json,
                                                              const orv::ErrorPtr& transport) {
        orv::ErrorPtr error = replyError(json, transport);
        // Stays nothing on an error or when the reply has no "data". Otherwise it holds the text
        // read for "total", which is not turned into a number here.
        std::optional<std::string> total;
        if (!error) {
            auto data = json ? json->jsonForKey("data") : nullptr;
            if (data) total = data->stringValueForKey("total");
        }
        if (completion) completion(json, total, error);
    });
}

std::shared_ptr<KSVHttpRequest> InstantPoiModel::requestPoiProductListById(
    const std::string& poiId, InstantItemsCompletion completion) {
    // Same rule as for the visit count: without a place id no request is made and the completion
    // gets the argument error.
    if (poiId.empty()) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<ItemArray>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/poi_product.php");
    request->requestParams()["poi_id"] = poiId;
    return send(request, itemsHandler(PoiProductItem::staticClassName(), std::move(completion)));
}

// ---- InstantRandomModel -----------------------------------------------------------------------

std::shared_ptr<KSVHttpRequest> InstantRandomModel::requestRandomCompletion(Completion completion) {
    // A kept tip is answered before this method returns, and the method then returns null. Callers
    // can't take null as a failure here; the completion tells the outcome.
    if (auto tip = popRandom()) {
        if (completion) completion(tip, nullptr);
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/random.php");
    return send(request, [completion = std::move(completion)](const std::shared_ptr<KSVJson>& json,
                                                              const orv::ErrorPtr& transport) {
        // The error doesn't stop the steps below: a usable list is stored even when the reply also
        // reports an error.
        orv::ErrorPtr error = replyError(json, transport);
        // A reply without a list keeps whatever array is kept (it is never replaced by nothing).
        auto list = replyList(json);
        if (list && list->jsonObj() && list->jsonObj()->is_array())
            CacheDB::setValueArray(*list->jsonObj(), kRandomListKey);
        // Taken after the store step, so the tip comes from the array just received. Tip and error
        // are independent: the completion may get both, or a null tip without an error when the
        // new array is empty.
        auto tip = popRandom();
        if (completion) completion(tip, error);
    });
}

// Takes a random tip and stores the rest, so a tip isn't shown twice from one array. An array
// older than the launch stamp counts as missing: with a stamp of 1000.7, floored to 1000, an array
// kept at 1000 is used and one kept at 999 is not. Without a stamp the age isn't checked.
std::shared_ptr<RandomItem> InstantRandomModel::popRandom() {
    auto record = CacheDB::cacheItemForKey(kRandomListKey);
    if (!record) return nullptr;
    // The cache keeps whole seconds, so an array fetched in the very second the stamp was
    // set counts as fresh; otherwise it would be refetched until the next second.
    if (auto stamp = VXRLaunchDateStamp::launchDateStamp())
        if (!record->utime() || *record->utime() < std::floor(*stamp)) return nullptr;
    auto tips = CacheDB::valueArrayForKey(kRandomListKey);
    // Also guards the remainder below, which must not divide by a size of zero.
    if (!tips || tips->empty()) return nullptr;
    // The cast to an unsigned type keeps the remainder within the array. With three tips a random
    // number of 4 gives index 1, so [A, B, C] yields B and leaves [A, C].
    size_t index = static_cast<size_t>(orv::Random::next()) % tips->size();
    // Copied before the erase, which destroys the element in the array.
    orv::Json picked = (*tips)[index];
    tips->erase(index);
    // After the last tip an empty array is stored. The next call then finds nothing, and
    // requestRandomCompletion() asks the service for new tips.
    CacheDB::setValueArray(*tips, kRandomListKey);
    return BaseItem::withDictionary<RandomItem>(picked);
}

// ---- InstantBookModel -------------------------------------------------------------------------

std::shared_ptr<KSVHttpRequest> InstantBookModel::requestSearchBookSuggestion(
    const std::optional<std::string>& keyword,
    std::function<void(const std::shared_ptr<KSVJson>&, const std::optional<std::vector<std::string>>&,
                       const orv::ErrorPtr&)>
        completion) {
    // Only a missing keyword is refused; an empty text passes this test.
    if (!keyword) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<std::vector<std::string>>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/suggest.php");
    setURLStringValue(request->requestParams(), *keyword, "keyword");
    return send(request, [completion = std::move(completion)](const std::shared_ptr<KSVJson>& json,
                                                              const orv::ErrorPtr& transport) {
        std::optional<std::vector<std::string>> suggestions;
        // Read without looking at the error first, unlike in the item lists. Suggestions are
        // nothing when there is no array, and an empty vector when the array has no entries.
        auto list = replyList(json);
        if (list && list->jsonObj() && list->jsonObj()->is_array()) {
            suggestions.emplace();
            // One text is added per entry, with "" as the fallback, so positions in the result
            // match positions in the reply's list.
            for (size_t i = 0; i < list->count(); ++i)
                suggestions->push_back(list->stringValueAtIndex(i, ""));
        }
        if (completion) completion(json, suggestions, replyError(json, transport));
    });
}

// Sends a reader's report with whatever is known. Nothing is refused here: each optional value may
// be missing.
std::shared_ptr<KSVHttpRequest> InstantBookModel::requestBookErrorCorrectForBookId(
    const std::optional<std::string>& bookId, const std::optional<std::string>& chapterName,
    const std::optional<std::string>& bookVersion, bool isOnline,
    const std::optional<std::string>& errorDescription,
    const std::optional<std::string>& screenImage, InstantReplyCompletion completion) {
    auto request = postRequest("/nb/orvianta/book_correct.php");
    request->setQueueType(1);
    auto& params = request->requestParams();
    // Leaves a missing value's field out entirely, whereas a given empty text is still passed on.
    // The helper refers to the local parameters and must not outlive this method.
    auto put = [&](const std::optional<std::string>& value, const char* key) {
        if (value) setURLStringValue(params, *value, key);
    };
    put(bookId, "book_id");
    put(chapterName, "chapter_name");
    put(bookVersion, "ver");
    // Always present, since the flag has no "unknown" state.
    put(std::string(isOnline ? "1" : "0"), "is_online");
    put(errorDescription, "user_content");
    // The image goes into the separate file parts, not among the text parameters.
    if (screenImage) request->imageParams().emplace_back("img", *screenImage);
    return send(request, [completion = std::move(completion)](const std::shared_ptr<KSVJson>& json,
                                                              const orv::ErrorPtr& transport) {
        if (completion) completion(json, replyError(json, transport));
    });
}

// ---- InstantTravelNoteModel ---------------------------------------------------------------------

std::shared_ptr<KSVHttpRequest> InstantTravelNoteModel::requestTravleNoteVoting(
    const std::string& travelNoteId, InstantReplyCompletion complemention) {
    // The completion takes a reply and an error only, so one empty value is passed to refuse().
    if (travelNoteId.empty()) {
        refuse(complemention, std::shared_ptr<KSVJson>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/travelnote_vote.php");
    // The vote needs to say which note it is for; "id" as in the other vote request.
    request->requestParams()["id"] = travelNoteId;
    // The reply isn't searched for an error of the service. A null error therefore doesn't prove
    // that the vote counted; the caller has to look into the reply.
    return send(request, [complemention = std::move(complemention)](
                             const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& transport) {
        if (complemention) complemention(json, transport);
    });
}

// ---- InstantWeatherModel ----------------------------------------------------------------------

namespace {
// Shared by both weather requests. The type and the name of the id field belong together: "1" goes
// with "mddid" and "2" with "book_id". A missing id is refused, an empty one is not.
std::shared_ptr<KSVHttpRequest> weatherRequest(const char* type, const char* key,
                                               const std::optional<std::string>& id,
                                               InstantItemsCompletion completion) {
    if (!id) {
        refuse(completion, std::shared_ptr<KSVJson>(), std::optional<ItemArray>());
        return nullptr;
    }
    auto request = postRequest("/nb/public/weather.php");
    request->requestParams()["type"] = type;
    setURLStringValue(request->requestParams(), *id, key);
    return send(request, itemsHandler(WeatherItem::staticClassName(), std::move(completion)));
}
}  // namespace

std::shared_ptr<KSVHttpRequest> InstantWeatherModel::requestRecentWeatherByMddId(
    const std::optional<std::string>& mddId, InstantItemsCompletion completion) {
    return weatherRequest("1", "mddid", mddId, std::move(completion));
}

std::shared_ptr<KSVHttpRequest> InstantWeatherModel::requestRecentWeatherByBookId(
    const std::optional<std::string>& bookId, InstantItemsCompletion completion) {
    return weatherRequest("2", "book_id", bookId, std::move(completion));
}

// ---- InstantVoteModel -------------------------------------------------------------------------

std::shared_ptr<KSVHttpRequest> InstantVoteModel::requestVoteThemeId(
    const std::string& themeId, InstantReplyCompletion completion) {
    // An empty theme id is refused by the general vote below.
    return requestVoteType("2", themeId, std::move(completion));
}

std::shared_ptr<KSVHttpRequest> InstantVoteModel::requestVoteType(const std::string& type,
                                                                  const std::string& itemId,
                                                                  InstantReplyCompletion completion) {
    // Only the item id is checked; the type is sent as the caller gave it.
    if (itemId.empty()) {
        refuse(completion, std::shared_ptr<KSVJson>());
        return nullptr;
    }
    auto request = postRequest("/nb/orvianta/vote.php");
    request->requestParams()["type"] = type;
    request->requestParams()["id"] = itemId;
    return send(request, [completion = std::move(completion)](const std::shared_ptr<KSVJson>& json,
                                                              const orv::ErrorPtr& transport) {
        if (completion) completion(json, transport);
    });
}

}  // namespace orv::store
