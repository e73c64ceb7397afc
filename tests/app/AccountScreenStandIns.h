#pragma once
// The account layer's screens (the mine and settings tab roots, the message centre) and the
// places layer's place screen sit above the app frame, so the frame's tests register plain
// screens under their names: the tab bar, the registry and the links find a screen of that
// name, as they do in the application.
#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/AppFrameRegistration.h"
#include "app/VXRTabRootViewController.h"
#include "app/screens/stubs/VXRStubScreen.h"
#include "platform/foundation/ClassRegistry.h"

// The discovery tab's root lives in the discovery layer above the frame: the frame's tests, and
// the screen tests of other layers that need a first screen, take this plain tab root of the
// same name (a layer that registers the real one first keeps its own). It shows its name as the
// frame's stand-in screens do.
namespace orv::app {
class VXRDiscoveryViewController : public VXRTabRootViewController {
    ORV_CLASS(VXRDiscoveryViewController, VXRTabRootViewController)
public:
    void viewDidLoad() override {
        VXRTabRootViewController::viewDidLoad();
        VXRShowStubScreen(*this, {});
    }
};
}  // namespace orv::app

namespace apptest {

class VXRMessageCenterViewController : public orv::app::VXRBaseViewController {
    ORV_CLASS(VXRMessageCenterViewController, orv::app::VXRBaseViewController)
};

// Keeps the arguments of its registered initialiser (POIID, BookID, FromPage).
class VXRPOIDetailViewController : public orv::app::VXRBaseViewController,
                                   public orv::app::VXRStubScreenArguments {
    ORV_CLASS(VXRPOIDetailViewController, orv::app::VXRBaseViewController)
};

class VXRMyProfileViewController : public orv::app::VXRTabRootViewController {
    ORV_CLASS(VXRMyProfileViewController, orv::app::VXRTabRootViewController)
};

class VXRSettingViewController : public orv::app::VXRTabRootViewController {
    ORV_CLASS(VXRSettingViewController, orv::app::VXRTabRootViewController)
};

// Registered after the frame: the frame declares the message centre's and the place screen's
// names and initialisers, and these bring the factories, as the account and places layers do.
inline void registerAccountScreenStandIns() {
    orv::registerClass<VXRMessageCenterViewController>();
    orv::registerClass<VXRSettingViewController>();
    orv::registerClass<VXRMyProfileViewController>();
    orv::registerClass<orv::app::VXRDiscoveryViewController>();
}

// Only for the frame's own tests: the frame's fixture also serves the layers above it, where
// the places layer brings the real screen.
inline void registerPlaceScreenStandIn() {
    orv::registerClass<VXRPOIDetailViewController>();
    orv::app::VXRDefineStubInitialiser<VXRPOIDetailViewController>(orv::app::kVXRPlaceScreenInitialiser);
}

}  // namespace apptest
