/*
 * Shows a travel note as a web page with a bottom bar to favour, comment on and share it, and
 * shows its comments as a second page pushed on top. A note opened by identifier is fetched first
 * and taken over before its address is handed to the browser; one opened as an item is there from
 * the start. Events, buttons and sharing all work from the note in item_. The bar can be built
 * before or after the note arrives, so both steps set the state of the comment button.
 */
#include "discovery/VXRTravelNoteBrowserController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRItemPageSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "sdk/utils/KSVJson.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/InstantModels.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"

namespace orv::discovery {

namespace {

const char kNoteTag[] = "VXRTravelNoteBrowserController";

// Makes a 44 by 44 button whose left edge is at x. The label is only for accessibility: no title
// is set here, and the font, colour and inset take effect once one is.
std::shared_ptr<orv::UIButton> toolButton(double x, const char* image, const char* label, std::function<void()> onTap) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(orv::Rect{orv::Point{x, 0}, orv::Size{44, 44}});
    button->setImage(orv::UIImage::imageNamed(image), orv::UIControlStateNormal);
    button->setTitleColor(orv::UIColor::grayColor(), orv::UIControlStateNormal);
    button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(12));
    button->setTitleEdgeInsets(orv::EdgeInsets{0, 6, 0, 0});
    button->setAccessibilityLabel(label);
    onButtonTap(*button, std::move(onTap));
    return button;
}

}  // namespace

// ---- VXRTravelNoteBrowserController --------------------------------------------------------

std::shared_ptr<VXRTravelNoteBrowserController> VXRTravelNoteBrowserController::initWithId(const Text& noteId) {
    ORV_DCHECK_MAIN_THREAD();
    // The base starts without an address, because only the fetched note knows it.
    initWithUrl(std::nullopt);
    travelNoteId_ = noteId.value_or("");
    auto self = std::static_pointer_cast<VXRTravelNoteBrowserController>(shared_from_this());
    std::weak_ptr<VXRTravelNoteBrowserController> weak = self;
    // loadThroughItem gets the id, a function that requests notes by ids, and a function that
    // turns the item received into the address to load.
    loadThroughItem(
        travelNoteId_,
        [](const std::vector<std::string>& ids, store::VXRListModel::ListCompletion completion) {
            store::ListTravelNoteModel::managedModelInstance()->requestListByIds(ids, std::move(completion));
        },
        [weak](const std::shared_ptr<store::BaseItem>& item) -> Text {
            auto note = std::dynamic_pointer_cast<store::TravelNoteItem>(item);
            auto page = weak.lock();
            // Only an item of the wrong class is logged. A page that has gone is an ordinary case,
            // and both end without an address.
            if (!note) orv::logError(kNoteTag, "Error：返回的不是TravelNoteItem类型的数据！！");
            if (!note || !page) return std::nullopt;
            // Taken over before the address is returned, so that item_ and the comment button are
            // ready when the page starts to load.
            page->takeItem(note);
            return note->contentUrl();
        });
    return self;
}

std::shared_ptr<VXRTravelNoteBrowserController> VXRTravelNoteBrowserController::initWithItem(
    const std::shared_ptr<store::TravelNoteItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // Set before the favourite status is updated: that call takes no argument, so it can learn of
    // the note only from the page's own state.
    item_ = item;
    initWithUrl(item ? std::optional<std::string>(item->contentUrl()) : std::nullopt);
    update2RecentlyFavoriteStatus();
    // The page already owns the note through item_, so the block needs only a weak reference. It
    // reads the address afresh at each load and delivers none once the note is gone.
    std::weak_ptr<store::TravelNoteItem> note = item;
    setBlockLoadUrl([note](UrlCompletion completion) {
        auto held = note.lock();
        completion(held ? std::optional<std::string>(held->contentUrl()) : std::nullopt);
    });
    return std::static_pointer_cast<VXRTravelNoteBrowserController>(shared_from_this());
}

// The item must not be null: its comment address is read below without a check. The caller in
// initWithId has already turned null away.
void VXRTravelNoteBrowserController::takeItem(const std::shared_ptr<store::TravelNoteItem>& item) {
    item_ = item;
    update2RecentlyFavoriteStatus();
    // There is no button yet if the note arrives before the bar is built; initToolBar then works
    // out the same state from item_.
    if (auto comment = buttonComment_.lock()) comment->setEnabled(!item->commentUrl().empty());
}

std::string VXRTravelNoteBrowserController::getBaseUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    // Stays the note's own address whatever page is shown, and is empty until the note is known.
    return item_ ? item_->contentUrl() : "";
}

std::string VXRTravelNoteBrowserController::travelNoteId() const {
    ORV_DCHECK_MAIN_THREAD();
    // The note's own id wins here as soon as there is a note, whereas controllerDataItem prefers
    // the id given at opening.
    return item_ ? item_->id() : travelNoteId_;
}

void VXRTravelNoteBrowserController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRItemBrowserController::viewDidLoad();
    initRefreshButton();
    setTitle("游记");
    std::weak_ptr<VXRTravelNoteBrowserController> weak =
        std::static_pointer_cast<VXRTravelNoteBrowserController>(shared_from_this());
    // item_ is read when the event is sent, so a note fetched after this point is still the one
    // reported.
    setBlockEventLoad([weak](VXRBaseBrowserController&, const std::string&) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_travelnote_browser_load_at_trigger(self->triggerPrevious(), self->item_);
    });
    setBlockEventClick([weak](VXRBaseBrowserController&, const std::string& toUrl) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_travelnote_browser_click_at_trigger(self->triggerAtPoint(std::nullopt, self->item_),
                                                                          self->item_, toUrl);
    });
    // Comes after the base's set-up, because it does nothing while there is no web view.
    initToolBar();
}

void VXRTravelNoteBrowserController::initToolBar() {
    ORV_DCHECK_MAIN_THREAD();
    // A second call finds the bar in place and leaves, so the buttons are not added twice.
    if (toolBarView() || !webView()) return;
    const double w = view()->frame().size.width;
    const double h = view()->frame().size.height;
    // Kept at every later layout of the page too, so that the page's end scrolls into view.
    setWebViewBottomReserve(44);
    webView()->scrollView()->setDecelerationRate(orv::UIScrollViewDecelerationRateNormal);

    // In a view 568 points high the bar runs from 524 to the bottom edge. The flexible top margin
    // keeps it at the bottom when the height changes, and the flexible width stretches it.
    auto bar = std::make_shared<orv::UIView>(orv::Rect{orv::Point{0, h - 44}, orv::Size{w, 44}});
    bar->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    bar->setBackgroundColor(orv::UIColor::colorWithWhite(1, 1));
    auto self = std::static_pointer_cast<VXRTravelNoteBrowserController>(shared_from_this());
    // Places are counted from the right edge: at a width of 320 the buttons start at 188, 232 and
    // 276, with separators at 232 and 276.
    auto favorite = toolButton(w - 132, "travelnote_favorite_true", "收藏",
                               weakCall(self, &VXRTravelNoteBrowserController::buttonFavoriteClicked));
    favorite->setImageEdgeInsets(orv::EdgeInsets{-2, 0, 0, 0});
    auto comment = toolButton(w - 88, "travelnote_comment", "评论",
                              weakCall(self, &VXRTravelNoteBrowserController::buttonCommentClicked));
    // Off while the note is unknown or has no comment address; takeItem sets it again when the
    // note arrives.
    comment->setEnabled(item_ && !item_->commentUrl().empty());
    auto share = toolButton(w - 44, "icon_share", "分享", weakCall(self, &VXRTravelNoteBrowserController::buttonShareClicked));
    auto indicator = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
    // Covers exactly the favourite button, and is added after it so that it lies on top.
    indicator->setFrame(favorite->frame());
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{favorite, comment, share, indicator,
                                                                              barSeparatorAt(w - 88), barSeparatorAt(w - 44)})
        bar->addSubview(v);
    view()->addSubview(bar);
    // The comment button belongs to this class alone and is kept for takeItem; the other parts go
    // to the base class, which handles them for its item pages.
    buttonComment_ = comment;
    setToolBarParts(bar, favorite, indicator, share);
}

std::shared_ptr<store::BaseUserFavoriteModel> VXRTravelNoteBrowserController::favoriteModel() const {
    return store::UserTravelNoteModel::defaultModel();
}

// Null until a fetched note has arrived.
std::shared_ptr<store::BaseItemWithId> VXRTravelNoteBrowserController::pageItem() const { return item_; }

void VXRTravelNoteBrowserController::sendFavoriteEvent(const std::string& act) {
    app::VXRClickHelper::event_favorite_travelnote_at_trigger(triggerAtPoint(std::nullopt, item_), item_, act);
}

std::shared_ptr<app::VXRClickTrigger> VXRTravelNoteBrowserController::favoriteTrigger() {
    return triggerAtPoint(std::nullopt, item_);
}

std::shared_ptr<app::VXRClickTrigger> VXRTravelNoteBrowserController::linkTrigger() {
    // The named point sets link clicks apart from the favourite's trigger, which names none.
    return triggerAtPoint(std::string("游记浏览器"), item_);
}

void VXRTravelNoteBrowserController::voteTravelNote() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    // The handler captures nothing of the page, so it can run after the page has closed. A missing
    // reply raises the alert; the error itself is not looked at.
    store::InstantTravelNoteModel::requestTravleNoteVoting(
        item_->id(), [](const std::shared_ptr<sdk::KSVJson>& reply, const orv::ErrorPtr&) {
            orv::logInfo(kNoteTag, "voteTravelNote:" + (reply ? reply->description() : std::string("(null)")));
            if (reply) return;
            auto alert = std::make_shared<orv::UIAlertView>();
            alert->setTitle("游记顶服务接口异常");
            alert->addButtonWithTitle("OK");
            alert->show();
        });
    // The mark is put up as soon as the request is sent, without waiting for the reply, in the
    // middle of the web view or, without one, of the page.
    auto voted = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("travelnote_voted.png"));
    voted->setFrame(orv::Rect{orv::Point{0, 0}, orv::Size{75, 75}});
    voted->setCenter(webView() ? webView()->center() : view()->center());
    view()->addSubview(voted);
    // The mark stays for 1 second, then fades over 0.8. The last block keeps it alive and takes it
    // out of the page; otherwise each vote would leave another invisible view behind.
    orv::UIView::animateWithDuration(
        0.8, 1.0, orv::UIViewAnimationOptionCurveEaseOut, [&] { voted->setAlpha(0); },
        [voted](bool) { voted->removeFromSuperview(); });
}

void VXRTravelNoteBrowserController::buttonCommentClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    // The comment page gets the note itself, so it needs no fetch. Without a navigation context it
    // is simply dropped.
    auto comments = std::make_shared<VXRTravelNoteCommentController>()->initWithItem(item_);
    if (auto nav = navigationContext())
        nav->pushViewControllerWithTrigger(triggerAtPoint(std::nullopt, nullptr), comments, true);
}

std::string VXRTravelNoteBrowserController::shareImageUrl(const store::TravelNoteItem& item) {
    // The first picture that is not empty wins: with no big picture and a banner "b.jpg" the
    // result is "b.jpg". The cover is returned unchecked, so the result can be empty.
    if (!item.img_big().empty()) return item.img_big();
    if (!item.img_banner().empty()) return item.img_banner();
    return item.cover();
}

void VXRTravelNoteBrowserController::buttonShareClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    // The content describes the note even if the person has moved on to another page; the event
    // sent afterwards adds the address and title of the page then shown.
    VXRShareContent content;
    content.text = item_->shareText();
    content.imageUrl = shareImageUrl(*item_);
    content.url = item_->contentUrl();
    content.title = item_->shareTitle();
    std::weak_ptr<VXRTravelNoteBrowserController> weak =
        std::static_pointer_cast<VXRTravelNoteBrowserController>(shared_from_this());
    // Sharing can end after the page has closed, so the handler holds it weakly and then sends no
    // event.
    VXRBrowserController::share(content, std::static_pointer_cast<orv::UIViewController>(shared_from_this()),
                                [weak](int32_t type, int32_t state, const std::string& error) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    app::VXRClickHelper::event_travelnote_browser_share_at_trigger(
                                        self->triggerAtPoint(std::nullopt, nullptr), self->item_, type, state,
                                        error, self->getCurrentUrl(), self->getCurrentTitle());
                                });
}

std::shared_ptr<app::VXRControllerDataItem> VXRTravelNoteBrowserController::controllerDataItem() const {
    ORV_DCHECK_MAIN_THREAD();
    // The note's id is used only when none was given at opening. With neither there is nothing to
    // reopen the page by, and the result is null.
    const std::string id = travelNoteId_.empty() && item_ ? item_->id() : travelNoteId_;
    if (id.empty()) return nullptr;
    return app::VXRControllerManager::shareManager()->dataItemWithName(className(), std::vector<orv::Json>{orv::Json(id)});
}

// ---- VXRTravelNoteCommentController --------------------------------------------------------

std::shared_ptr<VXRTravelNoteCommentController> VXRTravelNoteCommentController::initWithItem(
    const std::shared_ptr<store::TravelNoteItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // The address is copied once, so the first load and later ones use the same text. A null note
    // gives an empty string.
    const std::string comments = item ? item->commentUrl() : "";
    initWithUrl(comments);
    item_ = item;
    setBlockLoadUrl([comments](UrlCompletion completion) { completion(comments); });
    return std::static_pointer_cast<VXRTravelNoteCommentController>(shared_from_this());
}

void VXRTravelNoteCommentController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRItemBrowserController::viewDidLoad();
    initRefreshButton();
    // The refresh button is looked up after initRefreshButton, which sets it up; before that the
    // font would have nothing to apply to.
    if (auto refresh = buttonRefresh()) refresh->titleLabel()->setFont(orv::UIFont::boldSystemFontOfSize(14));
    std::weak_ptr<VXRTravelNoteCommentController> weak =
        std::static_pointer_cast<VXRTravelNoteCommentController>(shared_from_this());
    setBlockEventLoad([weak](VXRBaseBrowserController&, const std::string&) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_travelnote_comment_browser_load_at_trigger(self->triggerPrevious(), self->item_);
    });
    setBlockEventClick([weak](VXRBaseBrowserController&, const std::string& toUrl) {
        // Unlike the note page's click event, this one also carries the address and title of the
        // page the click was made on.
        if (auto self = weak.lock())
            app::VXRClickHelper::event_travelnote_comment_browser_click_at_trigger(
                self->triggerAtPoint(std::nullopt, self->item_), self->item_, self->getCurrentUrl(),
                self->getCurrentTitle(), toUrl);
    });
    setTitle("评论");
}

// Goes straight to VXRBaseBrowserController, passing over the link handling of
// VXRItemBrowserController, from which this class takes its viewDidLoad. Calling the nearer class
// instead would bring that handling to the links among the comments.
std::optional<bool> VXRTravelNoteCommentController::webViewShouldStartLoadWithRequest(
    orv::UIWebView& webView, const orv::UIWebViewNavigation& navigation) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRBaseBrowserController::webViewShouldStartLoadWithRequest(webView, navigation);
}

}  // namespace orv::discovery
