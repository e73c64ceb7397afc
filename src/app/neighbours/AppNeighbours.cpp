/*
 * Holds the current service behind each launch interface and hands it out through the interface's
 * static accessors. Each accessor and setter pair forwards to its own Slot instantiation, with a
 * separate mutex and pointer, so replacing one service never touches or blocks another. A fallback
 * is made only when a lookup finds its slot empty.
 */
#include "app/neighbours/AppNeighbours.h"

#include <mutex>

#include "app/neighbours/ShareServicesInterface.h"
#include "platform/foundation/RunLoop.h"

namespace orv::app {

namespace {

// One installed service per interface; a stand-in is made when none is installed, and kept,
// so that what it recorded can be read back.
template <class Interface, class StandIn>
class Slot {
public:
    static std::shared_ptr<Interface> get() {
        std::lock_guard lock(mutex());
        auto& held = installed();
        if (!held) held = std::make_shared<StandIn>();
        return held;
    }
    static void set(std::shared_ptr<Interface> service) {
        std::lock_guard lock(mutex());
        // Null empties the slot, and the next get() fills it. The old service may be destroyed
        // here with the lock held, so its destructor must not call back into this slot.
        installed() = std::move(service);
    }

private:
    // Function-local statics are built on first use, so a service can be installed even during
    // static initialization.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<Interface>& installed() {
        static std::shared_ptr<Interface> held;
        return held;
    }
};

using LocationSlot = Slot<LocationCenterInterface, LocationCenterStandIn>;
using TrackerSlot = Slot<AppVersionTrackerInterface, AppVersionTrackerStandIn>;
using AppiraterSlot = Slot<AppiraterInterface, AppiraterStandIn>;
using WelcomeSlot = Slot<WelcomeViewInterface, WelcomeViewTour>;
using ShareSlot = Slot<ShareServicesInterface, ShareServicesStandIn>;
using TransferSlot = Slot<GuideTransferInterface, GuideTransferStandIn>;

}  // namespace

std::shared_ptr<LocationCenterInterface> LocationCenterInterface::defaultCenter() {
    return LocationSlot::get();
}
void LocationCenterInterface::setDefaultCenter(std::shared_ptr<LocationCenterInterface> center) {
    LocationSlot::set(std::move(center));
}

std::shared_ptr<AppVersionTrackerInterface> AppVersionTrackerInterface::sharedTracker() {
    return TrackerSlot::get();
}
void AppVersionTrackerInterface::setSharedTracker(std::shared_ptr<AppVersionTrackerInterface> tracker) {
    TrackerSlot::set(std::move(tracker));
}

std::shared_ptr<AppiraterInterface> AppiraterInterface::sharedInstance() { return AppiraterSlot::get(); }
void AppiraterInterface::setSharedInstance(std::shared_ptr<AppiraterInterface> appirater) {
    AppiraterSlot::set(std::move(appirater));
}

std::shared_ptr<WelcomeViewInterface> WelcomeViewInterface::sharedWelcome() { return WelcomeSlot::get(); }
void WelcomeViewInterface::setSharedWelcome(std::shared_ptr<WelcomeViewInterface> welcome) {
    WelcomeSlot::set(std::move(welcome));
}

std::shared_ptr<ShareServicesInterface> ShareServicesInterface::sharedServices() {
    return ShareSlot::get();
}
void ShareServicesInterface::setSharedServices(std::shared_ptr<ShareServicesInterface> services) {
    ShareSlot::set(std::move(services));
}

std::shared_ptr<GuideTransferInterface> GuideTransferInterface::defaultTransfer() { return TransferSlot::get(); }
void GuideTransferInterface::setDefaultTransfer(std::shared_ptr<GuideTransferInterface> transfer) {
    TransferSlot::set(std::move(transfer));
}

void GuideTransferStandIn::transferWithCompletion(Completion completion) {
    record("transferWithCompletion");
    if (completion) orv::dispatchMain([completion = std::move(completion)] { completion(true, nullptr); });
}

}  // namespace orv::app
