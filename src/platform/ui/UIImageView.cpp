/*
 * Chooses which image a view shows and steps through animation frames with a repeating timer on
 * the main run loop. startAnimating fixes the interval and schedules tick, which advances the
 * frame and asks for a redraw until the repeat count is reached or stopAnimating cancels the
 * timer. The image list must be set before starting, since an empty list makes the start do
 * nothing.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImageView.h"

namespace orv {

UIImageView::UIImageView() { setUserInteractionEnabled(false); }

UIImageView::UIImageView(const Rect& frame) : UIView(frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(std::shared_ptr<UIImage> image) : UIImageView() {
    if (image) setFrame(Rect{{0, 0}, image->size()});
    image_ = std::move(image);
}

UIImageView::~UIImageView() {
    if (timer_) RunLoop::main().cancel(timer_);
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIImageView::displayedImage() const {
    ORV_DCHECK_MAIN_THREAD();
    // The list can be replaced by a shorter one between ticks, so the remainder keeps the index in
    // range.
    if (animating_ && !animationImages_.empty()) return animationImages_[frame_ % animationImages_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

void UIImageView::setAnimationImages(std::vector<std::shared_ptr<UIImage>> images) {
    ORV_DCHECK_MAIN_THREAD();
    animationImages_ = std::move(images);
    if (animationImages_.empty()) stopAnimating();
}

void UIImageView::startAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    if (animating_ || animationImages_.empty()) return;
    animating_ = true;
    frame_ = 0;
    ticks_ = 0;
    // Ten images over 1 second give 0.1 seconds each. This is worked out only here, so a new
    // duration or list takes effect on the interval at the next start.
    double perImage = animationDuration_ > 0 ? animationDuration_ / animationImages_.size() : 1.0 / 30;
    // A weak reference keeps the timer from holding the view alive.
    std::weak_ptr<Object> weak = weak_from_this();
    timer_ = RunLoop::main().scheduleRepeating(perImage, [weak] {
        if (auto self = weak.lock()) static_cast<UIImageView*>(self.get())->tick();
    }, this);
}

void UIImageView::tick() {
    if (animationImages_.empty()) return stopAnimating();
    ++ticks_;
    const auto n = static_cast<int64_t>(animationImages_.size());
    // Four images repeated twice stop on the eighth tick, once the last image has had its full
    // interval.
    if (animationRepeatCount_ > 0 && ticks_ >= n * animationRepeatCount_) return stopAnimating();
    frame_ = static_cast<size_t>(ticks_ % n);
    setNeedsDisplay();
}

// May be called when nothing runs; displayedImage then falls back to the highlighted or plain
// image.
void UIImageView::stopAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
    animating_ = false;
    frame_ = 0;
}

// Ignores both the offered size and any running animation, so the view does not resize from frame
// to frame.
Size UIImageView::sizeThatFits(const Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    auto img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    return img ? img->size() : Size{};
}

}  // namespace orv
