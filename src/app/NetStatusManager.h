#pragma once
// The process-wide network status: Wi-Fi, cellular data, or none, as a watcher of one fixed host
// (the "ReachabilityHost" setting) sees it.
//
// This platform has no radio: the device's network is a value that a test or the device driver sets
// (Reachability::setDeviceNetworkStatus). A started watcher posts
// "NetworkReachabilityChangedNotification", with itself as the object, on the main run loop once
// for each change of that value; setting the value it already has posts nothing.
//
// The class operations keep their names (networkStatusWifi() ...); their per-instance
// forms, which read that instance's watcher, carry the suffix "OfWatcher". The application only
// ever has the shared instance, so both answer the same there.
//
// Thread-safety: setDeviceNetworkStatus()/deviceNetworkStatus() any thread; defaultManager() any
// thread (made once); everything else main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "app/Namespace.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::app {

inline constexpr const char* kReachabilityChangedNotification =
    "NetworkReachabilityChangedNotification";

enum NetworkStatus : int32_t {
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

// The reachability watcher of one host.
class Reachability : public orv::Object {
    ORV_CLASS(Reachability, orv::Object)

public:
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);

    const std::string& hostName() const { return hostName_; }
    // The device's status now (every host is reached the same way here).
    NetworkStatus currentReachabilityStatus() const;
    // From now on, each change of the device's status posts the change notification.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const { return notifying_; }

    // The device's network; Wi-Fi until a test or the driver says otherwise.
    static void setDeviceNetworkStatus(NetworkStatus status);
    static NetworkStatus deviceNetworkStatus();

private:
    std::string hostName_;
    bool notifying_ = false;
};

class NetStatusManager : public orv::Object {
    ORV_CLASS(NetStatusManager, orv::Object)

public:
    static const std::shared_ptr<NetStatusManager>& defaultManager();

    // A new watcher of the fixed host, replacing any earlier one, and its notifications.
    void startNotifier();

    // The shared instance's answers; NO before startNotifier().
    static bool networkStatusWifi();
    static bool networkStatusWWAN();
    static bool networkStatusNetwork();
    bool networkStatusWifiOfWatcher() const;
    bool networkStatusWWANOfWatcher() const;
    bool networkStatusNetworkOfWatcher() const;

    // A new random UUID without "-": 32 upper-case hexadecimal characters.
    std::string generateRequestId() const;

    // An empty dictionary made on first read; nothing fills it.
    orv::Json& dictConnection();
    void setDictConnection(const orv::Json& dictionary);
    const std::shared_ptr<Reachability>& reachability() const { return reachability_; }
    void setReachability(std::shared_ptr<Reachability> watcher);

    // The watched host: the "ReachabilityHost" setting.
    static std::string watchedHostName();

private:
    NetworkStatus statusNow() const;

    std::shared_ptr<Reachability> reachability_;
    std::unique_ptr<orv::Json> dictConnection_;
};

}  // namespace orv::app
