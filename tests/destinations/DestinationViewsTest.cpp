// The views of the destination screen and of a destination home page built as one long list:
// the weather strip, head, title and want-to-go toggle, module tiles, the guide-entry button,
// the chapter group view, the stretch head and switch bar, and the destination row.
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/JsonValue.h"

#include "destinations/DestinationsRegistration.h"
#include "destinations/VXRChapterGroupView.h"
#include "destinations/VXRCityLeadBtnView.h"
#include "destinations/VXRDestinationHeadViews.h"
#include "destinations/VXRDestinationModuleViews.h"
#include "destinations/VXRMDDCell.h"
#include "destinations/VXRMDDHomeViews.h"
#include "destinations/VXRWeatherView.h"
#include "guides/reader/VXRChapterItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRegistration.h"
#include "store/StoreRegistration.h"
#include "store/items/ContentItems.h"
#include "support/LoopTest.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"
#include "views/VXRUIStyleConfig.h"
#include "views/ViewsRegistration.h"

using namespace orv::destinations;
using orv::views::frameXAndWidth;
using orv::views::frameYAndHeight;

namespace {

class DestinationViews : public orv::test::LoopTest {
protected:
    void SetUp() override {
        orv_ui_registerAll();
        orv::store::orv_store_registerAll();
        orv::views::orv_views_registerAll();
        orv_destinations_registerAll();
        orv::RunLoop::main().setVirtualClock(true);
        finishedLoads_ = std::make_shared<int>(0);
        orv::views::setWebImageCompletedFilter(
            [count = finishedLoads_](const auto&, const std::string&, const orv::ErrorPtr&, orv::ImageCacheType, bool) {
                ++*count;
            });
    }
    void TearDown() override { orv::views::setWebImageCompletedFilter({}); }

    // Picture loads of image views end before the test does: none is left running at exit.
    bool waitForLoads(int count) {
        return spin([&] { return *finishedLoads_ >= count; });
    }
    std::shared_ptr<int> finishedLoads_;

    static std::shared_ptr<orv::store::WeatherItem> day(const orv::Json& json) {
        return orv::store::BaseItem::withDictionary<orv::store::WeatherItem>(json);
    }
    static std::shared_ptr<orv::store::WeatherItem> sunny() {
        return day({{"date", "2014-12-29"}, {"low", "-8"}, {"high", "2"}, {"desc", "晴"}, {"img", ""}});
    }
    static std::string imageName(const std::shared_ptr<orv::UIImageView>& view) {
        return view && view->image() ? view->image()->name() : "";
    }
    // A catalog whose top level has `n` chapters named 第1章 ...
    static std::shared_ptr<orv::guides::VXRChapterItemManager> catalog(size_t n) {
        orv::Json roots = orv::Json::array();
        for (size_t i = 1; i <= n; ++i)
            roots.push_back({{"title", "第" + std::to_string(i) + "章"},
                             {"pages", orv::Json::array({{{"title", "页"}, {"file", "p.html"}}})}});
        auto manager = std::make_shared<orv::guides::VXRChapterItemManager>();
        manager->loadJsonArr(&roots, "/tmp");
        return manager;
    }
};

TEST_F(DestinationViews, TheWeatherStripLaysItsDayOutAndTakesItsSize) {
    VXRWeatherView strip;
    strip.setWeatherItem(sunny());
    ASSERT_EQ(strip.subviews().size(), 5u);
    EXPECT_EQ(strip.subviews()[0], strip.weatherIcon());
    EXPECT_EQ(strip.subviews()[2], strip.temperatureLable2());
    EXPECT_EQ(strip.temperatureLable()->text(), "2℃");
    EXPECT_EQ(strip.temperatureLable2()->text(), "-8℃");
    EXPECT_EQ(strip.weatherIcon()->frame(), orv::makeRect(0, 0, 50, 45));
    EXPECT_EQ(strip.temperatureLable()->frame().origin.x, 55);
    EXPECT_DOUBLE_EQ(strip.temperatureLable()->center().y, 17);
    EXPECT_DOUBLE_EQ(strip.descriptionLabel()->frame().origin.y, frameYAndHeight(strip.temperatureLable()) - 2);
    const double x2 = std::max(frameXAndWidth(strip.temperatureLable()), frameXAndWidth(strip.descriptionLabel())) + 4;
    EXPECT_DOUBLE_EQ(strip.temperatureLable2()->frame().origin.x, x2);
    EXPECT_DOUBLE_EQ(strip.dateLabel()->center().y, strip.descriptionLabel()->center().y);
    EXPECT_EQ(strip.frame().size.height, 45);
    EXPECT_DOUBLE_EQ(strip.frame().size.width,
                     std::max(frameXAndWidth(strip.temperatureLable2()), frameXAndWidth(strip.dateLabel())));
    EXPECT_EQ(strip.weatherIcon()->image()->name(), "weathericon_none.png") << "the placeholder while nothing loads";

    // Filled again: one set of parts, the second day's; a day with only a description still shows.
    strip.setWeatherItem(day({{"desc", "小雪"}}));
    ASSERT_EQ(strip.subviews().size(), 5u);
    EXPECT_EQ(strip.temperatureLable()->text(), "℃");
    EXPECT_EQ(strip.descriptionLabel()->text(), "小雪");
    EXPECT_EQ(strip.frame().size.height, 45);
    // An empty day changes nothing.
    strip.setWeatherItem(day(orv::Json::object()));
    EXPECT_EQ(strip.descriptionLabel()->text(), "小雪");

    for (auto [type, name] : std::initializer_list<std::pair<int64_t, const char*>>{
             {1, "weathericon_sunny"}, {8, "weathericon_snow&rain"}, {10, "weathericon_partlycloudysun"},
             {11, "weathericon_none"}, {0, "weathericon_none"}, {12, "weathericon_none"}, {-3, "weathericon_none"}}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(VXRWeatherView::typeToImageName(type), name);
    }
}

TEST_F(DestinationViews, TheHeadFadesTheStripInAtItsBottomLeft) {
    auto head = std::make_shared<VXRDestinationHeadView>(orv::makeRect(0, 0, 320, 180));
    head->setWeatherItem(nullptr);
    EXPECT_EQ(head->weatherView()->alpha(), 0);
    for (int round = 0; round < 2; ++round) {
        head->setWeatherItem(sunny());
        settle();
        EXPECT_EQ(orv::views::leftBottom(head->weatherView()), (orv::Point{10, 170}));
        EXPECT_EQ(head->weatherView()->alpha(), 1);
    }
}

TEST_F(DestinationViews, TheTitleShowsTheCountOnlyWhenThereIsOne) {
    VXRDestinationTitleView title(orv::makeRect(0, 0, 256, 74));
    struct Row {
        const char* number;
        bool shown;
    };
    for (const Row& row : {Row{"2065", true}, Row{"0", false}, Row{"", false}, Row{"1", true}}) {
        SCOPED_TRACE(row.number);
        title.setTitle("北京", "中国，一个很长很长很长的上级目的地名字", row.number);
        EXPECT_DOUBLE_EQ(title.subTitleLable()->frame().origin.x, frameXAndWidth(title.titleLable()) + 4);
        EXPECT_DOUBLE_EQ(frameYAndHeight(title.subTitleLable()), frameYAndHeight(title.titleLable()));
        EXPECT_GT(title.subTitleLable()->frame().size.width, 200) << "the subtitle is neither wrapped nor cut";
        EXPECT_EQ(title.numberLable()->isHidden(), !row.shown);
        EXPECT_EQ(title.numberTextLable()->text(), row.shown ? VXRDestinationTitleView::kWantGoText : "");
        if (row.shown) {
            EXPECT_EQ(title.number(), row.number);
            EXPECT_DOUBLE_EQ(title.numberTextLable()->frame().origin.x, frameXAndWidth(title.numberLable()) + 4);
        }
    }
}

TEST_F(DestinationViews, TheToggleShowsBusyThenItsStyle) {
    auto toggle = std::make_shared<VXRDestinationTitleViewButton>(orv::makeRect(0, 0, 64, 74));
    EXPECT_EQ(toggle->titleLabel()->text(), "我想去");
    toggle->setStyle(VXRDestinationTitleViewButton::Busy);
    EXPECT_TRUE(orv::views::loadingView(*toggle));
    EXPECT_TRUE(toggle->imageView()->isHidden());
    EXPECT_TRUE(toggle->titleLabel()->isHidden());
    toggle->setStyle(VXRDestinationTitleViewButton::NotWanted);
    EXPECT_FALSE(orv::views::loadingView(*toggle));
    EXPECT_FALSE(toggle->imageView()->isHidden());
    EXPECT_FALSE(toggle->titleLabel()->isHidden());
    EXPECT_EQ(toggle->titleLabel()->textColor(), orv::UIColor::colorWithRGB(0x3CC7AE));
    toggle->setStyle(VXRDestinationTitleViewButton::Wanted);
    EXPECT_EQ(toggle->titleLabel()->textColor(), orv::UIColor::colorWithIntRed(238, 104, 99, 1));
    EXPECT_EQ(toggle->titleLabel()->text(), "我想去");
}

TEST_F(DestinationViews, AModuleTileLinesItsNumberAndSubtitleUp) {
    auto tile = std::make_shared<VXRDestinationCatalogView>(orv::makeRect(0, 0, 160, 61));
    tile->setTitle("景点", "共", "28个景点", "http://127.0.0.1:1/icon.png");
    EXPECT_EQ(orv::views::leftTop(tile->numberLabel()), (orv::Point{26, 34}));
    EXPECT_DOUBLE_EQ(tile->subTitleLabel()->frame().origin.x, frameXAndWidth(tile->numberLabel()) + 3);
    EXPECT_EQ(tile->subTitleLabel()->frame().origin.y, 36);
    ASSERT_TRUE(tile->icon());
    EXPECT_DOUBLE_EQ(tile->icon()->frame().origin.x, frameXAndWidth(tile->titleLabel()) + 4);
    EXPECT_TRUE(waitForLoads(1));

    // Without a number the subtitle starts under the title; a long one is cut 10 short of the edge.
    tile->setTitle("行程推荐", "", std::string(40, 'x'), "");
    EXPECT_EQ(tile->subTitleLabel()->frame().origin.x, 26);
    EXPECT_DOUBLE_EQ(frameXAndWidth(tile->subTitleLabel()), 160 - 10 + 26 - frameXAndWidth(tile->numberLabel()) - 3);
    EXPECT_FALSE(tile->icon()) << "no URL drops the icon";
    EXPECT_EQ(tile->subviews().size(), 3u);
}

TEST_F(DestinationViews, TheSubDestinationTileCutsItsCaptionAndKeepsItsPlaceholder) {
    auto tile = std::make_shared<VXRDestinationMddView>(orv::makeRect(0, 0, 98, 98));
    tile->setTitle("一个非常非常非常长的目的地名字");
    EXPECT_LE(frameXAndWidth(tile->label()), 98 + 1e-9);
    EXPECT_EQ(orv::views::leftBottom(tile->label()), (orv::Point{12, 86}));
    // A picture that cannot load: the placeholder stays and the shadow comes back.
    tile->setImageUrl("http://127.0.0.1:1/missing.jpg");
    EXPECT_TRUE(tile->shadow()->isHidden());
    ASSERT_TRUE(spin([&] { return !tile->shadow()->isHidden(); }));
    EXPECT_EQ(imageName(tile->imageView()), "default_image");

    auto poi = std::make_shared<VXRDestinationHotPoiView>(orv::makeRect(0, 0, 300, 110));
    poi->setTitle("北京必去景点");
    EXPECT_EQ(poi->titleLabel()->center(), (orv::Point{150, 85}));
}

// Offline after the picture cache was emptied: a hot-place tile keeps its caption and shows our
// own icon of a place kind we know; a name of the service's own gets no picture.
TEST_F(DestinationViews, AHotPlaceWithoutItsPictureShowsItsNameAndOurIconOfItsKind) {
    const struct {
        const char* title;
        const char* url;
        const char* icon;
    } cases[] = {
        {"景点", "http://127.0.0.1:1/poi_sight.png", "icon_view"},
        {"购物", "http://127.0.0.1:1/poi_shopping.png", "icon_shopping"},
        {"北京必去景点", "http://127.0.0.1:1/poi.png", ""},
        {"美食", "", "icon_food"},
    };
    int loads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto tile = std::make_shared<VXRDestinationHotPoiView>(orv::makeRect(0, 0, 75, 110));
        // In the screen's order: the picture, then the caption.
        tile->setImageUrl(c.url);
        tile->setTitle(c.title);
        if (*c.url) {
            ASSERT_TRUE(waitForLoads(++loads));
        }
        EXPECT_EQ(imageName(tile->imageView()), c.icon);
        EXPECT_EQ(tile->titleLabel()->text(), c.title);
        EXPECT_FALSE(tile->titleLabel()->isHidden());
    }
}

TEST_F(DestinationViews, TheHotPlacesTitleLineHasItsStarTextAndLineOnItsMiddle) {
    auto title = std::make_shared<VXRDestinationHotPoiTitleView>(orv::makeRect(0, 0, 320, 13));
    EXPECT_EQ(imageName(title->star()), "destination_star");
    EXPECT_EQ(title->star()->center(), (orv::Point{25, 6.5}));
    EXPECT_GT(title->star()->frame().size.width, 0);
    const auto& label = title->label();
    EXPECT_EQ(label->text(), "分类指南");
    EXPECT_EQ(label->font().pointSize, 12);
    EXPECT_EQ(label->textColor(), orv::UIColor::colorWithRGB(0xA4A4A4));
    EXPECT_EQ(label->frame().origin.x, 40);
    EXPECT_EQ(orv::views::centerY(label), 6.5);
    EXPECT_GT(label->frame().size.width, 0);
    EXPECT_EQ(imageName(title->line()), "line_bg");
    const double lineX = frameXAndWidth(label) + 6;
    EXPECT_EQ(title->line()->frame(), orv::makeRect(lineX, 6.5, 320 - lineX, 1));
    // A wider and taller view keeps the star and the text on its middle and the line to its
    // right edge.
    title->setFrame(orv::makeRect(0, 0, 375, 33));
    EXPECT_EQ(title->star()->center(), (orv::Point{25, 16.5}));
    EXPECT_EQ(orv::views::centerY(label), 16.5);
    EXPECT_EQ(title->line()->frame().origin.x, lineX);
    EXPECT_EQ(title->line()->frame().size.width, 375 - lineX);
}

TEST_F(DestinationViews, AGuideEntryPicksItsIconByItsExactTitleUnlessItHasAURL) {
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

class RecordingGroupDelegate : public VXRChapterGroupViewDelegate {
public:
    void VXRChapterGroupViewDidClickIndex(VXRChapterGroupView&, uint64_t index) override { clicked.push_back(index); }
    void VXRChapterGroupViewDidClickRefresh(VXRChapterGroupView&) override { ++refreshes; }
    std::vector<uint64_t> clicked;
    int refreshes = 0;
};

TEST_F(DestinationViews, TheChapterGroupGrowsWithItsEntriesAndTheLogoMargin) {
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
TEST_F(DestinationViews, TheCatalogLineSizesItsRibbonToItsTitleAndDimsWhilePressed) {
    auto chapter = [](const std::string& title) {
        auto item = std::make_shared<orv::guides::VXRChapterItem>();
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

TEST_F(DestinationViews, TheStretchHeadFadesOnAPullAndHidesItsBackButtonNearTheTop) {
    auto head = std::make_shared<VXRMDDHomeHeadView>(orv::makeRect(0, 0, 320, 300));
    head->setStretchTop(-15);
    EXPECT_DOUBLE_EQ(head->maskTopPanel()->alpha(), 0.5);
    EXPECT_EQ(head->imageView()->frame(), orv::makeRect(0, -15, 320, 315));
    head->setStretchTop(-30);
    EXPECT_EQ(head->maskTopPanel()->alpha(), 0);
    EXPECT_EQ(head->maskBottomPanel()->alpha(), 0);
    head->setStretchTop(-45);
    EXPECT_EQ(head->maskBottomPanel()->alpha(), 0);

    head->setStretchTop(100);
    EXPECT_EQ(head->backBtn()->frame().origin.y, 100) << "kept at the visible top";
    EXPECT_EQ(head->imageView()->frame(), orv::makeRect(0, 0, 320, 300));
    head->setStretchTop(240);
    EXPECT_EQ(head->backBtn()->frame().origin.y, 300) << "less than 65 points left: away";
    EXPECT_GT(orv::UIView::runningAnimationCount(), 0u);
    settle();
    head->setStretchTop(200);
    EXPECT_EQ(head->backBtn()->frame().origin.y, 200);

    // Only the first day counts, and only with both temperatures.
    head->setWeatherItem(day({{"high", "2"}, {"low", " "}, {"desc", "晴"}}));
    EXPECT_FALSE(head->weatherView());
    head->setWeatherItem(sunny());
    EXPECT_FALSE(head->weatherView());

    auto second = std::make_shared<VXRMDDHomeHeadView>(orv::makeRect(0, 0, 320, 300));
    second->setWeatherItem(sunny());
    ASSERT_TRUE(second->weatherView());
    EXPECT_DOUBLE_EQ(frameXAndWidth(second->weatherView()), 315);
    EXPECT_EQ(second->weatherView()->frame().origin.y, 24);
    EXPECT_TRUE(second->weatherView()->layer()->animationForKey("position"));
}

class RecordingSwitchDelegate : public VXRMDDHomeSwitchViewDelegate {
public:
    void VXRMDDHomeSwitchViewWillSelectIndex(VXRMDDHomeSwitchView&, uint64_t i) override {
        calls.push_back("will" + std::to_string(i));
    }
    void VXRMDDHomeSwitchViewDidSelectIndex(VXRMDDHomeSwitchView&, uint64_t i) override {
        calls.push_back("did" + std::to_string(i));
    }
    std::vector<std::string> calls;
};

TEST_F(DestinationViews, TheSwitchBarSharesItsWidthAmongTheShownTitles) {
    auto bar = std::make_shared<VXRMDDHomeSwitchView>(orv::makeRect(0, 0, 320, 44),
                                                      std::vector<std::string>{"概况", "景点", "攻略", "游记"});
    auto widths = [&] {
        std::vector<double> out;
        for (const auto& title : bar->titleViews()) out.push_back(title->frame().size.width);
        return out;
    };
    EXPECT_EQ(widths(), (std::vector<double>{81, 81, 81, 81}));
    EXPECT_EQ(bar->titleViews()[0]->currentTitleColor(), orv::UIColor::colorWithRGB(0xF39C11));
    bar->setHiddenIndex({1, 7});
    settle();
    EXPECT_EQ(bar->hiddenIndex(), (std::set<uint64_t>{1}));
    EXPECT_EQ(widths(), (std::vector<double>{107, 0, 107, 107}));

    bar->setShowBackAndTop(true, false);
    bar->setHiddenIndex({1, 2, 3});
    settle();
    EXPECT_EQ(widths(), (std::vector<double>{320 - 88, 0, 0, 0}));
    EXPECT_EQ(bar->topBtn()->frame().origin.x, 320 - 44);
    EXPECT_EQ(bar->backBtn()->center().y, 22);

    auto delegate = std::make_shared<RecordingSwitchDelegate>();
    bar->setDelegate(delegate);
    bar->setHiddenIndex({});
    settle();
    bar->titleViews()[0]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(orv::UIView::runningAnimationCount(), 0u) << "the selected title again lays nothing out";
    bar->click(2);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will0", "did0", "will2", "did2"}));
    settle();
    EXPECT_EQ(widths(), (std::vector<double>{58, 58, 58, 58}));
    EXPECT_EQ(bar->titleViews()[2]->currentTitleColor(), orv::UIColor::colorWithRGB(0xF39C11));
    EXPECT_EQ(bar->titleViews()[0]->currentTitleColor(), orv::UIColor::colorWithRGB(0x606060));
}

TEST_F(DestinationViews, TheDestinationRowLightsItsPanelOnlyWhileTouched) {
    auto cell = orv::views::instanceWithNibName<VXRMDDCell>("VXRMDDCell", nullptr);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->bgContaintView());
    ASSERT_TRUE(cell->mddNameLabel());
    ASSERT_TRUE(cell->bookNumLabel());
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    cell->setHighlighted(true);
    EXPECT_EQ(cell->bgContaintView()->backgroundColor(), *style.colorHighlighted());
    cell->setHighlighted(false);
    EXPECT_EQ(cell->bgContaintView()->backgroundColor(), orv::UIColor::clearColor());
    cell->setSelected(true);
    EXPECT_EQ(cell->bgContaintView()->backgroundColor(), *style.colorHighlighted());
    cell->setSelected(false);
    EXPECT_EQ(cell->bgContaintView()->backgroundColor(), *style.colorF3F3F3());
}

}  // namespace
