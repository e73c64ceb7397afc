/*
 * Shows the user's feedback conversation as chat bubbles above an input bar, and sends new text.
 * The messages live in the shared message center; the screen keeps a list of them, which a
 * finished refresh or send reads again and hands to setFeedbackArray, and a changed list reloads
 * the grid and scrolls to its end. The cell class measures a text and lays out its bubble, while
 * the screen remembers the heights. Keyboard observers, in place from viewWillAppear to
 * viewWillDisappear, move the bar and resize the chat. A refresh does not keep the screen alive
 * and is cancelled with it, whereas a send holds the screen until it is answered.
 */
#include "account/feedback/VXRFeedbackViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/Utils_Time.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/message/MSMessage.h"
#include "views/UIImageEffects.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewAdditions.h"
#include "views/VXRLoadingView.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

constexpr const char* kCellId = "VXRFeedbackCell";
constexpr const char* kFeedbackType = "feedback";
// What a feedback the service did not take says (its text stays for another try).
constexpr const char* kSendFailedTip = "发送失败，请稍后再试";

std::shared_ptr<sdk::KSVMessageCenter> messageCenter() { return sdk::KSVMessageCenter::sharedInstance(); }

}  // namespace

// ---- Cell -----------------------------------------------------------------------------------

VXRFeedbackCell::VXRFeedbackCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    bubble_ = std::make_shared<orv::UIImageView>();
    message_ = std::make_shared<orv::UILabel>();
    orv::views::makeClear(message_);
    message_->setNumberOfLines(0);
    // sizeOfFeedbackText measures with the style's font14. The two fonts must stay the same, or
    // the bubble no longer fits its text.
    message_->setFont(orv::UIFont::systemFontOfSize(14));
    time_ = std::make_shared<orv::UILabel>();
    orv::views::makeClear(time_);
    time_->setFont(orv::UIFont::systemFontOfSize(10));
    time_->setTextColor(*orv::views::VXRUIStyleConfig::sharedInstance().colorA3A3A3());
    // The message sits inside the bubble, so its frame counts from the bubble's corner. The time
    // is placed next to the bubble in the content view, as it is drawn below it.
    bubble_->addSubview(message_);
    contentView()->addSubview(bubble_);
    contentView()->addSubview(time_);
}

orv::Size VXRFeedbackCell::sizeOfFeedbackText(const sdk::MSMessageFeedback& message) {
    // Measured with wrapping at kTextWidth. The cell's height and the bubble's layout both start
    // from this result, so they cannot disagree about the number of lines.
    return orv::TextLayout::measure(message.msgContent(), *orv::views::VXRUIStyleConfig::sharedInstance().font14(),
                                    kTextWidth)
        .size;
}

double VXRFeedbackCell::cellHeightOfFeedbackMsg(const sdk::MSMessageFeedback& message) {
    // The 67 points cover all that setItemData puts around the text. For a text 17 high the cell
    // is 84: the bubble is 41 high and runs from 8 to 49, the time starts at 57, and 27 points
    // remain for the time and the space beneath it.
    return sizeOfFeedbackText(message).height + 67;
}

std::string VXRFeedbackCell::timeText(double timestamp, double now) {
    // A message less than kWeekSeconds old shows its weekday, which is still unambiguous; at
    // exactly that age it turns to the full date. A timestamp ahead of the clock gives a negative
    // difference and so shows the weekday too.
    if (now - timestamp < kWeekSeconds) return app::Utils_Time::convertDate(timestamp, "EEEE HH:mm");
    return app::Utils_Time::convertDate(timestamp, "yyyy-MM-dd HH:mm");
}

void VXRFeedbackCell::setItemData(std::shared_ptr<sdk::MSMessageFeedback> message) {
    ORV_DCHECK_MAIN_THREAD();
    // Compares pointers, not contents: binding the same object again costs nothing, while a new
    // object with the same text is laid out again.
    if (message == item_) return;
    item_ = std::move(message);
    if (!item_) return;
    const orv::Size text = sizeOfFeedbackText(*item_);
    message_->setText(item_->msgContent());
    time_->setText(timeText(orv::doubleValue(item_->timestamp()), orv::Clock::now()));
    // The extra 38 points are the side margins, 16 and 22, and the 24 are 12 above and 12 below. A
    // text of 100.6 by 17 gives a bubble of 138 by 41, the fraction being cut off.
    const double w = std::trunc(text.width + 38);
    const double h = std::trunc(text.height + 24);
    // The label has to take the size of its new text before that size is read; the time's position
    // depends on it.
    time_->sizeToFit();
    const orv::Size timeSize = time_->frame().size;
    const bool mine = item_->fromUser();
    message_->setTextColor(mine ? orv::UIColor::whiteColor() : orv::UIColor::colorWithRGB(0x606060));
    // The wider margin of 22 lies on the outer side of the bubble: on the right for the user's own
    // messages, on the left for the others.
    message_->setFrame(orv::makeRect(mine ? 16 : 22, 12, text.width, text.height));
    // The user's own bubbles keep their right edge at 312 whatever their width, so one of 138
    // starts at 174. The others keep their left edge at 8.
    bubble_->setFrame(mine ? orv::makeRect(312 - w, 8, w, h) : orv::makeRect(8, 8, w, h));
    time_->setFrame(mine ? orv::makeRect(299 - timeSize.width, h + 16, timeSize.width, timeSize.height)
                         : orv::makeRect(21, h + 16, timeSize.width, timeSize.height));
    // The picture is stretched between its caps, so that its corners and its tail keep their
    // shape at every size; without the picture the bubble is a rounded box of its colour.
    auto picture = orv::UIImage::imageNamed(mine ? "chat_me_bg" : "chat_sys_bg");
    // Has to follow the bubble's new frame, because the picture is stretched to the size of its
    // bounds.
    bubble_->setImage(orv::views::stretchedImage(picture, mine ? 10 : 21, 18, bubble_->bounds().size));
    // Both branches set the colour and the corners, as a reused cell may still have the look of
    // the other branch.
    if (picture) {
        bubble_->setBackgroundColor(orv::UIColor::clearColor());
        bubble_->layer()->setCornerRadius(0);
    } else {
        bubble_->setBackgroundColor(mine ? *orv::views::VXRUIStyleConfig::sharedInstance().colorFA9F00()
                                         : orv::UIColor::colorWithRGB(0xEDEDED));
        bubble_->layer()->setCornerRadius(8);
    }
}

// ---- Screen ---------------------------------------------------------------------------------

VXRFeedbackViewController::VXRFeedbackViewController() { setTitle("意见反馈"); }

VXRFeedbackViewController::~VXRFeedbackViewController() {
    // Ends a refresh that is still running. Its callback holds the screen weakly and would find
    // nothing to update.
    if (curRequest_) curRequest_->cancel();
}

void VXRFeedbackViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("意见反馈");
    auto self = std::static_pointer_cast<VXRFeedbackViewController>(shared_from_this());
    const auto& root = view();
    // The frames below are worked out once from these bounds; later changes of size are left to
    // the autoresizing masks.
    const orv::Rect b = root->bounds();
    root->setBackgroundColor(orv::UIColor::colorWithRGB(0xF6F6F6));

    auto layout = std::make_shared<orv::UICollectionViewFlowLayout>();
    layout->setScrollDirection(orv::UICollectionViewScrollDirection::Vertical);
    // Only a default: collectionViewLayoutSizeForItemAtIndexPath gives each message its own size.
    layout->setItemSize(orv::Size{320, 44});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(1);
    layout->setSectionInset(orv::EdgeInsets{0, 0, 7, 0});
    collectionView_ = std::make_shared<orv::UICollectionView>(
        orv::makeRect(0, 0, b.size.width, b.size.height - kInputBarHeight), layout);
    collectionView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight | orv::UIViewAutoresizingFlexibleWidth);
    collectionView_->setBackgroundColor(orv::UIColor::clearColor());
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setAccessibilityLabel("反馈对话");
    collectionView_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    collectionView_->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(self));
    // Must come before the first cell is asked for; the data source also relies on this class when
    // it casts the cell it gets.
    collectionView_->registerClassForCellWithReuseIdentifier<VXRFeedbackCell>(kCellId);
    root->addSubview(collectionView_);

    inputBar_ = std::make_shared<orv::UIView>(orv::makeRect(0, b.size.height - kInputBarHeight, b.size.width, kInputBarHeight));
    inputBar_->setBackgroundColor(orv::UIColor::colorWithRGB(0xFAFAFA));
    // The flexible top margin keeps the bar at the bottom edge when the view's height changes.
    inputBar_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleWidth);
    // In a view 320 wide the white box runs from 8 to 244 and the button from 252 to 312, which
    // leaves 8 points between and beside them. The field is 224 wide within the box, with 6 free
    // on either side.
    inputView_ = std::make_shared<orv::UIView>(orv::makeRect(8, 8, b.size.width - 84, 34));
    inputView_->setBackgroundColor(orv::UIColor::whiteColor());
    inputView_->layer()->setBorderWidth(1);
    inputView_->layer()->setBorderColor(orv::UIColor::colorWithIntRed(207, 207, 207, 1));
    inputView_->layer()->setCornerRadius(4);
    inputView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    inputField_ = std::make_shared<orv::UITextField>(orv::makeRect(6, 0, b.size.width - 96, 34));
    inputField_->setPlaceholder("写下您的意见或建议");
    inputField_->setFont(orv::UIFont::systemFontOfSize(14));
    inputField_->setAccessibilityLabel("反馈内容");
    inputField_->setReturnKeyType(orv::UIReturnKeyType::Send);  // the return key sends
    inputField_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    inputField_->setDelegate(std::static_pointer_cast<orv::UITextFieldDelegate>(self));
    inputView_->addSubview(inputField_);
    sendBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    sendBtn_->setFrame(orv::makeRect(b.size.width - 68, 8, 60, 34));
    sendBtn_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    sendBtn_->setTitle(std::string("发送"), orv::UIControlStateNormal);
    sendBtn_->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
    sendBtn_->setBackgroundColor(*orv::views::VXRUIStyleConfig::sharedInstance().colorFA9F00());
    sendBtn_->layer()->setCornerRadius(5);
    sendBtn_->addTarget(self, &VXRFeedbackViewController::sendClicked, orv::UIControlEventTouchUpInside);
    inputBar_->addSubview(inputView_);
    inputBar_->addSubview(sendBtn_);
    root->addSubview(inputBar_);
}

void VXRFeedbackViewController::viewDidLayoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLayoutSubviews();
    updateTopInset();
}

// A pushed chat is laid out before it is in the navigation stack, when the top guide is still
// 0, and not again after: the first bubble then sat under the navigation bar. So the inset is
// brought up to date whenever the chat scrolls or appears as well, and a chat resting at its
// old top moves to the new one.
void VXRFeedbackViewController::updateTopInset() {
    if (!collectionView_) return;
    const double top = topLayoutGuide().length;
    orv::EdgeInsets inset = collectionView_->contentInset();
    // This runs on each layout pass and before each scroll to the end, so an unchanged inset has
    // to stop here without causing new work.
    if (inset.top == top) return;
    // Decided before the inset changes. With an old top of 0, a new one of 64 and an offset of 0,
    // the chat counts as resting at its top and moves to -64; a chat scrolled to 200 stays where
    // it is.
    const bool atTop = collectionView_->contentOffset().y <= -inset.top;
    inset.top = top;
    collectionView_->setContentInset(inset);
    if (atTop) collectionView_->setContentOffset(orv::Point{collectionView_->contentOffset().x, -top});
}

void VXRFeedbackViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    requstRefresh();
    auto& center = orv::NotificationCenter::defaultCenter();
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // One handler serves both showing and hiding, since the end frame alone tells where the
    // keyboard will be. The weak pointer keeps the notification center from holding the screen.
    auto follow = [weak](const orv::Notification& note) {
        auto self = std::static_pointer_cast<VXRFeedbackViewController>(weak.lock());
        if (!self || !self->view()) return;
        const orv::Rect end = orv::UIKeyboard::frameFromUserInfo(note.userInfo(), orv::UIKeyboardFrameEndUserInfoKey);
        // The keyboard's frame is the screen's (the window's); a keyboard below the view counts
        // as down.
        const orv::Rect inView = self->view()->convertRectFromView(end, nullptr);
        // The smaller value holds the bar inside the view: in a view 504 high, a keyboard top of
        // 568 counts as 504, and one of 288 stays 288.
        self->keyboardTopDidMove(std::min(inView.origin.y, self->view()->bounds().size.height));
    };
    // One observer each, however often the screen appears without disappearing in between.
    for (const char* name : {orv::UIKeyboardWillShowNotification, orv::UIKeyboardWillHideNotification}) {
        center.removeObserver(observerKey(), name);
        center.addObserver(orv::WeakReference(shared_from_this()), name, follow);
    }
    // Ties the bar to the bottom edge again after viewWillDisappear has tied it to the top.
    if (inputBar_)
        inputBar_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleWidth);
    // A keyboard that is already up sends no new notice to observers added just now, so its
    // present frame is used at once.
    if (orv::UIKeyboard::isVisible() && view()) {
        const orv::Rect shown = view()->convertRectFromView(orv::UIKeyboard::shownFrame(), nullptr);
        keyboardTopDidMove(std::min(shown.origin.y, view()->bounds().size.height));
    }
}

// The address the keyboard observers are registered under (the object's, as the reference
// keeps it; with several bases it need not be `this`).
const void* VXRFeedbackViewController::observerKey() const {
    return static_cast<const void*>(static_cast<const orv::Object*>(this));
}

void VXRFeedbackViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    auto& center = orv::NotificationCenter::defaultCenter();
    for (const char* name : {orv::UIKeyboardWillShowNotification, orv::UIKeyboardWillHideNotification})
        center.removeObserver(observerKey(), name);
    // While the screen leaves, the bar keeps its distance from the top, so a change of the view's
    // height does not move it. viewWillAppear undoes this.
    if (inputBar_)
        inputBar_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleBottomMargin | orv::UIViewAutoresizingFlexibleWidth);
}

void VXRFeedbackViewController::keyboardTopDidMove(double keyboardTop) {
    ORV_DCHECK_MAIN_THREAD();
    if (!inputBar_ || !collectionView_) return;
    orv::Rect bar = inputBar_->frame();
    // The bar rests on the keyboard and the chat ends where the bar begins. With a keyboard top of
    // 288 and a bar 50 high, the bar goes to 238, and a chat that starts at 0 becomes 238 high.
    bar.origin.y = keyboardTop - bar.size.height;
    inputBar_->setFrame(bar);
    orv::Rect chat = collectionView_->frame();
    chat.size.height = bar.origin.y - chat.origin.y;
    collectionView_->setFrame(chat);
    // Comes after the resize, so that the newest message is brought into view within the new
    // height.
    scollChatToBottom();
}

void VXRFeedbackViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidAppear(animated);
    updateTopInset();
    auto center = messageCenter();
    // Waits until the screen has really appeared, not merely loaded, and then sets the flag to
    // true on the feedback messages the center lists for false.
    for (const auto& message : center->getMessageListByMsgType(kFeedbackType, false)) center->setMessage(message, true);
}

VXRFeedbackViewController::FeedbackList VXRFeedbackViewController::storedFeedback() {
    FeedbackList out;
    for (const auto& message : messageCenter()->getMessageListByMsgType(kFeedbackType))
        if (auto feedback = std::dynamic_pointer_cast<sdk::MSMessageFeedback>(message)) out.push_back(feedback);
    return out;
}

const VXRFeedbackViewController::FeedbackList& VXRFeedbackViewController::feedbackArray() {
    ORV_DCHECK_MAIN_THREAD();
    // A null pointer means that nothing has been read yet, which is different from an empty
    // conversation. The returned reference is good only until setFeedbackArray puts another list
    // in place.
    if (!feedbackArray_) feedbackArray_ = std::make_unique<FeedbackList>(storedFeedback());
    return *feedbackArray_;
}

void VXRFeedbackViewController::setFeedbackArray(const FeedbackList& list) {
    ORV_DCHECK_MAIN_THREAD();
    // A refresh that brought nothing new ends here, without a reload or a scroll, so a user
    // reading older messages keeps their place.
    if (feedbackArray_ && *feedbackArray_ == list) return;
    feedbackArray_ = std::make_unique<FeedbackList>(list);
    // The grid has to know the new number of items before it is told to scroll to the last of
    // them.
    if (collectionView_) collectionView_->reloadData();
    scollChatToBottom();
}

void VXRFeedbackViewController::scollChatToBottom() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& list = feedbackArray();
    // An empty list has no last item; the row below would come out as -1.
    if (list.empty() || !collectionView_) return;
    updateTopInset();
    // The grid works out its pending layout first, so that the scroll aims at the present item
    // sizes. With three messages it goes to row 2.
    collectionView_->layoutIfNeeded();
    collectionView_->scrollToItemAtIndexPath(orv::NSIndexPath{0, static_cast<int64_t>(list.size()) - 1},
                                             orv::UICollectionViewScrollPositionBottom, true);
}

void VXRFeedbackViewController::requstRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // An earlier refresh still under way is given up, so the screen tracks one refresh at a time.
    if (curRequest_) curRequest_->cancel();
    curRequest_ = messageCenter()->requestMessageMoreListByMessageType(
        kFeedbackType, [weak](bool success, const sdk::KSVMessageCenter::MessageList&, const orv::ErrorPtr& error) {
            if (auto self = std::static_pointer_cast<VXRFeedbackViewController>(weak.lock()))
                self->onRequestFinishedSuccess(success, error);
        });
}

void VXRFeedbackViewController::onRequestFinishedSuccess(bool success, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // Cleared on failure too; a finished request is then neither cancelled by the next refresh nor
    // by the destructor.
    curRequest_ = nullptr;
    // A failed refresh leaves the messages on the screen as they are and shows no tip.
    if (!success) return;
    if (view()) orv::views::removeSubLoadinView(*view());
    // Reads the whole conversation from the center; the callback's own list is not used.
    setFeedbackArray(storedFeedback());
}

bool VXRFeedbackViewController::textFieldShouldReturn(orv::UITextField&) {
    ORV_DCHECK_MAIN_THREAD();
    // The return key takes the same path as the button, with the same trimming and the same check
    // for empty text.
    sendClicked();
    return true;
}

void VXRFeedbackViewController::sendClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // Spaces around the text are not sent, and a text made up of nothing else counts as empty and
    // ends below.
    const std::string text(orv::trimmed(inputField_ ? inputField_->text() : ""));
    if (text.empty()) return;
    requestSendFeedback(text);
}

void VXRFeedbackViewController::requestSendFeedback(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    // Stops a second tap on the button while the send is running. The callback enables it again
    // before it looks at the result, so a failure does not leave it disabled.
    sendBtn_->setEnabled(false);
    orv::views::addSubLoadingViewUseVXRStyle(*view());
    // The screen stays alive until its send has answered.
    auto self = std::static_pointer_cast<VXRFeedbackViewController>(shared_from_this());
    messageCenter()->sendFeedBackMessage(text, [self](bool success, const orv::ErrorPtr& error) {
        orv::views::removeSubLoadinView(*self->view());
        self->sendBtn_->setEnabled(true);
        if (!success) {
            // The text stays in the field for another try.
            orv::views::showTip(*self->view(), orv::views::failureTipOf(error, kSendFailedTip));
            return;
        }
        self->inputField_->resignFirstResponder();
        // The new message is not appended by hand: the stored conversation is read again, and the
        // grid reloads and scrolls to it.
        self->setFeedbackArray(storedFeedback());
        self->inputField_->setText("");
    });
}

int32_t VXRFeedbackViewController::cellHeightOf(const sdk::MSMessageFeedback& message) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string key = message.msgContent();
    // The text itself is the key, so equal messages share one entry. This holds as long as the
    // height depends on nothing but the text; if the text width ever follows the view, the width
    // must become part of the key.
    auto it = heightCache_.find(key);
    if (it != heightCache_.end()) return it->second;
    // The fraction is cut off, so 84.7 is kept as 84.
    const auto height = static_cast<int32_t>(VXRFeedbackCell::cellHeightOfFeedbackMsg(message));
    heightCache_.emplace(key, height);
    return height;
}

int64_t VXRFeedbackViewController::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(feedbackArray().size());
}

std::shared_ptr<orv::UICollectionViewCell> VXRFeedbackViewController::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& grid, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::static_pointer_cast<VXRFeedbackCell>(grid.dequeueReusableCellWithReuseIdentifier(kCellId, path));
    const auto& list = feedbackArray();
    // A row outside the list gets its cell back without new data.
    if (path.row >= 0 && static_cast<size_t>(path.row) < list.size()) cell->setItemData(list[static_cast<size_t>(path.row)]);
    return cell;
}

std::optional<orv::Size> VXRFeedbackViewController::collectionViewLayoutSizeForItemAtIndexPath(
    orv::UICollectionView& grid, orv::UICollectionViewLayout&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const auto& list = feedbackArray();
    if (path.row < 0 || static_cast<size_t>(path.row) >= list.size()) return std::nullopt;
    // Each item takes the full width of the grid, which puts one message on a line; the bubble's
    // side is settled inside the cell.
    return orv::Size{grid.bounds().size.width, static_cast<double>(cellHeightOf(*list[static_cast<size_t>(path.row)]))};
}

}  // namespace orv::account
