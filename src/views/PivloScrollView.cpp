/*
 * Changes pages by cutting them into 32 upright strips, each a three-sided prism carrying a slice
 * of the previous, current and next page. A pan starts by drawing those slices; then each movement
 * gives every strip a target state according to which side of the finger it lies on. Strips whose
 * state differs from the target wait in trunList_, and a timer turns one per tick, so the change
 * runs across the view as a wave. The direction at the start of the pan, kept in beginVeloctity_,
 * decides whether the previous or the next page is uncovered, and the release decides whether the
 * change is completed or undone.
 */
#include "views/PivloScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIWindow.h"

namespace orv::views {

namespace {

// A third of a full turn, the angle between neighbouring faces of the prism.
constexpr double kThird = 2 * M_PI / 3;

// All three faces get the same bounds and the same axis, so rotation alone tells them apart. For a
// strip 10 wide the axis lies about 2.89 behind the face, the distance from the middle of an
// equal-sided triangle to its side.
std::shared_ptr<orv::UIImageView> makeFace(const orv::Rect& bounds, const orv::UIColor& color) {
    auto face = std::make_shared<orv::UIImageView>(bounds);
    face->setBackgroundColor(color);
    // The axis the three faces turn about lies behind each face, at the prism's middle.
    face->layer()->setAnchorPointZ(-0.5 * std::tan(M_PI / 6) * bounds.size.width);
    // A face turned away is the back of the prism: hidden, as a solid prism hides it.
    face->layer()->setDoubleSided(false);
    return face;
}

}  // namespace

// ---- PivloSubView ------------------------------------------------------------------------------

PivloSubView::PivloSubView(const orv::Rect& frame) : orv::UIView(frame) {
    const orv::Rect b = bounds();
    leftImageView_ = makeFace(b, orv::UIColor::redColor());
    rightImageView_ = makeFace(b, orv::UIColor::blueColor());
    curImageView_ = makeFace(b, orv::UIColor{1, 1, 0, 1});
    addSubview(leftImageView_);
    addSubview(rightImageView_);
    addSubview(curImageView_);
    setState(2);
}

// State 1 is the left face, 2 the current one, and any other value the right one.
void PivloSubView::setImage(std::shared_ptr<orv::UIImage> image, uint32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    if (state == 1) leftImageView_->setImage(std::move(image));
    else if (state == 2) curImageView_->setImage(std::move(image));
    else rightImageView_->setImage(std::move(image));
}

std::shared_ptr<orv::UIImage> PivloSubView::imageForState(uint32_t state) const {
    ORV_DCHECK_MAIN_THREAD();
    if (state == 1) return leftImageView_->image();
    if (state == 2) return curImageView_->image();
    return rightImageView_->image();
}

void PivloSubView::setView(orv::UIView& view, double rotation) {
    orv::CATransform3D perspective;
    // m34 is -1/500, which sets the eye 500 points away. The rotation is applied before this
    // perspective, so the edge turned away looks smaller.
    perspective.m34 = -0.002;
    view.layer()->setTransform(orv::CATransform3DRotate(perspective, rotation, 0, 1, 0));
}

// The face whose angle comes to -360 degrees is in front. In state 2 the current face is at 3 ×
// -120 = -360, the left at -480 (the same as -120) and the right at -240; state 1 brings the left
// face to -360 and state 3 the right one.
void PivloSubView::applyState() {
    const double s = state_;
    setView(*leftImageView_, (s + 2) * -kThird);
    setView(*curImageView_, (s + 1) * -kThird);
    setView(*rightImageView_, s * -kThird);
}

void PivloSubView::setState(uint32_t state, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (state == state_) return;
    state_ = state;
    if (animated) orv::UIView::animateWithDuration(2.0, [this] { applyState(); });
    else applyState();
}

// ---- PivloScrollView ---------------------------------------------------------------------------

PivloScrollView::PivloScrollView(const orv::Rect& frame, std::vector<std::shared_ptr<orv::UIView>> views)
    : orv::UIView(frame), views_(std::move(views)) {
    setBackgroundColor(orv::UIColor::whiteColor());
    // createanimationViews divides by this count, so it has to be set first.
    subCount_ = 32;
    createanimationViews();
    curIndex_ = 0;
}

PivloScrollView::~PivloScrollView() { stopTimer(); }

std::shared_ptr<PivloScrollView> PivloScrollView::make(const orv::Rect& frame,
                                                       std::vector<std::shared_ptr<orv::UIView>> views) {
    auto view = std::make_shared<PivloScrollView>(frame, std::move(views));
    view->panGest_ = std::make_shared<orv::UIPanGestureRecognizer>();
    // The target is the shared view, which doesn't exist until construction is over; that is why
    // the gesture is attached here and not in the constructor.
    view->panGest_->addTarget(view, &PivloScrollView::panGest);
    orv::addGestureRecognizer(*view, view->panGest_);
    return view;
}

void PivloScrollView::createanimationViews() {
    ORV_DCHECK_MAIN_THREAD();
    // Strips get a whole-number width: 320 gives 10, while 375 gives 11 and strips spanning 352.
    const double width = std::trunc(bounds().size.width / subCount_);
    double x = 0;
    for (uint32_t i = 0; i < subCount_; ++i) {
        auto strip = std::make_shared<PivloSubView>(orv::makeRect(x, 0, width, bounds().size.height));
        strip->setState(2);
        addSubview(strip);
        animationViews_.push_back(strip);
        x += width;
    }
}

uint32_t PivloScrollView::nextIndex() const {
    ORV_DCHECK_MAIN_THREAD();
    if (views_.empty()) return 0;
    // Both neighbours wrap round, so with three pages the one after 2 is 0, and with a single page
    // both neighbours are the page itself.
    return curIndex_ + 1 >= views_.size() ? 0 : curIndex_ + 1;
}

uint32_t PivloScrollView::prevIndex() const {
    ORV_DCHECK_MAIN_THREAD();
    if (views_.empty()) return 0;
    return curIndex_ == 0 ? static_cast<uint32_t>(views_.size() - 1) : curIndex_ - 1;
}

void PivloScrollView::setImagesWithIndex(uint32_t index, uint32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    // A bad index or a null page leaves the images of that face as they were.
    if (index >= views_.size() || !views_[index]) return;
    orv::UIView& page = *views_[index];
    page.setFrame(bounds());
    page.layoutIfNeeded();
    const double scale = orv::UIScreen::mainScreen().scale();
    for (const auto& strip : animationViews_) {
        const orv::Rect f = strip->frame();
        orv::UIGraphicsImageContext context(f.size, true, scale);
        if (!context.isValid()) continue;
        context.fillRect(orv::makeRect(0, 0, f.size.width, f.size.height), orv::UIColor::whiteColor());
        // Shifting the page left by the strip's origin brings its slice to 0: the strip at x = 30,
        // 10 wide, gets page columns 30 to 40. The white fill beneath shows where the page is
        // transparent.
        context.drawView(page, orv::Point{-f.origin.x, -f.origin.y});
        strip->setImage(context.image(), state);
    }
}

void PivloScrollView::setView(const std::shared_ptr<PivloSubView>& strip, double x, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    const double c = strip->center().x;
    uint32_t target;
    // The starting direction counts here, not the present one, so moving the finger back returns
    // strips to state 2. Panning right with x = 100, a strip centred at 95 gets state 1 and one at
    // 105 stays at 2.
    if (beginVeloctity_ > 0) target = c <= x ? 1 : 2;
    else target = c > x ? 3 : 2;
    strip->setDelayState(target);
    addView(strip, animated);
}

void PivloScrollView::setViewTransformWithPoint(double x, bool animated, double velocity) {
    ORV_DCHECK_MAIN_THREAD();
    // The walking order becomes the queue order, so strips turn from left to right when the finger
    // moves right, and from right to left otherwise.
    if (velocity > 0) {
        for (const auto& strip : animationViews_) setView(strip, x, animated);
    } else {
        for (auto it = animationViews_.rbegin(); it != animationViews_.rend(); ++it) setView(*it, x, animated);
    }
}

void PivloScrollView::addView(const std::shared_ptr<PivloSubView>& strip, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!animated) {
        strip->setState(strip->delayState());
        return;
    }
    // Taking the strip out first keeps it in the queue at most once, moves it to its place in the
    // latest walk, and drops it when it already has its target state.
    std::erase(trunList_, strip);
    if (strip->state() != strip->delayState()) trunList_.push_back(strip);
    if (!trunList_.empty() && !trunTimer_) {
        // The timer's callback holds the view weakly, so a running timer doesn't keep it alive.
        std::weak_ptr<PivloScrollView> weak = std::static_pointer_cast<PivloScrollView>(shared_from_this());
        trunTimer_ = orv::RunLoop::main().scheduleRepeating(0.02, [weak] {
            if (auto self = weak.lock()) self->trunView();
        }, this);
    }
}

void PivloScrollView::trunView() {
    ORV_DCHECK_MAIN_THREAD();
    if (!trunList_.empty()) {
        auto strip = trunList_.front();
        trunList_.erase(trunList_.begin());
        // One strip starts per 0.02 s tick and takes 0.3 s, so neighbours overlap; 32 queued
        // strips all start within about 0.64 s. Beginning from the current state lets a strip that
        // is still turning change course without a jump.
        orv::UIView::animateWithDuration(0.3, 0, orv::UIViewAnimationOptionBeginFromCurrentState,
                                         [&] { strip->setState(strip->delayState()); });
    }
    if (trunList_.empty()) stopTimer();
}

void PivloScrollView::stopTimer() {
    if (trunTimer_) orv::RunLoop::main().cancel(trunTimer_);
    // addView starts a timer only when this is zero, so without the reset no later strip would
    // turn.
    trunTimer_ = 0;
}

void PivloScrollView::panGest(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    auto* pan = dynamic_cast<orv::UIPanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    panGestWithState(pan->state(), pan->locationInView(this).x, pan->velocityInView(this).x);
}

void PivloScrollView::panGestWithState(orv::UIGestureRecognizerState state, double x, double velocity) {
    ORV_DCHECK_MAIN_THREAD();
    using State = orv::UIGestureRecognizerState;
    switch (state) {
        case State::Began:
            setImagesWithIndex(prevIndex(), 1);
            setImagesWithIndex(curIndex_, 2);
            setImagesWithIndex(nextIndex(), 3);
            // After a completed pan the strips show face 1 or 3. The page on it is now the current
            // one and was just drawn on face 2, so this switch without animation goes unnoticed.
            for (const auto& strip : animationViews_) strip->setState(2, false);
            // This must be set before the strips get their targets, as setView reads it.
            beginVeloctity_ = velocity;
            setViewTransformWithPoint(x, true, velocity);
            break;
        case State::Changed:
            setViewTransformWithPoint(x, true, velocity);
            break;
        case State::Ended:
        case State::Cancelled:
            // A release completes the change only if the finger hasn't reversed. A pan that began
            // with zero velocity fits neither case and turns back.
            if (beginVeloctity_ > 0 && velocity >= 0) {
                curIndex_ = prevIndex();
                // No strip's centre lies beyond this x, so all of them get state 1.
                setViewTransformWithPoint(std::numeric_limits<float>::max(), true, velocity);
            } else if (beginVeloctity_ < 0 && velocity <= 0) {
                curIndex_ = nextIndex();
                // For float, min() is the smallest positive normal value, not a negative one. It
                // serves here because a strip with a width has its centre above it, so all get
                // state 3.
                setViewTransformWithPoint(std::numeric_limits<float>::min(), true, velocity);
            } else {
                // The pan reversed: every strip turns back to the current page.
                for (const auto& strip : animationViews_) strip->setDelayState(2);
                // The targets are already set, so addView is called directly; setView would work
                // them out again from a position.
                if (velocity > 0)
                    for (const auto& strip : animationViews_) addView(strip, true);
                else
                    for (auto it = animationViews_.rbegin(); it != animationViews_.rend(); ++it) addView(*it, true);
            }
            break;
        default:
            break;
    }
}

}  // namespace orv::views
