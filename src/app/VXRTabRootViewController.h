#pragma once
// VXRTabRootViewController: the base of the screens that stand at the root of a tab. It adds
// nothing to the base screen. (It lives with the base screen rather than with the shared views
// because it derives from it.)
// Thread-safety: main thread only.
#include "app/Namespace.h"
#include "app/VXRBaseViewController.h"

namespace orv::app {

class VXRTabRootViewController : public VXRBaseViewController {
    ORV_CLASS(VXRTabRootViewController, VXRBaseViewController)
};

}  // namespace orv::app
