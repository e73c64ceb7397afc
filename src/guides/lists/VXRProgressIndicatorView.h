#pragma once
// VXRProgressIndicatorView: a flat progress bar, a grey track with an orange inner bar as wide
// as the fraction. A larger fraction grows the bar over 0.4 s, a smaller one sets it at once
// (a download that starts over), the same one changes nothing.
//
// Thread-safety: main thread only.
#include <memory>

#include "guides/Namespace.h"
#include "platform/ui/UIView.h"

namespace orv::guides {

class VXRProgressIndicatorView : public orv::UIView {
    ORV_CLASS(VXRProgressIndicatorView, orv::UIView)
public:
    VXRProgressIndicatorView() : VXRProgressIndicatorView(orv::Rect{}) {}
    explicit VXRProgressIndicatorView(const orv::Rect& frame);

    float progress() const { return progress_; }
    void setProgress(float progress);
    // The inner bar's width := the view's width × progress, over 0.4 s when animated.
    void updateAnimated(bool animated);
    const std::shared_ptr<orv::UIView>& progressView() const { return progressView_; }

private:
    std::shared_ptr<orv::UIView> progressView_;
    float progress_ = 0;
};

}  // namespace orv::guides
