#pragma once
// The outside analytics kits: the UMeng client, the TalkingData client and TalkingData's
// install-activation tracker, and the shared device identifier the analytics code reads.
//
// The real kits are closed libraries of outside parties; this platform has none, so each kit
// is an interface with a recording stand-in behind it: the stand-in keeps every call it gets
// (name, text arguments, attributes) so that the product's use of the kit can be checked.
// The product starts each kit with its key from the bundle settings ("UMengAppKey",
// "TalkingDataAppKey", "TalkingDataAppCpaKey"); the stand-ins keep the key they were started
// with. setShared() puts another implementation in place (tests, a real kit).
//
// The kits are header-only so that every layer above the platform reaches them without a
// link dependency of its own.
//
// Thread-safety: any thread (each stand-in guards its record with a lock; shared() and
// setShared() take a process-wide lock).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

// Event attributes and parameters as the kits take them: text keys to text values, in order.
using AnalyticsAttributes = std::vector<std::pair<std::string, std::string>>;

// One call a stand-in received: the operation's name, its text arguments in order, and its
// attributes or parameters (nothing when the call has none).
struct AnalyticsCall {
    std::string name;
    std::vector<std::string> texts;
    std::optional<AnalyticsAttributes> attributes;
};

// A location fix as the kits take it.
struct AnalyticsLocation {
    double latitude = 0, longitude = 0, altitude = 0;
    double horizontalAccuracy = 0, verticalAccuracy = 0, course = 0, speed = 0;
};

// The record a stand-in keeps.
class AnalyticsRecorder {
public:
    std::vector<AnalyticsCall> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The calls of one operation name.
    std::vector<AnalyticsCall> calls(const std::string& name) const {
        std::lock_guard lock(mutex_);
        std::vector<AnalyticsCall> out;
        for (const auto& c : calls_)
            if (c.name == name) out.push_back(c);
        return out;
    }
    void clearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    std::string appKey() const {
        std::lock_guard lock(mutex_);
        return appKey_;
    }
    bool logEnabled() const {
        std::lock_guard lock(mutex_);
        return logEnabled_;
    }

protected:
    void record(std::string name, std::vector<std::string> texts,
                std::optional<AnalyticsAttributes> attributes = std::nullopt) {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::move(name), std::move(texts), std::move(attributes)});
    }
    void keepKey(const std::string& key) {
        std::lock_guard lock(mutex_);
        appKey_ = key;
    }
    void keepLogSwitch(bool on) {
        std::lock_guard lock(mutex_);
        logEnabled_ = on;
    }

private:
    mutable std::mutex mutex_;
    std::vector<AnalyticsCall> calls_;
    std::string appKey_;
    bool logEnabled_ = false;
};

namespace detail {
template <class Kit, class StandIn>
std::shared_ptr<Kit>& analyticsSlot(std::mutex*& lock) {
    static std::mutex mutex;
    static std::shared_ptr<Kit> slot = std::make_shared<StandIn>();
    lock = &mutex;
    return slot;
}
template <class Kit, class StandIn>
std::shared_ptr<Kit> analyticsShared() {
    std::mutex* lock = nullptr;
    auto& slot = analyticsSlot<Kit, StandIn>(lock);
    std::lock_guard guard(*lock);
    return slot;
}
template <class Kit, class StandIn>
void analyticsSetShared(std::shared_ptr<Kit> kit) {
    std::mutex* lock = nullptr;
    auto& slot = analyticsSlot<Kit, StandIn>(lock);
    std::lock_guard guard(*lock);
    slot = kit ? std::move(kit) : std::make_shared<StandIn>();
}
}  // namespace detail

// ---- UMeng -----------------------------------------------------------------------------------

class UMengClient {
public:
    virtual ~UMengClient() = default;
    // The process's client: the recording stand-in unless another was set.
    static std::shared_ptr<UMengClient> shared();
    // Null puts a fresh recording stand-in back.
    static void setShared(std::shared_ptr<UMengClient> client);

    // reportPolicy: the kit's own policy numbers (1 at the next start, 6 at once).
    virtual void startWithAppkey(const std::string& appKey, int32_t reportPolicy,
                                 const std::string& channelId) = 0;
    virtual void event(const std::string& eventId) = 0;
    virtual void event(const std::string& eventId, const AnalyticsAttributes& attributes) = 0;
    virtual void event(const std::string& eventId, const std::string& label) = 0;
    virtual void beginLogPageView(const std::string& pageName) = 0;
    virtual void endLogPageView(const std::string& pageName) = 0;
    virtual void setLocation(const AnalyticsLocation& location) = 0;
    virtual void setLogEnabled(bool on) = 0;
    virtual void updateOnlineConfig() = 0;
    // An online parameter of the last configuration fetched; "" when there is none.
    virtual std::string getConfigParams(const std::string& key) { return {}; }
    // Looks for a newer version of the application and may offer it in an alert.
    virtual void checkUpdate(const std::string& title, const std::string& cancelTitle,
                             const std::string& otherTitle) = 0;
};

class RecordingUMengClient : public UMengClient, public AnalyticsRecorder {
public:
    void startWithAppkey(const std::string& appKey, int32_t reportPolicy,
                         const std::string& channelId) override {
        keepKey(appKey);
        record("startWithAppkey", {appKey, std::to_string(reportPolicy), channelId});
    }
    void event(const std::string& eventId) override { record("event", {eventId}); }
    void event(const std::string& eventId, const AnalyticsAttributes& attributes) override {
        record("event", {eventId}, attributes);
    }
    void event(const std::string& eventId, const std::string& label) override {
        record("event", {eventId, label});
    }
    void beginLogPageView(const std::string& pageName) override {
        record("beginLogPageView", {pageName});
    }
    void endLogPageView(const std::string& pageName) override {
        record("endLogPageView", {pageName});
    }
    void setLocation(const AnalyticsLocation& l) override {
        record("setLocation", {std::to_string(l.latitude), std::to_string(l.longitude)});
    }
    void setLogEnabled(bool on) override {
        keepLogSwitch(on);
        record("setLogEnabled", {on ? "1" : "0"});
    }
    void updateOnlineConfig() override { record("updateOnlineConfig", {}); }
    std::string getConfigParams(const std::string& key) override {
        std::lock_guard lock(paramsMutex_);
        auto it = params_.find(key);
        return it == params_.end() ? std::string() : it->second;
    }
    // What the configuration service would have sent.
    void setConfigParam(const std::string& key, const std::string& value) {
        std::lock_guard lock(paramsMutex_);
        params_[key] = value;
    }
    void checkUpdate(const std::string& title, const std::string& cancelTitle,
                     const std::string& otherTitle) override {
        record("checkUpdate", {title, cancelTitle, otherTitle});
    }

private:
    mutable std::mutex paramsMutex_;
    std::map<std::string, std::string> params_;
};

inline std::shared_ptr<UMengClient> UMengClient::shared() {
    return detail::analyticsShared<UMengClient, RecordingUMengClient>();
}
inline void UMengClient::setShared(std::shared_ptr<UMengClient> client) {
    detail::analyticsSetShared<UMengClient, RecordingUMengClient>(std::move(client));
}

// ---- TalkingData -----------------------------------------------------------------------------

class TalkingDataClient {
public:
    virtual ~TalkingDataClient() = default;
    static std::shared_ptr<TalkingDataClient> shared();
    static void setShared(std::shared_ptr<TalkingDataClient> client);

    virtual void sessionStarted(const std::string& appKey, const std::string& channelId) = 0;
    virtual void trackEvent(const std::string& eventId) = 0;
    // label may be nothing.
    virtual void trackEvent(const std::string& eventId, const std::optional<std::string>& label,
                            const AnalyticsAttributes& parameters) = 0;
    virtual void trackPageBegin(const std::string& pageName) = 0;
    virtual void trackPageEnd(const std::string& pageName) = 0;
    virtual void setLatitude(double latitude, double longitude) = 0;
    virtual void setLogEnabled(bool on) = 0;
};

class RecordingTalkingDataClient : public TalkingDataClient, public AnalyticsRecorder {
public:
    void sessionStarted(const std::string& appKey, const std::string& channelId) override {
        keepKey(appKey);
        record("sessionStarted", {appKey, channelId});
    }
    void trackEvent(const std::string& eventId) override { record("trackEvent", {eventId}); }
    void trackEvent(const std::string& eventId, const std::optional<std::string>& label,
                    const AnalyticsAttributes& parameters) override {
        std::vector<std::string> texts{eventId};
        if (label) texts.push_back(*label);
        record("trackEvent", std::move(texts), parameters);
    }
    void trackPageBegin(const std::string& pageName) override {
        record("trackPageBegin", {pageName});
    }
    void trackPageEnd(const std::string& pageName) override { record("trackPageEnd", {pageName}); }
    void setLatitude(double latitude, double longitude) override {
        record("setLatitude", {std::to_string(latitude), std::to_string(longitude)});
    }
    void setLogEnabled(bool on) override {
        keepLogSwitch(on);
        record("setLogEnabled", {on ? "1" : "0"});
    }
};

inline std::shared_ptr<TalkingDataClient> TalkingDataClient::shared() {
    return detail::analyticsShared<TalkingDataClient, RecordingTalkingDataClient>();
}
inline void TalkingDataClient::setShared(std::shared_ptr<TalkingDataClient> client) {
    detail::analyticsSetShared<TalkingDataClient, RecordingTalkingDataClient>(std::move(client));
}

// ---- TalkingData install-activation tracker ---------------------------------------------------

class InstallTracker {
public:
    virtual ~InstallTracker() = default;
    static std::shared_ptr<InstallTracker> shared();
    static void setShared(std::shared_ptr<InstallTracker> tracker);

    virtual void onActivate(const std::string& appCpaKey) = 0;
};

class RecordingInstallTracker : public InstallTracker, public AnalyticsRecorder {
public:
    void onActivate(const std::string& appCpaKey) override {
        keepKey(appCpaKey);
        record("onActivate", {appCpaKey});
    }
};

inline std::shared_ptr<InstallTracker> InstallTracker::shared() {
    return detail::analyticsShared<InstallTracker, RecordingInstallTracker>();
}
inline void InstallTracker::setShared(std::shared_ptr<InstallTracker> tracker) {
    detail::analyticsSetShared<InstallTracker, RecordingInstallTracker>(std::move(tracker));
}

}  // namespace orv
