/*
 * Builds five star image views once, in the constructor, spaced by the frame given there, and
 * setRank then only switches their highlighted state. Setting a rank never moves a star.
 */
#include "places/VXRRankView.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"

namespace orv::places {

VXRRankView::VXRRankView() : VXRRankView(orv::Rect{}) {}

VXRRankView::VXRRankView(const orv::Rect& frame) : orv::UIView(frame) { createViews(); }

void VXRRankView::createViews() {
    setUserInteractionEnabled(false);
    setBackgroundColor(orv::UIColor::clearColor());
    auto icon = orv::UIImage::imageNamed("rank_icon");
    auto highlight = orv::UIImage::imageNamed("rank_highlight");
    const double w = icon ? icon->size().width : 0;
    const double h = icon ? icon->size().height : 0;
    const double width = bounds().size.width;
    // Four gaps share what the five stars leave over: at width 100 with 12-point stars each gap is
    // 10, and the stars start at 0, 22, 44, 66 and 88.
    const double gap = (width - 5 * w) / 4;
    for (int i = 0; i < 5; ++i) {
        auto star = std::make_shared<orv::UIImageView>(icon);
        star->setHighlightedImage(highlight);
        star->setFrame(orv::makeRect(i * (gap + w), bounds().size.height / 2 - h / 2, w, h));
        addSubview(star);
        viewes_.push_back(star);
    }
}

void VXRRankView::setRank(uint64_t rank) {
    ORV_DCHECK_MAIN_THREAD();
    // Clamped before it is stored, so after setRank(9) rank() gives 5.
    rank_ = std::min<uint64_t>(rank, 5);
    for (size_t i = 0; i < viewes_.size(); ++i) viewes_[i]->setHighlighted(i < rank_);
    setNeedsDisplay();
}

}  // namespace orv::places
