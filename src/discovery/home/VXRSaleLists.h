#pragma once
// Travel sales. SaleCell is one offer's row (126 points): picture, "[prefix]title" with the
// bracketed prefix in orange, "原价 P / 关注 N" with the strike line over the list price only,
// the discount badge, and the current price on the badge picture of the offer's kind.
//
// The recommended sales ("Kestrova特价", VXRSaleRecommendController with
// VXRSaleRecommendTableAdapter) page with a "more" row; the favourite sales
// (VXRUserSaleTableAdapter, bound by the account's "特价收藏" screen) have none, and a row swiped open shows "删除", which removes the
// favourite on the service and then the row (with the top animation), or reloads the section
// when it was the last (the empty picture "none_list_sale" shows). The removal's usage event is
// recorded when the removal is asked for, before the service has answered. A row opens the
// sale's page.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "discovery/Namespace.h"
#include "platform/ui/UISwipeTableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIImage; class UIImageView; class UILabel; class UITableView; }
namespace orv::store { class SaleItem; }

namespace orv::discovery {

class SaleCell : public orv::UISwipeTableViewCell {
    ORV_CLASS(SaleCell, orv::UISwipeTableViewCell)
public:
    static constexpr double kHeight = 126;
    SaleCell() : SaleCell("") {}
    explicit SaleCell(std::string reuseIdentifier);
    // A styled row without reuse identifier; callers dequeue "SaleCell" first.
    static std::shared_ptr<SaleCell> createNewView();
    // A styled row that answers the identifier.
    static std::shared_ptr<SaleCell> initWithStyle(const std::string& reuseIdentifier);

    void setItem(std::shared_ptr<store::SaleItem> item);
    const std::shared_ptr<store::SaleItem>& item() const { return item_; }
    // The badge picture of a sale type.
    static std::shared_ptr<orv::UIImage> imagePriceCurrentByType(const std::string& type);

    const std::shared_ptr<orv::UIImageView>& imgv() const { return imgv_; }
    const std::shared_ptr<orv::UILabel>& labelTitle() const { return title_; }
    const std::shared_ptr<orv::UILabel>& labelPriceOrigin() const { return priceOrigin_; }
    const std::shared_ptr<orv::UIImageView>& imgvPriceOriginLine() const { return strike_; }
    const std::shared_ptr<orv::UILabel>& labelDiscount() const { return discount_; }
    const std::shared_ptr<orv::UILabel>& labelPriceCurrent() const { return priceCurrent_; }
    const std::shared_ptr<orv::UIImageView>& imgvPriceCurrent() const { return badge_; }
    const std::shared_ptr<orv::UILabel>& labelRMB() const { return rmb_; }

private:
    static std::shared_ptr<SaleCell> styled(std::shared_ptr<SaleCell> cell);

    std::shared_ptr<store::SaleItem> item_;
    std::shared_ptr<orv::UIImageView> imgv_, strike_, badge_;
    std::shared_ptr<orv::UILabel> title_, priceOrigin_, discount_, priceCurrent_, rmb_;
};

// What the two sale lists share: SaleCell rows of 126 points that open the sale's page.
class VXRSaleTableAdapter : public views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRSaleTableAdapter, views::VXRModel2TableViewAdapter)
public:
    using views::VXRModel2TableViewAdapter::bindTableView;
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) override;
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return SaleCell::kHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(
        orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& indexPath) override;

protected:
    virtual bool favorites() const = 0;
    virtual void prepareCell(SaleCell&) {}
};

class VXRSaleRecommendTableAdapter : public VXRSaleTableAdapter {
    ORV_CLASS(VXRSaleRecommendTableAdapter, VXRSaleTableAdapter)
public:
    bool supportGetMoreFooter() override { return true; }

protected:
    bool favorites() const override { return false; }
};

class VXRUserSaleTableAdapter : public VXRSaleTableAdapter, public orv::UISwipeTableViewCellDelegate {
    ORV_CLASS(VXRUserSaleTableAdapter, VXRSaleTableAdapter)
public:
    bool supportGetMoreFooter() override { return false; }
    std::vector<std::shared_ptr<orv::UIButton>> rightButtons() const;
    void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                     int64_t index) override;
    bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(orv::UISwipeTableViewCell&) override { return true; }
    // After the service removed it: the row goes, or the section reloads when it was the last;
    // a sale no longer listed only replaces the list.
    void removeSaleFromList(const std::shared_ptr<store::SaleItem>& sale);

protected:
    bool favorites() const override { return true; }
    void prepareCell(SaleCell& cell) override;
};

class VXRSaleRecommendController : public app::VXRBaseViewController,
                                   public views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRSaleRecommendController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void adapterDidFinishRequest(views::VXRModel2TableViewAdapter& adapter, int32_t requestType,
                                 const orv::ErrorPtr& error) override;

    const std::shared_ptr<VXRSaleRecommendTableAdapter>& tableAdapter() const { return tableAdapter_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    int32_t offsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    std::shared_ptr<VXRSaleRecommendTableAdapter> tableAdapter_;
    std::shared_ptr<orv::UITableView> tableView_;
};

}  // namespace orv::discovery
