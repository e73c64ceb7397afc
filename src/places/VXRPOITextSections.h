#pragma once
// The text sections of a place's page, each measuring itself for the page that stacks them:
// VXRPOIDescriptionView (the description, folded to seven lines under a show-more button when
// it runs past ten), VXRRecommendedView (the recommended reason) and VXRHotelFacilitieView (a
// horizontal strip of facility tiles). Heights come from the measured text; a section without
// text measures 0 high so that it drops out of the page.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "places/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace orv::store {
class HotelFacilitieItem;
}

namespace orv::places {

class VXRPOIDescriptionView : public orv::UIView {
    ORV_CLASS(VXRPOIDescriptionView, orv::UIView)
public:
    explicit VXRPOIDescriptionView(const orv::Rect& frame);

    void setDesp(const std::string& text);
    const std::string& desp() const { return desp_; }
    // YES also resizes the view to its whole text.
    void setShowAll(bool showAll);
    bool showAll() const { return showAll_; }
    void setClickShowAllBlock(std::function<void()> block) { clickShowAllBlock_ = std::move(block); }

    orv::Size sizeThatFits(const orv::Size& size) const override;
    orv::Size sizeThatFits(const orv::Size& size, bool showAll) const;
    void setFrame(const orv::Rect& frame) override;
    void layoutSubviews() override;

    void showMoreBtnClick();
    void click() { showMoreBtnClick(); }

    const std::shared_ptr<orv::UILabel>& lblDesp() const { return lblDesp_; }
    const std::shared_ptr<orv::UIButton>& showMoreBtn() const { return showMoreBtn_; }

private:
    // The text's height at the label width of a view `width` wide, limited to `lines` (0: any).
    double textHeight(double width, int32_t lines) const;

    std::string desp_;
    bool showAll_ = false;
    bool shownWhole_ = false;
    std::function<void()> clickShowAllBlock_;
    std::shared_ptr<orv::UILabel> lblDesp_;
    std::shared_ptr<orv::UIButton> showMoreBtn_;
};

class VXRRecommendedView : public orv::UIView {
    ORV_CLASS(VXRRecommendedView, orv::UIView)
public:
    explicit VXRRecommendedView(const orv::Rect& frame = orv::Rect{});

    void setRecommendedString(const std::string& text);
    const std::string& recommendedString() const { return recommendedString_; }

    orv::Size sizeThatFits(const orv::Size& size) const override;
    void setFrame(const orv::Rect& frame) override;
    void setBounds(const orv::Rect& bounds) override;
    void layoutSubviews() override;

    const std::shared_ptr<orv::UILabel>& lbl() const { return lbl_; }
    const std::shared_ptr<orv::UILabel>& lbltitle() const { return lbltitle_; }

private:
    std::string recommendedString_;
    std::shared_ptr<orv::UILabel> lbl_, lbltitle_;
    std::shared_ptr<orv::UIImageView> icon_;
};

class VXRHotelFacilitieView : public orv::UIView {
    ORV_CLASS(VXRHotelFacilitieView, orv::UIView)
public:
    // The view keeps the height it is made with (the page gives 136).
    explicit VXRHotelFacilitieView(const orv::Rect& frame);

    void setItems(const std::vector<std::shared_ptr<orv::store::HotelFacilitieItem>>& items);
    const std::vector<std::shared_ptr<orv::store::HotelFacilitieItem>>& items() const { return items_; }

    const std::shared_ptr<orv::UILabel>& serviceCount() const { return serviceCount_; }
    const std::vector<std::shared_ptr<orv::UIView>>& views() const { return views_; }
    const std::shared_ptr<orv::UIScrollView>& scrollview() const { return scrollview_; }

private:
    std::vector<std::shared_ptr<orv::store::HotelFacilitieItem>> items_;
    std::shared_ptr<orv::UILabel> serviceCount_;
    std::vector<std::shared_ptr<orv::UIView>> views_;
    std::shared_ptr<orv::UIScrollView> scrollview_;
};

}  // namespace orv::places
