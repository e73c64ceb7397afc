/*
 * Keeps a tree of views with their geometry, layout marks, hit testing and animated property
 * changes. Each parent owns its subviews, while superview_ and window_ are plain back pointers
 * that the tree methods and the destructor must keep in step. A view's place is stored as centre,
 * bounds and transform; the frame is computed from them. Setters change the model value at once
 * and then call animateKey, which adds an animation to the layer only while an animation block is
 * open and animations are enabled. Layout marks climb to the ancestors, and a single pass posted
 * on the window's behalf works them off from the top down.
 */
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/AnimationTransaction.h"

namespace orv {

namespace {

// Shared by all views. The innermost open block is the last on the stack, and running counts
// blocks started but not yet completed.
struct AnimationState {
    std::vector<std::shared_ptr<detail::AnimationTransaction>> stack;  // blocks being built
    bool enabled = true;
    size_t running = 0;
};
AnimationState& animationState() {
    static AnimationState state;
    return state;
}

// Answers null, instead of throwing, for an object no shared_ptr owns, such as one still in its
// constructor or already being destroyed. The const_cast is there because the const form yields a
// pointer to const.
template <class T>
std::shared_ptr<T> sharedOf(const T* object) {
    if (!object) return nullptr;
    auto o = const_cast<T*>(object)->weak_from_this().lock();
    return o ? std::static_pointer_cast<T>(o) : nullptr;
}

// The point that center_ places in the superview, and the pivot about which the transform acts. It
// includes the bounds' origin, which need not be zero.
Point boundsMiddle(const Rect& b) {
    return Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------

UIView::UIView() : layer_(std::make_shared<CALayer>()) {
    ORV_DCHECK_MAIN_THREAD();
    // A plain back pointer. The layer is shared, with animation blocks for one, and may outlive
    // the view, so the destructor clears it.
    layer_->view_ = this;
}

UIView::UIView(const Rect& frame) : UIView() {
    // Written straight into the fields, so creating a view inside an animation block animates
    // nothing and calls no overridable hook.
    center_ = Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    bounds_ = makeRect(0, 0, frame.size.width, frame.size.height);
}

UIView::~UIView() {
    layer_->view_ = nullptr;
    // The list is emptied before the children are told, so a callback does not find them here any
    // more. Children that someone else still holds live on; they must lose their superview and
    // window pointers, which would otherwise dangle.
    auto subviews = std::move(subviews_);
    subviews_.clear();
    for (auto& sub : subviews) {
        sub->superview_ = nullptr;
        if (sub->window_ && !sub->isWindow()) {
            sub->propagateWindow(nullptr, true);
            sub->propagateWindow(nullptr, false);
        }
    }
}

// ---- geometry --------------------------------------------------------------------------------

Rect UIView::frame() const {
    ORV_DCHECK_MAIN_THREAD();
    const double w = bounds_.size.width, h = bounds_.size.height;
    // Worked out from the centre: centre (50, 50) and size 100 by 40 give an origin of (0, 30).
    // With a transform, the bounds are laid around zero, transformed, and then moved to the
    // centre; a scale of 2 gives 200 by 80 at (-50, 10).
    if (transform_.isIdentity()) return makeRect(center_.x - w / 2, center_.y - h / 2, w, h);
    return rectOffset(rectApplyAffineTransform(makeRect(-w / 2, -h / 2, w, h), transform_),
                      center_.x, center_.y);
}

void UIView::setFrame(const Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    Rect r = rectStandardize(frame);
    Point c{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    Size s = r.size;
    // The frame is the size after the transform, so the scale is divided out again: a frame 200
    // wide under a scale of 2 means bounds 100 wide. fabs keeps the size positive for a mirrored
    // view, whose factor is negative.
    if (!transform_.isIdentity()) {
        // Only a pure scale can be undone; other transforms keep the bounds' size.
        if (transform_.b == 0 && transform_.c == 0 && transform_.a != 0 && transform_.d != 0)
            s = Size{r.size.width / std::fabs(transform_.a), r.size.height / std::fabs(transform_.d)};
        else
            s = bounds_.size;
    }
    // Going through the two setters gives the frame their animation, autoresizing and layout
    // marks. The bounds' origin is kept, so a scrolled view stays scrolled.
    setCenter(c);
    setBounds(Rect{bounds_.origin, s});
}

void UIView::setBounds(const Rect& bounds) {
    ORV_DCHECK_MAIN_THREAD();
    if (bounds == bounds_) return;
    Rect old = bounds_;
    // Stored before the subviews are resized, since resizeSubviewsWithOldSize reads the new size
    // from here.
    bounds_ = bounds;
    animateKey("bounds", old, bounds);
    // A change of origin alone moves the content without resizing the subviews or asking for
    // layout; boundsDidChange still reports it.
    if (old.size != bounds.size) {
        if (autoresizesSubviews_) resizeSubviewsWithOldSize(old.size);
        setNeedsLayout();
    }
    boundsDidChange(old);
}

void UIView::setCenter(const Point& center) {
    ORV_DCHECK_MAIN_THREAD();
    if (center == center_) return;
    Point old = center_;
    center_ = center;
    animateKey("position", old, center);
}

void UIView::setTransform(const AffineTransform& transform) {
    ORV_DCHECK_MAIN_THREAD();
    // Handled before the equality test: transform_ may already equal the new value while the 3D
    // transform is what the layer has, and it must still be dropped.
    if (layer_->transform3D_) {
        // Leaving a 3D transform: the animation runs from what the layer had.
        CATransform3D old = *layer_->transform3D_;
        layer_->transform3D_.reset();
        transform_ = transform;
        animateKey("transform", old, CATransform3DMakeAffineTransform(transform));
        return;
    }
    if (transform == transform_) return;
    AffineTransform old = transform_;
    transform_ = transform;
    animateKey("transform", old, transform);
}

// ---- look ------------------------------------------------------------------------------------

double UIView::alpha() const {
    ORV_DCHECK_MAIN_THREAD();
    return layer_->opacity_;
}

void UIView::setAlpha(double alpha) {
    ORV_DCHECK_MAIN_THREAD();
    // Clamped and rounded to float before the comparison, so that setting 1.5 on an opaque view
    // counts as no change and starts no animation.
    float a = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
    if (a == layer_->opacity_) return;
    double old = layer_->opacity_;
    layer_->opacity_ = a;
    animateKey("opacity", old, static_cast<double>(a));
}

void UIView::setHidden(bool hidden) {
    ORV_DCHECK_MAIN_THREAD();
    hidden_ = hidden;
}

const std::optional<UIColor>& UIView::backgroundColor() const {
    ORV_DCHECK_MAIN_THREAD();
    return layer_->backgroundColor_;
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
    ORV_DCHECK_MAIN_THREAD();
    if (color == layer_->backgroundColor_) return;
    // No colour and the clear colour are different values in the model, but an animation needs a
    // colour at both ends, so none is animated as clear.
    UIColor from = layer_->backgroundColor_.value_or(UIColor::clearColor());
    layer_->backgroundColor_ = color;
    animateKey("backgroundColor", from, color.value_or(UIColor::clearColor()));
}

bool UIView::clipsToBounds() const {
    ORV_DCHECK_MAIN_THREAD();
    return layer_->masksToBounds_;
}
void UIView::setClipsToBounds(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    layer_->masksToBounds_ = on;
}

// ---- autoresizing ----------------------------------------------------------------------------

void UIView::resizeSubviewsWithOldSize(const Size& oldSize) {
    // Works on a copy, because resizing a subview runs its bounds hooks, and these may change the
    // list.
    auto subs = subviews_;
    for (auto& sub : subs) sub->autoresizeWithOldSuperviewSize(oldSize, bounds_.size);
}

namespace {
// Spreads the change of the superview's length over the flexible parts of one axis (leading
// margin, length, trailing margin), in proportion to their present lengths (evenly when they
// are all zero). Answers the change of the leading margin and of the length.
std::pair<double, double> distribute(double delta, double lead, double length, double trail,
                                     bool flexLead, bool flexLength, bool flexTrail) {
    // A worked case: delta 100 with a flexible margin of 50 and a flexible length of 150 makes a
    // total of 200, so the margin gains 25 and the length 75. The trailing margin's share is not
    // returned, as it follows from the other two. Returning early on a count of zero also keeps
    // the even split from dividing by zero.
    int count = int(flexLead) + int(flexLength) + int(flexTrail);
    if (count == 0 || delta == 0) return {0, 0};
    double total = (flexLead ? lead : 0) + (flexLength ? length : 0) + (flexTrail ? trail : 0);
    auto share = [&](bool flex, double value) {
        if (!flex) return 0.0;
        // A total below zero, as when a view sticks out far past its superview, takes the even
        // split too.
        return total > 0 ? delta * value / total : delta / count;
    };
    return {share(flexLead, lead), share(flexLength, length)};
}
}  // namespace

void UIView::autoresizeWithOldSuperviewSize(const Size& oldSize, const Size& newSize) {
    const uint32_t m = autoresizingMask_;
    if (m == UIViewAutoresizingNone) return;
    Rect f = frame();
    // The trailing margin is measured against the old superview size. A view at x = 10, 300 wide
    // in a superview of 320, with just its width flexible, takes the whole growth to 480 and
    // becomes 460 wide.
    auto [dx, dw] = distribute(newSize.width - oldSize.width, f.origin.x, f.size.width,
                               oldSize.width - f.origin.x - f.size.width,
                               m & UIViewAutoresizingFlexibleLeftMargin,
                               m & UIViewAutoresizingFlexibleWidth,
                               m & UIViewAutoresizingFlexibleRightMargin);
    auto [dy, dh] = distribute(newSize.height - oldSize.height, f.origin.y, f.size.height,
                               oldSize.height - f.origin.y - f.size.height,
                               m & UIViewAutoresizingFlexibleTopMargin,
                               m & UIViewAutoresizingFlexibleHeight,
                               m & UIViewAutoresizingFlexibleBottomMargin);
    if (dx == 0 && dw == 0 && dy == 0 && dh == 0) return;
    setFrame(makeRect(f.origin.x + dx, f.origin.y + dy, f.size.width + dw, f.size.height + dh));
}

// ---- the tree --------------------------------------------------------------------------------

std::shared_ptr<UIView> UIView::superview() const {
    ORV_DCHECK_MAIN_THREAD();
    return sharedOf(superview_);
}

// A window answers itself, so its window_ field plays no part. Other views answer the pointer
// propagateWindow stored.
UIView* UIView::windowPointer() const { return isWindow() ? const_cast<UIView*>(this) : window_; }

std::shared_ptr<UIView> UIView::window() const {
    ORV_DCHECK_MAIN_THREAD();
    return sharedOf(windowPointer());
}

UIView* UIView::rootView() const {
    const UIView* v = this;
    while (v->superview_) v = v->superview_;
    return const_cast<UIView*>(v);
}

namespace {
std::function<void(UIView&)>& movedIntoWindowHook() {
    // Allocated once and never destroyed, so the hook can still be read while static objects are
    // being torn down.
    static auto* hook = new std::function<void(UIView&)>();
    return *hook;
}
}  // namespace

void UIView::setMovedIntoWindowHook(std::function<void(UIView& view)> hook) {
    ORV_DCHECK_MAIN_THREAD();
    // There is one hook for all views: a new one replaces the last, and an empty one turns it off.
    movedIntoWindowHook() = std::move(hook);
}

// Called twice around a change of the tree: first with will set, while the old window still holds,
// then without it to store the new one. Each round visits a view before its subviews.
void UIView::propagateWindow(UIView* newWindow, bool will) {
    if (will) willMoveToWindow(newWindow);
    else {
        // Stored before didMoveToWindow, so an override that asks for window() gets the new one.
        // The hook runs after it, and only on entering a window, not on leaving.
        window_ = newWindow;
        didMoveToWindow();
        if (newWindow && movedIntoWindowHook()) movedIntoWindowHook()(*this);
    }
    // Copied because the callbacks above may add or remove subviews. A nested window is skipped
    // with all that is under it, being its own window.
    auto subs = subviews_;
    for (auto& sub : subs)
        if (!sub->isWindow()) sub->propagateWindow(newWindow, will);
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    insertSubview(view, static_cast<int64_t>(subviews_.size()));
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, int64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (!view) return;
    // Either case would close a loop in the tree, and the walks up superview_ would then never
    // end.
    if (view.get() == this || isDescendantOfView(view.get()))
        throw std::logic_error("Can't add self as subview");
    // Holds the view while it is out of the old parent's list and not yet in this one.
    std::shared_ptr<UIView> keep = view;
    if (view->superview_ == this) {
        // Reordering among the own subviews: no tree callbacks.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        int64_t from = it - subviews_.begin();
        subviews_.erase(it);
        // Taking the view out shifts those after it down by one. In A, B, C, moving A to index 2
        // becomes index 1 once A is out and gives B, A, C, so A lands before the view that stood
        // at 2.
        if (index > from) --index;
        index = std::clamp<int64_t>(index, 0, static_cast<int64_t>(subviews_.size()));
        subviews_.insert(subviews_.begin() + index, keep);
        return;
    }
    UIView* newWindow = windowPointer();
    view->willMoveToSuperview(this);
    // Taken from the old parent directly rather than through removeFromSuperview, so the view
    // hears one move to a superview and not a stop at null in between.
    if (UIView* old = view->superview_) {
        old->willRemoveSubview(view.get());
        std::erase(old->subviews_, view);
        view->superview_ = nullptr;
    }
    // Moving within the same window sends no window callbacks. A view that is itself a window gets
    // none either.
    const bool windowChanges = !view->isWindow() && view->window_ != newWindow;
    if (windowChanges) view->propagateWindow(newWindow, true);
    // Clamped here, after the callbacks, since they may have changed the number of subviews. A
    // negative index goes to the back and one too large to the front.
    index = std::clamp<int64_t>(index, 0, static_cast<int64_t>(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, keep);
    // Both the list and superview_ are in place before the second round of callbacks, so overrides
    // see the finished tree.
    view->superview_ = this;
    if (windowChanges) view->propagateWindow(newWindow, false);
    view->didMoveToSuperview();
    didAddSubview(view.get());
    // The new subview lays itself out at the next pass. The superview is not marked: views
    // add subviews inside layoutSubviews (tables add cells), and marking would lay them out
    // again at every pass.
    view->setNeedsLayout();
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == sibling; });
    // An unknown or null sibling puts the view in front of all the others; the method for placing
    // below sends it to the back instead.
    if (it == subviews_.end() || !sibling) return addSubview(view);
    // The index is right for a view already in the list too, as insertSubview allows for its
    // removal: A above C in A, B, C asks for 3, becomes 2 and gives B, C, A.
    int64_t index = it - subviews_.begin() + 1;
    insertSubview(view, index);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == sibling; });
    if (it == subviews_.end() || !sibling) return insertSubview(view, 0);
    insertSubview(view, it - subviews_.begin());
}

void UIView::bringSubviewToFront(const UIView* view) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == view; });
    // The last subview is the front one. The rotation keeps the others in order, so A, B, C with A
    // brought forward becomes B, C, A; as it just reorders, no tree callbacks are sent.
    if (it != subviews_.end()) std::rotate(it, it + 1, subviews_.end());
}

void UIView::sendSubviewToBack(const UIView* view) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == view; });
    // The reverse rotation: C sent back in A, B, C gives C, A, B.
    if (it != subviews_.end()) std::rotate(subviews_.begin(), it, it + 1);
}

void UIView::exchangeSubviewAtIndex(int64_t index1, int64_t index2) {
    ORV_DCHECK_MAIN_THREAD();
    const auto n = static_cast<int64_t>(subviews_.size());
    // Indices outside the list are ignored, leaving the order as it was.
    if (index1 < 0 || index2 < 0 || index1 >= n || index2 >= n) return;
    std::swap(subviews_[index1], subviews_[index2]);
}

void UIView::removeFromSuperview() {
    ORV_DCHECK_MAIN_THREAD();
    UIView* old = superview_;
    if (!old) return;
    auto it = std::find_if(old->subviews_.begin(), old->subviews_.end(),
                           [&](const auto& s) { return s.get() == this; });
    if (it == old->subviews_.end()) return;
    std::shared_ptr<UIView> keep = *it;  // the superview's reference may be the last one
    // The callbacks announcing the move run while the view is still in the tree, so overrides can
    // reach the superview and window they are leaving. The ones reporting it run after both links
    // are cut.
    old->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    const bool windowChanges = !isWindow() && window_ != nullptr;
    if (windowChanges) propagateWindow(nullptr, true);
    std::erase(old->subviews_, keep);
    superview_ = nullptr;
    if (windowChanges) propagateWindow(nullptr, false);
    didMoveToSuperview();
}

bool UIView::isDescendantOfView(const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!view) return false;
    // Starts at the view itself, so a view counts as its own descendant.
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int32_t tag) {
    ORV_DCHECK_MAIN_THREAD();
    // Depth first, the view before its subviews and the back ones before the front ones; with a
    // repeated tag, the first found in that order wins.
    if (tag_ == tag) return sharedOf(this);
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

// ---- layout ----------------------------------------------------------------------------------

void UIView::setNeedsLayout() {
    ORV_DCHECK_MAIN_THREAD();
    // Marks this view for layoutSubviews. The ancestors get the weaker subtree mark, which lets a
    // pass find its way down here without laying them out.
    needsLayout_ = true;
    markAncestorsForLayout();
    scheduleLayoutPass();
}

void UIView::markAncestorsForLayout() {
    // Stops at the first ancestor already marked, relying on those above it having been marked by
    // an earlier walk. This keeps repeated calls cheap.
    for (UIView* p = superview_; p && !p->subtreeNeedsLayout_; p = p->superview_)
        p->subtreeNeedsLayout_ = true;
}

// Views in a window are laid out once per run-loop turn, as the platform does before drawing.
void UIView::scheduleLayoutPass() {
    UIView* w = windowPointer();
    // Outside a window nothing is posted and the marks simply stay; insertSubview marks the view
    // again when it joins one. The posted flag folds many requests into one pass.
    if (!w || w->layoutPassPosted_) return;
    auto weak = w->weak_from_this();
    if (weak.expired()) return;
    w->layoutPassPosted_ = true;
    // Holds the window weakly, so a pending pass does not keep it alive and does nothing if it is
    // gone.
    RunLoop::main().post([weak] {
        if (auto o = weak.lock()) {
            auto* v = static_cast<UIView*>(o.get());
            // Cleared before the layout, so that a request made during it can post another pass.
            v->layoutPassPosted_ = false;
            v->layoutIfNeeded();
        }
    });
}

void UIView::layoutIfNeeded() {
    ORV_DCHECK_MAIN_THREAD();
    if (!needsLayout_ && !subtreeNeedsLayout_) return;
    // Overrides of layoutSubviews may drop the last other reference to this view.
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared first, so a setNeedsLayout made inside layoutSubviews is kept for a later pass
        // instead of being wiped.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Cleared after layoutSubviews, since the loop below reaches the subviews it marked. Anything
    // the subviews mark while being laid out sets it again for the next pass.
    subtreeNeedsLayout_ = false;
    auto subs = subviews_;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

Size UIView::sizeThatFits(const Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    // The base answer is the present size, so sizeToFit changes nothing until a subclass gives its
    // own measure.
    return bounds_.size;
}

void UIView::sizeToFit() {
    ORV_DCHECK_MAIN_THREAD();
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    // The frame's origin is kept, so the view grows or shrinks from its top left corner and the
    // centre moves.
    setFrame(Rect{f.origin, s});
}

// ---- coordinates -----------------------------------------------------------------------------

Point UIView::pointToRoot(Point p) const {
    // Climbs one superview at a time: offset from the bounds' middle, transform, then add the
    // centre. With bounds 100 by 100 scrolled to origin (0, 100) and centre (50, 50), the point
    // (0, 100) is (-50, -50) from the middle and lands at (0, 0). The topmost view's own centre
    // and transform are not applied.
    for (const UIView* v = this; v->superview_; v = v->superview_) {
        Point m = boundsMiddle(v->bounds_);
        Point d{p.x - m.x, p.y - m.y};
        if (!v->transform_.isIdentity()) d = pointApplyAffineTransform(d, v->transform_);
        p = Point{v->center_.x + d.x, v->center_.y + d.y};
    }
    return p;
}

Point UIView::pointFromRoot(Point p) const {
    // The steps must be undone from the root downwards, while the links lead upwards, so the path
    // is collected first and then walked in reverse.
    std::vector<const UIView*> chain;
    for (const UIView* v = this; v->superview_; v = v->superview_) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const UIView* v = *it;
        Point d{p.x - v->center_.x, p.y - v->center_.y};
        if (!v->transform_.isIdentity())
            d = pointApplyAffineTransform(d, affineTransformInvert(v->transform_));
        Point m = boundsMiddle(v->bounds_);
        p = Point{d.x + m.x, d.y + m.y};
    }
    return p;
}

Point UIView::convertPointToView(const Point& point, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    // Goes by way of the root's coordinates, so the answer has meaning only if both views hang
    // under the same root. A null view stands for the root's coordinates themselves.
    Point r = pointToRoot(point);
    return view ? view->pointFromRoot(r) : r;
}

Point UIView::convertPointFromView(const Point& point, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    Point r = view ? view->pointToRoot(point) : point;
    return pointFromRoot(r);
}

namespace {
// Converts all four corners and takes the box around them, because under a rotation the origin and
// size alone would not cover the result.
template <class F>
Rect convertCorners(const Rect& rect, F convert) {
    Rect s = rectStandardize(rect);
    Point c[4] = {convert(s.origin), convert(Point{s.origin.x + s.size.width, s.origin.y}),
                  convert(Point{s.origin.x, s.origin.y + s.size.height}),
                  convert(Point{s.origin.x + s.size.width, s.origin.y + s.size.height})};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Point& p : c) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

Rect UIView::convertRectToView(const Rect& rect, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    return convertCorners(rect, [&](Point p) { return convertPointToView(p, view); });
}

Rect UIView::convertRectFromView(const Rect& rect, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    return convertCorners(rect, [&](Point p) { return convertPointFromView(p, view); });
}

// ---- hit testing -----------------------------------------------------------------------------

bool UIView::pointInside(const Point& point) const {
    ORV_DCHECK_MAIN_THREAD();
    return rectContainsPoint(bounds_, point);
}

bool UIView::isAnimatingWithoutInteraction() const {
    for (const auto& [key, entry] : layer_->animations_) {
        // An animation without a transaction does not block touches; one from a block does, unless
        // that block allowed interaction.
        const auto& t = entry.animation->transaction_;
        if (t && !(t->options & UIViewAnimationOptionAllowUserInteraction)) return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::hitTest(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    // Any of these shuts out the whole subtree, not just this view, because the subviews are not
    // visited.
    if (hidden_ || !userInteractionEnabled_ || alpha() < 0.01 || isAnimatingWithoutInteraction())
        return nullptr;
    // Subviews that stick out of this view's bounds therefore get no touches there, even where
    // they are drawn.
    if (!pointInside(point)) return nullptr;
    auto subs = subviews_;
    // From the last subview to the first, so that the front one wins where they overlap.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        UIView* sub = it->get();
        // One downward step of pointFromRoot: the point goes from this view's coordinates into the
        // subview's, undoing the subview's transform.
        Point d{point.x - sub->center_.x, point.y - sub->center_.y};
        if (!sub->transform_.isIdentity())
            d = pointApplyAffineTransform(d, affineTransformInvert(sub->transform_));
        Point m = boundsMiddle(sub->bounds_);
        if (auto hit = sub->hitTest(Point{d.x + m.x, d.y + m.y})) return hit;
    }
    return sharedOf(this);
}

// ---- responder chain -------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    ORV_DCHECK_MAIN_THREAD();
    // A view with a controller passes events to it first; the others go straight to the superview.
    if (auto c = controller_.lock()) return c;
    return superview();
}

// ---- animations ------------------------------------------------------------------------------

void UIView::animateKey(const char* key, AnimationValue from, AnimationValue to) {
    // The setters have already stored the new value, so returning here makes the change immediate.
    AnimationState& st = animationState();
    if (st.stack.empty() || !st.enabled) return;
    const auto& t = st.stack.back();
    // A second change of the same property in one block moves the end of the animation and keeps
    // its start: alpha going 1, 0.5, 0 in one block runs once, from 1 to 0.
    if (auto existing = layer_->animationForKey(key); existing && existing->transaction_ == t) {
        if (auto* basic = dynamic_cast<CABasicAnimation*>(existing.get())) basic->setToValue(to);
        return;
    }
    auto animation = std::make_shared<CABasicAnimation>(key);
    // From what the screen shows now, rather than the old model value.
    if ((t->options & UIViewAnimationOptionBeginFromCurrentState) && layer_->animationForKey(key))
        from = layer_->presentationValue(key);
    animation->setFromValue(std::move(from));
    animation->setToValue(std::move(to));
    animation->setDuration(t->duration);
    animation->setBeginTime(t->delay);
    // A delayed block shows its start values until it begins, as the platform's blocks do.
    if (t->delay > 0) animation->setFillMode(kCAFillModeBackwards);
    // Repeats without end, so such an animation does not finish by running out.
    if (t->options & UIViewAnimationOptionRepeat) animation->setRepeatCount(HUGE_VALF);
    animation->setAutoreverses(t->options & UIViewAnimationOptionAutoreverse);
    // The curve sits in bits 16 and 17 of the options, where setAnimationCurve also writes it. No
    // curve bits, the value 0, means ease in and out; 2 shifted left by 16 means ease out.
    switch ((t->options >> 16) & 3u) {
        case 1: animation->setTimingFunction(kCAMediaTimingFunctionEaseIn); break;
        case 2: animation->setTimingFunction(kCAMediaTimingFunctionEaseOut); break;
        case 3: animation->setTimingFunction(kCAMediaTimingFunctionLinear); break;
        default: animation->setTimingFunction(kCAMediaTimingFunctionEaseInEaseOut); break;
    }
    animation->transaction_ = t;
    layer_->addAnimation(animation, key);
    // The block records which layer and key each animation went to, and live grows with each one
    // added.
    t->members.push_back({layer_, key, animation.get()});
    ++t->live;
}

void UIView::animateWithDuration(double duration, double delay, uint32_t options,
                                 const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    auto t = std::make_shared<detail::AnimationTransaction>();
    t->duration = duration;
    t->delay = delay;
    t->options = options;
    t->completion = std::move(completion);
    AnimationState& st = animationState();
    st.stack.push_back(t);
    // Pops the block even if the animations closure throws; left on the stack, it would capture
    // later, unrelated changes.
    struct Pop {
        AnimationState& st;
        ~Pop() { st.stack.pop_back(); }
    };
    {
        Pop pop{st};
        if (animations) animations();
    }
    // Counted before start(), so that a completion reached from inside it finds the block already
    // in the count.
    ++st.running;
    t->start();
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::beginAnimations(const std::string& animationID) {
    ORV_DCHECK_MAIN_THREAD();
    auto t = std::make_shared<detail::AnimationTransaction>();
    t->animationID = animationID;
    // Stays open until commitAnimations, so each begin needs its commit. Blocks may nest, and
    // changes go to the innermost.
    animationState().stack.push_back(t);
}

void UIView::setAnimationDuration(double duration) {
    // This and the setters that follow act on the innermost open block and do nothing without one.
    // animateKey copies the duration, delay and options at the moment a property changes, so they
    // have to be set before the changes they are meant for.
    if (auto& s = animationState().stack; !s.empty()) s.back()->duration = duration;
}
void UIView::setAnimationDelay(double delay) {
    if (auto& s = animationState().stack; !s.empty()) s.back()->delay = delay;
}
void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    if (auto& s = animationState().stack; !s.empty())
        s.back()->options = (s.back()->options & ~(3u << 16)) | (static_cast<uint32_t>(curve) << 16);
}
void UIView::setAnimationBeginsFromCurrentState(bool on) {
    if (auto& s = animationState().stack; !s.empty()) {
        if (on) s.back()->options |= UIViewAnimationOptionBeginFromCurrentState;
        else s.back()->options &= ~UIViewAnimationOptionBeginFromCurrentState;
    }
}
void UIView::setAnimationDidStopHandler(std::function<void(const std::string&, bool)> handler) {
    if (auto& s = animationState().stack; !s.empty()) s.back()->didStop = std::move(handler);
}

void UIView::commitAnimations() {
    ORV_DCHECK_MAIN_THREAD();
    AnimationState& st = animationState();
    // A commit without a matching begin is ignored. Otherwise the block leaves the stack before it
    // starts, so changes made from then on no longer join it.
    if (st.stack.empty()) return;
    auto t = st.stack.back();
    st.stack.pop_back();
    ++st.running;
    t->start();
}

bool UIView::areAnimationsEnabled() { return animationState().enabled; }
void UIView::setAnimationsEnabled(bool on) { animationState().enabled = on; }

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    AnimationState& st = animationState();
    // The former state is restored rather than animations simply being turned on, so nested calls,
    // and calls while animations are off, end as they began. The guard does this even when actions
    // throws.
    bool was = st.enabled;
    st.enabled = false;
    struct Restore {
        AnimationState& st;
        bool was;
        ~Restore() { st.enabled = was; }
    } restore{st, was};
    if (actions) actions();
}

size_t UIView::runningAnimationCount() { return animationState().running; }

void detail::AnimationTransaction::complete(bool finished) {
    AnimationState& st = animationState();
    // Lowered before the handlers run, so a handler that reads runningAnimationCount does not
    // count its own block. The test keeps the unsigned count from wrapping below zero.
    if (st.running > 0) --st.running;
    auto keep = shared_from_this();
    // Moved out before being called, so a repeated complete finds them empty and what they
    // captured is released when this returns. The reference above keeps the transaction, and its
    // animationID, alive meanwhile.
    auto done = std::move(completion);
    auto stop = std::move(didStop);
    if (done) done(finished);
    if (stop) stop(animationID, finished);
}

std::ostream& operator<<(std::ostream& os, const UIView& view) {
    return os << "<" << view.className() << ": frame = " << view.frame() << ">";
}

}  // namespace orv
