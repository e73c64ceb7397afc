/*
 * Builds icons that switch between a 10 x 10 dot and their full picture. The base icon scales a
 * content view down to the dot, and a state change animates only that view's transform and
 * overlay. When the growing animation stops, its delegate call leads to setIsThumbFinish, where
 * subclasses bring in captions, flashing marks or a number sequence; their setIsThumb overrides
 * fade these out on the way back. The cover icon shares only the interface and slides one copy of
 * its picture out from behind another.
 */
#include "app/WelcomeIcons.h"

#include <cstdlib>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/UILabel.h"

namespace orv::app {

namespace {

std::shared_ptr<orv::UIImage> named(const std::string& name) { return orv::UIImage::imageNamed(name); }

orv::CATransform3D scaleOf(const orv::Size& s) { return orv::CATransform3DMakeScale(s.width, s.height, 1); }



}  // namespace

// ---- WelcomeBaseIcon ---------------------------------------------------------------------------

WelcomeBaseIcon::WelcomeBaseIcon() : WelcomeBaseIcon(named("welcome_base1"), nullptr) {}

// The icon's own frame stays 10 x 10 in both states. The content view has the picture's natural
// size and is centred on the dot, so the picture grows evenly to all sides and reaches beyond the
// frame.
WelcomeBaseIcon::WelcomeBaseIcon(std::shared_ptr<orv::UIImage> image, std::shared_ptr<orv::UIImage> maskImage)
    : orv::UIView(orv::makeRect(0, 0, 10, 10)) {
    const orv::Size size = image ? image->size() : orv::Size{10, 10};
    contentView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, size.width, size.height));
    contentView_->addSubview(std::make_shared<orv::UIImageView>(image));
    addSubview(contentView_);
    contentView_->setCenter(orv::Point{5, 5});
    // A picture 140 wide and 100 high gets 10 / 140 = 0.071 by 10 / 100 = 0.1, so the dot is
    // square whatever the proportions. A zero side keeps scale 1 instead of dividing by zero.
    thumbScale_ = orv::Size{size.width > 0 ? 10 / size.width : 1, size.height > 0 ? 10 / size.height : 1};
    contentView_->layer()->setTransform(scaleOf(thumbScale_));
    // isThumb_ starts false, so this runs the shrinking once. Inside a constructor the virtual
    // call stays in this class, so the overrides are not reached before the subclasses' views
    // exist.
    setIsThumb(true);
    if (maskImage) {
        maskView_ = std::make_shared<orv::UIImageView>(contentView_->bounds());
        maskView_->setImage(std::move(maskImage));
        maskView_->setAlpha(1);
        contentView_->addSubview(maskView_);
    }
}

orv::Size WelcomeBaseIcon::fullSize() const {
    ORV_DCHECK_MAIN_THREAD();
    return contentView_->bounds().size;
}

void WelcomeBaseIcon::setIsThumb(bool thumb) {
    ORV_DCHECK_MAIN_THREAD();
    setIsThumb(thumb, thumb ? 0.2 : 0.4);
}

void WelcomeBaseIcon::setIsThumb(bool thumb, double d) {
    ORV_DCHECK_MAIN_THREAD();
    // Scrolling repeats this call with the same value; without the return each call would restart
    // the animation.
    if (thumb == isThumb_) return;
    isThumb_ = thumb;
    auto& layer = *contentView_->layer();
    if (thumb) {
        auto hide = orv::CAKeyframeAnimation::animationWithKeyPath("transform");
        // The keyframes lead from full size to the dot, and the layer's own transform is set to
        // the dot as well. When the animation is removed, the layer therefore does not jump back.
        hide->setValues({orv::CATransform3DIdentity, scaleOf(thumbScale_)});
        hide->setDuration(d);
        hide->setFillMode(orv::kCAFillModeBackwards);
        hide->setRemovedOnCompletion(true);
        layer.addAnimation(hide, "hideIt");
        layer.setTransform(scaleOf(thumbScale_));
        // The overlay returns in the last fifth of the shrinking: for 0.2 s it waits 0.16 s, then
        // fades in over 0.04 s.
        if (maskView_)
            orv::UIView::animateWithDuration(d / 5, 4 * d / 5, orv::UIViewAnimationOptionCurveLinear,
                                             [&] { maskView_->setAlpha(1); });
        return;
    }
    layer.setTransform(orv::CATransform3DIdentity);
    auto show = orv::CAKeyframeAnimation::animationWithKeyPath("transform");
    show->setValues({scaleOf(thumbScale_), orv::CATransform3DMakeScale(1, 1, 1), orv::CATransform3DMakeScale(1.15, 0.85, 1),
                     orv::CATransform3DMakeScale(0.9, 1.1, 1), orv::CATransform3DMakeScale(1.15, 0.97, 1),
                     orv::CATransform3DMakeScale(0.975, 1.025, 1), orv::CATransform3DMakeScale(1, 1, 1)});
    show->setDuration(d);
    show->setFillMode(orv::kCAFillModeForwards);
    show->setRemovedOnCompletion(true);
    // Only the growing gets a delegate, so a shrinking never leads to setIsThumbFinish.
    // shared_from_this needs an icon already held by a shared_ptr, so a constructor cannot grow
    // its icon.
    show->setDelegate(std::dynamic_pointer_cast<orv::CAAnimationDelegate>(shared_from_this()));
    layer.addAnimation(show, "showIt");
    if (maskView_)
        orv::UIView::animateWithDuration(d / 5, 0, orv::UIViewAnimationOptionCurveLinear, [&] { maskView_->setAlpha(0); });
}

void WelcomeBaseIcon::animationDidStop(orv::CAAnimation& animation, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // The animation holds its delegate; let it go now that it has stopped.
    animation.setDelegate(nullptr);
    setIsThumbFinish();
}

// ---- WelcomeEarthIcon --------------------------------------------------------------------------

WelcomeEarthIcon::WelcomeEarthIcon() : WelcomeBaseIcon(named("welcome_earth"), named("welcome_base2")) {
    leftImage_ = std::make_shared<orv::UIImageView>(named("welcome_text1"));
    leftImage_->setAlpha(0);
    rightImage_ = std::make_shared<orv::UIImageView>(named("welcome_text2"));
    rightImage_->setAlpha(0);
    contentView_->addSubview(leftImage_);
    contentView_->addSubview(rightImage_);
}

// The timer's callback holds the icon only weakly, so the icon can die while flashing; without
// this the timer would go on firing for nothing.
WelcomeEarthIcon::~WelcomeEarthIcon() { stopFlash(); }

void WelcomeEarthIcon::setIsThumbFinish() {
    ORV_DCHECK_MAIN_THREAD();
    // The texts are placed in the content view's coordinates and slide 5 points inwards on each
    // axis. The right one starts 0.1 s later, so both have arrived after 0.3 s.
    leftImage_->setCenter(orv::Point{-5, -5});
    rightImage_->setCenter(orv::Point{145, 145});
    orv::UIView::animateWithDuration(0.2, [&] {
        leftImage_->setAlpha(1);
        leftImage_->setCenter(orv::Point{0, 0});
    });
    std::weak_ptr<WelcomeEarthIcon> weak = std::static_pointer_cast<WelcomeEarthIcon>(shared_from_this());
    orv::UIView::animateWithDuration(0.2, 0.1, orv::UIViewAnimationOptionCurveEaseOut, [&] {
        rightImage_->setAlpha(1);
        rightImage_->setCenter(orv::Point{140, 140});
    }, [weak](bool) {
        if (auto self = weak.lock()) self->secondAnimationFinish();
    });
    startFlash();
}

void WelcomeEarthIcon::setIsThumb(bool thumb, double d) {
    ORV_DCHECK_MAIN_THREAD();
    // Read before the base call, which stores the new state; afterwards the two would be equal and
    // the flashing would not be stopped.
    const bool changed = thumb != isThumb();
    WelcomeBaseIcon::setIsThumb(thumb, d);
    if (changed && thumb) {
        orv::UIView::animateWithDuration(d, [&] {
            leftImage_->setAlpha(0);
            rightImage_->setAlpha(0);
        });
        stopFlash();
    }
}

void WelcomeEarthIcon::startFlash() {
    ORV_DCHECK_MAIN_THREAD();
    // An id of 0 means no timer. A second timer would overwrite the first one's id, which could
    // then no longer be cancelled.
    if (flashTimer_) return;
    std::weak_ptr<WelcomeEarthIcon> weak = std::static_pointer_cast<WelcomeEarthIcon>(shared_from_this());
    flashTimer_ = orv::RunLoop::main().scheduleRepeating(0.15, [weak] {
        if (auto self = weak.lock()) self->flash();
    }, this);
}

void WelcomeEarthIcon::stopFlash() {
    ORV_DCHECK_MAIN_THREAD();
    if (flashTimer_) orv::RunLoop::main().cancel(flashTimer_);
    flashTimer_ = 0;
}

void WelcomeEarthIcon::flash() {
    ORV_DCHECK_MAIN_THREAD();
    flashIndex(static_cast<uint32_t>(std::rand()));
}

void WelcomeEarthIcon::flashIndex(uint32_t n) {
    ORV_DCHECK_MAIN_THREAD();
    const auto points = flashPoints();
    // Any n wraps over the ten points: 23 % 10 = 3 picks (77, 63). The list must not be empty, or
    // the remainder would divide by zero.
    flashAtPoint(points[n % points.size()]);
}

std::vector<orv::Point> WelcomeEarthIcon::flashPoints() {
    return {{30, 40}, {23, 76}, {47, 52}, {77, 63}, {83, 46}, {104, 39}, {97, 63}, {115, 106}, {106, 89}, {73, 27}};
}

// One flash is three pictures on the same point, started 0.2 s apart. Each takes 0.45 s to appear
// and 0.45 s to go, so the last ends after 0.4 + 0.9 = 1.3 s, and flashes begun every 0.15 s
// overlap.
void WelcomeEarthIcon::flashAtPoint(orv::Point p) {
    ORV_DCHECK_MAIN_THREAD();
    const char* names[] = {"welcome_focus1", "welcome_focus2", "welcome_focus3"};
    const double delays[] = {0, 0.2, 0.4};
    for (int i = 0; i < 3; ++i) flashView(std::make_shared<orv::UIImageView>(named(names[i])), delays[i], contentView_, p);
}

// Each step starts in the completion of the one before: appear, fade, remove. Without the removal
// marks would pile up, three every 0.15 s or 20 a second.
void WelcomeEarthIcon::flashView(const std::shared_ptr<orv::UIView>& view, double delay,
                                 const std::shared_ptr<orv::UIView>& inView, orv::Point at) {
    view->setAlpha(0);
    view->setCenter(at);
    inView->addSubview(view);
    // The container holds the mark; the blocks only reach it while it is there.
    std::weak_ptr<orv::UIView> weak = view;
    orv::UIView::animateWithDuration(0.45, delay, 0, [&] { view->setAlpha(1); }, [weak](bool) {
        auto mark = weak.lock();
        if (!mark) return;
        orv::UIView::animateWithDuration(0.45, [&] { mark->setAlpha(0); }, [weak](bool) {
            if (auto m = weak.lock()) m->removeFromSuperview();
        });
    });
}

// ---- WelcomeTextIcon ---------------------------------------------------------------------------

WelcomeTextIcon::WelcomeTextIcon(std::shared_ptr<orv::UIImage> image, std::optional<std::string> title,
                                 std::optional<std::string> subTitle, orv::Point point)
    : WelcomeBaseIcon(std::move(image), named("welcome_base2")),
      title_(std::move(title)),
      subTitle_(std::move(subTitle)),
      point_(point) {
    createView();
}

void WelcomeTextIcon::createView() {
    ORV_DCHECK_MAIN_THREAD();
    textView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 120, 0));
    // The text is aligned towards the picture: a caption on its right (x > 0) is left-aligned, one
    // on its left right-aligned, and one above or below centred.
    const orv::NSTextAlignment alignment = point_.x > 0   ? orv::NSTextAlignment::Left
                                           : point_.x < 0 ? orv::NSTextAlignment::Right
                                                          : orv::NSTextAlignment::Center;
    auto label = [&](const std::string& text, double size, uint32_t rgb, double y) {
        auto l = std::make_shared<orv::UILabel>();
        l->setBackgroundColor(orv::UIColor::whiteColor());
        l->setText(text);
        l->setNumberOfLines(0);
        l->setFont(orv::UIFont::systemFontOfSize(size));
        l->setTextColor(orv::UIColor::colorWithRGB(rgb));
        l->setTextAlignment(alignment);
        const orv::Size fit = l->sizeThatFits(orv::Size{120, 1e6});
        l->setFrame(orv::makeRect(0, y, 120, fit.height));
        textView_->addSubview(l);
        return fit.height;
    };
    double height = 0;
    if (title_ && !title_->empty()) height = label(*title_, 17, 0x606060, 0);
    // The second text sits 5 points under the title, and the gap counts in the height: a title 20
    // high and a text 30 high put the text at 25 and give 20 + 30 + 5 = 55. Without a title it
    // starts at 0 with no gap.
    if (subTitle_ && !subTitle_->empty()) height += label(*subTitle_, 12, 0xA4A3A3, height > 0 ? height + 5 : 0) + (height > 0 ? 5 : 0);
    textView_->setFrame(orv::makeRect(0, 0, 120, height));
    contentView_->addSubview(textView_);
    textView_->setAlpha(0);
}

void WelcomeTextIcon::setIsThumb(bool thumb, double d) {
    ORV_DCHECK_MAIN_THREAD();
    WelcomeBaseIcon::setIsThumb(thumb, d);
    if (thumb && textView_) orv::UIView::animateWithDuration(d, [&] { textView_->setAlpha(0); });
}

void WelcomeTextIcon::setIsThumbFinish() {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Size c = contentView_->bounds().size, t = textView_->bounds().size;
    const orv::Point middle{c.width / 2, c.height / 2};
    // The sign of p picks the side and its size is the gap. For a caption 120 wide and a picture
    // 100 wide, p = 8 gives the centre 8 + 60 + 100 = 168, so the caption begins at 108; p = -8
    // gives -68, so it ends at -8. Zero centres it on the picture.
    auto target = [](double p, double text, double content, double mid) {
        if (p < 0) return p - text / 2;
        if (p > 0) return p + text / 2 + content;
        return mid;
    };
    auto start = [](double p, double at) { return p < 0 ? at - 5 : p > 0 ? at + 5 : at; };
    const orv::Point to{target(point_.x, t.width, c.width, middle.x), target(point_.y, t.height, c.height, middle.y)};
    textView_->setCenter(orv::Point{start(point_.x, to.x), start(point_.y, to.y)});
    textView_->setAlpha(0);
    orv::UIView::animateWithDuration(0.3, [&] {
        textView_->setCenter(to);
        textView_->setAlpha(1);
    });
}

WelcomePlayIcon::WelcomePlayIcon()
    : WelcomeTextIcon(named("welcome_play"), "玩什么?", "必游 亮点 特别推荐\n该知道的都能知道", orv::Point{8, 0}) {}
WelcomeEatIcon::WelcomeEatIcon()
    : WelcomeTextIcon(named("welcome_eat"), "吃什么?", "美食 小吃 推荐餐厅\n想尝到的都得尝到", orv::Point{-8, 0}) {}
WelcomeHotelIcon::WelcomeHotelIcon()
    : WelcomeTextIcon(named("welcome_hotel"), "住哪里?", "酒店 青旅 当地民宿\n能体验的都要体验", orv::Point{8, 0}) {}
WelcomeDetailIcon::WelcomeDetailIcon()
    : WelcomeTextIcon(named("welcome_detail"), "更多实用贴士", std::nullopt, orv::Point{0, 8}) {}

// ---- WelcomeUserIcon ---------------------------------------------------------------------------

WelcomeUserIcon::WelcomeUserIcon()
    : WelcomeTextIcon(named("welcome_user"), std::nullopt, "旅行家的分享", orv::Point{0, 35}) {
    auto images = imageArr();
    // The still picture is the last frame, so the counter rests there once its single run is over.
    // Calling back() on an empty list would be undefined, hence the null.
    imageView_ = std::make_shared<orv::UIImageView>(images.empty() ? nullptr : images.back());
    imageView_->setAnimationImages(images);
    // The second is shared by the frames found: with all 40, each shows for 25 ms.
    imageView_->setAnimationDuration(1.0);
    imageView_->setAnimationRepeatCount(1);
    imageView_->setAlpha(0);
    imageView_->setBackgroundColor(orv::UIColor::whiteColor());
    contentView_->addSubview(imageView_);
    const orv::Size c = contentView_->bounds().size;
    // The counter's centre lies 19 points below the picture, within the 35 points the caption's
    // offset leaves free.
    imageView_->setCenter(orv::Point{c.width / 2, c.height + 19});
}

std::vector<std::shared_ptr<orv::UIImage>> WelcomeUserIcon::imageArr() {
    std::vector<std::shared_ptr<orv::UIImage>> images;
    for (int i = 1; i <= 40; ++i)
        if (auto image = named("welcome_num_" + std::to_string(i))) images.push_back(image);
    return images;
}

void WelcomeUserIcon::setIsThumbFinish() {
    ORV_DCHECK_MAIN_THREAD();
    WelcomeTextIcon::setIsThumbFinish();
    imageView_->setAlpha(1);
    imageView_->startAnimating();
}

void WelcomeUserIcon::setIsThumb(bool thumb, double d) {
    ORV_DCHECK_MAIN_THREAD();
    WelcomeTextIcon::setIsThumb(thumb, d);
    if (thumb && imageView_) {
        imageView_->stopAnimating();
        orv::UIView::animateWithDuration(d, [&] { imageView_->setAlpha(0); });
    }
}

// ---- WelcomeCoverIcon --------------------------------------------------------------------------

WelcomeCoverIcon::WelcomeCoverIcon() {
    auto picture = named("welcome_cover");
    const orv::Size size = picture ? picture->size() : orv::Size{};
    setFrame(orv::makeRect(0, 0, size.width, size.height));
    imageView_ = std::make_shared<orv::UIImageView>(bounds());
    imageView_->setImage(picture);
    addSubview(imageView_);
    auto front = std::make_shared<orv::UIImageView>(bounds());
    front->setImage(picture);
    addSubview(front);
    setIsThumb(true);
}

// The thumb here is the closed pair of pictures, not a dot. Leaving it moves the rear copy 12
// points right and 2 up and turns it by 0.1256637 rad, about 7.2 degrees, while the front copy and
// the icon's frame stay put.
void WelcomeCoverIcon::setIsThumb(bool thumb) {
    ORV_DCHECK_MAIN_THREAD();
    if (thumb == isThumb_) return;
    isThumb_ = thumb;
    const orv::Point c{bounds().size.width / 2, bounds().size.height / 2};
    orv::UIView::animateWithDuration(0.5, 0, orv::UIViewAnimationOptionCurveEaseInOut, [&] {
        if (thumb) {
            imageView_->setCenter(c);
            imageView_->setTransform(orv::AffineTransform::identity());
        } else {
            imageView_->setCenter(orv::Point{c.x + 12, c.y - 2});
            imageView_->setTransform(orv::AffineTransform::makeRotation(0.1256637));
        }
    });
}

}  // namespace orv::app
