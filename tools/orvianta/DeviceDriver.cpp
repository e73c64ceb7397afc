#include "DeviceDriver.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include "platform/foundation/JsonValue.h"
#include <vector>

#include "app/AppDelegate.h"
#include "app/NetStatusManager.h"
#include "app/VXRNavigationController.h"
#include "account/share/KSVShare.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/lists/VXRMyDownloadViewController.h"
#include "places/VXRCommentViewController.h"
#include "places/VXRPOIImageViewController.h"
#include "places/VXRPoiMapViewController.h"
#include "platform/maps/CLLocationManager.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/kits/ShareKit.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewTreeDump.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/web/UIWebView.h"

using namespace orv::app;

namespace orv::app {

namespace {

using Result = DeviceDriver::Result;

Result ok(std::string output = {}) { return Result{true, std::move(output), {}}; }
Result fail(std::string why) { return Result{false, {}, std::move(why)}; }

std::string trim(const std::string& text) { return std::string(orv::trimmed(text)); }

// The first word and the rest of the line (trimmed).
std::pair<std::string, std::string> splitFirst(const std::string& text) {
    std::string line = trim(text);
    size_t space = 0;
    while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space]))) ++space;
    return {line.substr(0, space), trim(line.substr(space))};
}

// The rest of the line without its last word, and that word.
std::pair<std::string, std::string> splitLast(const std::string& text) {
    std::string line = trim(text);
    size_t space = line.size();
    while (space > 0 && !std::isspace(static_cast<unsigned char>(line[space - 1]))) --space;
    return {trim(line.substr(0, space)), line.substr(space)};
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::shared_ptr<UIApplicationDelegate> applicationDelegate() {
    return UIApplication::sharedApplication()->delegate();
}

Result tap(const std::string& query) {
    if (query.empty()) return fail("tap needs a label, a text or a view path");
    auto view = DeviceInput::findView(query);
    if (!view) return fail("no view matches " + inQuotes(query));
    if (UIApplication::sharedApplication()->isIgnoringInteractionEvents())
        return fail("touches are ignored while a transition runs (wait, then tap again)");
    if (!DeviceInput::tapView(view)) return fail("the tap on " + inQuotes(query) + " was not taken (covered or hidden)");
    return ok();
}

// Two taps, the second counted as such (a map zooms in).
Result doubleTap(const std::string& query) {
    if (query.empty()) return fail("doubletap needs a label, a text or a view path");
    auto view = DeviceInput::findView(query);
    if (!view) return fail("no view matches " + inQuotes(query));
    if (!DeviceInput::tapView(view, 1) || !DeviceInput::tapView(view, 2))
        return fail("the double tap on " + inQuotes(query) + " was not taken (covered or hidden)");
    return ok();
}

Result tapAt(const std::string& args) {
    auto [xText, yText] = splitFirst(args);
    double x = 0, y = 0;
    if (!parseNumber(xText, x) || !parseNumber(yText, y)) return fail("tapat needs two numbers: X Y");
    if (!DeviceInput::tapAt(Point{x, y})) return fail("nothing took the tap at that point");
    return ok();
}

Result drag(const std::string& args) {
    auto [head, dyText] = splitLast(args);
    auto [query, dxText] = splitLast(head);
    double dx = 0, dy = 0;
    if (query.empty() || !parseNumber(dxText, dx) || !parseNumber(dyText, dy))
        return fail("drag needs a view and two numbers: drag <query> DX DY");
    auto view = DeviceInput::findView(query);
    if (!view) return fail("no view matches " + inQuotes(query));
    if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view)) {
        DeviceInput::dragScrollView(*scrollView, Point{dx, dy});
        return ok();
    }
    // A finger dragged over a view inside a scroll view that scrolls that way drags the scroll
    // view (a card of a strip pages it), as on the phone, instead of pressing the view.
    const Rect b = view->bounds();
    const Point from = view->convertPointToView(Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
    Point moved;
    if (auto scrollView = DeviceInput::scrollViewForDrag(view, from, Point{from.x + dx, from.y + dy}, &moved)) {
        DeviceInput::dragScrollView(*scrollView, moved);
        return ok();
    }
    if (!DeviceInput::swipeView(view, Point{dx, dy})) return fail("the drag on " + inQuotes(query) + " was not taken");
    return ok();
}

Result swipe(const std::string& args) {
    auto [query, direction] = splitLast(args);
    constexpr double kDistance = 100;
    Point delta;
    if (direction == "left")
        delta = Point{-kDistance, 0};
    else if (direction == "right")
        delta = Point{kDistance, 0};
    else if (direction == "up")
        delta = Point{0, -kDistance};
    else if (direction == "down")
        delta = Point{0, kDistance};
    else
        return fail("swipe needs a view and a direction: swipe <query> left|right|up|down");
    if (query.empty()) return fail("swipe needs a view and a direction: swipe <query> left|right|up|down");
    auto view = DeviceInput::findView(query);
    if (!view) return fail("no view matches " + inQuotes(query));
    if (!DeviceInput::swipeView(view, delta)) return fail("the swipe on " + inQuotes(query) + " was not taken");
    return ok();
}

Result pressAt(const std::string& args) {
    auto [xText, yText] = splitFirst(args);
    double x = 0, y = 0;
    if (!parseNumber(xText, x) || !parseNumber(yText, y)) return fail("pressat needs two numbers: X Y");
    if (!DeviceInput::longPressAt(Point{x, y})) return fail("nothing took the press at that point");
    return ok();
}

Result openUrl(const std::string& args) {
    auto [url, source] = splitFirst(args);
    if (url.empty()) return fail("url needs a URL: url <URL> [source-app]");
    if (source.find_first_of(" \t") != std::string::npos) return fail("url takes one URL and one source application");
    auto delegate = applicationDelegate();
    if (!delegate) return fail("the application has not launched");
    auto& application = *UIApplication::sharedApplication();
    if (!delegate->applicationOpenURL(application, url, source, Json()))
        return fail("the application did not open " + url);
    return ok();
}

// A link followed inside the application: a path is a page of the web site (the service in a
// demo), anything else a URL; the navigation of the current tab opens it (a native screen, or
// the browser for URLs no screen handles).
Result web(const std::string& args) {
    if (args.empty() || args.find_first_of(" \t") != std::string::npos) return fail("web needs one path or URL");
    std::string url = args;
    if (url.front() == '/') url = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMobileHost) + url;
    auto delegate = applicationDelegate();
    if (!delegate) return fail("the application has not launched");
    auto nav = AppDelegate::sharedInstance()->curNavigationController();
    if (!nav) return fail("no navigation on screen");
    if (!nav->pushViewControllerWithURL(url, nullptr)) return fail("nothing opens " + url);
    return ok();
}

// Fetches the guide's item from the service and puts it on the guide download list, then
// waits (up to a minute) until the package is downloaded and installed.
Result guide(const std::string& id) {
    if (id.empty() || id.find_first_of(" \t") != std::string::npos) return fail("guide needs one guide id");
    auto list = orv::guides::DownloadBookModel::defaultModel();
    bool asked = false;
    bool added = false;
    orv::store::ListBookModel::managedModelInstance()->requestListByIds(
        {id}, [&](const auto&, const auto& items, const orv::ErrorPtr& error) {
            asked = true;
            added = !error && items && !items->empty() && list->bookDownloadAdd(id);
        });
    RunLoop::main().runUntil([&] { return asked; }, 30);
    if (!added) return fail("guide " + id + " could not be put on the download list");
    if (!RunLoop::main().runUntil([&] { return list->bookStatus(id) == orv::guides::BookStatusInstalled; }, 60))
        return fail("guide " + id + " is not installed after a minute (status " + std::to_string(list->bookStatus(id)) + ")");
    return ok("guide " + id + " installed\n");
}

// Opens "我的攻略" on the current navigation stack, as the mine tab's row does.
Result myGuides() {
    auto nav = AppDelegate::sharedInstance()->curNavigationController();
    if (!nav) return fail("no navigation on screen");
    auto screen = std::make_shared<orv::guides::VXRMyDownloadViewController>()->init();
    nav->pushViewControllerWithTrigger(nullptr, screen, true);
    return ok();
}

// Opens a place's comments ("comments") or its photo gallery ("photos") on the current
// navigation stack, as the place page's comment section and head picture do; the place comes
// from the service (and so into the catalog) as the page's does.
Result placeScreen(const std::string& command, const std::string& id) {
    if (id.empty() || id.find_first_of(" \t") != std::string::npos) return fail(command + " needs one place id");
    auto nav = AppDelegate::sharedInstance()->curNavigationController();
    if (!nav) return fail("no navigation on screen");
    std::shared_ptr<orv::store::PoiItem> place;
    bool asked = false;
    orv::store::ListPoiModel::managedModelInstance()->requestListByIds(
        {id}, [&](const auto&, const std::optional<orv::store::ItemArray>& items, const orv::ErrorPtr&) {
            asked = true;
            if (items && !items->empty()) place = std::dynamic_pointer_cast<orv::store::PoiItem>(items->front());
        });
    RunLoop::main().runUntil([&] { return asked; }, 30);
    if (!place) return fail("place " + id + " is not known to the service");
    std::shared_ptr<UIViewController> screen;
    if (command == "photos")
        screen = std::make_shared<orv::places::VXRPOIImageViewController>()->initWithPOIID(id);
    else
        screen = std::make_shared<orv::places::VXRCommentViewController>()->initWithItem(place);
    nav->pushViewControllerWithTrigger(nullptr, screen, true);
    return ok();
}

// The device's position: "LAT LNG" (degrees) or "fail" (the device cannot locate itself).
Result locate(const std::string& args) {
    if (args == "fail") {
        DeviceLocation::fail();
        return ok();
    }
    auto [latText, lngText] = splitFirst(args);
    double lat = 0, lng = 0;
    if (!parseNumber(latText, lat) || !parseNumber(lngText, lng) || lngText.find_first_of(" \t") != std::string::npos)
        return fail("locate needs a latitude and a longitude (locate LAT LNG) or fail");
    if (std::fabs(lat) > 90 || std::fabs(lng) > 180) return fail("locate needs a latitude within 90 and a longitude within 180");
    DeviceLocation::setLocation({lat, lng});
    return ok();
}

// Opens the map of a place, as the place screen's map section does: the catalog's copy of the
// place, else the one the service sends (waited for up to 30 seconds).
Result poiMap(const std::string& id) {
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return fail("poimap needs a place id (digits)");
    auto nav = AppDelegate::sharedInstance()->curNavigationController();
    if (!nav) return fail("no navigation on screen");
    std::shared_ptr<orv::store::PoiItem> place = orv::store::CacheCenter::getPoiItem(id);
    if (!place) {
        bool answered = false;
        orv::store::ListPoiModel::managedModelInstance()->requestListByIds(
            {id}, [&](const auto&, const auto& items, const orv::ErrorPtr& error) {
                answered = true;
                if (!error && items && !items->empty()) place = std::dynamic_pointer_cast<orv::store::PoiItem>(items->front());
            });
        RunLoop::main().runUntil([&] { return answered; }, 30);
    }
    if (!place) return fail("place " + id + " could not be read");
    auto screen = std::make_shared<orv::places::VXRPoiMapViewController>()->initWithPoiItem(place);
    nav->pushViewControllerWithTrigger(nullptr, screen, true);
    return ok();
}

Result push(const std::string& args) {
    std::shared_ptr<Json> parsed = orv::parseJsonContainer(args);
    if (!parsed || !parsed->is_object()) return fail("push needs a JSON object: push {\"aps\": ...}");
    const Json& payload = *parsed;
    auto delegate = applicationDelegate();
    if (!delegate) return fail("the application has not launched");
    delegate->applicationDidReceiveRemoteNotification(*UIApplication::sharedApplication(), payload);
    return ok();
}

Result net(const std::string& args) {
    if (args == "none")
        Reachability::setDeviceNetworkStatus(NotReachable);
    else if (args == "wifi")
        Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
    else if (args == "cellular")
        Reachability::setDeviceNetworkStatus(ReachableViaWWAN);
    else
        return fail("net needs none, wifi or cellular");
    return ok();
}

// How a social service answers from now on: there is none on this device, so by default each
// answers as an unreachable one; a run may have it sign in the sharing kit's sample account, or
// fail with a text of its own.
Result social(const std::string& args) {
    constexpr const char* kUsage = "social needs a service and an answer: social <NAME|TYPE|all> sample|none|fail <TEXT>";
    auto [service, rest] = splitFirst(args);
    auto [answer, text] = splitFirst(rest);
    if (service.empty() || answer.empty()) return fail(kUsage);
    const std::vector<int32_t> connected = orv::account::KSVShare::sharedInstance()->getConnectedShareTypeArray();
    std::vector<int32_t> types;
    double number = 0;
    if (service == "all") {
        types = connected;
    } else if (parseNumber(service, number) && number == std::floor(number) && number > 0 && number < 1000) {
        types.push_back(static_cast<int32_t>(number));
    } else {
        for (int32_t type : connected)
            if (ShareKit::displayName(type) == service) types.push_back(type);
    }
    if (types.empty()) return fail("no connected service " + inQuotes(service));
    auto& kit = ShareKit::shared();
    for (int32_t type : types) {
        if (answer == "sample" && text.empty()) kit.scriptSampleAccount(type);
        else if (answer == "none" && text.empty()) kit.forgetScript(type);
        else if (answer == "fail" && !text.empty()) kit.scriptFailure(type, text);
        else return fail(kUsage);
    }
    return ok();
}

Result clock(const std::string& args) {
    RunLoop& loop = RunLoop::main();
    if (!loop.isVirtualClock()) return fail("the clock is real: start with --virtual-clock, or use wait");
    std::string text = args;
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double seconds = 0;
    if (!parseNumber(text, seconds) || seconds < 0) return fail("clock needs a time to move on: clock +SECONDS");
    loop.advance(seconds);
    return ok();
}

Result wait(const std::string& args) {
    RunLoop& loop = RunLoop::main();
    if (loop.isVirtualClock()) return fail("the clock is virtual: use clock +SECONDS");
    double seconds = 0;
    constexpr double kLongestWait = 3600;
    if (!parseNumber(args, seconds) || seconds < 0 || seconds > kLongestWait)
        return fail("wait needs a number of seconds (at most an hour)");
    loop.runUntil([] { return false; }, seconds);
    return ok();
}

// How long `waitpage` and `waitfor` wait before they give up: far past what a loaded machine
// takes, short of a hang.
constexpr double kLongestScreenWait = 120;

// No transition runs, so that a tap that follows is taken.
bool screenAtRest() { return !UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

// The web views of the key window that a screenshot shows: in a shown branch of the tree and
// at least partly inside the window.
void collectShownWebViews(const std::shared_ptr<UIView>& view, const UIWindow& window,
                          std::vector<std::shared_ptr<UIWebView>>& found) {
    if (!view || view->isHidden() || view->alpha() <= 0) return;
    if (auto web = std::dynamic_pointer_cast<UIWebView>(view)) {
        if (rectIntersectsRect(view->convertRectToView(view->bounds(), &window), window.bounds())) found.push_back(web);
        return;
    }
    for (const auto& sub : view->subviews()) collectShownWebViews(sub, window, found);
}

std::vector<std::shared_ptr<UIWebView>> shownWebViews() {
    std::vector<std::shared_ptr<UIWebView>> found;
    if (auto window = UIApplication::sharedApplication()->keyWindow()) {
        window->layoutIfNeeded();
        collectShownWebViews(window, *window, found);
    }
    return found;
}

// Waits until every web page on screen has loaded and the view shows a picture of it taken
// after its load ended, and no transition runs. A page that loads again meanwhile (a redirect,
// a script's navigation) is waited for again.
Result waitForPages() {
    RunLoop& loop = RunLoop::main();
    // The loop's bound is real time, whatever its clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestScreenWait);
    auto left = [&] { return std::max(0.0, std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count()); };
    auto settled = [](const std::shared_ptr<UIWebView>& web) { return !web->isLoading() && !web->request().empty(); };
    for (;;) {
        std::vector<std::shared_ptr<UIWebView>> views;
        const bool loaded = loop.runUntil([&] {
            views = shownWebViews();
            return !views.empty() && screenAtRest() && std::all_of(views.begin(), views.end(), settled);
        }, left());
        if (!loaded) {
            if (views.empty()) return fail("no web page shows");
            for (const auto& web : views)
                if (!settled(web))
                    return fail("the page " + inQuotes(web->request()) + " is still loading after two minutes");
            return fail("the screen is still moving after two minutes");
        }
        // A picture asked for now is taken of the loaded page.
        auto pending = std::make_shared<size_t>(views.size());
        for (const auto& web : views) web->refreshSnapshot([pending](bool) { --*pending; });
        if (!loop.runUntil([&] { return *pending == 0; }, left()))
            return fail("no picture of the page was taken within two minutes");
        if (views == shownWebViews() && std::all_of(views.begin(), views.end(), [&](const auto& web) {
                return settled(web) && web->snapshot();
            }))
            return ok();
    }
}

// Waits until a view found as `tap` finds it (label, text or path) shows and no transition runs.
Result waitFor(const std::string& query) {
    if (query.empty()) return fail("waitfor needs a label, a text or a view path");
    if (RunLoop::main().runUntil([&] { return DeviceInput::findView(query) && screenAtRest(); }, kLongestScreenWait))
        return ok();
    return fail("no view matches " + inQuotes(query) + " after two minutes");
}

// What the screen dump cannot name: the screen on top of the selected tab's stack.
std::string screenLine() {
    const auto& delegate = AppDelegate::sharedInstance();
    auto tabs = delegate->tabbarController();
    auto navigation = delegate->curNavigationController();
    if (!tabs || !navigation || !navigation->topViewController()) return {};
    return "screen " + navigation->topViewController()->className() + ", tab " +
           std::to_string(tabs->selectedIndex() + 1) + " of " + std::to_string(tabs->viewControllers().size()) +
           ", " + std::to_string(navigation->viewControllers().size()) + " deep\n";
}

Result dump() {
    std::string text = screenLine();
    for (const auto& window : UIApplication::sharedApplication()->windows()) {
        if (!window) continue;
        text += dumpViewTree(*window);
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    if (text.empty()) return fail("no window shows");
    return ok(std::move(text));
}

Result screenshot(const std::string& path) {
    if (path.empty()) return fail("screenshot needs a file name: screenshot FILE.png");
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string why;
    if (!saveKeyWindowScreenshot(path, 2.0, &why)) return fail(why.empty() ? "the screen could not be drawn" : why);
    return ok();
}

// Draws the screen into pixels at 2x, as a window shows it, and says their size: the moment a
// person would see the screen (the launch benchmark times it).
// Whether a shown view of the class is in the key window.
bool showsViewOfClass(const UIView& view, const std::string& className) {
    if (view.isHidden()) return false;
    if (view.className() == className) return true;
    for (const auto& sub : view.subviews())
        if (sub && showsViewOfClass(*sub, className)) return true;
    return false;
}

// With a class name, the frame is drawn once a view of that class shows (at most a minute).
Result frame(const std::string& className) {
    if (!className.empty()) {
        constexpr double kLongestWait = 60;
        const bool shown = RunLoop::main().runUntil([&] {
            auto window = UIApplication::sharedApplication()->keyWindow();
            if (!window) return false;
            window->layoutIfNeeded();
            return showsViewOfClass(*window, className);
        }, kLongestWait);
        if (!shown) return fail("no " + className + " showed");
    }
    std::string why;
    const auto image = renderKeyWindowScreen(2.0, &why);
    if (!image) return fail(why.empty() ? "the screen could not be drawn" : why);
    return ok("frame " + std::to_string(image->width) + "x" + std::to_string(image->height));
}

// One screen back, or with "all" back to the tab's first screen.
Result back(const std::string& args) {
    if (!args.empty() && args != "all") return fail("back takes nothing or all");
    auto navigation = AppDelegate::sharedInstance()->curNavigationController();
    if (!navigation) return fail("no navigation stack shows");
    if (navigation->viewControllers().size() < 2) return fail("already on the first screen");
    if (args == "all") navigation->popToRootViewControllerAnimated(true);
    else navigation->popViewControllerAnimated(true);
    return ok();
}

}  // namespace

std::string DeviceDriver::Result::text() const {
    std::string text = output;
    // The result line is a line of its own, also after an answer given without its line end.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text + (ok ? std::string("ok\n") : "error: " + boundedLine(error) + "\n");
}

std::string DeviceDriver::echo(const std::string& line) { return "> " + boundedLine(line) + "\n"; }

const char* DeviceDriver::commandsHelp() {
    return "Commands (one a line; each answers \"ok\" or \"error: <why>\"):\n"
           "  tap <label|text|path>       tap the view with that accessibility label, text or\n"
           "                              subview path (\"0/2/1\" from the key window)\n"
           "  tapat X Y                   tap at a point of the frontmost window\n"
           "  doubletap <query>           tap the view twice (a map zooms in)\n"
           "  drag <query> DX DY          drag a scroll view's content, or the scroll view\n"
           "                              around the view that scrolls that way (else a swipe)\n"
           "  swipe <query> left|right|up|down   swipe 100 points across the view\n"
           "  type <text>                 type into the field being edited\n"
           "  return                      press the keyboard's return key\n"
           "  pressat X Y                 hold a finger at a point (a long press), then lift it\n"
           "  url <URL> [source-app]      open a URL handed over by another application\n"
           "  push <JSON>                 deliver a remote notification\n"
           "  web <PATH|URL>              follow a link inside the application (a path: a page\n"
           "                              of the web site)\n"
           "  guide <ID>                  download and install a guide through the download list\n"
           "  myguides                    open the downloaded guides (\"我的攻略\")\n"
           "  comments <ID>               open a place's comments (\"Kesties评价\")\n"
           "  photos <ID>                 open a place's photo gallery\n"
           "  poimap <ID>                 open the map of a place (as its page's map section)\n"
           "  locate LAT LNG | locate fail   the device's position, or that it cannot locate\n"
           "  net none|wifi|cellular      change the device's network\n"
           "  social <NAME|TYPE|all> sample|none|fail <TEXT>\n"
           "                              how a social service answers from now on: with the\n"
           "                              sharing kit's sample account (示例用户), as an unreachable\n"
           "                              service (none, the default), or with that failure\n"
           "  background | foreground     leave the screen / come back\n"
           "  clock +SECONDS              move the virtual clock on (--virtual-clock runs)\n"
           "  wait SECONDS                run the application that long (real clock)\n"
           "  waitpage                    run until every web page on screen has loaded and\n"
           "                              shows as drawn (at most two minutes)\n"
           "  waitfor <label|text|path>   run until that view shows (at most two minutes)\n"
           "  idle                        run until no work is left\n"
           "  dump                        print the current screen and the visible windows as text\n"
           "  screenshot FILE.png         save the screen as a PNG image (640 pixels wide)\n"
           "  frame [CLASS]               draw the screen into pixels (as a window would) and\n"
           "                              print their size (with CLASS: once a view of it shows)\n"
           "  back [all]                  go back one screen in the current tab (all: to its first)\n"
           "  help                        this list\n"
           "  quit                        end the program\n"
           "Blank lines and lines starting with # are skipped.\n";
}

bool DeviceDriver::isSilent(const std::string& line) {
    std::string text = trim(line);
    return text.empty() || text[0] == '#';
}

DeviceDriver::Result DeviceDriver::execute(const std::string& line) {
    Result result = run(line);
    // Calls, mail, messages and routes leave the application through the system's open-URL,
    // for the phone, the mail and messages applications and the maps: say what was handed over.
    const auto& opened = UIApplication::sharedApplication()->openedURLs();
    std::string handedOff;
    for (; urlsSeen_ < opened.size(); ++urlsSeen_) {
        const std::string& url = opened[urlsSeen_];
        for (const char* scheme : {"tel:", "mailto:", "sms:", "maps:"})
            if (url.rfind(scheme, 0) == 0) handedOff += "opened " + boundedLine(url) + "\n";
    }
    result.output = handedOff + result.output;
    return result;
}

DeviceDriver::Result DeviceDriver::run(const std::string& line) {
    if (isSilent(line)) return ok();
    auto [command, args] = splitFirst(line);
    auto noArguments = [&args = args, &command = command](auto run) -> Result {
        if (!args.empty()) return fail(command + " takes no arguments");
        return run();
    };

    if (command == "tap") return tap(args);
    if (command == "tapat") return tapAt(args);
    if (command == "drag") return drag(args);
    if (command == "doubletap") return doubleTap(args);
    if (command == "swipe") return swipe(args);
    if (command == "type") {
        // Everything after "type " is the text, blanks included.
        std::string text = trim(line).substr(4);
        if (!text.empty() && std::isspace(static_cast<unsigned char>(text[0]))) text.erase(0, 1);
        if (text.empty()) return fail("type needs a text");
        if (!DeviceInput::typeText(text)) return fail("no field is being edited, or it refused the text");
        return ok();
    }
    if (command == "return")
        return noArguments([] { return DeviceInput::pressReturn() ? ok() : fail("no field is being edited"); });
    if (command == "pressat") return pressAt(args);
    if (command == "url") return openUrl(args);
    if (command == "push") return push(args);
    if (command == "web") return web(args);
    if (command == "guide") return guide(args);
    if (command == "myguides") return noArguments([] { return myGuides(); });
    if (command == "comments" || command == "photos") return placeScreen(command, args);
    if (command == "poimap") return poiMap(args);
    if (command == "locate") return locate(args);
    if (command == "net") return net(args);
    if (command == "social") return social(args);
    if (command == "background")
        return noArguments([] {
            UIApplication::sharedApplication()->setApplicationState(UIApplicationState::Background);
            return ok();
        });
    if (command == "foreground")
        return noArguments([] {
            UIApplication::sharedApplication()->setApplicationState(UIApplicationState::Active);
            return ok();
        });
    if (command == "clock") return clock(args);
    if (command == "wait") return wait(args);
    if (command == "waitpage") return noArguments([] { return waitForPages(); });
    if (command == "waitfor") return waitFor(args);
    if (command == "idle")
        return noArguments([] {
            RunLoop::main().runUntilIdle();
            return ok();
        });
    if (command == "dump") return noArguments([] { return dump(); });
    if (command == "screenshot") return screenshot(args);
    if (command == "frame") return frame(args);
    if (command == "back") return back(args);
    if (command == "help") return ok(commandsHelp());
    if (command == "quit")
        return noArguments([this] {
            quit_ = true;
            return ok();
        });
    return fail("unknown command " + inQuotes(command) + " (try help)");
}

}  // namespace orv::app
