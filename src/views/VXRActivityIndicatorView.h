#pragma once
// VXRActivityIndicatorView: the application's busy indicator, a 12 x 12-point block of four
// 5-point orange squares (left-top, right-top, right-bottom, left-bottom, 2 points apart)
// whose brightness moves on one square clockwise every 0.4 s. It stands wherever the system
// shows that it is busy (the pull header, the "more" and empty rows, overlays).
//
// Running needs both the owner's wish (startAnimating, and the initial state) and a window:
// leaving the window stops the timer, coming back restarts it when still wished. Stopping
// puts the alphas back to 1, 0.75, 0.5, 0.25 and hides the view when hidesWhenStopped.
//
// Thread-safety: main thread only; the timer runs on the main run loop.
#include <cstdint>
#include <memory>
#include <vector>

#include "views/Namespace.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"

namespace orv::views {

class VXRActivityIndicatorView : public orv::UIView {
    ORV_CLASS(VXRActivityIndicatorView, orv::UIView)
public:
    VXRActivityIndicatorView() : VXRActivityIndicatorView(orv::Rect{}) {}
    explicit VXRActivityIndicatorView(const orv::Rect& frame);
    ~VXRActivityIndicatorView() override;

    // A new spinner at (0, 0, 12, 12).
    static std::shared_ptr<VXRActivityIndicatorView> defaultActivityIndicatorView();

    // 12 x 12 whatever is asked.
    orv::Size sizeThatFits(const orv::Size& size) const override;

    void startAnimating();
    void stopAnimating();
    // The timer runs.
    bool isAnimating() const { return isAnimating_; }

    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on) { hidesWhenStopped_ = on; }
    const orv::UIColor& color() const { return color_; }
    // A different colour becomes every square's background.
    void setColor(const orv::UIColor& color);
    // The running timer (0 when none).
    orv::RunLoop::TimerId timer() const { return timer_; }

    uint32_t animatingTickIndex() const { return animatingTickIndex_; }
    const std::vector<std::shared_ptr<orv::UIView>>& indicatorViewsArray() const { return indicatorViewsArray_; }
    float alphaFactor() const { return alphaFactor_; }

    void willMoveToWindow(orv::UIView* newWindow) override;

    // One step of the timer (the tests' clock and the timer call it).
    void _animatingTick();

private:
    void _indicatorInitialize();
    void _restAnimationInitialStatus();
    void _startTimer();
    void _stopTimer();
    void _updateAnimatingStatus();

    bool isAnimating_ = false;
    bool setAnimating_ = true;
    uint32_t animatingTickIndex_ = 0;
    std::vector<std::shared_ptr<orv::UIView>> indicatorViewsArray_;
    float alphaFactor_ = 0.25f;
    bool hidesWhenStopped_ = true;
    orv::UIColor color_;
    orv::RunLoop::TimerId timer_ = 0;
};

}  // namespace orv::views
