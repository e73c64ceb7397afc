// Frame accessors, the style configuration, the flat-index map and the small value helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "support/WaitBound.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRSectionHelp.h"
#include "views/VXRUIStyleConfig.h"
#include "views/ValueAdditions.h"

using namespace orv::views;
using orv::Point;
using orv::Rect;

namespace {

TEST(ViewFrame, AnchorsEdgesAndSettersKeepWhatTheyDoNotName) {
    // The expected values all follow from this frame: right edge 10 + 100 = 110, bottom edge 20 +
    // 50 = 70, centre (60, 45).
    auto view = std::make_shared<orv::UIView>(orv::makeRect(10, 20, 100, 50));
    EXPECT_EQ(frameXAndWidth(view), 110);
    EXPECT_EQ(frameYAndHeight(view), 70);
    EXPECT_EQ(leftBottom(view), (Point{10, 70}));
    EXPECT_EQ(rightCenter(view), (Point{110, 45}));
    EXPECT_EQ(topCenter(view), (Point{60, 20}));
    // Measured in the view's own coordinates, so the origin (10, 20) plays no part.
    EXPECT_EQ(boundsCenter(view), (Point{50, 25}));

    struct Case {
        const char* what;
        std::function<void(orv::UIView&)> change;
        Rect frame;
    };
    // Apart from setFrameWidth, which keeps the origin and resizes, these setters move the view
    // and keep its size. setFrameXAndWidth puts the right edge at 300, so x becomes 300 - 100 =
    // 200; setCenterY with 0 gives y = 0 - 25 = -25, as nothing is clamped to the superview.
    const Case cases[] = {
        {"setRightBottom", [](orv::UIView& v) { setRightBottom(v, Point{300, 400}); }, orv::makeRect(200, 350, 100, 50)},
        {"setFrameXAndWidth", [](orv::UIView& v) { setFrameXAndWidth(v, 300); }, orv::makeRect(200, 20, 100, 50)},
        {"setFrameYAndHeight", [](orv::UIView& v) { setFrameYAndHeight(v, 300); }, orv::makeRect(10, 250, 100, 50)},
        {"setFrameWidth", [](orv::UIView& v) { setFrameWidth(v, 30); }, orv::makeRect(10, 20, 30, 50)},
        {"setLeftCenter", [](orv::UIView& v) { setLeftCenter(v, Point{0, 100}); }, orv::makeRect(0, 75, 100, 50)},
        {"setTopCenter", [](orv::UIView& v) { setTopCenter(v, Point{160, 0}); }, orv::makeRect(110, 0, 100, 50)},
        {"setRightTop", [](orv::UIView& v) { setRightTop(v, Point{320, 0}); }, orv::makeRect(220, 0, 100, 50)},
        {"setLeftBottom", [](orv::UIView& v) { setLeftBottom(v, Point{0, 568}); }, orv::makeRect(0, 518, 100, 50)},
        {"setCenterY", [](orv::UIView& v) { setCenterY(v, 0); }, orv::makeRect(10, -25, 100, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh view for each case, so one change does not carry into the next.
        auto v = std::make_shared<orv::UIView>(orv::makeRect(10, 20, 100, 50));
        c.change(*v);
        EXPECT_EQ(v->frame(), c.frame);
    }
    // A null view reads as zero and takes no writes.
    orv::UIView* none = nullptr;
    setFrameX(none, 5);
    EXPECT_EQ(frameX(none), 0);
    EXPECT_EQ(rightBottom(none), (Point{0, 0}));
}

TEST(StyleConfig, ColoursAnswerTheirValuesAndLiveWhileHeld) {
    auto& style = VXRUIStyleConfig::sharedInstance();
    // The name and the value differ: this getter answers 0xF39C11, and the first rank colour has
    // the same value. Go by the value when reusing it.
    EXPECT_EQ(style.colorFA9F00()->rgb(), 0xF39C11u);
    EXPECT_EQ(*style.colorRank1(), *style.colorFA9F00());
    EXPECT_EQ(*style.colorRank2(), orv::UIColor::colorWithRGB(0xF8B848));
    EXPECT_EQ(*style.colorRank3(), orv::UIColor::colorWithRGB(0xF6D192));
    EXPECT_EQ(*style.colorRankDefault(), orv::UIColor::colorWithRGB(0xD1D1D1));
    EXPECT_EQ(*style.colorCommonCellNormalBg(), orv::UIColor::colorWithRGB(0xF3F3F3));
    // Black at 5 percent, so the alpha has to be compared along with the rgb.
    EXPECT_EQ(*style.colorHighlighted(), orv::UIColor::colorWithRGB(0, 0.05));
    EXPECT_EQ(style.font12()->pointSize, 12);
    EXPECT_EQ(style.font14()->pointSize, 14);

    // Holding this pointer keeps the cached colour alive, which is why the next call answers the
    // same object and not just an equal one.
    auto held = style.color787878();
    EXPECT_EQ(style.color787878().get(), held.get());
    // The cache does not keep a colour alive; the next call makes one again.
    std::weak_ptr<const orv::UIColor> watch = held;
    held.reset();
    EXPECT_TRUE(watch.expired());
    // Compared by value, because the object is a new one.
    EXPECT_EQ(*style.color787878(), orv::UIColor::colorWithRGB(0x787878));
    // A set value stays only while somebody else holds it.
    auto mine = std::make_shared<const orv::UIColor>(orv::UIColor::redColor());
    style.setColor787878(mine);
    EXPECT_EQ(style.color787878().get(), mine.get());
    // With the last holder gone the slot falls back to its built-in colour, not to the red that
    // was set.
    mine.reset();
    EXPECT_EQ(*style.color787878(), orv::UIColor::colorWithRGB(0x787878));
}

TEST(StyleConfig, EveryGetterAnswersItsValueAndEverySetterFillsItsOwnSlot) {
    using Style = VXRUIStyleConfig;
    // Each row pairs a getter and a setter as member pointers, so one loop can try every setter
    // against all the getters. A new colour needs a row here to be covered.
    struct Row {
        const char* name;
        Style::Color (Style::*get)();
        void (Style::*set)(const Style::Color&);
        uint32_t rgb;
        double alpha;
    };
    const Row rows[] = {
        {"FA9F00", &Style::colorFA9F00, &Style::setColorFA9F00, 0xF39C11, 1},
        {"DFDFDF", &Style::colorDFDFDF, &Style::setColorDFDFDF, 0xDFDFDF, 1},
        {"F8B848", &Style::colorF8B848, &Style::setColorF8B848, 0xF8B848, 1},
        {"F6D192", &Style::colorF6D192, &Style::setColorF6D192, 0xF6D192, 1},
        {"D1D1D1", &Style::colorD1D1D1, &Style::setColorD1D1D1, 0xD1D1D1, 1},
        {"E3E3E3", &Style::colorE3E3E3, &Style::setColorE3E3E3, 0xE3E3E3, 1},
        {"696969", &Style::color696969, &Style::setColor696969, 0x696969, 1},
        {"F3F3F3", &Style::colorF3F3F3, &Style::setColorF3F3F3, 0xF3F3F3, 1},
        {"A3A3A3", &Style::colorA3A3A3, &Style::setColorA3A3A3, 0xA3A3A3, 1},
        {"333333", &Style::color333333, &Style::setColor333333, 0x333333, 1},
        {"787878", &Style::color787878, &Style::setColor787878, 0x787878, 1},
        {"Highlighted", &Style::colorHighlighted, &Style::setColorHighlighted, 0x000000, 0.05},
    };
    auto& style = Style::sharedInstance();
    // The style object does not own what is set on it. Without this list each marker would die at
    // the end of its pass, and later passes would no longer run with the earlier slots filled.
    std::vector<Style::Color> held;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Read before this row's setter runs. It still has to be the built-in value, though the
        // rows before it have already filled their own slots.
        auto value = (style.*row.get)();
        EXPECT_EQ(value->rgb(), row.rgb);
        EXPECT_DOUBLE_EQ(value->alpha, row.alpha);
        // A value set under one name is answered by that getter and no other.
        auto mine = std::make_shared<const orv::UIColor>(orv::UIColor::colorWithRGB(0x010203));
        (style.*row.set)(mine);
        held.push_back(mine);
        // All markers have the same colour 0x010203, so only their addresses tell them apart. The
        // comparison must be true for the row itself and false for the other rows.
        for (const auto& other : rows)
            EXPECT_EQ((style.*other.get)().get() == mine.get(), &other == &row) << other.name;
    }
    EXPECT_EQ(*style.font12(), orv::UIFont::systemFontOfSize(12));
    EXPECT_EQ(*style.font14(), orv::UIFont::systemFontOfSize(14));
}

TEST(SectionHelp, FlatIndexesAndPathsBothWays) {
    // Sections of 2, 0 and 3 rows make flat indexes 0 to 4: 0 and 1 lie in section 0, and 2 to 4
    // in section 2. The empty section takes no index but keeps its number, so index 2 is row 0 of
    // section 2, and path {2, 2} is 2 + 0 + 2 = 4.
    VXRSectionHelp help;
    help.addSectionCount(2);
    help.addSectionCount(0);
    help.addSectionCount(3);
    EXPECT_EQ(help.count(), 5u);
    EXPECT_EQ(help.pathForIndex(2), (orv::NSIndexPath{2, 0}));
    EXPECT_EQ(help.indexForPath(orv::NSIndexPath{2, 2}), 4);
    EXPECT_EQ(help.indexForPath(orv::NSIndexPath{0, 1}), 1);
    // 5 equals the count and is one past the last index.
    EXPECT_EQ(help.pathForIndex(5), std::nullopt);
    EXPECT_EQ(help.pathForIndex(-1), std::nullopt);
    EXPECT_EQ(help.indexForPath(std::nullopt), -1);
    // Outside what was added: no read past the lists.
    EXPECT_EQ(help.indexForPath(orv::NSIndexPath{1, 0}), -1);
    // Section 7 was not added, while section 1 above was added with no rows; both answer -1.
    EXPECT_EQ(help.indexForPath(orv::NSIndexPath{7, 0}), -1);

    // Clearing also restarts the section numbers at 0.
    help.clearAllSection();
    help.addSectionCount(1);
    EXPECT_EQ(help.pathForIndex(0), (orv::NSIndexPath{0, 0}));
    EXPECT_EQ(help.count(), 1u);
}

TEST(ValueAdditions, MonthsTrimmingUuidsAndFontNames) {
    // The months 1 to 12 have Chinese names; a number on either side of that range comes back as
    // digits.
    EXPECT_EQ(stringOfMonthNumber(0), "0");
    EXPECT_EQ(stringOfMonthNumber(1), "一");
    EXPECT_EQ(stringOfMonthNumber(12), "十二");
    EXPECT_EQ(stringOfMonthNumber(13), "13");
    EXPECT_EQ(trimString(" \n\t "), "");
    EXPECT_EQ(trimString("\n 北京 \r\n"), "北京");
    const std::string a = stringCreateUUID(), b = stringCreateUUID();
    // 32 hexadecimal digits and four hyphens. The check below wants the letters among them in
    // upper case.
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos);
    // No name and the dotted system name both turn into the default face; another name passes
    // through unchanged.
    EXPECT_EQ(filterFontName(nullptr), "JZunYuan");
    const std::string system = ".HelveticaNeueInterface-M3", other = "STHeitiSC-Light";
    EXPECT_EQ(filterFontName(&system), "JZunYuan");
    EXPECT_EQ(filterFontName(&other), other);
    EXPECT_EQ(libraryPath("workshop"), libraryPath() + "/workshop");
}

TEST(ValueAdditions, UnifiedPerformsCollapseUntilTheLoopTurns) {
    // Starts from a clean loop, so no work left by another test can run in between and change the
    // counts.
    orv::RunLoop::main().resetForTesting();
    int calls = 0, direct = 0;
    const int target = 0;
    // The same target and name ask three times before the loop turns, which must end in a single
    // call. The target serves only as an identity here; its value is not used.
    for (int i = 0; i < 3; ++i) performWithUnified(&target, "reload", "", [&] { ++calls; }, true);
    // With false the block runs inside the call, so direct is already 1 while the collapsed call
    // is still waiting.
    performWithUnified(&target, "reload", "", [&] { ++direct; }, false);
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return calls > 0; }, orv::test::kWaitBound));
    // Gives a wrongly queued second or third call the chance to run before the count is checked.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST(LabelAdditions, SizingRangesFontsAndAlignment) {
    auto label = std::make_shared<orv::UILabel>();
    // Hands back the label it was given, so the call can be used inside an expression.
    EXPECT_EQ(makeClear(label).get(), label.get());
    EXPECT_TRUE(label->backgroundColor()->isClear());

    label->setFont(orv::UIFont::fontWithName("Helvetica-Bold", 17));
    // Changing the size keeps the rest of the font, here the bold that came with the face name.
    setFontSize(*label, 10);
    EXPECT_TRUE(label->font().bold);
    EXPECT_EQ(label->font().pointSize, 10);

    // A one-line text wider than its limit is cut back to reach it; the height is the line's.
    label->setText("一段很长很长很长很长很长很长很长很长的文字");
    const double lineWidth = orv::TextLayout::measure(label->text(), label->font(), 0, 1).size.width;
    // Guards the test itself: if the text were not wider than 130, the cut below would prove
    // nothing.
    ASSERT_GT(lineWidth, 130);
    const Rect free = autoLayoutAt(*label, Point{20, 5});
    EXPECT_EQ(free.size.width, lineWidth);
    // 150 is where the label must end, not how wide it may be: starting at x 20 leaves 150 - 20 =
    // 130.
    const Rect cut = autoLayoutAtStartX(*label, 20, 5, 150);
    EXPECT_EQ(cut, orv::makeRect(20, 5, 130, free.size.height));
    EXPECT_EQ(label->frame(), cut);

    label->setText("北京𝄞上海");  // the clef takes two UTF-16 units
    // Ranges count UTF-16 units. Unit 1 is the second character and units 2 and 3 are the clef, so
    // three units cover two characters and the clef is not split.
    setTextColor(*label, orv::UIColor::redColor(), NSRange{1, 3});
    ASSERT_TRUE(label->attributedText());
    const auto& runs = label->attributedText()->runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "北");
    EXPECT_EQ(runs[1].text, "京𝄞");
    EXPECT_EQ(runs[1].color, orv::UIColor::redColor());
    EXPECT_EQ(runs[2].text, "上海");
    // The text has six units, so a range of 100 from unit 4 is cut to the last two.
    setFont(*label, orv::UIFont::systemFontOfSize(9), NSRange{4, 100});
    EXPECT_EQ(label->attributedText()->string(), "北京𝄞上海");
    EXPECT_EQ(label->attributedText()->runs().back().font->pointSize, 9);
    EXPECT_EQ(label->attributedText()->runs().back().text, "上海");

    setVerticalAlignment(*label, 7);
    EXPECT_EQ(verticalAlignment(*label), 7);
    label->setFrame(orv::makeRect(0, 0, 200, 100));
    label->setText("上");
    // Measured while the alignment is still 7, which therefore places the text just as 0 does
    // further down; 1 moves it to the top.
    const double middle = label->textRectForBounds(label->bounds(), 1).origin.y;
    setVerticalAlignment(*label, 1);
    EXPECT_EQ(label->textRectForBounds(label->bounds(), 1).origin.y, 0);
    setVerticalAlignment(*label, 0);
    EXPECT_EQ(label->textRectForBounds(label->bounds(), 1).origin.y, middle);
    EXPECT_GT(middle, 0);

    // The second number is the smallest size allowed, kept as a ratio: 10 / 20 = 0.5. The baseline
    // argument is left out and comes out as 1.
    setFontSize(*label, 20, 10);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_DOUBLE_EQ(label->minimumScaleFactor(), 0.5);
    EXPECT_EQ(baselineAdjustment(*label), 1);
    setFontSize(*label, 0, 10, 0);  // a zero size must not divide by zero
    EXPECT_EQ(label->minimumScaleFactor(), 0);
    EXPECT_EQ(baselineAdjustment(*label), 0);
}

TEST(ViewAdditions, MarginsCornerRadiusAndNibs) {
    // The six flags map by position to the mask. Here the first, third and sixth give the left
    // margin, the right margin and the height; the call with a frame below shows the fourth and
    // fifth as the bottom margin and the width.
    auto view = initWithFrame(orv::makeRect(0, 0, 10, 10), true, false, true, false, false, true);
    EXPECT_EQ(view->autoresizingMask(), orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin |
                                            orv::UIViewAutoresizingFlexibleHeight);

    auto round = std::make_shared<orv::UIView>(orv::makeRect(10, 10, 40, 30));
    EXPECT_EQ(cornerRadius(*round), 0);
    // The layer works at twice the size and is shown at half: the bounds become 80 by 60 with a
    // layer radius of 10, while the frame stays 40 by 30 and the radius reads back as 10 / 2 = 5.
    // Code that places subviews by the bounds must expect the doubled numbers.
    setCornerRadius(*round, 5);
    EXPECT_EQ(cornerRadius(*round), 5);
    EXPECT_EQ(round->frame(), orv::makeRect(10, 10, 40, 30));  // the same size on screen
    EXPECT_EQ(round->bounds().size, (orv::Size{80, 60}));
    EXPECT_EQ(round->layer()->cornerRadius(), 10);
    EXPECT_TRUE(round->clipsToBounds());

    auto placed = initWithFrameX<orv::UILabel>(1, 2, 3, 4, false, false, false, true, true, false);
    EXPECT_EQ(placed->frame(), orv::makeRect(1, 2, 3, 4));
    EXPECT_EQ(placed->autoresizingMask(), orv::UIViewAutoresizingFlexibleBottomMargin | orv::UIViewAutoresizingFlexibleWidth);
    // Flags that are left out count as false, so the mask is empty.
    EXPECT_EQ(initWithFrameX(0, 0, 5, 6)->autoresizingMask(), orv::UIViewAutoresizingNone);
}

TEST(ViewAdditions, LoadedViewsShowTheApplicationFaceAtTheirDesignedSizes) {
    // Changes the system font for the whole process, not for one view: even the bold system font
    // now answers the default face without bold.
    installDefaultFont();
    EXPECT_EQ(orv::UIFont::boldSystemFontOfSize(15), (orv::UIFont{kDefaultFontName, 15, false}));
    // The builder returns the top-level objects of the nib, the cell first and then a loose label.
    // The type asked for decides which one comes back: a UILabel passes over the cell, since that
    // is a plain view, and a UIView takes it.
    registerNib("NibTestCell", [](const std::shared_ptr<orv::Object>&) {
        auto cell = std::make_shared<orv::UIView>();
        auto inner = std::make_shared<orv::UILabel>();
        inner->setFont(orv::UIFont::fontWithName("STHeitiSC-Medium", 13));
        cell->addSubview(inner);
        auto button = std::make_shared<orv::UIButton>();
        button->titleLabel()->setFont(orv::UIFont::fontWithName("Helvetica-Bold", 11));
        cell->addSubview(button);
        auto label = std::make_shared<orv::UILabel>();
        label->setFont(orv::UIFont::fontWithName("Helvetica", 21));
        return std::vector<std::shared_ptr<orv::Object>>{cell, label};
    });
    auto label = instanceWithNibName<orv::UILabel>("NibTestCell", nullptr);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->font(), (orv::UIFont{kDefaultFontName, 21, false}));
    auto cell = instanceWithNibName<orv::UIView>("NibTestCell", nullptr);
    ASSERT_TRUE(cell);
    // The casts are unchecked and rely on the order in which the builder added the subviews, label
    // first and button second. Nested labels and button titles get the new face too, keeping their
    // sizes 13 and 11.
    EXPECT_EQ(std::static_pointer_cast<orv::UILabel>(cell->subviews()[0])->font(), (orv::UIFont{kDefaultFontName, 13, false}));
    EXPECT_EQ(std::static_pointer_cast<orv::UIButton>(cell->subviews()[1])->titleLabel()->font(),
              (orv::UIFont{kDefaultFontName, 11, false}));
    // A name that was not registered gives null.
    EXPECT_FALSE(instanceWithNibName<orv::UILabel>("NoSuchNib", nullptr));
    orv::UIFont::replaceSystemFont("");
}

}  // namespace
