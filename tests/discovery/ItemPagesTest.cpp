// The travel-note page, its comment page and the sale page on the real engine, with their
// items fetched from the local service (which serves the pages too), favourites through
// sign-in, sharing and booking. A web view costs seconds under the sanitizers: related checks
// share one case.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "RefusalTips.h"
#include "app/AppDelegate.h"
#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "app/frame/FrameFixture.h"
#include "discovery/DiscoveryRegistration.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRSaleBrowserController.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "discovery/VXRWebTrust.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebTestSupport.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/UserFavoriteModels.h"
#include "store/models/ModelTestSupport.h"
#include "support/LoggedLines.h"
#include "support/service/NotePages.h"
#include "support/service/WebProcesses.h"
#include "views/VXRLoadingView.h"

namespace {

using orv::discovery::VXRBaseBrowserController;
using orv::discovery::VXRBrowserController;
using orv::discovery::VXRItemBrowserController;
using orv::discovery::VXRSaleBrowserController;
using orv::discovery::VXRShareContent;
using orv::discovery::VXRTravelNoteBrowserController;
using orv::discovery::VXRTravelNoteCommentController;
using orv::webtest::waitFor;

constexpr const char* kFavoritePath = "/nb/orvianta/favorite.php";
constexpr const char* kNotePath = "/nb/orvianta/travelnote.php";
constexpr const char* kSalePath = "/nb/orvianta/sale.php";

class ItemPages : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::webtest::startEngine());
        // The web pages' registration registers the frame, whose screen registry names the
        // guide and destination screens that these tests do not register.
        orv::app::registerGuideScreenStandIns();
        orv::app::registerDestinationScreenStandIns();
        orv::discovery::orv_discovery_registerAll();
        ModelFixture::SetUp();
        frame.SetUp();
        orv::test::installNotePages(service);
        orv::discovery::VXRWebTrust::addTrustedOrigin(service.baseUrl());
        VXRBaseBrowserController::setSignInPresenter(
            [this](const std::shared_ptr<VXRClickTrigger>&, std::function<void(bool)> result) {
                signIns.push_back(std::move(result));
            });
        VXRBrowserController::setShareHandler([this](const VXRShareContent& content,
                                                     const std::shared_ptr<orv::UIViewController>&,
                                                     VXRBrowserController::ShareResult result) {
            shares.push_back(content);
            result(1, 1, "");
        });
        tab = VXRTabBarController::initWithNibName();
        ASSERT_TRUE(tab);
        frame.show(tab);
        AppDelegate::sharedInstance()->setTabbarController(tab);
        nav = AppDelegate::sharedInstance()->curNavigationController();
        ASSERT_TRUE(nav);
    }
    void TearDown() override {
        AppDelegate::sharedInstance()->setTabbarController(nullptr);
        frame.TearDown();
        VXRBaseBrowserController::setSignInPresenter(nullptr);
        VXRBrowserController::setShareHandler(nullptr);
        orv::discovery::VXRWebTrust::resetForTesting();
        signOut();
        ModelFixture::TearDown();
    }

    void signIn() { signInUser(); }
    void signOut() { signOutUser(); }

    // Opens a URL as the navigation does and waits for the page on top.
    template <class Page>
    std::shared_ptr<Page> openUrl(const std::string& url) {
        const size_t depth = nav->viewControllers().size();
        nav->pushViewControllerWithURL(url, topTrigger());
        Frame::settle();
        if (nav->viewControllers().size() != depth + 1) return nullptr;
        return std::dynamic_pointer_cast<Page>(nav->topViewController());
    }
    std::shared_ptr<VXRClickTrigger> topTrigger() const {
        auto top = std::dynamic_pointer_cast<VXRBaseViewController>(nav->topViewController());
        return top ? top->triggerAtPoint(std::nullopt, nullptr) : nullptr;
    }
    static bool loaded(VXRBaseBrowserController& page, const std::string& url) {
        return waitFor([&] {
            const auto& web = page.webView();
            return web && !web->isLoading() && page.countLoad() <= 0 && web->request() == url;
        });
    }
    static bool tapLink(orv::UIWebView& web, const std::string& id) {
        const std::string centre = web.stringByEvaluatingJavaScriptFromString(
            "(function(){var e=document.getElementById('" + id +
            "');if(!e)return '';e.scrollIntoView();var r=e.getBoundingClientRect();"
            "return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
        double x = 0, y = 0;
        if (std::sscanf(centre.c_str(), "%lf %lf", &x, &y) != 2) return false;
        web.clickAtPoint(orv::Point{x, y});
        return true;
    }
    // The favourite tips shown on the page's view, in order.
    static std::vector<std::string> tips(orv::UIView& view) {
        std::vector<std::string> out;
        for (const auto& sub : view.subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        return out;
    }
    static std::string imageName(const std::shared_ptr<orv::UIButton>& button) {
        auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
        return image ? image->name() : "";
    }
    size_t depth() const { return nav->viewControllers().size(); }
    void popTo(size_t d) {
        while (depth() > d) nav->popViewControllerAnimated(false);
        Frame::settle();
    }

    struct Frame : frametest::FrameFixture {
        void TestBody() override {}
        using FrameFixture::events;
        using FrameFixture::SetUp;
        using FrameFixture::settle;
        using FrameFixture::show;
        using FrameFixture::TearDown;
    } frame;
    std::shared_ptr<VXRTabBarController> tab;
    std::shared_ptr<VXRNavigationController> nav;
    std::vector<std::function<void(bool)>> signIns;
    std::vector<VXRShareContent> shares;
};

TEST(ItemPageTables, SaleTypesShareImagesAndTheBookingScriptsHost) {
    using orv::store::SaleItem;
    orv::store::orv_store_registerAll();
    struct TypeRow {
        const char* type;
        std::optional<std::string> name;
        const char* image;
    };
    for (const TypeRow& row : {TypeRow{"hotel", "酒店", "sale_type_hotel"},
                               TypeRow{"plane_hotel", "机+酒", "sale_type_plane_hotel"},
                               TypeRow{"plane", "机票", "sale_type_plane"}, TypeRow{"ticket", "门票", "sale_type_ticket"},
                               TypeRow{"rent", "租车", "sale_type_rent"}, TypeRow{"ship", "邮轮", "sale_type_ship"},
                               TypeRow{"active", "其他", "sale_type_default"},
                               TypeRow{"visa", "其他", "sale_type_default"},
                               TypeRow{"local", "当地游", "sale_type_default"},
                               TypeRow{"other", "其他", "sale_type_default"},
                               TypeRow{"Hotel", std::nullopt, "sale_type_default"},
                               TypeRow{"", std::nullopt, "sale_type_default"}}) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(SaleItem::typeName(row.type), row.name);
        EXPECT_EQ(SaleItem::typeImg(row.type), row.image);
    }

    struct ImageRow {
        const char* big;
        const char* banner;
        const char* expected;
    };
    for (const ImageRow& row : {ImageRow{"b.jpg", "n.jpg", "b.jpg"}, ImageRow{"", "n.jpg", "n.jpg"},
                                ImageRow{"", "", "c.jpg"}}) {
        SCOPED_TRACE(row.expected);
        auto note = std::make_shared<orv::store::TravelNoteItem>();
        note->initWithDictionary(orv::Json{{"img_big", row.big}, {"img_banner", row.banner}, {"cover", "c.jpg"}});
        EXPECT_EQ(VXRTravelNoteBrowserController::shareImageUrl(*note), row.expected);
    }

    orv::discovery::VXRWebTrust::addTrustedOrigin("http://127.0.0.1:8123");
    struct HostRow {
        const char* sale;
        const char* current;
        bool runs;
    };
    for (const HostRow& row : {HostRow{"http://127.0.0.1:8123/h5/sale/1.html", "http://127.0.0.1:8123/h5/sale/1.html#x", true},
                               HostRow{"http://127.0.0.1:8123/h5/sale/1.html", "http://127.0.0.1:8123/other.html", true},
                               // redirected to another host, trusted or not
                               HostRow{"http://127.0.0.1:8123/h5/sale/1.html", "http://evil.test/h5/sale/1.html", false},
                               // the sale's host, but another origin that is not on the list
                               HostRow{"http://127.0.0.1:8123/h5/sale/1.html", "http://127.0.0.1:9/h5/sale/1.html", false},
                               HostRow{"http://127.0.0.1:8123/h5/sale/1.html", "", false},
                               HostRow{"", "http://127.0.0.1:8123/h5/sale/1.html", false}}) {
        SCOPED_TRACE(std::string(row.sale) + " on " + row.current);
        EXPECT_EQ(VXRSaleBrowserController::mayRunBuyScript(row.sale, row.current), row.runs);
    }
    orv::discovery::VXRWebTrust::resetForTesting();
}

TEST_F(ItemPages, ANoteByIdFetchesItsItemThenItsPageAndLinksOpenNewScreens) {
    const std::string noteUrl = service.url(orv::test::notePagePath(orv::test::kNoteWithComments));
    service.hold(kNotePath);
    auto page = openUrl<VXRTravelNoteBrowserController>("orvianta://travelnote?Id=31001");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "游记");
    // Before the item: favourite and comments off, the refresh button spinning.
    ASSERT_TRUE(waitFor([&] { return service.heldCount(kNotePath) == 1; }));
    EXPECT_FALSE(page->travelnoteItem());
    EXPECT_FALSE(page->buttonFavorite()->isEnabled());
    EXPECT_FALSE(page->buttonComment()->isEnabled());
    EXPECT_FALSE(page->refreshAnimationNeedStop());
    EXPECT_NE(page->buttonRefresh()->transform(), orv::AffineTransform::identity());
    service.release(kNotePath);
    ASSERT_TRUE(loaded(*page, noteUrl));
    EXPECT_TRUE(page->refreshAnimationNeedStop());
    EXPECT_EQ(sentParams(kNotePath).value("ids", ""), "31001");
    EXPECT_TRUE(page->buttonFavorite()->isEnabled());
    EXPECT_TRUE(page->buttonComment()->isEnabled());
    EXPECT_EQ(page->getBaseUrl(), noteUrl);
    EXPECT_EQ(frame.events("travelnote_browser_load").size(), 1u);
    // The spin ends with the refresh arrow upright, not half turned.
    orv::RunLoop::main().advance(3);
    EXPECT_TRUE(page->buttonRefresh()->layer()->animationKeys().empty());
    const orv::AffineTransform rest = page->buttonRefresh()->transform();
    EXPECT_NEAR(rest.a, 1, 1e-9);
    EXPECT_NEAR(rest.b, 0, 1e-9);

    // Clicked links open new screens; the note stays on its page.
    auto& web = *page->webView();
    const size_t d = depth();
    struct Row {
        const char* id;
        const char* screen;
    };
    for (const Row& row : {Row{"next", "VXRBrowserController"}, Row{"native", "VXRTravelNoteBrowserController"}}) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(tapLink(web, row.id));
        ASSERT_TRUE(waitFor([&] { return depth() == d + 1; }));
        Frame::settle();
        EXPECT_EQ(nav->topViewController()->className(), row.screen);
        EXPECT_EQ(web.request(), noteUrl);
        popTo(d);
    }

    // Sharing: the note's own texts, its biggest picture, its page.
    page->buttonShare()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(shares.size(), 1u);
    auto note = page->travelnoteItem();
    EXPECT_EQ(shares[0].text, note->shareText());
    EXPECT_EQ(shares[0].title, "［Orvianta］雪后故宫，一个人的紫禁城");
    EXPECT_EQ(shares[0].imageUrl, note->img_big());
    EXPECT_FALSE(shares[0].image);
    EXPECT_EQ(shares[0].url, noteUrl);
    EXPECT_EQ(frame.events("travelnote_browser_share").size(), 1u);

    // The comments open on their own page.
    page->buttonComment()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    Frame::settle();
    auto comments = std::dynamic_pointer_cast<VXRTravelNoteCommentController>(nav->topViewController());
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->title(), "评论");
    EXPECT_TRUE(loaded(*comments, service.url(orv::test::noteCommentPagePath(orv::test::kNoteWithComments))));
}

// Lists of notes open a note with the item they show: its page loads at once, with favourite
// and comments on, and the service is not asked for the note again. Anything but a note is
// refused.
TEST_F(ItemPages, ANoteInHandOpensItsPageWithoutAskingForIt) {
    const std::string noteUrl = service.url(orv::test::notePagePath(orv::test::kNoteWithComments));
    auto note = std::make_shared<orv::store::TravelNoteItem>();
    note->initWithDictionary(orv::Json{{"id", orv::test::kNoteWithComments},
                                       {"title", "雪后故宫，一个人的紫禁城"},
                                       {"url", noteUrl},
                                       {"url_comment", service.url(orv::test::noteCommentPagePath(orv::test::kNoteWithComments))}});
    EXPECT_FALSE(orv::app::VXRMakeWithItem<VXRBaseViewController>("VXRTravelNoteBrowserController",
                                                                  std::make_shared<orv::store::SaleItem>()));
    auto page = orv::app::VXRMakeWithItem<VXRTravelNoteBrowserController>("VXRTravelNoteBrowserController", note);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->travelnoteItem(), note);
    nav->pushViewControllerWithTrigger(topTrigger(), page, true);
    Frame::settle();
    EXPECT_TRUE(page->buttonFavorite()->isEnabled());
    EXPECT_TRUE(page->buttonComment()->isEnabled());
    ASSERT_TRUE(loaded(*page, noteUrl));
    EXPECT_EQ(service.requestCount(kNotePath), 0u);
    EXPECT_EQ(page->travelnoteItem(), note);
}

TEST_F(ItemPages, FavouringSignedOutSignsInFirstAndAMissingOrFailedNoteSaysSo) {
    auto page = openUrl<VXRTravelNoteBrowserController>("orvianta://travelnote?Id=31002");
    ASSERT_TRUE(page);
    ASSERT_TRUE(loaded(*page, service.url(orv::test::notePagePath(orv::test::kNoteCoverOnly))));
    EXPECT_FALSE(page->buttonComment()->isEnabled()) << "the note has no comment page";
    EXPECT_EQ(imageName(page->buttonFavorite()), "travelnote_favorite_false");

    // A closed sign-in does nothing.
    page->buttonFavorite()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(signIns.size(), 1u);
    signIns[0](false);
    orv::RunLoop::main().advance(1);
    EXPECT_EQ(service.requestCount(kFavoritePath), 0u);

    // A sign-in: the request half a second after it, with the spinner until its reply (held
    // back here: a quick reply could otherwise end the spin before it is seen).
    service.hold(kFavoritePath);
    page->buttonFavorite()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(signIns.size(), 2u);
    signIn();
    signIns[1](true);
    orv::RunLoop::main().advance(0.4);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service.requestCount(kFavoritePath), 0u);
    orv::RunLoop::main().advance(0.1);
    EXPECT_TRUE(page->buttonFavorite()->isHidden()) << "the spinner stands in for the button";
    EXPECT_TRUE(page->activityViewFavorite()->isAnimating());
    service.release(kFavoritePath);
    ASSERT_TRUE(waitFor([&] { return !page->buttonFavorite()->isHidden(); }));
    EXPECT_EQ(sentParams(kFavoritePath).value("act", ""), "1") << "an add";
    EXPECT_EQ(tips(*page->view()), std::vector<std::string>{"收藏成功"});
    EXPECT_EQ(imageName(page->buttonFavorite()), "travelnote_favorite_true");
    const auto favoured = frame.events("favorite_travelnote");
    ASSERT_EQ(favoured.size(), 1u);

    // Signed in, a second tap removes it at once; a refused request says so.
    service.setRc(kFavoritePath, 500, "busy");
    page->buttonFavorite()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(signIns.size(), 2u);
    ASSERT_TRUE(waitFor([&] { return service.requestCount(kFavoritePath) == 2 && !page->buttonFavorite()->isHidden(); }));
    EXPECT_EQ(tips(*page->view()).back(), "取消收藏失败");
    EXPECT_EQ(imageName(page->buttonFavorite()), "travelnote_favorite_true");

    // A note the service does not know: nothing loads, the spin stops, favouring is off, and
    // the page says it failed rather than stay blank.
    popTo(1);
    auto missing = openUrl<VXRTravelNoteBrowserController>("orvianta://travelnote?Id=39999");
    ASSERT_TRUE(missing);
    ASSERT_TRUE(waitFor([&] { return missing->refreshAnimationNeedStop(); }));
    Frame::settle();
    EXPECT_EQ(missing->url(), "");
    EXPECT_EQ(missing->getCurrentUrl(), "");
    EXPECT_FALSE(missing->buttonFavorite()->isEnabled());
    EXPECT_TRUE(missing->showsLoadFailure());
    orv::RunLoop::main().advance(2);
    EXPECT_TRUE(missing->buttonRefresh()->layer()->animationKeys().empty()) << "the spin ended";

    // The service failing the note's request (no note in its answer): the failure shows, and
    // the refresh button, once the service answers, loads the note.
    popTo(1);
    service.setStatus(kNotePath, 500);
    service.setRawBody(kNotePath, "busy");
    auto failed = openUrl<VXRTravelNoteBrowserController>("orvianta://travelnote?Id=31002");
    ASSERT_TRUE(failed);
    ASSERT_TRUE(waitFor([&] { return failed->showsLoadFailure(); }));
    service.clearBehaviours(kNotePath);
    failed->buttonRefresh()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(loaded(*failed, service.url(orv::test::notePagePath(orv::test::kNoteCoverOnly))));
    EXPECT_FALSE(failed->showsLoadFailure());

    // A session the service no longer accepts is no network failure: the page names it and
    // the way out.
    popTo(1);
    ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("9001_forgotten", "s", "9001"));
    auto refused = openUrl<VXRTravelNoteBrowserController>("orvianta://travelnote?Id=31002");
    ASSERT_TRUE(refused);
    ASSERT_TRUE(waitFor([&] { return refused->showsLoadFailure(); }));
    EXPECT_EQ(orv::views::errReloadButton(*refused->webView())->currentTitle(), "登录已失效，请重新登录");
    ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("", "", "9001"));
}

// One note or sale open twice in the stack: the star tapped on the upper page shows on the
// page below at once, and there the next tap removes the favourite.
TEST_F(ItemPages, TwoPagesOfOneItemShowTheStarTheFavouritesHold) {
    signIn();
    for (const char* url : {"orvianta://travelnote?Id=31002", "orvianta://sale?Id=9101"}) {
        SCOPED_TRACE(url);
        const size_t base = depth();
        auto first = openUrl<VXRItemBrowserController>(url);
        ASSERT_TRUE(first);
        auto second = openUrl<VXRItemBrowserController>(url);
        ASSERT_TRUE(second);
        ASSERT_TRUE(waitFor([&] { return first->buttonFavorite()->isEnabled() && second->buttonFavorite()->isEnabled(); }));
        EXPECT_EQ(imageName(first->buttonFavorite()), "travelnote_favorite_false");

        const size_t sent = service.requestCount(kFavoritePath);
        second->buttonFavorite()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        ASSERT_TRUE(waitFor([&] { return service.requestCount(kFavoritePath) == sent + 1 && !second->buttonFavorite()->isHidden(); }));
        EXPECT_EQ(imageName(second->buttonFavorite()), "travelnote_favorite_true");
        EXPECT_EQ(imageName(first->buttonFavorite()), "travelnote_favorite_true");

        popTo(base + 1);
        EXPECT_EQ(imageName(first->buttonFavorite()), "travelnote_favorite_true");
        first->buttonFavorite()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        ASSERT_TRUE(waitFor([&] { return service.requestCount(kFavoritePath) == sent + 2 && !first->buttonFavorite()->isHidden(); }));
        EXPECT_EQ(sentParams(kFavoritePath).value("act", ""), "0") << "the first tap on the page below removes it";
        EXPECT_EQ(imageName(first->buttonFavorite()), "travelnote_favorite_false");
        popTo(base);
    }
}

TEST_F(ItemPages, ThePageKeepsItsBottomReserveAfterEveryLayout) {
    struct Row {
        const char* url;
        double bar;      // the bottom bar's height
        double reserve;  // what the page leaves for it: the sale's bar covers the page's last 6 points
    };
    for (const Row& row : {Row{"orvianta://travelnote?Id=31001", 44, 44}, Row{"orvianta://sale?Id=9101", 50, 44}}) {
        SCOPED_TRACE(row.url);
        auto page = openUrl<VXRItemBrowserController>(row.url);
        ASSERT_TRUE(page);
        const auto& root = page->view();
        auto bar = page->toolBarView();
        ASSERT_TRUE(bar);
        // A later layout (a rotation, a bar shown or hidden) keeps the same reserve.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            if (pass == 1) {
                root->setNeedsLayout();
                nav->view()->setNeedsLayout();
                nav->view()->layoutIfNeeded();
                Frame::settle();
            }
            const orv::Rect web = page->webView()->frame();
            EXPECT_EQ(web.origin.y, page->topLayoutGuide().length) << "the page's top under the navigation bar";
            EXPECT_EQ(bar->frame().size.height, row.bar);
            EXPECT_EQ(bar->frame().origin.y + bar->frame().size.height, root->bounds().size.height);
            EXPECT_EQ(web.origin.y + web.size.height, root->bounds().size.height - row.reserve)
                << "the page's end above its reserve";
        }
        popTo(1);
    }
}

TEST_F(ItemPages, BuyingTakesTheUrlFirstThenTheScriptOnTheSalesPageElseNothing) {
    signIn();
    // By script: the button is off until the sale is known, then runs the script in the page.
    // The service holds the sale until the button has been read without it, however quickly
    // the sale would come back.
    service.hold(kSalePath);
    auto byScript = openUrl<VXRSaleBrowserController>("orvianta://sale?Id=9101");
    ASSERT_TRUE(byScript);
    EXPECT_EQ(byScript->title(), "特价");
    EXPECT_FALSE(byScript->item());
    EXPECT_FALSE(byScript->buttonBuy()->isEnabled());
    service.release(kSalePath);
    const std::string saleUrl = service.url(orv::test::salePagePath(orv::test::kSaleByScript));
    ASSERT_TRUE(loaded(*byScript, saleUrl));
    EXPECT_TRUE(byScript->buttonBuy()->isEnabled());
    EXPECT_EQ(byScript->toolBarView()->frame().size.height, 50);
    byScript->buttonBuy()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(byScript->getCurrentTitle(), "预订中");
    EXPECT_EQ(frame.events("sale_click_buy").size(), 1u);

    // Share texts, exactly.
    byScript->buttonShare()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].text, "我刚在＃OrviantaApp＃发现了超值的旅行特价 #北京4日自由行 含往返机票#，全民Kesgrab呢，"
                              "围观不如进场吧。 " + saleUrl + "（分享自 @OrviantaApp家族）");
    EXPECT_EQ(shares[0].title, "［Orvianta］北京4日自由行 含往返机票");
    EXPECT_EQ(shares[0].imageUrl, byScript->item()->img());
    EXPECT_EQ(shares[0].url, saleUrl);

    // Signed in, favouring needs no sign-in.
    byScript->buttonFavorite()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !byScript->buttonFavorite()->isHidden(); }));
    EXPECT_TRUE(signIns.empty());
    EXPECT_EQ(tips(*byScript->view()), std::vector<std::string>{"收藏成功"});

    // By URL (with a script as well): the booking page opens and the script does not run.
    popTo(1);
    auto byUrl = openUrl<VXRSaleBrowserController>("orvianta://sale?Id=9102");
    ASSERT_TRUE(byUrl);
    ASSERT_TRUE(loaded(*byUrl, service.url(orv::test::salePagePath(orv::test::kSaleByUrl))));
    const size_t d = depth();
    byUrl->buttonBuy()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    Frame::settle();
    ASSERT_EQ(depth(), d + 1);
    auto booking = std::dynamic_pointer_cast<VXRBaseBrowserController>(nav->topViewController());
    ASSERT_TRUE(booking);
    EXPECT_TRUE(loaded(*booking, service.url(orv::test::saleBuyPagePath(orv::test::kSaleByUrl))));
    EXPECT_NE(byUrl->getCurrentTitle(), "预订中");

    // Neither: the button stays off.
    popTo(1);
    auto neither = openUrl<VXRSaleBrowserController>("orvianta://sale?Id=9103");
    ASSERT_TRUE(neither);
    ASSERT_TRUE(loaded(*neither, service.url(orv::test::salePagePath(orv::test::kSaleNotBookable))));
    EXPECT_FALSE(neither->buttonBuy()->isEnabled());
    EXPECT_TRUE(neither->buttonFavorite()->isEnabled());
}

// A note whose page is off the maker's sites (another origin on this machine): a clicked link
// of a note's page opens as a new screen, and so its links to a screen of the application and
// to the store opened them at once. They are refused, said in a tip, and the note stays.
TEST_F(ItemPages, ANotesPageOffTheSitesIsToldItCannotOpenTheApplicationsScreens) {
    const std::string path = "/h5/outside-note.html";
    service.setVerifySignature(path, false);
    service.on("GET", path, [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = "<html><head><title>outside</title></head><body style='margin:0'>"
                     "<a id='destination' href='orvianta://mdd?Id=10065' style='display:block;height:60px'>北京</a>"
                     "<a id='store' href='itms-apps://itunes.apple.com/cn/app/id712406597' "
                     "style='display:block;height:60px'>App Store</a></body></html>";
    });
    const std::string outside = "http://localhost:" + std::to_string(service.port()) + path;
    auto note = std::make_shared<orv::store::TravelNoteItem>();
    note->initWithDictionary(orv::Json{{"id", orv::test::kNoteWithComments}, {"title", "北京"}, {"url", outside}});
    auto page = orv::app::VXRMakeWithItem<VXRTravelNoteBrowserController>("VXRTravelNoteBrowserController", note);
    ASSERT_TRUE(page);
    nav->pushViewControllerWithTrigger(topTrigger(), page, true);
    Frame::settle();
    ASSERT_TRUE(loaded(*page, outside));
    const size_t d = depth();
    std::vector<std::shared_ptr<orv::UIView>> told;
    for (const char* id : {"destination", "store"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(tapLink(*page->webView(), id));
        ASSERT_TRUE(waitFor([&] { return discoverytest::newRefusalTips(*page, told) == 1; }));
        Frame::settle();
        EXPECT_EQ(depth(), d);
        EXPECT_FALSE(page->showsLoadFailure());
        EXPECT_TRUE(loaded(*page, outside));
    }
    EXPECT_TRUE(frame.events("convert2page").empty());
}

// Two notes whose pages send the application to each other's note screen by script, five
// times each, 50 ms apart (the title counts the asks), then click a link of their own by script
// (which a person's click would open as a new screen). No person asked for any of it: the chain
// ends at the first note, the link loads in its place, and the refusal is logged once.
TEST_F(ItemPages, TwoNotesWhosePagesOpenEachOtherByScriptStayAtTheFirst) {
    using Note = VXRTravelNoteBrowserController;
    const std::string ids[] = {orv::test::kNoteWithComments, orv::test::kNoteCoverOnly};
    for (int i = 0; i < 2; ++i) {
        const std::string html =
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>0</title></head><body>"
            "<a id='away' href='" + orv::test::noteCommentPagePath(ids[i]) + "'>评论</a><script>"
            "var asks = 0, timer = setInterval(function () {"
            " if (asks == 5) { clearInterval(timer); document.getElementById('away').click(); return; }"
            " document.title = String(++asks); location.href = 'orvianta://travelnote?Id=" + ids[1 - i] + "';"
            "}, 50);</script></body></html>";
        service.on("GET", orv::test::notePagePath(ids[i]),
                   [html](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
                       reply.contentType = "text/html; charset=utf-8";
                       reply.body = html;
                   });
    }
    const orv::test::LoggedLines refused("without a person's gesture");
    const auto pushes = [&] { return frame.events("convert2page").size(); };
    const auto shownAt = [&](size_t at) {
        auto note = at < depth() ? std::dynamic_pointer_cast<Note>(nav->viewControllers()[at]) : nullptr;
        return note && note->webView() ? note->webView()->request() : std::string();
    };
    const size_t first = depth();
    ASSERT_TRUE(nav->pushViewControllerWithURL("orvianta://travelnote?Id=31001", topTrigger()));
    const size_t opened = pushes();
    Frame::settle(0.5);
    const std::string comments = service.url(orv::test::noteCommentPagePath(ids[0]));
    ASSERT_TRUE(waitFor([&] { return shownAt(first) == comments; })) << shownAt(first);
    EXPECT_EQ(depth(), first + 1);
    EXPECT_EQ(pushes(), opened);
    EXPECT_EQ(refused.lines().size(), 1u);
    // One page lives, in its own process, beside the one the engine keeps for local files.
    EXPECT_TRUE(waitFor([&] { return orv::test::webPageProcesses().size() <= 2; }));
}

}  // namespace

// With the service stopped the star still follows the favourite notes kept on this device,
// whether the note is opened from a list or by its identifier, and it follows a later change
// of that list.
TEST_F(ItemPages, OfflineTheStarFollowsTheFavouriteNotesKept) {
    signIn();
    auto note = std::make_shared<orv::store::TravelNoteItem>();
    note->initWithDictionary(orv::Json{{"id", orv::test::kNoteCoverOnly},
                                       {"title", "雪后故宫"},
                                       {"url", service.url(orv::test::notePagePath(orv::test::kNoteCoverOnly))}});
    bool added = false;
    orv::store::UserTravelNoteModel::defaultModel()->requestAdd(note, [&](bool ok, const orv::ErrorPtr&) { added = ok; });
    ASSERT_TRUE(waitFor([&] { return added; }));
    orv::store::VXRBaseModel::waitForPersistentWrites();
    // As after a new launch: the favourite notes are read again from the device's cache.
    orv::sdk::KSVDataCenter::sharedInstance()->removeDataModelForCategory("ListTravelNoteModel");
    service.stop();

    auto byId = openUrl<VXRTravelNoteBrowserController>(std::string("orvianta://travelnote?Id=") + orv::test::kNoteCoverOnly);
    ASSERT_TRUE(byId);
    ASSERT_TRUE(waitFor([&] { return byId->refreshAnimationNeedStop(); }));
    Frame::settle();
    EXPECT_EQ(imageName(byId->buttonFavorite()), "travelnote_favorite_true");
    popTo(1);

    auto inHand = orv::app::VXRMakeWithItem<VXRTravelNoteBrowserController>("VXRTravelNoteBrowserController", note);
    ASSERT_TRUE(inHand);
    nav->pushViewControllerWithTrigger(topTrigger(), inHand, true);
    Frame::settle();
    orv::RunLoop::main().advance(1);
    Frame::settle();
    EXPECT_EQ(imageName(inHand->buttonFavorite()), "travelnote_favorite_true");
}
