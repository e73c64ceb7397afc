#include "platform/ui/FirstShown.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

struct Waiting {
    std::weak_ptr<UIView> view;
    Task shown;
};

struct State {
    bool frameSource = false;
    std::vector<Waiting> waiting;
};

State& state() {
    static auto* s = new State();
    return *s;
}

bool containsRect(const Rect& outer, const Rect& inner) {
    return rectGetMinX(outer) <= rectGetMinX(inner) && rectGetMinY(outer) <= rectGetMinY(inner) &&
           rectGetMaxX(outer) >= rectGetMaxX(inner) && rectGetMaxY(outer) >= rectGetMaxY(inner);
}

// How much of a ground must show for it to cover what lies beneath: a dimming's is plenty; a
// screen faded all but out at the end of its going is not.
constexpr double kCoveringAlpha = 0.01;

// Whether `over` (drawn above the area), or a view in it, lays a ground over all of `area`
// (screen points) as the screen shows it now: shown, with its animations played to the loop's
// time, a ground seen through no more than `opacity` of what it is in. A dimming covers too:
// a text under it is not yet the text a person reads.
bool coversArea(const UIView& over, const Rect& area, double opacity) {
    if (over.isHidden() || !containsRect(over.convertRectToView(over.bounds(), nullptr), area)) return false;
    const CALayerPresentation shown = over.layer()->presentation();
    opacity *= shown.opacity;
    if (opacity < kCoveringAlpha) return false;
    if (shown.backgroundColor && shown.backgroundColor->alpha * opacity >= kCoveringAlpha) return true;
    for (const auto& sub : over.subviews())
        if (coversArea(*sub, area, opacity)) return true;
    return false;
}

// Whether a window drawn above the view's own covers it (the welcome tour, the alert window's
// dimming under an alert or a sheet).
bool coveredByWindowAbove(const UIView& view, const Rect& area) {
    const auto window = view.window();
    if (!window) return false;
    const auto windows = UIApplication::sharedApplication()->windows();
    auto above = std::find(windows.begin(), windows.end(), window);
    if (above == windows.end()) return false;
    for (++above; above != windows.end(); ++above)
        if (coversArea(**above, area, 1)) return true;
    return false;
}

// In a window, with nothing above it hidden, and nothing drawn over it: no later view of its
// window (a screen still going away) and no window above its own.
bool onScreen(const UIView& view) {
    const auto window = view.window();
    if (!window) return false;
    for (const UIView* v = &view; v; v = v->superview().get())
        if (v->isHidden()) return false;
    const Rect area = view.convertRectToView(view.bounds(), nullptr);
    for (const UIView* v = &view; v != window.get(); v = v->superview().get()) {
        const auto parent = v->superview();
        const auto& siblings = parent->subviews();
        auto above = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == v; });
        if (above == siblings.end()) continue;
        for (++above; above != siblings.end(); ++above)
            if (coversArea(**above, area, 1)) return false;
    }
    return !coveredByWindowAbove(view, area);
}

// With no frame source: the loop's next turn, unless a window lies over the view then; such a
// view waits until a window hides (FirstShown::windowHidden).
void showWithoutFrames(const std::weak_ptr<UIView>& weak, Task shown) {
    RunLoop::main().post([weak, shown = std::move(shown)]() mutable {
        auto view = weak.lock();
        if (!view) return;
        State& s = state();
        // Frames came meanwhile: the view waits for one.
        if (s.frameSource || coveredByWindowAbove(*view, view->convertRectToView(view->bounds(), nullptr))) {
            s.waiting.push_back(Waiting{weak, std::move(shown)});
            return;
        }
        shown();
    });
}

}  // namespace

void FirstShown::whenShown(const std::shared_ptr<UIView>& view, Task shown) {
    ORV_DCHECK_MAIN_THREAD();
    if (!view || !shown) return;
    State& s = state();
    if (!s.frameSource) {
        showWithoutFrames(view, std::move(shown));
        return;
    }
    s.waiting.push_back(Waiting{view, std::move(shown)});
}

void FirstShown::afterShownFor(const std::shared_ptr<UIView>& view, double seconds, Task task) {
    whenShown(view, [seconds, task = std::move(task)] { RunLoop::main().postDelayed(seconds, task); });
}

void FirstShown::setFrameSource(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    State& s = state();
    s.frameSource = on;
    if (on) return;
    // No frames will come: what waits counts from the loop's next turn, as with no window.
    std::vector<Waiting> left = std::exchange(s.waiting, {});
    for (Waiting& w : left)
        if (auto view = w.view.lock()) whenShown(view, std::move(w.shown));
}

void FirstShown::windowHidden() {
    ORV_DCHECK_MAIN_THREAD();
    State& s = state();
    // With frames, the next frame looks again.
    if (s.frameSource || s.waiting.empty()) return;
    std::vector<Waiting> left = std::exchange(s.waiting, {});
    for (Waiting& w : left) showWithoutFrames(w.view, std::move(w.shown));
}

bool FirstShown::hasFrameSource() { return state().frameSource; }

void FirstShown::framePresented() {
    ORV_DCHECK_MAIN_THREAD();
    State& s = state();
    // A task may show further views; they wait for a frame of their own.
    std::vector<Waiting> now = std::exchange(s.waiting, {});
    std::vector<Task> due;
    for (Waiting& w : now) {
        auto view = w.view.lock();
        if (!view) continue;
        if (onScreen(*view))
            due.push_back(std::move(w.shown));
        else
            s.waiting.push_back(std::move(w));
    }
    for (const Task& task : due) task();
}

size_t FirstShown::waitingCount() {
    ORV_DCHECK_MAIN_THREAD();
    return state().waiting.size();
}

}  // namespace orv
