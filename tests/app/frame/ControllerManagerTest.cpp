/*
 * Checks how the shared manager turns a name, a type number or a class name plus parameters into a
 * data item, and a data item into a screen. The parameters are first mapped to the screen's own
 * key spelling, then tested against the required keys; a request that falls short gives null.
 * Screens are then made both from an item and directly through their initialisers, to see which
 * item each one carries. The last test works on a separate manager and covers how initialiser
 * names and key tables are built and how a bad registration stops.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/foundation/JsonValue.h"

#include "app/AccountScreenStandIns.h"
#include "app/AppFrameRegistration.h"
#include "app/VXRControllerManager.h"
#include "support/screens/ScreenStandIns.h"

using namespace orv::app;

namespace {

using orv::Json;

// A screen class derived from a registered one, not registered itself.
class VXRTestChapterSubclass : public VXRCityChapterViewController {
    ORV_CLASS(VXRTestChapterSubclass, VXRCityChapterViewController)
};

// Each test asks the shared manager, so SetUp must fill the class registry and the manager's table
// before any lookup. When several tests run in one process the same registrations are made again
// before each of them.
class ControllerManager : public ::testing::Test {
protected:
    void SetUp() override {
        registerMissingScreenStandIns();
        orv_app_frame_registerAll();
        apptest::registerAccountScreenStandIns();
        apptest::registerPlaceScreenStandIn();
        // This makes the class known to the class registry only. The manager gets no entry for it,
        // which is why a screen of this class carries no data item later on.
        orv::registerClass<VXRTestChapterSubclass>();
        registry = VXRControllerManager::shareManager();
    }
    std::shared_ptr<VXRControllerManager> registry;
};

TEST_F(ControllerManager, NamesTypeNumbersAndClassNamesGiveEqualItemsAndCaseMatters) {
    const Json params = {{"id", "123"}};
    auto byName = registry->dataItemWithName("read", params);
    auto byType = registry->dataItemWithName("1", params);
    auto byClass = registry->dataItemWithName("VXRCityChapterViewController", params);
    ASSERT_TRUE(byName && byType && byClass);
    // The pointers are dereferenced because each lookup may give its own object; what must agree
    // is the content, not the address.
    EXPECT_EQ(*byName, *byType);
    EXPECT_EQ(*byName, *byClass);
    EXPECT_EQ(byName->name(), "VXRCityChapterViewController");
    EXPECT_EQ(byName->dict(), (Json{{"BookID", "123"}}));
    // The key is the class name, a space, then each parameter as name:value with a comma after it,
    // the last one included.
    EXPECT_EQ(byName->dataKey(), "VXRCityChapterViewController BookID:123,");
    EXPECT_EQ(registry->dataItemWithName("READ", params), nullptr);
}

TEST_F(ControllerManager, KeysAndAliasesAreMatchedWithoutCase) {
    // Three spellings are resolved here: ID is an alias that becomes TopicId, IMG becomes
    // topicImg, and From differs from its key only in case. The resulting dictionary holds the
    // screen's spelling, not the caller's.
    auto topic = registry->dataItemWithName("topic", Json{{"ID", "7"}, {"IMG", "a.jpg"}, {"From", "x"}});
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->dict(), (Json{{"TopicId", "7"}, {"topicImg", "a.jpg"}, {"from", "x"}}));

    auto pois = registry->dataItemWithName("pois", Json{{"id", "10"}, {"type_id", "2"}});
    ASSERT_TRUE(pois);
    EXPECT_EQ(pois->dict(), (Json{{"MddID", "10"}, {"poiType", "2"}}));
    EXPECT_EQ(pois->dataKey(), "VXRDestinationHotPoiViewController MddID:10, poiType:2,");
    // Both MddID and poiType are required for this screen, so an id without a type_id gives no
    // item at all rather than a partial one.
    EXPECT_EQ(registry->dataItemWithName("pois", Json{{"id", "10"}}), nullptr);
}

TEST_F(ControllerManager, RequiredValuesMustBePresentAndNotEmpty) {
    EXPECT_EQ(registry->dataItemWithName("poi", Json{{"id", ""}}), nullptr);
    // A JSON null counts as missing, just like the empty string above and the absent key below.
    EXPECT_EQ(registry->dataItemWithName("poi", Json{{"id", nullptr}}), nullptr);
    EXPECT_EQ(registry->dataItemWithName("poi", Json::object()), nullptr);
    EXPECT_EQ(registry->dataItemWithName("nothing", Json{{"id", "1"}}), nullptr);
    // Optional parameters take no part in equality.
    auto a = registry->dataItemWithName("poi", Json{{"id", "5"}, {"BookID", "1"}});
    auto b = registry->dataItemWithName("poi", Json{{"id", "5"}, {"BookID", "2"}});
    // The two items differ only in BookID, 1 against 2, which is optional for this screen. Code
    // that compares items therefore can't tell such requests apart.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
}

TEST_F(ControllerManager, PositionalValuesFillRequiredThenOptionalKeys) {
    // One value fills MddID and leaves the required poiType without one, so there is no item.
    EXPECT_EQ(registry->dataItemWithName("pois", std::vector<Json>{"10"}), nullptr);
    // Values are taken in key order: 10 goes to MddID, 2 to poiType, Paris to the optional
    // MddName. The fourth has no key left and is dropped without failing the request.
    auto item = registry->dataItemWithName("pois", std::vector<Json>{"10", "2", "Paris", "surplus"});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->dict(), (Json{{"MddID", "10"}, {"poiType", "2"}, {"MddName", "Paris"}}));
}

TEST_F(ControllerManager, ScreensCarryTheirDataItemHowEverTheyAreMade) {
    auto request = registry->dataItemWithName("poi", Json{{"id", "88"}, {"BookID", "3"}});
    auto screen = std::dynamic_pointer_cast<apptest::VXRPOIDetailViewController>(
        registry->controllerWithDataItem(request));
    ASSERT_TRUE(screen);
    // The initialiser receives required values first, then optional ones. The request named no
    // value for the third argument, which arrives as nullopt and not as an empty string.
    EXPECT_EQ(screen->arguments(), (std::vector<VXRStubScreenArguments::Text>{"88", "3", std::nullopt}));
    auto carried = controllerDataItem(*screen);
    ASSERT_TRUE(carried);
    // Equality holds although the request also had a BookID and the carried item has none, since
    // only the required part is compared.
    EXPECT_EQ(*carried, *request);
    EXPECT_EQ(carried->dict(), (Json{{"POIID", "88"}}));  // the required parameters only

    // No manager call is involved here: the initialiser itself attaches the item. The title Rome
    // is passed as well but stays out of the key.
    auto direct = std::make_shared<VXRCityChapterViewController>()->initWithBookID("12", "Rome");
    ASSERT_TRUE(direct);
    ASSERT_TRUE(controllerDataItem(*direct));
    EXPECT_EQ(controllerDataItem(*direct)->dataKey(), "VXRCityChapterViewController BookID:12,");

    // msgcenter needs no parameters, and its screen carries no item.
    auto msg = registry->dataItemWithName("6", Json::object());
    ASSERT_TRUE(msg);
    // Without parameters the key is the bare class name, with no trailing space or comma.
    EXPECT_EQ(msg->dataKey(), "VXRMessageCenterViewController");
    auto center = registry->controllerWithDataItem(msg);
    ASSERT_TRUE(center);
    EXPECT_EQ(center->className(), "VXRMessageCenterViewController");
    EXPECT_EQ(controllerDataItem(*center), nullptr);
}

TEST_F(ControllerManager, WebScreensDescribeThemselves) {
    auto note = std::make_shared<VXRTravelNoteBrowserController>()->initWithId("55");
    ASSERT_TRUE(note && controllerDataItem(*note));
    EXPECT_EQ(controllerDataItem(*note)->dataKey(), "VXRTravelNoteBrowserController Id:55,");
    // A missing topic id does not make the initialiser fail. The screen is still made, but with
    // the required value absent it has no item to describe it.
    auto noTopic = std::make_shared<VXRTopicDetailViewController>()->initWithTopicId(std::nullopt, "t", std::nullopt);
    ASSERT_TRUE(noTopic);
    EXPECT_EQ(controllerDataItem(*noTopic), nullptr);
}

TEST_F(ControllerManager, ASubclassMadeThroughItsParentsInitialiserKeepsItsArguments) {
    auto screen = std::make_shared<VXRTestChapterSubclass>();
    // The parent's initialiser runs on an object of the derived class, and the arguments must
    // still be stored on that object even though no item can be found for its class.
    ASSERT_TRUE(screen->initWithBookID("9", "Title"));
    EXPECT_EQ(screen->arguments(), (std::vector<VXRStubScreenArguments::Text>{"9", "Title"}));
    EXPECT_EQ(controllerDataItem(*screen), nullptr);  // the subclass is not registered
}

TEST_F(ControllerManager, SelectorsKeyDictionariesAndBadRegistrations) {
    // A local manager keeps the failing registrations below out of the shared one that the other
    // tests use.
    VXRControllerManager fresh;
    EXPECT_EQ(fresh.getSELByFunction({}, {}), "init");
    // The name is initWith followed by the required and then the optional keys, each closed by a
    // colon. With no keys it is plain init.
    EXPECT_EQ(fresh.getSELByFunction({"MddID", "poiType"}, {"MddName"}), "initWithMddID:poiType:MddName:");
    // No keys give JSON null, not an empty object. In the call after it, alias id points to mddid,
    // which leads to the spelling MddId, while x points to nothing known and leaves no entry.
    EXPECT_TRUE(fresh.dictFromReqArr({}, {}, {}).is_null());
    // An alias whose target is unknown is dropped; targets are looked up in lower case.
    EXPECT_EQ(fresh.dictFromReqArr({"MddId"}, {"title"}, {{"id", "mddid"}, {"x", "nowhere"}}),
              (Json{{"mddid", "MddId"}, {"title", "title"}, {"id", "MddId"}}));

    try {
        // The key Wrong asks for an initialiser that the screen class does not offer, so
        // registering throws at once instead of failing when the screen is first opened.
        fresh.regShareJump("VXRCityChapterViewController", {"x"}, {"Wrong"}, {}, {}, "");
        FAIL() << "a registration without its initialiser must stop";
    } catch (const std::logic_error& e) {
        // The message text is part of what is checked: it has to contain this marker.
        EXPECT_NE(std::string(e.what()).find("VXRControllerManager:324"), std::string::npos);
    }
    // A class name unknown to the class registry stops the registration with the same exception
    // type.
    EXPECT_THROW(fresh.regShareJump("VXRNoSuchScreen", {"y"}, {}, {}, {}, ""), std::logic_error);
}

}  // namespace
