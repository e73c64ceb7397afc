// The application launched as `orvianta` launches it, against the local service with its sample
// content, and driven through the device driver's command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include "platform/foundation/JsonValue.h"
#include <string>
#include <vector>

#include "DeviceDriver.h"
#include "OrviantaSession.h"
#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "app/NetStatusManager.h"
#include "app/VXRNavigationController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITabBarController.h"
#include "places/LocationCenter.h"
#include "places/VXRPoiMapViewController.h"
#include "platform/maps/CLLocationManager.h"
#include "platform/ui/ScreenRenderer.h"
#include "support/DeepJson.h"
#include "support/LoopTest.h"
#include "support/StoreDamage.h"
#include "store/db/CatalogDatabase.h"
#include "platform/foundation/FileUtils.h"
#include "support/service/NotePages.h"
#include "support/service/SampleService.h"
#include "platform/web/UIWebView.h"

using namespace orv::app;

namespace {

using orv::app::DeviceDriver;
using orviantatest::OrviantaSession;

TEST_F(OrviantaSession, PointsEveryServiceHostAtTheServiceAndRefusesOtherTexts) {
    const orv::Bundle& bundle = orv::Bundle::mainBundle();
    // The web sites and the hotel prices too: screens call them.
    for (const char* key : {orv::info_keys::kApiHost, orv::info_keys::kLoginHost, orv::info_keys::kClickHost,
                            orv::info_keys::kWebMainHost, orv::info_keys::kWebMobileHost,
                            orv::info_keys::kWebNoteMobileHost, orv::info_keys::kHotelPriceHost,
                            orv::info_keys::kMapOffsetHost, orv::info_keys::kMapRouteWebHost})
        EXPECT_EQ(bundle.infoString(key), sample_.baseUrl()) << key;  // the trailing "/" dropped
    // The tiles' template keeps its path and query.
    EXPECT_EQ(bundle.infoString(orv::info_keys::kMapTileURLTemplate),
              sample_.baseUrl() + "/maps/tile.php?z={z}&x={x}&y={y}");
    struct Host {
        const char* url;
        bool loopback;
    };
    for (const Host& h : {Host{"http://127.0.0.1:8080", true}, Host{"http://localhost", true},
                          Host{"https://127.3.4.5:1/", true}, Host{"http://[::1]:99", true},
                          Host{"http://m.orvianta.com", false}, Host{"http://127.0.0.1.example.com", false},
                          Host{"http://localhost.example.com:80", false}, Host{"http://10.0.0.1", false}})
        EXPECT_EQ(orv::app::isLoopbackBaseUrl(h.url), h.loopback) << h.url;
    for (const char* bad : {"", "127.0.0.1:80", "ftp://127.0.0.1", "http://", "http://127.0.0.1/api",
                            "http://127.0.0.1?x=1", "http://a b"}) {
        std::string why;
        EXPECT_FALSE(orv::app::pointBundleAtService(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    EXPECT_EQ(bundle.infoString(orv::info_keys::kApiHost), sample_.baseUrl());
}

TEST_F(OrviantaSession, LaunchShowsTheTabBarWithItsFourRootScreensAndMakesTheApplicationActive) {
    orv::test::LogCapture log;
    launch();
    // A fresh home has nothing damaged: no store is set aside, and no line says one was.
    EXPECT_TRUE(log.linesWith({"damaged"}).empty()) << orv::test::joinLines(log.lines());
    EXPECT_FALSE(orv::fileExists(orv::store::DataCenter::mainDatabasePath() + ".damaged"));
    const auto& application = orv::UIApplication::sharedApplication();
    EXPECT_EQ(application->applicationState(), orv::UIApplicationState::Active);
    EXPECT_EQ(application->delegate(), AppDelegate::sharedInstance());
    auto tabs = AppDelegate::sharedInstance()->tabbarController();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->viewControllers().size(), 4u);
    EXPECT_TRUE(std::filesystem::is_directory(orv::Sandbox::documentsDirectory()));

    DeviceDriver::Result dump = run("dump");
    ASSERT_TRUE(dump.ok) << dump.error;
    const std::string screen = "screen " + topScreen() + ", tab " + std::to_string(tabs->selectedIndex() + 1) +
                               " of 4, 1 deep\nVXRMainWindow (0, 0, 320, 568)\n";
    EXPECT_EQ(dump.output.rfind(screen, 0), 0u) << dump.output;
    EXPECT_NE(dump.output.find("UITabBar"), std::string::npos) << dump.output;
    EXPECT_EQ(dump.text().substr(dump.text().size() - 3), "ok\n");
    // A frame drawn once a view of a class shows: the screen at twice its size.
    DeviceDriver::Result frame = run("frame UITabBar");
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_NE(frame.output.find("frame 640x1136"), std::string::npos) << frame.output;
}

TEST_F(OrviantaSession, ScriptedSessionOpensAnApplicationUrlAndAShareJumpLink) {
    launch();
    // The application's own scheme, in capitals as some senders write it.
    DeviceDriver::Result opened = run("url ORVIANTA://mdd?Id=10065&title=北京 com.example.notes");
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(topScreen(), "VXRDestinationViewController");
    settle();
    ASSERT_TRUE(run("url orvianta://mdd?Id=10183&title=日本").ok);
    settle();
    ASSERT_TRUE(run("back").ok);
    settle();
    EXPECT_EQ(topScreen(), "VXRDestinationViewController");
    EXPECT_EQ(run("back some").text(), "error: back takes nothing or all\n");
    ASSERT_TRUE(run("back all").ok);
    settle();
    EXPECT_EQ(run("back").text(), "error: already on the first screen\n");

    // A share-jump link comes as a push command; while the application is active the push
    // asks first, and its button opens the place.
    orv::Json push = {{"title", "故宫"},
                      {"aps", {{"alert", "雪后的故宫"}}},
                      {"command", "url:http://www.orvianta.com/mobile/public/sharejump.php?type=poi&POIID=5024"}};
    ASSERT_TRUE(run("push " + push.dump()).ok);
    DeviceDriver::Result tapped = run("tap 确定");
    ASSERT_TRUE(tapped.ok) << tapped.error << "\n" << run("dump").output;
    // The alert answers at the tap; the place opens once the screen has moved in.
    orv::RunLoop::main().runUntil([] { return topScreen() == "VXRPOIDetailViewController"; }, orv::test::kWaitBound);
    EXPECT_EQ(topScreen(), "VXRPOIDetailViewController");

    // Links of other schemes are left to the sharing services, which take none of these.
    EXPECT_FALSE(run("url http://www.orvianta.com/mobile/public/sharejump.php?type=mdd&Id=1").ok);
}

// A push whose command is a mail hands it to the system, printed as every handed-off call is:
// one "opened <URL>" line.
TEST_F(OrviantaSession, APushedMailIsPrintedAsOpened) {
    launch();
    const std::string url = "mailto:a@b.c";
    const orv::Json push = {{"aps", {{"alert", "联系我们"}}}, {"command", "url:" + url}};
    ASSERT_TRUE(run("push " + push.dump()).ok);
    DeviceDriver::Result tapped = run("tap 确定");
    ASSERT_TRUE(tapped.ok) << tapped.error << "\n" << run("dump").output;
    EXPECT_EQ(tapped.output, "opened " + url + "\n");
}

TEST_F(OrviantaSession, LaunchUrlFromTheCommandLineOpensItsScreen) {
    orv::app::LaunchRequest request;
    request.url = "orvianta://mdd?Id=10065&title=北京";
    request.sourceApplication = "com.example.notes";
    launch(request);
    EXPECT_EQ(topScreen(), "VXRDestinationViewController");
}

TEST_F(OrviantaSession, LaunchPushFromTheCommandLineRunsItsCommand) {
    // The person opened the application from the notification: no alert, the link opens.
    orv::app::LaunchRequest request;
    request.remoteNotification = std::make_shared<const orv::Json>(orv::Json{
        {"aps", {{"alert", "雪后的故宫"}}},
        {"command", "url:http://www.orvianta.com/mobile/public/sharejump.php?type=poi&POIID=5024"}});
    launch(request);
    orv::RunLoop::main().runUntil([] { return topScreen() == "VXRPOIDetailViewController"; }, orv::test::kWaitBound);
    EXPECT_EQ(topScreen(), "VXRPOIDetailViewController");
}

TEST_F(OrviantaSession, ScreenshotWritesAPngOfTheScreenAtTwiceItsSize) {
    launch();
    const std::string path = orv::Sandbox::documentsDirectory() + "/shots #1/tabs.png";
    DeviceDriver::Result shot = run("screenshot " + path);
    ASSERT_TRUE(shot.ok) << shot.error;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), head.size()));
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head.begin()));
    auto be32 = [&](size_t at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 640);  // IHDR width: 320 points at 2x
}

TEST_F(OrviantaSession, BadCommandsAnswerAnErrorAndTheSessionGoesOn) {
    launch();
    struct Case {
        std::string line;
        const char* error;  // a part of the reason
    };
    const Case cases[] = {
        {"fly to 北京", "unknown command \"fly\""},
        {"tap", "tap needs"},
        {"tap 没有这个按钮", "no view matches"},
        {"tapat 10", "two numbers"},
        {"doubletap", "doubletap needs"},
        {"doubletap 没有这个地图", "no view matches"},
        {"drag 0 10", "drag needs"},
        {"swipe 0 sideways", "swipe needs"},
        {"url", "url needs"},
        {"push [1,2]", "JSON object"},
        {"push {", "JSON object"},
        {"push " + orv::test::deeplyNestedJson(orv::test::kHostileDepth, true), "JSON object"},
        {"net 5g", "none, wifi or cellular"},
        {"social", "social needs"},
        {"social 新浪微博 maybe", "social needs"},
        {"social 新浪微博 fail", "social needs"},
        {"social 脸书 sample", "no connected service"},
        {"clock +5", "the clock is real"},
        {"wait -1", "wait needs"},
        {"wait forever", "wait needs"},
        {"dump everything", "takes no arguments"},
        {"screenshot", "file name"},
        {"type 你好", "no field is being edited"},
        {"waitfor", "waitfor needs"},
        {"waitpage now", "takes no arguments"},
    };
    for (const Case& c : cases) {
        DeviceDriver::Result result = run(c.line);
        const std::string shown = c.line.substr(0, 40);
        EXPECT_FALSE(result.ok) << shown;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << shown << " -> " << result.error;
        EXPECT_EQ(result.text(), "error: " + result.error + "\n");
    }
    EXPECT_FALSE(driver_.quitRequested());
    EXPECT_TRUE(run("# a comment").ok);
    EXPECT_TRUE(DeviceDriver::isSilent("   "));
    EXPECT_TRUE(run("wait 0").ok);
    EXPECT_TRUE(run("quit").ok);
    EXPECT_TRUE(driver_.quitRequested());
}

TEST_F(OrviantaSession, LifeCycleNetworkAndClockCommandsReachTheDevice) {
    orv::RunLoop::main().setVirtualClock(true);
    launch();
    const auto& application = orv::UIApplication::sharedApplication();
    ASSERT_TRUE(run("background").ok);
    EXPECT_EQ(application->applicationState(), orv::UIApplicationState::Background);
    ASSERT_TRUE(run("foreground").ok);
    EXPECT_EQ(application->applicationState(), orv::UIApplicationState::Active);

    ASSERT_TRUE(run("net cellular").ok);
    EXPECT_EQ(Reachability::deviceNetworkStatus(), ReachableViaWWAN);
    ASSERT_TRUE(run("net none").ok);
    EXPECT_EQ(Reachability::deviceNetworkStatus(), NotReachable);

    const double before = orv::RunLoop::main().now();
    ASSERT_TRUE(run("clock +2.5").ok);
    // Moved by 2.5 s exactly (the loop counts nanoseconds); each reading in seconds, a double,
    // is rounded, the more the longer the machine has run.
    EXPECT_NEAR(orv::RunLoop::main().now() - before, 2.5, 1e-6);
    EXPECT_NE(run("wait 1").error.find("the clock is virtual"), std::string::npos);
}

TEST_F(OrviantaSession, DialledNumbersArePrintedOnceWithTheCommandThatRanThem) {
    launch();
    const auto& application = orv::UIApplication::sharedApplication();
    application->openURL("tel:+861065132255");
    application->openURL("http://m.orvianta.test/");
    application->openURL("tel:075583281234");
    const DeviceDriver::Result first = run("idle");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.output, "opened tel:+861065132255\nopened tel:075583281234\n");
    EXPECT_EQ(run("idle").output, "");
}

}  // namespace

namespace {

TEST(DeviceDriverResult, TheResultLineIsALineOfItsOwn) {
    struct Case {
        DeviceDriver::Result result;
        const char* text;
    };
    const Case cases[] = {
        {{true, "", ""}, "ok\n"},
        {{true, "guide 101 installed", ""}, "guide 101 installed\nok\n"},
        {{true, "two\nlines\n", ""}, "two\nlines\nok\n"},
        {{false, "opened tel:1", "no view"}, "opened tel:1\nerror: no view\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result.text(), c.text) << c.result.output;
}

// A command from a file or a pipe is echoed, and the reason that quotes it printed, as the log
// writes a line: a terminal's controls escaped, a line of megabytes cut with its mark.
TEST(DeviceDriverResult, EchoAndReasonPrintNoControlsAndNoLineOfMegabytes) {
    const std::string controls = "\x1b]0;title\x07\xc2\x9b" "2J\xe2\x80\xae";
    const std::string escaped = R"(\x1b]0;title\x07\u009b2J\u202e)";
    EXPECT_EQ(DeviceDriver::echo("fly " + controls), "> fly " + escaped + "\n");
    const DeviceDriver::Result refused{false, "", "unknown command \"" + controls + "\""};
    EXPECT_EQ(refused.text(), "error: unknown command \"" + escaped + "\"\n");

    const std::string push = "push {\"url\":\"" + controls + std::string(10u << 20, 'u') + "\"}";
    const std::string echoed = DeviceDriver::echo(push);
    EXPECT_EQ(echoed.rfind("> push {\"url\":\"" + escaped + "uuu", 0), 0u);
    EXPECT_LE(echoed.size(), orv::kLogLineMaxBytes + 64);
    EXPECT_EQ(std::count(echoed.begin(), echoed.end(), '\n'), 1);
    EXPECT_NE(echoed.find("more bytes cut]\n"), std::string::npos);
    const DeviceDriver::Result tooLong{false, "", "push needs a JSON object: " + push};
    EXPECT_LE(tooLong.text().size(), orv::kLogLineMaxBytes + 64);
}

TEST_F(OrviantaSession, GuidePrintsItsInstalledLineBeforeTheResultLine) {
    launch();
    const DeviceDriver::Result installed = run("guide 101");
    ASSERT_TRUE(installed.ok) << installed.error;
    EXPECT_EQ(installed.text(), "guide 101 installed\nok\n");
}

TEST_F(OrviantaSession, ServiceRequestsCarryTwoSlashesAfterTheHostAndAreServed) {
    // SetUp gave the service's URL with a "/" at its end; the host is kept without it.
    launch();
    ASSERT_TRUE(run("url orvianta://mdd?Id=10065&title=北京").ok);
    ASSERT_TRUE(spin([&] { return sample_.service.requestCount("/nb/orvianta/mdd.php") > 0; }));
    const orv::test::ServiceRequest sent = sample_.service.lastRequest("/nb/orvianta/mdd.php");
    EXPECT_EQ(sent.path, "//nb/orvianta/mdd.php");
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
    // The hot places' title line comes with the service's item, which may still be on its way.
    std::string shown;
    ASSERT_TRUE(spin([&] {
        shown = run("dump").output;
        return shown.find("VXRDestinationHotPoiTitleView (") != std::string::npos;
    })) << shown;
    EXPECT_NE(shown.find("北京"), std::string::npos);
    // Its star, "分类指南" and the line, in that order.
    const size_t title = shown.find("VXRDestinationHotPoiTitleView (");
    const size_t star = shown.find("image \"destination_star\"", title);
    const size_t text = shown.find("\"分类指南\"", title);
    const size_t line = shown.find("image \"line_bg\"", title);
    EXPECT_TRUE(star != std::string::npos && text != std::string::npos && line != std::string::npos &&
                star < text && text < line)
        << shown.substr(title, 400);
    for (const orv::test::ServiceRequest& request : sample_.service.requests())
        EXPECT_NE(request.path.rfind("///", 0), 0u) << request.target;
}

TEST_F(OrviantaSession, LocateSetsTheDevicesPositionAndPoimapOpensThePlaceMap) {
    launch();
    for (const char* bad : {"locate", "locate 39.9", "locate 91 0", "locate 0 181", "locate a b", "locate 1 2 3",
                            "poimap", "poimap 5024 1", "poimap 50'24", "poimap 99999"}) {
        const DeviceDriver::Result r = run(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_FALSE(r.error.empty()) << bad;
    }
    EXPECT_FALSE(orv::DeviceLocation::current());
    ASSERT_TRUE(run("locate 39.9350 116.4210").ok);
    ASSERT_TRUE(orv::DeviceLocation::current());
    EXPECT_EQ(orv::DeviceLocation::current()->latitude, 39.935);
    // The location centre started at launch keeps that first fix.
    ASSERT_TRUE(spin([] { return orv::places::LocationCenter::defaultCenter()->userLocation() != nullptr; }));

    // The place comes from the service; its map opens framed on the place and the user.
    ASSERT_TRUE(run("poimap 5024").ok);
    settle();
    EXPECT_EQ(topScreen(), "VXRPoiMapViewController");
    auto screen = std::dynamic_pointer_cast<orv::places::VXRPoiMapViewController>(
        AppDelegate::sharedInstance()->curNavigationController()->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "故宫博物院");
    EXPECT_TRUE(screen->mapView()->showsUserLocation());
    // Its tiles come from the local service.
    EXPECT_TRUE(spin([&] {
        auto map = screen->mapView();
        return map->tileViewCount() > 0 && map->loadedTileViewCount() == map->tileViewCount();
    }));
    // The map as drawn (the first launch's welcome tour lies over the screen): land from the
    // tiles, the place's orange point, the user's blue dot.
    settle();
    auto map = screen->mapView();
    auto shot = orv::renderView(*map, 2.0);
    ASSERT_TRUE(shot);
    auto pixelAt = [&](const orv::CLLocationCoordinate2D& c) {
        const orv::Point p = map->convertCoordinateToPointToView(c, map.get());
        return shot->rgbAt(int32_t(p.x * 2), int32_t(p.y * 2));
    };
    EXPECT_EQ(pixelAt({39.9163, 116.3972}), 0xF39C11u);  // the point's middle
    EXPECT_EQ(pixelAt({39.9350, 116.4210}), 0x1E7CF2u);  // the dot's middle
    EXPECT_EQ(shot->rgbAt(200 * 2, 290 * 2), 0xF2EFE9u);  // a tile's land, not the empty map
    // The route goes to the maps application and is printed.
    screen->buttonRouteClicked();
    const DeviceDriver::Result printed = run("idle");
    EXPECT_EQ(printed.output.rfind("opened maps://?saddr=Current%20Location&daddr=39.916300,116.397200", 0), 0u)
        << printed.output;

    ASSERT_TRUE(run("locate fail").ok);
    EXPECT_FALSE(orv::DeviceLocation::current());
}

}  // namespace

namespace {

// The web view on screen, when one shows.
std::shared_ptr<orv::UIWebView> webViewIn(const std::shared_ptr<orv::UIView>& view) {
    if (!view || view->isHidden()) return nullptr;
    if (auto web = std::dynamic_pointer_cast<orv::UIWebView>(view)) return web;
    for (const auto& sub : view->subviews())
        if (auto web = webViewIn(sub)) return web;
    return nullptr;
}

// How many pixels of the screen inside the web view are not white: a page not yet drawn shows
// none (the view is blank), a drawn one its text and colours.
size_t inkOfShownPage() {
    auto window = orv::UIApplication::sharedApplication()->keyWindow();
    auto web = webViewIn(window);
    if (!web) return 0;
    const orv::Rect frame = web->convertRectToView(web->bounds(), window.get());
    const auto screen = orv::renderKeyWindowScreen(2.0);
    if (!screen) return 0;
    size_t ink = 0;
    for (int y = int(frame.origin.y * 2); y < int((frame.origin.y + frame.size.height) * 2); ++y)
        for (int x = int(frame.origin.x * 2); x < int((frame.origin.x + frame.size.width) * 2); ++x)
            if (screen->rgbAt(x, y) != 0xFFFFFFu && screen->rgbAt(x, y) != 0) ++ink;
    return ink;
}

}  // namespace

// The demo's web steps on a machine where the engine is slow to draw: the pages' server answers
// late, far past any fixed wait a script could pick, and each screenshot still shows its page.
TEST_F(OrviantaSession, WaitpageAndWaitforHoldTheScriptUntilASlowPageIsDrawn) {
    launchSignedIn();
    sample_.service.setDelay("/h5/site.html", 4);
    ASSERT_TRUE(run("web /h5/site.html").ok);
    DeviceDriver::Result waited = run("waitpage");
    ASSERT_TRUE(waited.ok) << waited.error;
    auto web = webViewIn(orv::UIApplication::sharedApplication()->keyWindow());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->request(), sample_.service.url("/h5/site.html"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_GT(inkOfShownPage(), 1000u);

    // The page's link of the application's scheme opens the destination; back on the page, it
    // shows as drawn again.
    ASSERT_TRUE(run("tapat 160 134").ok);
    waited = run("waitfor 我想去");
    ASSERT_TRUE(waited.ok) << waited.error << "\n" << run("dump").output;
    EXPECT_EQ(topScreen(), "VXRDestinationViewController");
    ASSERT_TRUE(run("back").ok);
    ASSERT_TRUE(run("waitpage").ok);
    EXPECT_EQ(webViewIn(orv::UIApplication::sharedApplication()->keyWindow()), web);
    EXPECT_GT(inkOfShownPage(), 1000u);

    // A note's page comes after its item: the wait covers both.
    sample_.service.setDelay(orv::test::notePagePath(orv::test::kNoteWithComments), 4);
    ASSERT_TRUE(run("url orvianta://travelnote?Id=31001").ok);
    waited = run("waitpage");
    ASSERT_TRUE(waited.ok) << waited.error;
    web = webViewIn(orv::UIApplication::sharedApplication()->keyWindow());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->request(), sample_.service.url(orv::test::notePagePath(orv::test::kNoteWithComments)));
    EXPECT_GT(inkOfShownPage(), 1000u);
}
