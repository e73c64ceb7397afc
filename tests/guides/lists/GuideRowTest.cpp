// The guide row and the download indicators: the face and tap of every status, the
// percentage texts, and the row's listening.
#include <gtest/gtest.h>

#include "GuideListFixture.h"
#include "guides/download/NSString+FileSize.h"
#include "guides/lists/VXRBookBtnView.h"
#include "guides/lists/VXRBookListCell.h"
#include "guides/lists/VXRDownloadBookCell.h"
#include "guides/lists/VXRMDDHomeDownloadButton.h"
#include "guides/lists/VXRProgressIndicators.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace liststest {
namespace {

// The face and tap of each status: ring colour ("" hidden), centre, status text, action.
struct Face {
    int32_t status;
    // Matters for status 5 alone: it turns open into update. Status 6 gives the same face with or
    // without it.
    bool needUpdate;
    const char* ring;
    int32_t centre;
    int32_t text;
    int32_t action;
};

// The flags of one status pack four independent choices into one integer: ring, centre, text and
// action. The table lists what each group must hold.
TEST(GuideRowFlags, OneTableMapsEveryStatusToItsFaceAndTap) {
    const Face faces[] = {
        {0, false, "yellow", _downImage, _sizeTxt, _start},
        {1, false, "yellow", _percent, _downloadingTxt, _stop},
        {2, false, "yellow", _percent, _waitingTxt, _stop},
        {3, false, "yellow", _pauseImage, _puaseTxt, _start},
        {4, false, "yellow", _percent, _installTxt, _nothing},
        {5, false, "yellow", _completeImage, _alreadyFinishTxt, _open},
        {5, true, "green", _needupdate, _sizeTxt, _update},
        {6, false, "green", _needupdate, _sizeTxt, _update},
        {6, true, "green", _needupdate, _sizeTxt, _update},
        {7, false, "yellow", _downImage, _failedTxt, _start},
    };
    for (const auto& f : faces) {
        SCOPED_TRACE(testing::Message() << "status " << f.status << " needUpdate " << f.needUpdate);
        // Each check masks one group and compares it with a single flag, so a face that set two
        // centres or two texts at once fails as surely as one that set none.
        const int32_t flags = bookActionFlags(f.status, f.needUpdate);
        EXPECT_EQ(std::string(flags & _yellow ? "yellow" : flags & _green ? "green" : ""), f.ring);
        EXPECT_EQ(flags & (_percent | _downImage | _pauseImage | _completeImage | _needupdate), f.centre);
        EXPECT_EQ(flags & (_puaseTxt | _downloadingTxt | _waitingTxt | _sizeTxt | _installTxt | _alreadyFinishTxt |
                           _failedTxt),
                  f.text);
        // Status 4 expects _nothing here: while a guide is installing, a tap has none of the four
        // actions.
        EXPECT_EQ(flags & (_start | _stop | _update | _open), f.action);
    }
    // Statuses run from 0 to 7. A value on either side of that range gives no flags at all,
    // whatever needUpdate says.
    EXPECT_EQ(bookActionFlags(-1, false), _nothing);
    EXPECT_EQ(bookActionFlags(8, true), _nothing);
}

// The same fraction can read differently in the two places: 0.999 is 99.9 percent, which the row
// rounds to 100 and the control cuts to 99.
TEST(GuideRowFlags, RowRoundsThePercentWhileThePauseControlTruncatesIt) {
    EXPECT_EQ(VXRBookListCell::percentText(0.999), "100");
    EXPECT_EQ(VXRBookListCell::percentText(0.004), "0");
    VXRPauseProgressView control(orv::makeRect(5, 6, 100, 100));
    // The control keeps the origin it is given but not the size: it is 40 by 40 points whatever is
    // asked for.
    EXPECT_EQ(control.frame(), orv::makeRect(5, 6, 40, 40));
    control.setProgressWithAnimation(0.999, false);
    EXPECT_EQ(control.percentageView()->text(), "99");
    // The ring follows one turn of the main queue later.
    EXPECT_EQ(control.progress(), 0);
    orv::RunLoop::main().runUntilIdle();
    // Compared as float, since the fraction passes through single precision on its way to the
    // ring.
    EXPECT_FLOAT_EQ(static_cast<float>(control.progress()), 0.999f);
    // The fraction is multiplied in single precision: 0.29 shows 29, 0.57 shows 57 (both are
    // just below the whole number as double products).
    for (const auto& [fraction, text] : {std::pair{0.29f, "29"}, {0.57f, "57"}, {0.0f, "0"}, {1.0f, "100"}}) {
        // The text changes within the call itself, so no turn of the run loop is needed between
        // the values.
        control.setProgressWithAnimation(fraction, false);
        EXPECT_EQ(control.percentageView()->text(), text) << fraction;
    }
    // The ring fills counter-clockwise from the top: a quarter covers the upper left.
    control.setProgressWithAnimation(0.25f, false);
    // The ring needs the queued turn and then a layout before it is drawn, or the picture would
    // still show the earlier progress.
    orv::RunLoop::main().runUntilIdle();
    control.layoutIfNeeded();
    auto ring = orv::renderView(*control.circularProgressView(), 2);
    ASSERT_TRUE(ring);
    // At scale 2 the 40-point control is 80 pixels wide, with its centre at about 40. The points
    // (14, 14) and (65, 14) lie 26 pixels to the left and right of it and as far above, so both
    // are on the ring.
    const int near = 14, far = 80 - 1 - 14;  // 45 degrees either side of the top, at 2x
    // The upper left has the fill colour and the upper right the track colour. A ring filling
    // clockwise would swap the two.
    EXPECT_EQ(ring->rgbAt(near, near), 0xFA9F00u);
    EXPECT_EQ(ring->rgbAt(far, near), 0xE5E5E5u);
    // Puts the text back to 99, so that the paused checks below can tell an ignored call from an
    // accepted one.
    control.setProgressWithAnimation(0.999f, false);
    // Paused: setProgress is ignored, setProgressWithAnimation is not.
    control.setPaused(true);
    // Pausing swaps the number for the pause image; the hidden label still keeps its text.
    EXPECT_TRUE(control.percentageView()->isHidden());
    EXPECT_FALSE(control.pauseImageView()->isHidden());
    control.setProgress(0.2);
    EXPECT_EQ(control.percentageView()->text(), "99");
    control.setProgressWithAnimation(0.2, false);
    EXPECT_EQ(control.percentageView()->text(), "20");
}

// The view places two runs of text of different sizes by itself, so the origins it computes are
// checked along with the number of redraws.
TEST(GuideRowFlags, PercentageViewPlacesTheSignOnTheNumbersBaselineAndRedrawsOnlyOnChange) {
    VXRPercentageLabelView view(orv::makeRect(0, 0, 90, 40));
    view.setTextFont(orv::UIFont::systemFontOfSize(15));
    view.setPercentFont(orv::UIFont::systemFontOfSize(9));
    const int redraws = view.redrawCount();
    // The same font again, and the colour the view already has: neither is a change, so the redraw
    // count must stand still.
    view.setPercentFont(orv::UIFont::systemFontOfSize(9));
    view.setTextColor(orv::UIColor::blackColor());
    EXPECT_EQ(view.redrawCount(), redraws);
    // Without a number, the sign alone sits 2 points right of centre.
    const auto sign = orv::TextLayout::sizeWithFont("%", orv::UIFont::systemFontOfSize(9));
    // Half of the width left over beside the sign centres it, and 2 more points move it to the
    // right.
    EXPECT_DOUBLE_EQ(view.percentOrigin().x, (90 - sign.width) * 0.5 + 2);
    // 20 is the middle of the 40-point height. The smaller font has the smaller ascender, so the
    // sign's top is lowered by the difference of the two ascenders, which puts both texts on one
    // baseline.
    EXPECT_DOUBLE_EQ(view.percentOrigin().y,
                     20 + orv::UIFont::systemFontOfSize(15).ascender() - orv::UIFont::systemFontOfSize(9).ascender());
    view.setText(std::string("42"));
    // The sign is added by the view; callers pass the bare number.
    EXPECT_EQ(view.textShown(), "42%");
    EXPECT_GT(view.percentOrigin().x, view.numberOrigin().x);
}

TEST(GuideCover, LoadsOnlyForAnotherGuideAndDimsOnlyWhilePressed) {
    VXRBookBtnView cover(orv::makeRect(0, 0, 78, 110));
    auto book = BaseItem::withDictionary<BookItem>(orv::Json{{"id", "1"}, {"title", "书"}});
    cover.setBookData(book);
    // The same guide a second time must not start another load, as a reused or refreshed cell
    // would otherwise fetch its cover over and over.
    cover.setBookData(book);
    EXPECT_EQ(cover.loadCount(), 1);
    // No cover URL: the stock cover stays.
    ASSERT_TRUE(cover.defaultImage());
    EXPECT_EQ(cover.bookImageView()->image(), cover.defaultImage());
    // Selection leaves the cover undimmed; the dimming view follows the highlighted state alone,
    // which goes on and off with the press.
    cover.setSelected(true);
    EXPECT_TRUE(cover.hightCoverView()->isHidden());
    cover.setHighlighted(true);
    EXPECT_FALSE(cover.hightCoverView()->isHidden());
    cover.setHighlighted(false);
    EXPECT_TRUE(cover.hightCoverView()->isHidden());
}

// Covers the starting state, a guide with a known size, a finished one, and the way back from
// finished.
TEST(DestinationDownloadButton, TextsAndTheFinishedIcon) {
    VXRMDDHomeDownloadButton button;
    EXPECT_EQ(button.nameLabel()->text(), "离线攻略");
    EXPECT_EQ(button.downloadImageName(), "icon_download_box");
    // Without a main string the button uses its own download text, and the size is shown in
    // brackets.
    button.setStateMainString(std::nullopt, std::string("18MB"), false);
    EXPECT_EQ(button.nameLabel()->text(), "下载攻略");
    EXPECT_EQ(button.stateAndFileSizeLable()->text(), "( 18MB )");
    // Neither an empty nor a missing size clears the size shown before, so "( 18MB )" stays.
    button.setStateMainString(std::string("已下载"), std::string(""), true);
    button.setStateMainString(std::string("已下载"), std::nullopt, true);
    EXPECT_EQ(button.stateAndFileSizeLable()->text(), "( 18MB )");
    // Three calls were made but the finished state changed once, so the icon was replaced once.
    EXPECT_EQ(button.iconChanges(), 1);
    EXPECT_EQ(button.downloadImageName(), "icon_downloadfinish");
    EXPECT_TRUE(button.downloadImage2()->isHidden());
    // Going back from finished uses "icon_download", not the "icon_download_box" the button began
    // with, and shows the second image again.
    button.setStateMainString(std::string("离线攻略"), std::nullopt, false);
    EXPECT_EQ(button.downloadImageName(), "icon_download");
    EXPECT_FALSE(button.downloadImage2()->isHidden());
}

// Builds rows from plain dictionaries, so a guide need not be in the catalog to be shown. Its
// status still comes from the download list.
class GuideRowTest : public GuideListFixture {
protected:
    // Returns a row outside any window, which has read its status once but hears no notifications.
    std::shared_ptr<VXRBookListCell> rowFor(const orv::Json& book) {
        auto row = VXRBookListCell::initWithStyle(orv::UITableViewCellStyle::Default, "VXRBookListCell");
        row->setBookItemData(BaseItem::withDictionary<BookItem>(book));
        return row;
    }
    // The title is long enough to run past the row's limit, and the two "unique" entries become
    // the tag text.
    static orv::Json book(const std::string& id, const std::string& size = "2048") {
        return {{"id", id}, {"title", "一个很长很长很长很长很长很长很长很长的攻略标题"}, {"size", size},
                {"utime", "1417363200"}, {"unique", {"故宫", "长城"}}};
    }
};

// Keeps updates and opens apart, so a tap sent to the wrong callback shows up in the wrong list.
class Delegate : public VXRBookListCellDelegate {
public:
    void bookListCellDidClickUpdateWithData(VXRBookListCell&, const std::shared_ptr<BookItem>& b) override {
        updates.push_back(b->id());
    }
    void bookListCellDidClickOpenWithData(VXRBookListCell&, const std::shared_ptr<BookItem>& b) override {
        opens.push_back(b->id());
    }
    std::vector<std::string> updates, opens;
};

// Goes through the real row rather than the flags alone: the stored list row gives the status, the
// status gives the face, and the face decides what a tap does.
TEST_F(GuideRowTest, DrawsEachListedStateAndHandsTapsOn) {
    const std::string sizeText = NSString_FileSize::stringByFileSize(2048);
    // These rows are written before a cell is made, because a row outside a window reads its
    // status when it gets its book and does not follow later changes.
    listGuide("51", "书", "1");         // installed
    listGuide("52", "书", "3");         // must update
    listGuide("53", "书", "4");         // failed
    listGuide("54", "书", "2");         // queued without a task: waiting
    listGuide("55", "书", "1", "1.0");  // installed, the catalog has a newer version
    cacheBook("55", "3", "0");
    struct Row {
        std::string id, size, centre, label, text;
        uint32_t ring;  // 0: hidden
    } rows[] = {
        {"50", "2048", "icon_cell_download", "", sizeText, 0xF39C11},
        {"50", "0", "icon_cell_download", "", "", 0xF39C11},
        {"51", "2048", "icon_cell_finish", "", "已离线", 0xF39C11},
        {"52", "2048", "", "更新", sizeText, 0x76C082},
        {"53", "2048", "icon_cell_download", "", "下载失败", 0xF39C11},
        {"54", "2048", "", "", "等待中", 0xF39C11},
        {"55", "2048", "", "更新", sizeText, 0x76C082},
    };
    auto delegate = std::make_shared<Delegate>();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id + " size " + r.size);
        auto row = rowFor(book(r.id, r.size));
        row->setBookDelegate(delegate);
        EXPECT_EQ(row->centreImageName(), r.centre);
        // A hidden label counts as "", so text left over in a label that is not on show does not
        // matter.
        EXPECT_EQ(row->progressLabel()->isHidden() ? "" : row->progressLabel()->text(), r.label);
        EXPECT_EQ(row->stateInfoLabel()->text(), r.text);
        EXPECT_EQ(row->progressView()->progressColor(), orv::UIColor::colorWithRGB(r.ring));
        // The title is cut to the row's limit, which leaves room for the control on the right.
        EXPECT_LE(row->bookNameLabel()->frame().size.width, VXRBookListCell::kTitleMaxWidth);
        EXPECT_EQ(row->tagsLabel()->text(), "故宫,长城");
    }
    // Installed: open; must update (or newer version): update; the delegate gets the guide.
    rowFor(book("51"))->btnClick();
    EXPECT_TRUE(delegate->opens.empty());  // no delegate on that row
    // 51 is installed and opens. 52 must update, and 55 is installed but older than the catalog's
    // version; both lead to the update callback.
    for (const char* id : {"51", "52", "55"}) {
        auto row = rowFor(book(id));
        row->setBookDelegate(delegate);
        row->btnClick();
    }
    EXPECT_EQ(delegate->opens, std::vector<std::string>{"51"});
    EXPECT_EQ(delegate->updates, (std::vector<std::string>{"52", "55"}));
    // Opening and updating are handed to the delegate and record no download event. That event
    // belongs to a download the row starts itself.
    EXPECT_EQ(eventCount("global_book_download"), 0u);
}

TEST_F(GuideRowTest, TapStartsTheDownloadAndTheRowFollowsItToInstalled) {
    // The download needs the catalog's entry for the guide, so the catalog is loaded and the row
    // is built from that entry's own dictionary.
    loadCatalog({"101"});
    auto table = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 400), orv::UITableViewStyle::Plain);
    auto row = rowFor(CacheCenter::getBookItem("101")->originDict() ? *CacheCenter::getBookItem("101")->originDict()
                                                                     : orv::Json());
    row->setFrame(orv::makeRect(0, 0, 320, VXRBookListCell::kHeight));
    // The row follows the download through notifications, which it hears in a window only, so it
    // is added before the tap.
    window->addSubview(row);
    ASSERT_TRUE(row->isListening());
    row->btnClick();
    auto events = apptest::recordedEvents(*kit, "global_book_download");
    // Checked before the run loop turns, so the event must be recorded within the tap itself and
    // once.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
    // waitStatus watches the model, not the row. The row's own update and the ring's animation may
    // still be pending, so they are allowed to finish first.
    settle();
    EXPECT_EQ(row->centreImageName(), "icon_cell_finish");
    EXPECT_EQ(row->stateInfoLabel()->text(), "已离线");
    EXPECT_DOUBLE_EQ(row->progressView()->progress(), 1);
    row->removeFromSuperview();
}

// A tap whose download the server refuses does not leave the row looking untouched: it says
// the download failed, keeps the download icon, and a second tap starts again.
TEST_F(GuideRowTest, ATapWhoseDownloadFailsSaysSoAndTheNextTapStartsAgain) {
    loadCatalog({"102"});
    const auto* package = packages->package("102");
    // The package's file now answers 500, while the catalog entry stays good: the tap can start,
    // and the failure comes from the download.
    packages->files().setStatus(package->fileName, 500);
    auto row = rowFor(*CacheCenter::getBookItem("102")->originDict());
    row->setFrame(orv::makeRect(0, 0, 320, VXRBookListCell::kHeight));
    window->addSubview(row);
    row->btnClick();
    ASSERT_TRUE(waitStatus("102", BookStatusFailed));
    // As above, the failed status reaches the model first and the row's text after it.
    settle();
    EXPECT_EQ(row->centreImageName(), "icon_cell_download");
    EXPECT_EQ(row->stateInfoLabel()->text(), "下载失败");

    // Status 0 takes the forced answer away, so the file is served normally for the second tap.
    packages->files().setStatus(package->fileName, 0);
    // The same row is tapped again without being rebuilt, so its action must have gone back to
    // start after the failure.
    row->btnClick();
    ASSERT_TRUE(waitStatus("102", BookStatusInstalled));
    settle();
    EXPECT_EQ(row->stateInfoLabel()->text(), "已离线");
    row->removeFromSuperview();
}

// The progress control and the update button share the right side of the row, and the room left
// for the tags depends on which of them may appear.
TEST_F(GuideRowTest, DownloadedGuideRowShowsItsControlOrItsUpdateButtonNeverBoth) {
    listGuide("81", "书", "1");
    listGuide("82", "书", "2");
    orv::Json longName = book("81");
    // A destination name this long would push past the labels' area if its width were not limited.
    longName["geo"] = {"一个名字非常非常非常非常非常非常长的目的地"};
    auto installed = std::make_shared<VXRDownloadBookCell>();
    auto item = BaseItem::withDictionary<BookItem>(longName);
    installed->setBookItemData(item);
    // Setting the same item again must not redraw: the count stays at 1.
    installed->setBookItemData(item);
    EXPECT_EQ(installed->redrawCount(), 1);
    EXPECT_EQ(installed->bookStatus(), BookStatusInstalled);
    EXPECT_EQ(installed->tagsLabel()->frame().size.width, 208);
    // The right edge, origin plus width, is what has to stay within the limit; a check of the
    // width alone would miss a label that starts too far right.
    EXPECT_LE(installed->mddNameLabel()->frame().origin.x + installed->mddNameLabel()->frame().size.width,
              VXRDownloadBookCell::kLabelsEnd);
    // For an installed guide the control is taken out of the view tree, not merely hidden.
    EXPECT_EQ(installed->progressView()->superview(), nullptr);
    installed->setIsNeedUpdate(true);
    EXPECT_FALSE(installed->updateBtn()->isHidden());
    // The update button's bordered background stretches between caps of 5 points; the tags
    // start at the top of their box.
    auto border = installed->updateBtn()->backgroundImageForState(orv::UIControlStateNormal);
    ASSERT_TRUE(border);
    EXPECT_EQ(border->name(), "btn_border");
    EXPECT_EQ(border->capInsets().left, 5);
    EXPECT_EQ(border->capInsets().top, 5);
    EXPECT_EQ(installed->tagsLabel()->verticalAlignment(), 1);

    auto waiting = std::make_shared<VXRDownloadBookCell>();
    waiting->setBookItemData(BaseItem::withDictionary<BookItem>(book("82")));
    EXPECT_EQ(waiting->bookStatus(), BookStatusWaiting);
    // The tags have 144 points here instead of 208, a difference of 64 that goes to the progress
    // control.
    EXPECT_EQ(waiting->tagsLabel()->frame().size.width, 144);
    ASSERT_NE(waiting->progressView()->superview(), nullptr);
    // The flag is accepted, but the button stays hidden while the control is in the row.
    waiting->setIsNeedUpdate(true);
    EXPECT_TRUE(waiting->updateBtn()->isHidden());
}

// Uses a row that is first outside a window, then inside one, then outside again, with the store
// changed behind it each time.
TEST_F(GuideRowTest, ListensOnlyInAWindowAndOnlyToItsOwnGuide) {
    listGuide("61", "书", "2");
    auto row = rowFor(book("61"));
    EXPECT_FALSE(row->isListening());
    auto post = [this](const std::string& id) {
        // Carries the guide's id alone. A row that acts on it has to read the new status from the
        // store.
        orv::NotificationCenter::defaultCenter().post(kNotificationBookStatusChanged, model,
                                                                      orv::Json{{kNotificationBookIdKey, id}});
    };
    ASSERT_EQ(row->stateInfoLabel()->text(), "等待中");
    listGuide("61", "书", "1");  // now installed, but nobody said so yet
    post("61");
    EXPECT_EQ(row->stateInfoLabel()->text(), "等待中") << "heard outside a window";

    window->addSubview(row);
    EXPECT_TRUE(row->isListening());
    // "610" contains the row's id and "6" is contained in it, so a comparison by prefix or by part
    // would react to one of them. The store already says installed, so a wrong reaction would show
    // in the text.
    post("610");
    post("6");
    EXPECT_EQ(row->stateInfoLabel()->text(), "等待中") << "acted on another guide";
    post("61");
    EXPECT_EQ(row->stateInfoLabel()->text(), "已离线");

    row->removeFromSuperview();
    EXPECT_FALSE(row->isListening());
    // The row keeps the text it had on leaving the window, although the store now says failed and
    // a notification for its own guide is posted.
    listGuide("61", "书", "4");
    post("61");
    EXPECT_EQ(row->stateInfoLabel()->text(), "已离线") << "heard after leaving its window";
    // A reused row starts with an empty ring.
    row->prepareForReuse();
    // Without this the next guide shown in the reused row would begin with the progress of the one
    // before.
    EXPECT_EQ(row->progressView()->progress(), 0);
}

}  // namespace
}  // namespace liststest
