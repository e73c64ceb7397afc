#pragma once
// One-shot request models: data fetched once for one screen and never paged or held in a
// list (hotel prices, a place's visit count and products, ranking lists, keyword suggestions,
// weather, votes, a reader's error report, random travel tips). Class operations only; each
// checks its arguments, sends one request through the shared engine and answers it (keep it
// to cancel), or answers nothing when the arguments were refused (the completion then gets
// the argument error at once: domain "参数错误", code 0, "msg" "参数错误") or the engine did
// not take the request (the completion is then never called).
//
// Thread-safety: main thread only; completions run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "store/items/BaseItem.h"

namespace orv::sdk { class KSVHttpRequest; }
namespace orv::sdk { class KSVJson; }
namespace orv::store { class RandomItem; }

namespace orv::store {

// (parsed reply or null, items or nothing, error or null)
using InstantItemsCompletion = std::function<void(const std::shared_ptr<KSVJson>& json,
                                                  const std::optional<ItemArray>& items,
                                                  const orv::ErrorPtr& error)>;
// (parsed reply or null, error or null)
using InstantReplyCompletion =
    std::function<void(const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& error)>;

class InstantPoiModel {
public:
    // POST to the hotel-price host's "/mobile/hotel_price.php" (bundle setting
    // "HotelPriceHost"): mddid, poi_id as given; checkin, checkout as "yyyy-MM-dd" in the
    // device's zone. Both ids must be non-empty and both dates given. HotelPriceItem results.
    static std::shared_ptr<KSVHttpRequest> requestHotelPriceItemsByMddId(
        const std::string& mddId, const std::string& poiId, std::optional<orv::Date> checkIn,
        std::optional<orv::Date> checkOut, InstantItemsCompletion completion);
    // "/nb/orvianta/top_list.php" {mddid}; TopListItem results.
    static std::shared_ptr<KSVHttpRequest> requestTopListItemsByMddid(
        const std::string& mddid, InstantItemsCompletion completion);
    // "/nb/orvianta/poi_list.php" {ids}; PoiListItem groups, whose places go to the catalog
    // and to the favourite keeping of ListPoiModel before the completion runs.
    static std::shared_ptr<KSVHttpRequest> requestPoiListItemsByIds(
        const std::vector<std::string>& ids, InstantItemsCompletion completion);
    // "/nb/orvianta/poi_viewed.php" {poi_id}; the text of "data"."total".
    static std::shared_ptr<KSVHttpRequest> requestPoiViewedById(
        const std::string& poiId,
        std::function<void(const std::shared_ptr<KSVJson>& json,
                           const std::optional<std::string>& total, const orv::ErrorPtr& error)>
            completion);
    // "/nb/orvianta/poi_product.php" {poi_id}; PoiProductItem results.
    static std::shared_ptr<KSVHttpRequest> requestPoiProductListById(
        const std::string& poiId, InstantItemsCompletion completion);
};

class InstantRandomModel {
public:
    using Completion =
        std::function<void(const std::shared_ptr<RandomItem>& tip, const orv::ErrorPtr& error)>;
    // A tip from the kept array when one is fresh (no request, answers nothing); else
    // "/nb/orvianta/random.php", whose list replaces the kept array ("RandomList").
    static std::shared_ptr<KSVHttpRequest> requestRandomCompletion(Completion completion);
    // Takes one tip out of the kept array; nothing when the array is missing, empty, or was
    // fetched before the launch stamp.
    static std::shared_ptr<RandomItem> popRandom();
};

class InstantBookModel {
public:
    // "/nb/orvianta/suggest.php" {keyword}; no keyword is refused, an empty one is sent. The
    // suggestion texts are handed on also together with an error.
    static std::shared_ptr<KSVHttpRequest> requestSearchBookSuggestion(
        const std::optional<std::string>& keyword,
        std::function<void(const std::shared_ptr<KSVJson>& json,
                           const std::optional<std::vector<std::string>>& suggestions,
                           const orv::ErrorPtr& error)>
            completion);
    // "/nb/orvianta/book_correct.php" on the engine's second queue: book_id, chapter_name,
    // ver, is_online ("1"/"0"), user_content (a missing value leaves its field out) and the
    // screen image file (a path) as the file part "img".
    static std::shared_ptr<KSVHttpRequest> requestBookErrorCorrectForBookId(
        const std::optional<std::string>& bookId, const std::optional<std::string>& chapterName,
        const std::optional<std::string>& bookVersion, bool isOnline,
        const std::optional<std::string>& errorDescription,
        const std::optional<std::string>& screenImage, InstantReplyCompletion completion);
};

class InstantTravelNoteModel {
public:
    // "/nb/orvianta/travelnote_vote.php" {id}; (reply, error) as the engine hands them over.
    static std::shared_ptr<KSVHttpRequest> requestTravleNoteVoting(
        const std::string& travelNoteId, InstantReplyCompletion complemention);
};

class InstantWeatherModel {
public:
    // "/nb/public/weather.php" {type: "1", mddid}; WeatherItem results.
    static std::shared_ptr<KSVHttpRequest> requestRecentWeatherByMddId(
        const std::optional<std::string>& mddId, InstantItemsCompletion completion);
    // "/nb/public/weather.php" {type: "2", book_id}; WeatherItem results.
    static std::shared_ptr<KSVHttpRequest> requestRecentWeatherByBookId(
        const std::optional<std::string>& bookId, InstantItemsCompletion completion);
};

class InstantVoteModel {
public:
    // requestVoteType("2", themeId, ...)
    static std::shared_ptr<KSVHttpRequest> requestVoteThemeId(const std::string& themeId,
                                                              InstantReplyCompletion completion);
    // "/nb/orvianta/vote.php" {type, id}; only transport errors are reported, so a service
    // refusal reaches the caller as a reply with its "rc" and "rm".
    static std::shared_ptr<KSVHttpRequest> requestVoteType(const std::string& type,
                                                           const std::string& itemId,
                                                           InstantReplyCompletion completion);
};

}  // namespace orv::store
