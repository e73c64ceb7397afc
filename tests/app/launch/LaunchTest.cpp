// The launch sequence: its steps in order under each launch source, what the steps leave
// behind, the launch URL, the push-command blocks, the request filter, URLs from other
// applications, and the styling of the share and binding screens.
#include "app/WelcomeView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/JsonValue.h"

#include "app/UIApplicationLaunchOptions.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRTabBarController.h"
#include "app/click/VXRClickTrigger.h"
#include "app/neighbours/AppNeighbours.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "app/launch/LaunchFixture.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "sdk/KSVSdk.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/service/KSVHttpParametersBuilder.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/models/VXRLaunchDateStamp.h"
#include "support/WaitBound.h"

using namespace orv::sdk;
using namespace orv::store;
using namespace orv::app;

namespace {

using launchtest::Json;
using launchtest::LaunchFixture;
using Steps = std::vector<std::string>;

// Compared whole with launchSteps(), so names, order and count all matter: a step added, dropped
// or moved in the launch must be changed here too. One list serves all the launch sources, so
// "launchPush" and "launchURL" are recorded even when the options hold neither a push nor a URL.
const Steps kLaunchSteps{
    "DataCenter.appLaunched", "LocationCenter.appLaunched", "NetStatusManager.startNotifier",
    "regKSVShare", "KSVClientConfig", "setKSVHttpRequestFilter", "KSVSdk.appDidLaunched",
    "TalkingData.setLogEnabled", "cancelAllLocalNotifications", "srand",
    "AppVersionTracker.appLaunched", "Appirater.appLaunched", "launchDateStamp",
    "VXRImagePersistenceManager.start", "statusBar", "window", "tabbarController",
    "triggerPrevious", "makeKeyAndVisible", "regMessCenterPushController", "launchPush",
    "launchURL", "refreshAllDownloadListItem", "event_global_book_stat", "observeNetworkChange",
    "showWelcome", "observeUserLogin", "setThirdPartBindingNavigationConfigBlock"};

// StandIn is named by the caller and Interface is deduced from the pointer. A null service or one
// of another class gives a placeholder text that matches none of the expected lists, so the
// mismatch shows in the failure message and no null pointer is followed.
template <class StandIn, class Interface>
Steps callsOf(const std::shared_ptr<Interface>& service) {
    auto standIn = std::dynamic_pointer_cast<StandIn>(service);
    return standIn ? standIn->calls() : Steps{"<not the stand-in>"};
}

// The options are what the launch is given, and point is the entry expected on the tab bar's
// trigger. The page is "启动" in all cases, so only the point tells the sources apart. The name also
// becomes part of the test's name.
struct SourceCase {
    const char* name;
    Json options;
    const char* point;
    // The launch sets the light style; a screen pushed for a launch URL brings its own.
    orv::UIStatusBarStyle statusBarStyle = orv::UIStatusBarStyle::LightContent;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SourceCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only GetParam() to the existing fixture. TestWithParam would bring in a
// second testing::Test base beside the one LaunchFixture already has.
class LaunchSourceTest : public LaunchFixture, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(LaunchSourceTest, RunsEveryStepInOrderAndNamesTheSource) {
    // Read before the launch, so the date stamp checked below may equal it but not precede it.
    const double before = orv::Clock::now();
    launch(GetParam().options);
    EXPECT_EQ(delegate().launchSteps(), kLaunchSteps);

    auto tabbar = std::dynamic_pointer_cast<VXRTabBarController>(delegate().tabbarController());
    ASSERT_TRUE(tabbar);
    ASSERT_TRUE(tabbar->triggerPrevious());
    EXPECT_EQ(tabbar->triggerPrevious()->page(), "启动");
    EXPECT_EQ(tabbar->triggerPrevious()->point(), GetParam().point);
    // The launch trigger begins the chain: nothing came before it.
    EXPECT_EQ(tabbar->triggerPrevious()->preTrigger(), nullptr);
    ASSERT_TRUE(delegate().window());
    EXPECT_EQ(delegate().window()->className(), "VXRMainWindow");
    EXPECT_EQ(app->keyWindow(), delegate().window());
    EXPECT_EQ(delegate().window()->rootViewController(), tabbar);
    EXPECT_TRUE(delegate().curNavigationController());
    EXPECT_EQ(app->statusBarStyle(), GetParam().statusBarStyle);
    EXPECT_FALSE(app->isStatusBarHidden());
    ASSERT_TRUE(delegate().launchDateStamp());
    EXPECT_GE(*delegate().launchDateStamp(), before);

    // The neighbours were asked what the launch asks of them, and the SDK was started.
    EXPECT_EQ(callsOf<LocationCenterStandIn>(LocationCenterInterface::defaultCenter()), Steps{"appLaunched"});
    EXPECT_EQ(callsOf<AppVersionTrackerStandIn>(AppVersionTrackerInterface::sharedTracker()),
              Steps{"appLaunched"});
    EXPECT_EQ(callsOf<AppiraterStandIn>(AppiraterInterface::sharedInstance()),
              (Steps{"appLaunched:0", "setAppId:" + AppDelegate::appstoreId()}));
    // A fresh home: the welcome tour shows, marked as seen.
    EXPECT_NE(WelcomeView::showingWelcome(), nullptr);
    // On a fresh home this also tells that the launch did not force the tour, since a forced tour
    // leaves the marker as it was.
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().stringForKey(kWelcomeFirstRunKey), std::string("1.0"));
    // Registration comes first, then each connection, and the view controller block last. A
    // service connected in addition or in another place breaks this comparison.
    EXPECT_EQ(callsOf<ShareServicesStandIn>(ShareServicesInterface::sharedServices()),
              (Steps{"registerAppWithKeyOfSharingKit", "connectWeChatWithAppId",
                     "connectSinaWeiboWithAppKey", "connectQQWithQZoneAppKey",
                     "connectQZoneWithAppKey", "connectMail", "connectSMS",
                     "connectTencentWeiboWithAppKey", "connectRenRenWithAppId",
                     "connectEvernoteCNWithConsumerKey", "setBlockViewControllerWillShow"}));
    EXPECT_FALSE(KSVSdk::startSteps().empty());
    EXPECT_EQ(KSVSdkEnvironment::sharedInstance()->consumerKey(),
              orv::Bundle::mainBundle().infoString(orv::info_keys::kConsumerKey));
    // Only the last call counts here, so an earlier one with another value would not matter.
    EXPECT_EQ(talkingData->calls("setLogEnabled").back().texts, Steps{"0"});
    // Exactly one refresh: a second one anywhere in the launch would fail here.
    EXPECT_EQ(downloads->refreshes, 1);
    EXPECT_TRUE(KSVHttpEngine::sharedInstance()->requestFilter());
}

// In PushWinsOverUrl the push decides only the point: the URL is still opened, as the Default bar
// style shows. RemoteNotification, with a push and no URL, keeps the light style. The last
// argument turns each name into a test name suffix, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, LaunchSourceTest,
    ::testing::Values(
        SourceCase{"Normal", Json::object(), "正常"},
        SourceCase{"RemoteNotification",
                   Json{{orv::UIApplicationLaunchOptionsRemoteNotificationKey, {{"aps", {{"alert", "hi"}}}}}},
                   "远程推送"},
        SourceCase{"PushWinsOverUrl",
                   Json{{orv::UIApplicationLaunchOptionsRemoteNotificationKey, {{"aps", {{"alert", "hi"}}}}},
                        {orv::UIApplicationLaunchOptionsURLKey, "orvianta://msgcenter"},
                        {orv::UIApplicationLaunchOptionsSourceApplicationKey, "com.other.app"}},
                   "远程推送", orv::UIStatusBarStyle::Default},  // the message centre is pushed
        SourceCase{"OtherApplication",
                   Json{{orv::UIApplicationLaunchOptionsURLKey, "orvianta://msgcenter"},
                        {orv::UIApplicationLaunchOptionsSourceApplicationKey, "com.other.app"}},
                   "应用外调用", orv::UIStatusBarStyle::Default},
        SourceCase{"LocalNotification",
                   Json{{orv::UIApplicationLaunchOptionsLocalNotificationKey, {{"id", "1"}}}},
                   "本地推送"}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// Calls the delegate directly because launch() clears the kit's recorded calls at its end, and the
// event sent during the launch would be lost with them.
TEST_F(LaunchFixture, TheGuideStatisticsEventCountsTheListedGuides) {
    downloads->add("b1", 5);
    downloads->add("b2", 3);
    delegate().applicationDidFinishLaunchingWithOptions(*app, Json::object());
    auto stats = events("global_book_stat");
    ASSERT_EQ(stats.size(), 1u);
    // The total is the number of guides, as text: two add() calls give "2", not the 8 that the
    // figures 5 and 3 would sum to.
    EXPECT_EQ(stats[0]["total"], "2");
}

// For the opened screen "应用外调用" is the trigger's page and the calling application its point. On
// the tab bar's own trigger the same words are the point, under the page "启动".
TEST_F(LaunchFixture, ACapitalSchemeLaunchUrlOpensLikeALowerCaseOne) {
    launch(Json{{orv::UIApplicationLaunchOptionsURLKey, "ORVIANTA://read?id=12"},
                {orv::UIApplicationLaunchOptionsSourceApplicationKey, "com.other.app"}});
    // triggerPrevious() belongs to VXRBaseViewController, so the cast must succeed before it can
    // be read. Any other kind of top screen stops the test here.
    auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(topScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), "VXRCityChapterViewController");
    ASSERT_TRUE(screen->triggerPrevious());
    EXPECT_EQ(screen->triggerPrevious()->page(), "应用外调用");
    EXPECT_EQ(screen->triggerPrevious()->point(), "com.other.app");
}

// VXRUrlRouter gives http addresses the Browser route, yet one that arrives as the launch URL must
// push nothing: the stack stays at the tab's root screen, a depth of 1.
TEST_F(LaunchFixture, ALaunchUrlOfAnotherSchemeIsNotOpened) {
    launch(Json{{orv::UIApplicationLaunchOptionsURLKey, "http://www.example.test/a"},
                {orv::UIApplicationLaunchOptionsSourceApplicationKey, "com.other.app"}});
    auto nav = delegate().curNavigationController();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// The screens are not popped between rounds, so each round measures the depth anew and expects one
// more. From a depth of 1 the three spellings lead to 2, 3 and 4.
TEST_F(LaunchFixture, UrlsFromOtherApplicationsRouteWhateverTheSchemeCase) {
    launch();
    auto nav = delegate().curNavigationController();
    ASSERT_TRUE(nav);
    for (const char* url : {"orvianta://read?id=12", "ORVIANTA://read?id=12", "Orvianta://read?id=12"}) {
        SCOPED_TRACE(url);
        const size_t before = nav->viewControllers().size();
        EXPECT_TRUE(app->delegate()->applicationOpenURL(*app, url, "com.other.app", Json()));
        settle();
        ASSERT_EQ(nav->viewControllers().size(), before + 1);
        auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(topScreen());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), "VXRCityChapterViewController");
        EXPECT_EQ(screen->triggerPrevious()->page(), "应用外调用");
        EXPECT_EQ(screen->triggerPrevious()->point(), "com.other.app");
    }
    // The second URL has the application's own scheme but names no known screen, and is refused as
    // well. The result therefore says whether the URL was taken, not just whether its scheme fits.
    const size_t before = nav->viewControllers().size();
    EXPECT_FALSE(app->delegate()->applicationOpenURL(*app, "http://www.example.test/", "x", Json()));
    EXPECT_FALSE(app->delegate()->applicationOpenURL(*app, "orvianta://nothing", "x", Json()));
    EXPECT_EQ(nav->viewControllers().size(), before);
}

// A share wrapper that takes its own call-back URLs.
class CallbackShare : public ShareServicesStandIn {
public:
    bool handleOpenURL(const std::string& url, const std::string&, const Json&,
                       const std::shared_ptr<orv::Object>& wxDelegate) override {
        asked.push_back(url);
        delegateGiven = wxDelegate;
        return url.rfind("wxcallback://", 0) == 0;
    }
    Steps asked;
    // Holds the delegate of the latest call only, as each call overwrites it.
    std::shared_ptr<orv::Object> delegateGiven;
};

// The wrapper is installed after SetUp has reset the share services and before launch(), so the
// launch sets up this one and the delegate asks it later.
TEST_F(LaunchFixture, AShareCallbackUrlNeverReachesTheRouter) {
    auto share = std::make_shared<CallbackShare>();
    ShareServicesInterface::setSharedServices(share);
    launch();
    auto nav = delegate().curNavigationController();
    ASSERT_TRUE(nav);
    // The path after the scheme reads like the application's own "read?id=12". If the URL went on
    // to the router, a pushed screen or a "convert2page" event could show it; both are checked.
    EXPECT_TRUE(app->delegate()->applicationOpenURL(*app, "wxcallback://orvianta/read?id=12", "wx", Json()));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(events("convert2page").empty());
    EXPECT_EQ(share->delegateGiven, AppDelegate::sharedInstance());
    // The share services are asked first, also for the application's own URLs.
    EXPECT_TRUE(app->delegate()->applicationOpenURL(*app, "orvianta://read?id=12", "x", Json()));
    EXPECT_EQ(share->asked, (Steps{"wxcallback://orvianta/read?id=12", "orvianta://read?id=12"}));
    // TearDown does not reset the share services, so without this line the wrapper would outlive
    // the test as the shared instance.
    ShareServicesInterface::setSharedServices(nullptr);
}

// The launch installs these blocks on the message center. They are asserted first because the
// cases below call them, and an empty one must end the test before that.
TEST_F(LaunchFixture, PushJumpsPushRegisteredScreensWithAPushTrigger) {
    launch();
    auto center = KSVMessageCenter::sharedInstance();
    ASSERT_TRUE(center->blockCanHandlePushNotificationJump());
    ASSERT_TRUE(center->blockCanHandlePushNotificationJumpValues());
    ASSERT_TRUE(center->blockCanHandlePushNotificationUrl());
    struct Case {
        const char* how;
        std::function<bool()> jump;
        const char* screenClass;
    };
    // The two kinds of jump differ in how parameters arrive: by name, as {"id": "12"}, or as a
    // bare list, as {"13"}. Both must lead to the same screen class for "read".
    const std::vector<Case> cases{
        {"jump", [&] { return center->blockCanHandlePushNotificationJump()("read", Json{{"id", "12"}}); },
         "VXRCityChapterViewController"},
        {"values", [&] { return center->blockCanHandlePushNotificationJumpValues()("read", {"13"}); },
         "VXRCityChapterViewController"},
        {"web page", [&] { return center->blockCanHandlePushNotificationJump()("topic", Json{{"id", "7"}}); },
         "VXRTopicDetailViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Cleared for each case so that the count of one below means this jump alone, not the sum
        // over the rounds.
        kit->clearCalls();
        ASSERT_TRUE(c.jump());
        settle();
        auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(topScreen());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), c.screenClass);
        ASSERT_TRUE(screen->triggerPrevious());
        EXPECT_EQ(screen->triggerPrevious()->page(), "推送");
        EXPECT_EQ(screen->triggerPrevious()->point(), "推送");
        auto converted = events("convert2page");
        ASSERT_EQ(converted.size(), 1u);
        // A web page is named by its page name, any other screen by its class name.
        EXPECT_EQ(converted[0]["target_page"],
                  screen->isKindOfClass("VXRBaseBrowserController") ? screen->pageName()
                                                                    : screen->className());
    }

    // Three refusals follow: an unknown name, a named jump without its "id", and a value list with
    // nothing in it. Each returns false, and together they must leave the depth unchanged and
    // record no conversion.
    kit->clearCalls();
    const size_t depth = delegate().curNavigationController()->viewControllers().size();
    EXPECT_FALSE(center->blockCanHandlePushNotificationJump()("nothing", Json{{"id", "1"}}));
    EXPECT_FALSE(center->blockCanHandlePushNotificationJump()("read", Json::object()))
        << "a required parameter is missing";
    EXPECT_FALSE(center->blockCanHandlePushNotificationJumpValues()("read", {}));
    settle();
    EXPECT_EQ(delegate().curNavigationController()->viewControllers().size(), depth);
    EXPECT_TRUE(events("convert2page").empty());

    EXPECT_TRUE(center->blockCanHandlePushNotificationUrl()("orvianta://msgcenter"));
    settle();
    ASSERT_TRUE(topScreen());
    EXPECT_EQ(topScreen()->className(), "VXRMessageCenterViewController");
}

// The filter is static and takes just the request, so no launch is needed: the test compares its
// result with what the parameters builder fills in.
TEST(AppDelegateRequestFilter, CommonParametersWinAndTheUserAgentIsSet) {
    AppDelegate::requestFilter(nullptr);  // nothing to do, nothing fails

    Json common = Json::object();
    ASSERT_TRUE(KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&common));
    ASSERT_FALSE(common.empty());
    // The clashing name is taken from the builder's own result, so the test does not depend on how
    // any common parameter is called. The check for empty above makes begin() valid to read.
    const std::string clashing = common.begin().key();

    auto request = std::make_shared<KSVHttpRequest>();
    // Two fates are set up: "mine" stands under a common name and must be replaced, while "id" is
    // the request's own and must come through as "42".
    request->setRequestParams(Json{{clashing, "mine"}, {"id", "42"}});
    request->headerParams().set("User-Agent", "Other/1.0");
    AppDelegate::requestFilter(request);
    EXPECT_EQ(request->requestParams()[clashing], common[clashing]);
    EXPECT_EQ(request->requestParams()["id"], "42");
    // The clash alone would also pass with a filter that merely overwrites names already present.
    // This loop demands that the common parameters missing from the request are added too.
    for (auto it = common.begin(); it != common.end(); ++it)
        EXPECT_EQ(request->requestParams()[it.key()], it.value()) << it.key();
    EXPECT_EQ(request->headerParams().value("User-Agent"), KSVSdkEnvironment::sharedInstance()->ksvUserAgent());
}

TEST_F(LaunchFixture, TheFilterReachesTheServiceInsideTheSignedParameters) {
    launch();
    // HTTP drops the blanks around a header value.
    auto agent = KSVSdkEnvironment::sharedInstance()->ksvUserAgent();
    while (!agent.empty() && agent.back() == ' ') agent.pop_back();
    // Only a path is given. The host settings were pointed at the local service in SetUp, which is
    // where the request can then be looked up by this path.
    auto request = std::make_shared<KSVHttpRequest>();
    request->setRequestApi("/nb/orvianta/mdd.php");
    request->setRequestParams(Json{{"start", "0"}});
    bool done = false;
    // The callback ignores its result and its error: it only marks the end, since the test judges
    // what the service received. The flag is captured by reference and has to live until the
    // callback has run.
    request->setRequestCompleteCallback([&](const std::string&, const std::shared_ptr<KSVJson>&, const orv::ErrorPtr&) { done = true; });
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(request));
    // Keeps the main loop turning until the callback has run. The bound makes a request that never
    // completes fail the test instead of hanging it.
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return done; }, orv::test::kWaitBound));
    auto sent = service.lastRequest("/nb/orvianta/mdd.php");
    EXPECT_EQ(sent.header("User-Agent"), agent);
    Json common = Json::object();
    KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&common);
    // Only the names are looked for in what was sent; the values are compared in the filter's own
    // test above.
    for (auto it = common.begin(); it != common.end(); ++it) EXPECT_TRUE(sent.hasParam(it.key())) << it.key();
}

// The login kit's binding screens, and one derived from them.
class WZKInitUserInfoViewController : public orv::UIViewController {
    // The C++ type is local to this source, so the delegate can know the screen only through the
    // runtime class name given here. Renaming the class would make the styled case fail.
    ORV_CLASS(WZKInitUserInfoViewController, orv::UIViewController)
};
class DerivedBindingViewController : public WZKInitUserInfoViewController {
    // Its runtime parent is a binding screen, so a test by kind would accept it while a test for
    // the exact class does not. That difference is what this class is for.
    ORV_CLASS(DerivedBindingViewController, WZKInitUserInfoViewController)
};
class WZKValidateAccountPassController : public orv::UIViewController {
    ORV_CLASS(WZKValidateAccountPassController, orv::UIViewController)
};

TEST_F(LaunchFixture, OnlyTheExactBindingScreensGetTheBarBackground) {
    orv::registerClass<WZKInitUserInfoViewController>();
    orv::registerClass<DerivedBindingViewController>();
    orv::registerClass<WZKValidateAccountPassController>();
    launch();
    // Set by the launch's last step. Running it on a navigation controller makes the application
    // delegate that controller's delegate, which is how the will-show call below reaches it.
    auto block = WZKLoginManager::sharedInstance()->bindNavigationConfigBlock();
    ASSERT_TRUE(block);
    auto nav = std::make_shared<orv::UINavigationController>();
    block(nav);
    EXPECT_EQ(nav->delegate(), AppDelegate::sharedInstance());

    // A marker background shows whether the delegate replaced it.
    auto marker = std::make_shared<orv::UIImage>("marker", orv::Size{1, 1}, 1);
    struct Case {
        std::shared_ptr<orv::UIViewController> screen;
        bool styled;
    };
    const std::vector<Case> cases{{std::make_shared<WZKInitUserInfoViewController>(), true},
                                  {std::make_shared<WZKValidateAccountPassController>(), true},
                                  {std::make_shared<DerivedBindingViewController>(), false},
                                  {std::make_shared<orv::UIViewController>(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen->className());
        // Put back for each case, because a styled screen before it has replaced the background.
        // The images are compared by pointer, so any other image counts as styled.
        nav->navigationBar()->setBackgroundImage(marker, orv::UIBarMetrics::Default);
        // Called directly, without pushing the screen, so a changed background can come only from
        // the delegate's answer to this call.
        nav->delegate()->navigationControllerWillShowViewController(*nav, *c.screen, true);
        EXPECT_EQ(nav->navigationBar()->backgroundImageForBarMetrics(orv::UIBarMetrics::Default) != marker,
                  c.styled);
    }
}

TEST(AppDelegateShareStyling, CancelAndPublishButtonsShowIconsOthersAreLeftAlone) {
    auto root = std::make_shared<orv::UIViewController>();
    auto nav = std::make_shared<orv::UINavigationController>();
    // Pushing the root ties it to a navigation controller. The styling is handed only the root, so
    // this is its way to the bar that holds the buttons.
    nav->pushViewController(root, false);
    const auto& bar = nav->navigationBar();
    // Adds a titled button of 60 by 30 points to the bar, holding an image view of its own. The
    // centre is at 30, 15, from which the icon positions below are counted. Both are returned,
    // since the old image is checked as well.
    auto button = [&](const char* title) {
        auto b = std::make_shared<orv::UIButton>();
        b->setFrame(orv::Rect{{0, 0}, {60, 30}});
        b->setTitle(std::string(title), orv::UIControlStateNormal);
        auto old = std::make_shared<orv::UIImageView>();
        b->addSubview(old);
        bar->addSubview(b);
        return std::make_pair(b, old);
    };
    auto [cancel, cancelOld] = button("取消");
    auto [publish, publishOld] = button("发表");
    auto [other, otherOld] = button("分享");

    AppDelegate::styleShareViewController(root);

    // The added icon is known by its tag, 100. The image view already in the button is not
    // mistaken for it, as the null result for the third button confirms.
    auto icon = [](const std::shared_ptr<orv::UIButton>& b) -> std::shared_ptr<orv::UIView> {
        for (const auto& sub : b->subviews())
            if (sub->tag() == 100) return sub;
        return nullptr;
    };
    struct Case {
        std::shared_ptr<orv::UIButton> button;
        std::shared_ptr<orv::UIImageView> old;
        double iconX;
        uint32_t sideMargin;
    };
    // The cancel icon is centred 14 points left of the middle, at 16, and the publish icon 10
    // points right of it, at 40. The flexible side margin lets cancel keep its distance to the
    // right edge and publish to the left edge if the button is resized; the two vertical margins
    // keep the icon at mid-height.
    for (const auto& c : {Case{cancel, cancelOld, 30 - 14, orv::UIViewAutoresizingFlexibleLeftMargin},
                          Case{publish, publishOld, 30 + 10, orv::UIViewAutoresizingFlexibleRightMargin}}) {
        // The title must be gone altogether: an empty text would not equal nullopt.
        EXPECT_EQ(c.button->titleForState(orv::UIControlStateNormal), std::nullopt);
        auto added = icon(c.button);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->center().x, c.iconX);
        EXPECT_EQ(added->center().y, 15);
        EXPECT_EQ(added->autoresizingMask(), c.sideMargin | orv::UIViewAutoresizingFlexibleTopMargin |
                                                 orv::UIViewAutoresizingFlexibleBottomMargin);
        EXPECT_EQ(c.old->alpha(), 0);
    }
    EXPECT_EQ(other->titleForState(orv::UIControlStateNormal), "分享");
    EXPECT_FALSE(icon(other));
    EXPECT_EQ(otherOld->alpha(), 1);

    AppDelegate::styleShareViewController(nullptr);  // nothing to style
}

}  // namespace

namespace {

// Index 2 is the third tab, hence the demand for at least three. The navigation controller is
// fetched after the selection because it follows the selected tab; one fetched earlier would
// belong to the tab shown at launch.
TEST_F(LaunchFixture, ScreensFromOutsideGoToTheSelectedTab) {
    launch();
    auto tabbar = delegate().tabbarController();
    ASSERT_TRUE(tabbar);
    ASSERT_GE(tabbar->viewControllers().size(), 3u);
    tabbar->setSelectedIndex(2);
    settle();
    auto nav = delegate().curNavigationController();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav, tabbar->viewControllers()[2]);
    EXPECT_TRUE(app->delegate()->applicationOpenURL(*app, "orvianta://msgcenter", "x", Json()));
    settle();
    EXPECT_EQ(nav->topViewController()->className(), "VXRMessageCenterViewController");
}

}  // namespace
