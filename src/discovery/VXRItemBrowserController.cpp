#include "discovery/VXRItemBrowserController.h"

#include "discovery/VXRItemPageSupport.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/web/UIWebView.h"
#include "store/models/UserFavoriteModels.h"

namespace orv::discovery {

void VXRItemBrowserController::loadThroughItem(const std::string& itemId, ItemFetch fetch, ItemTake take) {
    if (itemId.empty()) return;
    std::weak_ptr<VXRItemBrowserController> weak = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    setBlockLoadUrl([weak, itemId, fetch = std::move(fetch), take = std::move(take)](UrlCompletion completion) {
        auto page = weak.lock();
        if (!page) return;
        page->refreshAnimationNeedStop_ = false;
        page->startRefreshButtonAnimationWithNeedStopBlock([weak] {
            auto p = weak.lock();
            return !p || p->refreshAnimationNeedStop_;
        });
        fetch({itemId}, [weak, take, completion](const std::shared_ptr<sdk::KSVJson>&,
                                                 const std::optional<store::ItemArray>& items,
                                                 const orv::ErrorPtr& error) {
            auto p = weak.lock();
            if (!p) return;
            p->refreshAnimationNeedStop_ = true;
            // A page without its item says why: a refused session in its own words.
            p->setNoAddressFailureText(views::failureTipOf(error));
            completion(items && !items->empty() ? take(items->front()) : std::nullopt);
        });
    });
}

void VXRItemBrowserController::setToolBarParts(const std::shared_ptr<orv::UIView>& bar,
                                               const std::shared_ptr<orv::UIButton>& favorite,
                                               const std::shared_ptr<orv::UIActivityIndicatorView>& indicator,
                                               const std::shared_ptr<orv::UIButton>& share) {
    toolBarView_ = bar;
    buttonFavorite_ = favorite;
    activityViewFavorite_ = indicator;
    buttonShare_ = share;
    update2RecentlyFavoriteStatus();
}

void VXRItemBrowserController::initRefreshButton() {
    if (buttonRefresh_.lock()) return;
    auto self = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    auto button = makeRefreshButton(weakCall(self, &VXRItemBrowserController::buttonRefreshClicked));
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(button));
    buttonRefresh_ = button;
}

void VXRItemBrowserController::buttonRefreshClicked() {
    // After a failed load (the page's or its item's) there may be nothing to reload yet.
    if (showsLoadFailure())
        retryLoad();
    else
        refreshWebView(webView().get());
}

void VXRItemBrowserController::updateButtonStatus() { spinRefreshWhileLoading(*this); }

void VXRItemBrowserController::startRefreshButtonAnimationWithNeedStopBlock(std::function<bool()> needStop) {
    spinNavigationBarButton(*this, std::move(needStop));
}

void VXRItemBrowserController::updateFavoriteStatus(int32_t state) {
    showFavoriteState(buttonFavorite_.lock().get(), activityViewFavorite_.lock().get(), pageItem() != nullptr, state);
}

void VXRItemBrowserController::update2RecentlyFavoriteStatus() {
    auto model = favoriteModel();
    updateFavoriteStatus(model && model->isFavorite(pageItemId()) ? kVXRFavoriteYes : kVXRFavoriteNo);
}

void VXRItemBrowserController::buttonFavoriteClicked() {
    if (!pageItem()) return;
    auto self = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    afterSignIn(favoriteTrigger(), weakCall(self, &VXRItemBrowserController::favoriteItem));
}

void VXRItemBrowserController::favoriteItem() {
    std::weak_ptr<VXRItemBrowserController> weak = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    VXRFavoriteAction action;
    action.model = favoriteModel();
    action.item = pageItem();
    action.itemId = pageItemId();
    action.sendEvent = [weak](const std::string& act) {
        if (auto self = weak.lock()) self->sendFavoriteEvent(act);
    };
    action.showState = [weak](int32_t state) {
        if (auto self = weak.lock()) self->updateFavoriteStatus(state);
    };
    action.showTip = [weak](const std::string& tip) {
        if (auto self = weak.lock()) showFavoriteTip(*self->view(), tip);
    };
    runFavoriteAction(action);
}

std::optional<bool> VXRItemBrowserController::webViewShouldStartLoadWithRequest(
    orv::UIWebView& webView, const orv::UIWebViewNavigation& navigation) {
    return openClickedLinkAsScreen(*this, VXRBaseBrowserController::webViewShouldStartLoadWithRequest(webView, navigation),
                                   navigation, linkTrigger());
}

void VXRItemBrowserController::webViewDidStartLoad(orv::UIWebView& webView) {
    VXRBaseBrowserController::webViewDidStartLoad(webView);
    updateButtonStatus();
}

void VXRItemBrowserController::webViewDidFinishLoad(orv::UIWebView& webView) {
    VXRBaseBrowserController::webViewDidFinishLoad(webView);
    updateButtonStatus();
}

void VXRItemBrowserController::webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) {
    VXRBaseBrowserController::webViewDidFailLoadWithError(webView, error);
    updateButtonStatus();
}

}  // namespace orv::discovery
