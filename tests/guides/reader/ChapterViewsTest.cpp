// The views of a guide's catalog: the category button with its icon by title, the chapter
// group (a grid of category buttons or numbered lines, with its spinner, refresh button and
// logo) and the catalog line.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "guides/GuidesRegistration.h"
#include "guides/reader/VXRChapterGroupView.h"
#include "guides/reader/VXRChapterItem.h"
#include "guides/reader/VXRCityLeadBtnView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"
#include "views/PictureViewsTest.h"

using namespace orv::guides;

namespace {

class ChapterViews : public viewstest::PictureViewsTest {
protected:
    void SetUp() override {
        PictureViewsTest::SetUp();
        orv_guides_registerAll();
    }

    // A catalog whose top level has `n` chapters named 第1章 ...
    static std::shared_ptr<VXRChapterItemManager> catalog(size_t n) {
        orv::Json roots = orv::Json::array();
        for (size_t i = 1; i <= n; ++i)
            roots.push_back({{"title", "第" + std::to_string(i) + "章"},
                             {"pages", orv::Json::array({{{"title", "页"}, {"file", "p.html"}}})}});
        auto manager = std::make_shared<VXRChapterItemManager>();
        manager->loadJsonArr(&roots, "/tmp");
        return manager;
    }
};

TEST_F(ChapterViews, AGuideEntryPicksItsIconByItsExactTitleUnlessItHasAURL) {
    auto button = std::make_shared<VXRCityLeadBtnView>(orv::makeRect(0, 0, 70, 70));
    for (auto [title, icon] : std::initializer_list<std::pair<const char*, const char*>>{
             {"概况", "icon_overview"},
             {"外部交通", "icon_traffic_neibu"},
             {"内部交通", "icon_traffic_waibu"},
             {"游记", "icon_youji"},
             {" 概况 ", "icon_default"},
             {"签证", "icon_default"}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(VXRCityLeadBtnView::iconNameForTitle(title), icon);
    }
    button->setTitle("概况", "");
    auto icon = button->chapterIcon();
    auto label = button->chapterTitle();
    EXPECT_EQ(icon->frame(), orv::makeRect(23, 13, 24, 25));
    EXPECT_EQ(label->frame(), orv::makeRect(0, 45, 70, 16));
    // An icon URL never consults the table; the same icon view and label serve again.
    button->setTitle("地图", "http://127.0.0.1:1/map.png");
    EXPECT_EQ(button->chapterIcon(), icon);
    EXPECT_EQ(button->chapterTitle(), label);
    EXPECT_NE(imageName(icon), "icon_map");
    EXPECT_EQ(label->text(), "地图");
    button->setHighlighted(true);
    EXPECT_EQ(button->alpha(), 0.5);
    button->setHighlighted(false);
    EXPECT_EQ(button->alpha(), 1.0);
    EXPECT_TRUE(waitForLoads(1));
}

// The frame keeps its corners and its one-point line at any size of the button: it stretches
// at its middle rather than scaling. A button three times as wide as the picture: the line at
// each side, and clear just inside it.
TEST_F(ChapterViews, AGuideEntrysFrameStretchesAtItsMiddleKeepingItsLine) {
    auto button = std::make_shared<VXRCityLeadBtnView>(orv::makeRect(0, 0, 210, 70));
    auto drawn = orv::renderView(*button, 2);
    ASSERT_TRUE(drawn);
    const int32_t middle = drawn->height / 2;
    for (int32_t x : {0, drawn->width - 1}) EXPECT_GT(orv::RenderedImage::alphaOf(drawn->pixel(x, middle)), 0) << x;
    for (int32_t x : {4, drawn->width - 5}) EXPECT_EQ(orv::RenderedImage::alphaOf(drawn->pixel(x, middle)), 0) << x;
}

class RecordingGroupDelegate : public VXRChapterGroupViewDelegate {
public:
    void VXRChapterGroupViewDidClickIndex(VXRChapterGroupView&, uint64_t index) override { clicked.push_back(index); }
    void VXRChapterGroupViewDidClickRefresh(VXRChapterGroupView&) override { ++refreshes; }
    std::vector<uint64_t> clicked;
    int refreshes = 0;
};

TEST_F(ChapterViews, TheChapterGroupGrowsWithItsEntriesAndTheLogoMargin) {
    auto delegate = std::make_shared<RecordingGroupDelegate>();
    auto group = std::make_shared<VXRChapterGroupView>(orv::makeRect(0, 0, 320, 100));
    group->setDelegate(delegate);
    group->setLoading();
    ASSERT_TRUE(group->loadingView());
    EXPECT_EQ(group->loadingView()->frame().size, (orv::Size{12, 12}));
    group->setError();
    EXPECT_FALSE(group->loadingView());
    ASSERT_TRUE(group->errorBtn());
    group->errorBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(delegate->refreshes, 1);

    // Nine grid entries: three rows of four, 242 high, then 16 for the logo.
    group->setChapter(catalog(9), true);
    EXPECT_FALSE(group->errorBtn());
    ASSERT_EQ(group->itemViews().size(), 9u);
    EXPECT_EQ(group->frame().size.height, 258);
    EXPECT_EQ(group->baseHeight(), 258);
    EXPECT_EQ(group->itemViews()[5]->frame(), orv::makeRect(86, 86, 70, 70));
    // Entries shown: neither the spinner nor the refresh button comes back.
    group->setLoading();
    group->setError();
    EXPECT_FALSE(group->loadingView());
    EXPECT_FALSE(group->errorBtn());

    // The same style again reuses the buttons; the other style drops them all.
    const auto first = group->itemViews()[0];
    group->setChapter(catalog(9), true);
    EXPECT_EQ(group->itemViews()[0], first);
    group->setChapter(catalog(5), false);
    ASSERT_EQ(group->itemViews().size(), 5u);
    EXPECT_NE(group->itemViews()[0], first);
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(group->frame().size.height, 284) << "five lines: 52 x 5 + 8 = 268, then 16";
    auto line = std::dynamic_pointer_cast<VXRCityLeadLineBtnView>(group->itemViews()[4]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->frame(), orv::makeRect(8, 216, 304, 44));
    EXPECT_EQ(line->pIndexView()->text(), "5");

    // The logo shows only once the view is stretched by more than the logo's height.
    ASSERT_TRUE(group->logoView());
    EXPECT_TRUE(group->logoView()->isHidden());
    const double logo = group->logoView()->frame().size.height;
    orv::views::setFrameHeight(group, 284 + logo + 1);
    EXPECT_FALSE(group->logoView()->isHidden());

    // A tap reaches the delegate with the entry's index; an entry no longer in the catalog does not.
    group->itemViews()[2]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    const auto stale = line->item();
    group->setChapter(catalog(5), false);
    group->clickItem(stale);
    EXPECT_EQ(delegate->clicked, (std::vector<uint64_t>{2}));
}

// A line of the catalog: the title on a ribbon sized to it, over the grey panel; a title that
// does not fit drops to 13 points and wraps, never taller than the button; the number in white
// near the right end; the button dims while pressed. A button shown again for a short title
// after a long one is back to one line at 15 points.
TEST_F(ChapterViews, TheCatalogLineSizesItsRibbonToItsTitleAndDimsWhilePressed) {
    auto chapter = [](const std::string& title) {
        auto item = std::make_shared<VXRChapterItem>();
        item->title = title;
        return item;
    };
    auto line = std::make_shared<VXRCityLeadLineBtnView>(orv::makeRect(8, 8, 304, 44), chapter("交通"), 3);
    EXPECT_EQ(line->backgroundColor(), orv::UIColor::colorWithRGB(0xE6E6E6));
    const double room = 304 - 94;
    struct Case {
        std::string title;
        double size;
        bool wraps;
    };
    const std::string longTitle = "北京的胡同、四合院与老字号：一条从前门到什刹海的慢行路线";
    for (const Case& c : {Case{"交通", 15, false}, Case{longTitle, 13, true}, Case{longTitle + longTitle + longTitle, 13, true},
                          Case{"住宿", 15, false}}) {
        SCOPED_TRACE(c.title);
        line->updateItem(chapter(c.title), 12);
        const auto& title = line->pTitleView();
        const orv::Rect t = title->frame();
        EXPECT_EQ(title->font().pointSize, c.size);
        EXPECT_EQ(title->numberOfLines(), c.wraps ? 0 : 1);
        EXPECT_EQ(t.origin.x, 23);
        EXPECT_LE(t.size.height, 44);
        EXPECT_DOUBLE_EQ(t.origin.y + t.size.height / 2, 22);
        if (c.wraps) {
            EXPECT_LE(t.size.width, room);
            EXPECT_GT(t.size.height, 20) << "more than one line";
        }
        EXPECT_EQ(line->pImageView()->frame(), orv::makeRect(0, 0, t.size.width + 56, 44));
    }
    const auto& number = line->pIndexView();
    EXPECT_EQ(number->text(), "12");
    EXPECT_EQ(number->textColor(), orv::UIColor::whiteColor());
    EXPECT_EQ(number->font().pointSize, 15);
    EXPECT_GT(number->frame().size.width, 0);
    EXPECT_DOUBLE_EQ(number->center().x, 304 - 10 - number->frame().size.width);
    EXPECT_DOUBLE_EQ(number->center().y, 22);

    line->setHighlighted(true);
    EXPECT_EQ(line->alpha(), 0.5);
    line->setHighlighted(false);
    EXPECT_EQ(line->alpha(), 1.0);
}

}  // namespace
