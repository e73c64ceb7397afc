#pragma once
// A social account on its way through the login kit's social sign-in and binding steps.
//
// Platform types: 1 Sina Weibo ("wb"), 2 QQ space ("qz"), 3 Renren ("Rren"); the text is the
// "origin" sent to the service. Other types are not accepted.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::sdk {

class WZKThirdPartInfo : public orv::Object {
    ORV_CLASS(WZKThirdPartInfo, orv::Object)

public:
    // The origin text of a platform type; nothing for a type the kit does not accept.
    static std::optional<std::string> thirdPartStrFromType(int32_t type);

    std::string logoUrl;
    std::string userName;
    std::string appKey;     // the application's key at the platform
    std::string sourceUID;  // the user's id at the platform
    std::string token;      // the platform's access token
    std::optional<orv::Date> expiredDate;
    int32_t sourceType = 0;

    // Computed from sourceType on the first read when none was set, then kept.
    std::optional<std::string> sourceStr();
    void setSourceStr(std::optional<std::string> text) { sourceStr_ = std::move(text); }

    // The parameters of a "/login/connect.php" step: "t", "origin", "appkey", "appuid",
    // "token" and "expires_in" (the expiry as seconds since 1970, "%.0f").
    orv::Json connectParameters(const std::string& step);

private:
    std::optional<std::string> sourceStr_;
};

}  // namespace orv::sdk
