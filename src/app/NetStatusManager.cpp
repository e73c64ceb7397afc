/*
 * Keeps one network value for the whole process behind a mutex and tells started watchers when it
 * changes. A change goes from setDeviceNetworkStatus, which copies the watcher list under the
 * lock, to a task on the main loop that posts for those still started. The manager owns the
 * current watcher and derives its yes/no answers from the stored value, but only while it has a
 * watcher.
 */
#include "app/NetStatusManager.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Uuid.h"

namespace orv::app {

namespace {

// The list holds weak references, so being started does not keep a watcher alive; its owner must.
struct DeviceNetwork {
    std::mutex mutex;
    NetworkStatus status = ReachableViaWiFi;
    std::vector<std::weak_ptr<Reachability>> watchers;  // the started ones
};

DeviceNetwork& device() {
    // Allocated once and never freed, so the mutex stays usable for code that runs during process
    // exit.
    static DeviceNetwork* instance = new DeviceNetwork();
    return *instance;
}

}  // namespace

// ---- Reachability ------------------------------------------------------------------------------

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    auto watcher = std::make_shared<Reachability>();
    watcher->hostName_ = hostName;
    return watcher;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    ORV_DCHECK_MAIN_THREAD();
    return deviceNetworkStatus();
}

bool Reachability::startNotifier() {
    ORV_DCHECK_MAIN_THREAD();
    // Returning early keeps a watcher from being listed twice, which would post two notifications
    // for each change.
    if (notifying_) return true;
    notifying_ = true;
    auto& d = device();
    std::lock_guard lock(d.mutex);
    std::erase_if(d.watchers, [](const auto& w) { return w.expired(); });
    // shared_from_this needs the watcher to be owned by a shared_ptr already, as
    // reachabilityWithHostName arranges.
    d.watchers.push_back(std::static_pointer_cast<Reachability>(shared_from_this()));
    return true;
}

void Reachability::stopNotifier() {
    ORV_DCHECK_MAIN_THREAD();
    if (!notifying_) return;
    notifying_ = false;
    auto& d = device();
    std::lock_guard lock(d.mutex);
    std::erase_if(d.watchers, [this](const auto& w) {
        auto watcher = w.lock();
        return !watcher || watcher.get() == this;
    });
}

void Reachability::setDeviceNetworkStatus(NetworkStatus status) {
    std::vector<std::weak_ptr<Reachability>> watchers;
    {
        auto& d = device();
        std::lock_guard lock(d.mutex);
        if (d.status == status) return;
        d.status = status;
        // Copying the list lets the lock go before any observer runs, so an observer may start or
        // stop watchers or read the status without deadlocking.
        watchers = d.watchers;
    }
    // Delivered on the main run loop, as the system's callbacks are scheduled there.
    orv::RunLoop::main().post([watchers] {
        // Checked again at delivery: a watcher released or stopped since the change posts nothing.
        // The notification carries no status, so observers read the current one; after quick
        // changes 2, 1, 2 both posts can find 2 (Wi-Fi).
        for (const auto& weak : watchers)
            if (auto watcher = weak.lock(); watcher && watcher->isNotifying())
                orv::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification,
                                                              watcher);
    });
}

NetworkStatus Reachability::deviceNetworkStatus() {
    auto& d = device();
    std::lock_guard lock(d.mutex);
    return d.status;
}

// ---- NetStatusManager ---------------------------------------------------------------------------

const std::shared_ptr<NetStatusManager>& NetStatusManager::defaultManager() {
    return orv::sharedSingleton<NetStatusManager>();
}

std::string NetStatusManager::watchedHostName() {
    return orv::Bundle::mainBundle().infoString(orv::info_keys::kReachabilityHost);
}

void NetStatusManager::startNotifier() {
    ORV_DCHECK_MAIN_THREAD();
    // Without this stop, an old watcher still held elsewhere would go on posting beside the new
    // one.
    if (reachability_) reachability_->stopNotifier();
    reachability_ = Reachability::reachabilityWithHostName(watchedHostName());
    reachability_->startNotifier();
}

NetworkStatus NetStatusManager::statusNow() const {
    // No watcher counts as NotReachable, which makes all three answers false even while the device
    // value is Wi-Fi.
    return reachability_ ? reachability_->currentReachabilityStatus() : NotReachable;
}

bool NetStatusManager::networkStatusWifiOfWatcher() const {
    ORV_DCHECK_MAIN_THREAD();
    return statusNow() == ReachableViaWiFi;
}
bool NetStatusManager::networkStatusWWANOfWatcher() const {
    ORV_DCHECK_MAIN_THREAD();
    return statusNow() == ReachableViaWWAN;
}
bool NetStatusManager::networkStatusNetworkOfWatcher() const {
    ORV_DCHECK_MAIN_THREAD();
    return statusNow() != NotReachable;
}

bool NetStatusManager::networkStatusWifi() {
    return defaultManager()->networkStatusWifiOfWatcher();
}
bool NetStatusManager::networkStatusWWAN() {
    return defaultManager()->networkStatusWWANOfWatcher();
}
bool NetStatusManager::networkStatusNetwork() {
    return defaultManager()->networkStatusNetworkOfWatcher();
}

std::string NetStatusManager::generateRequestId() const {
    ORV_DCHECK_MAIN_THREAD();
    std::string id = orv::uuidString();
    std::erase(id, '-');
    // The cast matters because toupper is undefined for negative char values.
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

orv::Json& NetStatusManager::dictConnection() {
    ORV_DCHECK_MAIN_THREAD();
    if (!dictConnection_) dictConnection_ = std::make_unique<orv::Json>(orv::Json::object());
    return *dictConnection_;
}

void NetStatusManager::setDictConnection(const orv::Json& dictionary) {
    ORV_DCHECK_MAIN_THREAD();
    // This destroys the previous object, so a reference obtained earlier from dictConnection()
    // must not be used afterwards.
    dictConnection_ = std::make_unique<orv::Json>(dictionary);
}

void NetStatusManager::setReachability(std::shared_ptr<Reachability> watcher) {
    ORV_DCHECK_MAIN_THREAD();
    // Only swaps the pointer: the old watcher is not stopped and the new one is not started.
    reachability_ = std::move(watcher);
}

}  // namespace orv::app
