#include "platform/ui/FirstShown.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIView.h"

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

// Whether `over` (drawn above the area) or a view in it hides all of `area` (window points):
// shown, at full alpha, with a ground of full alpha over the whole of it.
bool hidesArea(const UIView& over, const Rect& area, const UIView& window) {
    if (over.isHidden() || over.alpha() < 0.99) return false;
    if (!containsRect(over.convertRectToView(over.bounds(), &window), area)) return false;
    if (over.backgroundColor() && over.backgroundColor()->alpha >= 0.99) return true;
    for (const auto& sub : over.subviews())
        if (hidesArea(*sub, area, window)) return true;
    return false;
}

// In a window, with nothing above it hidden, and not under a screen drawn over it (the
// sign-in screens still going away, say).
bool onScreen(const UIView& view) {
    const auto window = view.window();
    if (!window) return false;
    for (const UIView* v = &view; v; v = v->superview().get())
        if (v->isHidden()) return false;
    const Rect area = view.convertRectToView(view.bounds(), window.get());
    for (const UIView* v = &view; v != window.get(); v = v->superview().get()) {
        const auto parent = v->superview();
        const auto& siblings = parent->subviews();
        auto above = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == v; });
        if (above == siblings.end()) continue;
        for (++above; above != siblings.end(); ++above)
            if (hidesArea(**above, area, *window)) return false;
    }
    return true;
}

}  // namespace

void FirstShown::whenShown(const std::shared_ptr<UIView>& view, Task shown) {
    ORV_DCHECK_MAIN_THREAD();
    if (!view || !shown) return;
    State& s = state();
    if (!s.frameSource) {
        std::weak_ptr<UIView> weak = view;
        RunLoop::main().post([weak, shown = std::move(shown)] {
            if (!weak.expired()) shown();
        });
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
