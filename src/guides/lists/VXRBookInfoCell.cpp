/*
 * Builds a grid cell and keeps it in step with the download model. Setting a guide hands it to the
 * cover button, subscribes the cell to the event bus and reads the guide's status and percentage;
 * later notifications lead back to the same two update methods. The status area, the title label
 * and the delete button share the strip under the cover, and the delete flag and the status text
 * decide which one shows. Cells have to come from initWithFrame, because the constructor creates
 * no subviews.
 */
#include "guides/lists/VXRBookInfoCell.h"

#include <cstdio>

#include "app/Utils_EventBus.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/lists/VXRBookBtnView.h"
#include "guides/lists/VXRBookListCell.h"
#include "guides/lists/VXRProgressIndicatorView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "store/items/BookItem.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::guides {

namespace {

// A null text leaves the label without one; the title label is made that way and gets its text in
// updateStatus.
std::shared_ptr<orv::UILabel> infoCellLabel(const orv::Rect& frame, double size, const orv::UIColor& color,
                                            orv::NSTextAlignment alignment, const char* text) {
    auto label = std::make_shared<orv::UILabel>(frame);
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setFont(orv::UIFont::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    if (text) label->setText(std::string(text));
    return label;
}

}  // namespace

VXRBookInfoCell::VXRBookInfoCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {}

VXRBookInfoCell::~VXRBookInfoCell() { orv::app::Utils_EventBus::removeEventListenerWithTarget(this); }

// The subviews are built in a second step because bookCellIntialize calls shared_from_this(),
// which works only once a shared_ptr owns the cell, so not inside the constructor.
std::shared_ptr<VXRBookInfoCell> VXRBookInfoCell::initWithFrame(const orv::Rect& frame) {
    auto cell = std::make_shared<VXRBookInfoCell>(frame);
    cell->bookCellIntialize();
    return cell;
}

void VXRBookInfoCell::bookCellIntialize() {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    const orv::UIColor orange = *style.colorFA9F00();
    setBackgroundColor(orv::UIColor::clearColor());
    contentView()->setBackgroundColor(orv::UIColor::clearColor());
    // The cell owns the buttons and the buttons keep these handlers, so capturing a strong pointer
    // would form a cycle and the cell would never be freed.
    std::weak_ptr<VXRBookInfoCell> weak = std::static_pointer_cast<VXRBookInfoCell>(shared_from_this());

    bookCoverView_ = std::make_shared<VXRBookBtnView>(orv::makeRect(0, 0, 78, 110));
    // Centred on the cell's own bounds: in a cell 82 wide the centre is 41, so the 78 wide cover
    // starts at x = 2.
    orv::views::setCenterX(*bookCoverView_, orv::views::boundsCenterX(*this));
    bookCoverView_->addTarget(orv::WeakReference(bookCoverView_), [weak](const auto&, auto) {
        if (auto self = weak.lock()) self->bookClicked();
    }, orv::UIControlEventTouchUpInside);
    contentView()->addSubview(bookCoverView_);

    statusViewContainer_ = std::make_shared<orv::UIView>(orv::makeRect(0, 123, 82, 17));
    statusLabel_ = infoCellLabel(orv::makeRect(0, 0, 82, 11), 11, orv::UIColor::colorWithRGB(0x606060),
                                 orv::NSTextAlignment::Center, "下载中");
    // Ends flush with the right edge (58 + 24 = 82) and lies over the end of the full-width status
    // label, which is why updateStatus aligns that label left while the percentage is visible.
    progressLabel_ = infoCellLabel(orv::makeRect(58, 0, 24, 11), 11, orange, orv::NSTextAlignment::Right, "0%");
    progressView_ = std::make_shared<VXRProgressIndicatorView>(orv::makeRect(0, 13, 82, 4));
    statusViewContainer_->addSubview(statusLabel_);
    statusViewContainer_->addSubview(progressLabel_);
    statusViewContainer_->addSubview(progressView_);
    contentView()->addSubview(statusViewContainer_);

    sizeLabel_ = infoCellLabel(orv::makeRect(0, 123, 82, 20), 15, orv::UIColor::colorWithRGB(0xA4A4A4),
                               orv::NSTextAlignment::Center, nullptr);
    contentView()->addSubview(sizeLabel_);

    delBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    delBtn_->setFrame(orv::makeRect(0, 123, 82, 20));
    delBtn_->setBackgroundImage(orv::UIImage::imageNamed("btn_border"), orv::UIControlStateNormal);
    delBtn_->setBackgroundImage(orv::UIImage::imageNamed("btn_bg"), orv::UIControlStateHighlighted);
    delBtn_->setTitle(std::string("删除"), orv::UIControlStateNormal);
    delBtn_->titleLabel()->setFont(orv::UIFont::systemFontOfSize(11));
    delBtn_->setTitleColor(orange, orv::UIControlStateNormal);
    delBtn_->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateHighlighted);
    delBtn_->addTarget(orv::WeakReference(delBtn_), [weak](const auto&, auto) {
        if (auto self = weak.lock()) self->deleteClicked();
    }, orv::UIControlEventTouchUpInside);
    contentView()->addSubview(delBtn_);
}

// The empty string is a signal as well as a text: updateStatus shows the guide's title instead of
// the status area for every status that ends in the default case.
const char* VXRBookInfoCell::statusText(int32_t status) {
    switch (status) {
        case BookStatusNone: return "文件缺失";
        case BookStatusDownloading: return "下载中";
        case BookStatusWaiting: return "等待中..";
        case BookStatusPaused: return "暂停中..";
        case BookStatusInstalling: return "安装中..";
        case BookStatusFailed: return "下载失败";
        default: return "";
    }
}

void VXRBookInfoCell::setBookData(const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    if (book == bookData_) return;
    bookData_ = book;
    if (bookCoverView_) bookCoverView_->setBookData(book);
    registerNotifications();
    const int32_t status = updateStatus();
    // Only these statuses read the percentage; an installed guide, or no guide (-1), leaves the
    // bar and its label as they are.
    if (status == BookStatusDownloading || status == BookStatusWaiting || status == BookStatusPaused ||
        status == BookStatusFailed)
        updateProgress();
}

void VXRBookInfoCell::reloadCoverImage() {
    ORV_DCHECK_MAIN_THREAD();
    if (bookCoverView_) bookCoverView_->reloadCoverImage();
}

int32_t VXRBookInfoCell::updateStatus() {
    ORV_DCHECK_MAIN_THREAD();
    if (!bookData_ || !bookCoverView_) return -1;
    // Taps are switched off first and given back below only for statuses that allow them, so a
    // missing or installing guide leaves this method with its cover disabled.
    bookCoverView_->setUserInteractionEnabled(false);
    const int32_t status = DownloadBookModel::defaultModel()->bookStatus(bookData_->id());
    const std::string text = statusText(status);
    // Guides that can be opened, or whose download can be acted on, take the cover's taps.
    if (status != BookStatusNone && status != BookStatusInstalling) bookCoverView_->setUserInteractionEnabled(!isDeleting_);
    // In delete mode the strip belongs to the delete button, so the labels are left alone;
    // setIsDeleting calls this method again when the mode ends, and they catch up then.
    if (!isDeleting_) {
        if (!text.empty()) {
            sizeLabel_->setHidden(true);
            delBtn_->setHidden(true);
            statusViewContainer_->setHidden(false);
            statusLabel_->setText(text);
            progressLabel_->setHidden(status != BookStatusDownloading);
            statusLabel_->setTextAlignment(status == BookStatusDownloading ? orv::NSTextAlignment::Left
                                                                           : orv::NSTextAlignment::Center);
        } else {
            statusViewContainer_->setHidden(true);
            delBtn_->setHidden(true);
            sizeLabel_->setHidden(false);
            sizeLabel_->setText(bookData_->title());
        }
    }
    // Recorded in delete mode too, since setIsDeleting decides from this value whether to pause
    // the download.
    bookStatus_ = status;
    return status;
}

void VXRBookInfoCell::updateProgress() {
    ORV_DCHECK_MAIN_THREAD();
    if (!bookData_) return;
    const float f = DownloadBookModel::defaultModel()->bookDownloadPercent(bookData_->id());
    progressView_->setProgress(f);
    char percent[16];
    // The cast cuts off the fraction instead of rounding: 0.426 gives "42%", and 0.999 still gives
    // "99%". The longest int with its sign, the percent sign and the terminator need 13 bytes, so
    // 16 are enough.
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(f * 100));
    progressLabel_->setText(std::string(percent));
    // A threshold just under 1 also accepts a fraction that rounding left slightly short. The
    // status is read again from a task posted to the main run loop, not within this call, and the
    // weak pointer lets the cell go away before the task runs.
    if (f > 0.9999999f) {
        std::weak_ptr<VXRBookInfoCell> weak = std::static_pointer_cast<VXRBookInfoCell>(shared_from_this());
        orv::RunLoop::main().post([weak] {
            if (auto self = weak.lock()) self->updateStatus();
        });
    }
}

void VXRBookInfoCell::setIsDeleting(bool deleting) {
    ORV_DCHECK_MAIN_THREAD();
    if (deleting == isDeleting_) return;
    // Set before the branches because updateStatus reads the flag: with the old value it would
    // skip restoring the labels when delete mode ends.
    isDeleting_ = deleting;
    if (deleting) {
        sizeLabel_->setHidden(true);
        statusViewContainer_->setHidden(true);
        delBtn_->setHidden(false);
        // Tests the status last recorded by updateStatus, not a fresh one. Everything except
        // paused and installed reaches the pause call, so a waiting guide is paused as well as a
        // downloading one.
        if (bookData_ && bookStatus_ != BookStatusPaused && bookStatus_ != BookStatusInstalled)
            DownloadBookModel::defaultModel()->bookDownloadPause(bookData_->id());
    } else {
        updateStatus();
    }
    if (bookCoverView_) bookCoverView_->setUserInteractionEnabled(!deleting);
}

void VXRBookInfoCell::bookClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // The delegate is held weakly; once it is gone the tap is dropped.
    if (auto d = delegate()) d->bookInfoCellClickedBook(*this);
}

void VXRBookInfoCell::deleteClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->bookInfoCellDeleteClick(*this);
}

void VXRBookInfoCell::handleStatusChangedNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    // Cells listen under the same notification names, so the id check keeps a change of one guide
    // from refreshing the cells of others.
    if (bookData_ && bookIdOfNotification(notification) == bookData_->id()) updateStatus();
}

void VXRBookInfoCell::handleDownloadProgressNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    if (bookData_ && bookIdOfNotification(notification) == bookData_->id()) updateProgress();
}

void VXRBookInfoCell::registerNotifications() {
    // Both setBookData and didMoveToWindow come here, and the flag keeps a reused cell from being
    // registered twice and handling each notification twice.
    if (listening_) return;
    auto self = std::static_pointer_cast<VXRBookInfoCell>(shared_from_this());
    orv::app::Utils_EventBus::addEventListener(kNotificationBookStatusChanged, self,
                                               &VXRBookInfoCell::handleStatusChangedNotification);
    orv::app::Utils_EventBus::addEventListener(kNotificationBookPrecentChanged, self,
                                               &VXRBookInfoCell::handleDownloadProgressNotification);
    listening_ = true;
}

void VXRBookInfoCell::unregisterNotifications() {
    // Removal goes by target and so drops both listeners at once; clearing the flag lets the next
    // registration through.
    orv::app::Utils_EventBus::removeEventListenerWithTarget(this);
    listening_ = false;
}

void VXRBookInfoCell::didMoveToWindow() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::didMoveToWindow();
    if (window()) {
        // A cell that enters a window without a guide does not subscribe here; setBookData does it
        // when a guide arrives.
        if (bookData_) registerNotifications();
    } else {
        unregisterNotifications();
    }
}

}  // namespace orv::guides
