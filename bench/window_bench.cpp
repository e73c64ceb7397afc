// The desktop window on an X display: a real button press through the X server (XTest) to
// the frame that shows its result, on a cached screen of two tabs; and the process's CPU time
// over a few seconds while nothing changes (it should be none).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "platform/window/DesktopWindow.h"

// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

using namespace orv;

namespace {

struct Scene {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITabBarController> tabs;
    std::unique_ptr<DesktopWindow> desktop;
};

Scene& scene() {
    static Scene* s = [] {
        auto* s = new Scene();
        std::string why;
        if (!XvfbDisplay::ensure(&why)) return s;
        UIScreen::mainScreen().setBounds(Rect{{0, 0}, {320, 480}});
        s->window = std::make_shared<UIWindow>();
        std::vector<std::shared_ptr<UIViewController>> screens;
        for (const char* name : {"one", "two"}) {
            auto c = std::make_shared<UIViewController>();
            c->setTitle(name);
            screens.push_back(c);
        }
        s->tabs = std::make_shared<UITabBarController>();
        s->tabs->setViewControllers(screens);
        s->window->setRootViewController(s->tabs);
        s->window->makeKeyAndVisible();
        s->desktop = DesktopWindow::open(&why);
        if (s->desktop) RunLoop::main().runUntil([s] { return s->desktop->framesShown() > 0; }, 30);
        return s;
    }();
    return *s;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_ClickToNextFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    GdkWindow* gdk = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), s.desktop->xWindowId());
    uint64_t tab = 1;
    for (auto _ : state) {
        // Each click selects the other tab; both screens were shown before (cached).
        auto item = DeviceInput::findView(tab == 1 ? "two" : "one");
        const Rect r = item->convertRectToView(item->bounds(), nullptr);
        const int x = int((r.origin.x + r.size.width / 2) * 2), y = int((r.origin.y + r.size.height / 2) * 2);
        const uint64_t shown = s.desktop->framesShown();
        gdk_test_simulate_button(gdk, x / 2, y / 2, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
        gdk_test_simulate_button(gdk, x / 2, y / 2, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE);
        RunLoop::main().runUntil([&] { return s.tabs->selectedIndex() == tab && s.desktop->framesShown() > shown; }, 5);
        tab = 1 - tab;
    }
    g_object_unref(gdk);
}
BENCHMARK(BM_ClickToNextFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_IdleCpu(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    RunLoop::main().runUntil([] { return false; }, 0.5);  // let the last frame settle
    const uint64_t rendered = s.desktop->framesRendered();
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        RunLoop::main().runUntil([] { return false; }, 3);
        cpu += cpuSeconds() - before;
    }
    state.counters["cpu_percent"] = 100 * cpu / (3.0 * double(state.iterations()));
    state.counters["frames_while_idle"] = double(s.desktop->framesRendered() - rendered);
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
