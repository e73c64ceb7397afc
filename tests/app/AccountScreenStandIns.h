#pragma once
// The account layer's screens (the mine and settings tab roots, the message centre) and the
// places layer's place screen sit above the app frame, so the frame's tests register plain
// screens under their names: the tab bar, the registry and the links find a screen of that
// name, as they do in the application.
#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/AppFrameRegistration.h"
#include "app/VXRTabRootViewController.h"
#include "support/screens/StandInScreen.h"
#include "platform/foundation/ClassRegistry.h"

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
// Nothing when the program registered the account layer (the frame's fixture serves layers
// above it).
inline void registerAccountScreenStandIns() {
    if (orv::ClassRegistry::classExists(VXRSettingViewController::staticClassName())) return;
    orv::registerClass<VXRMessageCenterViewController>();
    orv::registerClass<VXRSettingViewController>();
    orv::registerClass<VXRMyProfileViewController>();
}

// Only for the frame's own tests: the frame's fixture also serves the layers above it, where
// the places layer brings the real screen.
inline void registerPlaceScreenStandIn() {
    orv::registerClass<VXRPOIDetailViewController>();
    orv::app::VXRDefineStubInitialiser<VXRPOIDetailViewController>(orv::app::kVXRPlaceScreenInitialiser);
}

}  // namespace apptest
