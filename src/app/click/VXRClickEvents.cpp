// The usage events of the catalogue: one operation per event, each turning its business
// objects into the event's public and private attributes.
#include <cmath>
#include <functional>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "sdk/click/KSVClick.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/items/BookItem.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"

namespace orv::app {

namespace {

using orv::Json;
using Text = VXRClickHelper::Text;
using Trigger = VXRClickHelper::Trigger;

// Turns an absent text into an empty one, so in the attributes built with it a missing value and
// an empty value look the same. Where the difference matters, the code tests the optional itself,
// as downloadError does.
std::string t(const Text& text) { return text.value_or(""); }
// Counts, indexes and type numbers go into the attributes as decimal text, not as JSON numbers:
// d(3) gives "3" and d(-1) gives "-1".
std::string d(int64_t n) { return std::to_string(n); }

// The share state as the screens get it from the share wrapper: 1 done, 2 failed.
std::string shareStatus(int32_t state) {
    // The collector's codes differ from the screens' codes: state 2 becomes "-1", and a state
    // other than 1 and 2, a cancelled share included, falls through to "0".
    // eventBaseBrowserShareWithEventCodePrefix does not use this mapping.
    if (state == 1) return "1";
    if (state == 2) return "-1";
    return "0";
}

// The three fields that the share events built on it have in common. With type 4, state 2 and
// error "timeout" it gives share_type "4", status "-1", error "timeout". An absent error is sent
// as an empty text, so the key is there for a successful share too.
Json shareAttributes(int32_t shareType, int32_t state, const Text& error) {
    return Json{{"share_type", d(shareType)}, {"status", shareStatus(state)}, {"error", t(error)}};
}

// Copies the entries of second into first, and on an equal key second wins: {"a":"1","b":"2"}
// joined with {"b":"3"} gives {"a":"1","b":"3"}. Callers that must protect a field therefore pass
// it in second. The entries are read by key, so second has to be an object. First is taken by
// value, so the caller's own object stays as it was.
Json joined(Json first, const Json& second) {
    for (auto it = second.begin(); it != second.end(); ++it) first[it.key()] = *it;
    return first;
}

// Records an event about one object; nothing without it. The attributes are read from the
// object when the collector asks for them.
template <class T>
void itemEvent(const char* code, const Trigger& trigger, const std::shared_ptr<T>& item,
               std::function<Json(const T&)> publicOf, std::function<Json(const T&)> privateOf) {
    // This test has to come before the blocks are made, because they dereference item without
    // looking again. The operations above this template rely on it and do not test their main
    // object themselves.
    if (!item) return;
    // Both blocks capture the parameters by reference, so they are good only until this call
    // returns and must not be kept for later. Callers write the type out, as in
    // itemEvent<BookItem>: a lambda is not itself a std::function, so T could not be deduced from
    // it, while with T given it converts.
    VXRClickHelper::event(
        code, trigger, [&] { return publicOf(*item); }, [&] { return privateOf(*item); });
}

// ---- what the events read of their objects ------------------------------------------------------

std::string chapterMdd(const BookItem& book, const Text& chapter) {
    // The chapter is passed on only for guides whose srb_type is exactly "1"; for others the
    // public field is empty. The two events that use this also send the unfiltered chapter as the
    // private chapter_all, so no chapter is lost.
    return book.srb_type() == "1" ? t(chapter) : std::string();
}

// Asks the download model by the guide's id, since the status is not read from the item. The
// answer is the one at the moment the attributes are built.
int32_t guideStatus(const BookItem& book) {
    return DownloadBookModelInterface::defaultModel()->bookStatus(book.id());
}

// The private half shared by several guide events. Adding a key here changes the opening,
// correction, download and share events together; the chapter and phone events write their own
// fields.
Json bookPrivate(const BookItem& b) {
    return Json{{"book_id", b.id()}, {"book_ver", b.ver()}, {"mddid", b.mddid()}};
}

// The field online is "1" only when the guide's current status equals onlineStatus, so the caller
// decides which status counts: event_book_at_trigger passes 1 and the share event passes 5. With
// status 5 the first reports "0" and the second "1". The field is_srbook is fixed and not read
// from the item.
Json bookPublicWithOnline(const BookItem& b, int32_t onlineStatus) {
    return Json{{"book_name", b.title()},
                {"mddname", b.mddname()},
                {"type", b.type_region()},
                {"is_srbook", "1"},
                {"online", guideStatus(b) == onlineStatus ? "1" : "0"}};
}

// A place may have no badge; it then reports an empty title instead of dropping the key. The badge
// is fetched once and that one value is both tested and read.
std::string badgeTitle(const PoiItem& poi) {
    auto badge = poi.badge();
    return badge ? badge->title() : std::string();
}

// The name is looked up from the type id, so the events that use it report the helper's name for
// the type and not a text carried by the place.
std::string poiTypeName(const PoiItem& poi) { return VXRClickHelper::getPoiTypeName(poi.type_id()); }

// The public half shared by the image, comment image, map, navigation and phone events of a place.
// It has no mddname, so the events that need one build their own object.
Json poiNameBadgeType(const PoiItem& p) {
    return Json{{"name", p.name()}, {"badge_title", badgeTitle(p)}, {"poi_type_name", poiTypeName(p)}};
}

// The private counterpart of poiNameBadgeType: the ids behind the name and the type name.
Json poiIdType(const PoiItem& p) { return Json{{"poi_id", p.id()}, {"poi_type_id", p.type_id()}}; }

// The public description of a sale. The id is left out here on purpose of the split: the sale
// events send it in their private half as sale_id.
Json saleAttributes(const SaleItem& s) {
    return Json{{"sale_type", s.type()}, {"title", s.title()}, {"title_prefix", s.title_prefix()}};
}

// Used as a private half, and it holds the note's title as well as its ids. The public half of the
// same events, mddnameOf, has just the destination name.
Json noteIds(const TravelNoteItem& n) {
    return Json{{"mddid", n.mddid()}, {"travelnote_name", n.title()}, {"travelnote_id", n.id()}};
}

Json mddnameOf(const TravelNoteItem& n) { return Json{{"mddname", n.mddname()}}; }

// The four addresses and titles of a click inside a web page. The keys are present even when a
// text is absent, with an empty value, so a click without a known page title still has the same
// shape.
Json urlTexts(const Text& baseUrl, const Text& currentUrl, const Text& currentTitle,
              const Text& toUrl) {
    return Json{{"base_url", t(baseUrl)},
                {"current_url", t(currentUrl)},
                {"current_title", t(currentTitle)},
                {"to_url", t(toUrl)}};
}

// Gives the day without separators, so 7 March 2015 becomes "20150307". The time of day is dropped
// here, whereas hotelDays does take it into account.
std::string hotelDay(orv::Date date) { return orv::DateFormatter("yyyyMMdd").stringFromDate(date); }

std::string hotelDays(orv::Date checkin, orv::Date checkout) {
    // Counted on the wall clock, so that a night across a daylight-saving change is one day.
    const orv::TimeZone zone = orv::TimeZone::systemTimeZone();
    // Each moment gets the offset in force at that moment. Check-in at noon at +1 h and check-out
    // at noon the next day at +2 h are 82800 s apart; the offsets add 7200 - 3600 = 3600 s, which
    // makes 86400 s and one day. Without them 82800 / 86400 would be cut to 0. Using a single
    // offset for both would bring that error back.
    const double local = (checkout + zone.secondsFromGMT(checkout)) - (checkin + zone.secondsFromGMT(checkin));
    // Only whole days count, because the part day is cut towards zero: 2.5 days gives "2". A
    // check-out before the check-in gives a negative number or "0", not an error.
    return d(static_cast<int64_t>(std::trunc(local / 86400)));
}

// Keeps an empty list traceable when the destination's name is unknown: with id "10065" and no
// name the result is "mddid_10065". An empty name is treated like an absent one. The fallback puts
// the id into the public field mddname, next to the private mddid.
std::string emptyListMddname(const Text& mddid, const Text& mddname) {
    return t(mddname).empty() ? "mddid_" + t(mddid) : t(mddname);
}

// The straight road to the collector, for the events without trigger.
void direct(const std::string& code, Json publicAttributes, Json privateAttributes) {
    // The attributes were already built by the caller and are held by value in this call; the
    // blocks only hand out copies. Unlike itemEvent, the cost of building them is thus paid
    // whether or not the collector asks. The references in the blocks are good only until this
    // call returns.
    KSVClick::event(
        code, [&] { return publicAttributes; }, [&] { return privateAttributes; });
}

// Header fields that carry credentials: their values stay on the device.
Json withoutCredentials(const std::string& headersText) {
    // Text that does not parse, and JSON that is not an object, such as an array, gives a null
    // Json. The caller tells it from a cleaned result with is_null, so an empty header object must
    // stay an object and not be turned into null.
    std::shared_ptr<Json> parsed = orv::parseJsonContainer(headersText);
    if (!parsed || !parsed->is_object()) return Json();
    Json headers = std::move(*parsed);
    // Field names are compared without regard to case, as HTTP header names are case-insensitive:
    // {"cookie":"a=1","Host":"h"} becomes {"cookie":"","Host":"h"}. The value is blanked and the
    // key kept, so a report still shows that the field was sent. Nothing is erased, so the
    // iterator stays valid during the loop. Only the top level of the object is looked at.
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (orv::caseInsensitiveEquals(it.key(), "Cookie") ||
            orv::caseInsensitiveEquals(it.key(), "Set-Cookie") ||
            orv::caseInsensitiveEquals(it.key(), "Authorization"))
            *it = "";
    return headers;
}

// Builds one private object for both download error events and sends no public attributes. An
// absent text leaves its key out, unlike the events that go through t(), so the collector can tell
// "no response" from an empty one.
void downloadError(const char* code, const Text& errString, const Text& url,
                   const Text& requestHead, const Text& responseHead, bool logIt) {
    // Starts as an empty object and not as a null Json, so that a call with no texts at all still
    // logs and sends an object.
    Json privateAttributes = Json::object();
    if (errString) privateAttributes["ErrString"] = *errString;
    if (url) privateAttributes["Url"] = *url;
    // Header texts that are not JSON cannot be cleaned of credentials, so they are left out.
    if (requestHead) {
        // Headers pass through the cleaning before they enter privateAttributes. Both the log line
        // and the event read that object, so raw header text must not be put into it.
        Json cleaned = withoutCredentials(*requestHead);
        // The cleaned headers are stored as JSON text inside a string, not as a nested object, so
        // a reader has to parse Request a second time.
        if (!cleaned.is_null()) privateAttributes["Request"] = cleaned.dump();
    }
    // Same treatment as the request headers. Each side is judged alone: a response text that
    // cannot be parsed is dropped without losing the request.
    if (responseHead) {
        Json cleaned = withoutCredentials(*responseHead);
        if (!cleaned.is_null()) privateAttributes["Response"] = cleaned.dump();
    }
    // Written only after the cleaning, from the very object that is sent, so the log and the event
    // agree. The 4 is the indent that spreads the JSON over several lines.
    if (logIt) orv::logInfo("VXRClickHelper", privateAttributes.dump(4));
    KSVClick::event(code, nullptr, [&] { return privateAttributes; });
}

// The shared body of the succeeded, failed and error events, which differ in their code alone. A
// false isSrbook is sent as an empty text here, while the other yes/no fields, such as
// reservation, use "0".
void transfer(const char* code, const Text& bookId, const Text& bookName, bool isSrbook,
              const Text& status) {
    direct(code,
           Json{{"is_srbook", isSrbook ? "1" : ""}, {"book_name", t(bookName)}, {"status", t(status)}},
           Json{{"book_id", t(bookId)}});
}

}  // namespace

// ---- guides ---------------------------------------------------------------------------------------

void VXRClickHelper::event_book_at_trigger(const Trigger& trigger, std::shared_ptr<BookItem> item) {
    // The guide counts as online here when its status is 1. The lambda exists to fix that number;
    // bookPrivate fits the expected signature and is passed as it is.
    itemEvent<BookItem>("book", trigger, item,
                        [](const BookItem& b) { return bookPublicWithOnline(b, 1); }, bookPrivate);
}

// The chapter goes out twice: filtered by chapterMdd in the public half, and whole as chapter_all
// in the private half. For a guide whose srb_type is "2" and chapter "Paris", chapter_mdd is empty
// and chapter_all is "Paris". The private half has no mddid, so bookPrivate is not used.
void VXRClickHelper::event_book_chapter_read_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<BookItem> item,
                                                        const Text& chapter,
                                                        const Text& switch_type) {
    itemEvent<BookItem>(
        "book_chapter_read", trigger, item,
        [&](const BookItem& b) {
            return Json{{"book_name", b.title()},
                        {"switch_type", t(switch_type)},
                        {"chapter_mdd", chapterMdd(b, chapter)}};
        },
        [&](const BookItem& b) {
            return Json{{"book_id", b.id()}, {"book_ver", b.ver()}, {"chapter_all", t(chapter)}};
        });
}

// Splits the chapter the same way as the chapter event, but its private half is bookPrivate with
// chapter_all added, so the mddid is sent too. Status and error are passed on as the caller gives
// them, without the mapping that the share events use.
void VXRClickHelper::event_book_correct_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<BookItem> item,
                                                   const Text& status, const Text& error,
                                                   const Text& chapter) {
    itemEvent<BookItem>(
        "book_correct", trigger, item,
        [&](const BookItem& b) {
            return Json{{"status", t(status)},
                        {"error", t(error)},
                        {"book_name", b.title()},
                        {"mddname", b.mddname()},
                        {"chapter_mdd", chapterMdd(b, chapter)}};
        },
        [&](const BookItem& b) { return joined(bookPrivate(b), Json{{"chapter_all", t(chapter)}}); });
}

// Reports one guide per call. The flag isBatchUpdate only chooses the text "batch" or "single";
// the loop over several guides is in event_book_update_all_batch_at_trigger.
void VXRClickHelper::event_global_book_download_at_trigger(const Trigger& trigger,
                                                           std::shared_ptr<BookItem> item,
                                                           const Text& status, bool isBatchUpdate) {
    itemEvent<BookItem>(
        "global_book_download", trigger, item,
        [&](const BookItem& b) {
            return Json{{"book_name", b.title()},
                        {"mddname", b.mddname()},
                        {"status", t(status)},
                        {"type", b.type_region()},
                        {"type_update", isBatchUpdate ? "batch" : "single"}};
        },
        bookPrivate);
}

// One share gives two events: the general "share" and then the one about the guide.
void VXRClickHelper::event_global_book_share_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<BookItem> item,
                                                        int32_t share_type, int32_t state,
                                                        const Text& error) {
    // Comes before the test for the item, which sits in itemEvent, so a share without a guide is
    // still counted in the general event.
    event_share_at_trigger(trigger, share_type, state, error);
    itemEvent<BookItem>(
        "global_book_share", trigger, item,
        [&](const BookItem& b) {
            // The two sets have no key in common, so the order of the join does not matter now. A
            // status or error field added to the guide's attributes would replace the share's own.
            // The guide counts as online here at status 5.
            return joined(shareAttributes(share_type, state, error), bookPublicWithOnline(b, 5));
        },
        bookPrivate);
}

// The parts of the telephone number go into the private half; the public half has only the guide's
// name. The number is sent in the pieces the caller has, with an empty text for a missing
// extension or area code.
void VXRClickHelper::event_open_book_phone_at_trigger(const Trigger& trigger,
                                                      std::shared_ptr<BookItem> item,
                                                      const Text& c_code, const Text& a_code,
                                                      const Text& num, const Text& ext) {
    itemEvent<BookItem>(
        "open_book_phone", trigger, item,
        [](const BookItem& b) { return Json{{"book_name", b.title()}}; },
        [&](const BookItem& b) {
            return Json{{"book_id", b.id()}, {"c_code", t(c_code)}, {"a_code", t(a_code)},
                        {"num", t(num)},     {"ext", t(ext)}};
        });
}

// Records a separate download event for each guide in the model's local update list, with status
// "0" and type_update "batch". Three guides give three events under the same trigger, and an empty
// list gives none. A null entry is passed over by itemEvent.
void VXRClickHelper::event_book_update_all_batch_at_trigger(const Trigger& trigger) {
    for (const auto& book : DownloadBookModelInterface::defaultModel()->bookDownloadCheckUpdateLocal())
        event_global_book_download_at_trigger(trigger, book, std::string("0"), true);
}

// Works from bare texts with no object to test, so the event is recorded even when both are
// absent. The name goes out publicly and the id privately.
void VXRClickHelper::event_book_list_by_mdd_at_trigger(const Trigger& trigger, const Text& mddid,
                                                       const Text& mddname) {
    event("book_list_by_mdd", trigger, [&] { return Json{{"mddname", t(mddname)}}; },
          [&] { return Json{{"mddid", t(mddid)}}; });
}

// ---- places -------------------------------------------------------------------------------------

void VXRClickHelper::event_poi_at_trigger(const Trigger& trigger, std::shared_ptr<PoiItem> item) {
    // Sends the place's name in the public half. In the private half the destination id is joined
    // with the ids from poiIdType, and the keys do not overlap.
    itemEvent<PoiItem>(
        "poi", trigger, item,
        [](const PoiItem& p) {
            return Json{{"mddname", p.mddname()},
                        {"name", p.name()},
                        {"badge_title", badgeTitle(p)},
                        {"poi_type_name", poiTypeName(p)},
                        {"reservation", p.reservation() ? "1" : "0"}};
        },
        [](const PoiItem& p) { return joined(Json{{"mddid", p.mddid()}}, poiIdType(p)); });
}

// Close to event_poi_at_trigger, but the place's name is sent in the private half here. Keep that
// in mind before sharing one helper between the two, as it would move the name into the other
// half.
void VXRClickHelper::event_favorite_poi_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<PoiItem> item, const Text& act) {
    itemEvent<PoiItem>(
        "favorite_poi", trigger, item,
        [&](const PoiItem& p) {
            return Json{{"act", t(act)},
                        {"mddname", p.mddname()},
                        {"badge_title", badgeTitle(p)},
                        {"poi_type_name", poiTypeName(p)},
                        {"reservation", p.reservation() ? "1" : "0"}};
        },
        [](const PoiItem& p) {
            return joined(Json{{"name", p.name()}, {"mddid", p.mddid()}}, poiIdType(p));
        });
}

// The position of the picture is public and its address private. The index is sent exactly as the
// caller counts it, with no shift between counting from 0 and from 1.
void VXRClickHelper::event_open_poi_image_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<PoiItem> item, const Text& url,
                                                     int32_t index) {
    itemEvent<PoiItem>(
        "open_poi_image", trigger, item,
        [&](const PoiItem& p) { return joined(poiNameBadgeType(p), Json{{"index", d(index)}}); },
        [&](const PoiItem& p) { return joined(poiIdType(p), Json{{"url", t(url)}}); });
}

// Same shape as the event for a place's own picture, with the comment's id added to the private
// half.
void VXRClickHelper::event_open_poi_comment_image_at_trigger(
    const Trigger& trigger, std::shared_ptr<PoiItem> item,
    std::shared_ptr<PoiCommentItem> commentItem, const Text& url, int32_t index) {
    // The private block reads the comment's id, and itemEvent looks only at the place, so the
    // comment has to be tested here. Without a comment nothing is recorded.
    if (!commentItem) return;
    itemEvent<PoiItem>(
        "open_poi_comment_image", trigger, item,
        [&](const PoiItem& p) { return joined(poiNameBadgeType(p), Json{{"index", d(index)}}); },
        [&](const PoiItem& p) {
            return joined(poiIdType(p),
                          Json{{"poi_comment_id", commentItem->id()}, {"url", t(url)}});
        });
}

// Both halves are the shared helpers, which already have the signature that itemEvent expects, so
// no lambda is needed.
void VXRClickHelper::event_open_poi_map_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<PoiItem> item) {
    itemEvent<PoiItem>("open_poi_map", trigger, item, poiNameBadgeType, poiIdType);
}

// Has the same attributes as the map event; the code is what tells them apart.
void VXRClickHelper::event_open_poi_navigate_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<PoiItem> item) {
    itemEvent<PoiItem>("open_poi_navigate", trigger, item, poiNameBadgeType, poiIdType);
}

// The number's parts are private as in the guide's phone event, and the place's type id goes with
// them. The public half is the common name, badge and type.
void VXRClickHelper::event_open_poi_phone_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<PoiItem> item,
                                                     const Text& c_code, const Text& a_code,
                                                     const Text& num, const Text& ext) {
    itemEvent<PoiItem>(
        "open_poi_phone", trigger, item, poiNameBadgeType, [&](const PoiItem& p) {
            return Json{{"poi_id", p.id()}, {"c_code", t(c_code)}, {"a_code", t(a_code)},
                        {"num", t(num)},    {"ext", t(ext)},       {"poi_type_id", p.type_id()}};
        });
}

// The length of the stay is public, the dates themselves private. For a stay from noon on 7 March
// to noon on 9 March 2015 the public days is "2" and the private dates are "20150307" and
// "20150309".
void VXRClickHelper::event_poi_hotel_date_changed_at_trigger(const Trigger& trigger,
                                                             std::shared_ptr<PoiItem> item,
                                                             orv::Date day_checkin,
                                                             orv::Date day_checkout) {
    itemEvent<PoiItem>(
        "poi_hotel_date_changed", trigger, item,
        [&](const PoiItem& p) {
            return Json{{"days", hotelDays(day_checkin, day_checkout)},
                        {"name", p.name()},
                        {"badge_title", badgeTitle(p)}};
        },
        [&](const PoiItem& p) {
            return Json{{"poi_id", p.id()},
                        {"day_checkin", hotelDay(day_checkin)},
                        {"day_checkout", hotelDay(day_checkout)}};
        });
}

// The same fields as the date event plus the chosen channel, which is public. The two functions
// each write out their fields, so a change to the stay's fields has to be made in both.
void VXRClickHelper::event_poi_hotel_click_channel_at_trigger(const Trigger& trigger,
                                                              std::shared_ptr<PoiItem> item,
                                                              orv::Date day_checkin,
                                                              orv::Date day_checkout,
                                                              const Text& channel) {
    itemEvent<PoiItem>(
        "poi_hotel_click_channel", trigger, item,
        [&](const PoiItem& p) {
            return Json{{"channel", t(channel)},
                        {"days", hotelDays(day_checkin, day_checkout)},
                        {"name", p.name()},
                        {"badge_title", badgeTitle(p)}};
        },
        [&](const PoiItem& p) {
            return Json{{"poi_id", p.id()},
                        {"day_checkin", hotelDay(day_checkin)},
                        {"day_checkout", hotelDay(day_checkout)}};
        });
}

// Describes a click on a product of a place by three objects: the place, the product and its
// supplier. The supplier appears by its names only; the private half has ids for the place and the
// product.
void VXRClickHelper::event_poi_product_click_at_trigger(
    const Trigger& trigger, std::shared_ptr<PoiItem> item,
    std::shared_ptr<PoiProductItem> productItem,
    std::shared_ptr<PoiProductSupplierItem> supplierItem) {
    // Both are dereferenced inside the blocks, while itemEvent tests only the place. If one of the
    // three is missing, the event is dropped as a whole and not sent with gaps.
    if (!productItem || !supplierItem) return;
    itemEvent<PoiItem>(
        "poi_product_click", trigger, item,
        [&](const PoiItem& p) {
            return Json{{"mddname", p.mddname()},
                        {"name", p.name()},
                        {"badge_title", badgeTitle(p)},
                        {"poi_type_name", poiTypeName(p)},
                        {"poi_product_name", productItem->name()},
                        {"poi_product_type", productItem->product_type()},
                        {"supplier_name", supplierItem->name()},
                        {"supplier_from_name", supplierItem->from_name()}};
        },
        [&](const PoiItem& p) {
            return Json{{"mddid", p.mddid()},
                        {"poi_id", p.id()},
                        {"poi_type_id", p.type_id()},
                        {"poi_product_id", productItem->id()}};
        });
}

// Works without an object, so it is recorded for absent texts too. The type id is handed to
// getPoiTypeName as the optional it is and passes through t() only for the private half.
void VXRClickHelper::event_poi_list_by_mdd_and_type_id_at_trigger(const Trigger& trigger,
                                                                  const Text& mddid,
                                                                  const Text& mddname,
                                                                  const Text& type_id) {
    event(
        "poi_list_by_mdd_and_type_id", trigger,
        [&] { return Json{{"mddname", t(mddname)}, {"poi_type_name", getPoiTypeName(type_id)}}; },
        [&] { return Json{{"mddid", t(mddid)}, {"poi_type_id", t(type_id)}}; });
}

// ---- destinations -------------------------------------------------------------------------------

void VXRClickHelper::event_mdd_at_trigger(const Trigger& trigger, std::shared_ptr<MddItem> item) {
    // The two halves mirror each other: the names in the public one, the matching ids in the
    // private one.
    itemEvent<MddItem>(
        "mdd", trigger, item,
        [](const MddItem& m) { return Json{{"mddname", m.name()}, {"p_mddname", m.p_mddname()}}; },
        [](const MddItem& m) { return Json{{"mddid", m.id()}, {"p_mddid", m.p_mddid()}}; });
}

// The field favorite_type is the fixed text "follow", whatever act says; act alone tells what was
// done.
void VXRClickHelper::event_favorite_mdd_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<MddItem> item, const Text& act) {
    itemEvent<MddItem>(
        "favorite_mdd", trigger, item,
        [&](const MddItem& m) {
            return Json{{"act", t(act)},
                        {"favorite_type", "follow"},
                        {"mddname", m.name()},
                        {"p_mddname", m.p_mddname()}};
        },
        [](const MddItem& m) { return Json{{"mddid", m.id()}, {"p_mddid", m.p_mddid()}}; });
}

// The module is known by its title only, which is public. Of the destination the event has just
// name and id, without the p_ fields of event_mdd_at_trigger.
void VXRClickHelper::event_page_mdd_click_module_else_at_trigger(const Trigger& trigger,
                                                                 std::shared_ptr<MddItem> item,
                                                                 const Text& module_title) {
    itemEvent<MddItem>(
        "page_mdd_click_module_else", trigger, item,
        [&](const MddItem& m) {
            return Json{{"mddname", m.name()}, {"module_title", t(module_title)}};
        },
        [](const MddItem& m) { return Json{{"mddid", m.id()}}; });
}

// Records the general "share" event first and then the destination's. The first one does not
// depend on the item, so it is sent even when the item is null.
void VXRClickHelper::event_mdd_share_at_trigger(const Trigger& trigger,
                                                std::shared_ptr<MddItem> item, int32_t share_type,
                                                int32_t state, const Text& error) {
    event_share_at_trigger(trigger, share_type, state, error);
    itemEvent<MddItem>(
        "mdd_share", trigger, item,
        [&](const MddItem& m) {
            return joined(shareAttributes(share_type, state, error), Json{{"mddname", m.name()}});
        },
        [](const MddItem& m) { return Json{{"mddid", m.id()}}; });
}

// The travel note counterpart of event_book_list_by_mdd_at_trigger, with the same two fields.
void VXRClickHelper::event_travelnote_list_by_mdd_at_trigger(const Trigger& trigger,
                                                             const Text& mddid,
                                                             const Text& mddname) {
    event("travelnote_list_by_mdd", trigger, [&] { return Json{{"mddname", t(mddname)}}; },
          [&] { return Json{{"mddid", t(mddid)}}; });
}

// The null block says that there are no private attributes. No id is available here, so the portal
// is known by the destination's name and its index.
void VXRClickHelper::event_click_mdd_portal_at_trigger(const Trigger& trigger, const Text& mddname,
                                                       int32_t index) {
    event("click_mdd_portal", trigger,
          [&] { return Json{{"mddname", t(mddname)}, {"index", d(index)}}; }, nullptr);
}

// ---- sales --------------------------------------------------------------------------------------

void VXRClickHelper::event_sale_browser_load_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<SaleItem> item) {
    itemEvent<SaleItem>("sale_browser_load", trigger, item, saleAttributes,
                        [](const SaleItem& s) { return Json{{"sale_id", s.id()}}; });
}

// The addresses go into the private half beside the sale's id. The base address comes from the
// caller and is not read from the sale.
void VXRClickHelper::event_sale_browser_click_at_trigger(const Trigger& trigger,
                                                         std::shared_ptr<SaleItem> item,
                                                         const Text& base_url,
                                                         const Text& current_url,
                                                         const Text& current_title,
                                                         const Text& to_url) {
    itemEvent<SaleItem>("sale_browser_click", trigger, item, saleAttributes, [&](const SaleItem& s) {
        return joined(Json{{"sale_id", s.id()}},
                      urlTexts(base_url, current_url, current_title, to_url));
    });
}

// As with the other shares of an object, the general event goes out first and needs no item. The
// sale's own event then joins the share's fields with sale_type, title and title_prefix, which do
// not clash with them.
void VXRClickHelper::event_sale_browser_share_at_trigger(const Trigger& trigger,
                                                         std::shared_ptr<SaleItem> item,
                                                         int32_t share_type, int32_t state,
                                                         const Text& error) {
    event_share_at_trigger(trigger, share_type, state, error);
    itemEvent<SaleItem>(
        "sale_browser_share", trigger, item,
        [&](const SaleItem& s) {
            return joined(shareAttributes(share_type, state, error), saleAttributes(s));
        },
        [](const SaleItem& s) { return Json{{"sale_id", s.id()}}; });
}

// The same attributes as the load event, so the code alone tells a purchase click from a page that
// was opened.
void VXRClickHelper::event_sale_click_buy_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<SaleItem> item) {
    itemEvent<SaleItem>("sale_click_buy", trigger, item, saleAttributes,
                        [](const SaleItem& s) { return Json{{"sale_id", s.id()}}; });
}

// The caller's act is joined with the sale's description. The key act is not among the sale's
// keys, so neither side overwrites the other.
void VXRClickHelper::event_favorite_sale_at_trigger(const Trigger& trigger,
                                                    std::shared_ptr<SaleItem> item, const Text& act) {
    itemEvent<SaleItem>(
        "favorite_sale", trigger, item,
        [&](const SaleItem& s) { return joined(Json{{"act", t(act)}}, saleAttributes(s)); },
        [](const SaleItem& s) { return Json{{"sale_id", s.id()}}; });
}

// ---- travel notes -------------------------------------------------------------------------------

void VXRClickHelper::event_travelnote_browser_load_at_trigger(const Trigger& trigger,
                                                              std::shared_ptr<TravelNoteItem> item) {
    itemEvent<TravelNoteItem>("travelnote_browser_load", trigger, item, mddnameOf, noteIds);
}

// Here base_url is read from the note itself through contentUrl, so the caller gives only the
// target. The current address and title are not part of this event.
void VXRClickHelper::event_travelnote_browser_click_at_trigger(const Trigger& trigger,
                                                               std::shared_ptr<TravelNoteItem> item,
                                                               const Text& to_url) {
    itemEvent<TravelNoteItem>(
        "travelnote_browser_click", trigger, item, mddnameOf, [&](const TravelNoteItem& n) {
            return joined(noteIds(n), Json{{"base_url", n.contentUrl()}, {"to_url", t(to_url)}});
        });
}

// The private half has the fields of noteIds and the current page, but no base_url. The general
// "share" event is recorded first, with or without a note.
void VXRClickHelper::event_travelnote_browser_share_at_trigger(
    const Trigger& trigger, std::shared_ptr<TravelNoteItem> item, int32_t share_type,
    int32_t state, const Text& error, const Text& current_url, const Text& current_title) {
    event_share_at_trigger(trigger, share_type, state, error);
    itemEvent<TravelNoteItem>(
        "travelnote_browser_share", trigger, item,
        [&](const TravelNoteItem& n) {
            return joined(shareAttributes(share_type, state, error), mddnameOf(n));
        },
        [&](const TravelNoteItem& n) {
            return Json{{"mddid", n.mddid()},
                        {"travelnote_id", n.id()},
                        {"travelnote_name", n.title()},
                        {"current_url", t(current_url)},
                        {"current_title", t(current_title)}};
        });
}

// Repeats the attributes of the note's own load event under another code, so that reading the
// comments can be counted apart.
void VXRClickHelper::event_travelnote_comment_browser_load_at_trigger(
    const Trigger& trigger, std::shared_ptr<TravelNoteItem> item) {
    itemEvent<TravelNoteItem>("travelnote_comment_browser_load", trigger, item, mddnameOf, noteIds);
}

// Unlike the click in the note itself, this event sends the page the user was on and no base_url.
void VXRClickHelper::event_travelnote_comment_browser_click_at_trigger(
    const Trigger& trigger, std::shared_ptr<TravelNoteItem> item, const Text& current_url,
    const Text& current_title, const Text& to_url) {
    itemEvent<TravelNoteItem>(
        "travelnote_comment_browser_click", trigger, item, mddnameOf, [&](const TravelNoteItem& n) {
            return joined(noteIds(n), Json{{"to_url", t(to_url)},
                                           {"current_url", t(current_url)},
                                           {"current_title", t(current_title)}});
        });
}

// Act and destination name are public; the note's title and ids are private, as in the load event.
void VXRClickHelper::event_favorite_travelnote_at_trigger(const Trigger& trigger,
                                                          std::shared_ptr<TravelNoteItem> item,
                                                          const Text& act) {
    itemEvent<TravelNoteItem>(
        "favorite_travelnote", trigger, item,
        [&](const TravelNoteItem& n) { return Json{{"act", t(act)}, {"mddname", n.mddname()}}; },
        noteIds);
}

// ---- banners, topics, recommendations -----------------------------------------------------------

namespace {

// Banner ads and topics are reported alike: name and id of the page, its own URL first.
template <class T>
void pageItemLoad(const char* code, const Trigger& trigger, const std::shared_ptr<T>& item) {
    itemEvent<T>(
        code, trigger, item, [](const T& i) { return Json{{"name", i.title()}}; },
        [](const T& i) { return Json{{"id", i.id()}, {"base_url", i.url()}}; });
}

// The id is joined with the four page texts in the private half; the item's own url() is not read.
// For an absent base address the field is therefore empty and is not filled in from the item.
template <class T>
void pageItemClick(const char* code, const Trigger& trigger, const std::shared_ptr<T>& item,
                   const Text& baseUrl, const Text& currentUrl, const Text& currentTitle,
                   const Text& toUrl) {
    itemEvent<T>(
        code, trigger, item, [](const T& i) { return Json{{"name", i.title()}}; },
        [&](const T& i) {
            return joined(Json{{"id", i.id()}}, urlTexts(baseUrl, currentUrl, currentTitle, toUrl));
        });
}

// The share state is public together with the page's name, while the addresses stay in the private
// half.
template <class T>
void pageItemShare(const char* code, const Trigger& trigger, const std::shared_ptr<T>& item,
                   int32_t shareType, int32_t state, const Text& error, const Text& baseUrl,
                   const Text& currentUrl, const Text& currentTitle) {
    // The class name is needed because this is a free function, not a member. The call stands
    // before itemEvent, whose test for null would otherwise also hold back the general event.
    VXRClickHelper::event_share_at_trigger(trigger, shareType, state, error);
    itemEvent<T>(
        code, trigger, item,
        [&](const T& i) {
            return joined(shareAttributes(shareType, state, error), Json{{"name", i.title()}});
        },
        [&](const T& i) {
            return Json{{"id", i.id()},
                        {"base_url", t(baseUrl)},
                        {"current_url", t(currentUrl)},
                        {"current_title", t(currentTitle)}};
        });
}

}  // namespace

// T becomes AdsItem through the pointer's type; the theme operations below reach the same
// templates with ThemeItem. A change to a template therefore alters the banner and the theme
// events together.
void VXRClickHelper::event_banner_browser_load_at_trigger(const Trigger& trigger,
                                                          std::shared_ptr<AdsItem> item) {
    pageItemLoad("banner_browser_load", trigger, item);
}

// The order of the four texts has to match the template's, as they all have the same type and the
// compiler would not notice a swap.
void VXRClickHelper::event_banner_browser_click_at_trigger(const Trigger& trigger,
                                                           std::shared_ptr<AdsItem> item,
                                                           const Text& base_url,
                                                           const Text& current_url,
                                                           const Text& current_title,
                                                           const Text& to_url) {
    pageItemClick("banner_browser_click", trigger, item, base_url, current_url, current_title,
                  to_url);
}

// Type and state are both int32_t and stand next to each other, so their order needs the same
// care. The template also records the general "share" event.
void VXRClickHelper::event_banner_browser_share_at_trigger(
    const Trigger& trigger, std::shared_ptr<AdsItem> item, int32_t share_type, int32_t state,
    const Text& error, const Text& base_url, const Text& current_url, const Text& current_title) {
    pageItemShare("banner_browser_share", trigger, item, share_type, state, error, base_url,
                  current_url, current_title);
}

// Has the same attributes as the banner's load event, under the theme's code.
void VXRClickHelper::event_theme_browser_load_at_trigger(const Trigger& trigger,
                                                         std::shared_ptr<ThemeItem> item) {
    pageItemLoad("theme_browser_load", trigger, item);
}

// Passes the four page texts on in the template's order: base, current, title, target.
void VXRClickHelper::event_theme_browser_click_at_trigger(const Trigger& trigger,
                                                          std::shared_ptr<ThemeItem> item,
                                                          const Text& base_url,
                                                          const Text& current_url,
                                                          const Text& current_title,
                                                          const Text& to_url) {
    pageItemClick("theme_browser_click", trigger, item, base_url, current_url, current_title,
                  to_url);
}

// Gives two events, "share" and "theme_browser_share", or only the first when the item is null.
void VXRClickHelper::event_theme_browser_share_at_trigger(
    const Trigger& trigger, std::shared_ptr<ThemeItem> item, int32_t share_type, int32_t state,
    const Text& error, const Text& base_url, const Text& current_url, const Text& current_title) {
    pageItemShare("theme_browser_share", trigger, item, share_type, state, error, base_url,
                  current_url, current_title);
}

// The public key for the title is "title" here, while the banner's browser events send the same
// text as "name". The address goes out as "url" and not as "base_url". Whoever compares these
// events has to map the keys.
void VXRClickHelper::event_global_ad_banner_click_at_trigger(const Trigger& trigger,
                                                             std::shared_ptr<AdsItem> item,
                                                             int32_t index) {
    itemEvent<AdsItem>(
        "global_ad_banner_click", trigger, item,
        [&](const AdsItem& a) { return Json{{"title", a.title()}, {"index", d(index)}}; },
        [](const AdsItem& a) { return Json{{"url", a.url()}, {"id", a.id()}}; });
}

// Reports the group as a whole by name and position. A click on one entry of the group goes
// through event_click_recommend_at_trigger.
void VXRClickHelper::event_click_recommend_group_at_trigger(const Trigger& trigger,
                                                            std::shared_ptr<RecommendGroupItem> item,
                                                            int32_t index) {
    itemEvent<RecommendGroupItem>(
        "click_recommend_group", trigger, item,
        [&](const RecommendGroupItem& g) { return Json{{"name", g.title()}, {"index", d(index)}}; },
        [](const RecommendGroupItem& g) { return Json{{"id", g.id()}}; });
}

// Names the entry and the group it stands in, with both ids in the private half.
void VXRClickHelper::event_click_recommend_at_trigger(const Trigger& trigger,
                                                      std::shared_ptr<RecommendGroupItem> groupItem,
                                                      std::shared_ptr<RecommendItem> item,
                                                      int32_t index) {
    // The blocks read the group's title and id, but itemEvent tests only the entry. An entry whose
    // group is missing is thus not reported at all.
    if (!groupItem) return;
    itemEvent<RecommendItem>(
        "click_recommend", trigger, item,
        [&](const RecommendItem& i) {
            return Json{{"group_name", groupItem->title()}, {"name", i.title()}, {"index", d(index)}};
        },
        [&](const RecommendItem& i) { return Json{{"group_id", groupItem->id()}, {"id", i.id()}}; });
}

// ---- web pages ------------------------------------------------------------------------------------

void VXRClickHelper::event_default_browser_load_at_trigger(const Trigger& trigger,
                                                           const Text& base_url) {
    event("default_browser_load", trigger, nullptr, [&] { return Json{{"base_url", t(base_url)}}; });
}

// All four page texts are private and there is no public half. The code "default_browser_click" is
// also the one eventBaseBrowserClickWithEventCodePrefix builds when it gets no prefix, but that
// operation adds from_page and has no trigger.
void VXRClickHelper::event_default_browser_click_at_trigger(const Trigger& trigger,
                                                            const Text& base_url,
                                                            const Text& current_url,
                                                            const Text& current_title,
                                                            const Text& to_url) {
    event("default_browser_click", trigger, nullptr,
          [&] { return urlTexts(base_url, current_url, current_title, to_url); });
}

// Differs from the default browser's load event by its code only.
void VXRClickHelper::event_general_browser_load_at_trigger(const Trigger& trigger,
                                                           const Text& base_url) {
    event("general_browser_load", trigger, nullptr, [&] { return Json{{"base_url", t(base_url)}}; });
}

// Differs from the default browser's click event by its code only; both use urlTexts, so the keys
// stay equal.
void VXRClickHelper::event_general_browser_click_at_trigger(const Trigger& trigger,
                                                            const Text& base_url,
                                                            const Text& current_url,
                                                            const Text& current_title,
                                                            const Text& to_url) {
    event("general_browser_click", trigger, nullptr,
          [&] { return urlTexts(base_url, current_url, current_title, to_url); });
}

// There is no item that could be missing, so both the general and the specific event are recorded
// on each call. The target address of a click has no place here, so the three page texts are
// written out without urlTexts.
void VXRClickHelper::event_general_browser_share_at_trigger(const Trigger& trigger,
                                                            int32_t share_type, int32_t state,
                                                            const Text& error, const Text& base_url,
                                                            const Text& current_url,
                                                            const Text& current_title) {
    event_share_at_trigger(trigger, share_type, state, error);
    event(
        "general_browser_share", trigger, [&] { return shareAttributes(share_type, state, error); },
        [&] {
            return Json{{"base_url", t(base_url)},
                        {"current_url", t(current_url)},
                        {"current_title", t(current_title)}};
        });
}

// Only the status is public. The page on which the login happened is described in the private
// half.
void VXRClickHelper::event_h5_login_at_trigger(const Trigger& trigger, const Text& status,
                                               const Text& current_url, const Text& current_title,
                                               const Text& base_url) {
    event(
        "h5_login", trigger, [&] { return Json{{"status", t(status)}}; },
        [&] {
            return Json{{"current_url", t(current_url)},
                        {"current_title", t(current_title)},
                        {"base_url", t(base_url)}};
        });
}

// The general form of the browser click: the event code is put together at run time and the caller
// can add attributes of its own through two blocks. It goes straight to the collector, without a
// trigger.
void VXRClickHelper::eventBaseBrowserClickWithEventCodePrefix(
    const Text& prefix, const Text& fromPage, const Text& baseUrl, const Text& currentUrl,
    const Text& currentTitle, const Text& toUrl, const AttributesBlock& extraPublicAttrBlock,
    const AttributesBlock& extraPrivateAttrBlock) {
    // An empty prefix counts like an absent one. "sale" gives "sale_browser_click" and no prefix
    // gives "default_browser_click". The optional is dereferenced only in the branch where its
    // text is not empty, so it does hold a value there.
    const std::string code = (t(prefix).empty() ? std::string("default") : *prefix) + "_browser_click";
    KSVClick::event(
        code,
        [&] {
            // The caller's attributes go in first and from_page is set after them, so an extra
            // attribute of that name is replaced. A missing block is skipped, and the object then
            // has from_page alone.
            Json attributes = Json::object();
            if (extraPublicAttrBlock) attributes = joined(attributes, extraPublicAttrBlock());
            // The fallback is for an absent page only. A page given as an empty text is sent
            // empty, because value_or does not look at the contents.
            attributes["from_page"] = fromPage.value_or("未知");
            return attributes;
        },
        [&] {
            // The page texts come second in the join, so an extra such as to_url cannot replace
            // the real one.
            Json attributes = Json::object();
            if (extraPrivateAttrBlock) attributes = joined(attributes, extraPrivateAttrBlock());
            return joined(attributes, urlTexts(baseUrl, currentUrl, currentTitle, toUrl));
        });
}

// The general form of the browser share. It does not record the common "share" event and sends the
// share type as "type" and not as "share_type", so its events cannot be read with the keys of
// shareAttributes.
void VXRClickHelper::eventBaseBrowserShareWithEventCodePrefix(
    const Text& prefix, const Text& fromPage, int32_t shareType, int32_t state, const Text& error,
    const Text& baseUrl, const Text& currentUrl, const Text& currentTitle,
    const AttributesBlock& extraPublicAttrBlock, const AttributesBlock& extraPrivateAttrBlock) {
    // The fallback prefix is "unknown" here, not "default" as for clicks: without a prefix the
    // code is "unknown_browser_share".
    const std::string code = (t(prefix).empty() ? std::string("unknown") : *prefix) + "_browser_share";
    // This operation reads the share state its own way: 3 (cancelled) is "0", anything
    // unexpected "未知".
    std::string status = state == 1 ? "1" : state == 2 ? "-1" : state == 3 ? "0" : "未知";
    KSVClick::event(
        code,
        [&] {
            // The caller's extras are joined first, so type, status, error and from_page have the
            // last word when a key is given twice.
            Json attributes = Json::object();
            if (extraPublicAttrBlock) attributes = joined(attributes, extraPublicAttrBlock());
            return joined(attributes, Json{{"type", d(shareType)},
                                           {"status", status},
                                           {"error", t(error)},
                                           {"from_page", fromPage.value_or("未知")}});
        },
        [&] {
            // As in the public half, the fixed fields win over the extras.
            Json attributes = Json::object();
            if (extraPrivateAttrBlock) attributes = joined(attributes, extraPrivateAttrBlock());
            return joined(attributes, Json{{"base_url", t(baseUrl)},
                                           {"current_url", t(currentUrl)},
                                           {"current_title", t(currentTitle)}});
        });
}

// ---- actions --------------------------------------------------------------------------------------

void VXRClickHelper::event_share_at_trigger(const Trigger& trigger, int32_t share_type,
                                            int32_t state, const Text& error) {
    event("share", trigger, [&] { return shareAttributes(share_type, state, error); }, nullptr);
}

// The search text is sent as a public attribute, and there is no private half.
void VXRClickHelper::event_search_at_trigger(const Trigger& trigger, const Text& keyword) {
    event("search", trigger, [&] { return Json{{"keyword", t(keyword)}}; }, nullptr);
}

// The number of entries is the caller's, so it has to be counted before the history is emptied.
void VXRClickHelper::event_clear_search_history_at_trigger(const Trigger& trigger,
                                                           int32_t num_search_history) {
    event("clear_search_history", trigger,
          [&] { return Json{{"num_search_history", d(num_search_history)}}; }, nullptr);
}

// The app is known by its name alone; an absent name is sent as an empty text.
void VXRClickHelper::event_click_app_at_trigger(const Trigger& trigger, const Text& name) {
    event("click_app", trigger, [&] { return Json{{"name", t(name)}}; }, nullptr);
}

// The portal is passed on as text, without the index that event_click_mdd_portal_at_trigger sends.
void VXRClickHelper::event_page_home_click_portal_at_trigger(const Trigger& trigger,
                                                             const Text& portal) {
    event("page_home_click_portal", trigger, [&] { return Json{{"portal", t(portal)}}; }, nullptr);
}

// Has the same shape as the app event, and the code sets them apart.
void VXRClickHelper::event_page_more_click_at_trigger(const Trigger& trigger, const Text& name) {
    event("page_more_click", trigger, [&] { return Json{{"name", t(name)}}; }, nullptr);
}

// The target is whatever text the caller uses for the page; it is not checked against a list.
void VXRClickHelper::event_convert2page_at_trigger(const Trigger& trigger,
                                                   const Text& target_page) {
    event("convert2page", trigger, [&] { return Json{{"target_page", t(target_page)}}; }, nullptr);
}

// The size is sent in whole MiB, cut down: 5500000 bytes give "5", 3 GiB give "3072" and less than
// 1 MiB gives "0". The marker kCleanCacheSizePending has to be tested before the division, as it
// would otherwise be reported as a size; it is sent as "-1", a value no real size can give.
void VXRClickHelper::event_clean_cache_at_trigger(const Trigger& trigger, const Text& status,
                                                  uint64_t sizeByBytes) {
    // The size used to pass through a signed 32-bit count: 2 GiB and more wrapped negative.
    const std::string mib = sizeByBytes == kCleanCacheSizePending ? std::string("-1")
                                                                   : orv::integerText(sizeByBytes / 1048576);
    // The text mib is worked out before the call, so the block only copies it.
    event("clean_cache", trigger, [&] { return Json{{"status", t(status)}, {"size_img", mib}}; }, nullptr);
}

// The flag reg is sent as "1" or "0" beside the caller's status. No user data is part of this
// event; eventLoginTypeValue is the one that sends uid and uname.
void VXRClickHelper::event_login_at_trigger(const Trigger& trigger, const Text& status, bool reg) {
    event("login", trigger, [&] { return Json{{"status", t(status)}, {"reg", reg ? "1" : "0"}}; },
          nullptr);
}

// The public half says only whether a user name had been entered; the name itself is private. An
// absent and an empty name both give "0".
void VXRClickHelper::event_forget_password_at_trigger(const Trigger& trigger,
                                                      const Text& username) {
    event(
        "forget_password", trigger,
        [&] { return Json{{"has_username", t(username).empty() ? "0" : "1"}}; },
        [&] { return Json{{"username", t(username)}}; });
}

// ---- without trigger ------------------------------------------------------------------------------

void VXRClickHelper::event_empty_book_list_by_mdd_at_mddid(const Text& mddid, const Text& mddname) {
    direct("empty_book_list_by_mdd", Json{{"mddname", emptyListMddname(mddid, mddname)}},
           Json{{"mddid", t(mddid)}});
}

// As this goes through direct, the type name is looked up at once and not when the collector asks.
// The fallback covers the destination's name only; the type name is whatever getPoiTypeName gives.
void VXRClickHelper::event_empty_poi_list_by_mdd_and_type_id_at_mddid(const Text& mddid,
                                                                      const Text& mddname,
                                                                      const Text& type_id) {
    direct("empty_poi_list_by_mdd_and_type_id",
           Json{{"mddname", emptyListMddname(mddid, mddname)},
                {"poi_type_name", getPoiTypeName(type_id)}},
           Json{{"mddid", t(mddid)}, {"poi_type_id", t(type_id)}});
}

// Follows the empty guide list event, fallback included, under the code for travel notes.
void VXRClickHelper::event_empty_travelnote_list_by_mdd_at_mddid(const Text& mddid,
                                                                 const Text& mddname) {
    direct("empty_travelnote_list_by_mdd", Json{{"mddname", emptyListMddname(mddid, mddname)}},
           Json{{"mddid", t(mddid)}});
}

// Status and type are public, while the user's id, name and the error text are private. The error
// is public in the share events, so the two must not be built from one helper.
void VXRClickHelper::eventLoginTypeValue(int32_t type, const Text& status, const Text& uid,
                                         const Text& uname, const Text& error) {
    direct("ksvsdk_login", Json{{"status", t(status)}, {"type", d(type)}},
           Json{{"uid", t(uid)}, {"uname", t(uname)}, {"error", t(error)}});
}

// The registration counterpart, with the same private fields but no type.
void VXRClickHelper::eventRegStatus(const Text& status, const Text& uid, const Text& uname,
                                    const Text& error) {
    direct("ksvsdk_reg", Json{{"status", t(status)}},
           Json{{"uid", t(uid)}, {"uname", t(uname)}, {"error", t(error)}});
}

// Returns before the count is necessarily known; the event is recorded from the callback. The
// callback captures nothing from this call, so it may run after the call has ended.
void VXRClickHelper::event_global_book_stat() {
    // Counted off the main thread where the model can: the count reads every listed record.
    DownloadBookModelInterface::defaultModel()->countListDownloadThen([](int64_t count) {
        // The one count fills both total and total_srbook, and total_pdf is fixed at "0", so the
        // parts always add up: 12 guides give "12", "12" and "0".
        const std::string total = d(count);
        direct("global_book_stat", Json{{"total", total}, {"total_srbook", total}, {"total_pdf", "0"}}, Json());
    });
}

// The public half has the guide's name and the private half its id; transfer builds both.
void VXRClickHelper::event_transfer_succeeded_with_bookId(const Text& bookId, const Text& bookName,
                                                          bool isSrbook, const Text& status) {
    transfer("transfer_succeeded", bookId, bookName, isSrbook, status);
}

// Sends the same fields as the succeeded event. The status is the caller's and is not derived from
// the failure.
void VXRClickHelper::event_transfer_failed_with_BookId(const Text& bookId, const Text& bookName,
                                                       bool isSrbook, const Text& status) {
    transfer("transfer_failed", bookId, bookName, isSrbook, status);
}

// Kept apart from the failed event by its code only, so the caller decides which of the two
// applies.
void VXRClickHelper::event_transfer_error_with_bookId(const Text& bookId, const Text& bookName,
                                                      bool isSrbook, const Text& status) {
    transfer("transfer_error", bookId, bookName, isSrbook, status);
}

// Does not use transfer, because an ignored guide has neither a status nor the is_srbook field.
void VXRClickHelper::event_transfer_ignore_with_bookId(const Text& bookId, const Text& bookName) {
    direct("transfer_ignore", Json{{"book_name", t(bookName)}}, Json{{"book_id", t(bookId)}});
}

// The short error is public and the longer description private.
void VXRClickHelper::event_error(const Text& error, const Text& description) {
    direct("error", Json{{"error", t(error)}}, Json{{"description", t(description)}});
}

// The final true also writes the cleaned attributes to the log.
void VXRClickHelper::eventDownloadTaskError(const Text& errString, const Text& url,
                                            const Text& requestHead, const Text& responseHead) {
    downloadError("ksvdownload_task_error", errString, url, requestHead, responseHead, true);
}

// Sends the same attributes under its own code and, with false, writes no log line. Both
// operations share the cleaning of the headers, so a change to it belongs in withoutCredentials
// and not here.
void VXRClickHelper::eventDownloadTaskRequestError(const Text& errString, const Text& url,
                                                   const Text& requestHead,
                                                   const Text& responseHead) {
    downloadError("ksvdownload_request_error", errString, url, requestHead, responseHead, false);
}

}  // namespace orv::app
