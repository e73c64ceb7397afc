#pragma once
// One sale as the web page of its URL, with a bottom bar to book ("立即预订"), favour and
// share it, and a refresh button in the navigation bar. Opened by sale identifier: the sale is
// fetched on the first appearance, then its page loads.
//
// Booking opens "url_buy" as a screen; without it the sale's "js_buy" runs in the page, but
// only while the page shows a document of the sale's own host on a trusted site: after a
// redirect the document may belong to anyone, and the script would then run on their page.
//
// The 50-point bar covers the last 6 points of the page (the web view loses only 44): the
// sale pages are laid out for that.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "discovery/VXRBaseBrowserController.h"

namespace orv {
class UIActivityIndicatorView;
class UIButton;
class UIView;
}  // namespace orv
namespace orv::store {
class SaleItem;
}

namespace orv::discovery {

class VXRSaleBrowserController : public VXRBaseBrowserController {
    ORV_CLASS(VXRSaleBrowserController, VXRBaseBrowserController)
public:
    std::shared_ptr<VXRSaleBrowserController> initWithId(const Text& saleId);

    std::string getBaseUrl() const override;
    // The item's id once there is an item, else the identifier given.
    std::string saleId() const;
    const std::shared_ptr<store::SaleItem>& item() const { return item_; }

    void viewDidLoad() override;
    void initToolBar();
    void initRefreshButton();
    void buttonRefreshClicked();
    void updateFavoriteStatus(int32_t state);
    void update2RecentlyFavoriteStatus();
    void buttonFavoriteClicked();
    void favoriteItem();
    void buttonBuyClicked();
    void buttonShareClicked();
    void updateButtonStatus();
    void startRefreshButtonAnimationWithNeedStopBlock(std::function<bool()> needStop);

    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    void webViewDidStartLoad(orv::UIWebView& webView) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;
    std::shared_ptr<app::VXRControllerDataItem> controllerDataItem() const override;

    // Whether the sale's "js_buy" may run on the document at `currentUrl`.
    static bool mayRunBuyScript(const std::string& saleUrl, const std::string& currentUrl);

    std::shared_ptr<orv::UIButton> buttonRefresh() const { return buttonRefresh_.lock(); }
    std::shared_ptr<orv::UIView> toolBarView() const { return toolBarView_.lock(); }
    std::shared_ptr<orv::UIButton> buttonFavorite() const { return buttonFavorite_.lock(); }
    std::shared_ptr<orv::UIButton> buttonBuy() const { return buttonBuy_.lock(); }
    std::shared_ptr<orv::UIButton> buttonShare() const { return buttonShare_.lock(); }
    std::shared_ptr<orv::UIActivityIndicatorView> activityViewFavorite() const { return activityViewFavorite_.lock(); }
    bool refreshAnimationNeedStop() const { return refreshAnimationNeedStop_; }

private:
    void takeItem(const std::shared_ptr<store::SaleItem>& item);
    bool canBuy() const;

    std::weak_ptr<orv::UIButton> buttonRefresh_, buttonFavorite_, buttonBuy_, buttonShare_;
    std::weak_ptr<orv::UIView> toolBarView_;
    std::weak_ptr<orv::UIActivityIndicatorView> activityViewFavorite_;
    std::string saleId_;
    std::shared_ptr<store::SaleItem> item_;
    bool refreshAnimationNeedStop_ = false;
};

}  // namespace orv::discovery
