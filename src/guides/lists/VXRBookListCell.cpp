/*
 * Lays out the guide row and keeps its button in step with the download model. Binding a guide
 * goes through setBookItemData, which fills the texts and then calls updateStatus. The button's
 * face is painted from flags that effectiveFlags reads afresh from DownloadBookModel, and btnClick
 * reads them afresh again to choose its action, so the row stores no status of its own.
 * Notifications come back in through two handlers, one repainting the whole face and one just the
 * percentage. Registration follows the window in didMoveToWindow, and the destructor removes
 * whatever is still registered.
 */
#include "guides/lists/VXRBookListCell.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/JsonValue.h"

#include "app/Utils_EventBus.h"
#include "app/Utils_Time.h"
#include "app/click/VXRClickHelper.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/download/NSString+FileSize.h"
#include "guides/lists/VXRBookBtnView.h"
#include "guides/lists/VXRProgressIndicators.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "sdk/utils/KSVJson.h"
#include "store/items/BookItem.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewAdditions.h"

namespace orv::guides {

namespace {

constexpr uint32_t kOrange = 0xF39C11;
constexpr uint32_t kGreen = 0x76C082;
constexpr uint32_t kGrey = 0xA4A4A4;
// Also the frame of the label, the percentage and the image laid over the button, so that their
// centred content shares one middle.
constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 103;

std::shared_ptr<orv::UILabel> rowLabel(const orv::Rect& frame, double size, uint32_t rgb) {
    return orv::views::clearLabel(frame, orv::UIFont::systemFontOfSize(size), orv::UIColor::colorWithRGB(rgb));
}

}  // namespace

// Measures the text the label holds now, so the text must be set first. With limit 140 a text 200
// wide gets 140 and one 90 wide gets 90; with limit 0 the first keeps 200.
void fitLabelWidth(orv::UILabel& label, double limit) {
    auto frame = label.frame();
    const double width = orv::TextLayout::sizeWithFont(label.text(), label.font()).width;
    frame.origin = {std::floor(frame.origin.x), std::floor(frame.origin.y)};
    frame.size.width = limit > 0 ? std::min(width, limit) : width;
    label.setFrame(frame);
}

// A missing key, a null value and a value that cannot be read as a string all give "", so the
// handlers need a single comparison with the row's guide id.
std::string bookIdOfNotification(const orv::Notification& notification) {
    const auto& info = notification.userInfo();
    auto it = info.find(kNotificationBookIdKey);
    if (it == info.end() || it->is_null()) return {};
    return orv::stringReading(*it).value_or("");
}

std::string bookDateText(const store::BookItem& book) {
    const std::string utime = book.utime();
    // Tested before the conversion, so that a guide without a time shows a blank and not a date
    // made from no number.
    if (utime.empty()) return {};
    return orv::app::Utils_Time::convertDate(static_cast<orv::Date>(orv::longLongValue(utime)), "ymd");
}

// Status 5 with needUpdate takes row 6 (green, "更新", update on tap). For the other statuses
// needUpdate changes nothing: 3 stays row 3, paused.
int32_t bookActionFlags(int32_t status, bool needUpdate) {
    // Indexed by status, so the order of the rows is part of the contract, and the range check
    // below must change with the row count. A row has at most one of _start, _stop, _update and
    // _open; row 4 has none, so a tap during installation does nothing.
    static constexpr int32_t configArr[8] = {
        _yellow | _downImage | _start | _sizeTxt,          // 0 not listed
        _yellow | _percent | _stop | _downloadingTxt,      // 1 downloading
        _yellow | _percent | _stop | _waitingTxt,          // 2 waiting
        _yellow | _pauseImage | _start | _puaseTxt,        // 3 paused
        _yellow | _percent | _installTxt,                  // 4 installing
        _yellow | _completeImage | _open | _alreadyFinishTxt,  // 5 installed
        _green | _needupdate | _update | _sizeTxt,         // 6 must update
        // A failed download or installation says so where the size stood, so that a tap that
        // could not start the download does not look as if it did nothing.
        _yellow | _downImage | _start | _failedTxt,        // 7 failed
    };
    // Comes before any indexing: -1 or 8 would read outside the table.
    if (status < 0 || status > 7) return _nothing;
    if (status == BookStatusInstalled && needUpdate) return configArr[BookStatusMustUpdate];
    return configArr[status];
}

std::string bookTagsText(const store::BookItem& book) {
    std::string joined;
    auto tags = book.unique();
    if (!tags) return joined;
    for (size_t i = 0; i < tags->count(); ++i) {
        auto text = tags->stringValueAtIndex(i);
        if (!text) continue;
        // Looks at the joined text and not at i, so a skipped first entry leaves no leading comma:
        // (none), "a", "b" gives "a,b".
        if (!joined.empty()) joined += ",";
        joined += *text;
    }
    return joined;
}

// The frames are laid out for a width of 320; the autoresizing masks then stretch the background
// and the separator and hold the button at the right edge when the row gets wider.
VXRBookListCell::VXRBookListCell(const std::string& reuseIdentifier)
    : orv::UISwipeTableViewCell(orv::UITableViewCellStyle::Default, reuseIdentifier) {
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setCellHeight(kHeight);
    const auto& content = contentView();
    bgContaintView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, kHeight));
    bgContaintView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    bgContaintView_->setBackgroundColor(orv::UIColor::clearColor());
    content->addSubview(bgContaintView_);
    bookView_ = std::make_shared<VXRBookBtnView>(orv::makeRect(12, 10, 60, 84));
    // The cover is display only; with interaction off, a touch on it counts as a touch on the row.
    bookView_->setUserInteractionEnabled(false);
    bgContaintView_->addSubview(bookView_);
    bookNameLabel_ = rowLabel(orv::makeRect(84, 16, kTitleMaxWidth, 20), 16, 0x333333);
    timeLabel_ = rowLabel(orv::makeRect(84, 44, 140, 14), 11, kGrey);
    tagsLabel_ = rowLabel(orv::makeRect(84, 64, 140, 28), 11, 0x6D6D6D);
    tagsLabel_->setNumberOfLines(2);
    for (const auto& label : {bookNameLabel_, timeLabel_, tagsLabel_}) bgContaintView_->addSubview(label);
    // Fills the last point of the row, y 103 to 104. The flexible top margin keeps it at the
    // bottom if the height changes.
    auto separator = std::make_shared<orv::UIView>(orv::makeRect(0, kHeight - 1, 320, 1));
    separator->setBackgroundColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    separator->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    content->addSubview(separator);
    // Must follow the creation of bgContaintView_, which becomes the button's parent and whose
    // width places it.
    buildActionButton();
}

VXRBookListCell::~VXRBookListCell() {
    // Removal goes by the plain address because shared_from_this cannot be used in a destructor. A
    // row that is not registered skips the call.
    if (listening_) orv::app::Utils_EventBus::removeEventListenerWithTarget(this);
}

// The style argument is ignored; the constructor passes Default to the base.
std::shared_ptr<VXRBookListCell> VXRBookListCell::initWithStyle(orv::UITableViewCellStyle,
                                                                const std::string& reuseIdentifier) {
    return std::make_shared<VXRBookListCell>(reuseIdentifier);
}

// Stacks the parts of the face as children of the button. Interaction is off on each of them, so
// that a tap anywhere on the face reaches the button itself.
void VXRBookListCell::buildActionButton() {
    actionButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    actionButton_->setFrame(orv::makeRect(0, 0, kButtonWidth, kButtonHeight));
    actionButton_->setAccessibilityLabel("下载按钮");
    // A shared pointer in the closure would make a cycle, as the row owns the button and the
    // button holds the closure. It could not be had here anyway, since this runs inside the
    // constructor.
    VXRBookListCell* raw = this;  // the button lives in the row
    actionButton_->addTarget({}, [raw](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) { raw->btnClick(); },
                             orv::UIControlEventTouchUpInside);
    bgContaintView_->addSubview(actionButton_);
    // 45 is half the button's width, so its right edge meets the row's: at 320 wide it covers x
    // 230 to 320, clear of the text column that ends at 84 + 140 = 224.
    actionButton_->setCenter({bgContaintView_->bounds().size.width - 45, kHeight / 2});
    actionButton_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    const orv::Rect inside{{0, 0}, {kButtonWidth, kButtonHeight}};

    progressLabel_ = rowLabel(inside, 8, kOrange);
    progressLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    progressLabel_->setUserInteractionEnabled(false);
    actionButton_->addSubview(progressLabel_);

    progressPercentView_ = std::make_shared<VXRPercentageLabelView>(inside);
    progressPercentView_->setUserInteractionEnabled(false);
    progressPercentView_->setTextFont(orv::UIFont::systemFontOfSize(15));
    progressPercentView_->setPercentFont(orv::UIFont::systemFontOfSize(9));
    progressPercentView_->setTextColor(orv::UIColor::colorWithRGB(0xFA9F00));
    actionButton_->addSubview(progressPercentView_);

    progressImageView_ = std::make_shared<orv::UIImageView>(inside);
    progressImageView_->setContentMode(orv::UIViewContentMode::Center);
    progressImageView_->setUserInteractionEnabled(false);
    actionButton_->addSubview(progressImageView_);

    // Centred in the button: x 24 to 66, y 30.5 to 72.5, which leaves a gap above the status text
    // that starts at 79.
    progressView_ = std::make_shared<VXRProgressRingView>(orv::makeRect(kButtonWidth / 2 - 21, kButtonHeight / 2 - 21, 42, 42),
                                                          19, 2);
    progressView_->setUserInteractionEnabled(false);
    actionButton_->addSubview(progressView_);

    stateInfoLabel_ = rowLabel(orv::makeRect(0, 79, kButtonWidth, 12), 11, kGrey);
    stateInfoLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    stateInfoLabel_->setUserInteractionEnabled(false);
    actionButton_->addSubview(stateInfoLabel_);
}

// Rows are reused, so each text is written on every call, and a null book blanks them instead of
// leaving the former guide's words.
void VXRBookListCell::setBookItemData(const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    bookItemData_ = book;
    bookView_->setBookData(book);
    bookNameLabel_->setText(book ? book->title() : "");
    // Named after its guide, so that each row's button can be found by its label.
    actionButton_->setAccessibilityLabel("下载按钮" + (book ? book->title() : std::string()));
    // Refitted on each binding; otherwise a long title would keep the narrow width of the short
    // one shown before it.
    fitLabelWidth(*bookNameLabel_, kTitleMaxWidth);
    timeLabel_->setText(book ? bookDateText(*book) : "");
    fitLabelWidth(*timeLabel_, 0);
    tagsLabel_->setText(book ? bookTagsText(*book) : "");
    // Works from bookItemData_, so it must stay after the assignment at the top.
    updateStatus();
}

// Asks the model at each call, so the flags match the present status. Whether an update is needed
// is asked just for an installed guide, the one status where the answer counts.
int32_t VXRBookListCell::effectiveFlags() {
    if (!bookItemData_) return _nothing;
    auto model = DownloadBookModel::defaultModel();
    const std::string id = bookItemData_->id();
    const int32_t status = model->bookStatus(id);
    return bookActionFlags(status, status == BookStatusInstalled && model->bookDownloadNeedUpdate(id));
}

// Paints in three steps: ring colour, centre of the ring, text below. Within each step the first
// matching flag wins, so the order of the tests decides if a table row ever carries two flags of
// one kind.
void VXRBookListCell::updateStatus() {
    ORV_DCHECK_MAIN_THREAD();
    const int32_t flags = effectiveFlags();
    // Colours the ring and both text views together, hidden ones too, so whichever the next step
    // shows already matches the ring.
    auto tint = [this](uint32_t rgb) {
        const auto colour = orv::UIColor::colorWithRGB(rgb);
        progressView_->setHidden(false);
        progressView_->setProgressColor(colour);
        progressPercentView_->setTextColor(colour);
        progressLabel_->setTextColor(colour);
    };
    if (flags & _yellow)
        tint(kOrange);
    else if (flags & _green)
        tint(kGreen);
    else
        progressView_->setHidden(true);

    auto centreImage = [this](const std::string& name) {
        // Kept beside the image so that centreImageName() can tell which picture is shown.
        centreImage_ = name;
        progressImageView_->setImage(name.empty() ? nullptr : orv::UIImage::imageNamed(name));
        progressImageView_->setHidden(name.empty());
    };
    if (flags & _percent) {
        centreImage("");
        progressLabel_->setHidden(true);
        progressPercentView_->setHidden(false);
        // Not animated: a new status puts the ring straight at its value, and only progress
        // notifications move it smoothly.
        updatePercentAnimated(false);
    } else if (flags & _downImage) {
        progressPercentView_->setHidden(true);
        progressLabel_->setHidden(true);
        centreImage("icon_cell_download");
    } else if (flags & _pauseImage) {
        progressPercentView_->setHidden(true);
        progressLabel_->setHidden(true);
        centreImage("icon_mine_pause");
        // The percentage view is hidden here, so what counts is the ring, which stands at the
        // fraction where the download stopped.
        updatePercentAnimated(false);
    } else if (flags & _completeImage) {
        progressPercentView_->setHidden(true);
        progressLabel_->setHidden(true);
        centreImage("icon_cell_finish");
        progressView_->setProgress(1);
    } else if (flags & _needupdate) {
        progressPercentView_->setHidden(true);
        centreImage("");
        progressLabel_->setHidden(false);
        progressLabel_->setText(std::string("更新"));
        progressView_->setProgress(1);
    }

    // Starts empty and is set in the end whatever the flags, so an old text cannot outlive its
    // status.
    std::string text;
    if (flags & _puaseTxt) {
        text = "暂停中";
    } else if (flags & _downloadingTxt) {
        text = "下载中";
    } else if (flags & _waitingTxt) {
        // Queued behind the running downloads: nothing comes yet.
        text = "等待中";
    } else if (flags & _sizeTxt) {
        const int64_t size = bookItemData_ ? orv::longLongValue(bookItemData_->size()) : 0;
        // The sign is tested before the cast, since -1 as uint64_t would read as
        // 18446744073709551615 bytes. An unknown or zero size leaves the line blank.
        if (size > 0) text = NSString_FileSize::stringByFileSize(static_cast<uint64_t>(size));
    } else if (flags & _installTxt) {
        text = "安装中";
    } else if (flags & _alreadyFinishTxt) {
        text = "已离线";
    } else if (flags & _failedTxt) {
        text = "下载失败";
    }
    stateInfoLabel_->setText(text);
}

// Gives the number without a sign: 0.426 becomes "43". The buffer keeps at most 31 characters,
// however large the fraction.
std::string VXRBookListCell::percentText(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", fraction * 100);
    return text;
}

// Takes the fraction from the model and not from the notification, so a late notification still
// shows the present value. Without a guide it is 0.
void VXRBookListCell::updatePercentAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    const double f = bookItemData_ ? DownloadBookModel::defaultModel()->bookDownloadPercent(bookItemData_->id()) : 0;
    progressPercentView_->setText(percentText(f));
    // The animation block holds its own reference to the ring and none to the row. Beginning from
    // the current state lets a notification that arrives within the 0.1 seconds carry on from
    // where the ring is drawn.
    auto ring = progressView_;
    if (animated)
        orv::UIView::animateWithDuration(0.1, 0, orv::UIViewAnimationOptionBeginFromCurrentState,
                                         [ring, f] { ring->setProgress(f); });
    else
        ring->setProgress(f);
}

void VXRBookListCell::btnClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (!bookItemData_) return;
    // The row may be replaced while a delegate runs: keep what this tap is about.
    auto book = bookItemData_;
    // Read once, before anything acts. Read again after the start below, the flags might already
    // say _stop, and one tap would start and pause the download.
    const int32_t flags = effectiveFlags();
    auto model = DownloadBookModel::defaultModel();
    // Serves new, paused and failed guides alike (statuses 0, 3 and 7), so the add also runs for a
    // guide that was added before.
    if (flags & _start) {
        orv::app::VXRClickHelper::event_global_book_download_at_trigger(clickTrigger_, book, std::string("1"), false);
        // Two separate errors, so that the start cannot overwrite the reason given by the add,
        // which the tip prefers. A row outside a window shows no tip.
        orv::ErrorPtr notAdded, notStarted;
        model->bookDownloadAdd(book->id(), &notAdded);
        model->bookDownloadStart(book->id(), &notStarted);
        // A download this device cannot keep does not start: the person hears why.
        if (const orv::ErrorPtr why = notAdded ? notAdded : notStarted)
            if (auto shownIn = window())
                orv::views::showTip(*shownIn, orv::views::failureTipOf(why, kDownloadRefusedTip));
    }
    if (flags & _stop) model->bookDownloadPause(book->id());
    // Updating and opening are left to the delegate; with none set, or one already gone, the tap
    // does nothing.
    if (flags & _update)
        if (auto delegate = bookDelegate()) delegate->bookListCellDidClickUpdateWithData(*this, book);
    if (flags & _open)
        if (auto delegate = bookDelegate()) delegate->bookListCellDidClickOpenWithData(*this, book);
}

// A new status can change colour, centre and text at once, hence the full repaint.
void VXRBookListCell::handleStatusChangedNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    if (bookItemData_ && bookIdOfNotification(notification) == bookItemData_->id()) updateStatus();
}

// Progress leaves colour, icon and text alone, so the ring and its number are enough.
void VXRBookListCell::handleDownloadProgressNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    if (bookItemData_ && bookIdOfNotification(notification) == bookItemData_->id()) updatePercentAnimated(true);
}

void VXRBookListCell::registerNotifications() {
    ORV_DCHECK_MAIN_THREAD();
    // Requires a row owned by a shared pointer, as initWithStyle makes it; it cannot be called
    // from the constructor.
    auto self = std::static_pointer_cast<VXRBookListCell>(shared_from_this());
    orv::app::Utils_EventBus::addEventListener(kNotificationBookStatusChanged, self,
                                               &VXRBookListCell::handleStatusChangedNotification);
    orv::app::Utils_EventBus::addEventListener(kNotificationBookPrecentChanged, self,
                                               &VXRBookListCell::handleDownloadProgressNotification);
    listening_ = true;
}

void VXRBookListCell::unregisterNotifications() {
    ORV_DCHECK_MAIN_THREAD();
    // One call drops both listeners, since they were added with this row as their target.
    orv::app::Utils_EventBus::removeEventListenerWithTarget(this);
    listening_ = false;
}

// Called both on entering and on leaving a window; window() tells which of the two it was.
void VXRBookListCell::didMoveToWindow() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::didMoveToWindow();
    if (window())
        registerNotifications();
    else
        unregisterNotifications();
}

void VXRBookListCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::prepareForReuse();
    // The download icon branch of updateStatus does not touch the progress, so without this a
    // guide not yet downloaded could show the full ring of the installed one before it.
    progressView_->setProgress(0);
}

void VXRBookListCell::setSelected(bool selected, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::setSelected(selected, animated);
    // Set after the base call, so that whatever the base does for selection, the container ends up
    // clear.
    bgContaintView_->setBackgroundColor(orv::UIColor::clearColor());
}

void VXRBookListCell::setHighlighted(bool highlighted, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::setHighlighted(highlighted, animated);
    // Same order as in setSelected, for the moment of touch.
    bgContaintView_->setBackgroundColor(orv::UIColor::clearColor());
}

}  // namespace orv::guides
