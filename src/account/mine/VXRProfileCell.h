#pragma once
// The mine family's row and plain section view. The row shows a type icon, a title, a number
// that may be lit (an orange tag) or plain grey, and an arrow; its content takes the pressed-row
// colour while selected or highlighted. The section view is a bare line along its bottom edge.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>

#include "account/Namespace.h"
#include "platform/ui/UICollectionView.h"

namespace orv { class UIImageView; class UILabel; }

namespace orv::account {

class VXRProfileCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRProfileCell, orv::UICollectionViewCell)
public:
    explicit VXRProfileCell(const orv::Rect& frame);
    VXRProfileCell() : VXRProfileCell(orv::makeRect(0, 0, 320, 43)) {}

    const std::shared_ptr<orv::UIImageView>& typeIconView() const { return typeIconView_; }
    const std::shared_ptr<orv::UILabel>& itemLabel() const { return itemLabel_; }
    const std::shared_ptr<orv::UILabel>& numberLabel() const { return numberLabel_; }
    const std::shared_ptr<orv::UIImageView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<orv::UIImageView>& bottomLineView() const { return bottomLineView_; }

    // 0 with `hiddenWhenZero` hides the number; otherwise it shows as a decimal, its right edge
    // at x 300, lit (white on orange, 10 points wider and 20 high) or plain grey.
    void setTipsNumber(uint64_t number, bool shouldLight, bool hiddenWhenZero);

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

private:
    void updatePressedLook();
    std::shared_ptr<orv::UIImageView> typeIconView_;
    std::shared_ptr<orv::UILabel> itemLabel_;
    std::shared_ptr<orv::UILabel> numberLabel_;
    std::shared_ptr<orv::UIImageView> arrowView_;
    std::shared_ptr<orv::UIImageView> bottomLineView_;
};

class VXRProfileDefaultSectioinView : public orv::UICollectionReusableView {
    ORV_CLASS(VXRProfileDefaultSectioinView, orv::UICollectionReusableView)
public:
    explicit VXRProfileDefaultSectioinView(const orv::Rect& frame);
    VXRProfileDefaultSectioinView() : VXRProfileDefaultSectioinView(orv::makeRect(0, 0, 320, 20)) {}

    const std::shared_ptr<orv::UIImageView>& lineView() const { return lineView_; }

private:
    std::shared_ptr<orv::UIImageView> lineView_;
};

}  // namespace orv::account
