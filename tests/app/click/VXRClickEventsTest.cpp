// A sample of usage events across the catalogue, each with its exact code, the public
// attributes the outside kits get and the record the collector keeps.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "ClickEventsFixture.h"
#include "app/click/VXRClickHelper.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "store/items/BookItem.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"

using namespace orv::store;
using namespace orv::app;

namespace {

using orv::Json;

// Feeds a table of helper calls through the fixture and checks the events that come out: the code,
// the public attributes and the merged record the collector keeps. A case holds a closure and the
// events it should cause; fire() runs the closure, and the loop at the end pairs results with
// expectations by position. The expected record is not written out but built by recordAttr from
// the two expected halves. Cases run in table order and share the fixture's downloads object, so a
// list that one case fills is still filled for the cases after it.
struct Expected {
    std::string code;
    Json publicAttributes;  // null: the kit gets the code alone
    Json privateAttributes;
};

// The collector's "attr": public, then private laid over, keys lower-cased; the default
// attribute when there is none.
Json recordAttr(const Expected& e) {
    Json attr = Json::object();
    // The order decides clashes: private is written last, so its value stays when both halves give
    // the same key. A null half is not an object and is passed over; for the download error, whose
    // public half is null, the record holds private keys alone.
    for (const Json* part : {&e.publicAttributes, &e.privateAttributes})
        if (part->is_object())
            for (auto it = part->begin(); it != part->end(); ++it) {
                // Lower-casing happens before the insert, so ErrString lands under errstring, and
                // two keys that differ only in case end as one.
                attr[orv::asciiLowercase(it.key())] = *it;
            }
    return attr.empty() ? Json{{"default", "default"}} : attr;
}

class VXRClickEventsTest : public clicktest::ClickEventsFixture {
protected:
    void SetUp() override {
        ClickEventsFixture::SetUp();
        // The hotel case turns seconds into calendar days, which depends on the zone. Its checkout
        // falls exactly on midnight UTC, so a zone behind UTC would give 20240102 instead of
        // 20240103.
        orv::TimeZone::setDefaultTimeZone(orv::TimeZone::utc());
        // ver is a number here and text in the other guide, but both are expected as text, "3" and
        // "5". The srb_type values differ too, yet both guides are expected with is_srbook "1".
        guide = BaseItem::withDictionary<BookItem>(Json{{"id", "b1"},
                                                        {"title", "北京"},
                                                        {"mddname", "北京市"},
                                                        {"type_region", "1"},
                                                        {"ver", 3},
                                                        {"mddid", "10"},
                                                        {"srb_type", "2"}});
        installed = BaseItem::withDictionary<BookItem>(
            Json{{"id", "b2"}, {"title", "上海"}, {"mddname", "上海市"}, {"type_region", "2"},
                 {"ver", "5"}, {"mddid", "11"}, {"srb_type", "1"}});
        // Keyed by guide id. With these, the book event reports online "1" for b1 at status 1 and
        // "0" for b2 at status 5.
        downloads->statuses = {{"b1", 1}, {"b2", 5}};
    }
    void TearDown() override {
        // Takes back the default zone, so tests that run later in the same process do not inherit
        // UTC from this one.
        orv::TimeZone::setDefaultTimeZone(std::nullopt);
        ClickEventsFixture::TearDown();
    }

    std::shared_ptr<BookItem> guide, installed;
};

TEST_F(VXRClickEventsTest, SampleOfTheCatalogue) {
    using H = VXRClickHelper;
    auto poiNoBadge = BaseItem::withDictionary<PoiItem>(Json{
        {"id", "p1"}, {"name", "故宫"}, {"mddname", "北京"}, {"mddid", "10"}, {"type_id", "9"},
        {"reservation", "1"}});
    // The badge title sits one level down in its own object. The reservation key is left out,
    // which is expected to come out as "0".
    auto poiBadge = BaseItem::withDictionary<PoiItem>(Json{
        {"id", "p2"}, {"name", "长城"}, {"mddname", "北京"}, {"mddid", "10"}, {"type_id", "3"},
        {"badge", {{"title", "必去"}}}});
    auto hotel = BaseItem::withDictionary<PoiItem>(Json{{"id", "h1"}, {"name", "饭店"}, {"type_id", "2"}});
    auto mdd = BaseItem::withDictionary<MddItem>(
        Json{{"id", "10"}, {"name", "北京"}, {"p_mddid", "1"}, {"p_mddname", "中国"}});
    auto sale = BaseItem::withDictionary<SaleItem>(
        Json{{"id", "s1"}, {"type", "2"}, {"title", "特价"}, {"title_prefix", "[机票]"}});
    auto note = BaseItem::withDictionary<TravelNoteItem>(Json{
        {"id", "n1"}, {"title", "游记"}, {"mddname", "北京"}, {"mddid", "10"}, {"url", "http://note/1"}});
    auto group = BaseItem::withDictionary<RecommendGroupItem>(Json{{"id", "g1"}, {"title", "精选"}});
    auto entry = BaseItem::withDictionary<RecommendItem>(Json{{"id", "r1"}, {"title", "故宫"}});
    auto theme = BaseItem::withDictionary<ThemeItem>(
        Json{{"id", "t1"}, {"title", "专题"}, {"url", "http://topic/1"}});
    // Noon plus 36 hours crosses two midnights, so checkout is 20240103, while days counts whole
    // 24-hour spans: 36 / 24 = 1.5, cut to 1.
    const double checkin = 1704110400;  // 2024-01-01 12:00 UTC
    // Stands for an argument not given. It can end as "", as current_title does, but a missing
    // from_page ends as 未知 and a missing URL leaves no key in the download error.
    const std::nullopt_t none = std::nullopt;

    const Json bookPrivate = {{"book_id", "b1"}, {"book_ver", "3"}, {"mddid", "10"}};
    const Json installedPrivate = {{"book_id", "b2"}, {"book_ver", "5"}, {"mddid", "11"}};
    // The status is mapped from the state and is not the same number: state 1 gives "1", 2 gives
    // "-1" and 3 gives "0". State 7 gives "0" in the share event but 未知 in the base share, so the
    // result for an unknown state depends on the helper called.
    const Json shareCancelled = {{"share_type", "2"}, {"status", "0"}, {"error", ""}};

    struct Case {
        const char* name;
        std::function<void()> action;
        // In firing order. A call such as the destination share makes two, the general share first
        // and then its own event; without the item only the first remains. An empty list says that
        // nothing may be recorded.
        std::vector<Expected> events;
    };
    // The order matters for the batch update: the case expecting no event has to come before the
    // one that fills needingUpdate. Trigger arguments are null, so no click-path keys appear in
    // the expected attributes.
    const std::vector<Case> cases = {
        {"book while downloading",
         [&] { H::event_book_at_trigger(nullptr, guide); },
         {{"book",
           {{"book_name", "北京"}, {"mddname", "北京市"}, {"type", "1"}, {"is_srbook", "1"}, {"online", "1"}},
           bookPrivate}}},
        {"book installed",
         [&] { H::event_book_at_trigger(nullptr, installed); },
         {{"book",
           {{"book_name", "上海"}, {"mddname", "上海市"}, {"type", "2"}, {"is_srbook", "1"}, {"online", "0"}},
           installedPrivate}}},
        {"guide share, installed, state 3",
         [&] { H::event_global_book_share_at_trigger(nullptr, installed, 2, 3, none); },
         {{"share", shareCancelled, nullptr},
          {"global_book_share",
           {{"share_type", "2"}, {"status", "0"}, {"error", ""}, {"book_name", "上海"},
            {"mddname", "上海市"}, {"type", "2"}, {"is_srbook", "1"}, {"online", "1"}},
           installedPrivate}}},
        {"share event without its item, state 7",
         [&] { H::event_mdd_share_at_trigger(nullptr, nullptr, 2, 7, std::string("e")); },
         {{"share", {{"share_type", "2"}, {"status", "0"}, {"error", "e"}}, nullptr}}},
        {"destination share",
         [&] { H::event_mdd_share_at_trigger(nullptr, mdd, 1, 2, none); },
         {{"share", {{"share_type", "1"}, {"status", "-1"}, {"error", ""}}, nullptr},
          {"mdd_share", {{"share_type", "1"}, {"status", "-1"}, {"error", ""}, {"mddname", "北京"}},
           {{"mddid", "10"}}}}},
        {"chapter of a guide that is not by destination",
         [&] { H::event_book_chapter_read_at_trigger(nullptr, guide, std::string("第一章"), std::string("首次")); },
         {{"book_chapter_read", {{"book_name", "北京"}, {"switch_type", "首次"}, {"chapter_mdd", ""}},
           {{"book_id", "b1"}, {"book_ver", "3"}, {"chapter_all", "第一章"}}}}},
        {"favourite place without badge, unknown type",
         [&] { H::event_favorite_poi_at_trigger(nullptr, poiNoBadge, std::string("1")); },
         {{"favorite_poi",
           {{"act", "1"}, {"mddname", "北京"}, {"badge_title", ""}, {"poi_type_name", "未知9"},
            {"reservation", "1"}},
           {{"name", "故宫"}, {"mddid", "10"}, {"poi_id", "p1"}, {"poi_type_id", "9"}}}}},
        {"place with badge",
         [&] { H::event_poi_at_trigger(nullptr, poiBadge); },
         {{"poi",
           {{"mddname", "北京"}, {"name", "长城"}, {"badge_title", "必去"}, {"poi_type_name", "景点"},
            {"reservation", "0"}},
           {{"mddid", "10"}, {"poi_id", "p2"}, {"poi_type_id", "3"}}}}},
        {"place without item records nothing",
         [&] { H::event_open_poi_map_at_trigger(nullptr, nullptr); },
         {}},
        {"hotel dates 36 hours apart",
         [&] { H::event_poi_hotel_date_changed_at_trigger(nullptr, hotel, checkin, checkin + 36 * 3600); },
         {{"poi_hotel_date_changed", {{"days", "1"}, {"name", "饭店"}, {"badge_title", ""}},
           {{"poi_id", "h1"}, {"day_checkin", "20240101"}, {"day_checkout", "20240103"}}}}},
        {"destination",
         [&] { H::event_favorite_mdd_at_trigger(nullptr, mdd, none); },
         {{"favorite_mdd",
           {{"act", ""}, {"favorite_type", "follow"}, {"mddname", "北京"}, {"p_mddname", "中国"}},
           {{"mddid", "10"}, {"p_mddid", "1"}}}}},
        {"sale page link",
         [&] { H::event_sale_browser_click_at_trigger(nullptr, sale, std::string("b"), std::string("c"), none, std::string("t")); },
         {{"sale_browser_click", {{"sale_type", "2"}, {"title", "特价"}, {"title_prefix", "[机票]"}},
           {{"sale_id", "s1"}, {"base_url", "b"}, {"current_url", "c"}, {"current_title", ""}, {"to_url", "t"}}}}},
        {"travel note link",
         [&] { H::event_travelnote_browser_click_at_trigger(nullptr, note, std::string("http://x")); },
         {{"travelnote_browser_click", {{"mddname", "北京"}},
           {{"mddid", "10"}, {"travelnote_name", "游记"}, {"travelnote_id", "n1"},
            {"base_url", "http://note/1"}, {"to_url", "http://x"}}}}},
        {"topic page load",
         [&] { H::event_theme_browser_load_at_trigger(nullptr, theme); },
         {{"theme_browser_load", {{"name", "专题"}}, {{"id", "t1"}, {"base_url", "http://topic/1"}}}}},
        {"recommendation",
         [&] { H::event_click_recommend_at_trigger(nullptr, group, entry, 2); },
         {{"click_recommend", {{"group_name", "精选"}, {"name", "故宫"}, {"index", "2"}},
           {{"group_id", "g1"}, {"id", "r1"}}}}},
        {"general page share",
         [&] { H::event_general_browser_share_at_trigger(nullptr, 4, 1, none, std::string("b"), none, none); },
         {{"share", {{"share_type", "4"}, {"status", "1"}, {"error", ""}}, nullptr},
          {"general_browser_share", {{"share_type", "4"}, {"status", "1"}, {"error", ""}},
           {{"base_url", "b"}, {"current_url", ""}, {"current_title", ""}}}}},
        {"base share, state 7, no prefix",
         [&] { H::eventBaseBrowserShareWithEventCodePrefix(std::string(""), none, 2, 7, none, none, none, none, nullptr, nullptr); },
         {{"unknown_browser_share",
           {{"type", "2"}, {"status", "未知"}, {"error", ""}, {"from_page", "未知"}},
           {{"base_url", ""}, {"current_url", ""}, {"current_title", ""}}}}},
        {"base share, state 3, with extras",
         [&] {
             // The prefix sale becomes sale_browser_share, and the two builders add their keys to
             // different halves: x to the public attributes, y to the private ones. An empty
             // prefix gives unknown_browser_share instead, and a missing prefix in the click
             // helper gives default_browser_click.
             H::eventBaseBrowserShareWithEventCodePrefix(
                 std::string("sale"), std::string("特价详情"), 1, 3, none, std::string("b"), none, none,
                 [] { return Json{{"x", "1"}}; }, [] { return Json{{"y", "2"}}; });
         },
         {{"sale_browser_share",
           {{"x", "1"}, {"type", "1"}, {"status", "0"}, {"error", ""}, {"from_page", "特价详情"}},
           {{"y", "2"}, {"base_url", "b"}, {"current_url", ""}, {"current_title", ""}}}}},
        {"base click, no prefix",
         [&] { H::eventBaseBrowserClickWithEventCodePrefix(none, none, std::string("b"), none, none, std::string("t"), nullptr, nullptr); },
         {{"default_browser_click", {{"from_page", "未知"}},
           {{"base_url", "b"}, {"current_url", ""}, {"current_title", ""}, {"to_url", "t"}}}}},
        {"clean cache just under 3 MB",
         [&] { H::event_clean_cache_at_trigger(nullptr, std::string("1"), 3 * 1048576 - 1); },
         {{"clean_cache", {{"status", "1"}, {"size_img", "2"}}, nullptr}}},
        {"clean cache of 5 GiB and of a size still pending",
         [&] {
             // The 64-bit operand is needed, since 5 shifted by 30 bits does not fit in 32. The
             // size is bytes divided by 1048576 and cut down: 5368709120 gives 5120, and 3 *
             // 1048576 - 1 gives 2.
             H::event_clean_cache_at_trigger(nullptr, std::string("1"), uint64_t{5} << 30);
             // This value is a marker and not a byte count, so it is reported as "-1". Both calls
             // sit in one action, so their events are matched in call order.
             H::event_clean_cache_at_trigger(nullptr, std::string("0"), H::kCleanCacheSizePending);
         },
         {{"clean_cache", {{"status", "1"}, {"size_img", "5120"}}, nullptr},
          {"clean_cache", {{"status", "0"}, {"size_img", "-1"}}, nullptr}}},
        {"forgotten password without user name",
         [&] { H::event_forget_password_at_trigger(nullptr, none); },
         {{"forget_password", {{"has_username", "0"}}, {{"username", ""}}}}},
        {"empty guide list, no destination name",
         [&] { H::event_empty_book_list_by_mdd_at_mddid(std::string("12"), std::string("")); },
         {{"empty_book_list_by_mdd", {{"mddname", "mddid_12"}}, {{"mddid", "12"}}}}},
        {"empty place list with a name",
         [&] { H::event_empty_poi_list_by_mdd_and_type_id_at_mddid(std::string("12"), std::string("成都"), std::string("1")); },
         {{"empty_poi_list_by_mdd_and_type_id", {{"mddname", "成都"}, {"poi_type_name", "美食"}},
           {{"mddid", "12"}, {"poi_type_id", "1"}}}}},
        {"empty note list",
         [&] { H::event_empty_travelnote_list_by_mdd_at_mddid(std::string("12"), none); },
         {{"empty_travelnote_list_by_mdd", {{"mddname", "mddid_12"}}, {{"mddid", "12"}}}}},
        {"sign-in result",
         [&] { H::eventLoginTypeValue(3, std::string("0"), none, std::string("u"), std::string("bad")); },
         {{"ksvsdk_login", {{"status", "0"}, {"type", "3"}}, {{"uid", ""}, {"uname", "u"}, {"error", "bad"}}}}},
        {"transfer",
         [&] { H::event_transfer_succeeded_with_bookId(std::string("b1"), std::string("北京"), false, std::string("1已下载导入DB")); },
         {{"transfer_succeeded", {{"is_srbook", ""}, {"book_name", "北京"}, {"status", "1已下载导入DB"}},
           {{"book_id", "b1"}}}}},
        {"guide statistics",
         [&] {
             downloads->listed = {guide, installed};
             H::event_global_book_stat();
         },
         {{"global_book_stat", {{"total", "2"}, {"total_srbook", "2"}, {"total_pdf", "0"}}, nullptr}}},
        {"batch update with nothing to update",
         [&] { H::event_book_update_all_batch_at_trigger(nullptr); },
         {}},
        {"batch update",
         [&] {
             // One event is fired per guide, in list order, with that guide's own private
             // attributes.
             downloads->needingUpdate = {guide, installed};
             H::event_book_update_all_batch_at_trigger(nullptr);
         },
         {{"global_book_download",
           {{"book_name", "北京"}, {"mddname", "北京市"}, {"status", "0"}, {"type", "1"}, {"type_update", "batch"}},
           bookPrivate},
          {"global_book_download",
           {{"book_name", "上海"}, {"mddname", "上海市"}, {"status", "0"}, {"type", "2"}, {"type_update", "batch"}},
           installedPrivate}}},
        {"download error without URL: credentials stay home",
         [&] {
             // Values under Cookie, set-cookie and Authorization are blanked while their keys
             // stay, and Accept passes through. The expected headers are compared as text, so key
             // order and the unescaped slash count as well as the content.
             H::eventDownloadTaskError(std::string("timeout"), none,
                                       std::string(R"({"Cookie":"sid=1","Accept":"*/*"})"),
                                       std::string(R"({"set-cookie":"s=2","Authorization":"Basic x"})"));
         },
         {{"ksvdownload_task_error", nullptr,
           {{"ErrString", "timeout"},
            {"Request", R"({"Cookie":"","Accept":"*/*"})"},
            {"Response", R"({"set-cookie":"","Authorization":""})"}}}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fired = fire(c.action);
        // Stops the test here because the loop below reads c.events[i]; with more events fired
        // than expected it would run past the end. Cases after a wrong count are not run.
        ASSERT_EQ(fired.size(), c.events.size());
        for (size_t i = 0; i < fired.size(); ++i) {
            const Expected& e = c.events[i];
            EXPECT_EQ(fired[i].code, e.code);
            // Compares whole values, so an extra key fails as surely as a missing one, and null
            // does not match an empty object.
            EXPECT_EQ(fired[i].publicAttributes, e.publicAttributes);
            // The private half is never compared alone; it is checked through the merged record,
            // where a private value may cover a public one.
            EXPECT_EQ(fired[i].attr, recordAttr(e));
        }
    }
}

}  // namespace
