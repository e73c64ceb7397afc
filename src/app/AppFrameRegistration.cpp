#include "app/AppFrameRegistration.h"

#include <mutex>

#include "platform/foundation/JsonValue.h"

#include "app/AppScriptOperations.h"
#include "app/UIApplicationVXRURL.h"
#include "app/Utils_EventBus.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRMainWindow.h"
#include "app/VXRPushAnimation.h"
#include "app/VXRAnimationNavigationController.h"
#include "app/WelcomeView.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "app/VXRTabRootViewController.h"
#include "app/VXRUrlAdapters.h"
#include "app/VXRUrlCenter.h"
#include "platform/foundation/ClassRegistry.h"
#include "views/ViewsRegistration.h"

namespace orv::app {

namespace {

// The message centre belongs to the account layer above this one, but the screen registry
// routes to it ("msgcenter"): its name and initialiser are declared here, and the account
// layer, when linked, brings the class's factory under the same name. Without that layer the
// name makes no screen, and a link to it opens nothing.
void declareAccountScreens() {
    orv::ClassRegistry::registerClass("VXRMessageCenterViewController", VXRBaseViewController::staticClassName());
    orv::ClassRegistry::addInstanceImplementation(
        "VXRMessageCenterViewController", "init",
        orv::Implementation::forInstance<VXRInitOperation>(
            [](orv::Object& self, VXRInitArguments) -> std::shared_ptr<orv::Object> { return self.shared_from_this(); }));
}

// The place screen and the places of a destination ("pois") belong to the places layer. The
// place screen answers the operation this initialiser hands on to; the places list registers
// its screen with its initialiser before the frame does. Without that layer the names make no
// screen.
void declarePlaceScreens() {
    orv::ClassRegistry::registerClass("VXRPOIDetailViewController", VXRBaseViewController::staticClassName());
    orv::ClassRegistry::addInstanceImplementation(
        "VXRPOIDetailViewController", "initWithPOIID:BookID:FromPage:",
        orv::Implementation::forInstance<VXRInitOperation>(
            [](orv::Object& self, VXRInitArguments args) -> std::shared_ptr<orv::Object> {
                // Nobody answers the operation without the places layer: no screen then.
                return orv::callOperation<VXRInitOperation>(self, kVXRPlaceScreenInitialiser, std::move(args));
            }));
    orv::ClassRegistry::registerClass("VXRDestinationHotPoiViewController", VXRBaseViewController::staticClassName());
    orv::ClassRegistry::addInstanceImplementation(
        "VXRDestinationHotPoiViewController", "initWithMddID:poiType:MddName:",
        orv::Implementation::forInstance<VXRInitOperation>(
            [](orv::Object& self, VXRInitArguments) -> std::shared_ptr<orv::Object> { return self.shared_from_this(); }));
}

}  // namespace

void orv_app_frame_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv_views_registerAll();
        exportApplicationToScripts();
        orv::registerClass<Utils_EventBus>();
        orv::registerClass<VXRMainWindow>();
        orv::registerClass<VXRControllerRegistItem>();
        orv::registerClass<VXRControllerDataItem>();
        orv::registerClass<VXRControllerManager>();
        orv::registerClass<VXRUrlCenterItem>();
        orv::registerClass<VXRUrlCenter>();
        orv::registerClass<VXRWebUrlAdapter>();
        orv::registerClass<VXRControllerUrlAdapter>();
        orv::registerClass<VXRControllerHoldUrlAdapter>();
        orv::registerClass<VXRAppStoreUrlAdapter>();
        orv::registerClass<VXRControllerUrlAdapterItem>();
        orv::registerClass<UIApplicationURLSchemeItem>();
        orv::registerClass<VXRTabRootViewController>();
        orv::registerClass<VXRNavigationController>();
        orv::registerClass<VXRTabBarController>();
        orv::registerClass<VXRAnimationNavigationController>();
        registerPushAnimations();
        registerWelcomeClasses();
        declareAccountScreens();
        declarePlaceScreens();

        VXRControllerManager::shareManager();
        VXRWebUrlAdapter::load();
        VXRControllerUrlAdapter::load();
        VXRControllerHoldUrlAdapter::load();
    });
}

}  // namespace orv::app
