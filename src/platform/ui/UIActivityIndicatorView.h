#pragma once
// The platform's spinner: eight spokes round a centre, white (20 points), large white (37) or
// grey (20). It shows while animating; stopped, it hides unless told not to. Headless, the
// spokes stand still: only the state and the visibility change.
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UIView.h"

namespace orv {

enum class UIActivityIndicatorViewStyle : int32_t { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
    ORV_CLASS(UIActivityIndicatorView, UIView)
public:
    UIActivityIndicatorView() : UIActivityIndicatorView(UIActivityIndicatorViewStyle::White) {}
    // Sized for the style, stopped (so hidden).
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);
    const UIColor& color() const { return color_; }
    void setColor(const UIColor& color);

    // The style's size whatever is asked.
    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;

private:
    UIActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    UIColor color_;
    std::vector<std::shared_ptr<UIView>> spokes_;
};

}  // namespace orv
