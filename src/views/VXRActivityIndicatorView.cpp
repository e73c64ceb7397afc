/*
 * Shows four small squares whose alphas rotate with a repeating timer. Construction builds and
 * colours the squares but starts nothing; entering a window or startAnimating does that. Two flags
 * keep apart what is wanted (setAnimating_) and what is running (isAnimating_), so leaving a
 * window can stop the timer without losing the wish. Each tick moves the index on and spreads the
 * alphas again from there.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::views {

namespace {
constexpr double kTickSeconds = 0.4;
constexpr double kSquare = 5;
constexpr double kSide = 12;
constexpr uint32_t kIndicatorAccentRGB = 0xF39C11;
}  // namespace

VXRActivityIndicatorView::VXRActivityIndicatorView(const orv::Rect& frame) : orv::UIView(frame) {
    _indicatorInitialize();
}

VXRActivityIndicatorView::~VXRActivityIndicatorView() {
    // The run loop would otherwise keep firing this timer after the view is gone, each time
    // finding a dead weak reference.
    if (timer_) orv::RunLoop::main().cancel(timer_);
}

std::shared_ptr<VXRActivityIndicatorView> VXRActivityIndicatorView::defaultActivityIndicatorView() {
    return std::make_shared<VXRActivityIndicatorView>(orv::makeRect(0, 0, kSide, kSide));
}

void VXRActivityIndicatorView::_indicatorInitialize() {
    setAnimating_ = true;
    isAnimating_ = false;
    animatingTickIndex_ = 0;
    hidesWhenStopped_ = true;
    setBackgroundColor(orv::UIColor::clearColor());
    setUserInteractionEnabled(false);
    // Clockwise from the left top; 7 is the 5-point square plus a gap of 2, and 7 + 5 fills the
    // side of 12. The order matters, because the ticks walk the array by index.
    const orv::Point origins[] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    float alpha = 1;
    for (const orv::Point& at : origins) {
        auto square = std::make_shared<orv::UIView>(orv::makeRect(at.x, at.y, kSquare, kSquare));
        square->setAlpha(alpha);
        alpha -= 0.25f;
        indicatorViewsArray_.push_back(square);
        addSubview(square);
    }
    // 1 / 4 = 0.25, the step between neighbouring alphas. It must be set before
    // _restAnimationInitialStatus below, which uses it.
    alphaFactor_ = 1.0f / static_cast<float>(indicatorViewsArray_.size());
    // Unlike any other colour, so that setColor takes the accent below.
    color_ = orv::UIColor::clearColor();
    setColor(orv::UIColor::colorWithRGB(kIndicatorAccentRGB, 1));
    _restAnimationInitialStatus();
}

orv::Size VXRActivityIndicatorView::sizeThatFits(const orv::Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    return orv::Size{kSide, kSide};
}

void VXRActivityIndicatorView::_restAnimationInitialStatus() {
    animatingTickIndex_ = 0;
    for (size_t i = 0; i < indicatorViewsArray_.size(); ++i)
        indicatorViewsArray_[i]->setAlpha(1 - static_cast<double>(i) * alphaFactor_);
}

void VXRActivityIndicatorView::setColor(const orv::UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    if (color == color_) return;
    color_ = color;
    for (const auto& square : indicatorViewsArray_) square->setBackgroundColor(color);
}

void VXRActivityIndicatorView::willMoveToWindow(orv::UIView* newWindow) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::willMoveToWindow(newWindow);
    if (newWindow) {
        if (setAnimating_) _startTimer();
    } else {
        // setAnimating_ is left alone here, unlike in stopAnimating, so that the next window
        // starts the timer again.
        _stopTimer();
    }
}

void VXRActivityIndicatorView::startAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    setAnimating_ = true;
    _startTimer();
}

void VXRActivityIndicatorView::stopAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    setAnimating_ = false;
    _stopTimer();
}

void VXRActivityIndicatorView::_startTimer() {
    // A second timer would overwrite the id of the first, which could then no longer be cancelled.
    if (isAnimating_) return;
    setHidden(false);
    isAnimating_ = true;
    // The timer holds the view only weakly and so does not keep it alive. Ticks reach the view
    // only if a shared_ptr owns it.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    timer_ = orv::RunLoop::main().scheduleRepeating(kTickSeconds, [weak] {
        if (auto self = weak.lock()) static_cast<VXRActivityIndicatorView*>(self.get())->_animatingTick();
    }, this);
}

void VXRActivityIndicatorView::_stopTimer() {
    // With no timer running this returns before the hiding below, so stopping an indicator that is
    // already at rest leaves its visibility as it is.
    if (!isAnimating_) return;
    isAnimating_ = false;
    if (timer_) orv::RunLoop::main().cancel(timer_);
    timer_ = 0;
    _restAnimationInitialStatus();
    if (hidesWhenStopped_) setHidden(true);
}

void VXRActivityIndicatorView::_animatingTick() {
    ORV_DCHECK_MAIN_THREAD();
    const auto count = static_cast<uint32_t>(indicatorViewsArray_.size());
    if (count == 0) return;
    // Runs 0, 1, 2, 3 and back to 0.
    animatingTickIndex_ = (animatingTickIndex_ + 1) % count;
    _updateAnimatingStatus();
}

void VXRActivityIndicatorView::_updateAnimatingStatus() {
    const size_t count = indicatorViewsArray_.size();
    // The fade of 0.2 s ends within the 0.4 s between ticks, so each step settles before the next
    // begins.
    orv::UIView::animateWithDuration(0.2, [&] {
        // At index 1, squares 1, 2, 3 and 0 get 1, 0.75, 0.5 and 0.25: the brightest place has
        // moved from the left top to the right top.
        for (size_t k = 0; k < count; ++k)
            indicatorViewsArray_[(animatingTickIndex_ + k) % count]->setAlpha(1 - static_cast<double>(k) * alphaFactor_);
    });
}

}  // namespace orv::views
