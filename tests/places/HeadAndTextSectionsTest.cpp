// The place head (rating, counts, phone and address strip, stars) and the text sections
// (description fold, recommended reason, facilities strip), measured through the UI layer.
#include <string>
#include <vector>

#include "PlacesTestSupport.h"
#include "places/VXRPOIHeadImage.h"
#include "places/VXRPOITextSections.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TextLayout.h"
#include "store/items/PoiItem.h"

#include "platform/foundation/JsonValue.h"

using namespace orv::places;

namespace {

using placestest::PlacesTest;

// One head is reused for all the rows, so a row with fewer stars than the one before also checks
// that the earlier highlights are cleared.
TEST_F(PlacesTest, RatingAndCountsAreWrittenAsTheHeadShowsThem) {
    struct Row {
        float rate;
        const char* text;
        uint64_t stars;
    };
    // The text is cut to one decimal and not rounded: 4.99 reads "4.9". The float 4.7f is stored
    // slightly below 4.7, so cutting its exact widened value would give "4.6", which the first row
    // rules out. Stars are the whole part held to 0 through 5, so 7.3 lights five while its text
    // stays "7.3"; a negative rate gives "0.0" and no stars.
    const std::vector<Row> rows = {
        {4.7f, "4.7", 4}, {3.0f, "3.0", 3}, {0.95f, "0.9", 0}, {0.0f, "0.0", 0},
        {5.0f, "5.0", 5}, {7.3f, "7.3", 5}, {-2.5f, "0.0", 0}, {4.99f, "4.9", 4},
    };
    VXRPOIHeadImage head(orv::makeRect(0, 0, 320, 240));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        head.setRate(row.rate);
        EXPECT_EQ(head.lblRate()->text(), row.text);
        EXPECT_EQ(head.rankView()->rank(), row.stars);
        // Counting the highlighted star views checks what is drawn, apart from the number that
        // rank() reports.
        size_t lit = 0;
        for (const auto& star : head.rankView()->viewes()) lit += star->isHighlighted();
        EXPECT_EQ(lit, row.stars);
        // The unit follows the number's measured width.
        EXPECT_EQ(head.lblRate2()->frame().origin.x, head.lblRate()->frame().origin.x + head.lblRate()->frame().size.width + 5);
        // The number stays anchored at x 25, y 194 whatever its text, so a longer number grows to
        // the right and pushes the unit along.
        EXPECT_EQ(head.lblRate()->frame().origin, orv::makePoint(25, 240 - 46));
        EXPECT_GT(head.lblRate()->frame().size.width, 0);
    }
    // Zero is written as a dash, and larger counts are plain digits with no grouping, so 1203 has
    // no comma.
    for (auto [count, text] : std::vector<std::pair<uint64_t, const char*>>{{0, "-"}, {1, "1"}, {1203, "1203"}}) {
        head.setCommentNumber(count);
        head.setNoteNumber(count);
        EXPECT_EQ(head.lblCommentCount()->text(), text);
        EXPECT_EQ(head.lblNotesCount()->text(), text);
    }
}

// The cases run on one head, so each must undo the visibility and frames left by the one before,
// not just set up a fresh view.
TEST_F(PlacesTest, PhoneAndAddressButtonsShareTheStripByWhichBlocksAreSet) {
    VXRPOIHeadImage head(orv::makeRect(0, 0, 320, 240));
    const double telWidth = head.telBtn()->frame().size.width;
    // A width of exactly 24 would mean the icon had no width; stopping here keeps that from
    // feeding the expected positions below.
    ASSERT_GT(telWidth, 24);  // the icon's width + 24
    struct Case {
        const char* name;
        bool phone, address;
        bool telShown, lineShown, addrShown;
        double addrX, addrWidth;
    };
    // With both blocks the phone button starts at 4 and the address one point after its end. A
    // phone width of 44 would give x 49 and width 259, ending at 308. Alone, the address starts at
    // 5 with width 303 and ends at 308 too, leaving 12 points on the right either way. The -1
    // entries are never compared, since those rows hide the address.
    const std::vector<Case> cases = {
        {"both", true, true, true, true, true, telWidth + 4 + 1, 320 - (telWidth + 5) - 12},
        {"address only", false, true, false, false, true, 5, 320 - 17},
        {"phone only", true, false, true, false, false, -1, -1},
        {"neither", false, false, false, false, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int phoneTaps = 0, addressTaps = 0;
        // The lambda is wrapped in Block so that both arms of the conditional share a type. The
        // blocks refer to counters local to this pass, so both must be replaced on each pass; the
        // last case leaves both null, and no block outlives its counters.
        head.setPhoneClick(c.phone ? VXRPOIHeadImage::Block([&] { ++phoneTaps; }) : nullptr);
        head.setAddrClick(c.address ? VXRPOIHeadImage::Block([&] { ++addressTaps; }) : nullptr);
        EXPECT_EQ(!head.telBtn()->isHidden(), c.telShown);
        EXPECT_EQ(!head.subLine()->isHidden(), c.lineShown);
        EXPECT_EQ(!head.addrBtn()->isHidden(), c.addrShown);
        if (c.telShown) {
            EXPECT_EQ(head.telBtn()->frame().origin.x, 4);
        }
        if (c.addrShown) {
            EXPECT_EQ(head.addrBtn()->frame().origin.x, c.addrX);
            EXPECT_EQ(head.addrBtn()->frame().size.width, c.addrWidth);
        }
        // The actions are sent straight to the controls, hidden or not, so a cleared block has to
        // be harmless when its button fires.
        head.telBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        head.addrBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        EXPECT_EQ(phoneTaps, c.phone ? 1 : 0);
        EXPECT_EQ(addressTaps, c.address ? 1 : 0);
    }
    // A photo without a URL is the plain grey area.
    head.setImageUrl("");
    // The colour must exist before its value is read on the next line.
    ASSERT_TRUE(head.imageView()->backgroundColor());
    EXPECT_EQ(head.imageView()->backgroundColor()->rgb(), 0xF3F3F3u);
}

// Builds exactly the given number of lines, with newlines between them and none at the end, since
// a trailing one could count as a further line. Zero gives an empty string.
std::string linesOfText(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += (i > 1 ? "\n" : "") + std::string("第") + std::to_string(i) + "行：故宫的角楼";
    return text;
}

// Ten lines is the last length shown whole; the eleventh folds the text to seven, not to ten. The
// expected heights are measured with the label's own font, so they hold whatever font is in use.
TEST_F(PlacesTest, DescriptionShowsTenLinesWholeAndFoldsElevenToSeven) {
    VXRPOIDescriptionView view(orv::makeRect(0, 0, 320, 152));
    const orv::UIFont font = view.lblDesp()->font();
    // The text width is 288 of the view's 320 points. A line limit of 0 means no limit, which
    // gives the full height.
    auto measured = [&](const std::string& text, int lines) {
        return orv::TextLayout::measure(text, font, 288, lines).size.height;
    };
    const std::string ten = linesOfText(10), eleven = linesOfText(11);
    // Guards the premise of the test: if a line wrapped at this width, ten written lines would
    // measure as more and fold.
    ASSERT_EQ(orv::TextLayout::measure(ten, font, 288).lineCount, 10);

    view.setDesp(ten);
    EXPECT_EQ(view.sizeThatFits(orv::Size{320, 0}).height, measured(ten, 0) + 62);
    view.sizeToFit();
    view.layoutIfNeeded();
    EXPECT_TRUE(view.showMoreBtn()->isHidden());

    view.setDesp(eleven);
    // A folded section is seven lines, 42 points of surroundings and a 34-point button, against 62
    // points around the whole text.
    const double folded = measured(eleven, 7) + 42 + 34;
    EXPECT_EQ(view.sizeThatFits(orv::Size{320, 0}).height, folded);
    // The fold costs 14 points more around the text (76 against 62), so the four hidden lines must
    // save more than that for folding to shorten the section.
    EXPECT_LT(folded, measured(eleven, 0) + 62);
    view.sizeToFit();
    view.layoutIfNeeded();
    EXPECT_FALSE(view.showMoreBtn()->isHidden());
    EXPECT_EQ(view.showMoreBtn()->frame(), orv::makeRect(0, folded - 34, 320, 34));

    int taps = 0;
    view.setClickShowAllBlock([&] { ++taps; });
    // The tap is only expected to run the block; the owner then unfolds the view, as the
    // setShowAll call below does.
    view.showMoreBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
    view.setShowAll(true);
    // No sizeToFit comes between, so setShowAll itself has to grow the frame.
    EXPECT_EQ(view.frame().size.height, measured(eleven, 0) + 62);
    view.layoutIfNeeded();
    EXPECT_TRUE(view.showMoreBtn()->isHidden());

    // No text: the section drops out of the page.
    view.setDesp("");
    // The width is kept and the 62 points around the text go too, even though the view is still
    // set to show all. The extra parentheses keep the comma inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(view.sizeThatFits(orv::Size{320, 0}), (orv::Size{320, 0}));
}

TEST_F(PlacesTest, RecommendedReasonMeasuresItsTextOrNothing) {
    VXRRecommendedView view;
    // Without a reason even the width is zero, unlike the description, which keeps its width when
    // empty. The height of 1e9 stands for no limit.
    EXPECT_EQ(view.sizeThatFits(orv::Size{320, 1e9}), (orv::Size{0, 0}));
    const std::string reason = "明清两代的皇家宫殿，世界上现存规模最大、保存最为完整的木质结构古建筑之一，值得花上一整天。";
    view.setRecommendedString(reason);
    // The 67 points are 35 to the left of the text and 32 to its right, so the text must be
    // measured at 253 to wrap as it does in the label.
    const double h = orv::TextLayout::measure(reason, view.lbl()->font(), 320 - 67).size.height;
    ASSERT_GT(h, 0);
    EXPECT_EQ(view.sizeThatFits(orv::Size{320, 1e9}), (orv::Size{320, h + 54}));
    view.setFrame(orv::makeRect(0, 0, 320, h + 54));
    view.layoutIfNeeded();
    // The label is one point taller than its text. It ends at h + 34, which leaves 20 of the 54
    // added points below it.
    EXPECT_EQ(view.lbl()->frame(), orv::makeRect(35, 33, 320 - 67, h + 1));
}

TEST_F(PlacesTest, FacilitiesStripIsFortyNinePointsATileAndKeepsOnlyTheLastList) {
    auto items = [](std::vector<std::string> names) {
        std::vector<std::shared_ptr<orv::store::HotelFacilitieItem>> list;
        for (const auto& name : names)
            list.push_back(orv::store::BaseItem::withDictionary<orv::store::HotelFacilitieItem>(
                orv::Json{{"id", name}, {"name", name}, {"icon", ""}}));
        return list;
    };
    VXRHotelFacilitieView view(orv::makeRect(0, 0, 320, 136));
    // The short list goes first, so the second call has an old tile to remove as well as new ones
    // to add.
    for (const auto& list : {items({"停车场"}), items({"无线网络", "餐厅", "健身房"})}) {
        view.setItems(list);
        const double n = static_cast<double>(list.size());
        // Three tiles give 172: the last starts at 49 * 2 + 5 = 103, is 64 wide and ends at 167,
        // with 5 points to spare. Tiles are wider than their step, so neighbours overlap by 15.
        EXPECT_EQ(view.scrollview()->contentSize(), (orv::Size{49 * n + 25, 136}));
        EXPECT_EQ(view.serviceCount()->text(), std::to_string(list.size()) + "项服务");
        ASSERT_EQ(view.views().size(), list.size());
        EXPECT_EQ(view.views().back()->frame(), orv::makeRect(49 * (n - 1) + 5, 67, 64, 52));
    }
    // Only the second list's tiles are left in the strip.
    size_t tiles = 0;
    // Tiles are told apart from anything else in the scroll view by their size. One left over from
    // the first list would make four.
    for (const auto& sub : view.scrollview()->subviews()) tiles += sub->frame().size == orv::Size{64, 52};
    EXPECT_EQ(tiles, 3u);
}

// Since tiles overlap by 15 points, comparing frames would prove nothing; the test compares where
// the drawn text begins and ends. Neighbouring four-character names are the tight case: two of
// equal width, placed alike in tiles 49 apart, may be at most 46 wide to keep the gap of 3.
TEST_F(PlacesTest, FacilityNamesAreReadApartAndWhole) {
    std::vector<std::shared_ptr<orv::store::HotelFacilitieItem>> list;
    for (const char* name : {"商务中心", "接机服务", "无线网络", "停车场", "洗衣服务"})
        list.push_back(orv::store::BaseItem::withDictionary<orv::store::HotelFacilitieItem>(
            orv::Json{{"id", name}, {"name", name}, {"icon", ""}}));
    VXRHotelFacilitieView view(orv::makeRect(0, 0, 320, 136));
    view.setItems(list);
    ASSERT_EQ(view.views().size(), list.size());
    // Far enough left that the first name passes the gap check with no neighbour.
    double previousRight = -1e9;
    for (const auto& tile : view.views()) {
        // Relies on the name label being the tile's last subview; a view added after it would make
        // the cast or the measurements below fail.
        auto name = std::dynamic_pointer_cast<orv::UILabel>(tile->subviews().back());
        ASSERT_TRUE(name);
        SCOPED_TRACE(name->text());
        const orv::TextMeasurement shown = name->measuredText();
        EXPECT_FALSE(shown.truncated);
        const orv::Rect text = name->textRectForBounds(name->bounds(), 1);
        // Adds the tile's, the label's and the text's offsets to get a position in the strip, so
        // that names in different tiles can be compared.
        const double left = tile->frame().origin.x + name->frame().origin.x + text.origin.x;
        EXPECT_GE(left - previousRight, 3) << "a name runs into the one before";
        previousRight = left + text.size.width;
    }
}

}  // namespace
