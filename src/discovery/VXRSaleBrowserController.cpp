#include "discovery/VXRSaleBrowserController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "app/VXRNavigationController.h"
#include "app/VXRUrl.h"
#include "app/click/VXRClickHelper.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRItemPageSupport.h"
#include "discovery/VXRWebTrust.h"
#include "platform/foundation/Log.h"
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

const char kTag[] = "VXRSaleBrowserController";
constexpr uint32_t kAccent = 0xF39C11;

std::string lowerHost(const std::string& url) {
    std::string host = app::VXRUrl::URLWithString(url).host();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return host;
}

std::shared_ptr<orv::UIButton> barButton(const orv::Rect& frame, const char* label, std::function<void()> onTap) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(frame);
    button->setAccessibilityLabel(label);
    button->addTarget(orv::WeakReference(),
                      [onTap = std::move(onTap)](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
                          onTap();
                      },
                      orv::UIControlEventTouchUpInside);
    return button;
}

}  // namespace

std::shared_ptr<VXRSaleBrowserController> VXRSaleBrowserController::initWithId(const Text& saleId) {
    initWithUrl(std::nullopt);
    saleId_ = saleId.value_or("");
    auto self = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    if (saleId_.empty()) return self;
    std::weak_ptr<VXRSaleBrowserController> weak = self;
    setBlockLoadUrl([weak](UrlCompletion completion) {
        auto page = weak.lock();
        if (!page) return;
        page->refreshAnimationNeedStop_ = false;
        page->startRefreshButtonAnimationWithNeedStopBlock([weak] {
            auto p = weak.lock();
            return !p || p->refreshAnimationNeedStop_;
        });
        store::ListSaleModel::managedModelInstance()->requestListByIds(
            {page->saleId_},
            [weak, completion](const std::shared_ptr<sdk::KSVJson>&, const std::optional<store::ItemArray>& items,
                               const orv::ErrorPtr&) {
                auto p = weak.lock();
                if (!p) return;
                p->refreshAnimationNeedStop_ = true;
                std::shared_ptr<store::SaleItem> sale;
                if (items && !items->empty()) {
                    sale = std::dynamic_pointer_cast<store::SaleItem>(items->front());
                    if (!sale) orv::logError(kTag, "Error：返回的不是item类型的数据！！");
                }
                if (!sale) {
                    completion(std::nullopt);
                    return;
                }
                p->takeItem(sale);
                completion(sale->url());
            });
    });
    return self;
}

void VXRSaleBrowserController::takeItem(const std::shared_ptr<store::SaleItem>& item) {
    item_ = item;
    update2RecentlyFavoriteStatus();
    if (auto buy = buttonBuy_.lock()) buy->setEnabled(canBuy());
}

bool VXRSaleBrowserController::canBuy() const {
    return item_ && (!item_->url_buy().empty() || !item_->js_buy().empty());
}

std::string VXRSaleBrowserController::getBaseUrl() const { return item_ ? item_->url() : ""; }

std::string VXRSaleBrowserController::saleId() const { return item_ ? item_->id() : saleId_; }

void VXRSaleBrowserController::viewDidLoad() {
    VXRBaseBrowserController::viewDidLoad();
    initRefreshButton();
    setTitle("特价");
    std::weak_ptr<VXRSaleBrowserController> weak = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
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

void VXRSaleBrowserController::initRefreshButton() {
    if (buttonRefresh_.lock()) return;
    auto self = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    auto button = makeRefreshButton(weakCall(self, &VXRSaleBrowserController::buttonRefreshClicked));
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(button));
    buttonRefresh_ = button;
}

void VXRSaleBrowserController::initToolBar() {
    if (toolBarView_.lock() || !webView()) return;
    const double w = view()->frame().size.width;
    const double h = view()->frame().size.height;
    orv::Rect webFrame = webView()->frame();
    webFrame.size.height -= 44;  // the 50-point bar covers 6 more: the sale pages allow for it
    webView()->setFrame(webFrame);
    webView()->scrollView()->setDecelerationRate(orv::UIScrollViewDecelerationRateNormal);

    auto bar = std::make_shared<orv::UIView>(orv::Rect{orv::Point{0, h - 50}, orv::Size{w, 50}});
    bar->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    bar->setBackgroundColor(orv::UIColor::colorWithWhite(1, 1));
    auto self = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());

    auto buy = barButton(orv::Rect{orv::Point{15, (50 - 34) / 2.0}, orv::Size{180, 34}}, "立即预订",
                         weakCall(self, &VXRSaleBrowserController::buttonBuyClicked));
    buy->setBackgroundColor(orv::UIColor::colorWithRGB(kAccent));
    buy->layer()->setCornerRadius(5);
    buy->setTitle(std::string("立即预订"), orv::UIControlStateNormal);
    buy->setTitleColor(orv::UIColor::colorWithWhite(1, 1), orv::UIControlStateNormal);
    buy->titleLabel()->setFont(orv::UIFont::systemFontOfSize(14));
    buy->setEnabled(canBuy());

    auto favorite = barButton(orv::Rect{orv::Point{228, 0}, orv::Size{45, 50}}, "收藏",
                              weakCall(self, &VXRSaleBrowserController::buttonFavoriteClicked));
    favorite->setImageEdgeInsets(orv::EdgeInsets{-2, 0, 0, 0});
    auto indicator = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
    indicator->setFrame(favorite->frame());
    auto share = barButton(orv::Rect{orv::Point{w - 45, 0}, orv::Size{45, 50}}, "分享",
                           weakCall(self, &VXRSaleBrowserController::buttonShareClicked));
    share->setImage(orv::UIImage::imageNamed("icon_share"), orv::UIControlStateNormal);
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{buy, favorite, barSeparatorAt(w - 45),
                                                                              indicator, share})
        bar->addSubview(v);
    view()->addSubview(bar);
    toolBarView_ = bar;
    buttonBuy_ = buy;
    buttonFavorite_ = favorite;
    buttonShare_ = share;
    activityViewFavorite_ = indicator;
    update2RecentlyFavoriteStatus();
}

void VXRSaleBrowserController::buttonRefreshClicked() { refreshWebView(webView().get()); }

void VXRSaleBrowserController::updateFavoriteStatus(int32_t state) {
    showFavoriteState(buttonFavorite_.lock().get(), activityViewFavorite_.lock().get(), item_ != nullptr, state);
}

void VXRSaleBrowserController::update2RecentlyFavoriteStatus() {
    auto model = store::UserSaleModel::defaultModel();
    updateFavoriteStatus(model && model->isFavorite(saleId()) ? kVXRFavoriteYes : kVXRFavoriteNo);
}

void VXRSaleBrowserController::buttonFavoriteClicked() {
    if (!item_) return;
    auto self = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    afterSignIn(triggerAtPoint(std::nullopt, nullptr), weakCall(self, &VXRSaleBrowserController::favoriteItem));
}

void VXRSaleBrowserController::favoriteItem() {
    std::weak_ptr<VXRSaleBrowserController> weak = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    VXRFavoriteAction action;
    action.model = store::UserSaleModel::defaultModel();
    action.item = item_;
    action.itemId = saleId();
    action.sendEvent = [weak](const std::string& act) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_favorite_sale_at_trigger(self->triggerAtPoint(std::nullopt, nullptr), self->item_,
                                                               act);
    };
    action.showState = [weak](int32_t state) {
        if (auto self = weak.lock()) self->updateFavoriteStatus(state);
    };
    action.showTip = [weak](const std::string& tip) {
        if (auto self = weak.lock()) showFavoriteTip(*self->view(), tip);
    };
    runFavoriteAction(action);
}

bool VXRSaleBrowserController::mayRunBuyScript(const std::string& saleUrl, const std::string& currentUrl) {
    const std::string host = lowerHost(saleUrl);
    return !host.empty() && host == lowerHost(currentUrl) && VXRWebTrust::isTrustedUrl(currentUrl);
}

void VXRSaleBrowserController::buttonBuyClicked() {
    app::VXRClickHelper::event_sale_click_buy_at_trigger(triggerAtPoint(std::string("特价预订"), item_), item_);
    if (!item_) return;
    if (!item_->url_buy().empty()) {
        if (auto nav = navigationContext())
            nav->pushViewControllerWithURL(item_->url_buy(), triggerAtPoint(std::string("特价预订"), nullptr));
        return;
    }
    if (item_->js_buy().empty() || !webView()) return;
    if (!mayRunBuyScript(item_->url(), getCurrentUrl())) {
        orv::logWarning(kTag, "the booking script runs only on the sale's own page");
        return;
    }
    webView()->stringByEvaluatingJavaScriptFromString(item_->js_buy());
}

void VXRSaleBrowserController::buttonShareClicked() {
    if (!item_) return;
    VXRShareContent content;
    content.text = "我刚在＃OrviantaApp＃发现了超值的旅行特价 #" + item_->title() + "#，全民Kesgrab呢，围观不如进场吧。 " +
                   item_->url() + "（分享自 @OrviantaApp家族）";
    content.imageUrl = item_->img();
    content.url = item_->url();
    content.title = "［Orvianta］" + item_->title();
    std::weak_ptr<VXRSaleBrowserController> weak = std::static_pointer_cast<VXRSaleBrowserController>(shared_from_this());
    VXRBrowserController::share(content, std::static_pointer_cast<orv::UIViewController>(shared_from_this()),
                                [weak](int32_t type, int32_t state, const std::string& error) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    app::VXRClickHelper::event_sale_browser_share_at_trigger(
                                        self->triggerAtPoint(std::nullopt, self->item_), self->item_, type, state,
                                        error);
                                });
}

void VXRSaleBrowserController::updateButtonStatus() { spinRefreshWhileLoading(*this); }

void VXRSaleBrowserController::startRefreshButtonAnimationWithNeedStopBlock(std::function<bool()> needStop) {
    spinNavigationBarButton(*this, std::move(needStop));
}

std::optional<bool> VXRSaleBrowserController::webViewShouldStartLoadWithRequest(
    orv::UIWebView& webView, const orv::UIWebViewNavigation& navigation) {
    return openClickedLinkAsScreen(*this, VXRBaseBrowserController::webViewShouldStartLoadWithRequest(webView, navigation),
                                   navigation, triggerAtPoint(std::string("特价浏览器"), item_));
}

void VXRSaleBrowserController::webViewDidStartLoad(orv::UIWebView& webView) {
    VXRBaseBrowserController::webViewDidStartLoad(webView);
    updateButtonStatus();
}

void VXRSaleBrowserController::webViewDidFinishLoad(orv::UIWebView& webView) {
    VXRBaseBrowserController::webViewDidFinishLoad(webView);
    updateButtonStatus();
}

void VXRSaleBrowserController::webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) {
    VXRBaseBrowserController::webViewDidFailLoadWithError(webView, error);
    updateButtonStatus();
}

std::shared_ptr<app::VXRControllerDataItem> VXRSaleBrowserController::controllerDataItem() const {
    if (saleId_.empty()) return nullptr;
    return app::VXRControllerManager::shareManager()->dataItemWithName(className(),
                                                                      std::vector<orv::Json>{orv::Json(saleId_)});
}

}  // namespace orv::discovery
