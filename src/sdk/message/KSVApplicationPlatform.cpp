#include "sdk/message/KSVApplicationPlatform.h"

#include <mutex>

#include "platform/foundation/Log.h"

namespace orv::sdk {

namespace {

class HeadlessApplicationPlatform : public KSVApplicationPlatform {
public:
    State applicationState() override { return State::Active; }
    bool hasKeyWindow() override { return false; }
    // The answer callback is dropped without being called, so code that waits for a button gets no
    // index here.
    void showAlert(const std::string& title, const std::string& message, const std::string&,
                   const std::string&, AlertAnswer) override {
        orv::logInfo("KSVSDK", "no screen for the alert: " + title + " " + message);
    }
    bool openURL(const std::string& url) override {
        orv::logInfo("KSVSDK", "no system to open " + url);
        return false;
    }
    void registerForRemoteNotificationTypes(uint32_t) override {}
    void setApplicationIconBadgeNumber(int64_t) override {}
};

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so it does not depend on the initialization order of other statics; callers
// must hold slotMutex().
std::shared_ptr<KSVApplicationPlatform>& slot() {
    static std::shared_ptr<KSVApplicationPlatform> platform =
        std::make_shared<HeadlessApplicationPlatform>();
    return platform;
}

}  // namespace

std::shared_ptr<KSVApplicationPlatform> KSVApplicationPlatform::shared() {
    std::lock_guard lock(slotMutex());
    // Returned as a copy, which keeps the implementation alive for its caller even if setShared()
    // replaces it meanwhile.
    return slot();
}

void KSVApplicationPlatform::setShared(std::shared_ptr<KSVApplicationPlatform> platform) {
    std::lock_guard lock(slotMutex());
    slot() = platform ? std::move(platform) : std::make_shared<HeadlessApplicationPlatform>();
}

}  // namespace orv::sdk
