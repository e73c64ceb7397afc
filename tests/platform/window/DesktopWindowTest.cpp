// The window on a real X display, driven as a person would with xdotool and grabbed with xwd.
// One case holds the steps: each process that brings up GTK costs seconds under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/maps/MKMapView.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "platform/window/DesktopWindow.h"
#include "platform/window/PointerInput.h"
#include "platform/window/WindowScaling.h"

using namespace orv;

namespace {

struct Rows : UITableViewDataSource {
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 60; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("row " + std::to_string(path.row));
        return cell;
    }
};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string windowArg(const DesktopWindow& w) { return std::to_string(w.xWindowId()); }

// xdotool's window-relative pixel of a screen point (the window shows two pixels per point).
std::string at(const DesktopWindow& w, const Point& p) {
    return "mousemove --window " + windowArg(w) + " " + std::to_string(int(p.x * 2)) + " " +
           std::to_string(int(p.y * 2));
}

Point centreOnScreen(const UIView& view) {
    const Rect r = view.convertRectToView(view.bounds(), nullptr);
    return Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// An xwd grab of a window on a 24-bit true-colour display as 0xRRGGBB pixels.
struct Grab {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;
};
std::optional<Grab> grabWindow(const DesktopWindow& w, const std::string& file) {
    if (!run("xwd -silent -id " + windowArg(w) + " -out '" + file + "'")) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return std::nullopt;
    const uint32_t headerSize = be32(b, 0), width = be32(b, 16), height = be32(b, 20), byteOrder = be32(b, 28),
                   bitsPerPixel = be32(b, 44), bytesPerLine = be32(b, 48), colours = be32(b, 76);
    if (bitsPerPixel != 32) return std::nullopt;
    const size_t data = headerSize + size_t(colours) * 12;
    if (b.size() < data + size_t(bytesPerLine) * height) return std::nullopt;
    Grab g{int32_t(width), int32_t(height), {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = data + size_t(y) * bytesPerLine + size_t(x) * 4;
            uint32_t v = byteOrder == 0 ? uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                              uint32_t(uint8_t(b[at + 2])) << 16
                                        : be32(b, at) & 0xFFFFFF;
            g.rgb.push_back(v & 0xFFFFFF);
        }
    return g;
}

// Pixels of the grab that differ from the image (every one when the sizes differ).
size_t differingPixels(const Grab& g, const RenderedImage& image) {
    if (g.width != image.width || g.height != image.height) return size_t(-1);
    size_t n = 0;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x)
            if (g.rgb[size_t(y) * size_t(g.width) + size_t(x)] != image.rgbAt(x, y)) ++n;
    return n;
}

// What the process has mapped (/proc/self/maps).
std::string mappedFiles() {
    std::ifstream in("/proc/self/maps");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool spin(const std::function<bool()>& until, double seconds = 20) { return RunLoop::main().runUntil(until, seconds); }

// One screen in the key window, 320 by 480 points (the test display's height at two pixels
// per point).
struct OneScreen {
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    OneScreen() {
        UIScreen::mainScreen().setBounds(Rect{{0, 0}, {320, 480}});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

// Spins until nothing is left to do (no work or timer of the loop, no frame due, the window
// showing what the renderer draws now), then for half a second: how many frames were rendered
// meanwhile (none, while nothing changes).
// Twice: the loop tells the window of the last work it ran only once it next waits, which
// may bring one more frame for that work in the first half second.
uint64_t framesWhileSettled(const DesktopWindow& desktop) {
    uint64_t frames = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(spin([&] {
            // Drawn first: a layout pass of the drawing may leave work behind.
            std::optional<RenderedImage> now = renderKeyWindowScreen(2.0);
            if (RunLoop::main().pendingCount() != 0 || desktop.isFrameScheduled()) return false;
            return desktop.lastFrame() && now && desktop.lastFrame()->pixels == now->pixels;
        }));
        const uint64_t settled = desktop.framesRendered();
        RunLoop::main().runUntil([] { return false; }, 0.5);
        frames = desktop.framesRendered() - settled;
    }
    return frames;
}

}  // namespace

TEST(DesktopWindowTest, WithoutADisplayItSaysSoAndOpensNothing) {
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    std::string why;
    EXPECT_EQ(DesktopWindow::open(&why), nullptr);
    EXPECT_EQ(why, "no display: DISPLAY is not set");
    setenv("DISPLAY", ":65000", 1);  // no server there
    EXPECT_EQ(DesktopWindow::open(&why), nullptr);
    EXPECT_EQ(why, "cannot open the display :65000");
    // Nothing of the engine was started on the way.
    EXPECT_FALSE(WebEngine::isStarted());
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(DesktopWindowTest, ClicksDragsAndTypingReachTheScreenAndTheWindowShowsWhatTheRendererDraws) {
    std::string why;
    ASSERT_TRUE(XvfbDisplay::ensure(&why)) << why;
    // A screen that fits the test display's height at two pixels per point.
    UIScreen::mainScreen().setBounds(Rect{{0, 0}, {320, 480}});
    auto window = std::make_shared<UIWindow>();
    auto first = std::make_shared<UIViewController>();
    first->setTitle("first");
    auto field = std::make_shared<UITextField>(Rect{{20, 80}, {280, 40}});
    field->setPlaceholder("name");
    first->view()->addSubview(field);
    auto second = std::make_shared<UIViewController>();
    second->setTitle("second");
    auto table = std::make_shared<UITableView>(Rect{{0, 0}, {320, 431}}, UITableViewStyle::Plain);
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    second->view()->addSubview(table);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();

    std::unique_ptr<DesktopWindow> desktop = DesktopWindow::open(&why);
    ASSERT_NE(desktop, nullptr) << why;
    ASSERT_TRUE(spin([&] { return desktop->framesShown() > 0; }));
    // The window needs the toolkit only: no web view, so nothing of the engine was loaded.
    const std::string maps = mappedFiles();
    EXPECT_NE(maps.find("orvianta-toolkit"), std::string::npos);
    for (const char* engine : {"orvianta-webengine", "libwebkit2gtk", "libjavascriptcoregtk"})
        EXPECT_EQ(maps.find(engine), std::string::npos) << engine;
    EXPECT_FALSE(WebEngine::isStarted());

    // A click on the second tab's item.
    auto item = DeviceInput::findView("second");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(run("xdotool " + at(*desktop, centreOnScreen(*item)) + " click 1"));
    EXPECT_TRUE(spin([&] { return tabs->selectedIndex() == 1; }));

    // A drag up the list scrolls it.
    const Point from{160, 300};
    ASSERT_TRUE(run("xdotool " + at(*desktop, from) + " mousedown 1 " + at(*desktop, Point{160, 280}) + " " +
                    at(*desktop, Point{160, 200}) + " mouseup 1"));
    EXPECT_TRUE(spin([&] { return table->contentOffset().y >= 50; })) << table->contentOffset().y;

    // Typing goes to the field that has the focus.
    tabs->setSelectedIndex(0);
    ASSERT_TRUE(spin([&] { return field->window() != nullptr; }));
    ASSERT_TRUE(run("xdotool " + at(*desktop, centreOnScreen(*field)) + " click 1"));
    ASSERT_TRUE(spin([&] { return field->isEditing(); }));
    ASSERT_TRUE(run("xdotool windowfocus --sync " + windowArg(*desktop) + " type --delay 5 'abc 12'"));
    EXPECT_TRUE(spin([&] { return field->text() == "abc 12"; })) << field->text();
    ASSERT_TRUE(run("xdotool key BackSpace"));
    EXPECT_TRUE(spin([&] { return field->text() == "abc 1"; })) << field->text();

    // Ctrl+V pastes the application's pasteboard (which the desktop's clipboard follows).
    UIPasteboard::generalPasteboard()->setString(std::string("故宫"));
    ASSERT_TRUE(run("xdotool key ctrl+v"));
    EXPECT_TRUE(spin([&] { return field->text() == "abc 1故宫"; })) << field->text();

    // A right click is a long press of what lies under the pointer.
    auto pressable = std::make_shared<UIView>(Rect{{20, 200}, {280, 100}});
    first->view()->addSubview(pressable);
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    int pressesBegun = 0;
    press->addTarget(WeakReference(), [&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerState::Began) ++pressesBegun;
    });
    addGestureRecognizer(*pressable, press);
    ASSERT_TRUE(run("xdotool " + at(*desktop, centreOnScreen(*pressable)) + " click 3"));
    EXPECT_TRUE(spin([&] { return pressesBegun == 1 && press->state() == UIGestureRecognizerState::Possible; }))
        << pressesBegun << " " << toString(press->state());
    pressable->removeFromSuperview();

    // The window's pixels are the renderer's, exactly, once the last change is shown.
    const std::string file = ::testing::TempDir() + "window.xwd";
    size_t differing = size_t(-1);
    spin([&] {
        std::optional<RenderedImage> expected = renderKeyWindowScreen(2.0);
        std::optional<Grab> grab = grabWindow(*desktop, file);
        differing = expected && grab ? differingPixels(*grab, *expected) : size_t(-1);
        return differing == 0;
    });
    EXPECT_EQ(differing, 0u);
    std::remove(file.c_str());
}

// A number of `xwininfo`'s report on a window ("root" for the display), such as "Height".
static int xwininfoField(const std::string& window, const std::string& field) {
    const std::string command = "xwininfo " + (window == "root" ? std::string("-root") : "-id " + window);
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    char line[256];
    int value = -1;
    while (std::fgets(line, sizeof line, out)) {
        const std::string text = line;
        const size_t at = text.find(field + ":");
        if (at != std::string::npos && text.find_first_not_of(' ') == at) value = std::atoi(text.c_str() + at + field.size() + 1);
    }
    pclose(out);
    return value;
}

// A phone screen taller than the test display at two pixels per point: the window opens fitted to
// the display, the whole screen in it. Over a map the wheel zooms about the pointer, a double
// click zooms in and + and - zoom it; in a field the text slides to keep the caret in view and
// Ctrl+A selects all of it for the next typing to replace.
TEST(DesktopWindowTest, ATallScreenFitsTheDisplayAndTheMapAndFieldAnswerTheHand) {
    std::string why;
    ASSERT_TRUE(XvfbDisplay::ensure(&why)) << why;
    MapTileLoader::setShared(std::make_shared<MapTileLoader>(""));
    UIScreen::mainScreen().setBounds(Rect{{0, 0}, {320, 568}});
    auto window = std::make_shared<UIWindow>();
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto map = std::make_shared<MKMapView>(Rect{{0, 100}, {320, 300}});
    root->view()->addSubview(map);
    auto field = std::make_shared<UITextField>(Rect{{20, 450}, {140, 40}});
    root->view()->addSubview(field);
    window->layoutIfNeeded();
    map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});

    std::unique_ptr<DesktopWindow> desktop = DesktopWindow::open(&why);
    ASSERT_NE(desktop, nullptr) << why;
    ASSERT_TRUE(spin([&] { return desktop->framesShown() > 0; }));
    const int displayHeight = xwininfoField("root", "Height");
    const int width = xwininfoField(windowArg(*desktop), "Width"), height = xwininfoField(windowArg(*desktop), "Height");
    ASSERT_GT(displayHeight, 0);
    ASSERT_LT(displayHeight, 568 * 2) << "the test display is taller than the screen at two pixels per point";
    EXPECT_LE(height, displayHeight);
    EXPECT_GE(height, displayHeight - WindowScaling::kFrameAllowance - 1);
    EXPECT_NEAR(double(width) / height, 320.0 / 568, 2.0 / height);
    // Where a screen point is in the window now.
    const WindowScaling scaling = WindowScaling::fit(Size{320, 568}, Size{double(width), double(height)});
    auto to = [&](const Point& p) {
        return "mousemove --window " + windowArg(*desktop) + " " + std::to_string(int(std::lround(scaling.offset.x + p.x * scaling.scale))) +
               " " + std::to_string(int(std::lround(scaling.offset.y + p.y * scaling.scale)));
    };

    // Two wheel steps away from the person over the map's upper left: zoomed in about the pointer.
    const double zoom = map->zoomLevel();
    const Point over{80, 160};
    const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(over, nullptr);
    ASSERT_TRUE(run("xdotool " + to(over) + " click 4 click 4"));
    ASSERT_TRUE(spin([&] { return map->zoomLevel() >= zoom + 2 * PointerInput::kWheelZoomPerStep - 1e-9; })) << map->zoomLevel();
    const Point stays = map->convertCoordinateToPointToView(under, nullptr);
    // Within the pointer's pixel.
    EXPECT_NEAR(stays.x, over.x, 1.5 / scaling.scale);
    EXPECT_NEAR(stays.y, over.y, 1.5 / scaling.scale);
    ASSERT_TRUE(run("xdotool click 5 click 5"));
    ASSERT_TRUE(spin([&] { return std::fabs(map->zoomLevel() - zoom) < 1e-6; })) << map->zoomLevel();

    // A double click zooms in one level; the keys zoom in and out about the middle.
    ASSERT_TRUE(run("xdotool " + to(Point{200, 300}) + " click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(spin([&] { return std::fabs(map->zoomLevel() - (zoom + 1)) < 1e-6; })) << map->zoomLevel();
    ASSERT_TRUE(run("xdotool windowfocus --sync " + windowArg(*desktop) + " key plus"));
    ASSERT_TRUE(spin([&] { return std::fabs(map->zoomLevel() - (zoom + 2)) < 1e-6; })) << map->zoomLevel();
    ASSERT_TRUE(run("xdotool key minus key minus"));
    ASSERT_TRUE(spin([&] { return std::fabs(map->zoomLevel() - zoom) < 1e-6; })) << map->zoomLevel();

    // Typing past the field's width: the caret and the end typed stay inside the field.
    ASSERT_TRUE(run("xdotool " + to(Point{90, 470}) + " click 1"));
    ASSERT_TRUE(spin([&] { return field->isEditing(); }));
    const std::string typed = "tiananmen square";
    ASSERT_TRUE(run("xdotool type --delay 5 '" + typed + "'"));
    ASSERT_TRUE(spin([&] { return field->text() == typed; })) << field->text();
    EXPECT_GT(field->editingTextOffset(), 0);
    EXPECT_LE(field->caretRect().origin.x + field->caretRect().size.width, field->bounds().size.width);
    // Ctrl+A, then a letter: the letter is all that is left.
    ASSERT_TRUE(run("xdotool key ctrl+a"));
    ASSERT_TRUE(spin([&] { return field->hasSelection(); }));
    ASSERT_TRUE(run("xdotool type z"));
    EXPECT_TRUE(spin([&] { return field->text() == "z"; })) << field->text();
    ASSERT_TRUE(run("xdotool key ctrl+a key BackSpace"));
    EXPECT_TRUE(spin([&] { return field->text().empty(); })) << field->text();
    MapTileLoader::setShared(nullptr);
}

// A page that changes by itself (here its script, run with no input to the window) shows in
// the window: the web view follows the page's drawing and the window follows the view.
TEST(DesktopWindowTest, AWebPageRedrawsLiveInTheWindow) {
    std::string why;
    ASSERT_TRUE(XvfbDisplay::ensure(&why)) << why;
    OneScreen screen;
    const auto& root = screen.root;
    auto page = std::make_shared<UIWebView>(Rect{{0, 100}, {320, 200}});
    root->view()->addSubview(page);
    std::unique_ptr<DesktopWindow> desktop = DesktopWindow::open(&why);
    ASSERT_NE(desktop, nullptr) << why;

    page->loadHTMLString("<html><body style='margin:0;background:#ff0000'></body></html>", "http://127.0.0.1/");
    // A pixel in the middle of the page, as the window shows it (two pixels per point).
    auto shown = [&] {
        const RenderedImage* frame = desktop->lastFrame();
        return frame ? frame->rgbAt(320, 400) : 0u;
    };
    ASSERT_TRUE(spin([&] { return shown() == 0xFF0000u; })) << std::hex << shown();

    // A script turns the page blue, then animates it to green a few frames later.
    page->evaluateJavaScript("document.body.style.background = '#0000ff';"
                             "var n = 0; (function step() { if (++n < 5) requestAnimationFrame(step);"
                             " else document.body.style.background = '#00ff00'; })();",
                             {});
    ASSERT_TRUE(spin([&] { return shown() == 0x00FF00u; })) << std::hex << shown();

    // What the window holds is what its grab shows.
    const std::string file = ::testing::TempDir() + "live.xwd";
    uint32_t grabbed = 0;
    spin([&] {
        std::optional<Grab> grab = grabWindow(*desktop, file);
        grabbed = grab && grab->width > 320 && grab->height > 400 ? grab->rgb[size_t(400) * size_t(grab->width) + 320] : 0;
        return grabbed == 0x00FF00u;
    });
    EXPECT_EQ(grabbed, 0x00FF00u);
    std::remove(file.c_str());

    // A page at rest costs no snapshots and no frames.
    EXPECT_EQ(framesWhileSettled(*desktop), 0u);
}

// Marks that flash on and on (as the welcome tour's globe does: a new one every 0.15 s, each
// fading in) redraw the window while they play, one frame for each moment of the clock that
// changes the screen, and once the last one is gone the window draws nothing more. The clock
// is virtual and moves in ticks, each as work posted to the loop (as the driver runs its
// `clock` command), so that what the window shows at each tick is known whatever the
// machine's speed; how often frames come in real time is window_bench's figure.
TEST(DesktopWindowTest, AnimationsRedrawTheWindowOnceForEachChangeOfTheClockAndThenNothing) {
    std::string why;
    ASSERT_TRUE(XvfbDisplay::ensure(&why)) << why;
    OneScreen screen;
    const auto& root = screen.root;
    std::unique_ptr<DesktopWindow> desktop = DesktopWindow::open(&why);
    ASSERT_NE(desktop, nullptr) << why;
    ASSERT_TRUE(spin([&] { return desktop->framesShown() > 0; }));
    RunLoop& loop = RunLoop::main();
    loop.setVirtualClock(true);

    const UIView* container = root->view().get();
    int flashes = 0;
    auto flash = [&] {
        auto mark = std::make_shared<UIView>(Rect{{double(20 * (flashes % 10)), 200}, {20, 20}});
        mark->setBackgroundColor(UIColor::redColor());
        mark->setAlpha(0);
        root->view()->addSubview(mark);
        std::weak_ptr<UIView> weak = mark;
        UIView::animateWithDuration(0.45, 0, 0, [&] { mark->setAlpha(1); }, [weak](bool) {
            if (auto m = weak.lock()) m->removeFromSuperview();
        });
        ++flashes;
    };
    loop.post(flash);
    const RunLoop::TimerId timer = loop.scheduleRepeating(0.15, flash);

    // Each tick: the clock moves, and the window shows the screen of that moment. A frame per
    // tick that changed the screen and none for one that did not: renders of the same moment
    // (the window keeps rendering while layers animate) show nothing new. And no render comes
    // between the one that shows the tick and the loop's next turn (the next tick), however
    // long a render takes.
    constexpr double kTick = 0.05;
    size_t ticks = 0, changedTicks = 0;
    auto tick = [&] {
        ++ticks;
        const uint64_t shownBefore = desktop->framesShown(), renderedBefore = desktop->framesRendered();
        const orv::FramePixels before = desktop->lastFrame()->pixels;
        std::optional<RenderedImage> expected;
        loop.post([&] {
            loop.advance(kTick);
            expected = renderKeyWindowScreen(2.0);
        });
        ASSERT_TRUE(spin([&] { return expected && desktop->lastFrame()->pixels == expected->pixels; }))
            << "tick " << ticks;
        const uint64_t shown = desktop->framesShown() - shownBefore;
        EXPECT_EQ(desktop->framesRendered() - renderedBefore, shown) << "tick " << ticks;
        if (expected->pixels != before) {
            ++changedTicks;
            EXPECT_EQ(shown, 1u) << "tick " << ticks;
        } else {
            EXPECT_EQ(shown, 0u) << "tick " << ticks;
        }
    };
    while (flashes < 4) {
        ASSERT_LT(ticks, 100u);
        ASSERT_NO_FATAL_FAILURE(tick());
    }
    loop.cancel(timer);
    while (!container->subviews().empty() || UIView::runningAnimationCount() != 0) {
        ASSERT_LT(ticks, 100u);
        ASSERT_NO_FATAL_FAILURE(tick());
    }
    // More than one frame per flash: the fades play, not only their ends.
    EXPECT_GT(changedTicks, size_t(flashes));

    // Once the last change shows, the window has no frame due; work on the loop and the clock
    // moving on cost one look at the screen each, which finds nothing changed and renders
    // nothing, and leave no frame due.
    ASSERT_TRUE(spin([&] { return loop.pendingCount() == 0 && !desktop->isFrameScheduled(); }));
    for (int i = 0; i < 2; ++i) {
        const uint64_t shown = desktop->framesShown(), rendered = desktop->framesRendered();
        const uint64_t checks = desktop->screenChecks();
        loop.post([&] { loop.advance(kTick); });
        ASSERT_TRUE(spin([&] { return desktop->screenChecks() > checks && !desktop->isFrameScheduled(); }));
        EXPECT_EQ(desktop->screenChecks(), checks + 1);
        EXPECT_EQ(desktop->framesRendered(), rendered);
        EXPECT_EQ(desktop->framesShown(), shown);
    }
}

namespace {

// The application's life-cycle calls, in order.
struct LifeCycleLog : UIApplicationDelegate {
    std::vector<std::string> calls;
    void applicationWillResignActive(UIApplication&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(UIApplication&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
};

std::string joined(const std::vector<std::string>& calls) {
    std::string text;
    for (const auto& call : calls) text += (text.empty() ? "" : " ") + call;
    return text;
}

}  // namespace

// The window's life is the application's: unmapped (a minimise on a bare X server) it goes to
// the background, mapped again to the foreground and active, once even when the focus comes
// back with the map; the focus lost and given back resigns and activates it. Each step waits
// for the whole list of calls so far, so a second activation of an earlier step shows too.
TEST(DesktopWindowTest, HidingShowingAndTheFocusMoveTheApplicationThroughItsLifeCycle) {
    std::string why;
    ASSERT_TRUE(XvfbDisplay::ensure(&why)) << why;
    OneScreen screen;
    const auto& app = UIApplication::sharedApplication();
    auto log = std::make_shared<LifeCycleLog>();
    app->setDelegate(log);
    ASSERT_EQ(app->applicationState(), UIApplicationState::Active);
    // The pointer off the window: the focus is only where the steps put it.
    ASSERT_TRUE(run("xdotool mousemove " + std::to_string(xwininfoField("root", "Width") - 1) + " " +
                    std::to_string(xwininfoField("root", "Height") - 1)));
    std::unique_ptr<DesktopWindow> desktop = DesktopWindow::open(&why);
    ASSERT_NE(desktop, nullptr) << why;
    ASSERT_TRUE(spin([&] { return desktop->framesShown() > 0; }));
    const std::string id = windowArg(*desktop);
    ASSERT_TRUE(run("xdotool windowfocus --sync " + id));

    auto reaches = [&](const std::string& calls, UIApplicationState state) {
        const bool reached = spin([&] { return joined(log->calls) == calls && app->applicationState() == state; });
        EXPECT_TRUE(reached) << joined(log->calls);
        return reached;
    };
    ASSERT_TRUE(run("xdotool windowunmap --sync " + id));
    ASSERT_TRUE(reaches("resign background", UIApplicationState::Background));
    // Mapped and focused together: one activation.
    ASSERT_TRUE(run("xdotool windowmap --sync " + id + " windowfocus --sync " + id));
    ASSERT_TRUE(reaches("resign background foreground active", UIApplicationState::Active));
    // The focus to the desktop (the root window) and back.
    ASSERT_TRUE(run("xdotool search --maxdepth 0 --name '' windowfocus --sync"));
    ASSERT_TRUE(reaches("resign background foreground active resign", UIApplicationState::Inactive));
    ASSERT_TRUE(run("xdotool windowfocus --sync " + id));
    ASSERT_TRUE(reaches("resign background foreground active resign active", UIApplicationState::Active));
    app->setDelegate(nullptr);
}
