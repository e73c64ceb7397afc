#pragma once
// VXRRankView: the row of five rating stars. The stars spread over the view's width with equal
// gaps and sit on its middle line; `rank` (at most 5) of them, from the left, are highlighted.
// The view takes no touches.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "places/Namespace.h"
#include "platform/ui/UIImageView.h"

namespace orv::places {

class VXRRankView : public orv::UIView {
    ORV_CLASS(VXRRankView, orv::UIView)
public:
    VXRRankView();
    explicit VXRRankView(const orv::Rect& frame);

    uint64_t rank() const { return rank_; }
    void setRank(uint64_t rank);
    const std::vector<std::shared_ptr<orv::UIImageView>>& viewes() const { return viewes_; }

private:
    void createViews();
    uint64_t rank_ = 0;
    std::vector<std::shared_ptr<orv::UIImageView>> viewes_;
};

}  // namespace orv::places
