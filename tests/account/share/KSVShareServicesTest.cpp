// The share wrapper as the application's share services: installed by the account layer, the
// launch's registration connects every sharing service with the bundle's credentials, the SDK
// gets the same object, and call-back URLs of connected services are taken before the router
// sees them.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "account/AccountRegistration.h"
#include "account/share/KSVShare.h"
#include "account/share/KSVShareManager.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"

using namespace orv::app;
using namespace orv::account;

namespace {

using Types = std::vector<int32_t>;

// ShareKit and KSVShareManager are shared by the whole process, so TearDown empties both;
// otherwise the services one test connects would still be connected in the next, and checks such
// as "nothing is connected yet" would fail.
class KSVShareServicesTest : public ::testing::Test {
protected:
    // This installs KSVShare as the shared services object, which regKSVShare needs in place
    // before it can connect anything. TearDown does not take it back.
    void SetUp() override { orv_account_registerAll(); }
    void TearDown() override {
        orv::ShareKit::shared().reset();
        KSVShareManager::sharedInstance().resetForTesting();
    }
    static std::string setting(const char* key) { return orv::Bundle::mainBundle().infoString(key); }
};

TEST_F(KSVShareServicesTest, TheLaunchConnectsEveryServiceWithTheBundlesCredentials) {
    EXPECT_EQ(ShareServicesInterface::sharedServices(), KSVShare::sharedInstance());
    AppDelegate::sharedInstance()->regKSVShare();

    namespace keys = orv::info_keys;
    auto& kit = orv::ShareKit::shared();
    auto& manager = KSVShareManager::sharedInstance();
    EXPECT_EQ(kit.registeredAppKey(), setting(keys::kShareKitAppKey));
    // Vector equality also compares order, so this pins the order in which the launch connects the
    // services, not just the set of them.
    EXPECT_EQ(manager.getConnectedShareTypeArray(),
              (Types{kShareTypeWeChatSession, kShareTypeWeChatTimeline, kShareTypeSinaWeibo,
                     kShareTypeQQ, kShareTypeQQSpace, kShareTypeMail, kShareTypeSMS,
                     kShareTypeTencentWeibo, kShareTypeRenren, kShareTypeEvernote}));
    for (int32_t type : manager.getConnectedShareTypeArray()) EXPECT_TRUE(kit.isConnected(type)) << type;
    EXPECT_FALSE(kit.isConnected(21)) << "the copy target is not connected";

    auto& share = *KSVShare::sharedInstance();
    EXPECT_EQ(share.getAppKeyWithType(kShareTypeSinaWeibo), setting(keys::kSinaWeiboAppKey));
    EXPECT_TRUE(manager.hasAppSecretWithType(kShareTypeSinaWeibo));
    // QQ space has no key setting of its own: its app key is the bundle's QQ app id.
    EXPECT_EQ(share.getAppKeyWithType(kShareTypeQQSpace), setting(keys::kQQAppId));
    EXPECT_TRUE(manager.hasAppSecretWithType(kShareTypeQQSpace));
    EXPECT_EQ(manager.getAppIdWithType(kShareTypeRenren), setting(keys::kRenrenAppId));
    EXPECT_EQ(share.getAppKeyWithType(kShareTypeEvernote), setting(keys::kEvernoteConsumerKey));
    // Mail is connected but takes no credentials, so its key is absent rather than an empty
    // string.
    EXPECT_EQ(share.getAppKeyWithType(kShareTypeMail), std::nullopt);
    EXPECT_TRUE(manager.blockViewControllerWillShow());

    // The SDK's share object is the same wrapper.
    EXPECT_EQ(AppDelegate::clientConfig().ksvShare, KSVShare::sharedInstance());
}

TEST_F(KSVShareServicesTest, CallbackUrlsOfConnectedServicesAreTaken) {
    auto& share = *KSVShare::sharedInstance();
    const std::string weChat = setting(orv::info_keys::kWeChatAppId) + "://oauth?code=1";
    // The same URL is the first accepted row below, so the change from false to true comes from
    // the registration alone.
    EXPECT_FALSE(share.handleOpenURL(weChat, "com.tencent.xin", nullptr, nullptr))
        << "nothing is connected yet";

    AppDelegate::sharedInstance()->regKSVShare();
    const std::string bundleId = orv::Bundle::mainBundle().bundleIdentifier();
    struct Case {
        std::string url;
        bool taken;
    };
    // The accepted rows show how each scheme is built: Sina Weibo answers to two prefixes, and
    // Renren's scheme carries the bundle id after the app id. The WX row is a literal and has to
    // follow the bundle's WeChat app id if that changes. "tencent1" has a known prefix but the
    // wrong id, so the prefix alone is not enough.
    const std::vector<Case> cases{
        {weChat, true},
        {"WX1F9E04C3D8A5B617://pay", true},  // schemes compare without case
        {"sinaweibosso." + setting(orv::info_keys::kSinaWeiboAppKey) + "://response", true},
        {"wb" + setting(orv::info_keys::kSinaWeiboAppKey) + "://response", true},
        {"tencent" + setting(orv::info_keys::kQQAppId) + "://qzapp", true},
        {"rm" + setting(orv::info_keys::kRenrenAppId) + bundleId + "://auth", true},
        {"orvianta://read?id=12", false},
        {"tencent1://qzapp", false},
        {"no scheme at all", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(share.handleOpenURL(c.url, "x", nullptr, nullptr), c.taken) << c.url;

    // The application's handler answers a call-back through the wrapper: no navigation
    // controller exists here, so the router could not have answered YES.
    auto app = orv::UIApplication::sharedApplication();
    EXPECT_TRUE(AppDelegate::sharedInstance()->applicationOpenURL(*app, weChat, "com.tencent.xin", nullptr));
    // The wrapper declines the application's own scheme, so the URL goes on to the router, which
    // cannot answer it without a navigation controller.
    EXPECT_FALSE(AppDelegate::sharedInstance()->applicationOpenURL(*app, "orvianta://read?id=12", "x", nullptr));
}

TEST_F(KSVShareServicesTest, TheKitsScreensGetTheApplicationsStyling) {
    AppDelegate::sharedInstance()->regKSVShare();
    const auto& block = KSVShareManager::sharedInstance().blockViewControllerWillShow();
    ASSERT_TRUE(block);
    auto screen = std::make_shared<orv::UIViewController>();
    auto nav = std::make_shared<orv::UINavigationController>();
    // The block is handed only the screen, so the screen must already be inside the navigation
    // controller for its bar to be found.
    nav->pushViewController(screen, false);
    auto button = std::make_shared<orv::UIButton>();
    button->setTitle(std::string("取消"), orv::UIControlStateNormal);
    nav->navigationBar()->addSubview(button);
    // The styling removes the title of a button in the bar; afterwards the title is absent, not
    // merely empty.
    block(screen);
    EXPECT_EQ(button->titleForState(orv::UIControlStateNormal), std::nullopt);
}

}  // namespace
