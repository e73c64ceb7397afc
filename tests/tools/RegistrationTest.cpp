// The program's registration of every layer, as `orvianta` makes it before it launches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OrviantaApp.h"
#include "account/messages/VXRMessageCenterViewController.h"
#include "account/mine/VXRMyProfileViewController.h"
#include "account/settings/VXRSettingViewController.h"
#include "destinations/VXRDestinationViewController.h"
#include "destinations/search/VXRDestinationNotesViewController.h"
#include "destinations/search/VXRSearchViewController.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRSaleBrowserController.h"
#include "discovery/VXRTopicDetailViewController.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "guides/lists/VXRBookListForMDDViewController.h"
#include "guides/reader/VXRCityChapterViewController.h"
#include "places/VXRPOIDetailViewController.h"
#include "places/lists/VXRDestinationHotPoiViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Sandbox.h"

namespace {

// True when the name makes an object of the layer's own class T.
template <class T>
bool makes(const std::string& name) {
    // The cast yields null both when `create` returns null and when the object is neither a T nor
    // derived from T, so either case reads as false. An object of a subclass of T still counts as
    // true.
    return std::dynamic_pointer_cast<T>(orv::ClassRegistry::create(name)) != nullptr;
}

TEST(OrviantaRegistration, EveryScreenTheFrameNamesIsTheOwningLayersOwn) {
    // A non-null result ends the test here, so neither the registration nor the lookups below run
    // without a prepared sandbox.
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    // No name is claimed by two classes, whatever the order; a second round changes nothing.
    ASSERT_NO_THROW(orv::app::registerAllLayers());
    // This round runs on a registry the first has already filled. The macro only notices
    // exceptions; that the names still lead to the right classes is shown by the lookups below,
    // which run after both rounds.
    ASSERT_NO_THROW(orv::app::registerAllLayers());

    // The screens of the screen registry and of the tab bar.
    EXPECT_TRUE(makes<orv::guides::VXRCityChapterViewController>("VXRCityChapterViewController"));
    // A failed EXPECT lets the test go on, so one run reports each name that makes the wrong
    // object.
    EXPECT_TRUE(makes<orv::guides::VXRBookListForMDDViewController>("VXRBookListForMDDViewController"));
    EXPECT_TRUE(makes<orv::destinations::VXRDestinationViewController>("VXRDestinationViewController"));
    EXPECT_TRUE(makes<orv::destinations::VXRDestinationNotesViewController>("VXRDestinationNotesViewController"));
    EXPECT_TRUE(makes<orv::destinations::VXRSearchViewController>("VXRSearchViewController"));
    // Because the cast accepts subclasses, this line would also pass if the name made an object of
    // a class derived from VXRBaseBrowserController.
    EXPECT_TRUE(makes<orv::discovery::VXRBaseBrowserController>("VXRBaseBrowserController"));
    EXPECT_TRUE(makes<orv::discovery::VXRBrowserController>("VXRBrowserController"));
    EXPECT_TRUE(makes<orv::discovery::VXRTopicDetailViewController>("VXRTopicDetailViewController"));
    EXPECT_TRUE(makes<orv::discovery::VXRTravelNoteBrowserController>("VXRTravelNoteBrowserController"));
    EXPECT_TRUE(makes<orv::discovery::VXRSaleBrowserController>("VXRSaleBrowserController"));
    EXPECT_TRUE(makes<orv::discovery::VXRDiscoveryViewController>("VXRDiscoveryViewController"));
    EXPECT_TRUE(makes<orv::places::VXRPOIDetailViewController>("VXRPOIDetailViewController"));
    // The namespace decides the owner, not the wording of the name: a class of the same name from
    // `orv::destinations`, unrelated to this one, would fail the cast.
    EXPECT_TRUE(makes<orv::places::VXRDestinationHotPoiViewController>("VXRDestinationHotPoiViewController"));
    EXPECT_TRUE(makes<orv::account::VXRMessageCenterViewController>("VXRMessageCenterViewController"));
    EXPECT_TRUE(makes<orv::account::VXRMyProfileViewController>("VXRMyProfileViewController"));
    // The compiler checks the type but not the string, so a misspelt name shows up only when the
    // test runs.
    EXPECT_TRUE(makes<orv::account::VXRSettingViewController>("VXRSettingViewController"));
}

}  // namespace
