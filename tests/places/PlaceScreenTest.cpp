// The place page in a navigation stack against the local service: the catalog's copy first and
// the service's after it, the sections a place calls for and how they stack, the visitor tip,
// the favourite, the ticket rows and the head's actions.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "PlaceScreenFixture.h"
#include "app/VXRControllerManager.h"
#include "places/VXRCommentViewController.h"
#include "places/VXRPOIDetailViewController.h"
#include "places/VXRPOIHeadImage.h"
#include "places/VXRPOIHotelOrder.h"
#include "places/VXRPOIImageViewController.h"
#include "places/VXRPOITextSections.h"
#include "places/VXRPoiMapViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScrollView.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/login/WZKLoginManager.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/PoiItem.h"
#include "store/models/UserFavoriteModels.h"
#include "views/VXRLoadingView.h"

using namespace orv::places;
using orv::Json;

namespace {

constexpr const char* kPlacePath = "/nb/orvianta/poi.php";
constexpr const char* kViewedPath = "/nb/orvianta/poi_viewed.php";
constexpr const char* kProductPath = "/nb/orvianta/poi_product.php";
constexpr const char* kFavoritePath = "/nb/orvianta/favorite.php";
constexpr const char* kCommentPath = "/nb/orvianta/poi_comment.php";
// A place the service does not know: its page shows only what the test gives it.
constexpr const char* kUnknownPlace = "90001";

// The service paths of the replies the engine received, in the order their hooks ran.
struct RepliesSeen : KSVHttpResultHook {
    std::vector<std::string> apis;
    void globalJsonResultHook(const std::shared_ptr<KSVJson>&, const std::shared_ptr<KSVHttpRequest>& request) override {
        apis.push_back(request->requestApi());
    }
    size_t count(const std::string& api) const { return static_cast<size_t>(std::count(apis.begin(), apis.end(), api)); }
};

class PlaceScreen : public placestest::PlaceScreenTest {
protected:
    void TearDown() override {
        if (replies) KSVHttpEngine::sharedInstance()->removeGlobalHttpResultHook(replies.get());
        VXRPOIDetailViewController::setSignInPresenter(nullptr);
        signOutUser();
        PlaceScreenTest::TearDown();
    }

    // The replies the engine receives from now on, until the test ends.
    RepliesSeen& watchReplies() {
        replies = std::make_shared<RepliesSeen>();
        KSVHttpEngine::sharedInstance()->addGlobalHttpResultHook(replies);
        return *replies;
    }
    // The service stopped, and started again on the same port.
    void stopService() {
        port = service.port();
        service.stop();
    }
    bool restartService() { return service.start(port); }
    // Opens place `id` by link, waits until `shown` holds for its page, then leaves it, which the
    // catalog then holds. False, with the failure recorded, when the page did not show.
    bool seeOnline(const std::string& id, const std::function<bool(VXRPOIDetailViewController&)>& shown) {
        auto screen = openByLink(id);
        EXPECT_TRUE(screen);
        if (!screen) return false;
        const bool seen = until([&] { return shown(*screen); });
        EXPECT_TRUE(seen);
        if (!seen) return false;
        pop();
        return true;
    }

    // As a link does: through the screen registry, with "id" for "POIID".
    std::shared_ptr<VXRPOIDetailViewController> openByLink(const std::string& id) {
        auto registry = orv::app::VXRControllerManager::shareManager();
        auto screen = std::dynamic_pointer_cast<VXRPOIDetailViewController>(
            registry->controllerWithDataItem(registry->dataItemWithName("poi", Json{{"id", id}})));
        if (screen) push(screen);
        return screen;
    }
    // A page of a place unknown to the service showing `place` (id kUnknownPlace).
    std::shared_ptr<VXRPOIDetailViewController> showPlace(Json place) {
        place["id"] = kUnknownPlace;
        auto screen = std::make_shared<VXRPOIDetailViewController>()->initWithPOIID(kUnknownPlace, std::nullopt,
                                                                                    std::nullopt);
        push(screen);
        screen->setItem(orv::store::BaseItem::withDictionary<orv::store::PoiItem>(place));
        // The service's empty answers (place, comments) change nothing of it.
        EXPECT_TRUE(orv::test::untilNetworkQuiet());
        Frame::settle();
        return screen;
    }
    static std::shared_ptr<orv::UIButton> favouriteButton(const VXRPOIDetailViewController& screen) {
        auto item = const_cast<VXRPOIDetailViewController&>(screen).navigationItem()->rightBarButtonItem();
        return item ? std::dynamic_pointer_cast<orv::UIButton>(item->customView()) : nullptr;
    }
    static std::string favouriteImage(const VXRPOIDetailViewController& screen) {
        auto button = favouriteButton(screen);
        auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
        return image ? image->name() : "";
    }
    static std::vector<std::string> labelsIn(orv::UIView& view) {
        std::vector<std::string> out;
        for (const auto& sub : view.subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        return out;
    }

    std::shared_ptr<RepliesSeen> replies;
    int port = 0;
};

double bottom(const orv::UIView& view) { return view.frame().origin.y + view.frame().size.height; }

TEST_F(PlaceScreen, ShowsTheCatalogsPlaceThenTheFetchedOneAndRecordsThePlaceOnce) {
    orv::store::CacheCenter::cacheJsonListPoi(orv::sdk::KSVJson(Json::array(
        {Json{{"id", "5024"}, {"name", "故宫（离线）"}, {"num_comment", "3"}, {"has_product", "0"}}})));
    service.hold(kPlacePath);
    auto screen = openByLink("5024");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->poiID(), "5024");
    EXPECT_EQ(screen->title(), "故宫（离线）");
    EXPECT_FALSE(screen->loadingView());
    EXPECT_FALSE(screen->ticketView()) << "the catalog's copy has no products";
    EXPECT_EQ(frame.events("poi").size(), 1u);

    service.release(kPlacePath);
    ASSERT_TRUE(until([&] { return screen->title() == "故宫博物院"; }));
    EXPECT_EQ(frame.events("poi").size(), 1u) << "the same place again is no new place";
    EXPECT_EQ(screen->headImageView()->lblRate()->text(), "4.8");
    EXPECT_EQ(screen->headImageView()->lblCommentCount()->text(), "25");
    EXPECT_EQ(screen->recommendView()->recommendedString(), "世界上现存规模最大、保存最完整的木质结构古建筑群。");
    EXPECT_TRUE(screen->hotelView()->isHidden());

    // Products after the fetch; the comments with the place's count.
    ASSERT_TRUE(screen->ticketView());
    ASSERT_TRUE(until([&] { return screen->ticketView()->items().size() == 2; }));
    EXPECT_EQ(service.requestCount(kProductPath), 1u);
    ASSERT_TRUE(until([&] { return screen->commentView()->cells().size() == 5; }));
    EXPECT_EQ(screen->commentView()->lblCount()->text(), "共25条评价");
    Frame::settle();
    EXPECT_EQ(screen->ticketView()->frame().origin.y, bottom(*screen->despView()));
    EXPECT_EQ(screen->commentView()->frame().origin.y, bottom(*screen->ticketView()));
    EXPECT_EQ(screen->scrollView()->contentSize().height, bottom(*screen->commentView()) + 8);
}

TEST_F(PlaceScreen, OnlyDigitIdsMakeAScreen) {
    auto registry = orv::app::VXRControllerManager::shareManager();
    const std::optional<std::string> refused[] = {std::nullopt, "", "50 24", "5024' OR '1'='1", "../5024", "-5",
                                                  "５０２４", "0x1F"};
    for (const auto& id : refused) {
        SCOPED_TRACE(id.value_or("(nil)"));
        EXPECT_FALSE(std::make_shared<VXRPOIDetailViewController>()->initWithPOIID(id, "1", std::nullopt));
        if (id && !id->empty()) {
            EXPECT_FALSE(registry->controllerWithDataItem(registry->dataItemWithName("poi", Json{{"POIID", *id}})));
        }
    }
    auto made = std::make_shared<VXRPOIDetailViewController>()->initWithPOIID("0042", "7", "书");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->bookID(), "7");
    EXPECT_EQ(made->fromPage(), "书");
    EXPECT_TRUE(registry->controllerWithDataItem(registry->dataItemWithName("3", Json{{"POIID", "5024"}})));
}

TEST_F(PlaceScreen, SectionsShowAsThePlaceCallsForThemAndStackWithoutGaps) {
    const Json facilities = Json::array({Json{{"id", "1"}, {"name", "免费WiFi"}, {"icon", ""}}});
    struct Case {
        const char* name;
        Json place;
        bool prices, tickets, facilities;
    };
    const Case cases[] = {
        {"hotel taking reservations", {{"type_id", "2"}, {"reservation", 1}, {"hotel_facilities", facilities}}, true,
         false, true},
        {"hotel without reservations", {{"type_id", "2"}, {"reservation", 0}, {"hotel_facilities", facilities}},
         false, false, true},
        {"hotel without facilities", {{"type_id", "2"}, {"reservation", 1}}, true, false, false},
        {"sight with products", {{"type_id", "3"}, {"has_product", "1"}, {"reservation", 1}}, false, true, false},
        {"sight without products", {{"type_id", "3"}, {"has_product", "0"}}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json place = c.place;
        place["name"] = "某地";
        place["description"] = "一段描述。";
        place["advantage"] = "推荐理由";
        auto screen = showPlace(place);
        EXPECT_EQ(!screen->hotelView()->isHidden(), c.prices);
        EXPECT_EQ(screen->ticketView() != nullptr, c.tickets);
        EXPECT_EQ(screen->hotelDevice() != nullptr, place["type_id"] == "2") << "facilities are made for hotels only";
        EXPECT_EQ(screen->hotelDevice() && !screen->hotelDevice()->isHidden(), c.facilities);

        // Shown sections in their order, each starting where the one above ends.
        const std::pair<std::shared_ptr<orv::UIView>, bool> sections[] = {
            {screen->headImageView(), true}, {screen->recommendView(), true}, {screen->hotelView(), c.prices},
            {screen->despView(), true},      {screen->ticketView(), c.tickets}, {screen->hotelDevice(), c.facilities},
            {screen->commentView(), true}};
        std::vector<std::shared_ptr<orv::UIView>> shown;
        for (const auto& [view, showing] : sections)
            if (showing) shown.push_back(view);
        EXPECT_EQ(shown.front()->frame().origin.y, 0);
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i]->frame().origin.y, bottom(*shown[i - 1])) << i;
        EXPECT_EQ(screen->scrollView()->contentSize().height, bottom(*shown.back()) + 8);
        pop();
    }
}

TEST_F(PlaceScreen, ATicketSectionNoLongerCalledForIsHiddenAndNotCounted) {
    auto screen = showPlace({{"name", "某地"}, {"type_id", "3"}, {"has_product", "1"}, {"description", "描述"}});
    ASSERT_TRUE(screen->ticketView());
    auto later = orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
        Json{{"id", kUnknownPlace}, {"name", "某地"}, {"type_id", "3"}, {"has_product", "0"}, {"description", "描述"}});
    screen->setItem(later);
    EXPECT_TRUE(screen->ticketView()->isHidden());
    EXPECT_EQ(screen->commentView()->frame().origin.y, bottom(*screen->despView()));
    screen->setItem(orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
        Json{{"id", kUnknownPlace}, {"type_id", "3"}, {"has_product", "1"}}));
    EXPECT_FALSE(screen->ticketView()->isHidden());
}

// Offline, a place seen before shows its copy, and its tickets section asks for the tickets
// too: it offers its retry rather than staying an empty space, and shows them once back online.
TEST_F(PlaceScreen, OfflineASeenPlacesTicketsOfferTheirRetry) {
    ASSERT_TRUE(seeOnline("5024", [](auto& online) {
        return online.ticketView() && online.ticketView()->items().size() == 2;
    }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());

    stopService();
    auto copy = openByLink("5024");
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->ticketView());
    ASSERT_TRUE(until([&] { return orv::views::errReloadButton(*copy->ticketView()) != nullptr; }));
    EXPECT_FALSE(orv::views::loadingView(*copy->ticketView())) << "no spinner runs on";

    ASSERT_TRUE(restartService());
    orv::views::errReloadButton(*copy->ticketView())->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return copy->ticketView()->items().size() == 2; }));
    Frame::settle();
    EXPECT_EQ(copy->commentView()->frame().origin.y, bottom(*copy->ticketView()));
}

TEST_F(PlaceScreen, TheVisitorTipShowsANonZeroCountOnceThenFades) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool shown;
    };
    const Case cases[] = {
        {"a count", [] {}, true},
        {"zero", [this] { service.setReply(kViewedPath, Json{{"rc", 0}, {"rm", ""}, {"data", {{"total", "0"}}}}); },
         false},
        {"empty", [this] { service.setReply(kViewedPath, Json{{"rc", 0}, {"rm", ""}, {"data", {{"total", ""}}}}); },
         false},
        {"failed", [this] { service.setRc(kViewedPath, 1, "error"); }, false},
    };
    auto& replies = watchReplies();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        service.clearRequests();
        replies.apis.clear();
        auto screen = showPlace({{"name", "某地"}});
        // The reply's hook runs on the main thread just before its completion.
        ASSERT_TRUE(until([&] { return replies.count(kViewedPath) == 1; }));
        Frame::settle();
        ASSERT_EQ(screen->labelVisited() != nullptr, c.shown);
        if (c.shown) {
            const auto label = screen->labelVisited();
            EXPECT_EQ(label->text(), "刚刚有12873位Kesties也浏览了这里");
            EXPECT_EQ(label->superview(), screen->view()) << "over the page, not scrolling with it";
            EXPECT_EQ(label->frame(), orv::makeRect(20, 76, 279, 38));
            ASSERT_TRUE(until([&] { return !screen->labelVisited(); }));
            EXPECT_FALSE(label->superview());
        }
        // Asked once per screen, also across a push and pop.
        push(std::make_shared<VXRCommentViewController>()->initWithItem(screen->item()));
        pop();
        orv::RunLoop::main().advance(2);
        Frame::settle();
        EXPECT_EQ(service.requestCount(kViewedPath), 1u);
        pop();
    }
}

TEST_F(PlaceScreen, FavouriteSignsInFirstAndTipsHowTheRequestWent) {
    std::vector<std::function<void(bool)>> signIns;
    VXRPOIDetailViewController::setSignInPresenter(
        [&](const std::shared_ptr<orv::app::VXRClickTrigger>&, std::function<void(bool)> result) {
            signIns.push_back(std::move(result));
        });
    auto screen = showPlace({{"name", "某地"}});
    EXPECT_EQ(favouriteImage(*screen), "travelnote_favorite_false");

    // Signed out: the sign-in screens first; closing them sends nothing.
    favouriteButton(*screen)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(signIns.size(), 1u);
    signIns[0](false);
    Frame::settle();
    EXPECT_EQ(service.requestCount(kFavoritePath), 0u);
    EXPECT_EQ(favouriteImage(*screen), "travelnote_favorite_false");

    struct Step {
        bool fails;
        const char* tip;
        const char* image;
        const char* act;
    };
    const Step steps[] = {
        {true, "收藏失败", "travelnote_favorite_false", "1"},
        {false, "收藏成功", "travelnote_favorite_true", "1"},
        {true, "取消收藏失败", "travelnote_favorite_true", "0"},
        {false, "已取消收藏", "travelnote_favorite_false", "0"},
    };
    signInUser();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tip);
        if (step.fails)
            service.setRc(kFavoritePath, 1, "失败");
        else
            service.clearBehaviours(kFavoritePath);
        const size_t events = frame.events("favorite_poi").size();
        favouriteButton(*screen)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        EXPECT_FALSE(favouriteButton(*screen)) << "a spinner while the request runs";
        ASSERT_TRUE(until([&] { return favouriteButton(*screen) != nullptr; }));
        EXPECT_EQ(favouriteImage(*screen), step.image);
        const auto tips = labelsIn(*screen->view());
        EXPECT_NE(std::find(tips.begin(), tips.end(), step.tip), tips.end());
        const auto recorded = frame.events("favorite_poi");
        ASSERT_EQ(recorded.size(), events + 1);
        EXPECT_EQ(recorded.back().at("act"), step.act);
        orv::RunLoop::main().advance(1);
        Frame::settle();
    }
    EXPECT_EQ(signIns.size(), 1u);
}

// A page shown before the launch follows the sign-in (that of a link the launch opened) asks for
// its star before the kept favourite ids are read: they are read then, the kept list is not
// parsed on the main thread for it, and the tap on the star is taken.
TEST_F(PlaceScreen, AStarAskedBeforeTheKeptIdsAreReadShowsThemAndItsTapIsTaken) {
    signInUser();
    auto places = ListPoiModel::managedModelInstance();
    const std::string favourites = places->dataIdOfUserFavorite();
    const Json kept = Json::array({Json{{"id", "700001"}}, Json{{"id", kUnknownPlace}}, Json{{"id", "700003"}}});
    ASSERT_TRUE(CacheDB::setValue(Json{{"has_more", 0}, {"list", kept}}.dump(),
                                  *places->keyOfPersistentCacheForDataId(favourites)));
    auto screen = showPlace({{"name", "某地"}});
    EXPECT_EQ(favouriteImage(*screen), "travelnote_favorite_true");
    EXPECT_EQ(places->countOfReceivedListDataForDataId(favourites), 0u) << "the kept list was parsed on the main thread";

    favouriteButton(*screen)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return favouriteButton(*screen) != nullptr; }));
    EXPECT_EQ(service.requestCount(kFavoritePath), 1u);
    EXPECT_EQ(service.lastRequest(kFavoritePath).param("act"), "0");
    EXPECT_EQ(favouriteImage(*screen), "travelnote_favorite_false");
}

// One place open twice in the stack: the star tapped on the upper screen shows on the screen
// below at once, and there the next tap removes the favourite.
TEST_F(PlaceScreen, TwoScreensOfOnePlaceShowTheStarTheFavouritesHold) {
    signInUser();
    auto first = showPlace({{"name", "某地"}});
    auto second = showPlace({{"name", "某地"}});
    EXPECT_EQ(favouriteImage(*first), "travelnote_favorite_false");
    favouriteButton(*second)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return favouriteButton(*second) != nullptr; }));
    EXPECT_EQ(favouriteImage(*second), "travelnote_favorite_true");
    EXPECT_EQ(favouriteImage(*first), "travelnote_favorite_true");

    pop();
    EXPECT_EQ(favouriteImage(*first), "travelnote_favorite_true");
    favouriteButton(*first)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return favouriteButton(*first) != nullptr; }));
    EXPECT_EQ(service.requestCount(kFavoritePath), 2u);
    EXPECT_EQ(service.lastRequest(kFavoritePath).param("act"), "0") << "the first tap on the screen below removes it";
    EXPECT_EQ(favouriteImage(*first), "travelnote_favorite_false");
}

// Nobody signed in: 故宫's page shows the empty star, whatever flag the service's copy of the
// place carries. The tap signs in first and then adds the place, also when the account's
// favourites that the sign-in fetched meanwhile already name it: the tap asked to add.
TEST_F(PlaceScreen, SignedOutTheStarIsEmptyAndTheTapAddsOnceSignedIn) {
    std::vector<std::function<void(bool)>> signIns;
    VXRPOIDetailViewController::setSignInPresenter(
        [&](const std::shared_ptr<orv::app::VXRClickTrigger>&, std::function<void(bool)> result) {
            signIns.push_back(std::move(result));
        });
    auto screen = openByLink("5024");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(until([&] { return service.requestCount("/nb/orvianta/poi.php") >= 1; }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    Frame::settle();
    auto favourites = orv::store::UserPoiModel::defaultModel();
    EXPECT_TRUE(favourites->listItem().empty());
    EXPECT_EQ(favouriteImage(*screen), "travelnote_favorite_false");

    favouriteButton(*screen)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(signIns.size(), 1u);
    signInUser();
    auto place = orv::store::CacheCenter::getPoiItem(std::string("5024"));
    ASSERT_TRUE(place);
    ASSERT_TRUE(favourites->modelOfUserFavorite()->insertAheadModelItem(place, favourites->dataIdOfUserFavorite()));
    signIns[0](true);
    orv::RunLoop::main().advance(0.5);
    ASSERT_TRUE(until([&] { return service.requestCount(kFavoritePath) == 1 && favouriteButton(*screen) != nullptr; }));
    EXPECT_EQ(sentParams(kFavoritePath).value("act", ""), "1");
    EXPECT_EQ(favouriteImage(*screen), "travelnote_favorite_true");
    const auto tips = labelsIn(*screen->view());
    EXPECT_NE(std::find(tips.begin(), tips.end(), "收藏成功"), tips.end());
    EXPECT_TRUE(favourites->isFavorite("5024"));
}

TEST_F(PlaceScreen, CommentsShowWhatTheListHoldsAtOnceAndAFailedRefreshOffersAnother) {
    ASSERT_TRUE(seeOnline("5024", [](auto& first) {
        return first.commentView() && first.commentView()->cells().size() == 5;
    }));

    // Again, with the refresh failing: the held comments show before it answers, and stay.
    service.setStatus(kCommentPath, 500);
    const size_t asked = service.requestCount(kCommentPath);
    auto again = openByLink("5024");
    ASSERT_TRUE(again && again->commentView()) << "the catalog holds the place now";
    EXPECT_EQ(again->commentView()->cells().size(), 5u);
    ASSERT_TRUE(until([&] { return again->commentView()->loadfail(); }));
    EXPECT_EQ(again->commentView()->cells().size(), 5u);
    EXPECT_FALSE(again->commentRefreshTask());
    EXPECT_EQ(service.requestCount(kCommentPath), asked + 1);

    service.clearBehaviours(kCommentPath);
    again->commentView()->btnClickRefresh();
    EXPECT_FALSE(again->commentView()->loadfail());
    ASSERT_TRUE(until([&] { return service.requestCount(kCommentPath) == asked + 2 && !again->commentRefreshTask(); }));
    EXPECT_FALSE(again->commentView()->loadfail());
    EXPECT_EQ(again->commentView()->cells().size(), 5u);
}

TEST_F(PlaceScreen, OnlyATicketRowThatExistsOpensItsSupplier) {
    auto screen = showPlace({{"name", "某地"}, {"has_product", "1"}});
    screen->loadPoiProduct();
    ASSERT_TRUE(until([&] { return screen->ticketView()->items().size() == 2; }));
    auto& tickets = *screen->ticketView();
    for (const orv::NSIndexPath& path : {orv::NSIndexPath{2, 0}, orv::NSIndexPath{0, 1}, orv::NSIndexPath{-1, 0},
                                         orv::NSIndexPath{0, -1}}) {
        SCOPED_TRACE(std::to_string(path.section) + "," + std::to_string(path.row));
        screen->VXRTicketViewDidSelectIndex(tickets, path);
    }
    EXPECT_TRUE(frame.events("poi_product_click").empty());
    screen->VXRTicketViewDidSelectIndex(tickets, orv::NSIndexPath{1, 0});
    ASSERT_EQ(frame.events("poi_product_click").size(), 1u);

    // A header tap unfolds its product, a second folds it.
    screen->VXRTicketViewDidSelectSection(tickets, 1);
    EXPECT_EQ(tickets.expandIndex(), 1u);
    screen->VXRTicketViewDidSelectSection(tickets, 1);
    EXPECT_EQ(tickets.expandIndex(), VXRTicketView::kNone);
}

// The service's tickets are the place's own: 八达岭长城 lists its three, not another place's.
TEST_F(PlaceScreen, APlaceListsItsOwnTickets) {
    auto screen = std::make_shared<VXRPOIDetailViewController>()->initWithPOIID("5025", std::nullopt, std::nullopt);
    push(screen);
    ASSERT_TRUE(until([&] { return screen->ticketView() && screen->ticketView()->items().size() == 3; }));
    EXPECT_EQ(screen->ticketView()->items().front()->name(), "八达岭长城成人票");
}

TEST_F(PlaceScreen, TheHeadPictureStartsRightBelowTheBarOnOpeningAndAfterTheGallery) {
    auto place = showPlace({{"name", "故宫博物院"}, {"num_comment", "3"}, {"num_photo", "2"}});
    auto headTop = [&] {
        const auto& head = place->headImageView();
        return head->convertRectToView(head->bounds(), nullptr).origin.y;
    };
    const double barBottom = orv::rectGetMaxY(nav->navigationBar()->frame());
    EXPECT_EQ(headTop(), barBottom) << "opened";
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        place->headImageView()->headbtnClick();
        Frame::settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<VXRPOIImageViewController>(nav->topViewController()));
        nav->popViewControllerAnimated(animated);
        Frame::settle();
        EXPECT_EQ(headTop(), barBottom) << "back from the gallery";
    }
}

TEST_F(PlaceScreen, TheHeadOpensTheMapPhotosAndCommentsOnlyWhenThereIsSomethingToShow) {
    auto bare = showPlace({{"name", "无名处"}, {"num_photo", "0"}, {"num_comment", "0"}});
    auto& head = *bare->headImageView();
    EXPECT_FALSE(head.addrClick()) << "no address, no map";
    EXPECT_FALSE(head.phoneClick());
    const size_t depth = nav->viewControllers().size();
    head.headbtnClick();
    head.commentBtnClick();
    Frame::settle();
    EXPECT_EQ(nav->viewControllers().size(), depth);
    pop();

    auto place = showPlace({{"name", "故宫博物院"}, {"address", "北京市东城区景山前街4号"}, {"lat", "39.9163"},
                            {"lng", "116.3972"}, {"num_comment", "3"}, {"num_photo", "2"},
                            {"phones", Json::array({Json{{"c_code", "86"}, {"a_code", "010"}, {"num", "65135024"}}})}});
    // The phone: the number's confirmation, then the call, recorded.
    ASSERT_TRUE(place->headImageView()->phoneClick());
    place->headImageView()->telClick();
    ASSERT_FALSE(orv::UIAlertView::visibleAlertViews().empty());
    orv::UIAlertView::visibleAlertViews().back()->clickButtonAtIndex(1);
    Frame::settle();
    EXPECT_EQ(frame.events("open_poi_phone").size(), 1u);
    EXPECT_EQ(orv::UIApplication::sharedApplication()->openedURLs().back(), "tel:+861065135024");
    // The photo: the gallery.
    place->headImageView()->headbtnClick();
    Frame::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<VXRPOIImageViewController>(nav->topViewController()));
    pop();
    ASSERT_TRUE(place->headImageView()->addrClick());
    place->headImageView()->addrBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    Frame::settle();
    auto map = std::dynamic_pointer_cast<VXRPoiMapViewController>(nav->topViewController());
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->poiAnnotation());
    EXPECT_EQ(map->poiAnnotation()->poiItem(), place->item());
    EXPECT_EQ(frame.events("open_poi_map").size(), 1u);
    pop();
    place->headImageView()->commentBtnClick();
    Frame::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<VXRCommentViewController>(nav->topViewController()));
}

}  // namespace

namespace {

// With the service stopped: a place seen before shows its copy at once and no spinner; one
// never seen ends its spinner and offers a retry that says why, which asks again once the
// service is back; a place the service does not know says so, and no visitor tip covers it.
TEST_F(PlaceScreen, OfflineASeenPlaceShowsItsCopyAndAnotherAFailureWithARetry) {
    ASSERT_TRUE(seeOnline("5024", [](auto& online) { return online.title() == "故宫博物院"; }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());

    stopService();
    auto copy = openByLink("5024");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), "故宫博物院");
    EXPECT_FALSE(copy->loadingView());
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    Frame::settle();
    EXPECT_EQ(copy->title(), "故宫博物院") << "the failed request keeps the copy";
    EXPECT_FALSE(copy->showsLoadFailure());
    pop();

    auto unseen = openByLink(kUnknownPlace);
    ASSERT_TRUE(unseen);
    ASSERT_TRUE(until([&] { return unseen->showsLoadFailure(); }));
    EXPECT_FALSE(unseen->loadingView()) << "no spinner runs on";
    EXPECT_TRUE(unseen->title().empty());
    EXPECT_EQ(orv::views::errReloadButton(*unseen->view())->currentTitle(), "失败了,网络不给力啊!");

    // Back online, the button asks again (this place is one the service does not know either).
    ASSERT_TRUE(restartService());
    auto& replies = watchReplies();
    orv::views::errReloadButton(*unseen->view())->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_FALSE(unseen->showsLoadFailure());
    EXPECT_TRUE(unseen->loadingView()) << "it spins while it asks again";
    ASSERT_TRUE(until([&] { return unseen->showsLoadFailure(); }));
    EXPECT_EQ(service.lastRequest(kPlacePath).param("ids"), kUnknownPlace);
    EXPECT_FALSE(unseen->loadingView());
    EXPECT_EQ(orv::views::errReloadButton(*unseen->view())->currentTitle(), orv::places::kPlaceNotFoundText);
    unseen->loadVisitedNumber();
    ASSERT_TRUE(until([&] { return replies.count(kViewedPath) == 1; }));
    Frame::settle();
    EXPECT_FALSE(unseen->labelVisited()) << "the service counts visitors, but there is no place to speak of";
}

// A session the service refused is named by every section of the page and by its retry, and
// by the favourite's tips; a network failure keeps each one's own words.
TEST_F(PlaceScreen, ARefusedSessionIsNamedByEverySectionAndTheNetworkInEachOnesOwnWords) {
    constexpr const char* kRefused = "登录已失效，请重新登录";
    ASSERT_TRUE(seeOnline("5024", [](auto& online) {
        return online.ticketView() && online.ticketView()->items().size() == 2 &&
               online.commentView()->cells().size() == 5;
    }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    auto favourites = orv::store::UserPoiModel::defaultModel();
    auto place = orv::store::CacheCenter::getPoiItem(std::string("5024"));
    ASSERT_TRUE(place);
    signInUser();
    ASSERT_TRUE(favourites->modelOfUserFavorite()->insertAheadModelItem(place, favourites->dataIdOfUserFavorite()));

    struct Case {
        const char* what;
        bool refused;  // else the network fails
        const char* tickets;
        const char* comments;
        const char* removal;
        const char* page;
    };
    const Case cases[] = {
        {"refused session", true, kRefused, kRefused, kRefused, kRefused},
        {"network", false, "失败了,网络不给力啊!", "点击刷新", "取消收藏失败", "失败了,网络不给力啊!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused)
            ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("1234_forgotten", "s", "1234"));
        else
            stopService();
        auto copy = openByLink("5024");
        ASSERT_TRUE(copy && copy->ticketView());
        ASSERT_TRUE(until([&] {
            return orv::views::errReloadButton(*copy->ticketView()) && copy->commentView()->loadfail();
        }));
        EXPECT_EQ(orv::views::errReloadButton(*copy->ticketView())->currentTitle(), c.tickets);
        EXPECT_EQ(copy->commentView()->refreshView()->currentTitle(), c.comments);
        // The favourite stays, and the tip says why.
        EXPECT_EQ(favouriteImage(*copy), "travelnote_favorite_true");
        favouriteButton(*copy)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        ASSERT_TRUE(until([&] { return favouriteButton(*copy) != nullptr; }));
        EXPECT_EQ(favouriteImage(*copy), "travelnote_favorite_true");
        const auto tips = labelsIn(*copy->view());
        EXPECT_NE(std::find(tips.begin(), tips.end(), c.removal), tips.end());
        // The retry of a ticket section fails in the same words.
        orv::views::errReloadButton(*copy->ticketView())->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        ASSERT_TRUE(until([&] { return orv::views::errReloadButton(*copy->ticketView()) != nullptr; }));
        EXPECT_EQ(orv::views::errReloadButton(*copy->ticketView())->currentTitle(), c.tickets);
        orv::RunLoop::main().advance(1);
        pop();

        // A place without a copy: the page's failure and its retry.
        auto unseen = openByLink(kUnknownPlace);
        ASSERT_TRUE(unseen);
        ASSERT_TRUE(until([&] { return unseen->showsLoadFailure(); }));
        EXPECT_EQ(orv::views::errReloadButton(*unseen->view())->currentTitle(), c.page);
        orv::views::errReloadButton(*unseen->view())->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        ASSERT_TRUE(until([&] { return unseen->showsLoadFailure(); }));
        EXPECT_EQ(orv::views::errReloadButton(*unseen->view())->currentTitle(), c.page);
        EXPECT_TRUE(orv::test::untilNetworkQuiet());
        pop();
        if (c.refused) signInUser();
    }
    ASSERT_TRUE(restartService());
}

// A place first opened offline and asked for again once the service is back shows the place
// and its comments, which had failed with it before their section existed.
TEST_F(PlaceScreen, ARetriedPlaceShowsItsCommentsToo) {
    stopService();
    auto screen = openByLink("5024");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(until([&] { return screen->showsLoadFailure(); }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    ASSERT_TRUE(restartService());
    orv::views::errReloadButton(*screen->view())->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return screen->title() == "故宫博物院" && !screen->commentItems().empty(); }));
}

}  // namespace
