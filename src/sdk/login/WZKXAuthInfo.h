#pragma once
// A snapshot of the login kit's credential store (WZKLoginManager::xauthInfo()).
//
// Thread-safety: a plain value.
#include <string>

namespace orv::sdk {

struct WZKXAuthInfo {
    std::string consumerKey;
    std::string consumerSecret;
    std::string defaultXAuthToken;
    std::string defaultTokenSecret;
    std::string userXAuthToken;
    std::string userTokenSecret;
};

}  // namespace orv::sdk
