/*
 * Shows a sale in the web view above a bar for booking, favouring and sharing it. initWithId
 * prepares a load that fetches the sale by its id; takeItem then keeps it in item_, which the bar,
 * the usage events and the share content read. The bar and the item may come in either order, so
 * initToolBar and takeItem both set the booking button from canBuy. Booking opens the sale's
 * booking URL if it has one, and otherwise runs its script in the page, provided mayRunBuyScript
 * agrees.
 */
#include "discovery/VXRSaleBrowserController.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <cctype>

#include "app/VXRNavigationController.h"
#include "app/VXRUrl.h"
#include "app/click/VXRClickHelper.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRItemPageSupport.h"
#include "discovery/VXRWebTrust.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "store/items/DiscoveryItems.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"

namespace orv::discovery {

namespace {

const char kSaleTag[] = "VXRSaleBrowserController";
constexpr uint32_t kSaleAccentRGB = 0xF39C11;
constexpr double kSaleToolBarHeight = 50;
// The web view gives up only this much of its height: the bar covers the page's last 6 points
// (the sale pages are laid out for that).
constexpr double kSaleWebViewReserve = 44;

// Host names do not depend on case, so both sides of a comparison are brought to lower case here.
std::string lowerHost(const std::string& url) {
    return orv::asciiLowercase(app::VXRUrl::URLWithString(url).host());
}

// The label serves accessibility only; a visible title or image is left to the caller.
std::shared_ptr<orv::UIButton> barButton(const orv::Rect& frame, const char* label, std::function<void()> onTap) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(frame);
    button->setAccessibilityLabel(label);
    onButtonTap(*button, std::move(onTap));
    return button;
}

}  // namespace

// The page starts without a URL, which the block set by loadThroughItem supplies later. A missing
// id becomes the empty one, for which no block is set. The page must already be owned by a
// shared_ptr, because shared_from_this is used here.
std::shared_ptr<VXRSaleBrowserController> VXRSaleBrowserController::initWithId(const Text& saleId) {
    ORV_DCHECK_MAIN_THREAD();
    initWithUrl(std::nullopt);
    saleId_ = saleId.value_or("");
    auto self = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    std::weak_ptr<VXRSaleBrowserController> weak = self;
    loadThroughItem(
        saleId_,
        [](const std::vector<std::string>& ids, store::VXRListModel::ListCompletion completion) {
            store::ListSaleModel::managedModelInstance()->requestListByIds(ids, std::move(completion));
        },
        [weak](const std::shared_ptr<store::BaseItem>& item) -> Text {
            // The cast gives null for a null item as well as for an item of another kind; both are
            // logged and answer no URL.
            auto sale = std::dynamic_pointer_cast<store::SaleItem>(item);
            auto page = weak.lock();
            if (!sale) orv::logError(kSaleTag, "Error：返回的不是item类型的数据！！");
            if (!sale || !page) return std::nullopt;
            // The item is kept before its URL is answered, so item_ and getBaseUrl are already
            // filled in when the web view starts to load and the load event is reported.
            page->takeItem(sale);
            return sale->url();
        });
    return self;
}

void VXRSaleBrowserController::takeItem(const std::shared_ptr<store::SaleItem>& item) {
    item_ = item;
    // Needed although the list has not changed: the star is enabled only when pageItem() answers
    // an item, which it does from the line above on.
    update2RecentlyFavoriteStatus();
    if (auto buy = buttonBuy_.lock()) buy->setEnabled(canBuy());
}

bool VXRSaleBrowserController::canBuy() const {
    // One way of booking is enough. A sale with an empty url_buy but a js_buy enables the button,
    // though mayRunBuyScript may still refuse the script at the tap.
    return item_ && (!item_->url_buy().empty() || !item_->js_buy().empty());
}

std::string VXRSaleBrowserController::getBaseUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    return item_ ? item_->url() : "";
}

std::string VXRSaleBrowserController::saleId() const {
    ORV_DCHECK_MAIN_THREAD();
    // The fetched item's own id takes over once it is there. saleId_ stays as it was given, and
    // controllerDataItem relies on that.
    return item_ ? item_->id() : saleId_;
}

void VXRSaleBrowserController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRItemBrowserController::viewDidLoad();
    initRefreshButton();
    setTitle("特价");
    std::weak_ptr<VXRSaleBrowserController> weak = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    // The page holds these blocks itself, so a strong pointer in them would keep it alive for
    // good. item_ is read when an event happens, not now, when the sale may not have been fetched
    // yet.
    setBlockEventLoad([weak](VXRBaseBrowserController&, const std::string&) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_sale_browser_load_at_trigger(self->triggerPrevious(), self->item_);
    });
    setBlockEventClick([weak](VXRBaseBrowserController&, const std::string& toUrl) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_sale_browser_click_at_trigger(self->triggerAtPoint(std::nullopt, nullptr),
                                                                    self->item_, self->getBaseUrl(),
                                                                    self->getCurrentUrl(), self->getCurrentTitle(),
                                                                    toUrl);
    });
    initToolBar();
}

void VXRSaleBrowserController::initToolBar() {
    ORV_DCHECK_MAIN_THREAD();
    // A second call finds the bar and leaves. The web view must exist by now, because the bar
    // takes its room from it; that is why viewDidLoad calls the base first and this last.
    if (toolBarView() || !webView()) return;
    const double w = view()->frame().size.width;
    const double h = view()->frame().size.height;
    // Kept at every later layout of the page too, so that the page's end scrolls into view.
    setWebViewBottomReserve(kSaleWebViewReserve);
    webView()->scrollView()->setDecelerationRate(orv::UIScrollViewDecelerationRateNormal);

    auto bar = std::make_shared<orv::UIView>(orv::Rect{orv::Point{0, h - kSaleToolBarHeight}, orv::Size{w, kSaleToolBarHeight}});
    // In a view 480 high the bar starts at 430. The flexible top margin and width keep it at the
    // bottom edge and as wide as the view when the view's size changes.
    bar->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    bar->setBackgroundColor(orv::UIColor::colorWithWhite(1, 1));
    auto self = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());

    // The button is centred in the bar's height: (50 - 34) / 2 puts it 8 points from the top, and
    // it reaches from x 15 to 195.
    auto buy = barButton(orv::Rect{orv::Point{15, (kSaleToolBarHeight - 34) / 2.0}, orv::Size{180, 34}}, "立即预订",
                         weakCall(self, &VXRSaleBrowserController::buttonBuyClicked));
    buy->setBackgroundColor(orv::UIColor::colorWithRGB(kSaleAccentRGB));
    buy->layer()->setCornerRadius(5);
    buy->setTitle(std::string("立即预订"), orv::UIControlStateNormal);
    buy->setTitleColor(orv::UIColor::colorWithWhite(1, 1), orv::UIControlStateNormal);
    buy->titleLabel()->setFont(orv::UIFont::systemFontOfSize(14));
    buy->setEnabled(canBuy());

    // This place is fixed, while the share button is measured from the right edge. In a view 320
    // wide they take 228 to 273 and 275 to 320; the view has to be at least 318 wide for them not
    // to overlap. The star's image comes later, from setToolBarParts.
    auto favorite = barButton(orv::Rect{orv::Point{228, 0}, orv::Size{45, kSaleToolBarHeight}}, "收藏",
                              weakCall(self, &VXRSaleBrowserController::buttonFavoriteClicked));
    favorite->setImageEdgeInsets(orv::EdgeInsets{-2, 0, 0, 0});
    auto indicator = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
    // Same frame as the star, because a running request hides the star and shows the spinner in
    // its place.
    indicator->setFrame(favorite->frame());
    auto share = barButton(orv::Rect{orv::Point{w - 45, 0}, orv::Size{45, kSaleToolBarHeight}}, "分享",
                           weakCall(self, &VXRSaleBrowserController::buttonShareClicked));
    share->setImage(orv::UIImage::imageNamed("icon_share"), orv::UIControlStateNormal);
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{buy, favorite, barSeparatorAt(w - 45),
                                                                              indicator, share})
        bar->addSubview(v);
    // From here on the view tree owns the bar and its parts. buttonBuy_ and the members filled by
    // setToolBarParts are weak and go empty when the bar is released.
    view()->addSubview(bar);
    buttonBuy_ = buy;
    setToolBarParts(bar, favorite, indicator, share);
}

std::shared_ptr<store::BaseUserFavoriteModel> VXRSaleBrowserController::favoriteModel() const {
    return store::UserSaleModel::defaultModel();
}

std::shared_ptr<store::BaseItemWithId> VXRSaleBrowserController::pageItem() const { return item_; }

void VXRSaleBrowserController::sendFavoriteEvent(const std::string& act) {
    app::VXRClickHelper::event_favorite_sale_at_trigger(triggerAtPoint(std::nullopt, nullptr), item_, act);
}

std::shared_ptr<app::VXRClickTrigger> VXRSaleBrowserController::linkTrigger() {
    return triggerAtPoint(std::string("特价浏览器"), item_);
}

bool VXRSaleBrowserController::mayRunBuyScript(const std::string& saleUrl, const std::string& currentUrl) {
    const std::string host = lowerHost(saleUrl);
    // The empty test matters because two URLs without a host would otherwise count as equal. Hosts
    // are compared whole, so a subdomain of the sale's host is a different one, and the current
    // page has to pass VXRWebTrust as well.
    return !host.empty() && host == lowerHost(currentUrl) && VXRWebTrust::isTrustedUrl(currentUrl);
}

void VXRSaleBrowserController::buttonBuyClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // Reported before any check, so a tap that leads nowhere is counted too; item_ may still be
    // null here.
    app::VXRClickHelper::event_sale_click_buy_at_trigger(triggerAtPoint(std::string("特价预订"), item_), item_);
    if (!item_) return;
    // The URL wins when the sale has both. The return below holds even without a navigation, so
    // the script does not step in for a URL that could not be opened.
    if (!item_->url_buy().empty()) {
        if (auto nav = navigationContext())
            nav->pushViewControllerWithURL(item_->url_buy(), triggerAtPoint(std::string("特价预订"), nullptr));
        return;
    }
    if (item_->js_buy().empty() || !webView()) return;
    // Asks for the URL showing at the moment of the tap, since the web view may have moved on from
    // the sale's page; js_buy must not run in another site's page.
    if (!mayRunBuyScript(item_->url(), getCurrentUrl())) {
        orv::logWarning(kSaleTag, "the booking script runs only on the sale's own page");
        return;
    }
    webView()->stringByEvaluatingJavaScriptFromString(item_->js_buy());
}

void VXRSaleBrowserController::buttonShareClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    VXRShareContent content;
    // Title and link are written into the text although they are also sent as fields of their own,
    // so the text can stand alone.
    content.text = "我刚在＃OrviantaApp＃发现了超值的旅行特价 #" + item_->title() + "#，全民Kesgrab呢，围观不如进场吧。 " +
                   item_->url() + "（分享自 @OrviantaApp家族）";
    content.imageUrl = item_->img();
    content.url = item_->url();
    content.title = "［Orvianta］" + item_->title();
    std::weak_ptr<VXRSaleBrowserController> weak = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    // The answer may come long after the tap, so the page is held weakly: if it has gone, the
    // share itself is unaffected but no event is reported. The trigger is made when the answer
    // comes, not at the tap.
    VXRBrowserController::share(content, std::static_pointer_cast<orv::UIViewController>(shared_from_this()),
                                [weak](int32_t type, int32_t state, const std::string& error) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    app::VXRClickHelper::event_sale_browser_share_at_trigger(
                                        self->triggerAtPoint(std::nullopt, self->item_), self->item_, type, state,
                                        error);
                                });
}

std::shared_ptr<app::VXRControllerDataItem> VXRSaleBrowserController::controllerDataItem() const {
    ORV_DCHECK_MAIN_THREAD();
    // Uses the id the page was opened with, not the item's, so there is an answer before the fetch
    // ends. The single argument is the id that initWithId takes; a page without one answers null.
    if (saleId_.empty()) return nullptr;
    return app::VXRControllerManager::shareManager()->dataItemWithName(className(),
                                                                      std::vector<orv::Json>{orv::Json(saleId_)});
}

}  // namespace orv::discovery
