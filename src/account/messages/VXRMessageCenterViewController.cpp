/*
 * Shows the shared message centre's messages as a table and opens what a tapped message leads to.
 * The screen builds its table once, but makes a fresh adapter before each appearance and drops it
 * after each disappearance, keeping just the scroll offset in between. The adapter takes its rows
 * from the message centre, asks it for refreshes and lays rows out through the cell, whose static
 * height function serves both the table and the cell's own frame. A tap runs the other way, from
 * the cell's message to the message centre and then to a navigation stack. registerScreen()
 * supplies the "init" operation that init() calls by name.
 */
#include "account/messages/VXRMessageCenterViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/AppDelegate.h"
#include "app/Utils_Time.h"
#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/message/MSMessage.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"
#include "views/UILabelAdditions.h"
#include "views/VXRTableStateCells.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

constexpr double kIconCentreY = 28;  // the icon at (21, 18, 20, 20)

std::shared_ptr<sdk::KSVMessageCenter> sharedMessageCenter() { return sdk::KSVMessageCenter::sharedInstance(); }

std::shared_ptr<orv::UILabel> cellLabel(const orv::UIFont& font, const orv::UIColor& colour) {
    return orv::views::clearLabel({}, font, colour);
}

// Sized to its text, centred vertically on the icon, `x` from the left.
void placeBesideIcon(orv::UIView& view, double x) {
    // The size must be fitted first, because the vertical position is worked out from it: a label
    // 20 high starts at 28 - 10 = 18, one 15 high at 20.5.
    view.sizeToFit();
    const orv::Size size = view.frame().size;
    view.setFrame(orv::makeRect(x, kIconCentreY - size.height / 2, size.width, size.height));
}

}  // namespace

// ---- Cell -----------------------------------------------------------------------------------

VXRMessageCenterCell::VXRMessageCenterCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    setFrame(orv::makeRect(0, 0, 320, 62));
    setBackgroundColor(orv::UIColor::clearColor());
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    strip_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, contentView()->bounds().size.height - 1));
    strip_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight);
    strip_->setBackgroundColor(orv::UIColor::clearColor());
    icon_ = std::make_shared<orv::UIImageView>(orv::makeRect(21, 18, 20, 20));
    icon_->setImage(orv::UIImage::imageNamed("icon_horn"));
    title_ = cellLabel(orv::UIFont::systemFontOfSize(17), *style.color696969());
    time_ = cellLabel(*style.font12(), *style.colorA3A3A3());
    unread_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 9, 9));
    unread_->setImage(orv::UIImage::imageNamed("icon_unread"));
    // Drawn when the picture is missing, so that the unread mark is never invisible.
    unread_->setBackgroundColor(*style.colorFA9F00());
    // Half of the 9-point side, which turns the square background into a round dot.
    unread_->layer()->setCornerRadius(4.5);
    message_ = cellLabel(orv::UIFont::systemFontOfSize(13), *style.color696969());
    message_->setFrame(orv::makeRect(21, 46, kTextWidth, 44));
    // Zero lifts the line limit, so the text wraps at kTextWidth for as many lines as it needs.
    // The height of 44 set above is a placeholder that setMessageItem() replaces with the measured
    // one.
    message_->setNumberOfLines(0);
    arrow_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 8, 14));
    arrow_->setImage(orv::UIImage::imageNamed("icon_arrow"));
    // The element type is spelled out because the views are of different classes, and the loop
    // needs their common base.
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{icon_, title_, time_, unread_, message_, arrow_})
        strip_->addSubview(view);
    contentView()->addSubview(strip_);
}

orv::Size VXRMessageCenterCell::sizeOfFeedbackText(const sdk::MSMessage& message) {
    // Font and width must stay equal to those given to message_ in the constructor. If one side
    // changes alone, the measured height no longer fits the drawn text and rows are cut off or
    // left with a gap.
    static const orv::UIFont font = orv::UIFont::systemFontOfSize(13);
    return orv::TextLayout::measure(message.msgContent(), font, kTextWidth).size;
}

// The text starts at 46 and 16 points remain below it, hence 62 plus the text. The fraction of the
// text height is dropped: a text 31.2 high gives 31 + 62 = 93. An empty text is not measured and
// gives 62.
int32_t VXRMessageCenterCell::cellHeightOfMessage(const sdk::MSMessage& message) {
    const std::string text = message.msgContent();
    const double textHeight = text.empty() ? 0 : std::trunc(sizeOfFeedbackText(message).height);
    return static_cast<int32_t>(textHeight) + 62;
}

// Fills the cell from left to right and then from top to bottom, since each frame depends on the
// one set before it. A null message clears the stored item and returns with the views untouched; a
// tap on such a cell is then ignored by the adapter.
void VXRMessageCenterCell::setMessageItem(std::shared_ptr<sdk::MSMessage> message) {
    ORV_DCHECK_MAIN_THREAD();
    messageItem_ = std::move(message);
    if (!messageItem_) return;
    const auto& m = *messageItem_;
    const std::string iconUrl = m.msgIcon();
    // A reused cell still holds the picture of its previous message. The horn replaces it at once
    // and stays when the message has no icon address.
    icon_->setImage(orv::UIImage::imageNamed("icon_horn"));
    if (!iconUrl.empty()) orv::views::setImageWithURL(*icon_, iconUrl);

    title_->setText(m.msgTitle());
    placeBesideIcon(*title_, 50);
    const double stamp = orv::doubleValue(m.timestamp());
    time_->setText(app::Utils_Time::convertDate(stamp, "yyyy.MM.dd"));
    // The date follows the title with a gap of 11, and the unread mark follows the date in the
    // same way. With a title 80 wide and a date 60 wide, the date starts at 50 + 80 + 11 = 141 and
    // the mark at 141 + 60 + 11 = 212.
    placeBesideIcon(*time_, title_->frame().origin.x + title_->frame().size.width + 11);
    unread_->setHidden(m.isRead());
    unread_->setFrame(orv::makeRect(time_->frame().origin.x + time_->frame().size.width + 11, kIconCentreY - 4.5, 9, 9));

    message_->setText(m.msgContent());
    const orv::Size text = sizeOfFeedbackText(m);
    message_->setFrame(orv::makeRect(21, 46, kTextWidth, text.height));

    const double height = cellHeightOfMessage(m);
    arrow_->setHidden(m.url().empty());
    // Level with the middle of the message text, not of the row: a text 44 high puts the centre at
    // 46 + 22 = 68.
    arrow_->setCenter(orv::Point{310, 46 + text.height / 2});
    strip_->setFrame(orv::makeRect(0, 0, 320, height));
    // Position and width are kept as they were; just the height changes, to the same value the
    // adapter reports for this message.
    setFrame(orv::makeRect(frame().origin.x, frame().origin.y, frame().size.width, height));
    contentView()->setFrame(orv::makeRect(0, 0, contentView()->frame().size.width, height));
}

// ---- Adapter --------------------------------------------------------------------------------

VXRMessageCenterTableAdapter::~VXRMessageCenterTableAdapter() {
    // The completion holds the adapter weakly, so this is not needed for memory safety; it stops a
    // request whose result nobody would receive.
    if (currentRequest_) currentRequest_->cancel();
}

// offsetY is the scroll offset the screen saved from its previous adapter, handed on so that the
// list can return to where it was.
void VXRMessageCenterTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    VXRModel2TableViewAdapter::bindTableView(table, nullptr, "", offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_message"));
    emptyCell()->setEmptyText(std::string("暂无消息"));
}

// Rows run in the reverse of the message centre's order: a list of A, B, C is shown as C, B, A.
void VXRMessageCenterTableAdapter::buildListData() {
    ORV_DCHECK_MAIN_THREAD();
    auto messages = sharedMessageCenter()->getMessageListInMessageCenter();
    orv::views::VXRListData rows(messages.rbegin(), messages.rend());
    setListData(std::move(rows));
}

// Keeps one request at a time, cancelling the one before it. The completion ignores the message
// list it is handed, because buildListData() reads the rows from the message centre itself.
void VXRMessageCenterTableAdapter::requestRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    if (currentRequest_) currentRequest_->cancel();
    // The screen can drop the adapter while a request is running. A strong capture would keep it
    // alive until the reply; with a weak one, a late reply finds no adapter and does nothing.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    currentRequest_ = sharedMessageCenter()->requestMessageMoreListCompletion(
        [weak](bool success, const sdk::KSVMessageCenter::MessageList&, const orv::ErrorPtr& error) {
            if (auto adapter = std::static_pointer_cast<VXRMessageCenterTableAdapter>(weak.lock()))
                adapter->onMessageCenterRefreshResult(success, error);
        });
    // With no request started there would be no reply to end the loading state, so that state is
    // not entered and the table stays as it is.
    if (!currentRequest_) return;
    setRefreshLoading(true);
    setRefreshFailure(nullptr);
    if (tableView()) tableView()->reloadData();
}

// Ends the loading state and closes the pull-down header on success and failure alike, before the
// outcome is looked at. The failure is recorded ahead of onRefreshFinished(), so it is already set
// when that call runs.
void VXRMessageCenterTableAdapter::onMessageCenterRefreshResult(bool success, const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    setRefreshLoading(false);
    currentRequest_ = nullptr;
    if (refreshHeaderView() && tableView())
        refreshHeaderView()->zprRefreshScrollViewDataSourceDidFinishedLoading(*tableView());
    // A failure without an error of its own still must not rebuild the rows as a success.
    orv::ErrorPtr failure = error;
    if (!success && !failure) failure = orv::makeError(sdk::kMSErrorDomain, 0);
    // Without messages a failure would show the empty inbox, as if there were none: the empty
    // row says the failure's words instead.
    setRefreshFailure(success ? nullptr : failure);
    onRefreshFinished(success ? nullptr : failure, {});
    // The messages kept from before would pass for an inbox that is up to date.
    if (!success && !listData().empty()) showTipOverList(orv::views::failureTipOf(failure));
}

// Falls back to 62, the height of a message without text, for a row outside the list or an item
// that is not a message. The sign is tested separately because a negative row turns into a huge
// number when cast to size_t.
double VXRMessageCenterTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&,
                                                                            const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const auto row = static_cast<size_t>(path.row);
    if (path.row < 0 || row >= listData().size()) return 62;
    auto message = std::dynamic_pointer_cast<sdk::MSMessage>(listData()[row]);
    return message ? VXRMessageCenterCell::cellHeightOfMessage(*message) : 62;
}

std::shared_ptr<orv::UITableViewCell> VXRMessageCenterTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The identifier must match the one passed to the constructor on the next line, or cells would
    // not be found again for reuse.
    auto cell = std::dynamic_pointer_cast<VXRMessageCenterCell>(table.dequeueReusableCellWithIdentifier("VXRMessageCenterCell"));
    if (!cell) cell = std::make_shared<VXRMessageCenterCell>("VXRMessageCenterCell");
    const auto row = static_cast<size_t>(path.row);
    if (path.row >= 0 && row < listData().size())
        cell->setMessageItem(std::dynamic_pointer_cast<sdk::MSMessage>(listData()[row]));
    return cell;
}

// Returns false when the row has no visible message cell or the cell holds no message. Otherwise
// it returns true, even if no screen is pushed, as for a type other than "system" and "feedback"
// or a "system" message without an address.
bool VXRMessageCenterTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                          const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRMessageCenterCell>(table.cellForRowAtIndexPath(path));
    if (!cell || !cell->messageItem()) return false;
    // Taken as a shared pointer of its own before the reload below, which may give the cell
    // another message while this one is still needed for its type and address.
    auto message = cell->messageItem();
    sharedMessageCenter()->setMessage(message, true);
    // Runs the row through setMessageItem() again, which sets the unread mark from the message's
    // present state.
    table.reloadRowsAtIndexPaths({path}, orv::UITableViewRowAnimation::Automatic);
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (!screen) return true;
    const std::string type = message->msgType();
    if (type == "system") {
        const std::string url = message->url();
        auto nav = app::AppDelegate::sharedInstance()->curNavigationController();
        // Outside the tab bar (a screen shown on its own) the screen's own stack takes it.
        if (!nav) nav = screen->navigationContext();
        if (!url.empty() && nav) nav->pushViewControllerWithURL(url, screen->triggerAtPoint(std::nullopt, nullptr));
    } else if (type == "feedback") {
        // Created by its registered name, so this code needs no header of the chat screen; nothing
        // is pushed if the registry returns null.
        auto chat = orv::ClassRegistry::create<orv::UIViewController>("VXRFeedbackViewController");
        auto nav = screen->navigationContext();
        if (chat && nav) nav->pushViewControllerWithTrigger(screen->triggerAtPoint(std::nullopt, nullptr), chat, true);
    }
    return true;
}

// ---- Screen ---------------------------------------------------------------------------------

std::shared_ptr<VXRMessageCenterViewController> VXRMessageCenterViewController::init() {
    ORV_DCHECK_MAIN_THREAD();
    // Ends in the operation registerScreen() defines under "init", which hands back this same
    // object.
    return app::VXRCallInitialiser(*this, "init", {});
}

void VXRMessageCenterViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("消息");
    const auto& root = view();
    tableview_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableview_->setBackgroundColor(orv::UIColor::whiteColor());
    tableview_->setAlwaysBounceVertical(true);
    tableview_->setAccessibilityLabel("消息列表");
    // No separator lines under the last row.
    if (!tableview_->tableFooterView()) tableview_->setTableFooterView(std::make_shared<orv::UIView>());
    root->addSubview(tableview_);
}

void VXRMessageCenterViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    tableAdapter_ = std::make_shared<VXRMessageCenterTableAdapter>();
    auto self = std::static_pointer_cast<VXRMessageCenterViewController>(shared_from_this());
    // Delegate and context are set before binding, so that they are in place once the table can
    // call the adapter. The context is also what the tap handler needs to find a navigation stack.
    tableAdapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    tableAdapter_->bindTableView(tableview_, offsetY_);
}

void VXRMessageCenterViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Has to be read here: by the time viewDidDisappear() has run, the adapter that knows the
    // offset is gone.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

void VXRMessageCenterViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidDisappear(animated);
    // If this was the last reference, the adapter's destructor also cancels a refresh still under
    // way.
    tableAdapter_ = nullptr;
}

void VXRMessageCenterViewController::registerScreen() {
    orv::registerClass<VXRMessageCenterViewController>();
    orv::registerClass<VXRMessageCenterTableAdapter>();
    orv::registerClass<VXRMessageCenterCell>();
    // The operation returns shared_from_this(), so the screen must already be owned by a shared
    // pointer when init() is called; an object on the stack would not do.
    orv::defineInstanceOperation<VXRMessageCenterViewController, app::VXRInitOperation>(
        "init", [](VXRMessageCenterViewController& self, app::VXRInitArguments) -> std::shared_ptr<orv::Object> {
            return self.shared_from_this();
        });
}

}  // namespace orv::account
