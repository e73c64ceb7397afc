#pragma once
// KSVClick: our own usage-event collector. Application events become event records carrying
// the device, application and visit facts; records wait in a pending list kept in the user
// defaults until the collector service has them; uploads are signed form bodies sent one
// batch at a time from a serial sending queue. The collector also times page views and
// foreground visits, reports the device facts, the push token and the first location fix of
// each run as events of its own, and mirrors events and page views to the two outside
// analytics kits (UMeng, TalkingData; platform/kits/AnalyticsKits.h).
//
// Event record: {"basic": {device_type, app_code, channel_code, app_ver, sdk_ver, launch_guid,
// open_udid, idfa, idfv, event_code, event_guid, event_time, [uid], device_token}, "attr": the
// attributes with lower-case keys, or {"default": "default"}}.
//
// Jobs are split: KSVClickPendingList keeps the records that have not arrived (in the user
// defaults, with a journal that has each record before the call that queues it returns, so
// that a quit or a kill loses nothing recorded), KSVClickUploader signs and sends batches one at a time by post and reply (no
// thread ever waits for the main loop), and this class makes the records and applies the
// report policy.
//
// Class operations whose instance counterpart takes the same arguments keep their
// name on the class side (the entry points the application calls); the collector's own,
// unmirrored forms carry the suffix "OnCollector".
//
// Thread-safety: main thread, except where a member says otherwise. Uploads and their
// completions run on the sending queue; the pending-list operations may run on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv {
struct AnalyticsLocation;
}  // namespace orv

namespace orv::sdk { class KSVClickPendingList; }
namespace orv::sdk { class KSVClickUploader; }

namespace orv::sdk {

inline constexpr const char* kKSVClickErrorDomain = "KSVClick_Error_Domain";
inline constexpr const char* kKSVClickCollectorPath = "/mobile/event/event_logger.php";
inline constexpr const char* kKSVClickSdkVersion = "20131209";
inline constexpr const char* kKSVClickPendingListKey = "KSVClick_NSUserDefaults_key_event_dict_array";
inline constexpr const char* kKSVClickUserIdKey = "KSVClick_NSUserDefaults_key_user_id";
inline constexpr const char* kKSVClickDeviceInfoKey = "KSVClick_NSUserDefaults_key_device_info";
inline constexpr const char* kKSVClickDeviceTokenKey = "KSVClick_NSUserDefaults_key_device_token";
// The platform's application notifications the collector follows.
inline constexpr const char* kKSVClickWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kKSVClickDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
// The pending list keeps at most this many records (the oldest go first): records that never
// reach the collector must not grow the user defaults without end.
inline constexpr size_t kKSVClickPendingLimit = 1000;

// The platform's location authorisation, as the location step reads it.
enum class KSVClickLocationAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class KSVClick : public orv::Object {
    ORV_CLASS(KSVClick, orv::Object)

public:
    // Returns a JSON object of attributes, or null for none.
    using AttributesBlock = std::function<orv::Json()>;
    using SendCompletion = std::function<void(bool success, orv::ErrorPtr error)>;

    // ---- class operations --------------------------------------------------------------
    // Starts the mirrored kits and the collector; a missing channel or key is the empty text.
    static void startWithReportPolicy(int32_t reportPolicy,
                                      const std::optional<std::string>& channelCode,
                                      const std::optional<std::string>& umengAppKey,
                                      const std::optional<std::string>& talkingDataAppKey);
    // Null before the start.
    static std::shared_ptr<KSVClick> sharedInstance();
    // The application's entry point: public attributes go to the mirrored kits and the
    // collector, private ones to the collector only (laid over the public ones). The blocks
    // are called before this returns, on the calling thread.
    static void event(const std::string& eventCode, const AttributesBlock& publicAttributesBlock,
                      const AttributesBlock& privateAttributesBlock);
    static void beginLogPageView(const std::string& pageName);
    static void endLogPageView(const std::string& pageName);
    static void setUserId(const std::optional<std::string>& userId);
    static void eventDeviceTokenIfChanged(std::span<const uint8_t> deviceToken);
    // Any thread.
    static void setLogEnabled(bool on);
    static bool logEnabled();
    // Writes "[KSVClick]:" + message to the log while the log switch is on. Any thread.
    static void log(const std::string& message);
    static bool umengEnabled();
    static bool talkingDataEnabled();
    // A new UUID without its "-": 32 upper-case hexadecimal digits. Any thread.
    static std::string GetUUID();
    // Platform JSON: null for nothing or for bytes that are not JSON. Any thread.
    static orv::Json parseJsonData(std::string_view bytes);
    static orv::Json parseJsonString(std::string_view text);
    // Compact JSON; nothing for a null object. Any thread.
    static std::optional<std::string> dataEncodingJsonObject(const orv::Json& object);
    static std::optional<std::string> stringEncodingJsonObject(const orv::Json& object);
    // Base64 (RFC 4648; "=" padding when `padded`) with the given 64-character alphabet
    // (null: the standard one). Any thread.
    static std::string encodeData(std::span<const uint8_t> bytes);
    static std::string baseEncode(const void* src, size_t length, const char* charset, bool padded);

    // The platform location state the location step reads (this platform has no location
    // service of its own: not determined, services off, until the platform says otherwise).
    static void setLocationServices(KSVClickLocationAuthorization authorization, bool enabled,
                                    bool significantChangeMonitoringAvailable);

    // ---- instance --------------------------------------------------------------------------
    KSVClick();
    ~KSVClick() override;

    void startWithReportPolicy(int32_t reportPolicy, const std::string& channelCode);
    // Packs a record and applies the report policy.
    void event(const std::string& eventCode, const orv::Json& attributes);
    // The record, or null when a device fact is missing (`failure` then says why).
    orv::Json packEventDictWithEventCode(const std::string& eventCode, const orv::Json& attributes,
                                         std::string* failure = nullptr);
    void ready2SendEventDict(const orv::Json& eventDict);
    // Keeps the batch (an array of records) in the pending list at once, then queues its
    // upload; nothing for an empty batch. The completion runs on the sending queue.
    void sendEventDictArrayInBackground(const orv::Json& eventDictArray, SendCompletion completion);

    // The pending list (a copy), loaded from the user defaults on first use. Any thread.
    orv::Json localEventDictArray();
    // Pending-list changes. Any thread.
    void addEventDictArray2Local(const orv::Json& eventDictArray);
    void removeEventDictArrayFromLocal(const orv::Json& eventDictArray);
    void clearLocalEventDictArray();
    void saveSentDeviceInfoAttrDict(const orv::Json& attributes);
    void saveSentDeviceToken(const std::string& deviceToken);

    void setUserIdOnCollector(const std::optional<std::string>& userId);
    std::string userId();

    void beginLogPageViewOnCollector(const std::string& pageName);
    void endLogPageViewOnCollector(const std::string& pageName);

    void eventDeviceInfoIfChanged();
    void eventDeviceTokenIfChangedOnCollector(std::span<const uint8_t> deviceToken);
    void eventGPSWithLocation(const orv::AnalyticsLocation& location);
    void startUpdatingGPS();
    // The location manager's delegate calls.
    void locationManagerDidUpdateLocations(const std::vector<orv::AnalyticsLocation>& locations);
    void locationManagerDidFailWithError(const orv::ErrorPtr& error);

    void applicationWillResignActive();
    void applicationDidBecomeActive();

    std::string base64(std::string_view text) const;
    std::string md5Digest(std::string_view text) const;
    std::string getSigningWithString(std::string_view text, std::string_view serviceAPIKey) const;
    std::string getUTCFormateDate(double date) const;

    // Device facts ("" when the platform has none).
    std::string channel_code() const;
    std::string time_zone() const;
    std::string country_code() const;
    std::string language_code() const;
    std::string app_code() const;
    std::string app_ver() const;
    std::string sys_ver() const;
    std::string device_model() const;
    std::string idfv() const;
    std::string idfa() const;
    std::string open_udid() const;
    std::string device_token() const;
    std::string machine() const;
    std::string mac() const;

    int32_t reportPolicy() const { return reportPolicy_; }
    const std::string& appKeyUmeng() const { return appKeyUmeng_; }
    const std::string& appKeyTalkingData() const { return appKeyTalkingData_; }
    bool needResetLaunchGuid() const { return needResetLaunchGuid_; }
    bool alreadySentGPS() const { return alreadySentGPS_; }
    bool isMonitoringLocation() const { return monitoringLocation_; }
    const std::string& launch_guid() const { return launch_guid_; }
    std::optional<double> launch_time() const { return launch_time_; }
    // Open page views, newest first: their names.
    std::vector<std::string> pageViewingNames() const;

private:
    struct PageView {
        std::string page_name;
        double start_time = 0;
    };

    void startNewVisit();
    void sendLeftovers();
    // Queues the records kept up to change `upTo` not under way already, as one batch.
    void sendKeptUpTo(int64_t upTo);
    static void recordEventFromEntryPoint(const std::shared_ptr<KSVClick>& click,
                                          const std::string& eventCode, const orv::Json& attributes);
    // Records "ksvclick_error" for an event the entry point could not take, without mirroring.
    static void recordEntryPointFailure(const std::shared_ptr<KSVClick>& click,
                                        const std::string& eventCode, const std::string& failure);

    std::unique_ptr<KSVClickPendingList> pending_;
    std::unique_ptr<KSVClickUploader> uploader_;
    bool needResetLaunchGuid_ = false;
    bool alreadySentGPS_ = false;
    std::string appKeyUmeng_, appKeyTalkingData_;
    int32_t reportPolicy_ = 0;
    bool monitoringLocation_ = false;
    std::optional<double> launch_time_;
    std::string launch_guid_;
    std::string channel_code_;
    std::optional<std::string> uid_;
    std::vector<PageView> arrayPageViewing_;
    std::vector<std::string> arrayPageViewNameWillResume_;
};

}  // namespace orv::sdk
