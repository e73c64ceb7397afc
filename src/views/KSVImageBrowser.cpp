/*
 * Shows one image over a black backdrop, flying out from a rectangle and back, with double-tap
 * zoom and a two-finger pinch, turn and drag. At rest the image view is a child of the scroll
 * view; to change its scale, removeImageView lifts it into the browser's own coordinates,
 * setTransFormView works out centre and transform, and addImageView puts it back. curScale_ holds
 * the scale the last gesture settled on and is the base for the next. The gestures exist only on a
 * browser built by make(), and showInRect switches them on once its animation ends.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/KSVImageBrowser.h"

#include <algorithm>
#include <cmath>

namespace orv::views {

namespace {

double distanceBetween(orv::Point a, orv::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

orv::Point middleOf(const orv::Rect& r) { return orv::Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

}  // namespace

KSVImageBrowser::KSVImageBrowser(const orv::Rect& frame, std::shared_ptr<orv::UIImage> image) : orv::UIView(frame) {
    const orv::Rect b = bounds();
    setBackgroundColor(orv::UIColor::clearColor());
    bgView_ = std::make_shared<orv::UIView>(b);
    bgView_->setBackgroundColor(orv::UIColor::blackColor());
    bgView_->setAlpha(0);
    bgView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    addSubview(bgView_);

    scrollView_ = std::make_shared<orv::UIScrollView>(b);
    addSubview(scrollView_);
    imageView_ = std::make_shared<orv::UIImageView>(image);
    imageView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin |
                                    orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleBottomMargin);
    scrollView_->addSubview(imageView_);

    autoSetScaleWithImageSize(image ? image->size() : orv::Size{}, b.size);

    // The same lift, transform and return as a zoom, without animation. Zero station and point put
    // the scaled image's top-left corner at the origin, then checkSuperSize centres it: a 400 x
    // 300 image in 320 x 480 has scale 0.8 and its centre moves from (160, 120) to (160, 240).
    removeImageView();
    orv::Point center;
    orv::AffineTransform transform;
    setTransFormView(*imageView_, orv::Point{}, orv::Point{}, 0, curScale_, &center, &transform);
    center = checkSuperSize(b.size, imageView_->bounds().size, curScale_, center);
    imageView_->setTransform(transform);
    imageView_->setCenter(center);
    addImageView();

    scrollView_->setAlpha(0);
    scrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
}

KSVImageBrowser::~KSVImageBrowser() { orv::RunLoop::main().cancelTarget(this); }

std::shared_ptr<KSVImageBrowser> KSVImageBrowser::make(const orv::Rect& frame, std::shared_ptr<orv::UIImage> image) {
    // The recognisers are added here and not in the constructor because their targets take the
    // shared pointer, which does not exist until construction is over.
    auto browser = std::make_shared<KSVImageBrowser>(frame, std::move(image));
    auto& b = *browser;
    b.twoFingerGest_ = std::make_shared<orv::UILongPressGestureRecognizer>();
    b.twoFingerGest_->setMinimumPressDuration(0.001);
    b.twoFingerGest_->setNumberOfTouchesRequired(2);
    b.twoFingerGest_->addTarget(browser, &KSVImageBrowser::twoFingerGest);
    orv::addGestureRecognizer(b, b.twoFingerGest_);
    b.doubleTapGest_ = std::make_shared<orv::UITapGestureRecognizer>();
    b.doubleTapGest_->setNumberOfTapsRequired(2);
    b.doubleTapGest_->addTarget(browser, &KSVImageBrowser::doubleTapGest);
    orv::addGestureRecognizer(b, b.doubleTapGest_);
    b.tapGest_ = std::make_shared<orv::UITapGestureRecognizer>();
    b.tapGest_->addTarget(browser, &KSVImageBrowser::tapGest);
    orv::addGestureRecognizer(b, b.tapGest_);
    b.setGestEnable(false);
    return browser;
}

void KSVImageBrowser::setGestEnable(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    for (const auto& g : orv::gestureRecognizers(*this)) g->setEnabled(on);
}

void KSVImageBrowser::autoSetScaleWithImageSize(const orv::Size& image, const orv::Size& frame) {
    ORV_DCHECK_MAIN_THREAD();
    if (!(image.width > 0) || !(image.height > 0) || !(frame.width > 0) || !(frame.height > 0)) {
        // Nothing to fit (a missing or empty image): the natural size, which a tap closes.
        curScale_ = minScale_ = maxScale_ = fullViewScale_ = fullViewScale2_ = 1;
        return;
    }
    // A 1000 x 500 image in 320 x 480 gives fit 0.32 and fill 0.96, so its scale may settle from
    // 0.32 to 1. A 100 x 100 image fits at 3.2 and may settle from 1 to 3.2.
    const double sx = frame.width / image.width, sy = frame.height / image.height;
    const double fit = std::min(sx, sy), fill = std::max(sx, sy);
    curScale_ = fit;
    if (image.width <= frame.width && image.height <= frame.height) {
        minScale_ = 1;
        fullViewScale_ = fullViewScale2_ = maxScale_ = fit;
    } else {
        minScale_ = fit;
        fullViewScale_ = fit;
        fullViewScale2_ = fill;
        maxScale_ = std::max(fill, 1.0);
    }
}

// Finds the centre that puts point s of the view, given in its own unscaled coordinates, on p
// after turning and scaling. The vector from s to the middle is held as a length and an angle from
// the y axis, hence sin for x and cos for y. For a 100 x 100 view, s = (50, 20), p = (160, 240),
// scale 2 and no turn, the centre is (160, 300).
void KSVImageBrowser::setTransFormView(const orv::UIView& view, orv::Point s, orv::Point p, double angle,
                                       double scale, orv::Point* outCenter, orv::AffineTransform* outTransform) {
    const orv::AffineTransform t = orv::affineTransformScale(orv::AffineTransform::makeRotation(angle), scale, scale);
    const orv::Size size = view.bounds().size;
    const double dx = size.width / 2 - s.x, dy = size.height / 2 - s.y;
    const double r = std::hypot(dx, dy);
    const double phi = std::atan2(dx, dy);
    if (outTransform) *outTransform = t;
    if (outCenter) *outCenter = orv::Point{p.x + r * scale * std::sin(phi - angle), p.y + r * scale * std::cos(phi - angle)};
}

// On each axis an image smaller than the frame is centred, and a larger one is held so that no gap
// opens at either edge. With frame 320 and scaled image 960 the centre stays within -160 to 480,
// so 600 becomes 480.
orv::Point KSVImageBrowser::checkSuperSize(orv::Size superSize, orv::Size imageSize, double k, orv::Point c) {
    auto clamp = [](double value, double outer, double inner) {
        if (inner < outer) return outer / 2;
        const double half = inner / 2;
        return std::max(std::min(value, half), outer - half);
    };
    return orv::Point{clamp(c.x, superSize.width, imageSize.width * k), clamp(c.y, superSize.height, imageSize.height * k)};
}

void KSVImageBrowser::removeImageView() {
    ORV_DCHECK_MAIN_THREAD();
    // Taken before the move, since the conversion depends on the image's present parent; the image
    // then stays where it was on screen.
    const orv::Point center = imageView_->convertPointToView(middleOf(imageView_->bounds()), this);
    addSubview(imageView_);
    imageView_->setCenter(center);
}

void KSVImageBrowser::addImageView() {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Rect f = imageView_->frame();
    // The part hanging off the top or left becomes scroll offset, so the picture does not jump: x
    // = -200 with width 960 in a 320 view gives content 960, offset 200 and centre 480.
    const double ox = f.origin.x < 0 ? -f.origin.x : 0;
    const double oy = f.origin.y < 0 ? -f.origin.y : 0;
    const orv::Rect sb = scrollView_->bounds();
    const orv::Size content{std::max(sb.size.width, f.size.width), std::max(sb.size.height, f.size.height)};
    scrollView_->setContentSize(content);
    scrollView_->setContentOffset(orv::Point{ox, oy});
    scrollView_->addSubview(imageView_);
    imageView_->setCenter(orv::Point{content.width / 2, content.height / 2});
}

void KSVImageBrowser::showInRect(const orv::Rect& rect, std::function<void()> didHideBlock) {
    ORV_DCHECK_MAIN_THREAD();
    endBlock_ = std::move(didHideBlock);
    beginRect_ = convertRectFromView(rect, superviewPointer());
    auto temporary = std::make_shared<orv::UIImageView>(imageView_->image());
    temporary->setFrame(rect);
    addSubview(temporary);
    const orv::Rect target = imageView_->frame();
    std::weak_ptr<KSVImageBrowser> weak = std::static_pointer_cast<KSVImageBrowser>(shared_from_this());
    orv::UIView::animateWithDuration(0.3, 0, 0, [&] {
        temporary->setFrame(target);
        bgView_->setAlpha(1);
    }, [weak, temporary](bool) {
        // The temporary image goes even when the browser no longer exists; only a live browser
        // reveals the real image and accepts gestures.
        temporary->removeFromSuperview();
        auto self = weak.lock();
        if (!self) return;
        self->scrollView_->setAlpha(1);
        self->setGestEnable(true);
    });
}

void KSVImageBrowser::hide() {
    ORV_DCHECK_MAIN_THREAD();
    orv::RunLoop::main().cancelTarget(this);
    pendingTap_ = 0;
    setGestEnable(false);
    // imageView_ is a child of the scroll view, so its end frame must be in the scroll view's
    // coordinates.
    const orv::Rect target = scrollView_->convertRectFromView(beginRect_, this);
    std::weak_ptr<KSVImageBrowser> weak = std::static_pointer_cast<KSVImageBrowser>(shared_from_this());
    orv::UIView::animateWithDuration(0.3, [&] {
        imageView_->setFrame(target);
        bgView_->setAlpha(0);
    }, [weak](bool) {
        auto self = weak.lock();
        if (!self || !self->endBlock_) return;
        // Moved out and cleared first, so it runs at most once even if the block calls back into
        // the browser.
        auto block = std::move(self->endBlock_);
        self->endBlock_ = nullptr;
        block();
    });
}

void KSVImageBrowser::tapGest() {
    ORV_DCHECK_MAIN_THREAD();
    // The close waits out the time a second tap would take to make a double tap.
    if (pendingTap_) return;
    std::weak_ptr<KSVImageBrowser> weak = std::static_pointer_cast<KSVImageBrowser>(shared_from_this());
    pendingTap_ = orv::RunLoop::main().postDelayed(kDoubleTapWait, [weak] {
        if (auto self = weak.lock()) {
            self->pendingTap_ = 0;
            self->hide();
        }
    }, this);
}

void KSVImageBrowser::doubleTapGest(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    doubleTapAtPoint(recognizer.locationInView(imageView_.get()));
}

void KSVImageBrowser::doubleTapAtPoint(orv::Point inImageView) {
    ORV_DCHECK_MAIN_THREAD();
    if (pendingTap_) orv::RunLoop::main().cancel(pendingTap_);
    pendingTap_ = 0;
    double target;
    // Steps through whole image, filled frame and largest scale: a 2000 x 1000 image in 320 x 480
    // goes 0.16, 0.48, 1, then 0.16 again. The 0.95 and 0.9 margins let a scale just short of a
    // step count as having reached it.
    if (curScale_ > 0.95 * maxScale_) target = fullViewScale_;
    else if (maxScale_ > curScale_ && curScale_ > 0.9 * fullViewScale2_) target = maxScale_;
    else if (std::fabs(curScale_ - fullViewScale2_) <= std::fabs(curScale_ - fullViewScale_)) target = fullViewScale_;
    else target = fullViewScale2_;
    curScale_ = target;
    removeImageView();
    pinImage(inImageView, orv::Point{bounds().size.width / 2, bounds().size.height / 2}, curScale_, 0.25);
}

// Needs the image lifted by removeImageView first, as the centre is in browser coordinates. The
// angle of 0 also straightens any turn a two-finger gesture left.
void KSVImageBrowser::pinImage(orv::Point station, orv::Point point, double scale, double duration) {
    orv::Point center;
    orv::AffineTransform transform;
    setTransFormView(*imageView_, station, point, 0, scale, &center, &transform);
    center = checkSuperSize(bounds().size, imageView_->bounds().size, scale, center);
    std::weak_ptr<KSVImageBrowser> weak = std::static_pointer_cast<KSVImageBrowser>(shared_from_this());
    orv::UIView::animateWithDuration(duration, [&] {
        imageView_->setCenter(center);
        imageView_->setTransform(transform);
    }, [weak](bool) {
        if (auto self = weak.lock()) self->addImageView();
    });
}

void KSVImageBrowser::twoFingerGest(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    twoFingerGestWithState(recognizer.state(), recognizer.locationOfTouch(0, this), recognizer.locationOfTouch(1, this),
                           recognizer.locationInView(this));
}

void KSVImageBrowser::twoFingerGestWithState(orv::UIGestureRecognizerState state, orv::Point p0, orv::Point p1,
                                             orv::Point location) {
    ORV_DCHECK_MAIN_THREAD();
    using State = orv::UIGestureRecognizerState;
    if (state == State::Began) {
        removeImageView();
        twoFinger_.station = convertPointToView(location, imageView_.get());
        // Measured from the y axis, this angle grows the opposite way to a transform's rotation,
        // which is why the turn below is start minus current.
        twoFinger_.startAngle = std::atan2(p1.x - p0.x, p1.y - p0.y);
        twoFinger_.startDistance = distanceBetween(p0, p1);
        twoFinger_.factor = 1;
        twoFinger_.active = true;
        return;
    }
    // A recogniser that fails before it began never lifted the image.
    if (!twoFinger_.active) return;
    if (state == State::Changed) {
        const double a = std::atan2(p1.x - p0.x, p1.y - p0.y);
        // Two touches on one spot give no distance to scale by: the scale stays.
        if (twoFinger_.startDistance > 0) twoFinger_.factor = distanceBetween(p0, p1) / twoFinger_.startDistance;
        twoFinger_.lastPoint = location;
        orv::Point center;
        orv::AffineTransform transform;
        // factor is relative to the start of the gesture and curScale_ is untouched until the end,
        // so moves do not compound: fingers going from 100 to 150 apart at scale 0.32 show 0.48.
        // The scale limits are not applied yet.
        setTransFormView(*imageView_, twoFinger_.station, location, twoFinger_.startAngle - a,
                         twoFinger_.factor * curScale_, &center, &transform);
        imageView_->setTransform(transform);
        imageView_->setCenter(center);
        return;
    }
    if (state == State::Possible) return;
    twoFinger_.active = false;
    // With limits 0.32 and 1, a pinch out to 1.4 springs back to 1 and a pinch in to 0.2 grows to
    // 0.32.
    const double s = std::max(std::min(twoFinger_.factor * curScale_, maxScale_), minScale_);
    curScale_ = s;
    pinImage(twoFinger_.station, twoFinger_.lastPoint, s, 0.2);
}

}  // namespace orv::views
