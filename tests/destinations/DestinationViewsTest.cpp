// The views of the destination screen and of a destination home page built as one long list:
// the weather strip, head, title and want-to-go toggle, module tiles, the stretch head and
// switch bar, and the destination row.
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/JsonValue.h"

#include "destinations/DestinationsRegistration.h"
#include "destinations/VXRDestinationHeadViews.h"
#include "destinations/VXRDestinationModuleViews.h"
#include "destinations/VXRMDDCell.h"
#include "destinations/VXRMDDHomeViews.h"
#include "destinations/VXRWeatherView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "store/items/ContentItems.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"
#include "views/VXRUIStyleConfig.h"
#include "views/PictureViewsTest.h"

using namespace orv::destinations;
using orv::views::frameXAndWidth;
using orv::views::frameYAndHeight;

namespace {

// Fixture for views built directly, with no screen or service behind them. The base fixture is set
// up first, then the destinations module registers itself, and both happen again before each test.
class DestinationViews : public viewstest::PictureViewsTest {
protected:
    void SetUp() override {
        PictureViewsTest::SetUp();
        orv_destinations_registerAll();
    }

    // Builds a day from JSON the way a stored item is built, so a case can leave keys out and see
    // how a view copes with a missing temperature or description.
    static std::shared_ptr<orv::store::WeatherItem> day(const orv::Json& json) {
        return orv::store::BaseItem::withDictionary<orv::store::WeatherItem>(json);
    }
    // A complete day. Both temperatures are present, which the stretch head requires before it
    // shows any weather.
    static std::shared_ptr<orv::store::WeatherItem> sunny() {
        return day({{"date", "2014-12-29"}, {"low", "-8"}, {"high", "2"}, {"desc", "晴"}, {"img", ""}});
    }
};

// The strip is laid out as a chain. The first column holds the high temperature with the
// description under it, the second column starts after the wider of those two, and the strip's own
// size follows from the result. The expected values are therefore computed from neighbouring
// frames, not written as numbers that would depend on font metrics.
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
    // The second column clears whichever label of the first column reaches further right. If the
    // temperature ended at 90 and the description at 80, the low temperature would start at 94.
    const double x2 = std::max(frameXAndWidth(strip.temperatureLable()), frameXAndWidth(strip.descriptionLabel())) + 4;
    EXPECT_DOUBLE_EQ(strip.temperatureLable2()->frame().origin.x, x2);
    EXPECT_DOUBLE_EQ(strip.dateLabel()->center().y, strip.descriptionLabel()->center().y);
    EXPECT_EQ(strip.frame().size.height, 45);
    // The strip is as wide as its furthest label, so a parent can place it by its right or bottom
    // edge without knowing its contents.
    EXPECT_DOUBLE_EQ(strip.frame().size.width,
                     std::max(frameXAndWidth(strip.temperatureLable2()), frameXAndWidth(strip.dateLabel())));
    EXPECT_EQ(strip.weatherIcon()->image()->name(), "weathericon_none.png") << "the placeholder while nothing loads";
    // Every text over a soft dark shadow.
    for (const auto& label : {strip.temperatureLable(), strip.temperatureLable2(), strip.descriptionLabel(),
                              strip.dateLabel()}) {
        EXPECT_EQ(label->shadowBlur(), 3);
        EXPECT_EQ(label->shadowColor(), orv::UIColor::colorWithRed(0, 0, 1 / 255.0, 0.7));
        EXPECT_EQ(label->shadowOffset(), (orv::Size{0, 1}));
    }

    // Filled again: one set of parts, the second day's; a day with only a description still shows.
    strip.setWeatherItem(day({{"desc", "小雪"}}));
    // Five again, not ten: a second fill must not leave the first day's parts behind.
    ASSERT_EQ(strip.subviews().size(), 5u);
    // A day without a high temperature leaves just the unit in the label.
    EXPECT_EQ(strip.temperatureLable()->text(), "℃");
    EXPECT_EQ(strip.descriptionLabel()->text(), "小雪");
    EXPECT_EQ(strip.frame().size.height, 45);
    // An empty day changes nothing.
    strip.setWeatherItem(day(orv::Json::object()));
    EXPECT_EQ(strip.descriptionLabel()->text(), "小雪");

    // The types 0, 12 and -3 give the same name as 11, so a type without a picture of its own
    // still yields a usable image name.
    for (auto [type, name] : std::initializer_list<std::pair<int64_t, const char*>>{
             {1, "weathericon_sunny"}, {8, "weathericon_snow&rain"}, {10, "weathericon_partlycloudysun"},
             {11, "weathericon_none"}, {0, "weathericon_none"}, {12, "weathericon_none"}, {-3, "weathericon_none"}}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(VXRWeatherView::typeToImageName(type), name);
    }
}

// The strip sits 10 points in from the left and 10 above the bottom of the 180 high head, hence
// (10, 170). The second round fills a strip that is already visible and must end in the same
// place, fully opaque.
TEST_F(DestinationViews, TheHeadFadesTheStripInAtItsBottomLeft) {
    auto head = std::make_shared<VXRDestinationHeadView>(orv::makeRect(0, 0, 320, 180));
    head->setWeatherItem(nullptr);
    EXPECT_EQ(head->weatherView()->alpha(), 0);
    for (int round = 0; round < 2; ++round) {
        head->setWeatherItem(sunny());
        // The strip fades in, so its alpha is read once the animation has ended.
        settle();
        EXPECT_EQ(orv::views::leftBottom(head->weatherView()), (orv::Point{10, 170}));
        EXPECT_EQ(head->weatherView()->alpha(), 1);
    }
}

// One view takes all four rows in turn. The last row comes after two without a count, so it also
// shows that the hidden number and its words come back.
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
        // The words beside the count are emptied, while the number label itself is hidden. A
        // change to one of them has to keep the other in step.
        EXPECT_EQ(title.numberTextLable()->text(), row.shown ? VXRDestinationTitleView::kWantGoText : "");
        if (row.shown) {
            EXPECT_EQ(title.number(), row.number);
            EXPECT_DOUBLE_EQ(title.numberTextLable()->frame().origin.x, frameXAndWidth(title.numberLable()) + 4);
        }
    }
}

// Busy swaps the icon and caption for a loading view, and choosing either other style has to undo
// all of that. The caption reads the same in both resting styles, so the text colour is what tells
// them apart here.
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
    // The number starts at x 26, the same left edge the subtitle takes further down when there is
    // no number.
    EXPECT_EQ(orv::views::leftTop(tile->numberLabel()), (orv::Point{26, 34}));
    EXPECT_DOUBLE_EQ(tile->subTitleLabel()->frame().origin.x, frameXAndWidth(tile->numberLabel()) + 3);
    EXPECT_EQ(tile->subTitleLabel()->frame().origin.y, 36);
    ASSERT_TRUE(tile->icon());
    EXPECT_DOUBLE_EQ(tile->icon()->frame().origin.x, frameXAndWidth(tile->titleLabel()) + 4);
    // The picture's address cannot be reached, so the load is waited for here and does not run on
    // into the next fill of the same tile.
    EXPECT_TRUE(waitForLoads(1));

    // Without a number the subtitle starts under the title; a long one is cut 10 short of the edge.
    tile->setTitle("行程推荐", "", std::string(40, 'x'), "");
    EXPECT_EQ(tile->subTitleLabel()->frame().origin.x, 26);
    // The width is reckoned from beside the number, 160 - 10 less the number's right edge and a
    // gap of 3, and then laid from x 26. With an empty number label ending at 26, the right edge
    // would be 26 + (160 - 10 - 26 - 3) = 147.
    EXPECT_DOUBLE_EQ(frameXAndWidth(tile->subTitleLabel()), 160 - 10 + 26 - frameXAndWidth(tile->numberLabel()) - 3);
    EXPECT_FALSE(tile->icon()) << "no URL drops the icon";
    // The icon is taken out of the tile, not merely hidden; three subviews are left.
    EXPECT_EQ(tile->subviews().size(), 3u);
}

TEST_F(DestinationViews, TheSubDestinationTileCutsItsCaptionAndKeepsItsPlaceholder) {
    auto tile = std::make_shared<VXRDestinationMddView>(orv::makeRect(0, 0, 98, 98));
    tile->setTitle("一个非常非常非常长的目的地名字");
    EXPECT_LE(frameXAndWidth(tile->label()), 98 + 1e-9);
    // The caption stands 12 points from the left and 12 above the bottom of the 98 point tile: 98
    // - 12 = 86.
    EXPECT_EQ(orv::views::leftBottom(tile->label()), (orv::Point{12, 86}));
    // A picture that cannot load: the placeholder stays and the shadow comes back.
    tile->setImageUrl("http://127.0.0.1:1/missing.jpg");
    // Read before the run loop turns: the shadow is hidden as soon as the load starts, and the
    // failure, which arrives later, shows it again.
    EXPECT_TRUE(tile->shadow()->isHidden());
    ASSERT_TRUE(spin([&] { return !tile->shadow()->isHidden(); }));
    EXPECT_EQ(imageName(tile->imageView()), "default_image");

    auto poi = std::make_shared<VXRDestinationHotPoiView>(orv::makeRect(0, 0, 300, 110));
    poi->setTitle("北京必去景点");
    // Centred across the tile, 300 / 2 = 150, and 25 points above its bottom, 110 - 25 = 85.
    EXPECT_EQ(poi->titleLabel()->center(), (orv::Point{150, 85}));
}

// Offline after the picture cache was emptied: a hot-place tile keeps its caption and shows our
// own icon of a place kind we know; a name of the service's own gets no picture.
TEST_F(DestinationViews, AHotPlaceWithoutItsPictureShowsItsNameAndOurIconOfItsKind) {
    // Two known kinds whose pictures fail, a name that is not a kind, and a known kind with no
    // URL, where no failed load can trigger the fallback.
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
    // Running total of loads in this test. Only cases with a URL add to it, so the waits ask for
    // 1, 2 and 3.
    int loads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto tile = std::make_shared<VXRDestinationHotPoiView>(orv::makeRect(0, 0, 75, 110));
        // In the screen's order: the picture, then the caption.
        tile->setImageUrl(c.url);
        // The kind is known only from the caption, which arrives after the picture was asked for.
        // The tile without a URL must have its icon by the time this call returns, since nothing
        // is waited for in that case.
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
    // A centre would also match on a view of no size, so the width is checked as well.
    EXPECT_GT(title->star()->frame().size.width, 0);
    const auto& label = title->label();
    EXPECT_EQ(label->text(), "分类指南");
    EXPECT_EQ(label->font().pointSize, 12);
    EXPECT_EQ(label->textColor(), orv::UIColor::colorWithRGB(0xA4A4A4));
    EXPECT_EQ(label->frame().origin.x, 40);
    EXPECT_EQ(orv::views::centerY(label), 6.5);
    EXPECT_GT(label->frame().size.width, 0);
    EXPECT_EQ(imageName(title->line()), "line_bg");
    // The line takes what the text leaves: it starts 6 points after the label and runs to the
    // view's right edge, at half the height.
    const double lineX = frameXAndWidth(label) + 6;
    EXPECT_EQ(title->line()->frame(), orv::makeRect(lineX, 6.5, 320 - lineX, 1));
    // A wider and taller view keeps the star and the text on its middle and the line to its
    // right edge.
    title->setFrame(orv::makeRect(0, 0, 375, 33));
    EXPECT_EQ(title->star()->center(), (orv::Point{25, 16.5}));
    EXPECT_EQ(orv::views::centerY(label), 16.5);
    // The text has not changed, so the line starts where it did and only grows, by 375 - 320 = 55
    // points.
    EXPECT_EQ(title->line()->frame().origin.x, lineX);
    EXPECT_EQ(title->line()->frame().size.width, 375 - lineX);
}

TEST_F(DestinationViews, TheStretchHeadFadesOnAPullAndHidesItsBackButtonNearTheTop) {
    auto head = std::make_shared<VXRMDDHomeHeadView>(orv::makeRect(0, 0, 320, 300));
    // The shadow band under the titles repeats its picture across the width.
    EXPECT_TRUE(head->blurView()->imageRepeats());
    EXPECT_EQ(head->blurView()->image()->name(), "mddhome_subtitle_shadow");
    head->setStretchTop(-15);
    // The panels lose their opacity over a pull of 30 points: 15 gives 1 - 15 / 30 = 0.5, 30 gives
    // 0, and 45 stays at 0 and does not go negative.
    EXPECT_DOUBLE_EQ(head->maskTopPanel()->alpha(), 0.5);
    // The picture grows upwards by the pull while its bottom stays at 300: -15 + 315 = 300.
    EXPECT_EQ(head->imageView()->frame(), orv::makeRect(0, -15, 320, 315));
    head->setStretchTop(-30);
    EXPECT_EQ(head->maskTopPanel()->alpha(), 0);
    EXPECT_EQ(head->maskBottomPanel()->alpha(), 0);
    head->setStretchTop(-45);
    EXPECT_EQ(head->maskBottomPanel()->alpha(), 0);

    head->setStretchTop(100);
    EXPECT_EQ(head->backBtn()->frame().origin.y, 100) << "kept at the visible top";
    EXPECT_EQ(head->imageView()->frame(), orv::makeRect(0, 0, 320, 300));
    // Here 300 - 240 = 60 points of the head remain, under the limit of 65, so the button goes to
    // the head's bottom edge. At 200 there are 100 left and it returns to the visible top.
    head->setStretchTop(240);
    EXPECT_EQ(head->backBtn()->frame().origin.y, 300) << "less than 65 points left: away";
    // The frame already reads as its final value while the move is still animating, so the
    // animation is looked for separately and then allowed to finish.
    EXPECT_GT(orv::UIView::runningAnimationCount(), 0u);
    settle();
    head->setStretchTop(200);
    EXPECT_EQ(head->backBtn()->frame().origin.y, 200);

    // Only the first day counts, and only with both temperatures.
    head->setWeatherItem(day({{"high", "2"}, {"low", " "}, {"desc", "晴"}}));
    EXPECT_FALSE(head->weatherView());
    head->setWeatherItem(sunny());
    // The incomplete day used up this head's one chance, so even a complete day shows nothing now.
    // The positive case below needs a fresh head.
    EXPECT_FALSE(head->weatherView());

    auto second = std::make_shared<VXRMDDHomeHeadView>(orv::makeRect(0, 0, 320, 300));
    second->setWeatherItem(sunny());
    ASSERT_TRUE(second->weatherView());
    // The strip's right edge is 5 points inside the 320 point head, and the layer's position
    // animation shows that it slides in.
    EXPECT_DOUBLE_EQ(frameXAndWidth(second->weatherView()), 315);
    EXPECT_EQ(second->weatherView()->frame().origin.y, 24);
    EXPECT_TRUE(second->weatherView()->layer()->animationForKey("position"));
}

// Puts both callbacks into one list, so a test can check their order as well as their number.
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
    // Widths are whole points and not a plain division of 320: four titles get 81 each and three
    // get 107, which adds up to slightly more than the bar.
    EXPECT_EQ(widths(), (std::vector<double>{81, 81, 81, 81}));
    EXPECT_EQ(bar->titleViews()[0]->currentTitleColor(), orv::UIColor::colorWithRGB(0xF39C11));
    // The "Top" button's round picture keeps caps of half its size; the bottom line repeats.
    std::shared_ptr<orv::UIImage> topPicture;
    // The button does not expose its picture, so it is searched for among the subviews.
    for (const auto& sub : bar->topBtn()->subviews())
        if (auto picture = std::dynamic_pointer_cast<orv::UIImageView>(sub); picture && picture->image())
            topPicture = picture->image();
    ASSERT_TRUE(topPicture);
    EXPECT_EQ(topPicture->name(), "home_btn_bg");
    EXPECT_EQ(topPicture->capInsets().left, topPicture->size().width / 2);
    EXPECT_EQ(topPicture->capInsets().top, topPicture->size().height / 2);
    bool lineRepeats = false;
    for (const auto& sub : bar->subviews())
        if (auto line = std::dynamic_pointer_cast<orv::UIImageView>(sub); line && line->image() &&
                                                                         line->image()->name() == "line_bg")
            lineRepeats = line->imageRepeats();
    EXPECT_TRUE(lineRepeats);
    // Index 7 has no title and is dropped from the set. A hidden title keeps its place in
    // titleViews with width 0, so the indexes used by clicks and the delegate do not shift.
    bar->setHiddenIndex({1, 7});
    settle();
    EXPECT_EQ(bar->hiddenIndex(), (std::set<uint64_t>{1}));
    EXPECT_EQ(widths(), (std::vector<double>{107, 0, 107, 107}));

    bar->setShowBackAndTop(true, false);
    bar->setHiddenIndex({1, 2, 3});
    settle();
    // With the buttons shown, 44 points are set aside at each end: a single title gets 320 - 88 =
    // 232, and four get 232 / 4 = 58 each.
    EXPECT_EQ(widths(), (std::vector<double>{320 - 88, 0, 0, 0}));
    EXPECT_EQ(bar->topBtn()->frame().origin.x, 320 - 44);
    EXPECT_EQ(bar->backBtn()->center().y, 22);

    auto delegate = std::make_shared<RecordingSwitchDelegate>();
    bar->setDelegate(delegate);
    bar->setHiddenIndex({});
    // The titles must have stopped moving before the tap, or the animation count below would
    // include their relayout.
    settle();
    bar->titleViews()[0]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(orv::UIView::runningAnimationCount(), 0u) << "the selected title again lays nothing out";
    bar->click(2);
    // Tapping the selected title still reports both callbacks, although nothing moves. Showing the
    // hidden titles again reported nothing, even with the delegate already set.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will0", "did0", "will2", "did2"}));
    settle();
    EXPECT_EQ(widths(), (std::vector<double>{58, 58, 58, 58}));
    EXPECT_EQ(bar->titleViews()[2]->currentTitleColor(), orv::UIColor::colorWithRGB(0xF39C11));
    EXPECT_EQ(bar->titleViews()[0]->currentTitleColor(), orv::UIColor::colorWithRGB(0x606060));
}

// The row comes from its nib, so the panel and both labels are checked first; the rest of the test
// depends on the panel being connected.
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
    // The panel's resting colour depends on which state ended: clear after a highlight, but the
    // F3F3F3 style colour after a selection.
    EXPECT_EQ(cell->bgContaintView()->backgroundColor(), *style.colorF3F3F3());
}

}  // namespace
