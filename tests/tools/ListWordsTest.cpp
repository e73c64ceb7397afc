// Every paged list screen of the application says what became of its list: with the service
// failing, the failure's words and a retry that a tap on them starts; with the service
// answering an empty list, words that say the list is empty (a bare picture cannot be told
// from a list still on its way). And the comments of a place, whose first page failed while
// the place's page had fetched the first comments, start at the newest comment once the
// service answers again.
#include "OrviantaSession.h"

#include <functional>
#include <string>
#include <vector>

#include "account/favorites/VXRUserFavoriteControllers.h"
#include "account/messages/VXRMessageCenterViewController.h"
#include "destinations/search/VXRDestinationNotesViewController.h"
#include "guides/lists/VXRBookListForMDDViewController.h"
#include "places/VXRCommentViewController.h"
#include "places/lists/VXRDestinationHotPoiViewController.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UILabel.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "views/UIViewAdditions.h"

namespace {

using namespace orviantatest;

constexpr const char* kEmptyPage = R"({"rc":0,"rm":"","data":{"list":[],"has_more":0}})";

// The texts of the labels shown in the view's tree, after a layout.
void collectShownTexts(orv::UIView& view, std::vector<std::string>& out) {
    if (view.isHidden()) return;
    view.layoutIfNeeded();
    if (auto label = dynamic_cast<orv::UILabel*>(&view); label && !label->text().empty()) out.push_back(label->text());
    for (const auto& sub : view.subviews()) collectShownTexts(*sub, out);
}

std::vector<std::string> shownTexts(orv::UIViewController& screen) {
    std::vector<std::string> out;
    collectShownTexts(*screen.view(), out);
    return out;
}

// The first shown text that holds `words`; "" when none does.
std::string shownTextWith(orv::UIViewController& screen, const std::string& words) {
    for (const auto& text : shownTexts(screen))
        if (text.find(words) != std::string::npos) return text;
    return "";
}

std::shared_ptr<orv::places::VXRCommentViewController> commentsOf(const std::string& poiId) {
    auto place = orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
        orv::Json{{"id", poiId}, {"name", "故宫博物院"}, {"num_comment", "25"}});
    return std::make_shared<orv::places::VXRCommentViewController>()->initWithItem(place);
}

class ListWords : public OrviantaSession {
protected:
    orv::test::LocalService& service() { return sample_.service; }

    std::shared_ptr<orv::UIViewController> show(const std::shared_ptr<orv::UIViewController>& screen) {
        auto navigation = AppDelegate::sharedInstance()->curNavigationController();
        navigation->pushViewControllerWithTrigger(nullptr, screen, false);
        settle();
        quiet();
        return screen;
    }
    void quiet() {
        EXPECT_TRUE(orv::test::untilNetworkQuiet());
        orv::RunLoop::main().runUntilIdle();
    }
    void back() {
        AppDelegate::sharedInstance()->curNavigationController()->popViewControllerAnimated(false);
        settle();
        quiet();
    }
};

struct ListScreen {
    const char* what;
    std::string path;  // the service path of the list's pages
    std::function<std::shared_ptr<orv::UIViewController>()> make;
    std::string emptyWords;
};

TEST_F(ListWords, EveryListSaysItsFailureWithARetryAndSaysWhenItIsEmpty) {
    launchSignedIn();
    const std::vector<ListScreen> screens = {
        {"comments", "/nb/orvianta/poi_comment.php", [] { return commentsOf("5024"); }, "暂无评价"},
        {"place list", "/nb/orvianta/poi.php",
         [] {
             return std::make_shared<orv::places::VXRDestinationHotPoiViewController>()->initWithMddID(
                 std::string("10065"), 3, std::string("北京"));
         },
         "暂无地点"},
        {"notes of a destination", "/nb/orvianta/travelnote.php",
         [] {
             return std::make_shared<orv::destinations::VXRDestinationNotesViewController>()->initWithMddID(
                 std::string("10065"), std::string("北京"));
         },
         "暂无内容"},
        {"guide list", "/nb/orvianta/book.php",
         [] {
             return std::make_shared<orv::guides::VXRBookListForMDDViewController>()->initWithMddId(
                 std::string("10065"), std::string("北京"));
         },
         orv::guides::kNoGuidesText},
        {"messages", "/nb/notify/get.php", [] { return std::make_shared<orv::account::VXRMessageCenterViewController>()->init(); },
         "暂无消息"},
    };
    for (const auto& list : screens) {
        SCOPED_TRACE(list.what);
        service().clearBehaviours(list.path);
        service().setStatus(list.path, 500);
        auto screen = show(list.make());
        const std::string failure = shownTextWith(*screen, orv::views::kNetworkFailedTip);
        EXPECT_NE(failure, "") << testing::PrintToString(shownTexts(*screen));

        // A tap on the words asks again; the answer is an empty list, and the list says so.
        service().clearBehaviours(list.path);
        service().setRawBody(list.path, kEmptyPage, "application/json; charset=utf-8");
        const size_t asked = service().requestCount(list.path);
        if (!failure.empty()) {
            EXPECT_EQ(run("tap " + failure).text(), "ok\n");
        }
        quiet();
        EXPECT_GT(service().requestCount(list.path), asked);
        EXPECT_NE(shownTextWith(*screen, list.emptyWords), "") << testing::PrintToString(shownTexts(*screen));
        EXPECT_EQ(shownTextWith(*screen, orv::views::kNetworkFailedTip), "");
        service().clearBehaviours(list.path);
        back();
    }
}

TEST_F(ListWords, CommentsWhoseFirstPageFailedStartAtTheNewestOnceTheServiceAnswers) {
    launchSignedIn();
    // The place's page fetched the first comments before the service went away.
    auto model = orv::store::ListPoiCommentsModel::managedModelInstance();
    ASSERT_TRUE(model->requestRefresh(model->argParamsOfPoiId(std::string("5024"))));
    quiet();
    const auto newest = model->listModelItemForDataId(model->dataIdOfPoiId(std::string("5024")));
    ASSERT_EQ(newest.size(), 10u);

    service().setStatus("/nb/orvianta/poi_comment.php", 500);
    auto screen = std::static_pointer_cast<orv::places::VXRCommentViewController>(show(commentsOf("5024")));
    EXPECT_TRUE(screen->items().empty());
    const std::string failure = shownTextWith(*screen, orv::views::kNetworkFailedTip);
    ASSERT_NE(failure, "");

    service().clearBehaviours("/nb/orvianta/poi_comment.php");
    EXPECT_EQ(run("tap " + failure).text(), "ok\n");
    quiet();
    ASSERT_EQ(screen->items().size(), 10u);
    EXPECT_EQ(screen->items().front()->id(), newest.front()->stringForKey("id").value_or(""));
    EXPECT_EQ(service().lastRequest("/nb/orvianta/poi_comment.php").param("start"), "0");
    back();
}

}  // namespace
