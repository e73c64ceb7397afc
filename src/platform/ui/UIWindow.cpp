/*
 * Routes touches from a window to gesture recognisers and views, and tells the application and the
 * root controller when a window shows, hides or changes root. sendEvent settles a new touch's view
 * and recognisers once and stores them on the touch, where deliverTouches finds them for later
 * phases. detail::gestureDidBegin marks touches as cancelled for their views, and deliverTouches
 * passes those by, which works because recognisers are served before views. Both pick the receiver
 * with touchTargetFor and call it through deliverToTarget.
 */
#include "platform/ui/UIWindow.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace orv {

namespace {

// The object that takes a touch's raw phases: the first control or touch handler up the
// responder chain from the touched view.
// A table cell's row (a grid cell's item) is tapped as the table's (grid's) own touch
// handling would: it selects the row when the finger lifts on the cell.
struct TouchTarget {
    // Keeps the receiver alive; handler, control, cell and gridCell are raw views of this same
    // object, and at most one of them is set.
    std::shared_ptr<UIResponder> responder;
    UITouchHandler* handler = nullptr;
    UIControl* control = nullptr;
    UITableViewCell* cell = nullptr;
    UITableView* table = nullptr;
    UICollectionViewCell* gridCell = nullptr;
    UICollectionView* grid = nullptr;
};

TouchTarget touchTargetFor(const std::shared_ptr<UIView>& view) {
    // The nearest responder wins, and for an object that is both handler and control the handler
    // does. A cell counts only when its direct superview is the table or grid; otherwise the walk
    // goes on upwards.
    for (std::shared_ptr<UIResponder> r = view; r; r = r->nextResponder()) {
        if (auto* h = dynamic_cast<UITouchHandler*>(r.get())) return TouchTarget{r, h};
        if (auto* c = dynamic_cast<UIControl*>(r.get())) return TouchTarget{r, nullptr, c};
        if (auto* cell = dynamic_cast<UITableViewCell*>(r.get()))
            if (auto* table = dynamic_cast<UITableView*>(cell->superview().get()))
                return TouchTarget{r, nullptr, nullptr, cell, table};
        if (auto* cell = dynamic_cast<UICollectionViewCell*>(r.get()))
            if (auto* grid = dynamic_cast<UICollectionView*>(cell->superview().get()))
                return TouchTarget{r, nullptr, nullptr, nullptr, nullptr, cell, grid};
    }
    // A null responder tells deliverTouches that nobody takes the touch.
    return {};
}

void deliverToTarget(const TouchTarget& t, UITouchPhase phase, const UITouchSet& touches, const UIEvent& event) {
    if (t.handler) {
        switch (phase) {
        case UITouchPhase::Began: t.handler->touchesBegan(touches, event); break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary: t.handler->touchesMoved(touches, event); break;
        case UITouchPhase::Ended: t.handler->touchesEnded(touches, event); break;
        case UITouchPhase::Cancelled: t.handler->touchesCancelled(touches, event); break;
        }
        return;
    }
    // Cells act on the first touch of the group and on Ended alone, so a cancelled touch selects
    // nothing.
    if (t.cell && !touches.empty()) {
        const Point p = touches.front()->locationInView(t.cell);
        const bool inside = rectContainsPoint(t.cell->bounds(), p);
        if (phase == UITouchPhase::Ended && inside && t.table->allowsSelection())
            if (auto path = t.table->indexPathForCell(t.cell)) t.table->tapRowAtIndexPath(*path);
        return;
    }
    if (t.gridCell && !touches.empty()) {
        const Point p = touches.front()->locationInView(t.gridCell);
        if (phase == UITouchPhase::Ended && rectContainsPoint(t.gridCell->bounds(), p) && t.grid->allowsSelection())
            if (auto path = t.grid->indexPathForCell(t.gridCell)) t.grid->tapItemAtIndexPath(*path);
        return;
    }
    // A control tracks one finger, the first of the group, in its own coordinates; a handler gets
    // the whole set.
    if (!t.control || touches.empty()) return;
    const auto& touch = touches.front();
    const Point p = touch->locationInView(t.control);
    switch (phase) {
    case UITouchPhase::Began: t.control->trackTouchBegan(p, touch->tapCount()); break;
    case UITouchPhase::Moved:
    case UITouchPhase::Stationary: t.control->trackTouchMoved(p); break;
    case UITouchPhase::Ended: t.control->trackTouchEnded(p); break;
    case UITouchPhase::Cancelled: t.control->trackTouchCancelled(); break;
    }
}

std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersFor(const std::shared_ptr<UIView>& hit,
                                                                 const UITouch& touch) {
    // Innermost view first. A null hit gives an empty list.
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    const bool onControl = dynamic_cast<UIControl*>(hit.get()) != nullptr;
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : gestureRecognizers(*v)) {
            if (!r->isEnabled()) continue;
            // As on the platform, a tap recogniser of an enclosing view leaves a control's
            // own tap alone.
            if (onControl && v != hit && dynamic_cast<UITapGestureRecognizer*>(r.get())) continue;
            // The delegate is asked here once per touch, so its refusal keeps the recogniser off
            // that touch for good.
            if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, touch)) continue;
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen().bounds()) {}

// The qualified call sets the flag without telling the application, so that the first
// setHidden(false) counts as a change and announces the window.
UIWindow::UIWindow(const Rect& frame) : UIView(frame) { UIView::setHidden(true); }

UIWindow::~UIWindow() = default;

void UIWindow::setWindowLevel(UIWindowLevel level) {
    ORV_DCHECK_MAIN_THREAD();
    level_ = level;
    // A visible window is announced again with its new level; a hidden one is announced when it is
    // shown.
    if (!isHidden()) UIApplication::sharedApplication()->windowDidShow(std::static_pointer_cast<UIWindow>(shared_from_this()));
}

bool UIWindow::isKeyWindow() const {
    ORV_DCHECK_MAIN_THREAD();
    return UIApplication::sharedApplication()->keyWindow().get() == this;
}

void UIWindow::makeKeyWindow() {
    ORV_DCHECK_MAIN_THREAD();
    UIApplication::sharedApplication()->setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
}

void UIWindow::makeKeyAndVisible() {
    ORV_DCHECK_MAIN_THREAD();
    // Shown first, so the application has been told of the window before it is made key.
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::setHidden(bool hidden) {
    ORV_DCHECK_MAIN_THREAD();
    // Repeating the current state must not announce the window or run the root's appearance calls
    // a second time.
    if (hidden == isHidden()) return;
    // Holds the window while the application and the root controller are called, as either may
    // drop the last reference. Locking the weak pointer gives null, where shared_from_this would
    // throw, for a window that no shared_ptr owns.
    auto keep = weak_from_this().lock();
    UIView::setHidden(hidden);
    auto app = UIApplication::sharedApplication();
    if (!keep) return;
    auto self = std::static_pointer_cast<UIWindow>(keep);
    if (hidden)
        app->windowDidHide(this);
    else
        app->windowDidShow(self);
    if (root_) {
        root_->beginAppearanceTransition(!hidden, false);
        root_->endAppearanceTransition();
    }
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    ORV_DCHECK_MAIN_THREAD();
    if (controller == root_) return;
    auto keep = shared_from_this();
    // Read once, so that each begin below gets its matching end even if a callback shows or hides
    // the window in between.
    const bool visible = !isHidden();
    auto old = root_;
    if (old && visible) old->beginAppearanceTransition(false, false);
    root_ = std::move(controller);
    if (root_) {
        // Loads the new root's view if needed, while the old root is asked through viewIfLoaded,
        // which avoids loading a view just to remove it.
        const auto& v = root_->view();
        v->setFrame(bounds());
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // At the bottom, so that views added straight to the window stay above the root's.
        insertSubview(v, 0);
        if (visible) root_->beginAppearanceTransition(true, false);
    }
    // The old view may have moved to another parent meanwhile; it is removed only while it is
    // still this window's.
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview().get() == this)
        old->viewIfLoaded()->removeFromSuperview();
    if (old && visible) old->endAppearanceTransition();
    if (root_ && visible) root_->endAppearanceTransition();
}

void UIWindow::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // Layout neither loads the root's view nor resizes one that now sits in another parent.
    if (root_ && root_->viewIfLoaded() && root_->viewIfLoaded()->superview().get() == this) {
        root_->viewIfLoaded()->setFrame(bounds());
        root_->adjustScrollViewInsetsIfNeeded();
    }
}

void UIWindow::sendEvent(const UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    if (event.type() == UIEventType::Motion) {
        // A motion event arrives whole, so its beginning and end are reported back to back.
        motionBegan(event.subtype(), event);
        motionEnded(event.subtype(), event);
        return;
    }
    if (event.type() != UIEventType::Touches) return;
    auto keep = shared_from_this();
    auto self = std::static_pointer_cast<UIWindow>(keep);
    for (const auto& touch : event.touchesInPhase(UITouchPhase::Began)) {
        // A touch keeps the view it began on, even when the finger moves off it.
        if (touch->view()) continue;
        touch->setWindow(self);
        // Pending layout is done first, or the hit test would use old frames.
        layoutIfNeeded();
        auto hit = hitTest(touch->windowLocation());
        // Window and view are set before recognizersFor runs, since a recogniser's delegate is
        // handed the touch and may ask where it lies.
        touch->setView(hit);
        touch->setRecognizers(recognizersFor(hit, *touch));
    }
    // The order is fixed across the event: if one finger lifts as another lands, the landing is
    // delivered first.
    for (UITouchPhase phase : {UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Stationary,
                               UITouchPhase::Ended, UITouchPhase::Cancelled}) {
        UITouchSet touches = event.touchesInPhase(phase);
        if (!touches.empty()) deliverTouches(phase, touches, event);
    }
}

void UIWindow::deliverTouches(UITouchPhase phase, const UITouchSet& touches, const UIEvent& event) {
    // Recognisers see the touches first, each once with the touches it watches.
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    for (const auto& t : touches)
        for (const auto& r : t->gestureRecognizers())
            if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end()) recognizers.push_back(r);
    for (const auto& r : recognizers) {
        UITouchSet mine;
        for (const auto& t : touches) {
            const auto& rs = t->gestureRecognizers();
            if (std::find(rs.begin(), rs.end(), r) != rs.end()) mine.push_back(t);
        }
        r->handleTouches(phase, mine, event);
    }
    // Then the views, grouped by the object that takes them.
    std::vector<std::pair<TouchTarget, UITouchSet>> groups;
    for (const auto& t : touches) {
        // Read after the recognisers ran: one that began just now has already claimed its touches,
        // and the view no longer gets this phase.
        if (t->isCancelledForView()) continue;
        auto view = t->view();
        if (!view) continue;
        TouchTarget target = touchTargetFor(view);
        if (!target.responder) continue;
        // Remembered for gestureDidBegin, which sends a cancellation only for touches whose
        // beginning got through.
        if (phase == UITouchPhase::Began) t->setDeliveredToView(true);
        // Two fingers on different subviews of one handler make one group and one call with both
        // touches. All targets are chosen before the first is called, so a callback that changes
        // the view tree does not redirect the rest.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first.responder == target.responder; });
        if (it == groups.end())
            groups.emplace_back(target, UITouchSet{t});
        else
            it->second.push_back(t);
    }
    for (const auto& [target, set] : groups) deliverToTarget(target, phase, set, event);
    // Last, so that recognisers keep their state while the views handle the final phase.
    for (const auto& r : recognizers) r->resetIfTouchesEnded();
}

namespace detail {

void gestureDidBegin(UIGestureRecognizer& recognizer, const UITouchSet& touches) {
    // Every other recogniser sharing one of these touches fails unless the two may recognise
    // together; this happens even when the views keep their touches.
    for (const auto& t : touches)
        for (const auto& other : t->gestureRecognizers())
            if (other.get() != &recognizer && !recognizer.canRecognizeTogetherWith(*other)) other->forceFail();
    if (!recognizer.cancelsTouchesInView()) return;
    UITouchSet taken;
    // The flag is set once per touch, so a second recogniser beginning on it sends no second
    // cancellation.
    for (const auto& t : touches)
        if (!t->isCancelledForView()) {
            t->setCancelledForView(true);
            // A touch whose beginning never reached the view has nothing to cancel there.
            if (t->isDeliveredToView()) taken.push_back(t);
        }
    if (taken.empty()) return;
    auto view = taken.front()->view();
    if (!view) return;
    UIEvent event(UIEventType::Touches);
    event.setTimestamp(RunLoop::main().now());
    for (const auto& t : taken) event.addTouch(t);
    deliverToTarget(touchTargetFor(view), UITouchPhase::Cancelled, taken, event);
}

}  // namespace detail

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

Rect UIScreen::applicationFrame() const {
    ORV_DCHECK_MAIN_THREAD();
    // With the bar showing, a 320 x 568 screen gives (0, 20, 320, 548).
    const double bar = UIApplication::sharedApplication()->isStatusBarHidden() ? 0 : 20;
    return makeRect(0, bar, bounds_.size.width, bounds_.size.height - bar);
}

}  // namespace orv
