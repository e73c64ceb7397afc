// Click triggers, the trigger path and the catalogue's tables. Events are read where they
// land: the outside kits' recording stand-ins (public attributes) and the collector's pending
// list in the user defaults (report policy 1 keeps every record there).
#include <gtest/gtest.h>

#include <regex>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/click/KSVClick.h"
#include "store/StoreRegistration.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "ClickEventsFixture.h"

using namespace orv::sdk;
using namespace orv::store;
using namespace orv::app;

namespace {

using orv::Json;

// Links triggers into paths and checks what they yield, first read straight from the trigger and
// later as it arrives in a recorded event. The helper below builds the path both tests use: three
// triggers, each after the first holding the one before it, so a trigger's level is the number of
// steps behind it. Only the last step gets the object. Between them, a table test pins the page
// and place-type names and needs neither triggers nor the fixture.
std::shared_ptr<VXRClickTrigger> threeStepPath(std::shared_ptr<orv::Object> object) {
    auto root = VXRClickTrigger::triggerWithPage("启动", "正常", nullptr, nullptr);
    auto home = VXRClickTrigger::triggerWithPage("首页", "首页", nullptr, root);
    return VXRClickTrigger::triggerWithPage("目的地详情", "目的地详情", std::move(object), home);
}

TEST(VXRClickTriggerTest, AThreeStepPathNestsItsEarlierTriggers) {
    orv_store_registerAll();
    auto mdd = BaseItem::withDictionary<MddItem>(Json{{"id", "10"}, {"name", "北京"}});
    auto last = threeStepPath(mdd);
    EXPECT_EQ(last->level(), 2);
    // Equality over the whole object also shows that the guid, the object's id and the earlier
    // steps stay out of the public half.
    EXPECT_EQ(last->eventDictPublic(),
              (Json{{"_tl", "2"}, {"_tp", "目的地详情"}, {"_tpt", "目的地详情"}}));

    const Json priv = last->eventDictPrivate();
    EXPECT_EQ(priv["_tid"], *last->guid());
    EXPECT_EQ(priv["_tot"], "MddItem");
    EXPECT_EQ(priv["_toid"], "10");
    // This assertion stops the test, because get<std::string>() would throw on another type. Only
    // the outermost _tpre is text; it has to be parsed before the inner steps can be read.
    ASSERT_TRUE(priv["_tpre"].is_string());
    const Json previous = Json::parse(priv["_tpre"].get<std::string>());
    EXPECT_EQ(previous["_tl"], "1");
    EXPECT_EQ(previous["_tp"], "首页");
    ASSERT_TRUE(previous["_tpre"].is_object());  // nested as an object, not as text
    EXPECT_EQ(previous["_tpre"]["_tl"], "0");
    EXPECT_EQ(previous["_tpre"]["_tpt"], "正常");
    // The first step leaves the key out instead of storing null, so the end of a path shows as a
    // missing _tpre.
    EXPECT_FALSE(previous["_tpre"].contains("_tpre"));
    EXPECT_EQ(Json::parse(last->jsonStr()), last->dictAll());

    // Nothing is cached: a changed link shows at once.
    last->preTrigger()->setPreTrigger(nullptr);
    // Cutting the middle step from the first leaves one step behind the last, so 2 becomes 1. The
    // check has to stay at the end of the test, since it changes the path the ones above rely on.
    EXPECT_EQ(last->level(), 1);
}

TEST(VXRClickTriggerTest, KeysFollowWhatIsSet) {
    orv_store_registerAll();
    auto bare = std::make_shared<VXRClickTrigger>();
    // regex_match needs the whole string to fit, so the guid is exactly 32 upper-case hex digits
    // with no hyphens.
    EXPECT_TRUE(std::regex_match(*bare->guid(), std::regex("[0-9A-F]{32}")));
    auto keysOf = [](const Json& dict) {
        std::vector<std::string> keys;
        for (auto it = dict.begin(); it != dict.end(); ++it) keys.push_back(it.key());
        return keys;
    };
    EXPECT_EQ(keysOf(bare->dictAll()), (std::vector<std::string>{"_tid", "_tl"}));
    EXPECT_NE(VXRClickTrigger::triggerWithPage("p", "q", nullptr, nullptr)->guid(),
              VXRClickTrigger::triggerWithPage("p", "q", nullptr, nullptr)->guid());
    // An empty page name still counts as set: the key stays with "", unlike the bare trigger
    // above, which has no _tp at all.
    EXPECT_EQ(VXRClickTrigger::triggerWithPage("", "", nullptr, nullptr)->dictAll()["_tp"], "");

    struct Case {
        const char* name;
        std::shared_ptr<orv::Object> object;
        const char* type;
        std::optional<std::string> id;
    };
    // A numeric id comes out as text, 7 as "7". RecommendItem gives no _toid although its
    // dictionary has an id, and an object that is not a store item still gets its class name in
    // _tot.
    const Case cases[] = {
        {"item with id", BaseItem::withDictionary<SaleItem>(Json{{"id", 7}}), "SaleItem", "7"},
        {"empty id", BaseItem::withDictionary<SaleItem>(Json{{"id", ""}}), "SaleItem", ""},
        {"no id", BaseItem::withDictionary<SaleItem>(Json{{"title", "t"}}), "SaleItem", std::nullopt},
        {"item without ids", BaseItem::withDictionary<RecommendItem>(Json{{"id", "3"}}),
         "RecommendItem", std::nullopt},
        {"not an item", std::make_shared<VXRClickTrigger>(), "VXRClickTrigger", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json dict = VXRClickTrigger::triggerWithPage("p", "q", c.object, nullptr)->dictAll();
        EXPECT_EQ(dict["_tot"], c.type);
        EXPECT_EQ(dict.contains("_toid"), c.id.has_value());
        // value() falls back to null for a missing key, so alone it could not tell a missing _toid
        // from a null one; the contains() check before it does.
        EXPECT_EQ(dict.value("_toid", Json()), c.id ? Json(*c.id) : Json());
    }
}

TEST(VXRClickHelperTableTest, PageNamesAndPlaceTypeNames) {
    // Two screens may share a name, as the two login screens do, so a name cannot be mapped back
    // to one screen.
    const std::pair<const char*, const char*> pages[] = {
        {"VXRMyProfileViewController", "我的"},
        {"VXRDiscoveryViewController", "首页"},
        {"VXRSearchViewController", "查找"},
        {"VXRSettingViewController", "更多"},
        {"VXRSubMddListViewController", "子目的地列表"},
        {"VXRTravelNoteDailyController", "每日游记"},
        {"VXRSaleRecommendController", "特价推荐"},
        {"VXRTopicListViewController", "专题列表"},
        {"VXRBannerBrowserController", "Banner详情"},
        {"VXRDiscoveryDetailController", "推荐列表"},
        {"VXRTopicDetailViewController", "专题详情"},
        {"VXRSaleBrowserController", "特价详情"},
        {"VXRTravelNoteBrowserController", "游记详情"},
        {"VXRDestinationNotesViewController", "目的地游记列表"},
        {"VXRTravelNoteCommentController", "游记评论详情"},
        {"VXRDestinationHotPoiViewController", "POI列表"},
        {"VXRPOIDetailViewController", "POI详情"},
        {"VXRCommentViewController", "POI评论列表"},
        {"VXRPOIImageViewController", "POI图片"},
        {"VXRAppWallViewController", "更多应用推荐"},
        {"VXRPoiMapViewController", "POI地图"},
        {"VXRBrowserController", "通用浏览器"},
        {"VXRCityChapterViewController", "攻略详情"},
        {"VXRBookListForMDDViewController", "目的地攻略列表"},
        {"VXRDestinationViewController", "目的地详情"},
        {"VXRErrorCorrectViewController", "攻略纠错"},
        {"VXRErrorMarkViewController", "攻略纠错画圈圈"},
        {"VXRMyDownloadViewController", "我的攻略"},
        {"VXRMessageCenterViewController", "消息中心"},
        {"VXRUserPoiGroupController", "地点收藏目的地分组"},
        {"VXRUserPoiController", "地点收藏"},
        {"VXRUserTravelNoteController", "游记收藏"},
        {"VXRUserSaleController", "特价收藏"},
        {"VXRFavoriteMddListViewController", "我的想去"},
        {"VXRLoginRegisterViewController", "登录"},
        {"VXRLoginViewController", "登录"},
        {"VXRRegisterViewController", "注册"},
        {"VXRAuthViewController", "第三方授权"},
        {"VXRAboutViewController", "关于"},
        {"VXRFeedbackViewController", "意见反馈"},
    };
    for (const auto& [screen, name] : pages)
        EXPECT_EQ(VXRClickHelper::pageNameOfViewController(std::string(screen)), name) << screen;
    // Absent, empty and unknown names give no value rather than a default text. The last one is a
    // page name used in a trigger above, not a screen class, and is not found either.
    for (const std::optional<std::string>& other :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("VXRNoSuchController"), std::optional<std::string>("启动")})
        EXPECT_EQ(VXRClickHelper::pageNameOfViewController(other), std::nullopt);
    VXRClickHelper::loadConfigDic();  // a rebuilt table answers alike
    EXPECT_EQ(VXRClickHelper::pageNameOfViewController(std::string("VXRAboutViewController")), "关于");

    // Codes are matched as text: "03" is not "3" and falls to the unknown form, 未知 with the code
    // behind it. Absent and empty codes give 未知 alone.
    const std::pair<std::optional<std::string>, const char*> types[] = {
        {std::nullopt, "未知"}, {"", "未知"}, {"1", "美食"}, {"2", "住宿"}, {"3", "景点"},
        {"4", "购物"},          {"5", "娱乐"}, {"9", "未知9"}, {"03", "未知03"}};
    for (const auto& [code, name] : types)
        EXPECT_EQ(VXRClickHelper::getPoiTypeName(code), name) << code.value_or("(absent)");
}

class VXRClickPathTest : public clicktest::ClickEventsFixture {};

TEST_F(VXRClickPathTest, EventsCarryTheirTriggersPathAndTriggerKeysWin) {
    auto mdd = BaseItem::withDictionary<MddItem>(Json{{"id", "10"}});
    auto trigger = threeStepPath(mdd);
    auto events = fire([&] {
        // The caller also supplies _tp; the trigger's value replaces it, while a and b pass
        // through unchanged.
        VXRClickHelper::event(
            "path_case", trigger, [] { return Json{{"_tp", "caller"}, {"a", "1"}}; },
            [] { return Json{{"b", "2"}}; });
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].publicAttributes,
              (Json{{"_tp", "目的地详情"}, {"a", "1"}, {"_tl", "2"}, {"_tpt", "目的地详情"}}));
    const Json& attr = events[0].attr;
    EXPECT_EQ(attr["b"], "2");
    EXPECT_EQ(attr["_tid"], *trigger->guid());
    EXPECT_EQ(attr["_toid"], "10");
    EXPECT_EQ(Json::parse(attr["_tpre"].get<std::string>())["_tl"], "1");

    // Without trigger no click-path key at all; with only a trigger exactly its keys.
    auto plain = fire([] {
        VXRClickHelper::event("no_trigger", nullptr, [] { return Json{{"a", "1"}}; }, nullptr);
    });
    ASSERT_EQ(plain.size(), 1u);
    // rfind with position 0 looks only at the start, so it returns 0 just when the key begins with
    // _t.
    for (auto it = plain[0].attr.begin(); it != plain[0].attr.end(); ++it)
        EXPECT_NE(it.key().rfind("_t", 0), 0u) << it.key();
    auto bare = fire([&] { VXRClickHelper::event("bare", trigger, nullptr, nullptr); });
    ASSERT_EQ(bare.size(), 1u);
    Json expected = trigger->eventDictPublic();
    // Held in a variable so that begin() and end() below come from the same object.
    const Json privateKeys = trigger->eventDictPrivate();
    for (auto it = privateKeys.begin(); it != privateKeys.end(); ++it) expected[it.key()] = *it;
    // Equal sizes, together with the presence of each expected key, mean the key sets are the
    // same; values are not compared here.
    EXPECT_EQ(bare[0].attr.size(), expected.size());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_TRUE(bare[0].attr.contains(it.key())) << it.key();
}

}  // namespace
