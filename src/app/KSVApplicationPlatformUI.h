#pragma once
// The service SDK's KSVApplicationPlatform over the platform's UIApplication and UIAlertView,
// for the application to install at launch:
//     KSVApplicationPlatform::setShared(std::make_shared<KSVApplicationPlatformUI>());
// The SDK does not link the UI layer: this is how it reaches the application object.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <string>

#include "app/Namespace.h"
#include "sdk/message/KSVApplicationPlatform.h"

namespace orv::app {

class KSVApplicationPlatformUI : public orv::sdk::KSVApplicationPlatform {
public:
    State applicationState() override;
    bool hasKeyWindow() override;
    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton, const std::string& otherButton,
                   AlertAnswer answer) override;
    bool openURL(const std::string& url) override;
    void registerForRemoteNotificationTypes(uint32_t types) override;
    void setApplicationIconBadgeNumber(int64_t number) override;
    double mainScreenHeight() override;
};

}  // namespace orv::app
