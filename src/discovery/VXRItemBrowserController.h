#pragma once
// What the travel-note page, its comment page and the sale page have in common: the refresh
// button of the navigation bar, which spins while the page loads; the favourite button of the
// bottom bar with its spinner, which signs the person in first; the item fetched by identifier
// before the page's URL is known; and links clicked in the page, which open as new screens.
//
// A page tells the base what it favours through the hooks; without a favourite model (the
// comment page) the favourite does nothing.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/VXRBaseBrowserController.h"
#include "store/models/VXRListModel.h"

namespace orv {
class UIActivityIndicatorView;
class UIButton;
class UIView;
}  // namespace orv
namespace orv::store {
class BaseItem;
class BaseItemWithId;
class BaseUserFavoriteModel;
}  // namespace orv::store

namespace orv::discovery {

// A C++ base only: the pages stay registered as kinds of VXRBaseBrowserController, the parent
// under which the test programs' stand-ins of the same names are registered too.
class VXRItemBrowserController : public VXRBaseBrowserController {
public:
    void initRefreshButton();
    void buttonRefreshClicked();
    void updateButtonStatus();
    void startRefreshButtonAnimationWithNeedStopBlock(std::function<bool()> needStop);

    void updateFavoriteStatus(int32_t state);
    void update2RecentlyFavoriteStatus();
    void buttonFavoriteClicked();
    void favoriteItem();

    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    void webViewDidStartLoad(orv::UIWebView& webView) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;

    std::shared_ptr<orv::UIButton> buttonRefresh() const { return buttonRefresh_.lock(); }
    std::shared_ptr<orv::UIView> toolBarView() const { return toolBarView_.lock(); }
    std::shared_ptr<orv::UIButton> buttonFavorite() const { return buttonFavorite_.lock(); }
    std::shared_ptr<orv::UIButton> buttonShare() const { return buttonShare_.lock(); }
    std::shared_ptr<orv::UIActivityIndicatorView> activityViewFavorite() const { return activityViewFavorite_.lock(); }
    bool refreshAnimationNeedStop() const { return refreshAnimationNeedStop_; }

protected:
    // ---- hooks of the pages ----
    // The favourite list of the page's kind; none: no favourite.
    virtual std::shared_ptr<store::BaseUserFavoriteModel> favoriteModel() const { return nullptr; }
    virtual std::shared_ptr<store::BaseItemWithId> pageItem() const { return nullptr; }
    // The item's id once there is an item, else the identifier the page was opened with.
    virtual std::string pageItemId() const { return ""; }
    // The usage event of a favourite request, act "0" (removing) or "1" (adding).
    virtual void sendFavoriteEvent(const std::string& act) {}
    // The trigger of the sign-in that a favourite asks for.
    virtual std::shared_ptr<app::VXRClickTrigger> favoriteTrigger() { return triggerAtPoint(std::nullopt, nullptr); }
    // The trigger of a link clicked in the page.
    virtual std::shared_ptr<app::VXRClickTrigger> linkTrigger() { return triggerAtPoint(std::nullopt, nullptr); }

    // Loads the page through its item: the first appearance fetches the item of `itemId` with
    // `fetch` while the refresh button spins, then `take` keeps the item and answers its URL
    // (none leaves the page empty).
    using ItemFetch = std::function<void(const std::vector<std::string>& ids, store::VXRListModel::ListCompletion completion)>;
    using ItemTake = std::function<std::optional<std::string>(const std::shared_ptr<store::BaseItem>& item)>;
    void loadThroughItem(const std::string& itemId, ItemFetch fetch, ItemTake take);

    // The bottom bar's parts, kept by the view tree; a page sets them as it builds its bar.
    // From then on the star follows every change of the favourite list (another page of the
    // same item, a refresh, sign-out), except while the page's own request runs.
    void setToolBarParts(const std::shared_ptr<orv::UIView>& bar, const std::shared_ptr<orv::UIButton>& favorite,
                         const std::shared_ptr<orv::UIActivityIndicatorView>& indicator,
                         const std::shared_ptr<orv::UIButton>& share);

private:
    std::weak_ptr<orv::UIButton> buttonRefresh_, buttonFavorite_, buttonShare_;
    std::weak_ptr<orv::UIView> toolBarView_;
    std::weak_ptr<orv::UIActivityIndicatorView> activityViewFavorite_;
    bool refreshAnimationNeedStop_ = false;
    // The star follows the favourite list of the page's kind from its bar's making on.
    bool followsFavorites_ = false;
    // A favourite request of this page is on its way (its spinner shows).
    bool favoriteRunning_ = false;
};

}  // namespace orv::discovery
