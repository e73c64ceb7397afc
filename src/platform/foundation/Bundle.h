#pragma once
// The application bundle: the resources folder and its settings file "Info.plist" (an XML
// property list): version and build, identifier, "Channel_id", "AppstoreID", the service
// hosts, and every client key and secret. No key or secret lives in code; read them here.
//
// Resources folder: $ORVIANTA_RESOURCES, else the installed tree's beside the program
// (InstallLayout.h), else the folder compiled in (the source tree's resources/).
// Settings overrides: the file named by $ORVIANTA_SETTINGS (a property list, or
// a JSON object when its first non-blank character is "{") whose keys replace the bundle's;
// tests may also call setInfoValue().
//
// Secret values (isSecretKey) are never logged or printed; print maskedInfoDictionary().
//
// Thread-safety: any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv {

// The settings keys of Info.plist beyond the platform's own "CFBundle..." keys. Hosts are base
// URLs (scheme and host, no trailing "/") unless said otherwise.
namespace info_keys {
inline constexpr const char* kShortVersion = "CFBundleShortVersionString";
inline constexpr const char* kVersion = "CFBundleVersion";
inline constexpr const char* kIdentifier = "CFBundleIdentifier";
inline constexpr const char* kDisplayName = "CFBundleDisplayName";
inline constexpr const char* kURLTypes = "CFBundleURLTypes";
inline constexpr const char* kChannelId = "Channel_id";
inline constexpr const char* kAppstoreId = "AppstoreID";
// Service SDK: client credentials, anonymous token, hosts, signing constants.
inline constexpr const char* kApiHost = "KSVApiHost";
inline constexpr const char* kConsumerKey = "KSVConsumerKey";
inline constexpr const char* kConsumerSecret = "KSVConsumerSecret";
inline constexpr const char* kDefaultToken = "KSVDefaultToken";
inline constexpr const char* kDefaultTokenSecret = "KSVDefaultTokenSecret";
inline constexpr const char* kLoginHost = "KSVLoginHost";            // login kit web interface
inline constexpr const char* kClickHost = "KSVClickHost";            // usage-event collector
inline constexpr const char* kClickSigningKey = "KSVClickSigningKey";
inline constexpr const char* kPatchSigningKey = "KSVPatchSigningKey";
// Script patches: the most bytes a patch archive may have (as it arrives, decoded) and unpack
// to, and the budget of one script run (interpreter instructions, bytes held).
inline constexpr const char* kPatchArchiveMaxBytes = "KSVPatchArchiveMaxBytes";
inline constexpr const char* kPatchUnpackedMaxBytes = "KSVPatchUnpackedMaxBytes";
inline constexpr const char* kPatchScriptMaxInstructions = "KSVPatchScriptMaxInstructions";
inline constexpr const char* kPatchScriptMaxMemoryBytes = "KSVPatchScriptMaxMemoryBytes";
// Guide books: the most bytes one guide package may unpack to.
inline constexpr const char* kBookPackageMaxUnpackedBytes = "BookPackageMaxUnpackedBytes";
// Analytics.
inline constexpr const char* kUmengAppKey = "UMengAppKey";
inline constexpr const char* kTalkingDataAppKey = "TalkingDataAppKey";
inline constexpr const char* kTalkingDataAppCpaKey = "TalkingDataAppCpaKey";
// The maker's web sites and other hosts.
inline constexpr const char* kWebMainHost = "WebMainHost";
inline constexpr const char* kWebMobileHost = "WebMobileHost";
inline constexpr const char* kWebNoteMobileHost = "WebNoteMobileHost";
inline constexpr const char* kHotelPriceHost = "HotelPriceHost";
inline constexpr const char* kReachabilityHost = "ReachabilityHost";  // a host name only
inline constexpr const char* kTabletBundleIdentifier = "TabletBundleIdentifier";
// Maps: the coordinate-offset service, the web map of routes, and the raster tiles (a URL
// template of the standard scheme with "{z}", "{x}" and "{y}").
inline constexpr const char* kMapOffsetHost = "MapOffsetHost";
inline constexpr const char* kMapRouteWebHost = "MapRouteWebHost";
inline constexpr const char* kMapTileURLTemplate = "MapTileURLTemplate";
// Sharing services.
inline constexpr const char* kShareKitAppKey = "ShareKitAppKey";
inline constexpr const char* kWeChatAppId = "WeChatAppId";
inline constexpr const char* kSinaWeiboAppKey = "SinaWeiboAppKey";
inline constexpr const char* kSinaWeiboAppSecret = "SinaWeiboAppSecret";
inline constexpr const char* kSinaWeiboRedirectUri = "SinaWeiboRedirectUri";
inline constexpr const char* kQQAppId = "QQAppId";
inline constexpr const char* kTencentWeiboAppKey = "TencentWeiboAppKey";
inline constexpr const char* kTencentWeiboAppSecret = "TencentWeiboAppSecret";
inline constexpr const char* kTencentWeiboRedirectUri = "TencentWeiboRedirectUri";
inline constexpr const char* kRenrenAppId = "RenrenAppId";
inline constexpr const char* kRenrenAppKey = "RenrenAppKey";
inline constexpr const char* kRenrenAppSecret = "RenrenAppSecret";
inline constexpr const char* kEvernoteConsumerKey = "EvernoteConsumerKey";
inline constexpr const char* kEvernoteConsumerSecret = "EvernoteConsumerSecret";

// Every setting above that names a host the application calls (base URLs). Pointing the
// application at one service (`orvianta --service`, tests, demos) points all of these at it, so
// that none is left on the internet: a new host setting (the map-tool service, map tiles)
// joins this list.
inline constexpr const char* kServiceHostKeys[] = {kApiHost,      kLoginHost,         kClickHost,
                                                   kWebMainHost,  kWebMobileHost,     kWebNoteMobileHost,
                                                   kHotelPriceHost, kMapOffsetHost,    kMapRouteWebHost};
// Settings that are URL templates on a host the application calls: pointing the application at
// one service keeps their path and query and takes the service's scheme and host.
inline constexpr const char* kServiceURLTemplateKeys[] = {kMapTileURLTemplate};
}  // namespace info_keys

class Bundle {
public:
    // The application's bundle, made on first use from the environment.
    static Bundle& mainBundle();
    static std::string defaultResourcePath();

    // Reads `resourcePath`/Info.plist, then the override file when one is named.
    explicit Bundle(std::string resourcePath, std::string overridePath = "");

    const std::string& resourcePath() const { return resourcePath_; }

    // The path of "<name>.<ext>" (or "<name>" when ext is empty) in the resources folder;
    // "" when there is no such file or the name would lead out of the folder.
    std::string pathForResource(const std::string& name, const std::string& ext) const;

    Json infoDictionary() const;  // a copy, overrides applied
    // The value of the key; null when missing.
    Json objectForInfoDictionaryKey(const std::string& key) const;
    // The text of the key; nullopt when missing or not a text.
    std::optional<std::string> stringForInfoDictionaryKey(const std::string& key) const;
    // The text of the key, "" when missing (for settings that are always present).
    std::string infoString(const std::string& key) const;
    // The positive whole number of the key (a number, or a text that reads as one);
    // `fallback` when missing, unreadable or not above 0 (for limits and sizes).
    int64_t positiveInteger(const std::string& key, int64_t fallback) const;

    std::string bundleIdentifier() const;
    std::string shortVersionString() const;
    std::string bundleVersion() const;

    // Replaces one setting for this process (tests); a null value removes the key.
    void setInfoValue(const std::string& key, const Json& value);

    // Why Info.plist or the override file could not be read (nullptr when both were fine);
    // the keys that were read stay usable.
    [[nodiscard]] ErrorPtr loadError() const;

    // Keys whose values are secrets: their names hold "secret", "token", "signingkey" or
    // "password" (any case).
    static bool isSecretKey(std::string_view key);
    // A copy of the settings with every secret value (at any depth) replaced by "***".
    Json maskedInfoDictionary() const;

private:
    std::string resourcePath_;
    mutable std::mutex mutex_;
    std::unique_ptr<Json> info_;  // an object
    ErrorPtr loadError_;
};

}  // namespace orv
