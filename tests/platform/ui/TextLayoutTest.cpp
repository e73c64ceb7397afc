// Text is measured with the one pinned font, so the numbers below are the same on every
// machine; a change in them means the font set-up (or the measuring) changed.
#include <gtest/gtest.h>

#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TextBreaks.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UILabel.h"

using namespace orv;

namespace {
// Four lines at 15 points in a 200-point box.
const std::string kBeijing =
    "北京是中华人民共和国的首都，也是全国的政治、文化和国际交往中心。故宫、天坛和长城都在这里。";
}  // namespace

TEST(TextLayoutTest, HeightGrowsWithTheLineLimit) {
    const UIFont font = UIFont::systemFontOfSize(15);
    struct Case {
        int32_t lines;
        double height;
        int32_t kept;
        bool truncated;
    } cases[] = {{1, 18, 1, true}, {2, 36, 2, true}, {3, 53, 3, true}, {4, 71, 4, false}, {0, 71, 4, false}};
    double previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TextMeasurement m = TextLayout::measure(kBeijing, font, 200, c.lines);
        EXPECT_EQ(m.size.height, c.height);
        EXPECT_EQ(m.lineCount, c.kept);
        EXPECT_EQ(m.truncated, c.truncated);
        EXPECT_LE(m.size.width, 200);
        EXPECT_GE(m.size.height, previous);
        previous = m.size.height;
    }
    EXPECT_NEAR(font.lineHeight(), 17.585, 0.001);
}

TEST(TextLayoutTest, HeightLimitKeepsWholeLines) {
    const UIFont font = UIFont::systemFontOfSize(15);
    // 40 points hold two lines (36) but not three (53).
    EXPECT_EQ(TextLayout::sizeWithFont(kBeijing, font, Size{200, 40}).height, 36);
    // A box lower than one line still keeps the first line.
    EXPECT_EQ(TextLayout::sizeWithFont(kBeijing, font, Size{200, 5}).height, 18);
    EXPECT_EQ(TextLayout::sizeWithFont(kBeijing, font, Size{200, 0}).height, 71);
}

TEST(TextLayoutTest, FixedSizesOfShortTexts) {
    EXPECT_EQ(TextLayout::measure("下拉刷新", UIFont::systemFontOfSize(12), 0).size, (Size{48, 15}));
    EXPECT_EQ(TextLayout::measure("Hello", UIFont::systemFontOfSize(17), 0).size, (Size{40, 20}));
    EXPECT_EQ(TextLayout::measure("", UIFont::systemFontOfSize(17), 0).size, (Size{0, 0}));
    // Any family name maps onto the pinned font.
    EXPECT_EQ(TextLayout::measure("Hello", UIFont::fontWithName("Georgia", 17), 0).size, (Size{40, 20}));
    // Explicit line breaks make lines without a width.
    EXPECT_EQ(TextLayout::measure("a\nb\nc", UIFont::systemFontOfSize(15), 0).lineCount, 3);
}

// Where lines break: between Chinese characters but never before closing punctuation, after
// spaces (a final space takes no room on its line, nor at the text's end), never inside a
// number with its signs; a word wider than the line is cut between letters with a hyphen.
TEST(TextLayoutTest, LinesBreakWhereTheTextAllows) {
    struct Case {
        const char* text;
        double size, width;
        int32_t lines;
        double widest;
    };
    const Case cases[] = {
        {"北京，上海。", 15, 45, 2, 45},
        {"北京，上海。", 15, 30, 4, 30},            // "，" stays with "京", so "北" goes alone
        {"Hello world", 15, 40, 2, 39},            // "Hello " fits: its space takes no room
        {"Hello world", 15, 36, 3, 35},            // "world" is cut: "worl-", "d"
        {"Error excluding ", 13, 90, 1, 93},       // the text's last space hangs past the width
        {"cannot write \n机+酒", 20, 50, 6, 50},   // a hard break keeps its line's space
        {"%f米的误差:%f%%，%f%%", 12, 120, 2, 111},
        {"当前为2G/3G网络，是否暂停所有正在进行的下载？", 11, 60, 5, 58},
        {"10065&title=北京", 11, 60, 2, 58},       // no hyphen before a sign
        {"1234567890123", 15, 30, 5, 25},          // digits are cut without a hyphen
        {"ml", 20, 20, 1, 24},                     // "m-" would be wider than the whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        const TextMeasurement m = TextLayout::measure(c.text, UIFont::systemFontOfSize(c.size), c.width);
        EXPECT_EQ(m.lineCount, c.lines);
        EXPECT_EQ(m.size.width, c.widest);
    }
}

// A text wider in all than 2^31 units of 1/1024 point (2.1 million points) still wraps.
TEST(TextLayoutTest, ATextWiderThanThirtyTwoBitsOfUnitsStillWraps) {
    std::string text;
    for (int i = 0; i < 11000; ++i) text += "故";
    const TextMeasurement m = TextLayout::measure(text, UIFont::systemFontOfSize(200), 1000);
    EXPECT_EQ(m.lineCount, 2200);
    EXPECT_EQ(m.size.width, 1000);
}

// A long paragraph (a link of 20,000 characters) is broken into lines with work that grows
// with its length, not with its square: each place between characters is weighed a few times,
// whether the paragraph has no place to break (letters, digits), places far apart, or many.
TEST(TextLayoutTest, WrappingALongParagraphWeighsEachPlaceAFewTimes) {
    const auto repeated = [](const std::string& unit, size_t length) {
        std::string text = "http://127.0.0.1:18741/";
        while (text.size() < length) text += unit;
        return text;
    };
    constexpr size_t kLength = 20000;
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"letters", repeated("a", kLength)},
        {"digits", repeated("7", kLength)},
        {"a path of numbers", repeated("12.5/", kLength)},
        {"words", repeated("abcdefghijklmnopqrstuvwxyz0123456789 ", kLength)},
        {"ideographs and letters", repeated("北京abc", kLength)},
    };
    const UIFont font = UIFont::systemFontOfSize(13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t lines : {0, 2}) {
            const uint64_t weighed = TextLayout::placesWeighed(), read = numberClassesRead();
            const TextMeasurement m = TextLayout::measure(c.text, font, 300, lines);
            EXPECT_EQ(m.truncated, lines > 0);
            EXPECT_LE(m.size.width, 300);
            EXPECT_LE(TextLayout::placesWeighed() - weighed, 4 * c.text.size()) << "places weighed";
            EXPECT_LE(numberClassesRead() - read, 2 * c.text.size()) << "classes read for numbers";
        }
    }
}

// The bold font is the regular one emboldened: the same advances, more ink.
TEST(TextLayoutTest, BoldTextIsEmboldenedAtTheSameWidth) {
    const UIFont regular = UIFont::systemFontOfSize(18), bold = UIFont::boldSystemFontOfSize(18);
    EXPECT_EQ(TextLayout::measure("故宫 Palace", bold, 0).size, TextLayout::measure("故宫 Palace", regular, 0).size);
    auto ink = [](const UIFont& font) {
        UILabel label(Rect{});
        label.setFont(font);
        label.setTextColor(UIColor::blackColor());
        label.setText("故宫 Palace");
        label.sizeToFit();
        auto picture = renderView(label, 1);
        long sum = 0;
        for (int y = 0; picture && y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) sum += RenderedImage::alphaOf(picture->pixel(x, y));
        return sum;
    };
    const long regularInk = ink(regular);
    EXPECT_GT(regularInk, 0);
    EXPECT_GT(ink(bold), regularInk * 5 / 4);
}

TEST(TextLayoutTest, LargerRunsMakeTallerLines) {
    AttributedString plain("价格 ¥120 起");
    AttributedString mixed;
    mixed.append("价格 ").append("¥120", UIFont::boldSystemFontOfSize(24)).append(" 起");
    const UIFont base = UIFont::systemFontOfSize(12);
    Size a = TextLayout::measure(plain, base, 0).size;
    Size b = TextLayout::measure(mixed, base, 0).size;
    EXPECT_EQ(mixed.string(), plain.string());
    EXPECT_GT(b.height, a.height);
    EXPECT_GT(b.width, a.width);
}

TEST(UILabelTest, SizeThatFitsFollowsNumberOfLines) {
    UILabel label(makeRect(0, 0, 200, 20));
    label.setFont(UIFont::systemFontOfSize(15));
    label.setText(kBeijing);
    // One line: the whole text on a line, whatever the width offered.
    Size one = label.sizeThatFits(Size{200, 0});
    EXPECT_GT(one.width, 600);
    EXPECT_EQ(one.height, 18);
    label.setNumberOfLines(0);
    EXPECT_EQ(label.sizeThatFits(Size{200, 0}).height, 71);
    label.setNumberOfLines(2);
    EXPECT_EQ(label.sizeThatFits(Size{200, 0}).height, 36);
    label.sizeToFit();
    EXPECT_EQ(label.frame().size.height, 36);
    EXPECT_EQ(label.frame().origin, (Point{0, 0}));

    label.setText("");
    EXPECT_EQ(label.sizeThatFits(Size{200, 0}), (Size{0, 0}));
}

TEST(UILabelTest, ShrinksToFitOneLine) {
    UILabel label(makeRect(0, 0, 100, 30));
    label.setFont(UIFont::systemFontOfSize(17));
    label.setText("Hello World Again");
    EXPECT_EQ(label.displayedFont().pointSize, 17);  // shrinking is off
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumFontSize(8);
    UIFont shrunk = label.displayedFont();
    EXPECT_LT(shrunk.pointSize, 17);
    EXPECT_GE(shrunk.pointSize, 8);
    EXPECT_LE(TextLayout::measure(label.text(), shrunk, 0).size.width, 100);
    EXPECT_GT(TextLayout::measure(label.text(), shrunk.fontWithSize(shrunk.pointSize + 0.5), 0).size.width, 100);
    // Never below the minimum, even when the text still does not fit.
    label.setMinimumFontSize(16);
    EXPECT_EQ(label.displayedFont().pointSize, 16);
    // A short text keeps its font.
    label.setText("Hi");
    EXPECT_EQ(label.displayedFont().pointSize, 17);
}

TEST(UILabelTest, TextRectFollowsAlignment) {
    UILabel label(makeRect(0, 0, 200, 40));
    label.setFont(UIFont::systemFontOfSize(17));
    label.setText("Hello");  // 40 x 20
    Rect left = label.textRectForBounds(label.bounds(), 1);
    EXPECT_EQ(left, makeRect(0, 10, 40, 20));
    label.setTextAlignment(NSTextAlignment::Center);
    EXPECT_EQ(label.textRectForBounds(label.bounds(), 1).origin.x, 80);
    label.setTextAlignment(NSTextAlignment::Right);
    EXPECT_EQ(label.textRectForBounds(label.bounds(), 1).origin.x, 160);
}

// The pinned font's own "℃" is a blank glyph: a temperature must still show its unit, as ink
// where the unit stands, at the width it was measured with.
TEST(UILabelTest, DegreeSignsShowInk) {
    struct Row {
        const char* text;
        const char* unit;
    };
    for (const Row& row : {Row{"2℃", "℃"}, Row{"-8℃", "℃"}, Row{"36℉", "℉"}}) {
        SCOPED_TRACE(row.text);
        UILabel label(Rect{});
        label.setFont(UIFont::systemFontOfSize(18));
        label.setTextColor(UIColor::blackColor());
        label.setText(row.text);
        label.sizeToFit();
        const double unitWidth = TextLayout::measure(row.unit, label.font(), 0, 1).size.width;
        auto picture = renderView(label, 1);
        ASSERT_TRUE(picture);
        // The unit's columns, at the right end of the label.
        int inked = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = picture->width - static_cast<int>(unitWidth); x < picture->width; ++x)
                inked += RenderedImage::alphaOf(picture->pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << "the unit is not drawn";
    }
}
