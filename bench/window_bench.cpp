// The desktop window on an X display: a real button press through the X server (XTest, as a
// mouse would send it) to the frame that shows its result, on a cached screen of two tabs;
// the pace of the frames while layers animate (no two closer than the window's frame
// interval); and the process's CPU time over a few seconds while nothing changes (it should
// be none), with only native views and with a web page on the screen; the same beside it for a
// static screen pushed over the discovery banner (whose turns no one sees), a screen showing
// only the application's spinner, and the welcome tour with its flashing globe.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/WelcomeView.h"
#include "discovery/home/VXRRecommendBannerView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UINavigationController.h"
#include "sdk/SdkRegistration.h"
#include "store/StoreRegistration.h"
#include "store/items/ContentItems.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/ViewsRegistration.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "platform/window/DesktopWindow.h"

// Last: X11's macros would clash with the names above.
#include <X11/extensions/XTest.h>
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
        // The tour and the banner keep their settings and caches in a home of their own.
        std::string home = (std::filesystem::temp_directory_path() / "orvianta-window-XXXXXX").string();
        if (mkdtemp(home.data())) setenv("ORVIANTA_HOME", home.c_str(), 1);
        sdk::orv_sdk_registerAll();
        store::orv_store_registerAll();
        app::registerWelcomeClasses();
        views::orv_views_registerAll();
        UIScreen::mainScreen().setBounds(Rect{{0, 0}, {320, 480}});
        s->window = std::make_shared<UIWindow>();
        std::vector<std::shared_ptr<UIViewController>> screens;
        for (const char* name : {"one", "two"}) {
            auto c = std::make_shared<UIViewController>();
            c->setTitle(name);
            // Screens that differ, so that each switch shows a new frame.
            c->view()->setBackgroundColor(screens.empty() ? UIColor::whiteColor() : UIColor::orangeColor());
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

double monotonicSeconds() { return double(g_get_monotonic_time()) / 1e6; }

// Runs the loop as the application does (run(), not a polling wait) for `seconds`.
void runFor(double seconds) {
    RunLoop::main().postDelayed(seconds, [] { RunLoop::main().stop(); });
    RunLoop::main().run();
}

// A press and a release of the first button at a pixel of the window, through the X server.
void clickAt(Display* x, unsigned long window, int px, int py) {
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), px, py, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
}

void BM_ClickToNextFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) return state.SkipWithError("no XTest");
    // Where the time goes: the click reaching the screen (the tab switched), the frame
    // rendered, the frame painted into the window.
    double toSwitch = 0, toRender = 0, toEvent = 0;
    static double pressSeen = -1;
    gdk_event_handler_set(
        [](GdkEvent* e, gpointer) {
            if (e->type == GDK_BUTTON_RELEASE && pressSeen < 0) pressSeen = monotonicSeconds();
            gtk_main_do_event(e);
        },
        nullptr, nullptr);
    for (auto _ : state) {
        // Each click selects the other tab; both screens were shown before (cached). The
        // function runs more than once, so the tab it starts from is the one showing.
        const uint64_t tab = 1 - s.tabs->selectedIndex();
        auto item = DeviceInput::findView(tab == 1 ? "two" : "one");
        const Rect r = item->convertRectToView(item->bounds(), nullptr);
        const int px = int((r.origin.x + r.size.width / 2) * 2), py = int((r.origin.y + r.size.height / 2) * 2);
        // A person's click comes well after the last frame; clicked at once, the click would
        // measure the frame interval (no frame sooner than 16 ms after the last) instead.
        state.PauseTiming();
        runFor(0.05);
        state.ResumeTiming();
        const uint64_t shown = s.desktop->framesShown(), rendered = s.desktop->framesRendered();
        pressSeen = -1;
        const double start = monotonicSeconds();
        double switched = -1, drawn = -1;
        clickAt(x, s.desktop->xWindowId(), px, py);
        if (!RunLoop::main().runUntil(
                [&] {
                    if (switched < 0 && s.tabs->selectedIndex() == tab) switched = monotonicSeconds();
                    if (switched >= 0 && drawn < 0 && s.desktop->framesRendered() > rendered)
                        drawn = monotonicSeconds();
                    return switched >= 0 && s.desktop->framesShown() > shown;
                },
                5))
            return state.SkipWithError("the click showed no frame");
        toSwitch += switched - start;
        toEvent += pressSeen - start;
        toRender += (drawn < 0 ? monotonicSeconds() : drawn) - start;
    }
    const double n = double(state.iterations());
    state.counters["switched_ms"] = 1000 * toSwitch / n;
    state.counters["event_ms"] = 1000 * toEvent / n;
    state.counters["rendered_ms"] = 1000 * toRender / n;
}
BENCHMARK(BM_ClickToNextFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Marks that flash on and on, as the welcome tour's globe does (a new one every 0.15 s, each
// fading in over 0.45 s), on the real clock: the time between the frames that changed the
// screen, as the window took them. The shortest should not be under the frame interval; the
// longest shows frames the machine could not render in time.
void BM_AnimationFramePacing(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    s.tabs->setSelectedIndex(0);
    const auto& view = s.tabs->selectedViewController()->view();
    int flashes = 0;
    auto flash = [&] {
        auto mark = std::make_shared<UIView>(Rect{{double(20 * (flashes++ % 10)), 200}, {20, 20}});
        mark->setBackgroundColor(UIColor::redColor());
        mark->setAlpha(0);
        view->addSubview(mark);
        std::weak_ptr<UIView> weak = mark;
        UIView::animateWithDuration(0.45, 0, 0, [&] { mark->setAlpha(1); }, [weak](bool) {
            if (auto m = weak.lock()) m->removeFromSuperview();
        });
    };
    constexpr double kSeconds = 3;
    std::vector<double> intervals;
    uint64_t shown = 0, rendered = 0;
    for (auto _ : state) {
        flash();
        const RunLoop::TimerId timer = RunLoop::main().scheduleRepeating(0.15, flash);
        const uint64_t shownBefore = s.desktop->framesShown(), renderedBefore = s.desktop->framesRendered();
        // The predicate runs after each frame the loop dispatches, so each one is seen; the
        // first new one starts the count (the frame before it came before the animation).
        double last = s.desktop->lastFrameTime();
        bool started = false;
        const double end = monotonicSeconds() + kSeconds;
        RunLoop::main().runUntil(
            [&] {
                const double at = s.desktop->lastFrameTime();
                if (at != last) {
                    if (started) intervals.push_back(at - last);
                    started = true;
                    last = at;
                }
                return monotonicSeconds() >= end;
            },
            kSeconds + 1);
        RunLoop::main().cancel(timer);
        shown += s.desktop->framesShown() - shownBefore;
        rendered += s.desktop->framesRendered() - renderedBefore;
        state.PauseTiming();
        RunLoop::main().runUntil([] { return UIView::runningAnimationCount() == 0; }, 5);
        for (const auto& sub : std::vector<std::shared_ptr<UIView>>(view->subviews())) sub->removeFromSuperview();
        state.ResumeTiming();
    }
    if (intervals.empty()) return state.SkipWithError("no two frames");
    double sum = 0;
    for (double i : intervals) sum += i;
    state.counters["frames_per_second"] = double(shown) / (kSeconds * double(state.iterations()));
    state.counters["interval_ms_shortest"] = 1000 * *std::min_element(intervals.begin(), intervals.end());
    state.counters["interval_ms_mean"] = 1000 * sum / double(intervals.size());
    state.counters["interval_ms_longest"] = 1000 * *std::max_element(intervals.begin(), intervals.end());
    state.counters["renders_per_frame"] = shown ? double(rendered) / double(shown) : 0;
}
BENCHMARK(BM_AnimationFramePacing)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void idleCpu(benchmark::State& state, Scene& s) {
    runFor(0.5);  // let the last frame and snapshot settle
    const uint64_t rendered = s.desktop->framesRendered();
    constexpr double kSeconds = 3;
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        runFor(kSeconds);
        cpu += cpuSeconds() - before;
    }
    state.counters["cpu_percent"] = 100 * cpu / (kSeconds * double(state.iterations()));
    state.counters["frames_while_idle"] = double(s.desktop->framesRendered() - rendered);
}

void BM_IdleCpu(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    s.tabs->setSelectedIndex(0);
    idleCpu(state, s);
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleCpuWithAWebPage(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    s.tabs->setSelectedIndex(1);
    auto page = std::make_shared<UIWebView>(Rect{{0, 0}, {320, 400}});
    s.tabs->selectedViewController()->view()->addSubview(page);
    page->loadHTMLString("<html><body><h1>北京</h1><p>A page that stays as it is.</p></body></html>",
                         "http://127.0.0.1/");
    if (!RunLoop::main().runUntil([&] { return !page->isLoading() && page->snapshot(); }, 30))
        return state.SkipWithError("the page did not load");
    idleCpu(state, s);
    page->removeFromSuperview();
}
BENCHMARK(BM_IdleCpuWithAWebPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Shows `root` in the window in place of the tabs for one measure (after `before`, with the
// screen shown), then the tabs again.
void idleCpuShowing(benchmark::State& state, const std::shared_ptr<UIViewController>& root,
                    const std::function<void()>& before = {}) {
    Scene& s = scene();
    s.window->setRootViewController(root);
    runFor(0.3);
    if (before) before();
    idleCpu(state, s);
    s.window->setRootViewController(s.tabs);
}

// A static screen pushed over a screen with the discovery banner of three advertisements,
// which turns every 4 s while it shows.
void BM_IdleCpuOverTheBannersScreen(benchmark::State& state) {
    if (!scene().desktop) return state.SkipWithError("no window");
    auto home = std::make_shared<UIViewController>();
    auto banner = discovery::VXRRecommendBannerView::initWithFrame(makeRect(0, 64, 320, 128));
    auto ads = std::make_shared<store::ItemArray>();
    for (int i = 0; i < 3; ++i)
        ads->push_back(store::BaseItem::withDictionary<store::AdsItem>(
            {{"id", std::to_string(900 + i)}, {"title", "广告" + std::to_string(i)}, {"img", ""}}));
    banner->setAdsData(ads);
    home->view()->addSubview(banner);
    auto nav = UINavigationController::initWithRootViewController<UINavigationController>(home);
    auto covering = std::make_shared<UIViewController>();
    covering->setTitle("static");
    covering->view()->setBackgroundColor(UIColor::whiteColor());
    bool turningWhileCovered = true;
    idleCpuShowing(state, nav, [&] {
        nav->pushViewController(covering, false);
        turningWhileCovered = banner->timerCounting();
    });
    state.counters["banner_turning_while_covered"] = turningWhileCovered;
}
BENCHMARK(BM_IdleCpuOverTheBannersScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A screen that shows only the application's spinner, as a list does while it loads.
void BM_IdleCpuWithASpinner(benchmark::State& state) {
    if (!scene().desktop) return state.SkipWithError("no window");
    auto screen = std::make_shared<UIViewController>();
    screen->view()->setBackgroundColor(UIColor::whiteColor());
    auto spinner = views::VXRActivityIndicatorView::defaultActivityIndicatorView();
    spinner->setCenter(Point{160, 240});
    screen->view()->addSubview(spinner);
    idleCpuShowing(state, screen);
}
BENCHMARK(BM_IdleCpuWithASpinner)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The welcome tour over the screen once its opening has played: the globe flashes on.
void BM_IdleCpuWelcomeTour(benchmark::State& state) {
    Scene& s = scene();
    if (!s.desktop) return state.SkipWithError("no window");
    app::WelcomeView::showWelcome(true);
    runFor(3);  // the opening sequence
    idleCpu(state, s);
    if (auto tour = app::WelcomeView::showingWelcome()) tour->hideWelcome();
    runFor(1);
}
BENCHMARK(BM_IdleCpuWelcomeTour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The engine's process environment, as the program settles it, before any thread.
const bool kEngineEnvironment = (orv::WebEngine::prepareProcessEnvironment(), true);

}  // namespace

BENCHMARK_MAIN();
