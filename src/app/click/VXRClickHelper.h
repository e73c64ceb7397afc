/*
 * Declares usage reporting as static operations over two attribute blocks and a shared trigger.
 * The blocks are functions rather than finished JSON, so event() can leave the reading of business
 * objects to the moment the collector asks, and then lay the trigger's keys on top. No setup call
 * is needed first, since the page-name table is built by its first lookup. The item classes are
 * forward declarations here, so code that creates or reads an item has to include that item's own
 * header.
 */
#pragma once
// The usage-event catalogue: the one place through which the application reports usage. Each
// usage event has one class operation; it reads the business objects it is given into the
// event's public attributes (which the collector mirrors to the outside analytics kits) and
// private attributes (ours alone), joins them with the click path of the trigger, and hands
// the event to the collector (KSVClick). Events without a trigger go straight to it.
//
// Conventions: every attribute value is a text (counts and indexes "%d", flags "1"/"0"); an
// absent text argument is sent as the empty text; an event that needs an object records
// nothing without it (share events still record the plain "share" event first).
//
// Also here: the page-name table (a screen's analytics page name by class name) and the names
// of the place types.
//
// Thread-safety: main thread only (the page-name table is built and read there; the business
// objects and triggers are read on the calling thread inside the collector's call).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace orv::app { class VXRClickTrigger; }
namespace orv::store { class BookItem; }
namespace orv::store { class PoiItem; }
namespace orv::store { class PoiCommentItem; }
namespace orv::store { class PoiProductItem; }
namespace orv::store { class PoiProductSupplierItem; }
namespace orv::store { class MddItem; }
namespace orv::store { class SaleItem; }
namespace orv::store { class TravelNoteItem; }
namespace orv::store { class AdsItem; }
namespace orv::store { class ThemeItem; }
namespace orv::store { class RecommendGroupItem; }
namespace orv::store { class RecommendItem; }

namespace orv::app {

// The three aliases each have an empty state that a caller may pass: std::nullopt, a null pointer
// and an empty function. event() tests the trigger and both blocks before using them. For an
// absent Text pass std::nullopt, not nullptr, which would be taken as a C string and is no valid
// source for a std::string.
class VXRClickHelper {
public:
    using Text = std::optional<std::string>;
    using Trigger = std::shared_ptr<VXRClickTrigger>;
    // Returns a JSON object of text attributes, or null for none.
    using AttributesBlock = std::function<orv::Json()>;

    // The operations are static and there is no per-object state, so callers write
    // VXRClickHelper::event(...) and have no instance to create or share.
    VXRClickHelper() = delete;

    // ---- the catalogue's frame ---------------------------------------------------------------
    // Builds the page-name table anew.
    static void loadConfigDic();
    // The page name of a screen class; nothing for an empty name or a class outside the table.
    static std::optional<std::string> pageNameOfViewController(const Text& className);
    // "美食", "住宿", "景点", "购物", "娱乐" for "1".."5", "未知" for an empty or absent code,
    // else "未知" followed by the code.
    static std::string getPoiTypeName(const Text& typeId);
    // The guide of the download list, else of the local catalogue; null when neither has it.
    static std::shared_ptr<BookItem> getBookItem(const std::string& bookId);
    // Records one event with the trigger's click path (trigger keys win over the caller's).
    static void event(const std::string& eventCode, const Trigger& trigger,
                      const AttributesBlock& publicAttributesBlock,
                      const AttributesBlock& privateAttributesBlock);

    // ---- guides --------------------------------------------------------------------------------
    static void event_book_at_trigger(const Trigger& trigger, std::shared_ptr<BookItem> item);
    // chapter and switch_type have the same type, so exchanging them compiles and would file each
    // value under the other's meaning. The same care is needed wherever Text arguments stand side
    // by side in this class.
    static void event_book_chapter_read_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<BookItem> item,
                                                   const Text& chapter, const Text& switch_type);
    // There are no default arguments, so a correction without an error still passes std::nullopt
    // in fourth place. Leaving it out would not compile, and moving chapter up would report it as
    // the error.
    static void event_book_correct_at_trigger(const Trigger& trigger, std::shared_ptr<BookItem> item,
                                              const Text& status, const Text& error,
                                              const Text& chapter);
    // By the text convention isBatchUpdate becomes "1" or "0", not a JSON boolean, so whoever
    // evaluates the event has to compare it with a text.
    static void event_global_book_download_at_trigger(const Trigger& trigger,
                                                      std::shared_ptr<BookItem> item,
                                                      const Text& status, bool isBatchUpdate);
    // With a null item the plain "share" event is still recorded while the guide's own event is
    // not, so the two counts can differ. share_type comes before state, and as both are int32_t
    // the compiler does not notice an exchange.
    static void event_global_book_share_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<BookItem> item,
                                                   int32_t share_type, int32_t state,
                                                   const Text& error);
    // The parts of the phone number are separate texts, not numbers, so leading zeros survive: an
    // a_code of "010" stays "010", where an integer would become 10. A number without an extension
    // passes std::nullopt for ext.
    static void event_open_book_phone_at_trigger(const Trigger& trigger,
                                                 std::shared_ptr<BookItem> item, const Text& c_code,
                                                 const Text& a_code, const Text& num,
                                                 const Text& ext);
    // Takes no guide, because the event stands for a whole batch. The rule that drops an event
    // without its object therefore has nothing to act on here.
    static void event_book_update_all_batch_at_trigger(const Trigger& trigger);
    // Takes id and name as texts instead of a MddItem, so a screen can report before it holds the
    // object. A missing id then gives an event with an empty id, where a missing object would have
    // given no event.
    static void event_book_list_by_mdd_at_trigger(const Trigger& trigger, const Text& mddid,
                                                  const Text& mddname);

    // ---- places --------------------------------------------------------------------------------
    static void event_poi_at_trigger(const Trigger& trigger, std::shared_ptr<PoiItem> item);
    // The object rule covers item but not act: a null item means no record, while an absent act
    // still gives a record with an empty value.
    static void event_favorite_poi_at_trigger(const Trigger& trigger, std::shared_ptr<PoiItem> item,
                                              const Text& act);
    // index is written in decimal with its sign, so 0 is sent as "0" and stays distinct from the
    // empty text of an absent url.
    static void event_open_poi_image_at_trigger(const Trigger& trigger,
                                                std::shared_ptr<PoiItem> item, const Text& url,
                                                int32_t index);
    // The items are passed as shared pointers by value, so the operation holds its own references
    // and they outlive the call even if the calling screen lets go of its own. index belongs to
    // the image given by url and comes last, as in the place image event.
    static void event_open_poi_comment_image_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<PoiItem> item,
                                                        std::shared_ptr<PoiCommentItem> commentItem,
                                                        const Text& url, int32_t index);
    static void event_open_poi_map_at_trigger(const Trigger& trigger, std::shared_ptr<PoiItem> item);
    static void event_open_poi_navigate_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<PoiItem> item);
    // Uses the same order of number parts as the guide's phone event: c_code, a_code, num, ext.
    // Keep both in step, since four texts in a row give the compiler nothing to check.
    static void event_open_poi_phone_at_trigger(const Trigger& trigger,
                                                std::shared_ptr<PoiItem> item, const Text& c_code,
                                                const Text& a_code, const Text& num,
                                                const Text& ext);
    // Both days have the type orv::Date, so arrival must be given first by care alone; an
    // exchanged pair compiles and reports a stay that ends before it begins.
    static void event_poi_hotel_date_changed_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<PoiItem> item,
                                                        orv::Date day_checkin,
                                                        orv::Date day_checkout);
    // Repeats the arguments of the date change event and adds channel at the end, so a caller can
    // forward the same item and days to both.
    static void event_poi_hotel_click_channel_at_trigger(const Trigger& trigger,
                                                         std::shared_ptr<PoiItem> item,
                                                         orv::Date day_checkin,
                                                         orv::Date day_checkout,
                                                         const Text& channel);
    // The arguments run from the place to its product to the supplier of that product. They are
    // separate pointers and nothing in this signature ties them together, so the caller has to
    // pass three that belong to one another.
    static void event_poi_product_click_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<PoiItem> item,
                                                   std::shared_ptr<PoiProductItem> productItem,
                                                   std::shared_ptr<PoiProductSupplierItem> supplierItem);
    // type_id is a Text in the same form as the code getPoiTypeName() accepts, so a caller passes
    // "3" and not the number 3, which would not compile.
    static void event_poi_list_by_mdd_and_type_id_at_trigger(const Trigger& trigger,
                                                             const Text& mddid, const Text& mddname,
                                                             const Text& type_id);

    // ---- destinations --------------------------------------------------------------------------
    static void event_mdd_at_trigger(const Trigger& trigger, std::shared_ptr<MddItem> item);
    static void event_favorite_mdd_at_trigger(const Trigger& trigger, std::shared_ptr<MddItem> item,
                                              const Text& act);
    // module_title is a text chosen by the caller and not a number from a fixed set, so changing
    // the wording on a screen also changes the value that is recorded.
    static void event_page_mdd_click_module_else_at_trigger(const Trigger& trigger,
                                                            std::shared_ptr<MddItem> item,
                                                            const Text& module_title);
    // Follows the share pattern of the guides: item, share_type, state, error. A null destination
    // still leaves the plain "share" record behind.
    static void event_mdd_share_at_trigger(const Trigger& trigger, std::shared_ptr<MddItem> item,
                                           int32_t share_type, int32_t state, const Text& error);
    static void event_travelnote_list_by_mdd_at_trigger(const Trigger& trigger, const Text& mddid,
                                                        const Text& mddname);
    // The destination is given by name without an id, so two entries with equal names can be told
    // apart in this event by index alone.
    static void event_click_mdd_portal_at_trigger(const Trigger& trigger, const Text& mddname,
                                                  int32_t index);

    // ---- sales ---------------------------------------------------------------------------------
    static void event_sale_browser_load_at_trigger(const Trigger& trigger,
                                                   std::shared_ptr<SaleItem> item);
    // The four texts run base_url, current_url, current_title, to_url, the same order as in the
    // banner, theme, default and general click events. A change of order here should be made in
    // those as well.
    static void event_sale_browser_click_at_trigger(const Trigger& trigger,
                                                    std::shared_ptr<SaleItem> item,
                                                    const Text& base_url, const Text& current_url,
                                                    const Text& current_title, const Text& to_url);
    // Takes no page addresses, unlike the banner and theme share events, so a caller that serves
    // several kinds of page cannot forward one argument list to them all.
    static void event_sale_browser_share_at_trigger(const Trigger& trigger,
                                                    std::shared_ptr<SaleItem> item,
                                                    int32_t share_type, int32_t state,
                                                    const Text& error);
    static void event_sale_click_buy_at_trigger(const Trigger& trigger,
                                                std::shared_ptr<SaleItem> item);
    static void event_favorite_sale_at_trigger(const Trigger& trigger, std::shared_ptr<SaleItem> item,
                                               const Text& act);

    // ---- travel notes --------------------------------------------------------------------------
    static void event_travelnote_browser_load_at_trigger(const Trigger& trigger,
                                                         std::shared_ptr<TravelNoteItem> item);
    // Carries the target address but neither the current page nor its title, so these cannot be
    // told from the arguments of this call.
    static void event_travelnote_browser_click_at_trigger(const Trigger& trigger,
                                                          std::shared_ptr<TravelNoteItem> item,
                                                          const Text& to_url);
    // error is followed directly by current_url, with no base_url between them. Code copied from
    // the banner or theme share event would have one text too many.
    static void event_travelnote_browser_share_at_trigger(const Trigger& trigger,
                                                          std::shared_ptr<TravelNoteItem> item,
                                                          int32_t share_type, int32_t state,
                                                          const Text& error,
                                                          const Text& current_url,
                                                          const Text& current_title);
    static void event_travelnote_comment_browser_load_at_trigger(const Trigger& trigger,
                                                                 std::shared_ptr<TravelNoteItem> item);
    // Starts with current_url, so the sequence is the sale click event's without its first text.
    // Passing a base_url first would shift the other values by one place.
    static void event_travelnote_comment_browser_click_at_trigger(
        const Trigger& trigger, std::shared_ptr<TravelNoteItem> item, const Text& current_url,
        const Text& current_title, const Text& to_url);
    static void event_favorite_travelnote_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<TravelNoteItem> item,
                                                     const Text& act);

    // ---- banners, topics, recommendations ------------------------------------------------------
    static void event_banner_browser_load_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<AdsItem> item);
    // item and the addresses are independent arguments: a null item drops the event even when the
    // addresses are known.
    static void event_banner_browser_click_at_trigger(const Trigger& trigger,
                                                      std::shared_ptr<AdsItem> item,
                                                      const Text& base_url, const Text& current_url,
                                                      const Text& current_title,
                                                      const Text& to_url);
    // The share outcome comes first and the page second: share_type, state, error, then base_url,
    // current_url, current_title. The click event begins with the page instead.
    static void event_banner_browser_share_at_trigger(const Trigger& trigger,
                                                      std::shared_ptr<AdsItem> item,
                                                      int32_t share_type, int32_t state,
                                                      const Text& error, const Text& base_url,
                                                      const Text& current_url,
                                                      const Text& current_title);
    static void event_theme_browser_load_at_trigger(const Trigger& trigger,
                                                    std::shared_ptr<ThemeItem> item);
    static void event_theme_browser_click_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<ThemeItem> item,
                                                     const Text& base_url, const Text& current_url,
                                                     const Text& current_title, const Text& to_url);
    // Matches the banner share event argument for argument apart from the item type, so a change
    // to one list usually belongs in the other too.
    static void event_theme_browser_share_at_trigger(const Trigger& trigger,
                                                     std::shared_ptr<ThemeItem> item,
                                                     int32_t share_type, int32_t state,
                                                     const Text& error, const Text& base_url,
                                                     const Text& current_url,
                                                     const Text& current_title);
    // Takes the same AdsItem as the banner browser events and adds index, which those lack, so the
    // position has to be reported here or it is lost.
    static void event_global_ad_banner_click_at_trigger(const Trigger& trigger,
                                                        std::shared_ptr<AdsItem> item, int32_t index);
    static void event_click_recommend_group_at_trigger(const Trigger& trigger,
                                                       std::shared_ptr<RecommendGroupItem> item,
                                                       int32_t index);
    // Needs the group beside the recommendation, and in that order. index is an int32_t sent as
    // decimal text, for example 4 as "4"; whether counting starts at 0 or 1 is up to the caller
    // and should match the group event.
    static void event_click_recommend_at_trigger(const Trigger& trigger,
                                                 std::shared_ptr<RecommendGroupItem> groupItem,
                                                 std::shared_ptr<RecommendItem> item, int32_t index);

    // ---- web pages -----------------------------------------------------------------------------
    static void event_default_browser_load_at_trigger(const Trigger& trigger, const Text& base_url);
    // There is no business object in the web page events, so absent addresses do not suppress
    // them; they are recorded with empty texts.
    static void event_default_browser_click_at_trigger(const Trigger& trigger, const Text& base_url,
                                                       const Text& current_url,
                                                       const Text& current_title,
                                                       const Text& to_url);
    static void event_general_browser_load_at_trigger(const Trigger& trigger, const Text& base_url);
    static void event_general_browser_click_at_trigger(const Trigger& trigger, const Text& base_url,
                                                       const Text& current_url,
                                                       const Text& current_title,
                                                       const Text& to_url);
    // Unlike the share events for items, this one has no object whose absence could leave the
    // plain "share" record standing alone.
    static void event_general_browser_share_at_trigger(const Trigger& trigger, int32_t share_type,
                                                       int32_t state, const Text& error,
                                                       const Text& base_url,
                                                       const Text& current_url,
                                                       const Text& current_title);
    // base_url stands last here, after current_url and current_title, while the click and share
    // events that take a base_url put it before them. Arguments copied from one of those calls
    // must be reordered.
    static void event_h5_login_at_trigger(const Trigger& trigger, const Text& status,
                                          const Text& current_url, const Text& current_title,
                                          const Text& base_url);
    // Straight to the collector: "<prefix>_browser_click" ("default" for an empty prefix).
    static void eventBaseBrowserClickWithEventCodePrefix(
        const Text& prefix, const Text& fromPage, const Text& baseUrl, const Text& currentUrl,
        const Text& currentTitle, const Text& toUrl, const AttributesBlock& extraPublicAttrBlock,
        const AttributesBlock& extraPrivateAttrBlock);
    // Straight to the collector: "<prefix>_browser_share" ("unknown" for an empty prefix).
    static void eventBaseBrowserShareWithEventCodePrefix(
        const Text& prefix, const Text& fromPage, int32_t shareType, int32_t state,
        const Text& error, const Text& baseUrl, const Text& currentUrl, const Text& currentTitle,
        const AttributesBlock& extraPublicAttrBlock, const AttributesBlock& extraPrivateAttrBlock);

    // ---- actions -------------------------------------------------------------------------------
    static void event_share_at_trigger(const Trigger& trigger, int32_t share_type, int32_t state,
                                       const Text& error);
    // An absent keyword is sent as the empty text, so a caller that does not want empty searches
    // counted has to test for them before calling.
    static void event_search_at_trigger(const Trigger& trigger, const Text& keyword);
    // The count arrives as a plain value, so it has to be read before the history is emptied; read
    // afterwards it would be reported as "0".
    static void event_clear_search_history_at_trigger(const Trigger& trigger,
                                                      int32_t num_search_history);
    static void event_click_app_at_trigger(const Trigger& trigger, const Text& name);
    static void event_page_home_click_portal_at_trigger(const Trigger& trigger, const Text& portal);
    static void event_page_more_click_at_trigger(const Trigger& trigger, const Text& name);
    // pageNameOfViewController() returns the same type as Text, so its result can be passed on
    // directly. For a class outside the table that sends an empty target.
    static void event_convert2page_at_trigger(const Trigger& trigger, const Text& target_page);
    // size_img: whole MiB of the 64-bit byte count in decimal (2 GiB and more too); a size not
    // yet known (kCleanCacheSizePending, all bits set) records "-1".
    static constexpr uint64_t kCleanCacheSizePending = UINT64_MAX;
    // The division drops the remainder: 1572864 bytes are 1.5 MiB and give "1", 1048575 bytes give
    // "0", and 2147483648 bytes give "2048". The pending value has to be tested before dividing,
    // as it would otherwise come out as 17592186044415. A signed -1 converted to uint64_t equals
    // that pending value.
    static void event_clean_cache_at_trigger(const Trigger& trigger, const Text& status,
                                             uint64_t sizeByBytes);
    // reg follows the flag convention, "1" for true and "0" for false. It comes after status, and
    // a string literal in its place would silently convert to true.
    static void event_login_at_trigger(const Trigger& trigger, const Text& status, bool reg);
    static void event_forget_password_at_trigger(const Trigger& trigger, const Text& username);

    // ---- without trigger -----------------------------------------------------------------------
    static void event_empty_book_list_by_mdd_at_mddid(const Text& mddid, const Text& mddname);
    // With no trigger argument there is no click path to join, so what is known about the empty
    // list has to come from these three texts.
    static void event_empty_poi_list_by_mdd_and_type_id_at_mddid(const Text& mddid,
                                                                 const Text& mddname,
                                                                 const Text& type_id);
    static void event_empty_travelnote_list_by_mdd_at_mddid(const Text& mddid, const Text& mddname);
    // type is an int32_t and comes first, which keeps it apart from the four texts after it. Those
    // follow the order status, uid, uname, error.
    static void eventLoginTypeValue(int32_t type, const Text& status, const Text& uid,
                                    const Text& uname, const Text& error);
    // Has the same four texts in the same order as eventLoginTypeValue(), without the leading
    // type.
    static void eventRegStatus(const Text& status, const Text& uid, const Text& uname,
                               const Text& error);
    // Receives nothing from the caller, so whatever it reports has to be looked up inside the
    // operation at the time of the call.
    static void event_global_book_stat();
    // isSrbook sits between texts, and a string literal converts to bool without an error. A call
    // that forgets the flag and passes two literals in a row can therefore fail on the argument
    // count alone.
    static void event_transfer_succeeded_with_bookId(const Text& bookId, const Text& bookName,
                                                     bool isSrbook, const Text& status);
    // The name is spelled with BookId where the other three transfer events have bookId, so a
    // search for all four has to ignore case.
    static void event_transfer_failed_with_BookId(const Text& bookId, const Text& bookName,
                                                  bool isSrbook, const Text& status);
    static void event_transfer_error_with_bookId(const Text& bookId, const Text& bookName,
                                                 bool isSrbook, const Text& status);
    // Takes neither isSrbook nor status, unlike the other transfer events, so the four cannot be
    // called through one shared argument list.
    static void event_transfer_ignore_with_bookId(const Text& bookId, const Text& bookName);
    static void event_error(const Text& error, const Text& description);
    // The header texts are JSON objects of header fields; the values of "Cookie", "Set-Cookie"
    // and "Authorization" never leave the device.
    static void eventDownloadTaskError(const Text& errString, const Text& url,
                                       const Text& requestHead, const Text& responseHead);
    static void eventDownloadTaskRequestError(const Text& errString, const Text& url,
                                              const Text& requestHead, const Text& responseHead);
};

}  // namespace orv::app
