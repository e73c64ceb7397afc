// The topic page opened by identifier, its topic fetched from the local service: the theme
// events, the topic's share texts and links to the same topic loading in place.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "BrowserFixture.h"
#include "app/VXRControllerManager.h"
#include "discovery/VXRTopicDetailViewController.h"
#include "platform/ui/UIButton.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/utils/UIApplicationShowNetwork.h"
#include "store/items/ContentItems.h"
#include "support/WaitBound.h"
#include "views/VXRLoadingView.h"

namespace browsertest {
namespace {

using orv::discovery::VXRTopicDetailViewController;
using orv::webtest::waitFor;

constexpr const char* kThemePath = "/nb/orvianta/theme.php";

class TopicPage : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        service.setVerifySignature(kThemePath, false);
        topicUrl = service.url(orv::test::kWebTopicPage);
        service.on("POST", kThemePath, [this](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
            if (request.param("ids") == "broken") {
                reply.status = 500;
                reply.body = "oops";
                return;
            }
            orv::Json list = orv::Json::array();
            if (request.param("ids") == "77")
                list.push_back({{"id", "77"}, {"title", "秋天的北京"}, {"url", topicUrl},
                                {"img", "http://img.orvianta.test/theme/77.jpg"}});
            reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}}}}.dump();
        });
    }
    std::string topicUrl;
};

TEST_F(TopicPage, ByIdentifierItUsesItsThemeEventsAndTextsAndLoadsLinksToItselfInPlace) {
    auto page = std::make_shared<VXRTopicDetailViewController>();
    page->initWithTopicId("77", "不用的标题", std::nullopt);
    page->setWebViewDelegate(inPlace);
    ASSERT_TRUE(open(page, topicUrl));
    EXPECT_EQ(service.lastRequest(kThemePath).param("type"), "2");
    ASSERT_TRUE(page->item());
    EXPECT_EQ(page->item()->id(), "77");
    EXPECT_EQ(page->title(), "秋天的北京");
    EXPECT_EQ(eventCount("theme_browser_load"), 1u);
    EXPECT_EQ(eventCount("general_browser_load"), 0u);
    ASSERT_TRUE(page->controllerDataItem());
    EXPECT_TRUE(page->controllerDataItem()->isEqual(
        VXRControllerManager::shareManager()->dataItemWithName("topic", orv::Json{{"TopicId", "77"}}).get()));
    auto& web = *page->webView();
    const size_t depth = stackDepth();

    // A link to this same topic loads in place; the click is the topic's.
    const std::string same = web.stringByEvaluatingJavaScriptFromString("document.getElementById('same').href");
    ASSERT_TRUE(tap(web, "same"));
    ASSERT_TRUE(forwarded(same));
    EXPECT_EQ(stackDepth(), depth);
    ASSERT_TRUE(loaded(*page, topicUrl));
    EXPECT_EQ(eventCount("theme_browser_click"), 1u);
    EXPECT_EQ(eventCount("general_browser_click"), 0u);

    // After the person moved on, the share still sends the topic: its texts, link and picture.
    ASSERT_TRUE(tap(web, "site"));
    ASSERT_TRUE(loaded(*page, service.url(orv::test::kWebSitePage)));
    page->buttonShareClicked();
    ASSERT_EQ(shares.size(), 1u);
    const VXRShareContent& shared = shares[0].content;
    EXPECT_EQ(shared.title, "［Orvianta］秋天的北京");
    EXPECT_EQ(shared.text, "我刚在#OrviantaApp#看到这篇文章不错，旅行者必读，推荐给大家。 #秋天的北京# " + topicUrl +
                               " （分享自 @OrviantaApp家族）");
    EXPECT_EQ(shared.url, topicUrl);
    EXPECT_EQ(shared.imageUrl, std::optional<std::string>("http://img.orvianta.test/theme/77.jpg"));
    EXPECT_FALSE(shared.image);
    shares[0].result(1, 1, "");
    EXPECT_EQ(eventCount("theme_browser_share"), 1u);
    EXPECT_EQ(eventCount("general_browser_share"), 0u);
}

// No topic, or no answer at all: nothing loads, nothing spins and no load event is sent; the
// page says in words that it failed, its retry asks again, and it goes away like any other.
TEST_F(TopicPage, AnEmptyOrFailedFetchLoadsNothingAndItsRetryFetchesAgain) {
    using orv::sdk::UIApplicationShowNetwork;
    const size_t depth = stackDepth();
    size_t fetches = 0;
    // The reply is in once the engine's transfer is over; its parse then runs on the workers
    // and the page hears of it on the main loop.
    auto answered = [&] {
        const bool in = waitFor([&] {
            return service.requestCount(kThemePath) == fetches &&
                   !UIApplicationShowNetwork::networkActivityIndicatorVisibleForKey(
                       orv::sdk::kKSVHttpEngineNetworkVisibleKey);
        }) && orv::waitForBackgroundWork(orv::test::kWaitBound);
        orv::RunLoop::main().runUntilIdle();
        return in;
    };
    const struct {
        const char* id;
        const char* says;
    } cases[] = {{"404404", orv::discovery::kTopicNotFoundText}, {"broken", "失败了,网络不给力啊!"}};
    for (const auto& [id, says] : cases) {
        SCOPED_TRACE(id);
        auto page = std::make_shared<VXRTopicDetailViewController>();
        page->initWithTopicId(id, std::nullopt, std::nullopt);
        nav->pushViewControllerWithTrigger(trigger(), page, false);
        settle();
        ++fetches;
        ASSERT_TRUE(answered());
        EXPECT_EQ(service.lastRequest(kThemePath).param("ids"), id);
        EXPECT_FALSE(page->item());
        ASSERT_TRUE(page->webView());
        EXPECT_EQ(page->webView()->request(), "");
        EXPECT_FALSE(page->webView()->isLoading());
        EXPECT_LE(page->countLoad(), 0);
        EXPECT_FALSE(UIApplicationShowNetwork::networkActivityIndicatorVisibleForKey(page->className()));
        EXPECT_EQ(eventCount("theme_browser_load"), 0u);
        // The page says why it failed rather than stay blank; its retry asks again.
        ASSERT_TRUE(page->showsLoadFailure());
        EXPECT_EQ(orv::views::errReloadButton(*page->webView())->currentTitle(), says);
        orv::views::errReloadButton(*page->webView())->simulateTap();
        ++fetches;
        ASSERT_TRUE(answered());
        EXPECT_TRUE(page->showsLoadFailure());
        popTo(depth);
        EXPECT_EQ(stackDepth(), depth);
    }
}

}  // namespace
}  // namespace browsertest
