// The reader's other pieces: the catalog's sliding presentation and the pull-edge page view.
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
    std::shared_ptr<orv::UIWindow> window;
};

TEST_F(ReaderKitTest, TheCatalogsSlidingPresentationMovesRowsInTurnAndFadesAtTheEnd) {
    auto catalog = VXRCatalogView::initWithFrame(window->bounds());
    window->addSubview(catalog);
    std::vector<std::string> titles;
    for (int i = 0; i < 20; ++i) titles.push_back("第" + std::to_string(i + 1) + "章");
    catalog->setTitles(titles);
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
