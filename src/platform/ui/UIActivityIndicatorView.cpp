/*
 * Draws a spinner from plain subviews that are made once in the constructor and kept. Starting and
 * stopping touch only a flag and the hidden state, while layoutSubviews works out each spoke's
 * size, place and turn from the current bounds, so a resize needs no new views.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"

#include <cmath>

namespace orv {

namespace {
constexpr int kSpokes = 8;
double sideOf(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(makeRect(0, 0, sideOf(style), sideOf(style))),
      style_(style),
      color_(style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor()) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    // Alpha falls from 1 for spoke 0 to 0.3 for spoke 7. It is kept apart from the colour, so
    // setColor does not disturb the fade.
    for (int i = 0; i < kSpokes; ++i) {
        auto spoke = std::make_shared<UIView>();
        spoke->setBackgroundColor(color_);
        // The spoke at the top is the brightest; the others fade round the circle.
        spoke->setAlpha(1 - i * 0.1);
        spokes_.push_back(spoke);
        addSubview(spoke);
    }
    setHidden(true);
    setNeedsLayout();
}

void UIActivityIndicatorView::startAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    hidesWhenStopped_ = on;
    // While animating, only the flag changes and the next stopAnimating acts on it; while stopped,
    // the view hides or shows at once.
    if (!animating_) setHidden(on);
}

void UIActivityIndicatorView::setColor(const UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    color_ = color;
    for (const auto& spoke : spokes_) spoke->setBackgroundColor(color);
}

Size UIActivityIndicatorView::sizeThatFits(const Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    return Size{sideOf(style_), sideOf(style_)};
}

void UIActivityIndicatorView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const double side = std::min(bounds().size.width, bounds().size.height);
    const double length = side * 0.28, width = std::max(1.5, side * 0.09);
    const Point c{bounds().size.width / 2, bounds().size.height / 2};
    for (int i = 0; i < kSpokes; ++i) {
        const double angle = i * 2 * M_PI / kSpokes;
        const auto& spoke = spokes_[static_cast<size_t>(i)];
        spoke->setTransform(AffineTransform::identity());
        spoke->setBounds(makeRect(0, 0, width, length));
        spoke->layer()->setCornerRadius(width / 2);
        // Puts each spoke's outer end at the edge of the circle: for a side of 20 the length is
        // 5.6 and r is 10 - 2.8 = 7.2, so a spoke runs from 4.4 to 10 from the centre.
        const double r = side / 2 - length / 2;
        // Angles run clockwise from the top, as y grows downwards: spoke 2, a quarter turn round,
        // lands at (c.x + r, c.y).
        spoke->setCenter(Point{c.x + r * std::sin(angle), c.y - r * std::cos(angle)});
        spoke->setTransform(AffineTransform::makeRotation(angle));
    }
}

}  // namespace orv
