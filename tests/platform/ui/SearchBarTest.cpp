// The search bar and the search display controller, driven by taps and typing in a shown
// window: the order of the delegates' events, what refusing does, and what covers the
// content while a search is active.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

namespace orv::testing {
namespace {

// Writes every event of the bar, the display controller and the results table to a journal.
class SearchJournal : public UISearchBarDelegate, public UISearchDisplayDelegate, public UITableViewDataSource {
public:
    bool searchBarShouldBeginEditing(UISearchBar&) override {
        log.push_back("shouldBegin");
        return allowBegin;
    }
    void searchBarTextDidBeginEditing(UISearchBar&) override { log.push_back("didBeginEditing"); }
    void searchBarTextDidChange(UISearchBar&, const std::string& text) override { log.push_back("change " + text); }
    void searchBarSearchButtonClicked(UISearchBar&) override { log.push_back("search"); }
    void searchBarCancelButtonClicked(UISearchBar&) override { log.push_back("cancel"); }
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override { log.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override { log.push_back("didBegin"); }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override { log.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override { log.push_back("didEnd"); }
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                 const std::string& text) override {
        log.push_back("reload? " + text);
        rows = static_cast<int64_t>(text.size());
        return text.empty() || text.back() != 'x';
    }
    // As many results as the search text has letters, seen only when the table reloads.
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return rows; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "c");
    }

    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    bool allowBegin = true;
    int64_t rows = 0;
};

class SearchBarTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        contents = std::make_shared<UIViewController>();
        window->setRootViewController(contents);
        bar = std::make_shared<UISearchBar>(makeRect(0, 20, 320, UISearchBar::kDefaultHeight));
        bar->setPlaceholder("搜索");
        contents->view()->addSubview(bar);
        journal = std::make_shared<SearchJournal>();
        bar->setDelegate(journal);
        display = UISearchDisplayController::make(bar, contents);
        display->setDelegate(journal);
        display->setSearchResultsDataSource(journal);
    }
    void TearDown() override {
        endEditing(*window, true);
        ControllerTest::TearDown();
    }
    bool covers(const std::shared_ptr<UIView>& view) const {
        return view->superview() == contents->view() && view->frame().origin.y == 64 &&
               view->frame().size.height == contents->view()->bounds().size.height - 64;
    }

    std::shared_ptr<UIViewController> contents;
    std::shared_ptr<UISearchBar> bar;
    std::shared_ptr<SearchJournal> journal;
    std::shared_ptr<UISearchDisplayController> display;
};

// The field's picture lies over its ground's colour and fills the ground, its frame kept
// at the ground's edges by its caps; the bar's own picture fills the bar.
TEST_F(SearchBarTest, TheFieldsPictureFramesItsGroundAndTheBarsPictureFillsTheBar) {
    // 8 x 8 pixels at 2x: a red frame of one point round a clear middle.
    RenderedImage frame{8, 8, {}};
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) frame.pixels.push_back(x < 2 || y < 2 || x >= 6 || y >= 6 ? 0xFFFF0000u : 0u);
    auto picture = UIImage::imageWithData(*frame.encodePNG(), 2);
    ASSERT_TRUE(picture);
    RenderedImage ground{2, 2, {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}};
    auto blue = UIImage::imageWithData(*ground.encodePNG(), 2);
    ASSERT_TRUE(blue);
    bar->setText("");
    bar->setSearchFieldBackgroundColor(UIColor::colorWithRGB(0x00FF00));
    bar->setSearchFieldBackgroundImage(picture->stretchableImageWithLeftCapWidth(1, 1));
    bar->setBackgroundImage(blue);
    EXPECT_EQ(bar->searchFieldBackgroundImage()->capInsets(), (EdgeInsets{1, 1, 2, 2}));
    const auto drawn = renderView(*bar, 2.0);
    ASSERT_TRUE(drawn);
    const Rect g = bar->searchFieldBackgroundView()->frame();
    const auto at = [&](double x, double y) { return drawn->rgbAt(int32_t(x * 2), int32_t(y * 2)); };
    const double midY = g.origin.y + g.size.height / 2;
    EXPECT_EQ(at(g.origin.x + 0.25, midY), 0xFF0000u);                      // the frame's left edge
    EXPECT_EQ(at(g.origin.x + g.size.width - 0.25, midY), 0xFF0000u);       // and its right edge
    EXPECT_EQ(at(g.origin.x + g.size.width / 2, g.origin.y + 0.25), 0xFF0000u);  // its top
    EXPECT_EQ(at(g.origin.x + 3, midY), 0x00FF00u);                         // the ground's colour inside
    EXPECT_EQ(at(2, 2), 0x0000FFu);                                         // the bar's picture around
    bar->setSearchFieldBackgroundImage(nullptr);
    EXPECT_EQ(renderView(*bar, 2.0)->rgbAt(int32_t((g.origin.x + 0.5) * 2), int32_t(midY * 2)), 0x00FF00u);
}

TEST_F(SearchBarTest, TypingSearchesBelowTheBarAndCancelEndsTheSearch) {
    ASSERT_TRUE(DeviceInput::tap("搜索"));
    EXPECT_EQ(journal->take(), (std::vector<std::string>{"shouldBegin", "didBeginEditing", "willBegin", "didBegin"}));
    EXPECT_TRUE(display->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_LT(rectGetMaxX(bar->searchField()->frame()), bar->cancelButton()->frame().origin.x);
    // No text yet: the content below the bar is dimmed, no results.
    EXPECT_TRUE(covers(display->dimmingView()));
    EXPECT_FALSE(display->searchResultsTableView()->superview());

    const auto& results = display->searchResultsTableView();
    ASSERT_TRUE(DeviceInput::typeText("bj"));
    EXPECT_EQ(journal->take(), (std::vector<std::string>{"change b", "reload? b", "change bj", "reload? bj"}));
    EXPECT_TRUE(covers(results));
    EXPECT_FALSE(display->dimmingView()->superview());
    EXPECT_EQ(results->numberOfRowsInSection(0), 2);
    // A delegate that answers NO keeps the results as they were.
    ASSERT_TRUE(DeviceInput::typeText("x"));
    journal->take();
    EXPECT_EQ(results->numberOfRowsInSection(0), 2);
    // Answers that arrive later reload the table themselves: "无结果" follows every reload.
    EXPECT_TRUE(display->noResultsLabel()->isHidden());
    for (int64_t rows : {0, 3}) {
        journal->rows = rows;
        results->reloadData();
        results->layoutIfNeeded();
        EXPECT_EQ(display->noResultsLabel()->isHidden(), rows > 0) << rows;
    }

    // The return key hides the keyboard; the search stays.
    ASSERT_TRUE(DeviceInput::pressReturn());
    EXPECT_EQ(journal->take(), std::vector<std::string>{"search"});
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_TRUE(display->isActive());

    ASSERT_TRUE(DeviceInput::tapView(bar->cancelButton()));
    EXPECT_EQ(journal->take(), (std::vector<std::string>{"cancel", "willEnd", "didEnd"}));
    EXPECT_FALSE(display->isActive());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->showsCancelButton());
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    EXPECT_FALSE(display->searchResultsTableView()->superview());
    EXPECT_FALSE(display->dimmingView()->superview());
}

TEST_F(SearchBarTest, ARefusedBeginNeitherEditsNorSearches) {
    journal->allowBegin = false;
    EXPECT_TRUE(DeviceInput::tap("搜索"));
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_FALSE(bar->becomeFirstResponder());
    EXPECT_EQ(journal->take(), (std::vector<std::string>{"shouldBegin", "shouldBegin"}));
    EXPECT_FALSE(display->isActive());
    EXPECT_FALSE(DeviceInput::typeText("b"));
    // Text set in code tells nobody.
    bar->setText("bj");
    EXPECT_TRUE(journal->take().empty());
}

TEST_F(SearchBarTest, ATapOnTheDimmedContentEndsTheSearchWhileEditing) {
    ASSERT_TRUE(bar->becomeFirstResponder());
    journal->take();
    ASSERT_TRUE(DeviceInput::tapView(display->dimmingView()));
    EXPECT_EQ(journal->take(), (std::vector<std::string>{"willEnd", "didEnd"}));
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_FALSE(display->dimmingView()->superview());
    // setActive in code runs the same events, without editing.
    display->setActive(true);
    EXPECT_EQ(journal->take(), (std::vector<std::string>{"willBegin", "didBegin"}));
    EXPECT_FALSE(bar->isFirstResponder());
    display->setActive(true);
    EXPECT_TRUE(journal->take().empty());
}

}  // namespace
}  // namespace orv::testing
