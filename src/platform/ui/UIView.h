#pragma once
// Headless views: objects that record their geometry, look and place in the tree, lay out
// their subviews, convert coordinates and find the view under a point. Nothing is drawn here;
// tests and the tree dump read the state.
//
// Geometry is kept as the phone keeps it: a centre in the superview's space, bounds in the
// view's own space, and a transform about the centre; the frame is derived from the three.
// Autoresizing masks apply when a view's bounds change size. Layout runs through
// layoutIfNeeded(), and by itself once per run-loop turn for views that are in a window.
//
// Views are made with std::make_shared. A view may build its subviews in its constructor
// (superview links are plain pointers kept in step by the tree), but it cannot be handed out
// as a shared pointer there: superview() and window() of a view under construction read null.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIResponder.h"

namespace orv {

// ---- Autoresizing masks --------------------------------------------------------------------
inline constexpr uint32_t UIViewAutoresizingNone = 0;
inline constexpr uint32_t UIViewAutoresizingFlexibleLeftMargin = 1u << 0;
inline constexpr uint32_t UIViewAutoresizingFlexibleWidth = 1u << 1;
inline constexpr uint32_t UIViewAutoresizingFlexibleRightMargin = 1u << 2;
inline constexpr uint32_t UIViewAutoresizingFlexibleTopMargin = 1u << 3;
inline constexpr uint32_t UIViewAutoresizingFlexibleHeight = 1u << 4;
inline constexpr uint32_t UIViewAutoresizingFlexibleBottomMargin = 1u << 5;

// ---- Animation options ---------------------------------------------------------------------
inline constexpr uint32_t UIViewAnimationOptionLayoutSubviews = 1u << 0;
inline constexpr uint32_t UIViewAnimationOptionAllowUserInteraction = 1u << 1;
inline constexpr uint32_t UIViewAnimationOptionBeginFromCurrentState = 1u << 2;
inline constexpr uint32_t UIViewAnimationOptionRepeat = 1u << 3;
inline constexpr uint32_t UIViewAnimationOptionAutoreverse = 1u << 4;
inline constexpr uint32_t UIViewAnimationOptionOverrideInheritedDuration = 1u << 5;
inline constexpr uint32_t UIViewAnimationOptionOverrideInheritedCurve = 1u << 6;
inline constexpr uint32_t UIViewAnimationOptionAllowAnimatedContent = 1u << 7;
inline constexpr uint32_t UIViewAnimationOptionShowHideTransitionViews = 1u << 8;
inline constexpr uint32_t UIViewAnimationOptionCurveEaseInOut = 0u << 16;
inline constexpr uint32_t UIViewAnimationOptionCurveEaseIn = 1u << 16;
inline constexpr uint32_t UIViewAnimationOptionCurveEaseOut = 2u << 16;
inline constexpr uint32_t UIViewAnimationOptionCurveLinear = 3u << 16;
// Transitions between two views (UIViewController::transitionFromViewController): the view
// that holds them turns over about its vertical axis, the new view showing once it is edge on.
inline constexpr uint32_t UIViewAnimationOptionTransitionNone = 0u << 20;
inline constexpr uint32_t UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20;
inline constexpr uint32_t UIViewAnimationOptionTransitionFlipFromRight = 2u << 20;

enum class UIViewAnimationCurve : int32_t { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

enum class UIViewContentMode : int32_t {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

class UIView : public UIResponder {
    ORV_CLASS(UIView, UIResponder)
public:
    UIView();
    explicit UIView(const Rect& frame);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // ---- Geometry ----------------------------------------------------------------------------
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    const Point& center() const { return center_; }
    virtual void setCenter(const Point& center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // ---- Look --------------------------------------------------------------------------------
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    int32_t tag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }
    // Null: no colour (drawn transparent).
    const std::optional<UIColor>& backgroundColor() const;
    virtual void setBackgroundColor(std::optional<UIColor> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool on);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool on) { opaque_ = on; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    const std::shared_ptr<CALayer>& layer() const { return layer_; }
    // Marks the view for drawing; the drawing back end reads and clears the flag.
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }

    // The text a view shows of its own beyond labels, buttons and fields (a web view: its
    // page's URL and title), for the tree dump and for finding views; "" by default.
    virtual std::string textShown() const { return ""; }

    // The text that finds a view for a person or a driver ("" when none).
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // ---- Autoresizing ------------------------------------------------------------------------
    uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(uint32_t mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // ---- The tree ----------------------------------------------------------------------------
    std::shared_ptr<UIView> superview() const;
    // Back to front.
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // The window the view is in: the nearest ancestor (or the view itself) that is a window.
    std::shared_ptr<UIView> window() const;
    // True for window views (the window class answers YES).
    virtual bool isWindow() const { return false; }

    // Adding a view that has another superview takes it from there first; adding it to its own
    // superview again brings it to the front. A view cannot be added to itself or below itself
    // (std::logic_error: a programming error). A subclass may decline views (an alert's
    // restyled button keeps only its own panels).
    virtual void addSubview(const std::shared_ptr<UIView>& view);
    // The index is clamped to the number of subviews.
    void insertSubview(const std::shared_ptr<UIView>& view, int64_t index);
    // A sibling that is not a subview puts the view at the front (above) or the back (below).
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    // Indexes out of range change nothing.
    void exchangeSubviewAtIndex(int64_t index1, int64_t index2);
    void removeFromSuperview();
    // True when `view` is this view or one of its ancestors.
    bool isDescendantOfView(const UIView* view) const;
    // This view or the first descendant (depth first, back to front) with the tag.
    std::shared_ptr<UIView> viewWithTag(int32_t tag);

    // Tree callbacks, in the platform's order: willMoveToSuperview, willMoveToWindow (each view
    // of the moving subtree, top down, when the window changes), the move, didMoveToWindow,
    // didMoveToSuperview; the new superview gets didAddSubview, the old one willRemoveSubview
    // before the view goes.
    virtual void didAddSubview(UIView* subview) {}
    virtual void willRemoveSubview(UIView* subview) {}
    virtual void willMoveToSuperview(UIView* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(UIView* newWindow) {}
    virtual void didMoveToWindow() {}
    // One hook for the whole process (a later call replaces it, an empty one removes it): called
    // with each view that moved into a window, after its didMoveToWindow.
    static void setMovedIntoWindowHook(std::function<void(UIView& view)> hook);

    // ---- Layout ------------------------------------------------------------------------------
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view when it needs it, then its subviews that need it, top down.
    void layoutIfNeeded();
    // The size the view would like within `size`; a plain view answers its current size.
    virtual Size sizeThatFits(const Size& size) const;
    // Resizes the view to sizeThatFits(current size), keeping its frame's origin.
    void sizeToFit();

    // ---- Coordinates -------------------------------------------------------------------------
    // A null view means the window (the root) of this view's tree. Views in different trees
    // convert through their roots as if the roots shared one space.
    Point convertPointToView(const Point& point, const UIView* view) const;
    Point convertPointFromView(const Point& point, const UIView* view) const;
    Rect convertRectToView(const Rect& rect, const UIView* view) const;
    Rect convertRectFromView(const Rect& rect, const UIView* view) const;

    // ---- Hit testing -------------------------------------------------------------------------
    // The deepest visible, interaction-enabled view under the point (in this view's space),
    // front subviews first; null when the point is outside or the view takes no touches
    // (hidden, interaction off, alpha below 0.01, or animating without
    // UIViewAnimationOptionAllowUserInteraction).
    virtual std::shared_ptr<UIView> hitTest(const Point& point);
    virtual bool pointInside(const Point& point) const;

    // ---- Responder chain ---------------------------------------------------------------------
    // The controller that manages this view sets itself here (weakly held).
    void setViewController(std::weak_ptr<UIResponder> controller) { controller_ = std::move(controller); }
    std::shared_ptr<UIResponder> viewController() const { return controller_.lock(); }
    std::shared_ptr<UIResponder> nextResponder() const override;

    // ---- Block animations --------------------------------------------------------------------
    // The block runs at once and its changes take effect at once (the model values); frame,
    // bounds, centre, transform, alpha and background colour changes are recorded as layer
    // animations (keys "position", "bounds", "transform", "opacity", "backgroundColor") for
    // the animation's time. The completion runs on the run loop after delay + duration, with
    // finished NO when every animation of the block was removed first (or some was);
    // UIViewAnimationOptionRepeat never completes by itself.
    static void animateWithDuration(double duration, double delay, uint32_t options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    // The older begin/commit form; the stop handler takes the animation's name and `finished`.
    static void beginAnimations(const std::string& animationID);
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationBeginsFromCurrentState(bool on);
    static void setAnimationDidStopHandler(std::function<void(const std::string&, bool)> handler);
    static void commitAnimations();
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool on);
    static void performWithoutAnimation(const std::function<void()>& actions);
    // Animation blocks begun and not yet completed (tests, diagnostics).
    static size_t runningAnimationCount();

protected:
    // The superview as a plain pointer (also usable while constructing).
    UIView* superviewPointer() const { return superview_; }
    // Subclasses that react to bounds changes beyond layout (scroll views) hook here.
    virtual void boundsDidChange(const Rect& oldBounds) {}

private:
    friend class CALayer;  // a layer's 3D transform animates through the view's blocks
    void setSuperviewAndWindow(UIView* newSuperview, int64_t index);
    void detachFromSuperviewForMove();
    void propagateWindow(UIView* newWindow, bool will);
    void resizeSubviewsWithOldSize(const Size& oldSize);
    void autoresizeWithOldSuperviewSize(const Size& oldSize, const Size& newSize);
    void markAncestorsForLayout();
    void scheduleLayoutPass();
    void animateKey(const char* key, AnimationValue from, AnimationValue to);
    bool isAnimatingWithoutInteraction() const;
    UIView* rootView() const;
    UIView* windowPointer() const;
    // Between this view's space and its root's space.
    Point pointToRoot(Point p) const;
    Point pointFromRoot(Point p) const;

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    bool hidden_ = false;
    bool opaque_ = true;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    bool subtreeNeedsLayout_ = false;
    bool needsDisplay_ = false;
    bool layoutPassPosted_ = false;
    int32_t tag_ = 0;
    uint32_t autoresizingMask_ = UIViewAutoresizingNone;
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    std::string accessibilityLabel_;
    std::shared_ptr<CALayer> layer_;
    UIView* superview_ = nullptr;  // the superview holds this view, so it outlives the link
    UIView* window_ = nullptr;     // cached; kept in step on every move
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIResponder> controller_;
};

std::ostream& operator<<(std::ostream& os, const UIView& view);

}  // namespace orv
