/*
 * Collects usage events, keeps them in a pending list and uploads them, mirroring some of them to
 * two outside analytics kits. The class operations work on one shared collector, which exists only
 * after startWithReportPolicy; they feed the kits first and then the collector. There an event is
 * packed with the device facts and the visit's GUID, checked for size, and then sent or kept
 * according to the report policy. A record leaves the pending list when its upload succeeds, so a
 * failed one is tried again at a later start. Resigning and becoming active close and reopen the
 * visit and the page timings.
 */
#include "sdk/click/KSVClick.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DeviceIdentifier.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/Uuid.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/click/KSVClickPendingList.h"
#include "sdk/click/KSVClickUploader.h"
#include "sdk/service/KSVSdkEnvironment.h"

namespace orv::sdk {

namespace {

using orv::Json;

constexpr const char* kLogTag = "KSVClick";

// Atomic because messages are logged from the sending queue as well as from the callers' threads,
// while setLogEnabled may change the flag at any moment.
std::atomic<bool> gLogEnabled{false};

struct LocationServices {
    KSVClickLocationAuthorization authorization = KSVClickLocationAuthorization::NotDetermined;
    bool enabled = false;
    bool significantChangeAvailable = false;
};
// Guards gLocation, which setLocationServices replaces as a whole and startUpdatingGPS copies as a
// whole, so that a start never mixes two reports.
std::mutex gLocationMutex;
LocationServices gLocation;

// Guards gInstance. It is not recursive, so code that holds it must not call sharedInstance,
// umengEnabled or talkingDataEnabled, each of which locks it.
std::mutex gInstanceMutex;
std::shared_ptr<KSVClick> gInstance;

void clickLog(const std::string& message) { KSVClick::log(message); }

// Times and measures travel as text with six decimals: 1.5 becomes "1.500000". snprintf bounds the
// write, so an extreme value is cut short rather than overrunning the buffer.
std::string secondsText(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", seconds);
    return buffer;
}

// One line without spaces. Invalid UTF-8 in a text is replaced by the substitution character; the
// default handler would throw, and one bad attribute would then stop the event.
std::string compactJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Gives an empty code for a record of another shape. The checks come first because indexing a
// const object by a key it lacks is undefined.
std::string eventCodeOf(const Json& record) {
    if (!record.is_object() || !record.contains("basic")) return {};
    const Json& basic = record["basic"];
    return basic.is_object() && basic.contains("event_code") && basic["event_code"].is_string()
               ? basic["event_code"].get<std::string>()
               : std::string();
}

// The outcome of a batch the pending list keeps already: on success its records leave the list.
KSVClickUploader::Finished keptBatchFinished(std::shared_ptr<KSVClick> self, KSVClick::SendCompletion completion) {
    // The closure owns the collector, so it outlives an upload that is still under way.
    return [self = std::move(self), completion = std::move(completion)](const KSVClickUploader::Outcome& outcome,
                                                                         const Json& batch) {
        if (outcome.success) {
            // Only success changes stored state: the records leave the list, and a sent "device"
            // or "device_token" record becomes the value later ones are compared with. After a
            // failure both stay as they were, so the records can go again and the next comparison
            // still sees a change.
            self->removeEventDictArrayFromLocal(batch);
            for (const Json& record : batch) {
                const std::string code = eventCodeOf(record);
                if (code == "device" && record["attr"].is_object())
                    self->saveSentDeviceInfoAttrDict(record["attr"]);
                else if (code == "device_token" && record["attr"].is_object() &&
                         record["attr"].contains("device_token") && record["attr"]["device_token"].is_string())
                    self->saveSentDeviceToken(record["attr"]["device_token"].get<std::string>());
            }
            clickLog("[success]发送到服务端:" + compactJson(batch));
        } else {
            clickLog("[failed]发送到服务端[" + outcome.error->description() + "]:" + compactJson(batch));
        }
        if (completion) completion(outcome.success, outcome.error);
    };
}

// The attributes for the outside kits: texts as they are, other values as their JSON text.
orv::AnalyticsAttributes kitAttributes(const Json& attributes) {
    // The kits take text values only: "a" stays a without quotes, 3 becomes "3" and a nested
    // object becomes its JSON. Anything but an object gives an empty list.
    orv::AnalyticsAttributes out;
    if (!attributes.is_object()) return out;
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        out.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : compactJson(*it));
    return out;
}

std::string hexText(std::span<const uint8_t> bytes) { return orv::hexText(bytes.data(), bytes.size()); }

// A key that was never stored and one holding an empty text look the same to the callers, which
// read both as nothing sent or set yet.
std::string storedText(const char* key) {
    return orv::UserDefaults::standardUserDefaults().stringForKey(key).value_or("");
}

struct UnameFacts {
    std::string machine, release;
};
// Asked of the system once and kept for the process. If uname fails both texts stay empty, and an
// event that has no other source for its model or system version is then refused by
// packEventDictWithEventCode.
const UnameFacts& unameFacts() {
    static const UnameFacts facts = [] {
        UnameFacts f;
        struct utsname names {};
        if (uname(&names) == 0) {
            f.machine = names.machine;
            f.release = names.release;
        }
        return f;
    }();
    return facts;
}

}  // namespace

// ---- class operations ---------------------------------------------------------------------------

void KSVClick::startWithReportPolicy(int32_t reportPolicy,
                                     const std::optional<std::string>& channelCode,
                                     const std::optional<std::string>& umengAppKey,
                                     const std::optional<std::string>& talkingDataAppKey) {
    const std::string channel = channelCode.value_or("");
    const std::string umeng = umengAppKey.value_or("");
    const std::string talkingData = talkingDataAppKey.value_or("");
    // The kit has its own policy numbers: 0 is passed on as 6 and 1 as 1. Under any other policy
    // this kit is not started, though its key is still stored below.
    if (!umeng.empty() && (reportPolicy == 0 || reportPolicy == 1))
        orv::UMengClient::shared()->startWithAppkey(umeng, reportPolicy == 0 ? 6 : 1, channel);
    if (!talkingData.empty()) orv::TalkingDataClient::shared()->sessionStarted(talkingData, channel);

    std::shared_ptr<KSVClick> click;
    {
        // A second start reuses the collector and its observers. Adding the observers again would
        // record the "launch" event twice each time the application resigns.
        std::lock_guard lock(gInstanceMutex);
        if (!gInstance) {
            gInstance = std::make_shared<KSVClick>();
            auto& center = orv::NotificationCenter::defaultCenter();
            // The observers hold the collector weakly, so that the notification center does not
            // keep it alive.
            std::weak_ptr<KSVClick> weak = gInstance;
            center.addObserver(orv::WeakReference(gInstance), kKSVClickWillResignActiveNotification,
                               [weak](const orv::Notification&) {
                                   if (auto c = weak.lock()) c->applicationWillResignActive();
                               });
            center.addObserver(orv::WeakReference(gInstance), kKSVClickDidBecomeActiveNotification,
                               [weak](const orv::Notification&) {
                                   if (auto c = weak.lock()) c->applicationDidBecomeActive();
                               });
        }
        click = gInstance;
    }
    // Set before the instance start, because startUpdatingGPS reads the Umeng key. A later start
    // replaces both keys, and an empty one turns that kit's mirroring off.
    click->appKeyUmeng_ = umeng;
    click->appKeyTalkingData_ = talkingData;
    click->startWithReportPolicy(reportPolicy, channel);
}

std::shared_ptr<KSVClick> KSVClick::sharedInstance() {
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) clickLog("未启动事件记录系统");
    // Null before the first start; each caller checks for it and drops its work.
    return gInstance;
}

void KSVClick::event(const std::string& eventCode, const AttributesBlock& publicAttributesBlock,
                     const AttributesBlock& privateAttributesBlock) {
    // Both blocks run even when no collector exists, so their side effects do not depend on
    // whether the collection was started.
    Json publicAttributes = publicAttributesBlock ? publicAttributesBlock() : Json();
    Json privateAttributes = privateAttributesBlock ? privateAttributesBlock() : Json();
    auto click = sharedInstance();
    if (!click) return;

    const bool hasPublic = publicAttributes.is_object() && !publicAttributes.empty();
    // Each outside service must be on: an event that cannot be mirrored to one ends here and
    // leaves one error record on the collector in its place (a mirror that already ran stays).
    if (!umengEnabled()) {
        recordEntryPointFailure(click, eventCode, "未开启友盟同步记录事件");
        return;
    }
    if (hasPublic)
        orv::UMengClient::shared()->event(eventCode, kitAttributes(publicAttributes));
    else
        orv::UMengClient::shared()->event(eventCode);
    if (!talkingDataEnabled()) {
        recordEntryPointFailure(click, eventCode, "未开启TalkingData同步记录事件");
        return;
    }
    if (hasPublic)
        orv::TalkingDataClient::shared()->trackEvent(eventCode, std::nullopt,
                                                     kitAttributes(publicAttributes));
    else
        orv::TalkingDataClient::shared()->trackEvent(eventCode);

    Json attributes = publicAttributes.is_object() ? publicAttributes : Json::object();
    // Private attributes reach the collector alone, since the kits were already fed from the
    // public ones. Under a shared key the private value wins: public {"a": 1} with private {"a":
    // 2} is recorded as 2.
    if (privateAttributes.is_object())
        for (auto it = privateAttributes.begin(); it != privateAttributes.end(); ++it)
            attributes[it.key()] = *it;
    recordEventFromEntryPoint(click, eventCode, attributes);
}

// The event code is lower-cased here and not in the instance's event(), whose callers pass codes
// already in lower case. When packing fails, an error record with the code as the caller wrote it
// takes the event's place.
void KSVClick::recordEventFromEntryPoint(const std::shared_ptr<KSVClick>& click,
                                         const std::string& eventCode, const Json& attributes) {
    std::string failure;
    Json record = click->packEventDictWithEventCode(orv::asciiLowercase(eventCode), attributes, &failure);
    if (!record.is_null()) {
        click->ready2SendEventDict(record);
        return;
    }
    clickLog("获取基本信息异常:" + failure);
    recordEntryPointFailure(click, eventCode, failure);
}

// Packs the error record directly rather than through recordEventFromEntryPoint, so that a failure
// here cannot lead to another error record. If a required device fact is missing, this record
// cannot be packed either and only the log tells of it.
void KSVClick::recordEntryPointFailure(const std::shared_ptr<KSVClick>& click,
                                       const std::string& eventCode, const std::string& failure) {
    Json errorAttributes = {{"error_event_code", eventCode}, {"error_details", failure}};
    Json errorRecord = click->packEventDictWithEventCode("ksvclick_error", errorAttributes);
    if (!errorRecord.is_null()) click->ready2SendEventDict(errorRecord);
}

// Unlike event(), each receiver is served on its own: a kit that is off does not keep the page
// from the other kit or from the collector.
void KSVClick::beginLogPageView(const std::string& pageName) {
    if (umengEnabled()) orv::UMengClient::shared()->beginLogPageView(pageName);
    if (talkingDataEnabled()) orv::TalkingDataClient::shared()->trackPageBegin(pageName);
    if (auto click = sharedInstance()) click->beginLogPageViewOnCollector(pageName);
}

void KSVClick::endLogPageView(const std::string& pageName) {
    if (umengEnabled()) orv::UMengClient::shared()->endLogPageView(pageName);
    if (talkingDataEnabled()) orv::TalkingDataClient::shared()->trackPageEnd(pageName);
    if (auto click = sharedInstance()) click->endLogPageViewOnCollector(pageName);
}

void KSVClick::setUserId(const std::optional<std::string>& userId) {
    if (auto click = sharedInstance()) click->setUserIdOnCollector(userId);
}

void KSVClick::eventDeviceTokenIfChanged(std::span<const uint8_t> deviceToken) {
    if (deviceToken.empty()) {
        clickLog("deviceTokenData为nil，无法发送");
        return;
    }
    const std::string token = hexText(deviceToken);
    clickLog("deviceToken:" + token);
    // The stored token changes only after a successful upload, so until then each call with the
    // same new token reports it to the kit again, and the collector makes another record.
    const std::string stored = storedText(kKSVClickDeviceTokenKey);
    if (umengEnabled() && token != stored)
        orv::UMengClient::shared()->event("device_token", std::string(stored.empty() ? "首次" : "更新"));
    if (auto click = sharedInstance()) click->eventDeviceTokenIfChangedOnCollector(deviceToken);
}

void KSVClick::setLogEnabled(bool on) {
    gLogEnabled = on;
    orv::UMengClient::shared()->setLogEnabled(on);
    orv::TalkingDataClient::shared()->setLogEnabled(on);
}

bool KSVClick::logEnabled() { return gLogEnabled.load(); }

void KSVClick::log(const std::string& message) {
    if (gLogEnabled.load()) orv::logInfo(kLogTag, "[KSVClick]:" + message);
}

// Needs a started collector as well as a key, so it is false before the first start.
bool KSVClick::umengEnabled() {
    std::lock_guard lock(gInstanceMutex);
    return gInstance && !gInstance->appKeyUmeng_.empty();
}

bool KSVClick::talkingDataEnabled() {
    std::lock_guard lock(gInstanceMutex);
    return gInstance && !gInstance->appKeyTalkingData_.empty();
}

// The usual 36 characters less the four dashes: 32 hexadecimal digits.
std::string KSVClick::GetUUID() {
    std::string text = orv::uuidString();
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

// Text that cannot be parsed gives a null value, not an exception, so callers test the result with
// is_null().
Json KSVClick::parseJsonData(std::string_view bytes) {
    std::shared_ptr<Json> parsed = orv::parseJsonContainer(bytes);
    return parsed ? std::move(*parsed) : Json();
}

Json KSVClick::parseJsonString(std::string_view text) { return parseJsonData(text); }

std::optional<std::string> KSVClick::dataEncodingJsonObject(const Json& object) {
    // A null value has no encoding, whereas an empty object does: {} gives "{}".
    if (object.is_null()) return std::nullopt;
    return compactJson(object);
}

std::optional<std::string> KSVClick::stringEncodingJsonObject(const Json& object) {
    return dataEncodingJsonObject(object);
}

std::string KSVClick::encodeData(std::span<const uint8_t> bytes) {
    return baseEncode(bytes.data(), bytes.size(), nullptr, true);
}

// Base64 with an optional alphabet, which must hold 64 characters because each six-bit value from
// 0 to 63 indexes it. A null source gives an empty text whatever the length.
std::string KSVClick::baseEncode(const void* src, size_t length, const char* charset, bool padded) {
    static const char* standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* alphabet = charset ? charset : standard;
    const auto* in = static_cast<const uint8_t*>(src);
    std::string out;
    if (!in) return out;
    // The exact padded length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form one 24-bit number that is read out six bits at a time from the top:
        // "Man" becomes "TWFu".
        uint32_t n = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(n >> shift) & 63]);
    }
    const size_t rest = length - i;
    // One or two bytes are left over, and the missing low bits count as zero. "M" gives the
    // indexes 19 and 16, so "TQ" and then "==" when padded; "Ma" gives "TWE" and then "=".
    if (rest > 0) {
        uint32_t n = uint32_t(in[i]) << 16;
        if (rest == 2) n |= uint32_t(in[i + 1]) << 8;
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        if (rest == 2) out.push_back(alphabet[(n >> 6) & 63]);
        if (padded) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

void KSVClick::setLocationServices(KSVClickLocationAuthorization authorization, bool enabled,
                                   bool significantChangeMonitoringAvailable) {
    std::lock_guard lock(gLocationMutex);
    // Takes effect at the next start, since startUpdatingGPS is where the state is read. Until
    // this is called, a start sees an undetermined authorization.
    gLocation = {authorization, enabled, significantChangeMonitoringAvailable};
}

// ---- instance: start and visits -----------------------------------------------------------------

KSVClick::KSVClick()
    : pending_(std::make_unique<KSVClickPendingList>(kKSVClickPendingListKey, kKSVClickPendingLimit)),
      uploader_(std::make_unique<KSVClickUploader>("KSVClick.sending")) {}

KSVClick::~KSVClick() { orv::NotificationCenter::defaultCenter().removeObserver(this); }

void KSVClick::startWithReportPolicy(int32_t reportPolicy, const std::string& channelCode) {
    // The order matters. The policy and the channel go into each record or its handling, so they
    // are set first. The leftovers are marked off before this start adds records of its own, and
    // the visit needs its GUID before the device event carries it.
    reportPolicy_ = reportPolicy;
    channel_code_ = channelCode;
    sendLeftovers();
    startNewVisit();
    eventDeviceInfoIfChanged();
    startUpdatingGPS();
}

void KSVClick::sendLeftovers() {
    // The leftovers go in one batch: the records kept when this start came (those of the last
    // run, and of an earlier start in this process). The batch is queued once the launch has
    // settled (kLaunchSettleSeconds) and collected on the sending queue when its turn comes, so
    // that the last run's list is read there, and sent, off the launch's path. Records whose
    // own upload is still queued (a second start in one process) are left to it, so that
    // nothing is sent twice. A failed batch stays pending for the next start: dropping it would
    // lose every event recorded while the collector was out of reach. The batch is the pending
    // list's own records: queued as they are, without adding them to the list again.
    const int64_t upTo = pending_->lastChange();
    // Weak while waiting, so a collector released before the delay ends is simply not sent for;
    // once the batch is queued, sendKeptUpTo holds it strongly.
    std::weak_ptr<KSVClick> weak = std::static_pointer_cast<KSVClick>(shared_from_this());
    orv::RunLoop::main().postDelayed(KSVClickPendingList::kLaunchSettleSeconds, [weak, upTo] {
        if (auto self = weak.lock()) self->sendKeptUpTo(upTo);
    });
}

void KSVClick::sendKeptUpTo(int64_t upTo) {
    auto self = std::static_pointer_cast<KSVClick>(shared_from_this());
    uploader_->uploadCollected(
        [self, upTo] {
            // The GUIDs of records already waiting for upload. With A, B and C in the list and B
            // still queued, the batch is A and C.
            std::set<std::string> underWay;
            for (const Json& record : self->uploader_->queuedRecords())
                underWay.insert(KSVClickPendingList::guidOf(record));
            Json collected = Json::array();
            for (Json& record : self->pending_->recordsUpTo(upTo))
                if (!underWay.count(KSVClickPendingList::guidOf(record))) collected.push_back(std::move(record));
            clickLog(collected.empty() ? "无上次启动遗留事件，无需发送" : "发送上次启动遗留的事件");
            return collected;
        },
        keptBatchFinished(self, [](bool success, const orv::ErrorPtr&) {
            clickLog(success ? "上次启动遗留的事件发送成功" : "上次启动遗留的事件发送失败");
        }));
}

void KSVClick::startNewVisit() {
    // A visit is this pair: records carry the GUID, and the "launch" event reports the time
    // elapsed since launch_time_.
    launch_guid_ = GetUUID();
    launch_time_ = orv::Clock::now();
}

void KSVClick::applicationWillResignActive() {
    // The "launch" record is made here, at the end of the visit, because its duration is known
    // only now. It still carries the GUID of the visit that is ending.
    if (launch_time_) {
        clickLog("发送本次启动使用时长");
        const double now = orv::Clock::now();
        event("launch", Json{{"duration", secondsText(now - *launch_time_)},
                             {"launch_time", secondsText(*launch_time_)}});
    }
    if (!arrayPageViewing_.empty()) {
        clickLog("发送当前正在记录的页面时长统计");
        // The names are copied first because ending a page erases it from arrayPageViewing_, which
        // must not change while it is being walked.
        std::vector<std::string> names;
        for (const auto& view : arrayPageViewing_) names.push_back(view.page_name);
        for (const auto& name : names) endLogPageViewOnCollector(name);
        clickLog("记录下来哪些页面，留待切换回应用时，重新开始计时");
        // Reached only when pages were open, so a second resign without a return between them
        // leaves the remembered names in place.
        arrayPageViewNameWillResume_ = std::move(names);
    }
    // The new GUID waits until the application is active again, so events recorded in between
    // still belong to the old visit.
    needResetLaunchGuid_ = true;
}

void KSVClick::applicationDidBecomeActive() {
    // The first activation after launch finds the flag unset and keeps the visit that the start
    // opened.
    if (needResetLaunchGuid_) {
        clickLog("重置本次启动时的GUID");
        startNewVisit();
    }
    if (!arrayPageViewNameWillResume_.empty()) {
        clickLog("恢复页面时长统计");
        auto names = std::move(arrayPageViewNameWillResume_);
        arrayPageViewNameWillResume_.clear();
        // The pages start again from the present moment, so time spent in the background counts
        // toward no page's duration.
        for (const auto& name : names) beginLogPageViewOnCollector(name);
    }
}

// ---- records ----------------------------------------------------------------------------------------

void KSVClick::event(const std::string& eventCode, const Json& attributes) {
    // Events the collector makes itself are only logged when they cannot be packed; the
    // "ksvclick_error" record belongs to the entry points.
    std::string failure;
    Json record = packEventDictWithEventCode(eventCode, attributes, &failure);
    if (record.is_null()) {
        clickLog("获取基本信息异常:" + failure);
        return;
    }
    ready2SendEventDict(record);
}

// Builds the record {"basic", "attr"}: the first part holds device, visit and event facts, the
// second the caller's attributes. It returns null, with the reason in failure when one is asked
// for, if any of the eight required facts is empty. The channel, the advertising and vendor
// identifiers and the push token may be empty and are sent as they are.
Json KSVClick::packEventDictWithEventCode(const std::string& eventCode, const Json& attributes,
                                          std::string* failure) {
    const std::string timeZone = time_zone(), country = country_code(),
                      language = language_code(), appCode = app_code(), appVer = app_ver(),
                      sysVer = sys_ver(), model = machine(), openUdid = open_udid();
    for (const std::string* fact :
         {&timeZone, &country, &language, &appCode, &appVer, &sysVer, &model, &openUdid}) {
        if (fact->empty()) {
            if (failure) *failure = "未取到或空字符串";
            return Json();
        }
    }
    // The vendor identifier is required only on a system that offers one; this one does not.

    Json basic = Json::object();
    basic["device_type"] = "ios";
    basic["app_code"] = appCode;
    basic["channel_code"] = channel_code();
    basic["app_ver"] = appVer;
    basic["sdk_ver"] = kKSVClickSdkVersion;
    // Shared by the records of one visit, whereas event_guid below is made anew for each record.
    basic["launch_guid"] = launch_guid_;
    basic["open_udid"] = openUdid;
    basic["idfa"] = idfa();
    basic["idfv"] = idfv();
    basic["event_code"] = eventCode;
    basic["event_guid"] = GetUUID();
    basic["event_time"] = secondsText(orv::Clock::now());
    // Left out altogether when no user is set, instead of being sent as an empty text.
    const std::string uid = userId();
    if (!uid.empty()) basic["uid"] = uid;
    basic["device_token"] = device_token();

    Json attr = Json::object();
    // Keys are lower-cased, so two that differ only in case collapse into one and the later in
    // iteration order wins. The stored device facts keep matching because their keys are in lower
    // case from the start.
    if (attributes.is_object())
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            attr[orv::asciiLowercase(it.key())] = *it;
    // The attribute part is never empty: an event without attributes carries this one placeholder
    // pair.
    if (attr.empty()) attr = Json{{"default", "default"}};
    return Json{{"basic", std::move(basic)}, {"attr", std::move(attr)}};
}

void KSVClick::ready2SendEventDict(const Json& eventDict) {
    // Counts the bytes of the compact text, not its characters, so a Chinese character usually
    // weighs three.
    const size_t length = compactJson(eventDict).size();
    // No event the application makes comes near this; one that does would cost every later
    // launch its replay and the collector its upload.
    if (length > KSVClickPendingList::kMaxRecordBytes) {
        orv::logWarning("KSVClick", "a usage event of " + std::to_string(length) +
                                        " bytes is more than an event may be: not recorded");
        return;
    }
    // Policy 0 keeps the record and queues its upload at once. Policy 1 only keeps it, and the
    // next start sends it among the leftovers. Under any other number the record is logged about
    // and dropped.
    if (reportPolicy_ == 0) {
        clickLog("根据发送策略，立即发送[" + std::to_string(length) + "][4]");
        sendEventDictArrayInBackground(Json::array({eventDict}), nullptr);
    } else if (reportPolicy_ == 1) {
        clickLog("根据发送策略，下次发送[" + std::to_string(length) + "]");
        addEventDictArray2Local(Json::array({eventDict}));
    } else {
        clickLog("未知的发送策略:" + std::to_string(reportPolicy_));
    }
}

// ---- upload ---------------------------------------------------------------------------------------

void KSVClick::sendEventDictArrayInBackground(const Json& eventDictArray, SendCompletion completion) {
    // Returns without calling the completion when there is nothing to send, so a caller must not
    // wait for it in that case.
    if (!eventDictArray.is_array() || eventDictArray.empty()) return;
    // Kept before the upload is even queued: behind a slow upload a record may wait long, and
    // a quit or a kill meanwhile must not lose it.
    addEventDictArray2Local(eventDictArray);
    uploader_->upload(eventDictArray,
                      keptBatchFinished(std::static_pointer_cast<KSVClick>(shared_from_this()), std::move(completion)));
}

// ---- pending list -----------------------------------------------------------------------------

Json KSVClick::localEventDictArray() { return pending_->records(); }

void KSVClick::addEventDictArray2Local(const Json& eventDictArray) { pending_->add(eventDictArray); }

void KSVClick::removeEventDictArrayFromLocal(const Json& eventDictArray) { pending_->remove(eventDictArray); }

void KSVClick::clearLocalEventDictArray() { pending_->clear(); }

void KSVClick::saveSentDeviceInfoAttrDict(const Json& attributes) {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    // Called once the upload has succeeded. The stored attributes include "first", which
    // eventDeviceInfoIfChanged therefore passes over when it compares.
    defaults.setObject(attributes, kKSVClickDeviceInfoKey);
    defaults.synchronize();
}

void KSVClick::saveSentDeviceToken(const std::string& deviceToken) {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setString(deviceToken, kKSVClickDeviceTokenKey);
    defaults.synchronize();
}

// ---- user ---------------------------------------------------------------------------------------

void KSVClick::setUserIdOnCollector(const std::optional<std::string>& userId) {
    // No value is stored as an empty text, which replaces the earlier user both in memory and in
    // the defaults; later records then carry no "uid".
    uid_ = userId.value_or("");
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setString(*uid_, kKSVClickUserIdKey);
    defaults.synchronize();
}

std::string KSVClick::userId() {
    // uid_ stays unset until setUserIdOnCollector runs in this process, and until then the user
    // stored by an earlier run applies. Once set, even an empty text wins over the stored one.
    if (uid_) return *uid_;
    return storedText(kKSVClickUserIdKey);
}

// ---- page views -----------------------------------------------------------------------------------

void KSVClick::beginLogPageViewOnCollector(const std::string& pageName) {
    // Newest first, so that ending a name finds its latest opening. If "A" is opened at 10 and
    // again at 20, an end at 25 gives a duration of 5 and leaves the one opened at 10 running.
    arrayPageViewing_.insert(arrayPageViewing_.begin(), PageView{pageName, orv::Clock::now()});
}

void KSVClick::endLogPageViewOnCollector(const std::string& pageName) {
    auto it = std::find_if(arrayPageViewing_.begin(), arrayPageViewing_.end(),
                           [&](const PageView& view) { return view.page_name == pageName; });
    if (it == arrayPageViewing_.end()) {
        clickLog("未找到页面信息[" + pageName + "],请确认在调用endLogPageView前已调用beginLogPageView方法");
        return;
    }
    // Copied before the erase, which invalidates the iterator.
    const double start = it->start_time;
    arrayPageViewing_.erase(it);
    const double now = orv::Clock::now();
    event("page", Json{{"start", secondsText(now)},
                       {"name", pageName},
                       {"duration", secondsText(now - start)}});
}

std::vector<std::string> KSVClick::pageViewingNames() const {
    std::vector<std::string> names;
    for (const auto& view : arrayPageViewing_) names.push_back(view.page_name);
    return names;
}

// ---- the collector's own events -----------------------------------------------------------------

void KSVClick::eventDeviceInfoIfChanged() {
    // The full set is sent when anything changed, not just the difference, because the sent
    // attributes become the whole basis of the next comparison.
    Json facts = Json::object();
    facts["time_zone"] = time_zone();
    facts["country_code"] = country_code();
    facts["language_code"] = language_code();
    facts["sys_ver"] = sys_ver();
    facts["device_model"] = device_model();
    facts["identifier_for_vendor"] = idfv();
    facts["adid"] = idfa();
    facts["mac"] = mac();

    auto stored = orv::UserDefaults::standardUserDefaults().dictionaryForKey(kKSVClickDeviceInfoKey);
    // Nothing is stored until a "device" upload succeeds, so after a failed one the next start
    // sends the facts as the first again.
    if (!stored) {
        clickLog("第一次发送设备信息");
        facts["first"] = "1";
    } else {
        bool changed = false;
        // Walks the stored facts, so a key that is stored but no longer collected counts as a
        // change. "first" is skipped because it describes the earlier record and not the device;
        // the current facts do not hold it yet.
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            if (it.key() == "first") continue;
            auto now = facts.find(it.key());
            if (now == facts.end() || *now != *it) {
                changed = true;
                break;
            }
        }
        if (!changed) {
            clickLog("设备信息未发生变化，无需发送");
            return;
        }
        clickLog("设备信息变更，重新发送");
        facts["first"] = "0";
    }
    event("device", facts);
}

void KSVClick::eventDeviceTokenIfChangedOnCollector(std::span<const uint8_t> deviceToken) {
    if (deviceToken.empty()) return;
    const std::string token = hexText(deviceToken);
    const std::string stored = storedText(kKSVClickDeviceTokenKey);
    if (token == stored) {
        clickLog("deviceToken未发生变化，无需再发送");
        return;
    }
    clickLog(stored.empty() ? "deviceToken首次发送" : "deviceToken发生变化");
    // "first" is "1" when no token has been uploaded successfully before and "0" when this one
    // replaces another.
    event("device_token", Json{{"device_token", token}, {"first", stored.empty() ? "1" : "0"}});
}

void KSVClick::eventGPSWithLocation(const orv::AnalyticsLocation& l) {
    event("gps", Json{{"latitude", secondsText(l.latitude)},
                      {"longitude", secondsText(l.longitude)},
                      {"altitude", secondsText(l.altitude)},
                      {"horizontal_accuracy", secondsText(l.horizontalAccuracy)},
                      {"vertical_accuracy", secondsText(l.verticalAccuracy)},
                      {"course", secondsText(l.course)},
                      {"speed", secondsText(l.speed)}});
}

void KSVClick::startUpdatingGPS() {
    LocationServices services;
    {
        // Copied under the lock and used after it is released, so the kit is not called while the
        // mutex is held.
        std::lock_guard lock(gLocationMutex);
        services = gLocation;
    }
    if (!appKeyUmeng_.empty()) {
        const char* label = nullptr;
        // Only a state in which the position cannot be had is reported here; an authorized one
        // leaves the label null and is reported when a position or a failure arrives.
        switch (services.authorization) {
            case KSVClickLocationAuthorization::Denied: label = "禁止"; break;
            case KSVClickLocationAuthorization::Restricted: label = "受限"; break;
            case KSVClickLocationAuthorization::NotDetermined: label = "待定"; break;
            case KSVClickLocationAuthorization::Authorized: break;
        }
        if (label) orv::UMengClient::shared()->event("gps", std::string(label));
    }
    // All three are needed: permission alone does not help while the services are off or
    // significant changes cannot be watched.
    if (services.authorization == KSVClickLocationAuthorization::Authorized && services.enabled &&
        services.significantChangeAvailable)
        monitoringLocation_ = true;
}

void KSVClick::locationManagerDidUpdateLocations(const std::vector<orv::AnalyticsLocation>& locations) {
    // One position per collector is enough. The flag also stays set after a failure, so a position
    // that arrives later is ignored, and an empty list does not use up the one chance.
    if (alreadySentGPS_ || locations.empty()) return;
    alreadySentGPS_ = true;
    if (!appKeyUmeng_.empty()) orv::UMengClient::shared()->event("gps", std::string("定位成功"));
    // Of several positions only the last in the list goes to the kits and into the "gps" record.
    const orv::AnalyticsLocation& last = locations.back();
    orv::UMengClient::shared()->setLocation(last);
    orv::TalkingDataClient::shared()->setLatitude(last.latitude, last.longitude);
    eventGPSWithLocation(last);
    monitoringLocation_ = false;
}

void KSVClick::locationManagerDidFailWithError(const orv::ErrorPtr&) {
    alreadySentGPS_ = true;
    if (!appKeyUmeng_.empty()) orv::UMengClient::shared()->event("gps", std::string("定位失败"));
    monitoringLocation_ = false;
}

// ---- helpers and device facts ---------------------------------------------------------------------

std::string KSVClick::base64(std::string_view text) const {
    return orv::base64Encode(text.data(), text.size());
}

std::string KSVClick::md5Digest(std::string_view text) const { return KSVClickUploader::md5Digest(text); }

std::string KSVClick::getSigningWithString(std::string_view text, std::string_view serviceAPIKey) const {
    return KSVClickUploader::signature(text, serviceAPIKey);
}

std::string KSVClick::getUTCFormateDate(double date) const {
    return orv::DateFormatter("yyyy-MM-dd HH:mm:ss", orv::TimeZone::utc()).stringFromDate(date);
}

std::string KSVClick::channel_code() const {
    // These two names, in any case of letters, are reported as an empty channel; any other channel
    // is sent as it was given.
    if (orv::caseInsensitiveEquals(channel_code_, "Apple Store") ||
        orv::caseInsensitiveEquals(channel_code_, "App Store"))
        return "";
    return channel_code_;
}

std::string KSVClick::time_zone() const {
    return orv::TimeZone::systemTimeZone().description(orv::Clock::now());
}

std::string KSVClick::country_code() const { return orv::Locale::currentLocale().countryCode(); }

std::string KSVClick::language_code() const {
    auto languages = orv::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages");
    if (languages && !languages->empty() && (*languages)[0].is_string())
        return (*languages)[0].get<std::string>();
    // This platform keeps no global "AppleLanguages": the device's language stands for it.
    return orv::Locale::currentLocale().languageCode();
}

std::string KSVClick::app_code() const { return orv::Bundle::mainBundle().bundleIdentifier(); }
std::string KSVClick::app_ver() const { return orv::Bundle::mainBundle().shortVersionString(); }

std::string KSVClick::sys_ver() const {
    auto version = KSVSdkEnvironment::sharedInstance()->systemVersion();
    // The environment's version comes first; without one the kernel release from uname stands in,
    // since an empty sys_ver would keep every event from being packed.
    return version && !version->empty() ? *version : unameFacts().release;
}

std::string KSVClick::device_model() const { return machine(); }
std::string KSVClick::idfv() const { return KSVSdkEnvironment::sharedInstance()->idfv(); }
std::string KSVClick::idfa() const { return KSVSdkEnvironment::sharedInstance()->idfa(); }

std::string KSVClick::open_udid() const {
    auto shared = KSVSdkEnvironment::sharedInstance()->openUDID();
    // The fallback matters because open_udid is a required fact, without which no event can be
    // packed.
    if (shared && !shared->empty()) return *shared;
    return orv::sharedDeviceIdentifier();
}

std::string KSVClick::device_token() const { return storedText(kKSVClickDeviceTokenKey); }

std::string KSVClick::machine() const {
    auto model = KSVSdkEnvironment::sharedInstance()->hardwareModel();
    // The same order as for the system version: the environment's model, else the machine name
    // from uname. device_model() returns this value too.
    return model && !model->empty() ? *model : unameFacts().machine;
}

std::string KSVClick::mac() const {
    // The events name the device by its primary interface's address ("en0"); here the first
    // interface with a link-level address that is not the loopback stands for it.
    if (if_nametoindex("en0") == 0 && if_nametoindex("lo") == 0) {
        std::printf("Error: if_nametoindex error\n");
        return "";
    }
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::printf("Error: sysctl, take 1\n");
        return "";
    }
    std::string found, en0;
    for (struct ifaddrs* a = list; a; a = a->ifa_next) {
        // An entry may have no address at all, so the null test must come before the family is
        // read. AF_PACKET entries are the ones that carry the link-level address, which the cast
        // below depends on.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
        // The format prints exactly six bytes, so link addresses of another length are passed
        // over.
        if (link->sll_halen != 6) continue;
        // Six pairs of digits and five colons make 17 characters, plus the terminating zero.
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", link->sll_addr[0],
                      link->sll_addr[1], link->sll_addr[2], link->sll_addr[3], link->sll_addr[4],
                      link->sll_addr[5]);
        // The walk goes on after the first match because "en0" is preferred wherever it stands in
        // the list; found keeps the first usable address as the fallback.
        if (std::string(a->ifa_name) == "en0") en0 = text;
        if (found.empty()) found = text;
    }
    // The texts have been copied out by now, so nothing refers to the list when it is freed.
    freeifaddrs(list);
    if (!en0.empty()) return en0;
    if (found.empty()) std::printf("Error: sysctl, take 2\n");
    return found;
}

}  // namespace orv::sdk
