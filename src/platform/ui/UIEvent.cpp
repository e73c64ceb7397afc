/*
 * Stores a touch's positions in window space and converts them to a view's space when asked, so
 * one touch can serve views at different places in the tree.
 */
#include "platform/ui/UIEvent.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

void UITouch::setWindow(const std::shared_ptr<UIWindow>& window) {
    ORV_DCHECK_MAIN_THREAD();
    window_ = window;
    // The raw pointer goes with the weak one set above; setting one without the other would break
    // the conversions.
    windowView_ = window.get();
}

void UITouch::moveTo(const Point& windowPoint) {
    ORV_DCHECK_MAIN_THREAD();
    previous_ = location_;
    location_ = windowPoint;
}

Point UITouch::locationInView(const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    // The expiry check must come before windowView_ is used, since that pointer dangles once the
    // window is gone. The unconverted window position is the answer then.
    if (!view || window_.expired()) return location_;
    return view->convertPointFromView(location_, windowView_);
}

Point UITouch::previousLocationInView(const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!view || window_.expired()) return previous_;
    return view->convertPointFromView(previous_, windowView_);
}

UITouchSet UIEvent::touchesInPhase(UITouchPhase phase) const {
    ORV_DCHECK_MAIN_THREAD();
    UITouchSet out;
    for (const auto& t : touches_)
        if (t->phase() == phase) out.push_back(t);
    return out;
}

}  // namespace orv
