#pragma once
// UIApplication(ShowNetwork): the platform's one network activity indicator, shared safely.
// Each user registers a key of its own while it works; the indicator shows while at least
// one key is registered, and is switched only when the first key comes and the last goes,
// so one user that stops never hides another's activity.
//
// Known users: "ChapterViewNetworkVisibleKey" (the guide reader), each web browser screen
// under its class name, and the request engine under kKSVHttpEngineNetworkVisibleKey while
// it has transfers.
//
// Thread-safety: main thread only (as on the phone, the registry is not locked).
#include <functional>
#include <string>

namespace orv::sdk {

class UIApplicationShowNetwork {
public:
    // Registers (true) or unregisters (false) the key; nothing when already so.
    static void setNetworkActivityIndicatorVisible(bool visible, const std::string& key);
    static bool networkActivityIndicatorVisibleForKey(const std::string& key);

    // The platform indicator itself, and who hears it switch (the screen layer).
    static bool networkActivityIndicatorVisible();
    static void setNetworkActivityIndicatorListener(std::function<void(bool visible)> listener);
};

}  // namespace orv::sdk
