// The reader's other pieces: the catalog's edge cases and its sliding presentation, and the
// pull-edge page view.
#include <gtest/gtest.h>

#include "guides/reader/VXRCatalogView.h"
#include "guides/reader/VXRCityChapterView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebTestSupport.h"

namespace {

using namespace orv::guides;

class ReaderKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::RunLoop::main().setVirtualClock(true);
        window = std::make_shared<orv::UIWindow>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setHidden(true);
        orv::RunLoop::main().runUntilIdle();
    }
    // A catalog over the window with `chapters` titles, 第1章 on.
    std::shared_ptr<VXRCatalogView> catalogOf(int chapters) {
        auto catalog = VXRCatalogView::initWithFrame(window->bounds());
        window->addSubview(catalog);
        std::vector<std::string> titles;
        for (int i = 0; i < chapters; ++i) titles.push_back("第" + std::to_string(i + 1) + "章");
        catalog->setTitles(titles);
        return catalog;
    }
    std::shared_ptr<orv::UIWindow> window;
};

TEST_F(ReaderKitTest, TheCatalogsSlidingPresentationMovesRowsInTurnAndFadesAtTheEnd) {
    auto catalog = catalogOf(20);
    catalog->setShow(true, 0, 0);
    window->layoutIfNeeded();
    auto rows = [&] {
        std::vector<std::shared_ptr<VXRCatalogViewCell>> out;
        for (const auto& c : catalog->tableView()->visibleCells())
            if (auto r = std::dynamic_pointer_cast<VXRCatalogViewCell>(c)) out.push_back(r);
        return out;
    };
    auto app = orv::UIApplication::sharedApplication();

    catalog->setShow2(true, 8, true);
    EXPECT_TRUE(catalog->show());
    EXPECT_EQ(catalog->selectedIndex(), 8);
    EXPECT_TRUE(app->isIgnoringInteractionEvents());
    ASSERT_FALSE(rows().empty());
    // The rows start shifted left and clear; the farthest from row 8 lands last.
    double longest = 0;
    for (const auto& r : rows()) {
        auto path = catalog->tableView()->indexPathForCell(r.get());
        ASSERT_TRUE(path);
        longest = std::max(longest, std::abs(double(path->row - 8)) * 0.02);
    }
    orv::RunLoop::main().advance(longest + 0.19);
    EXPECT_TRUE(app->isIgnoringInteractionEvents()) << "touches wait for the last row";
    orv::RunLoop::main().advance(0.02);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(app->isIgnoringInteractionEvents());
    for (const auto& r : rows()) {
        EXPECT_EQ(r->style(), 0u);
        EXPECT_DOUBLE_EQ(r->titlePanel()->alpha(), 1);
    }
    EXPECT_DOUBLE_EQ(catalog->alpha(), 1);

    // Without animation everything happens at once: rows out to the right, the view faded.
    catalog->setShow2(false, 8, false);
    EXPECT_FALSE(app->isIgnoringInteractionEvents());
    for (const auto& r : rows()) {
        EXPECT_EQ(r->style(), 2u);
        EXPECT_DOUBLE_EQ(r->titlePanel()->alpha(), 0);
    }
    EXPECT_DOUBLE_EQ(catalog->alpha(), 0);
}

struct ChosenRows : VXRCatalogViewDelegate {
    void VXRCatalogView_didSelectIndex(VXRCatalogView&, uint32_t index) override { chosen.push_back(index); }
    std::vector<uint32_t> chosen;
};

// The catalog's edges, each from the bar collapsed at the fourth title: a call for the state it
// is in changes nothing (no touches held, nothing animates), an index outside the titles leaves
// the bar's offset and the open list's scroll position as they were, and time 0 collapses at
// once to the bar showing the index's title. Rows are numbered from "01.", the last without
// its underline, and a row chosen is told even when it is the current one.
TEST_F(ReaderKitTest, TheCatalogsEdgeCases) {
    constexpr double kBarAtFourth = 3 * VXRCatalogView::kRowHeight;
    const struct {
        const char* name;
        bool show;
        int64_t index;
        double seconds;
        bool changes;          // whether a change runs (touches held until it ends)
        double offset;         // the table's offset once it ended
        bool expanded;
    } cases[] = {
        {"the same state, animated", false, 3, 0.4, false, kBarAtFourth, false},
        {"collapsed at once at another title", false, 7, 0, true, 7 * VXRCatalogView::kRowHeight, false},
        {"collapsed past the last title", false, 20, 0, true, kBarAtFourth, false},
        {"collapsed at no title", false, -1, 0, true, kBarAtFourth, false},
        {"opened past the last title", true, 20, 0, true, kBarAtFourth, true},
        {"opened at no title", true, -1, 0.4, true, kBarAtFourth, true},
    };
    auto app = orv::UIApplication::sharedApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto catalog = catalogOf(20);
        catalog->setShow(false, 3, 0);
        ASSERT_EQ(catalog->tableView()->contentOffset().y, kBarAtFourth);

        catalog->setShow(c.show, c.index, c.seconds);
        EXPECT_EQ(app->isIgnoringInteractionEvents(), c.changes && c.seconds > 0);
        orv::RunLoop::main().advance(c.seconds + 0.01);
        orv::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(app->isIgnoringInteractionEvents());
        EXPECT_FALSE(catalog->isAnimating());
        EXPECT_EQ(catalog->show(), c.show);
        EXPECT_EQ(catalog->tableView()->contentOffset().y, c.offset);
        EXPECT_EQ(catalog->tableView()->frame(),
                  c.expanded ? catalog->bounds()
                             : orv::makeRect(0, catalog->bounds().size.height - VXRCatalogView::kRowHeight,
                                             catalog->bounds().size.width, VXRCatalogView::kRowHeight));
        catalog->removeFromSuperview();
    }

    auto catalog = catalogOf(3);
    auto delegate = std::make_shared<ChosenRows>();
    catalog->setDelegate(delegate);
    catalog->setShow(true, 1, 0);
    window->layoutIfNeeded();
    for (int64_t row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<VXRCatalogViewCell>(
            catalog->tableView()->cellForRowAtIndexPath(orv::NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->numberLbl()->text(), "0" + std::to_string(row + 1) + ".");
        EXPECT_EQ(cell->underLine()->isHidden(), row == 2);
    }
    catalog->tableView()->tapRowAtIndexPath(orv::NSIndexPath::indexPathForRow(1, 0));
    catalog->tableView()->tapRowAtIndexPath(orv::NSIndexPath::indexPathForRow(2, 0));
    EXPECT_EQ(delegate->chosen, (std::vector<uint32_t>{1, 2}));
}

TEST_F(ReaderKitTest, ThePullEdgeViewLabelsThePullAndRunsTheBlockOfAFarEnoughRelease) {
    ASSERT_TRUE(orv::webtest::startEngine());
    auto view = std::make_shared<VXRCityChapterView>(orv::makeRect(0, 0, 320, 400));
    window->addSubview(view);
    view->dragUpText = "下拉返回上一章";
    view->releseUpText = "松开返回上一章";
    view->dragDownText = "上拉进入下一章";
    view->releseDownText = "松开进入下一章";
    std::vector<std::string> ran;
    view->dragUpBlock = [&] { ran.push_back("up"); };
    view->dragDownBlock = [&] { ran.push_back("down"); };
    view->loadUrl("http://127.0.0.1:9/none.html");
    ASSERT_TRUE(view->webView());
    EXPECT_EQ(view->webView()->frame(), view->bounds());
    auto scroll = view->webView()->scrollView();
    scroll->setContentSize(orv::Size{320, 1000});

    struct Pull {
        double offset;
        const char* up;    // the top label's text, "" when there is none
        const char* down;  // the bottom label's
        const char* runs;  // the block a release there runs ("" none)
    } pulls[] = {
        {-40, "下拉返回上一章", "", ""},
        {-81, "松开返回上一章", "", "up"},
        {300, "", "", ""},
        {640, "", "上拉进入下一章", ""},
        {681, "", "松开进入下一章", "down"},
    };
    for (const auto& p : pulls) {
        SCOPED_TRACE(p.offset);
        ran.clear();
        scroll->setContentOffset(orv::Point{0, p.offset});
        view->scrollViewDidScroll(*scroll);
        EXPECT_EQ(view->upLable() ? view->upLable()->text() : "", p.up);
        EXPECT_EQ(view->downLable() ? view->downLable()->text() : "", p.down);
        view->scrollViewDidEndDragging(*scroll, false);
        EXPECT_EQ(ran, *p.runs ? std::vector<std::string>{p.runs} : std::vector<std::string>{});
    }
    // Labels sit in the gap they label.
    EXPECT_DOUBLE_EQ(view->downLable()->center().y, 400 - (681 + 400 - 1000) / 2.0);

    view->stop();
    EXPECT_EQ(view->webView(), nullptr);
    for (const auto& sub : view->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<orv::UIWebView>(sub));
}

}  // namespace
