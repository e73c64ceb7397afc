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

#include "discovery/VXRItemBrowserController.h"

namespace orv { class UIButton; }
namespace orv::store {
class SaleItem;
}

namespace orv::discovery {

class VXRSaleBrowserController : public VXRItemBrowserController {
    ORV_CLASS(VXRSaleBrowserController, VXRBaseBrowserController)
public:
    std::shared_ptr<VXRSaleBrowserController> initWithId(const Text& saleId);

    std::string getBaseUrl() const override;
    // The item's id once there is an item, else the identifier given.
    std::string saleId() const;
    const std::shared_ptr<store::SaleItem>& item() const { return item_; }

    void viewDidLoad() override;
    void initToolBar();
    void buttonBuyClicked();
    void buttonShareClicked();
    std::shared_ptr<app::VXRControllerDataItem> controllerDataItem() const override;

    // Whether the sale's "js_buy" may run on the document at `currentUrl`.
    static bool mayRunBuyScript(const std::string& saleUrl, const std::string& currentUrl);

    std::shared_ptr<orv::UIButton> buttonBuy() const { return buttonBuy_.lock(); }

protected:
    std::shared_ptr<store::BaseUserFavoriteModel> favoriteModel() const override;
    std::shared_ptr<store::BaseItemWithId> pageItem() const override;
    std::string pageItemId() const override { return saleId(); }
    void sendFavoriteEvent(const std::string& act) override;
    std::shared_ptr<app::VXRClickTrigger> linkTrigger() override;

private:
    void takeItem(const std::shared_ptr<store::SaleItem>& item);
    bool canBuy() const;

    std::weak_ptr<orv::UIButton> buttonBuy_;
    std::string saleId_;
    std::shared_ptr<store::SaleItem> item_;
};

}  // namespace orv::discovery
