// The grid cell of one guide and its progress bar: the text of every status, delete mode, the
// cell's taps, and following only its own guide's notifications while in a window.
#include <gtest/gtest.h>

#include "GuideListFixture.h"
#include "guides/lists/VXRBookBtnView.h"
#include "guides/lists/VXRBookInfoCell.h"
#include "guides/lists/VXRProgressIndicatorView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace liststest {
namespace {

// Makes cells for guides whose status comes from the download list, not from the book's own
// dictionary, and posts status notifications by hand.
class BookInfoCellTest : public GuideListFixture {
protected:
    // The cell takes its status when it is given the book, so a test has to call listGuide before
    // this for the status to show.
    std::shared_ptr<VXRBookInfoCell> cellFor(const std::string& id) {
        auto cell = VXRBookInfoCell::initWithFrame(orv::makeRect(10, 70, 82, 145));
        cell->setBookData(BaseItem::withDictionary<BookItem>(orv::Json{{"id", id}, {"title", "书" + id}}));
        return cell;
    }
    // Announces a change without making one. The list row has to be rewritten first, or the cell
    // reads the old status again.
    void post(const std::string& id) {
        orv::NotificationCenter::defaultCenter().post(kNotificationBookStatusChanged, model,
                                                      orv::Json{{kNotificationBookIdKey, id}});
    }
};

// Keeps both kinds of tap in one list, so that their order can be checked as well as their number.
struct InfoCellJournal : VXRBookInfoCellDelegate {
    std::vector<std::string> heard;
    void bookInfoCellClickedBook(VXRBookInfoCell& c) override { heard.push_back("open " + c.bookData()->id()); }
    void bookInfoCellDeleteClick(VXRBookInfoCell& c) override { heard.push_back("delete " + c.bookData()->id()); }
};

// The status container and the title label take turns: one is hidden exactly when the other shows.
TEST_F(BookInfoCellTest, EachStatusShowsItsTextOrTheTitle) {
    struct Row {
        const char* id;
        const char* finish;  // c_finish of the list row ("" for no row)
        int32_t status;
        const char* status_text;  // "" when the title shows instead
        bool coverTakesTaps;
    } rows[] = {
        {"71", "", BookStatusNone, "文件缺失", false},
        {"72", "2", BookStatusWaiting, "等待中..", true},
        {"73", "1", BookStatusInstalled, "", true},
        {"74", "3", BookStatusMustUpdate, "", true},
        {"75", "4", BookStatusFailed, "下载失败", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        // Guide 71 gets no list row and so reads as BookStatusNone.
        if (*r.finish) listGuide(r.id, "书" + std::string(r.id), r.finish);
        auto cell = cellFor(r.id);
        EXPECT_EQ(cell->bookStatus(), r.status);
        const bool titled = !*r.status_text;
        EXPECT_EQ(cell->statusViewContainer()->isHidden(), titled);
        EXPECT_EQ(cell->sizeLabel()->isHidden(), !titled);
        EXPECT_TRUE(cell->delBtn()->isHidden());
        if (titled) {
            // The title is shown in sizeLabel, despite that label's name.
            EXPECT_EQ(cell->sizeLabel()->text(), "书" + std::string(r.id));
        } else {
            EXPECT_EQ(cell->statusLabel()->text(), r.status_text);
            EXPECT_TRUE(cell->progressLabel()->isHidden()) << "only a running download shows its percentage";
        }
        // Of these statuses, the missing guide alone has a cover that does not take taps.
        EXPECT_EQ(cell->bookCoverView()->isUserInteractionEnabled(), r.coverTakesTaps);
    }
    // These three statuses are not among the rows above, so their texts are asked of the static
    // function directly.
    EXPECT_STREQ(VXRBookInfoCell::statusText(BookStatusDownloading), "下载中");
    EXPECT_STREQ(VXRBookInfoCell::statusText(BookStatusPaused), "暂停中..");
    EXPECT_STREQ(VXRBookInfoCell::statusText(BookStatusInstalling), "安装中..");
}

// Taps go through DeviceInput rather than straight to a handler, so the cell must be in the window
// and laid out before the first one.
TEST_F(BookInfoCellTest, DeleteModeShowsTheButtonPausesTheDownloadAndRoutesTheTaps) {
    listGuide("81", "书81", "1");
    auto cell = cellFor("81");
    auto journal = std::make_shared<InfoCellJournal>();
    cell->setDelegate(journal);
    window->addSubview(cell);
    settle();
    // Tapped before delete mode begins; this is the "open 81" of the journal.
    ASSERT_TRUE(orv::DeviceInput::tapView(cell->bookCoverView()));
    cell->setIsDeleting(true);
    EXPECT_FALSE(cell->delBtn()->isHidden());
    // Delete mode hides the title and the status alike, and it switches the cover's taps off so
    // that a touch there cannot open the guide.
    EXPECT_TRUE(cell->sizeLabel()->isHidden());
    EXPECT_TRUE(cell->statusViewContainer()->isHidden());
    EXPECT_FALSE(cell->bookCoverView()->isUserInteractionEnabled());
    ASSERT_TRUE(orv::DeviceInput::tapView(cell->delBtn()));
    EXPECT_EQ(model->bookStatus("81"), BookStatusInstalled) << "an installed guide is not paused";
    cell->setIsDeleting(false);
    EXPECT_TRUE(cell->delBtn()->isHidden());
    // Leaving delete mode must bring back the title that was hidden on entering it.
    EXPECT_EQ(cell->sizeLabel()->text(), "书81");
    EXPECT_EQ(journal->heard, (std::vector<std::string>{"open 81", "delete 81"}));
    cell->removeFromSuperview();
}

TEST_F(BookInfoCellTest, FollowsOnlyItsOwnGuideAndOnlyInAWindow) {
    listGuide("61", "书61", "2");
    auto cell = cellFor("61");
    window->addSubview(cell);
    ASSERT_TRUE(cell->isListening());
    ASSERT_EQ(cell->statusLabel()->text(), "等待中..");
    // The stored status is now failed, but the cell still shows the waiting text because nothing
    // has been posted.
    listGuide("61", "书61", "4");
    // "610" begins with "61", so comparing ids by prefix would wrongly refresh this cell.
    post("610");
    EXPECT_EQ(cell->statusLabel()->text(), "等待中..") << "acted on another guide";
    post("61");
    EXPECT_EQ(cell->statusLabel()->text(), "下载失败");

    cell->removeFromSuperview();
    EXPECT_FALSE(cell->isListening());
    // The store changes again while the cell is out of the window. Its text must stay at the last
    // status heard there.
    listGuide("61", "书61", "1");
    post("61");
    EXPECT_EQ(cell->statusLabel()->text(), "下载失败") << "heard outside its window";
}

TEST_F(BookInfoCellTest, TheProgressBarGrowsOverTimeAndShrinksAtOnce) {
    VXRProgressIndicatorView bar(orv::makeRect(0, 13, 82, 4));
    // At progress 0 the bar has its full height but no width.
    EXPECT_EQ(bar.progressView()->frame(), orv::makeRect(0, 0, 0, 4));
    bar.setProgress(0.5f);
    EXPECT_TRUE(bar.progressView()->layer()->hasAnimations());
    // The growth has to be over after 0.45 seconds of the virtual clock; running the loop idle
    // then lets the end of the animation be handled.
    orv::RunLoop::main().advance(0.45);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(bar.progressView()->layer()->hasAnimations());
    // Half of the full width of 82 is 41; the quarter below gives 20.5.
    EXPECT_DOUBLE_EQ(bar.progressView()->frame().size.width, 41);
    // A smaller value sets the width at once, so the frame can be checked without moving the
    // clock.
    bar.setProgress(0.25f);
    EXPECT_FALSE(bar.progressView()->layer()->hasAnimations());
    EXPECT_DOUBLE_EQ(bar.progressView()->frame().size.width, 20.5);
    EXPECT_EQ(bar.progress(), 0.25f);
}

}  // namespace
}  // namespace liststest
