/*
 * Holds one shared record of the device's position or failure and passes it on to location
 * managers. A change through DeviceLocation writes the record, then queues a main-loop task for
 * each live registered manager; starting a manager queues one for that manager alone if there is
 * something to tell. The tasks end in deliverLocation or deliverFailure, which drop the news if
 * the manager was stopped meanwhile.
 */
#include "platform/maps/CLLocationManager.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv {

namespace {

struct Source {
    std::optional<CLLocationCoordinate2D> position;
    double timestamp = 0;
    bool failing = false;
    // Stopping does not take a manager out of this list; an entry goes when its manager has died
    // or registers again.
    std::vector<std::weak_ptr<CLLocationManager>> managers;
};

Source& source() {
    static Source s;
    return s;
}

// Each listener hears the news on the next turn of the main loop, never inside the call that
// set it, so a driver command or a test step finishes before delegates run.
void postToManager(const std::weak_ptr<CLLocationManager>& weak, bool failure, CLLocationCoordinate2D coordinate,
                   double timestamp) {
    RunLoop::main().post([weak, failure, coordinate, timestamp] {
        auto manager = weak.lock();
        if (!manager) return;
        if (failure) manager->deliverFailure();
        else manager->deliverLocation(coordinate, timestamp);
    });
}

void broadcast() {
    Source& s = source();
    std::erase_if(s.managers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : s.managers)
        postToManager(weak, s.failing, s.position.value_or(CLLocationCoordinate2D{}), s.timestamp);
}

}  // namespace

void DeviceLocation::setLocation(const CLLocationCoordinate2D& coordinate) {
    Source& s = source();
    s.position = coordinate;
    s.timestamp = Clock::now();
    s.failing = false;
    broadcast();
}

void DeviceLocation::fail() {
    Source& s = source();
    s.position.reset();
    s.failing = true;
    broadcast();
}

void DeviceLocation::reset() {
    Source& s = source();
    // Nothing is broadcast here, and news queued earlier still arrives with the values it
    // captured.
    s.position.reset();
    s.failing = false;
}

std::optional<CLLocationCoordinate2D> DeviceLocation::current() { return source().position; }

CLLocationManager::~CLLocationManager() = default;

void CLLocationManager::started(bool wasRunning) {
    Source& s = source();
    // Only the step from stopped to running registers. An entry left from an earlier run is
    // removed first, so one broadcast reaches a manager once, even after start, stop and start.
    if (!wasRunning) {
        std::erase_if(s.managers, [this](const auto& weak) {
            auto m = weak.lock();
            return !m || m.get() == this;
        });
        s.managers.push_back(self());
    }
    if (s.position || s.failing)
        postToManager(self(), s.failing, s.position.value_or(CLLocationCoordinate2D{}), s.timestamp);
}

void CLLocationManager::startUpdatingLocation() {
    ORV_DCHECK_MAIN_THREAD();
    const bool was = isRunning();
    updating_ = true;
    started(was);
}

void CLLocationManager::stopUpdatingLocation() {
    ORV_DCHECK_MAIN_THREAD();
    updating_ = false;
}

void CLLocationManager::startMonitoringSignificantLocationChanges() {
    ORV_DCHECK_MAIN_THREAD();
    const bool was = isRunning();
    monitoring_ = true;
    started(was);
}

void CLLocationManager::stopMonitoringSignificantLocationChanges() {
    ORV_DCHECK_MAIN_THREAD();
    monitoring_ = false;
}

void CLLocationManager::deliverLocation(const CLLocationCoordinate2D& coordinate, double timestamp) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isRunning()) return;
    auto old = location_;
    location_ = std::make_shared<CLLocation>(coordinate.latitude, coordinate.longitude, timestamp);
    // Holds the manager through the call, as the delegate may drop the last other reference to it.
    auto keep = self();
    if (auto d = delegate()) d->locationManagerDidUpdateToLocation(*this, location_, old);
}

void CLLocationManager::deliverFailure() {
    ORV_DCHECK_MAIN_THREAD();
    if (!isRunning()) return;
    auto keep = self();
    if (auto d = delegate()) d->locationManagerDidFailWithError(*this, makeError(kCLErrorDomain, kCLErrorLocationUnknown));
}

}  // namespace orv
