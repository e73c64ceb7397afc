#pragma once
// Scroll views: a content size, a content offset (the bounds' origin), insets, paging and
// bouncing, and a drag driver that moves the content as a finger would and calls the delegate
// in the platform's order:
//
//   beginDragging()        scrollViewWillBeginDragging
//   dragBy(delta) ...      scrollViewDidScroll (each move)
//   endDragging(velocity)  scrollViewWillEndDragging(velocity, &target)
//                          scrollViewDidEndDragging(willDecelerate)
//                          and, when the content is still to move:
//                          scrollViewWillBeginDecelerating, scrollViewDidScroll ... (run loop
//                          frames), scrollViewDidEndDecelerating
//
// setContentOffset(offset, animated YES) moves over 0.3 s of run-loop frames and ends with
// scrollViewDidEndScrollingAnimation. All motion runs on the run loop's clock (virtual in
// tests: advance() plays it).
//
// Headless simplifications: the content follows the finger one to one, also past the edges
// when the view bounces (no rubber-band damping), and motion after a release eases out over a
// fixed time instead of following the platform's physics. The target of a release is the
// platform's projection: offset + velocity x rate / (1 - rate), velocity in points per
// millisecond, then paged and kept within the limits.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>

#include "platform/ui/UIView.h"

namespace orv {

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) {}
    // The delegate may change *targetContentOffset (kept within the limits afterwards).
    virtual void scrollViewWillEndDragging(UIScrollView& scrollView, Point velocity,
                                           Point* targetContentOffset) {}
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView& scrollView) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView& scrollView) {}
};

inline constexpr double UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr double UIScrollViewDecelerationRateFast = 0.99;

class UIScrollView : public UIView {
    ORV_CLASS(UIScrollView, UIView)
public:
    UIScrollView();
    explicit UIScrollView(const Rect& frame);
    ~UIScrollView() override;

    const Size& contentSize() const { return contentSize_; }
    // A size that leaves the shown part past the content's end moves it back to that end
    // (unless a drag or a scroll motion is under way).
    void setContentSize(const Size& size);
    Point contentOffset() const { return bounds().origin; }
    // Sets the offset as it is (no limits), telling the delegate scrollViewDidScroll when it
    // changes. Stops a running scroll animation.
    void setContentOffset(const Point& offset);
    // Animated: the offset moves over 0.3 s; scrollViewDidEndScrollingAnimation at the end
    // (nothing when the offset is already there).
    void setContentOffset(const Point& offset, bool animated);
    const EdgeInsets& contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets) { contentInset_ = insets; }
    const EdgeInsets& scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }

    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }

    // How fast the content moves now, in points per millisecond in the direction the offset
    // grows: between the last two moves of a drag, then along the motion after a release;
    // zero at rest.
    const Point& currentVelocity() const { return velocity_; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The offsets the content rests within: from (-inset left, -inset top) to the content's end
    // plus the inset, never below the start.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls the least needed to show the rectangle (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    // What a tap on the status bar does: scroll to the top when the delegate agrees.
    void scrollToTop();

    // ---- The drag driver ---------------------------------------------------------------------
    // A finger lands and starts to move (stops any motion in progress; a scroll view with
    // scrolling off ignores the drag).
    void beginDragging();
    // The finger moves by `delta` on the screen; the content follows (the offset moves by
    // -delta) on the axes that scroll.
    void dragBy(const Point& delta);
    // The finger lifts with this velocity of the content (points per millisecond, in the
    // direction the offset grows).
    void endDragging(const Point& velocity = Point{0, 0});
    // beginDragging, a move in `steps` equal parts, endDragging.
    void drag(const Point& delta, const Point& velocity = Point{0, 0}, int steps = 4);

protected:
    void boundsDidChange(const Rect& oldBounds) override;
    // Whether the content can move along each axis.
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

private:
    Point clampOffset(Point p) const;
    void startMotion(const Point& target, double duration, bool deceleration);
    void motionFrame();
    void stopMotion();
    void trackVelocity(const Point& from, const Point& to);

    Size contentSize_;
    EdgeInsets contentInset_, indicatorInsets_;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool scrollEnabled_ = true;
    bool scrollsToTop_ = true;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    double decelerationRate_ = UIScrollViewDecelerationRateNormal;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animatingScroll_ = false;
    bool scrollingToTop_ = false;
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    // The motion in progress (deceleration or animated offset).
    RunLoop::TimerId motionTimer_ = 0;
    Point motionFrom_, motionTo_;
    // A release's target before the limits: kept within the limits of each frame, so that an
    // inset changed during the motion (a refresh header holding itself open) is honoured.
    std::optional<Point> motionRawTarget_;
    double motionStart_ = 0, motionDuration_ = 0;
    Point velocity_;
    double lastMoveTime_ = 0;
};

}  // namespace orv
