#pragma once
// The tickets section of a place's page: one 58-point header row per product ("[type] name"
// on the left, "￥ price 起" and an arrow on the right) and, under the one unfolded product,
// its suppliers as 44-point rows (name and logo, current price, struck-out former price and
// an orange "预定" pill). Taps are reported to the delegate; the owner decides what unfolds.
// The rows of the product folded last stay, folded into their header, until the next change.
//
// VXRPOITicketButton is a button of the same family: "门票预订" and an orange pill with a
// starting price ("预定" alone when the price is empty or "0").
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "places/Namespace.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "views/UIViewAdditions.h"

namespace orv::store {
class PoiProductItem;
class PoiProductSupplierItem;
}  // namespace orv::store

namespace orv::places {

class VXRTicketView;

class VXRTicketViewDelegate {
public:
    virtual ~VXRTicketViewDelegate() = default;
    virtual void VXRTicketViewDidSelectSection(VXRTicketView& view, uint64_t section) = 0;
    // row: the supplier; section: the unfolded product.
    virtual void VXRTicketViewDidSelectIndex(VXRTicketView& view, const orv::NSIndexPath& indexPath) = 0;
};

class VXRTicketView_ : public orv::UIButton {
    ORV_CLASS(VXRTicketView_, orv::UIButton)
public:
    explicit VXRTicketView_(const orv::Rect& frame);
    void setItem(const std::shared_ptr<orv::store::PoiProductItem>& item);
    const std::shared_ptr<orv::store::PoiProductItem>& item() const { return item_; }
    void layout();
    const std::shared_ptr<orv::UILabel>& lblType() const { return lblType_; }
    const std::shared_ptr<orv::UILabel>& lblTitle() const { return lblTitle_; }
    const std::shared_ptr<orv::UILabel>& lblPrice() const { return lblPrice_; }
    const std::shared_ptr<orv::UIImageView>& arrow() const { return arrow_; }

private:
    std::shared_ptr<orv::store::PoiProductItem> item_;
    std::shared_ptr<orv::UILabel> lblType_, lblTitle_, lblPrice_, currency_, from_;
    std::shared_ptr<orv::UIImageView> arrow_;
};

class _VXRTicketViewCell : public orv::UIButton {
    ORV_CLASS(_VXRTicketViewCell, orv::UIButton)
public:
    explicit _VXRTicketViewCell(const orv::Rect& frame);
    void setItem(const std::shared_ptr<orv::store::PoiProductSupplierItem>& item);
    const std::shared_ptr<orv::store::PoiProductSupplierItem>& item() const { return item_; }
    void layout();
    const std::shared_ptr<orv::UILabel>& titleLable() const { return titleLable_; }
    const std::shared_ptr<orv::UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<orv::UILabel>& oldPrice() const { return oldPrice_; }
    const std::shared_ptr<orv::UILabel>& price() const { return price_; }

private:
    std::shared_ptr<orv::store::PoiProductSupplierItem> item_;
    std::shared_ptr<orv::UILabel> titleLable_, oldPrice_, price_;
    std::shared_ptr<orv::UIImageView> iconView_;
};

class VXRTicketView : public orv::UIView {
    ORV_CLASS(VXRTicketView, orv::UIView)
public:
    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

    explicit VXRTicketView(const orv::Rect& frame);

    std::shared_ptr<VXRTicketViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRTicketViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void setLoading();
    // The failure's words (the network's unless given) over the section, with a retry.
    void setError(std::function<void()> retry, const std::string& failureText = orv::views::kNetworkFailedTip);
    void setItems(const std::vector<std::shared_ptr<orv::store::PoiProductItem>>& items);
    const std::vector<std::shared_ptr<orv::store::PoiProductItem>>& items() const { return items_; }
    uint64_t expandIndex() const { return expandIndex_; }
    void setExpandIndex(uint64_t index);
    void foldChild() { setExpandIndex(kNone); }

    void sectionClick(const std::shared_ptr<orv::UIControl>& sender);
    void cellClick(const std::shared_ptr<orv::UIControl>& sender);

    orv::Size sizeThatFits(const orv::Size& size) const override;

    const std::vector<std::shared_ptr<VXRTicketView_>>& views() const { return views_; }
    const std::vector<std::shared_ptr<_VXRTicketViewCell>>& cells() const { return cells_; }
    const std::vector<std::shared_ptr<_VXRTicketViewCell>>& oldCells() const { return oldCells_; }

private:
    std::weak_ptr<VXRTicketViewDelegate> delegate_;
    std::vector<std::shared_ptr<orv::store::PoiProductItem>> items_;
    bool hasItems_ = false;
    uint64_t expandIndex_ = kNone;
    std::vector<std::shared_ptr<VXRTicketView_>> views_;
    std::vector<std::shared_ptr<_VXRTicketViewCell>> cells_, oldCells_;
};

class VXRPOITicketButton : public orv::UIButton {
    ORV_CLASS(VXRPOITicketButton, orv::UIButton)
public:
    explicit VXRPOITicketButton(const orv::Rect& frame);
    using orv::UIButton::setTitle;
    void setTitle(const std::string& title);
    void setPrice(const std::string& price);
    const std::shared_ptr<orv::UILabel>& priceLbl() const { return priceLbl_; }
    const std::shared_ptr<orv::UILabel>& titleLbl() const { return titleLbl_; }
    const std::shared_ptr<orv::UILabel>& moneyLbl() const { return moneyLbl_; }
    const std::shared_ptr<orv::UILabel>& startLbl() const { return startLbl_; }
    const std::shared_ptr<orv::UIImageView>& bgView() const { return bgView_; }

private:
    std::shared_ptr<orv::UILabel> priceLbl_, titleLbl_, moneyLbl_, startLbl_;
    std::shared_ptr<orv::UIImageView> bgView_;
};

}  // namespace orv::places
