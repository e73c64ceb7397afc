/*
 * Ties the helpers of the item pages to the state of one page. An item page loads in two steps:
 * the block set by loadThroughItem fetches the item, then passes the URL that `take` finds on to
 * the web view's load. A favourite goes from the button through sign-in to runFavoriteAction and
 * comes back as display states in updateFavoriteStatus. The star is also redrawn when the
 * favourite list changes, and favoriteRunning_ keeps that from disturbing a request under way.
 * Functions handed out for later hold the page weakly and do nothing once it has gone.
 */
#include "discovery/VXRItemBrowserController.h"

#include "discovery/VXRItemPageSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/web/UIWebView.h"
#include "store/models/UserFavoriteModels.h"

namespace orv::discovery {

void VXRItemBrowserController::loadThroughItem(const std::string& itemId, ItemFetch fetch, ItemTake take) {
    // Without an id no load block is set, so the page keeps whatever way of loading it already
    // has.
    if (itemId.empty()) return;
    std::weak_ptr<VXRItemBrowserController> weak = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    setBlockLoadUrl([weak, itemId, fetch = std::move(fetch), take = std::move(take)](UrlCompletion completion) {
        auto page = weak.lock();
        if (!page) return;
        // The flag is still true after an earlier fetch. Left so when the block runs again, it
        // would end the new spin at its first check.
        page->refreshAnimationNeedStop_ = false;
        page->startRefreshButtonAnimationWithNeedStopBlock([weak] {
            auto p = weak.lock();
            return !p || p->refreshAnimationNeedStop_;
        });
        fetch({itemId}, [weak, take, completion](const std::shared_ptr<sdk::KSVJson>&,
                                                 const std::optional<store::ItemArray>& items,
                                                 const orv::ErrorPtr& error) {
            auto p = weak.lock();
            // When the page has gone, the answer is dropped and `completion` is not called.
            if (!p) return;
            p->refreshAnimationNeedStop_ = true;
            // A page without its item says why: a refused session in its own words.
            p->setNoAddressFailureText(views::failureTipOf(error));
            // Runs after the failure text is set, so the text is in place if the page ends up
            // without a URL. Only the first item counts; a missing or empty list gives no URL,
            // just as a `take` that refuses the item does.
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
    // The star gets its image only together with a state, so one is shown at once instead of
    // waiting for the first change of the list.
    update2RecentlyFavoriteStatus();
    auto model = favoriteModel();
    // A page that sets its parts again, for a rebuilt bar, must not add a second observer.
    if (!model || followsFavorites_) return;
    followsFavorites_ = true;
    std::weak_ptr<VXRItemBrowserController> weak = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    model->observeChanges(orv::WeakReference(weak), [weak] {
        auto page = weak.lock();
        // During the page's own request a change of the list would put the star back in place of
        // the spinner too early. runFavoriteAction shows the final state itself when the request
        // answers.
        if (page && !page->favoriteRunning_) page->update2RecentlyFavoriteStatus();
    });
}

void VXRItemBrowserController::initRefreshButton() {
    ORV_DCHECK_MAIN_THREAD();
    // The navigation item keeps the button and the member is weak, so it doubles as the guard:
    // while the button lives, a second call changes nothing.
    if (buttonRefresh_.lock()) return;
    auto self = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    auto button = makeRefreshButton(weakCall(self, &VXRItemBrowserController::buttonRefreshClicked));
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(button));
    buttonRefresh_ = button;
}

void VXRItemBrowserController::buttonRefreshClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // After a failed load (the page's or its item's) there may be nothing to reload yet.
    if (showsLoadFailure())
        retryLoad();
    else
        refreshWebView(webView().get());
}

void VXRItemBrowserController::updateButtonStatus() {
    ORV_DCHECK_MAIN_THREAD();
    // Only ever starts a spin. The spin carries its own test and ends when the web view has
    // stopped loading, so nothing here has to stop it.
    spinRefreshWhileLoading(*this);
}

void VXRItemBrowserController::startRefreshButtonAnimationWithNeedStopBlock(std::function<bool()> needStop) {
    ORV_DCHECK_MAIN_THREAD();
    spinNavigationBarButton(*this, std::move(needStop));
}

void VXRItemBrowserController::updateFavoriteStatus(int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    // States of the page's own request and of the list both pass through here, so the flag matches
    // what is shown: state 2 sets it, 0 or 1 clears it.
    favoriteRunning_ = state == kVXRFavoriteRunning;
    showFavoriteState(buttonFavorite_.lock().get(), activityViewFavorite_.lock().get(), pageItem() != nullptr, state);
}

void VXRItemBrowserController::update2RecentlyFavoriteStatus() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = favoriteModel();
    updateFavoriteStatus(model && model->isFavorite(pageItemId()) ? kVXRFavoriteYes : kVXRFavoriteNo);
}

void VXRItemBrowserController::buttonFavoriteClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!pageItem()) return;
    auto self = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    // The item is checked before the sign-in, so nobody is asked to sign in for a page that has
    // nothing to favour yet.
    afterSignIn(favoriteTrigger(), weakCall(self, &VXRItemBrowserController::favoriteItem));
}

void VXRItemBrowserController::favoriteItem() {
    ORV_DCHECK_MAIN_THREAD();
    std::weak_ptr<VXRItemBrowserController> weak = std::static_pointer_cast<VXRItemBrowserController>(shared_from_this());
    VXRFavoriteAction action;
    // Model, item and id are taken once, so that the request and its answer concern the same item.
    // The three functions below look the page up on each call; if it has gone, the request still
    // finishes but shows nothing.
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
    ORV_DCHECK_MAIN_THREAD();
    // The base decides first, and its refusal stands. linkTrigger() is evaluated for every
    // request, including those that open no screen, so an override should have no side effects.
    return openClickedLinkAsScreen(*this, VXRBaseBrowserController::webViewShouldStartLoadWithRequest(webView, navigation),
                                   navigation, linkTrigger());
}

void VXRItemBrowserController::webViewDidStartLoad(orv::UIWebView& webView) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::webViewDidStartLoad(webView);
    updateButtonStatus();
}

void VXRItemBrowserController::webViewDidFinishLoad(orv::UIWebView& webView) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::webViewDidFinishLoad(webView);
    // Changes nothing when the web view is idle; if it is still loading, for instance because only
    // one of several frames has finished, the spin is asked for again.
    updateButtonStatus();
}

void VXRItemBrowserController::webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::webViewDidFailLoadWithError(webView, error);
    updateButtonStatus();
}

}  // namespace orv::discovery
