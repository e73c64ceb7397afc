#pragma once
// The icons of the welcome tour. Each lives in two states: a thumb, a dot of 10 x 10 points,
// and full size, its picture at its natural size with its extras (captions, flashes, a
// counter). The base icon shrinks in 0.2 s and grows back in 0.4 s with a springy key-frame
// animation; its extras appear only once the growing has stopped and go at the start of the
// shrinking. A call that does not change the state does nothing.
//
// Thread-safety: main thread only; the earth icon's timer runs on the main run loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

namespace orv::app {

// WelComeViewDelegate (spelled so): what the tour window asks of every icon.
class WelComeViewDelegate {
public:
    virtual ~WelComeViewDelegate() = default;
    virtual bool isThumb() const = 0;
    virtual void setIsThumb(bool thumb) = 0;
    virtual orv::Size fullSize() const = 0;
    virtual void setFullSize(const orv::Size& size) = 0;
};

class WelcomeBaseIcon : public orv::UIView, public WelComeViewDelegate, public orv::CAAnimationDelegate {
    ORV_CLASS(WelcomeBaseIcon, orv::UIView)
public:
    // init: the picture "welcome_base1", no overlay.
    WelcomeBaseIcon();
    // initWithImage:andMaskImage:.
    WelcomeBaseIcon(std::shared_ptr<orv::UIImage> image, std::shared_ptr<orv::UIImage> maskImage);

    bool isThumb() const override { return isThumb_; }
    // 0.2 s to the thumb, 0.4 s to full size.
    void setIsThumb(bool thumb) override;
    virtual void setIsThumb(bool thumb, double duration);
    // The picture's natural size (the content view's).
    orv::Size fullSize() const override;
    void setFullSize(const orv::Size& size) override { fullSize_ = size; }
    // The growing has stopped (finished or not): the extras show.
    virtual void setIsThumbFinish() {}
    void animationDidStop(orv::CAAnimation& animation, bool finished) override;

    const std::shared_ptr<orv::UIView>& contentView() const { return contentView_; }
    const orv::Size& thumbScale() const { return thumbScale_; }
    const std::shared_ptr<orv::UIImageView>& maskView() const { return maskView_; }

protected:
    std::shared_ptr<orv::UIView> contentView_;
    orv::Size thumbScale_{1, 1};
    std::shared_ptr<orv::UIImageView> maskView_;

private:
    bool isThumb_ = false;
    orv::Size fullSize_;
};

class WelcomeEarthIcon : public WelcomeBaseIcon {
    ORV_CLASS(WelcomeEarthIcon, WelcomeBaseIcon)
public:
    WelcomeEarthIcon();
    ~WelcomeEarthIcon() override;
    void setIsThumbFinish() override;
    void setIsThumb(bool thumb, double duration) override;
    using WelcomeBaseIcon::setIsThumb;
    void startFlash();
    void stopFlash();
    void flash();
    void flashIndex(uint32_t n);
    static std::vector<orv::Point> flashPoints();
    void flashAtPoint(orv::Point p);
    static void flashView(const std::shared_ptr<orv::UIView>& view, double delay,
                          const std::shared_ptr<orv::UIView>& inView, orv::Point atPoint);
    void secondAnimationFinish() {}
    bool isFlashing() const { return flashTimer_ != 0; }
    const std::shared_ptr<orv::UIImageView>& leftImage() const { return leftImage_; }
    const std::shared_ptr<orv::UIImageView>& rightImage() const { return rightImage_; }

private:
    std::shared_ptr<orv::UIImageView> leftImage_, rightImage_, flashView_;
    orv::RunLoop::TimerId flashTimer_ = 0;
};

class WelcomeTextIcon : public WelcomeBaseIcon {
    ORV_CLASS(WelcomeTextIcon, WelcomeBaseIcon)
public:
    WelcomeTextIcon(std::shared_ptr<orv::UIImage> image, std::optional<std::string> title,
                    std::optional<std::string> subTitle, orv::Point point);
    void createView();
    void setIsThumb(bool thumb, double duration) override;
    using WelcomeBaseIcon::setIsThumb;
    void setIsThumbFinish() override;
    const std::shared_ptr<orv::UIView>& textView() const { return textView_; }
    const orv::Point& point() const { return point_; }

protected:
    std::optional<std::string> title_, subTitle_;
    orv::Point point_;
    std::shared_ptr<orv::UIView> textView_;
};

class WelcomePlayIcon : public WelcomeTextIcon {
    ORV_CLASS(WelcomePlayIcon, WelcomeTextIcon)
public:
    WelcomePlayIcon();
};
class WelcomeEatIcon : public WelcomeTextIcon {
    ORV_CLASS(WelcomeEatIcon, WelcomeTextIcon)
public:
    WelcomeEatIcon();
};
class WelcomeHotelIcon : public WelcomeTextIcon {
    ORV_CLASS(WelcomeHotelIcon, WelcomeTextIcon)
public:
    WelcomeHotelIcon();
};
class WelcomeDetailIcon : public WelcomeTextIcon {
    ORV_CLASS(WelcomeDetailIcon, WelcomeTextIcon)
public:
    WelcomeDetailIcon();
};

class WelcomeUserIcon : public WelcomeTextIcon {
    ORV_CLASS(WelcomeUserIcon, WelcomeTextIcon)
public:
    WelcomeUserIcon();
    static std::vector<std::shared_ptr<orv::UIImage>> imageArr();
    void setIsThumbFinish() override;
    void setIsThumb(bool thumb, double duration) override;
    using WelcomeBaseIcon::setIsThumb;
    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<orv::UIImageView> imageView_;
};

class WelcomeCoverIcon : public orv::UIView, public WelComeViewDelegate {
    ORV_CLASS(WelcomeCoverIcon, orv::UIView)
public:
    WelcomeCoverIcon();
    bool isThumb() const override { return isThumb_; }
    void setIsThumb(bool thumb) override;
    orv::Size fullSize() const override { return bounds().size; }
    void setFullSize(const orv::Size& size) override { fullSize_ = size; }
    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }

private:
    bool isThumb_ = false;
    std::shared_ptr<orv::UIImageView> imageView_;
    orv::Size fullSize_;
};

}  // namespace orv::app
