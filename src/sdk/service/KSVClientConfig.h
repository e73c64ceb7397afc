#pragma once
// The client configuration: filled once at launch and handed to the SDK start; nothing
// reads it afterwards. Every text is nothing, the share object null and both flags false
// until set.
//
// Thread-safety: a plain value.
#include <memory>
#include <optional>
#include <string>

namespace orv::sdk { class IKSVShare; }

namespace orv::sdk {

struct KSVClientConfig {
    std::optional<std::string> consumerKey;
    std::optional<std::string> consumerSecret;
    std::optional<std::string> defaultToken;
    std::optional<std::string> defaultTokenSecret;
    std::optional<std::string> apiHost;
    std::optional<std::string> appId;
    std::optional<std::string> channelId;
    std::optional<std::string> umengKey;
    std::optional<std::string> talkingDataKey;
    std::optional<std::string> talkingDataAppCpaKey;
    bool isDEBUG = false;
    // The application's share wrapper: the social sign-in takes accounts and keys from it.
    std::shared_ptr<IKSVShare> ksvShare;
    std::optional<std::string> patchCheckUrl;
    bool patchingEnabled = false;
};

}  // namespace orv::sdk
