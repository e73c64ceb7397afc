#pragma once
// KSVApplicationPlatform over the platform's UIApplication and UIAlertView, for the application
// to install at launch:
//     KSVApplicationPlatform::setShared(std::make_shared<KSVApplicationPlatformUI>());
// The UI layer stays out of this header: the SDK links it privately, so whoever includes the
// SDK's headers does not see it.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <string>

#include "sdk/message/KSVApplicationPlatform.h"

namespace orv::sdk {

class KSVApplicationPlatformUI : public KSVApplicationPlatform {
public:
    State applicationState() override;
    bool hasKeyWindow() override;
    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton, const std::string& otherButton,
                   AlertAnswer answer) override;
    bool openURL(const std::string& url) override;
    void registerForRemoteNotificationTypes(uint32_t types) override;
    void setApplicationIconBadgeNumber(int64_t number) override;
};

}  // namespace orv::sdk
