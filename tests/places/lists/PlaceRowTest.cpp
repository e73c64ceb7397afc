// The place row: what each field shows for the place's values, its colours, its frames and its
// heights.
#include "platform/foundation/JsonValue.h"

#include "../PlacesTestSupport.h"
#include "places/VXRRankView.h"
#include "places/lists/VXRPOICell.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "store/items/PoiItem.h"

using namespace orv::places;
using orv::Json;

namespace {

// The fields come in by value, so writing the id here leaves the caller's case table untouched.
// Any id a case gives is replaced by "1".
std::shared_ptr<orv::store::PoiItem> place(Json fields) {
    fields["id"] = "1";
    return orv::store::BaseItem::withDictionary<orv::store::PoiItem>(fields);
}

// The texts of the label's runs drawn in the colour.
std::vector<std::string> runsIn(const orv::UILabel& label, uint32_t rgb) {
    std::vector<std::string> out;
    // A label that has no attributed text gives the same empty list as one whose runs lack the
    // colour, so an empty result tells only that nothing is coloured.
    if (!label.attributedText()) return out;
    // Runs are kept in text order with repeats: for "5条Kesrev / 5篇游记提及" the list is "5", "5",
    // which tells one coloured count from two. A half-transparent run does not count.
    for (const auto& run : label.attributedText()->runs())
        if (run.color && run.color->rgb() == rgb && run.color->alpha == 1) out.push_back(run.text);
    return out;
}

// Gives each case a new row under a pinned system version. The row is then refilled many times
// within a case, as a table does with its cells, so each setItem must also undo what the previous
// place left behind.
class PlaceRow : public placestest::PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        // The version decides whether labels colour ranges (see the "5.1" check below), so it is
        // pinned before the row is made.
        orv::UIApplication::sharedApplication()->setSystemVersion("7.0");
        cell = VXRPOICell::initWithStyle(orv::UITableViewCellStyle::Default, "VXRPOICell");
        ASSERT_TRUE(cell);
    }
    void TearDown() override {
        // The application object is shared, so neither the "7.0" set above nor a version set
        // inside a case may stay for the next test.
        orv::UIApplication::sharedApplication()->setSystemVersion("");
        PlacesTest::TearDown();
    }
    std::shared_ptr<VXRPOICell> cell;
};

}  // namespace

// Counts arrive as text, and "" and "0" both mean none. Each count that remains adds its part, " /
// " stands only between two parts, and with no part left the line is the invitation to comment.
TEST_F(PlaceRow, CountsLineAndItsColouredNumbers) {
    struct Case {
        const char* comments;
        const char* notes;
        const char* text;
        std::vector<std::string> green;
    };
    // In the last case the two searches overlap: "10" is coloured for the travel notes and "0" for
    // the comments, and the expected result is two neighbouring green runs, "1" and "0", not a
    // single "10".
    const Case cases[] = {
        {"", "", "期待你的点评", {}},
        {"0", "0", "期待你的点评", {}},
        {"12", "", "12条Kesrev", {"12"}},
        {"0", "3", "3篇游记提及", {"3"}},  // no leading " / "
        {"12", "3", "12条Kesrev / 3篇游记提及", {"12", "3"}},
        // The travel-note count is searched from the end, the comment count from the start.
        {"5", "5", "5条Kesrev / 5篇游记提及", {"5", "5"}},
        // A count that is not in the line (0 comments) colours only what it finds: here the
        // "0" inside "10".
        {"0", "10", "10篇游记提及", {"1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cell->setItem(place({{"num_comment", c.comments}, {"num_travelnote", c.notes}}));
        EXPECT_EQ(cell->labelNumComment()->text(), c.text);
        EXPECT_EQ(runsIn(*cell->labelNumComment(), 0x3CC7AE), c.green);
    }
    // Where labels show no ranges, nothing is coloured.
    orv::UIApplication::sharedApplication()->setSystemVersion("5.1");
    // The same counts gave green "12" and "3" above, so the version alone makes the difference.
    // The row still held green runs from the last case, and they must go too.
    cell->setItem(place({{"num_comment", "12"}, {"num_travelnote", "3"}}));
    EXPECT_TRUE(runsIn(*cell->labelNumComment(), 0x3CC7AE).empty());
}

// A star count or a grade takes the place of the tags: the second case has the tag "住宿" and does
// not show it. Empty tag names are dropped before joining, so three names with an empty one in the
// middle leave a single space. The slash appears, in grey, only when a grade follows the stars.
TEST_F(PlaceRow, TagsOrTheHotelClass) {
    struct Case {
        Json fields;
        const char* text;
        const char* grey;  // the light grey run, "" for none
    };
    const Case cases[] = {
        {{{"tags", {{{"name", "世界遗产"}}, {{"name", ""}}, {{"name", "古建筑"}}}}}, "世界遗产 古建筑", ""},
        {{{"hotel_star", "5"}, {"hotel_grade", "豪华型"}, {"tags", {{{"name", "住宿"}}}}}, "5星级/豪华型", "5星级/"},
        {{{"hotel_star", "4"}}, "4星级", "4星级"},
        {{{"hotel_grade", "经济型"}}, "经济型", ""},
        {Json::object(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cell->setItem(place(c.fields));
        EXPECT_EQ(cell->labelTags()->text(), c.text);
        const auto grey = runsIn(*cell->labelTags(), orv::UIColor::lightGrayColor().rgb());
        // The test on the first character makes "" expect no run at all, rather than one run with
        // empty text.
        EXPECT_EQ(grey, *c.grey ? std::vector<std::string>{c.grey} : std::vector<std::string>{});
    }
}

// An empty value falls through just like a missing one: area_name "" with a region gives "海淀区".
// The last case follows a filled one on the same row, so it also proves that the old address is
// cleared.
TEST_F(PlaceRow, AreaFallsBackToTheRegionThenTheAddress) {
    struct Case {
        Json fields;
        const char* text;
    };
    const Case cases[] = {
        {{{"area_name", "东城区"}, {"region_name", "北京"}, {"address", "景山前街4号"}}, "东城区"},
        {{{"area_name", ""}, {"region_name", "海淀区"}, {"address", "清华西路28号"}}, "海淀区"},
        {{{"address", "清华西路28号"}}, "清华西路28号"},
        {Json::object(), ""},
    };
    for (const Case& c : cases) {
        cell->setItem(place(c.fields));
        EXPECT_EQ(cell->labelRegion()->text(), c.text);
    }
}

// Two conditions must hold together: the place can be booked, and its low price reads as a number
// other than zero. So "60" shows as "60起" with reservation 1 and as nothing with 0, while "abc"
// counts as no price.
TEST_F(PlaceRow, PriceOnlyWhenBookableAndNotNothing) {
    struct Case {
        int reservation;
        const char* low;
        const char* text;
    };
    const Case cases[] = {
        {1, "60", "60起"}, {0, "60", ""}, {1, "0", ""}, {1, "", ""}, {1, "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reservation) + " " + c.low);
        // The area is given in every case so that the region label has a text to place beside the
        // price.
        cell->setItem(place({{"reservation", c.reservation}, {"price_low", c.low}, {"area_name", "东城区"}}));
        EXPECT_EQ(cell->labelPrice()->text(), c.text);
        ASSERT_TRUE(cell->currencyLabel());
        // The mark exists even when there is no price; it is hidden, not removed.
        EXPECT_EQ(cell->currencyLabel()->isHidden(), std::string(c.text).empty());
        EXPECT_EQ(cell->currencyLabel()->text(), "￥");
        // The frame is in the price label's own coordinates. From x = -12 with a width of 12, the
        // mark ends where the price begins and fills the 12 points left free after the area.
        EXPECT_EQ(cell->currencyLabel()->frame(), orv::makeRect(-12, 0, 12, 12));
        // The price ends 17 points from the row's edge; the area ends 12 points before it.
        const orv::Rect price = cell->labelPrice()->frame();
        EXPECT_NEAR(price.origin.x + price.size.width, cell->contentView()->bounds().size.width - 17, 1e-9);
        const orv::Rect area = cell->labelRegion()->frame();
        EXPECT_NEAR(area.origin.x + area.size.width, price.origin.x - 12, 1e-9);
    }
    // The mark is made once and only shown or hidden after that.
    size_t marks = 0;
    // Each match adds one. The row has taken five places by now, so a mark added on each setItem
    // would show up here as more than one.
    for (const auto& sub : cell->labelPrice()->subviews()) marks += sub->tag() == VXRPOICell::kCurrencyTag;
    EXPECT_EQ(marks, 1u);
    // "起" is set smaller than the price.
    cell->setItem(place({{"reservation", 1}, {"price_low", "1280"}}));
    // The runs belong to the label's present text, so they are read before another place is set.
    const auto& runs = cell->labelPrice()->attributedText()->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].text, "起");
    EXPECT_EQ(runs[1].font->pointSize, 12);
}

// The name gives way to the badge: it ends where the badge begins, and reaches the edge margin
// when there is none. The badge colour is hexadecimal text, with or without "0x".
TEST_F(PlaceRow, BadgeColourAndTheNameBeside) {
    const uint32_t orange = 0xFF8A00;
    for (const char* colour : {"0xff8a00", "ff8a00"}) {
        cell->setItem(place({{"name", "故宫博物院"}, {"badge", {{"title", "必游"}, {"color", colour}}}}));
        EXPECT_FALSE(cell->viewBadge()->isHidden());
        EXPECT_EQ(cell->labelBadgeTitle()->text(), "必游");
        ASSERT_TRUE(cell->labelBadgeTitle()->backgroundColor());
        // The expected colour goes through the same conversion, so this checks the number read
        // from the text, not how a zero top byte is drawn.
        EXPECT_EQ(*cell->labelBadgeTitle()->backgroundColor(), orv::UIColor::colorWithARGB(orange)) << colour;
        const orv::Rect name = cell->labelName()->frame();
        EXPECT_NEAR(name.origin.x + name.size.width, cell->viewBadge()->frame().origin.x, 1e-9);
    }
    // Eight digits keep their top byte as alpha, and reading stops at the first character that is
    // not hexadecimal, so "12zz" gives 0x12.
    EXPECT_EQ(badgeColorValue("0x80ff0000"), 0x80FF0000u);
    EXPECT_EQ(badgeColorValue("12zz"), 0x12u);
    // No colour (or no hexadecimal digits): opaque black.
    for (const char* colour : {"", "zz"}) {
        cell->setItem(place({{"badge", {{"title", "人气"}, {"color", colour}}}}));
        EXPECT_EQ(*cell->labelBadgeTitle()->backgroundColor(), orv::UIColor::colorWithARGB(0)) << colour;
    }
    cell->setItem(place({{"badge", {{"title", "人气"}}}}));
    EXPECT_EQ(*cell->labelBadgeTitle()->backgroundColor(), orv::UIColor::colorWithARGB(0));

    // Without a badge the name runs to 12 points before the edge.
    cell->setItem(place({{"name", "八达岭长城"}}));
    EXPECT_TRUE(cell->viewBadge()->isHidden());
    // The row was black behind the title a moment ago; hiding the badge is not enough, the
    // background has to be cleared as well.
    EXPECT_TRUE(cell->labelBadgeTitle()->backgroundColor()->isClear());
    const orv::Rect name = cell->labelName()->frame();
    EXPECT_NEAR(name.origin.x + name.size.width, cell->contentView()->bounds().size.width - 12, 1e-9);
    EXPECT_TRUE(cell->imageViewCanOrder()->isHidden());
}

// The taller row needs both the flag and a first comment; with either missing the height stays
// 150.
TEST_F(PlaceRow, HeightsAndTheFirstComment) {
    const Json comment = {{"comment", "祈年殿比想象中还要壮观，早上有很多老人在练太极。"}, {"user", {{"name", "背包阿楠"}}}};
    auto commented = place({{"comment_first", comment}, {"rank", "4.7"}});
    auto plain = place(Json::object());
    EXPECT_EQ(VXRPOICell::defaultHeight(), 150);
    EXPECT_EQ(VXRPOICell::heightOfItem(commented, false), 150);
    EXPECT_EQ(VXRPOICell::heightOfItem(plain, true), 150);
    const double text = VXRPOICell::heightOfComment(commented->comment_first());
    EXPECT_GT(text, 0);
    // The comment's measured height replaces part of the default and is not added to 150: a text
    // 30 points high would give 133 + 30 + 24 = 187.
    EXPECT_EQ(VXRPOICell::heightOfItem(commented, true), 133 + text + 24);
    // A long comment keeps to three lines.
    Json longer = comment;
    // Two unbroken words of 600 letters would run far past three lines, so the limit must come
    // from the measuring. The extra point in the bound leaves room for rounding.
    longer["comment"] = std::string(600, 'a') + " " + std::string(600, 'b');
    auto many = place({{"comment_first", longer}});
    EXPECT_LE(VXRPOICell::heightOfComment(many->comment_first()), 3 * text + 1);

    cell->setShowComment(false);
    cell->setItem(commented);
    EXPECT_TRUE(cell->viewComment()->isHidden());
    EXPECT_EQ(cell->cellHeight(), 150);
    // The fraction is dropped, not rounded: "4.7" lights 4, not 5.
    EXPECT_EQ(cell->rankView()->rank(), 4u);

    cell->setShowComment(true);
    cell->setItem(commented);
    EXPECT_FALSE(cell->viewComment()->isHidden());
    EXPECT_EQ(cell->cellHeight(), 133 + text + 24);
    EXPECT_EQ(cell->labelCommentContent()->text(), "背包阿楠 祈年殿比想象中还要壮观，早上有很多老人在练太极。");
    // The laid-out label and the separator must match heightOfComment, because the table takes its
    // row height from that measure before the row is drawn.
    EXPECT_EQ(cell->labelCommentContent()->frame().size.height, text);
    EXPECT_EQ(cell->imgvSeperatorVertical()->frame().size.height, text);
    EXPECT_EQ(runsIn(*cell->labelCommentContent(), 0xF39C11), std::vector<std::string>{"背包阿楠"});

    // The flag is still on here; the missing comment alone hides the view.
    cell->setItem(plain);
    EXPECT_TRUE(cell->viewComment()->isHidden());
}

// The first place fills the optional parts, so anything not reset by the null one would be seen.
TEST_F(PlaceRow, ARowWithoutAPlaceShowsNothingOfTheLastOne) {
    cell->setShowComment(true);
    cell->setItem(place({{"name", "故宫博物院"}, {"reservation", 1}, {"price_low", "60"}, {"badge", {{"title", "必游"}}},
                         {"comment_first", {{"comment", "好"}, {"user", {{"name", "背包阿楠"}}}}}}));
    cell->setItem(nullptr);
    EXPECT_EQ(cell->labelName()->text(), "");
    EXPECT_EQ(cell->labelPrice()->text(), "");
    EXPECT_TRUE(cell->currencyLabel()->isHidden());
    EXPECT_TRUE(cell->viewBadge()->isHidden());
    EXPECT_TRUE(cell->viewComment()->isHidden());
    // A null place reads like one without counts: the invitation appears instead of a blank line.
    EXPECT_EQ(cell->labelNumComment()->text(), "期待你的点评");
    EXPECT_EQ(cell->cellHeight(), 150);
}

TEST_F(PlaceRow, RankMarkAndTheFavouriteButton) {
    cell->setShowPosition(true);
    // The number is shown as given, with no one added, so a caller that starts from a row index
    // has to add it.
    cell->setPosition(2);
    EXPECT_EQ(cell->labelPosition()->text(), "2");
    EXPECT_FALSE(cell->labelPosition()->isHidden());
    EXPECT_FALSE(cell->imageViewPosition()->isHidden());
    cell->setShowPosition(false);
    EXPECT_TRUE(cell->labelPosition()->isHidden());
    EXPECT_TRUE(cell->imageViewPosition()->isHidden());

    // Nobody listens: a tap does nothing; a listener hears the row.
    cell->buttonFavoriteClick();
    VXRPOICell* heard = nullptr;
    cell->didClickButtonFavorite = [&](VXRPOICell& row) { heard = &row; };
    cell->buttonFavoriteClick();
    // The pointers are compared, so the listener must get this very row and not a copy.
    EXPECT_EQ(heard, cell.get());
}
