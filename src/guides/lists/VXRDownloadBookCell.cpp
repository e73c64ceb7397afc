/*
 * Draws one guide's row and keeps its download controls in step with the shared DownloadBookModel.
 * Binding a guide fills the texts, then reads the model's status, which decides whether the
 * progress control or the update button may show. Later changes arrive through event bus
 * notifications carrying a guide id; they run the same two update methods, so the model stays the
 * one source of status and percentage. The row listens between entering and leaving a window, and
 * the kept need-update flag outlives a download that hides its button.
 */
#include "guides/lists/VXRDownloadBookCell.h"

#include <algorithm>
#include <cmath>

#include "app/Utils_EventBus.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/lists/VXRBookBtnView.h"
#include "guides/lists/VXRBookListCell.h"
#include "guides/lists/VXRProgressIndicators.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "sdk/utils/KSVJson.h"
#include "store/items/BookItem.h"
#include "views/UILabelAdditions.h"

namespace orv::guides {

namespace {
std::shared_ptr<orv::UILabel> label(const orv::Rect& frame, double size, uint32_t rgb) {
    return orv::views::clearLabel(frame, orv::UIFont::systemFontOfSize(size), orv::UIColor::colorWithRGB(rgb));
}
}  // namespace

VXRDownloadBookCell::VXRDownloadBookCell(const orv::Rect& frame)
    : orv::UISwipeTableViewCell(orv::UITableViewCellStyle::Default, "VXRDownloadBookCell") {
    setFrame(frame);
    bgContaintView_ = std::make_shared<orv::UIView>(orv::Rect{{0, 0}, frame.size});
    bgContaintView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(bgContaintView_);
    bookView_ = std::make_shared<VXRBookBtnView>(orv::makeRect(12, 10, 60, 84));
    bookNameLabel_ = label(orv::makeRect(84, 14, 140, 20), 16, 0x333333);
    mddNameLabel_ = label(orv::makeRect(84, 17, 60, 16), 11, 0xA4A4A4);
    timeLabel_ = label(orv::makeRect(84, 42, 140, 14), 11, 0xA4A4A4);
    tagsLabel_ = label(orv::makeRect(84, 62, 144, 30), 11, 0x6D6D6D);
    tagsLabel_->setNumberOfLines(2);
    // One line of tags sits at the top of the two-line box, under the date.
    orv::views::setVerticalAlignment(*tagsLabel_, 1);
    for (const std::shared_ptr<orv::UIView>& v : {std::shared_ptr<orv::UIView>(bookView_),
                                                  std::shared_ptr<orv::UIView>(bookNameLabel_),
                                                  std::shared_ptr<orv::UIView>(mddNameLabel_),
                                                  std::shared_ptr<orv::UIView>(timeLabel_),
                                                  std::shared_ptr<orv::UIView>(tagsLabel_)})
        bgContaintView_->addSubview(v);
    // Made here but not added to the row: updateStatus attaches it when the status calls for it,
    // and progressShown counts a detached control as not shown.
    progressView_ = std::make_shared<VXRPauseProgressView>(orv::makeRect(230, 31, 40, 40));
    updateBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    updateBtn_->setFrame(orv::makeRect(209, 38, 54, 26));
    updateBtn_->setHidden(true);
    // Caps of 5 points keep the border's corners in shape while its middle stretches to fill the
    // 54 by 26 button.
    if (auto border = orv::UIImage::imageNamed("btn_border"))
        updateBtn_->setBackgroundImage(border->stretchableImageWithLeftCapWidth(5, 5), orv::UIControlStateNormal);
    updateBtn_->setTitle(std::string("更新"), orv::UIControlStateNormal);
    updateBtn_->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
    updateBtn_->setTitleColor(orv::UIColor::colorWithRGB(0xF99F00), orv::UIControlStateNormal);
    VXRDownloadBookCell* raw = this;  // the button lives in the row
    updateBtn_->addTarget({}, [raw](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) { raw->updateClicked(); },
                          orv::UIControlEventTouchUpInside);
    bgContaintView_->addSubview(updateBtn_);
}

// Removes by address because shared_from_this cannot be used once destruction has begun; this
// covers a row that goes while still registered.
VXRDownloadBookCell::~VXRDownloadBookCell() { orv::app::Utils_EventBus::removeEventListenerWithTarget(this); }

// Guides are compared by pointer, so another object with the same id is drawn anew. A null guide
// empties the texts, and updateStatus then returns -1 before it touches the controls.
void VXRDownloadBookCell::setBookItemData(const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    if (book == bookItemData_) return;
    ++redraws_;
    bookItemData_ = book;
    bookView_->setBookData(book);
    bookNameLabel_->setText(book ? book->title() : "");
    // The title has to take its fitted width before the next lines read its frame, since the
    // destination starts 9 points after it. A title 100 wide gives x = 84 + 100 + 9 = 193 and
    // leaves 279 - 193 = 86 for the destination; one 200 wide gives 293, which is pulled back to
    // 279 with width 0.
    fitLabelWidth(*bookNameLabel_, 0);
    auto frame = mddNameLabel_->frame();
    frame.origin = {std::floor(bookNameLabel_->frame().origin.x + bookNameLabel_->frame().size.width + 9),
                    std::floor(frame.origin.y)};
    auto geo = book ? book->geo() : nullptr;
    mddNameLabel_->setText(geo ? geo->stringValueAtIndex(0).value_or("") : "");
    const double width = orv::TextLayout::sizeWithFont(mddNameLabel_->text(), mddNameLabel_->font()).width;
    // A title long enough to pass the end leaves no room: the label shrinks to nothing there.
    frame.origin.x = std::min(frame.origin.x, kLabelsEnd);
    frame.size.width = std::max(0.0, std::min(width, kLabelsEnd - frame.origin.x));
    mddNameLabel_->setFrame(frame);
    timeLabel_->setText(book ? bookDateText(*book) : "");
    fitLabelWidth(*timeLabel_, 0);
    tagsLabel_->setText(book ? bookTagsText(*book) : "");
    const int32_t s = updateStatus();
    // Set without animation, so a reused row does not sweep from the previous guide's progress to
    // this one's.
    if (s == 1 || s == 2 || s == 3 || s == 7) updateProgressWithAnimation(false);
}

bool VXRDownloadBookCell::progressShown() const { return progressView_->superview() && !progressView_->isHidden(); }

// Reads the status from the model at each call and returns it, or -1 without a guide. Statuses 0
// to 4 and 7 show the progress control and hide the update button; the others take the control
// away and leave the button to the need-update flag.
int32_t VXRDownloadBookCell::updateStatus() {
    ORV_DCHECK_MAIN_THREAD();
    if (!bookItemData_) return -1;
    const int32_t s = DownloadBookModel::defaultModel()->bookStatus(bookItemData_->id());
    // Cleared for each status first, so a control left paused by an earlier status does not stay
    // so; status 3 sets it again below.
    progressView_->setPaused(false);
    if (s == 0 || s == 1 || s == 2 || s == 3 || s == 4 || s == 7) {
        progressView_->setHidden(false);
        if (!progressView_->superview()) bgContaintView_->addSubview(progressView_);
        progressView_->setPaused(s == 3);
        updateBtn_->setHidden(true);
    } else {
        // The control must be gone before setIsNeedUpdate runs below, because that method keeps
        // the button hidden while progressShown is true.
        progressView_->setHidden(true);
        progressView_->removeFromSuperview();
        if (auto table = containingTableView())
            if (auto path = table->indexPathForCell(this))
                table->reloadRowsAtIndexPaths({*path}, orv::UITableViewRowAnimation::None);
        // Applies the kept flag again: the branch above hides the button without clearing the
        // flag, so the button can return when the download ends.
        setIsNeedUpdate(isNeedUpdate_);
    }
    // Stored before the tags are laid out, since updateTagsLabelFrame takes the width from it.
    bookStatus_ = s;
    updateTagsLabelFrame();
    return s;
}

void VXRDownloadBookCell::updateProgressWithAnimation(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!bookItemData_) return;
    const double f = DownloadBookModel::defaultModel()->bookDownloadPercent(bookItemData_->id());
    progressView_->setProgressWithAnimation(static_cast<float>(f), animated);
    if (f > 0.9999999) {
        // The threshold just under 1 accepts a full download whose fraction was rounded down. The
        // status is then read from the model in a later main-loop turn instead of being assumed,
        // and the weak pointer lets the row be destroyed before that turn comes.
        std::weak_ptr<VXRDownloadBookCell> weak = std::static_pointer_cast<VXRDownloadBookCell>(shared_from_this());
        orv::dispatchMain([weak] {
            if (auto me = weak.lock()) me->updateStatus();
        });
    }
}

void VXRDownloadBookCell::updateTagsLabelFrame() {
    ORV_DCHECK_MAIN_THREAD();
    auto frame = tagsLabel_->frame();
    // At 144 wide the tags end at 84 + 144 = 228, just short of the progress control at 230. An
    // installed guide has no control there, so its tags may run on to 84 + 208 = 292.
    frame.size.width = bookStatus_ == BookStatusInstalled ? 208 : 144;
    tagsLabel_->setFrame(frame);
}

// The flag is kept even while the progress control hides the button, so a caller may set it at any
// point of a download.
void VXRDownloadBookCell::setIsNeedUpdate(bool needUpdate) {
    ORV_DCHECK_MAIN_THREAD();
    isNeedUpdate_ = needUpdate;
    updateBtn_->setHidden(!(needUpdate && !progressShown()));
}

void VXRDownloadBookCell::updateClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto delegate = bookDelegate()) delegate->downloadBookCellDidClickUpdate(*this);
}

void VXRDownloadBookCell::handleStatusChangedNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    // The notification may concern another guide, so a row acts only on its own id.
    if (bookItemData_ && bookIdOfNotification(notification) == bookItemData_->id()) updateStatus();
}

void VXRDownloadBookCell::handleDownloadProgressNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    if (bookItemData_ && bookIdOfNotification(notification) == bookItemData_->id()) updateProgressWithAnimation(true);
}

// Needs a row already owned by a shared_ptr, so it cannot be called from the constructor.
void VXRDownloadBookCell::registerNotifications() {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<VXRDownloadBookCell>(shared_from_this());
    orv::app::Utils_EventBus::addEventListener(kNotificationBookStatusChanged, self,
                                               &VXRDownloadBookCell::handleStatusChangedNotification);
    orv::app::Utils_EventBus::addEventListener(kNotificationBookPrecentChanged, self,
                                               &VXRDownloadBookCell::handleDownloadProgressNotification);
}

void VXRDownloadBookCell::unregisterNotifications() {
    ORV_DCHECK_MAIN_THREAD();
    orv::app::Utils_EventBus::removeEventListenerWithTarget(this);
}

void VXRDownloadBookCell::didMoveToWindow() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::didMoveToWindow();
    // Called both on entering and on leaving a window; window() is null after leaving, which ends
    // the listening.
    if (window())
        registerNotifications();
    else
        unregisterNotifications();
}

void VXRDownloadBookCell::setSelected(bool selected, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::setSelected(selected, animated);
    // Set after the base call, so the container stays clear whatever the base does to show a
    // selection.
    bgContaintView_->setBackgroundColor(orv::UIColor::clearColor());
}

void VXRDownloadBookCell::setHighlighted(bool highlighted, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::setHighlighted(highlighted, animated);
    bgContaintView_->setBackgroundColor(orv::UIColor::clearColor());
}

}  // namespace orv::guides
