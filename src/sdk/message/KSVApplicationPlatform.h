#pragma once
// What the service SDK needs of the application object: its state, whether it has a key window, an
// alert with a cancel button and one more, URLs handed to the system, the remote notification
// registration and the icon badge. The SDK sits beside the screen layer rather than on it (it
// links no UI), so the application installs the implementation over its UI
// (app/KSVApplicationPlatformUI.h) at launch; tests install their own.
//
// Until one is installed, a headless stand-in answers: active, no key window, alerts and URLs only
// logged.
//
// Thread-safety: shared()/setShared() any thread; the operations main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv::sdk {

class KSVApplicationPlatform {
public:
    enum class State { Active = 0, Inactive = 1, Background = 2 };
    // Called once with the index of the tapped button (0 is the cancel one), when the tap lands
    // rather than once the alert has gone.
    using AlertAnswer = std::function<void(int64_t buttonIndex)>;

    virtual ~KSVApplicationPlatform() = default;

    static std::shared_ptr<KSVApplicationPlatform> shared();
    // Null puts the headless stand-in back.
    static void setShared(std::shared_ptr<KSVApplicationPlatform> platform);

    virtual State applicationState() = 0;
    virtual bool hasKeyWindow() = 0;
    // Buttons: the cancel button first (index 0), then `otherButton` (index 1).
    virtual void showAlert(const std::string& title, const std::string& message,
                           const std::string& cancelButton, const std::string& otherButton,
                           AlertAnswer answer) = 0;
    // Hands the URL to the system; true when something could open it.
    virtual bool openURL(const std::string& url) = 0;
    virtual void registerForRemoteNotificationTypes(uint32_t types) = 0;
    virtual void setApplicationIconBadgeNumber(int64_t number) = 0;
    // The main screen's height in points; 0 where there is no screen.
    virtual double mainScreenHeight() { return 0; }
};

}  // namespace orv::sdk
