#pragma once
// The service SDK's front door for the application delegate: one call at launch starts every SDK
// service from the client configuration, in a fixed order; class operations forward the push token,
// push payloads and the account operations to the services that do the work.
//
// The start records the steps it ran (startSteps()), so that their order can be checked:
//   "loginKit", "environment", "apiHost", "userAgent", "patch", "click", "onlineConfig",
//   "checkUpdate", "remoteNotifications", "badge", "activation".
// A start without client credentials skips the steps that sign or send on their own ("loginKit",
// "patch") and logs why, rather than failing inside the login kit later.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "sdk/login/KSVUserLoginManager.h"
#include "sdk/service/KSVClientConfig.h"

namespace orv::sdk {

class KSVSdk {
public:
    KSVSdk() = delete;

    static std::string sdkVersion() { return "20131018"; }
    // A start with an empty configuration.
    static void appDidLaunched(const orv::Json& launchOptions);
    // The launch options are not read.
    static void appDidLaunched(const orv::Json& launchOptions, const KSVClientConfig& config);
    static void registerPushDeviceToken(std::span<const uint8_t> deviceToken);
    static void processRemoteNotificationWithCommand(const orv::Json& payload, bool fromLaunch);
    static void accountLogout();
    static bool accountLoginWithAccount(const std::string& account, const std::string& password,
                                        KSVUserLoginManager::ResultBlock resultHandler);
    static bool loginWith3rdPart(int32_t type, WZKLoginManager::StartBindBlock startBind,
                                 KSVUserLoginManager::ResultBlock resultHandler);
    static bool accountRegister(const std::string& account, const std::string& password,
                                const std::string& nickName,
                                KSVUserLoginManager::ResultBlock resultHandler);
    static void forcePatchEnd();
    static void testReStart();
    // "XX:XX:XX:XX:XX:XX" of the primary interface; nothing when it cannot be read.
    static std::optional<std::string> macString();
    static std::string idfaString();
    static std::string idfvString();

    // The steps of the last start, in the order they ran.
    static const std::vector<std::string>& startSteps();
};

}  // namespace orv::sdk
