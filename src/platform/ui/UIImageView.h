#pragma once
// A view that shows an image (or, while animating, cycles through a list of images on the run
// loop's clock). It takes no touches unless told to.
// Thread-safety: main thread only.
#include <memory>
#include <vector>

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace orv {

class UIImageView : public UIView {
    ORV_CLASS(UIImageView, UIView)
public:
    UIImageView();
    explicit UIImageView(const Rect& frame);
    // Sized to the image.
    explicit UIImageView(std::shared_ptr<UIImage> image);
    ~UIImageView() override;

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<UIImage> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    // The image shown now: the current animation frame, the highlighted image, or the image.
    std::shared_ptr<UIImage> displayedImage() const;
    // On: the image is the view's pattern, repeated at its own size from the top left across
    // the bounds (the content mode is not used), as a separator line or a shadow band wants
    // it. Off (the default): the content mode places it.
    bool imageRepeats() const { return imageRepeats_; }
    void setImageRepeats(bool on) { imageRepeats_ = on; }

    const std::vector<std::shared_ptr<UIImage>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<UIImage>> images);
    // 0: 1/30 s per image.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    // 0: for ever.
    int32_t animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int32_t n) { animationRepeatCount_ = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Index of the animation frame shown (0 when not animating).
    size_t animationFrame() const { return frame_; }

    // The image's size (zero without one).
    Size sizeThatFits(const Size& size) const override;

private:
    void tick();
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> highlightedImage_;
    bool highlighted_ = false;
    bool imageRepeats_ = false;
    std::vector<std::shared_ptr<UIImage>> animationImages_;
    double animationDuration_ = 0;
    int32_t animationRepeatCount_ = 0;
    bool animating_ = false;
    size_t frame_ = 0;
    int64_t ticks_ = 0;
    RunLoop::TimerId timer_ = 0;
};

}  // namespace orv
