/*
 * Keeps the service's messages and their read marks in memory and in two property list files,
 * pulls new messages, and acts on push payloads. Both stores are loaded on first access through
 * arrayMessage() and isReadMessages(). A pull runs from requestMessageMoreListCompletion() into
 * handlePulledList(), which marks, merges, sorts, trims and saves before the completion runs;
 * observers are then told that the unread count may have changed. A push enters at
 * processRemoteNotificationWithCommand() and reaches processMessageWithCommandInside() either
 * directly or through the answer of an alert.
 */
#include "sdk/message/KSVMessageCenter.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UrlText.h"
#include "platform/foundation/Value.h"
#include "sdk/click/KSVClick.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/message/KSVApplicationPlatform.h"
#include "sdk/message/MSMessage.h"
#include "sdk/message/ShareJump.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVServiceUtils.h"
#include "sdk/utils/ConcreteKV.h"
#include "sdk/utils/DictionaryExtending.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

namespace {

constexpr const char* kMessageTag = "KSVSDK";
constexpr const char* kAppScheme = "orvianta";

// Property lists cannot hold null; a service value of null is as good as missing.
orv::Json withoutNulls(const orv::Json& value) {
    // Works at every depth: {"a": null, "b": [1, null]} becomes {"b": [1]}. In arrays the later
    // elements move up, so positions may change.
    if (value.is_object()) {
        orv::Json out = orv::Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!it.value().is_null()) out[it.key()] = withoutNulls(it.value());
        return out;
    }
    if (value.is_array()) {
        orv::Json out = orv::Json::array();
        for (const auto& element : value)
            if (!element.is_null()) out.push_back(withoutNulls(element));
        return out;
    }
    // A null passed in at the top comes back as null; only nulls inside a container are removed.
    return value;
}

// Expects `scheme` in lower case, because only the bundle's entries are lowered before the
// comparison. Malformed entries of the bundle's list are skipped rather than ending the search.
bool isOwnScheme(const std::string& scheme) {
    if (scheme == kAppScheme) return true;
    orv::Json types =
        orv::Bundle::mainBundle().objectForInfoDictionaryKey(orv::info_keys::kURLTypes);
    if (!types.is_array()) return false;
    for (const auto& type : types) {
        if (!type.is_object() || !type.contains("CFBundleURLSchemes")) continue;
        const auto& schemes = type["CFBundleURLSchemes"];
        if (!schemes.is_array()) continue;
        for (const auto& s : schemes)
            if (s.is_string() && orv::asciiLowercase(s.get<std::string>()) == scheme) return true;
    }
    return false;
}

// The platform may empty the temporary folder at any time, the folder itself included.
[[nodiscard]] orv::ErrorPtr writePlist(const std::string& path, const orv::Json& value) {
    if (auto error = orv::makeDirectories(orv::Sandbox::temporaryDirectory())) return error;
    return orv::PropertyList::writeJsonFile(path, value);
}

// Only builds the request. The caller sets its callback, if it wants one, and then adds the
// request to the engine.
std::shared_ptr<KSVHttpRequest> postRequest(const char* api, orv::Json params) {
    auto request = KSVHttpRequest::dataRequest();
    request->setRequestApi(api);
    request->setHttpMethod(KSVHttpMethodPost);
    request->setRequestParams(std::move(params));
    return request;
}

// The reply's failure: the transport's, else the service's; null on success.
[[nodiscard]] orv::ErrorPtr failureOf(const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& error) {
    return error ? error : KSVServiceUtils::parseKSVServiceError(json);
}

// The id alone does not identify a message: the same id under two types means two messages, as in
// the read flags, which are kept per type.
bool sameMessage(const MSMessage& a, const MSMessage& b) {
    return a.msgType() == b.msgType() && a.msgId() == b.msgId();
}

// What sameMessage() compares, as one key.
std::string identityOf(const MSMessage& message) { return message.msgType() + '\x1f' + message.msgId(); }

// `list` with each message only once, its last copy where that stands, without comparing
// every pair: the service may send thousands at once. Answers the identities kept.
std::unordered_map<std::string, size_t> keepLastCopies(KSVMessageCenter::MessageList& list) {
    std::unordered_map<std::string, size_t> last;
    // Later copies overwrite the index of earlier ones. For A, B, A the map ends as A at 2 and B
    // at 1, and the second loop keeps B, A.
    for (size_t i = 0; i < list.size(); ++i) last[identityOf(*list[i])] = i;
    KSVMessageCenter::MessageList out;
    out.reserve(last.size());
    for (size_t i = 0; i < list.size(); ++i)
        if (last[identityOf(*list[i])] == i) out.push_back(list[i]);
    list = std::move(out);
    return last;
}

std::string textOf(const orv::Json& payload, const char* key) {
    return stringValueForKey(payload, key);
}

}  // namespace

const std::shared_ptr<KSVMessageCenter>& KSVMessageCenter::sharedInstance() {
    return orv::sharedSingleton<KSVMessageCenter>([] {
        auto center = std::make_shared<KSVMessageCenter>();
        // The observer captures the center weakly, so the notification center's block does not
        // itself keep it alive.
        std::weak_ptr<KSVMessageCenter> weak = center;
        orv::NotificationCenter::defaultCenter().addObserver(center, kSDK_Notify_UserDidLogout,
                                                             [weak](const orv::Notification&) {
                                                                 if (auto self = weak.lock()) self->clearMessages();
                                                             });
        return center;
    });
}

void KSVMessageCenter::clearMessages() {
    ORV_DCHECK_MAIN_THREAD();
    // Looked up before anything changes, as both the early return and the removal below depend on
    // it.
    const bool hadFile = orv::fileExists(messageListPath());
    // Returns without a notification only if the list is loaded and empty, the count is unknown
    // and no file exists. A list that was never loaded goes on, since its state has not been
    // looked at.
    if (arrayMessage_ && arrayMessage_->empty() && !countKnown_ && !hadFile) return;
    // An empty list rather than a null pointer: null would make the next access load the file
    // again, which matters when its removal fails.
    arrayMessage_ = std::make_unique<MessageList>();
    countKnown_ = false;
    // No file, rather than an empty one: after a restart the count is still not known.
    if (hadFile) {
        if (auto error = orv::removeItem(messageListPath()))
            orv::logWarning(kMessageTag, "the message list could not be removed: " + error->description());
    }
    // Posted last, so observers that read the list or the count see the cleared state.
    postUnreadCountChanged();
}

bool KSVMessageCenter::unreadCountKnown() {
    ORV_DCHECK_MAIN_THREAD();
    arrayMessage();  // loaded, which tells whether its file held a list
    return countKnown_;
}

// The pointer must be set from the start because setRemoteMessage() assigns through it; until then
// the kept payload is JSON null.
KSVMessageCenter::KSVMessageCenter() : remoteMessage_(std::make_unique<orv::Json>()) {}
KSVMessageCenter::~KSVMessageCenter() = default;

std::string KSVMessageCenter::messageListPath() {
    return orv::Sandbox::temporaryDirectory() + "/MSAllMessageList.plist";
}

// Kept apart from the message list so that a read mark survives when its message is dropped or
// sent again without "is_read".
std::string KSVMessageCenter::readFlagsPath() {
    return orv::Sandbox::temporaryDirectory() + "/MSMessageListCache.plist";
}

void KSVMessageCenter::setRemoteMessage(const orv::Json& payload) {
    ORV_DCHECK_MAIN_THREAD();
    *remoteMessage_ = payload;
}

// ---- Stored messages ---------------------------------------------------------------------------

orv::ErrorPtr KSVMessageCenter::saveArrayMessage() {
    ORV_DCHECK_MAIN_THREAD();
    orv::Json list = orv::Json::array();
    size_t refused = 0;
    // Going through arrayMessage() loads the stored list first; a save before the first read would
    // otherwise overwrite the file with an empty list.
    for (const auto& message : arrayMessage()) {
        // A message the list file could not hold would make the whole file unreadable at the
        // next start, read flags and all: it is kept in memory only.
        if (!canBeStored(*message)) {
            ++refused;
            continue;
        }
        // The nulls are taken out of a copy for the file; the message in memory keeps its source
        // as received.
        list.push_back(withoutNulls(*message->source()));
    }
    orv::ErrorPtr error = writePlist(messageListPath(), list);
    // A failed write is reported ahead of refused messages, as then nothing new has reached the
    // file at all.
    if (error) return orv::storeWriteFailed(messageListPath(), error);
    orv::storeWritten(messageListPath());
    if (refused > 0) {
        // This error is returned although the file was written: it tells the caller that some
        // messages are missing from it.
        error = orv::makeError(kMSErrorDomain, kMSErrorMessageNotStorable,
                               orv::Json{{"description", std::to_string(refused) +
                                                             " message(s) nested too deep to be stored"}});
        orv::logWarning(kMessageTag, "message list written without " + std::to_string(refused) +
                                  " message(s) nested too deep to be read back");
    }
    return error;
}

// The bound is strict: a message of depth kMaxNestingDepth - 1 lands exactly on the limit inside
// the list, and one of depth kMaxNestingDepth would exceed it.
bool KSVMessageCenter::canBeStored(const MSMessage& message) {
    // The list file adds one level (its array) above each message.
    return orv::nestingDepth(*message.source()) < orv::kMaxNestingDepth;
}

KSVMessageCenter::MessageList& KSVMessageCenter::arrayMessage() {
    ORV_DCHECK_MAIN_THREAD();
    if (!arrayMessage_) {
        // A list file is the count last known; a damaged one is set aside while loading.
        const bool hadFile = orv::fileExists(messageListPath());
        arrayMessage_ = std::make_unique<MessageList>(loadArrayMessage());
        // The file must exist both before and after loading. A damaged one existed before but has
        // been moved away since, so its empty list does not pass for a known count of zero. A
        // count already known stays known.
        countKnown_ = countKnown_ || (hadFile && orv::fileExists(messageListPath()));
    }
    return *arrayMessage_;
}

// Picks the class by message type; a type other than "feedback" and "system" stays a plain
// MSMessage. Null means the dictionary was not accepted, and the loops over lists skip such an
// entry.
std::shared_ptr<MSMessage> KSVMessageCenter::messageWithDictionary(const orv::Json& dictionary) {
    ORV_DCHECK_MAIN_THREAD();
    auto message = MSMessage::messageWithDictionary(dictionary);
    if (!message) return nullptr;
    const std::string type = message->msgType();
    if (type == "feedback") return MSMessageFeedback().initWithMessage(*message);
    if (type == "system") return MSMessageSystem().initWithMessage(*message);
    return message;
}

// Entries that do not make a message are left out, and since saving writes the list in memory, the
// next save removes them from the file too.
KSVMessageCenter::MessageList KSVMessageCenter::loadArrayMessage() {
    ORV_DCHECK_MAIN_THREAD();
    MessageList messages;
    // A damaged list is set aside (logged) and starts empty; the next save writes a sound one.
    orv::Json list = orv::Json::array();
    orv::readPropertyListStore(messageListPath(), /*wantArray=*/true, list);
    for (const auto& dictionary : list)
        if (auto message = messageWithDictionary(dictionary)) messages.push_back(message);
    return messages;
}

orv::Json& KSVMessageCenter::isReadMessages() {
    ORV_DCHECK_MAIN_THREAD();
    if (!isReadMessages_) {
        orv::Json flags = orv::Json::object();
        orv::readPropertyListStore(readFlagsPath(), /*wantArray=*/false, flags);
        isReadMessages_ = std::make_unique<orv::Json>(orv::Json::object());
        // The store maps a message type to an array of ids, such as {"system": ["7", "9"]}.
        // Entries of another shape are dropped here, so that readers can search each value as an
        // array.
        for (auto it = flags.begin(); it != flags.end(); ++it)
                if (it.value().is_array()) (*isReadMessages_)[it.key()] = it.value();
    }
    return *isReadMessages_;
}

orv::ErrorPtr KSVMessageCenter::saveIsReadMessages() {
    ORV_DCHECK_MAIN_THREAD();
    // The accessor loads the flags if needed, so a save made first does not replace the stored
    // flags with none.
    orv::ErrorPtr error = writePlist(readFlagsPath(), isReadMessages());
    if (error) orv::storeWriteFailed(readFlagsPath(), error);
    else orv::storeWritten(readFlagsPath());
    return error;
}

void KSVMessageCenter::postUnreadCountChanged() {
    orv::NotificationCenter::defaultCenter().post(
        kKSVMessageCenterUnreadMessageCountInMessageCenterDidChange);
}

// Records a read or unread mark in three places: the given message, its stored copy and the
// per-type id list. Both files are written before the notification, so observers find the new
// state everywhere. Null is ignored.
void KSVMessageCenter::setMessage(const std::shared_ptr<MSMessage>& message, bool isRead) {
    ORV_DCHECK_MAIN_THREAD();
    if (!message) return;
    const std::string type = message->msgType();
    const std::string id = message->msgId();
    KSVClick::event(
        "ksvsdk_msg",
        [&] {
            return orv::Json{{"msg_type", type}, {"msg_id", id}, {"status", "1"}};
        },
        nullptr);

    const char* flag = isRead ? "1" : "0";
    (*message->source())["is_read"] = flag;
    // The caller may hold a different object for the same message, so the stored copy is found by
    // type and id and marked as well.
    for (const auto& stored : arrayMessage())
        if (sameMessage(*stored, *message)) (*stored->source())["is_read"] = flag;
    // A list that cannot be written is logged by the save and stays in memory, read mark and
    // all, for the next write; the read flags below keep the mark apart from it.
    (void)saveArrayMessage();

    // Indexing creates a null entry for a type seen for the first time; the next line turns it
    // into an array.
    orv::Json& ids = isReadMessages()[type];
    if (!ids.is_array()) ids = orv::Json::array();
    auto found = std::find(ids.begin(), ids.end(), orv::Json(id));
    // Unread is the absence of the id, so marking unread removes it, and the flags are saved even
    // if it was not there.
    if (!isRead) {
        if (found != ids.end()) ids.erase(found);
        (void)saveIsReadMessages();  // logged by the save; the flags stay in memory for the next write
    } else if (found == ids.end()) {
        // New ids go to the back and the surplus is cut from the front, so the longest-standing
        // marks go first. With a limit of 3, adding d to a, b, c leaves b, c, d. An id that is
        // already present changes nothing and causes no write.
        ids.push_back(id);
        if (ids.size() > kMSMaxKeptMessages)
            ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(kMSMaxKeptMessages));
        (void)saveIsReadMessages();  // logged by the save; the flags stay in memory for the next write
    }
    postUnreadCountChanged();
}

void KSVMessageCenter::updateMessageIsRead(const std::shared_ptr<MSMessage>& message) {
    ORV_DCHECK_MAIN_THREAD();
    // A message that carries "is_read" keeps it, even when the value is "0"; the stored flags only
    // fill in a missing mark.
    if (!message || message->source()->contains("is_read")) return;
    // value() with a default does not add an entry for an unknown type, unlike the indexing in
    // setMessage().
    const orv::Json& ids = isReadMessages().value(message->msgType(), orv::Json::array());
    if (std::find(ids.begin(), ids.end(), orv::Json(message->msgId())) != ids.end())
        (*message->source())["is_read"] = "1";
}

// Leaves out feedback the user wrote, which therefore does not count as unread either. The result
// is a new list, but its messages are shared with the store, so a mark set on one shows in both.
KSVMessageCenter::MessageList KSVMessageCenter::getMessageListInMessageCenter() {
    ORV_DCHECK_MAIN_THREAD();
    MessageList out;
    for (const auto& message : arrayMessage()) {
        if (message->msgType() == "feedback" && boolValueForKey(*message->source(), "from_user"))
            continue;
        out.push_back(message);
    }
    return out;
}

int32_t KSVMessageCenter::getUnreadMessageCountInMessageCenter() {
    ORV_DCHECK_MAIN_THREAD();
    int32_t count = 0;
    for (const auto& message : getMessageListInMessageCenter())
        if (!message->isRead()) ++count;
    return count;
}

// Works on the whole store, so for "feedback" it includes the user's own messages that
// getMessageListInMessageCenter() leaves out.
KSVMessageCenter::MessageList KSVMessageCenter::getMessageListByMsgType(const std::string& type) {
    ORV_DCHECK_MAIN_THREAD();
    MessageList out;
    for (const auto& message : arrayMessage())
        if (message->msgType() == type) out.push_back(message);
    return out;
}

KSVMessageCenter::MessageList KSVMessageCenter::getMessageListByMsgType(const std::string& type,
                                                                        bool isRead) {
    ORV_DCHECK_MAIN_THREAD();
    MessageList out;
    for (const auto& message : getMessageListByMsgType(type))
        if (message->isRead() == isRead) out.push_back(message);
    return out;
}

// ---- Requests -----------------------------------------------------------------------------------

std::shared_ptr<KSVHttpRequest> KSVMessageCenter::requestMessageMoreListCompletion(
    ListCompletion completion) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Json params = orv::Json::object();
    setURLStringValue(params, orv::Json("all"), "msg_type");
    if (!arrayMessage().empty()) {
        // The list is kept sorted by time stamp, so its last message is the newest. With no
        // messages, or an empty time stamp, the parameter is left out.
        std::string newest = arrayMessage().back()->timestamp();
        if (!newest.empty()) setURLStringValue(params, orv::Json(newest), "last_timestamp");
    }
    auto request = postRequest("/nb/notify/get.php", std::move(params));
    std::weak_ptr<KSVMessageCenter> weakSelf =
        std::static_pointer_cast<KSVMessageCenter>(shared_from_this());
    request->setRequestCompleteCallback([weakSelf, completion](const std::string&,
                                                               const std::shared_ptr<KSVJson>& json,
                                                               const orv::ErrorPtr& error) {
        // Once the center is gone the reply is dropped and the completion is not called.
        auto self = weakSelf.lock();
        if (!self) return;
        orv::ErrorPtr failure = failureOf(json, error);
        if (failure) {
            if (completion) completion(false, {}, failure);
        } else {
            auto data = json ? json->jsonForKey("data") : nullptr;
            // Missing "data" or "list" is passed on as null, and handlePulledList() reports it as
            // an error instead of treating it as an empty list.
            self->handlePulledList(data ? data->valueForKey("list") : nullptr, completion);
        }
        // Posted after the completion and also after a failure, so an observer must not take it as
        // proof of new messages.
        self->postUnreadCountChanged();
    });
    KSVHttpEngine::sharedInstance()->addRequest(request);
    return request;
}

void KSVMessageCenter::handlePulledList(const orv::Json* list, const ListCompletion& completion) {
    // An empty array passes this check and counts as a successful pull. A missing list or another
    // JSON type fails, and the stored list and countKnown_ stay untouched.
    if (!list || !list->is_array()) {
        std::string kind = !list ? "nil" : list->type_name();
        std::string text = "应该为NSArray接口，但收到的是" + kind;
        orv::logWarning(kMessageTag, "[KSVSDK]" + text);
        if (completion)
            completion(false, {},
                       orv::makeError(kMSErrorDomain, kMSErrorListNotArray,
                                      orv::Json{{"description", text}}));
        return;
    }
    MessageList fresh;
    for (const auto& dictionary : *list) {
        auto message = messageWithDictionary(dictionary);
        if (!message) continue;
        // Has to happen before the merge: the new copy replaces the stored one, and without the
        // flags a message already read would turn unread again.
        updateMessageIsRead(message);
        fresh.push_back(message);
    }
    // The service may send a message again (its "last_timestamp" is inclusive, and retries
    // happen); keeping both copies would grow the list and the unread badge. The newest copy
    // replaces the older one.
    const auto arrived = keepLastCopies(fresh);
    auto& stored = arrayMessage();
    // With A, B stored and a new B and C arriving, the old B goes and the list becomes A, new B, C
    // before sorting.
    std::erase_if(stored, [&](const auto& other) { return arrived.count(identityOf(*other)) > 0; });
    stored.insert(stored.end(), fresh.begin(), fresh.end());
    // The sort is stable, so messages with equal time stamps keep their order, stored ones ahead
    // of those just pulled.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const auto& a, const auto& b) { return a->compareTimeStamp(*b) < 0; });
    // Trimming from the front removes the oldest messages only because the list has just been
    // sorted.
    if (stored.size() > kMSMaxKeptMessages)
        stored.erase(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(kMSMaxKeptMessages));
    // The pulled messages are here whether or not the list could be written: the save logged
    // why, and the list in memory goes to the file at the next write.
    (void)saveArrayMessage();
    // Set for an empty list too: the service has answered, so a count of zero is now a known
    // count.
    countKnown_ = true;
    // `fresh` holds each pulled message once, including any that the trimming has just cut from
    // the store.
    if (completion) completion(true, fresh, nullptr);
}

std::shared_ptr<KSVHttpRequest> KSVMessageCenter::requestMessageMoreListByMessageType(
    const std::string& type, ListCompletion completion) {
    ORV_DCHECK_MAIN_THREAD();
    // The pull still asks for all types and stores them all; only what this completion sees is
    // filtered. It gets the messages of this pull, not the earlier stored ones, and on failure an
    // empty list with the error.
    return requestMessageMoreListCompletion(
        [type, completion](bool success, const MessageList& messages, const orv::ErrorPtr& error) {
            if (!completion) return;
            MessageList ofType;
            for (const auto& message : messages)
                if (message->msgType() == type) ofType.push_back(message);
            completion(success, ofType, error);
        });
}

// Works in two steps: the text is posted, and once the service accepts it the list is pulled so
// that the sent message shows up in the store.
void KSVMessageCenter::sendFeedBackMessage(const std::string& text, FeedbackCompletion completion) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Json params = orv::Json::object();
    setURLStringValue(params, orv::Json("feedback"), "msg_type");
    setURLStringValue(params, orv::Json(text), "msg_content");
    auto request = postRequest("/nb/notify/post.php", std::move(params));
    std::weak_ptr<KSVMessageCenter> weakSelf =
        std::static_pointer_cast<KSVMessageCenter>(shared_from_this());
    request->setRequestCompleteCallback([weakSelf, completion](const std::string&,
                                                               const std::shared_ptr<KSVJson>& json,
                                                               const orv::ErrorPtr& error) {
        auto self = weakSelf.lock();
        // Without a completion nothing follows the post, so the list is not pulled here and the
        // message appears with a later pull.
        if (!self || !completion) return;
        orv::ErrorPtr failure = failureOf(json, error);
        if (failure) {
            completion(false, failure);
            return;
        }
        // The sent feedback and any reply arrive through the list.
        self->requestMessageMoreListCompletion(
            [completion](bool, const MessageList&, const orv::ErrorPtr&) {
                // Reports success whatever the pull brought, because the feedback itself has
                // already been accepted.
                completion(true, nullptr);
            });
    });
    KSVHttpEngine::sharedInstance()->addRequest(request);
}

void KSVMessageCenter::registerDeviceToken(std::span<const uint8_t> token, const orv::Json&) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string text = orv::hexText(token.data(), token.size());
    // An empty token ends here, before the environment is changed or anything is sent.
    if (text.empty()) return;
    auto& environment = *KSVSdkEnvironment::sharedInstance();
    environment.setPushDeviceToken(text);

    orv::Json params = orv::Json::object();
    // A debug environment still registers the device model and name but leaves the token out of
    // the request.
    if (!environment.isDEBUG()) setURLStringValue(params, orv::Json(text), "device_token");
    setURLStringValue(params, orv::Json(environment.hardwareModel().value_or("")), "device_model");
    setURLStringValue(params, orv::Json(environment.deviceName().value_or("")), "device_name");
    // No callback is set, so a failed registration is not reported to this class.
    KSVHttpEngine::sharedInstance()->addRequest(
        postRequest("/nb/notify/reg.php", std::move(params)));
}

// ---- Push ---------------------------------------------------------------------------------------

std::string KSVMessageCenter::getAlertFromPushUserInfo(const orv::Json& payload) {
    ORV_DCHECK_MAIN_THREAD();
    if (!payload.is_object()) return "";
    auto aps = payload.find("aps");
    if (aps == payload.end() || !aps->is_object()) return "";
    // The alert may be plain text or an object: {"aps": {"alert": "Hi"}} and {"aps": {"alert":
    // {"body": "Hi"}}} both give "Hi". A missing or differently shaped part gives an empty text.
    auto alert = aps->find("alert");
    if (alert == aps->end()) return "";
    if (alert->is_object()) return stringValueForKey(*alert, "body");
    if (alert->is_string()) return alert->get<std::string>();
    return "";
}

// Reports how a push was answered: "ios" when it is handled without the alert made here, "ok" or
// "cancel" for that alert's buttons.
void KSVMessageCenter::eventPushClick(const std::string& click, const orv::Json& payload) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string alert = getAlertFromPushUserInfo(payload);
    const std::string command = textOf(payload, "command");
    KSVClick::event(
        "ksvsdk_push",
        [&] {
            return orv::Json{{"click", click}, {"alert", alert}};
        },
        [&] {
            return orv::Json{{"command", command}};
        });
}

// Decides by application state whether a push runs at once, asks first, waits or is only logged.
// An empty payload, or one that is not an object, is ignored.
void KSVMessageCenter::processRemoteNotificationWithCommand(const orv::Json& payload,
                                                            bool fromLaunch) {
    ORV_DCHECK_MAIN_THREAD();
    if (!payload.is_object() || payload.empty()) return;
    auto platform = KSVApplicationPlatform::shared();
    switch (platform->applicationState()) {
        case KSVApplicationPlatform::State::Active: {
            orv::logInfo(kMessageTag, "UIApplicationStateActive");
            // A payload from the launch runs straight away, with no alert, even though the
            // application is already active.
            if (fromLaunch) {
                eventPushClick("ios", payload);
                processMessageWithCommandInside(payload);
                return;
            }
            std::string title = textOf(payload, "title");
            std::string button = textOf(payload, "button");
            // The payload and its waiting mark are stored before the alert is shown, so they are
            // in place by the time an answer comes, however early.
            setRemoteMessageWaitForAlertView(true);
            setRemoteMessage(payload);
            std::weak_ptr<KSVMessageCenter> weakSelf =
                std::static_pointer_cast<KSVMessageCenter>(shared_from_this());
            // Each alert answers for its own payload: another push may replace the kept one
            // while this alert shows.
            platform->showAlert(title.empty() ? "收到远程通知!" : title,
                                getAlertFromPushUserInfo(payload), "取消",
                                button.empty() ? "确定" : button, [weakSelf, payload](int64_t index) {
                                    if (auto self = weakSelf.lock()) self->alertView(index, payload);
                                });
            return;
        }
        case KSVApplicationPlatform::State::Inactive:
            orv::logInfo(kMessageTag, "UIApplicationStateInActive");
            eventPushClick("ios", payload);
            setRemoteMessageWaitForAlertView(false);
            // Without a key window the payload is not run but kept in remoteMessage(), with the
            // waiting mark off, as no alert stands for it.
            if (platform->hasKeyWindow())
                processMessageWithCommandInside(payload);
            else
                setRemoteMessage(payload);
            return;
        case KSVApplicationPlatform::State::Background:
            // Neither runs nor keeps the payload and counts no click.
            orv::logInfo(kMessageTag, "UIApplicationStateBackground");
            return;
    }
}

void KSVMessageCenter::alertView(int64_t buttonIndex, const orv::Json& payload) {
    ORV_DCHECK_MAIN_THREAD();
    // Only index 1, the second button, runs the command; every other index counts as a cancel.
    if (buttonIndex != 1) {
        eventPushClick("cancel", payload);
        return;
    }
    eventPushClick("ok", payload);
    processMessageWithCommandInside(payload);
    // A later push's payload, kept for its own alert, stays with it.
    if (remoteMessage() == payload) {
        setRemoteMessage(orv::Json());
        setRemoteMessageWaitForAlertView(false);
    }
}

void KSVMessageCenter::openUrl(const orv::Json& url) {
    ORV_DCHECK_MAIN_THREAD();
    if (!url.is_string()) return;
    // Judged as the system reads it: " FILE:///x" is a file: URL, not a host to put
    // "http://" before.
    orv::UrlText read = orv::readUrlText(url.get<std::string>());
    std::string text = std::move(read.text);
    std::string scheme = std::move(read.scheme);
    if (read.relative && !text.empty() && text.front() != '/') {
        text = "http://" + text;
        scheme = "http";
    }
    // The payload chooses the URL, so only web addresses and the application's own schemes reach
    // the system; "tel", for instance, is refused unless the bundle declares it.
    if (scheme != "http" && scheme != "https" && !isOwnScheme(scheme)) {
        orv::logWarning(kMessageTag, "push URL not opened, scheme not allowed: " + scheme);
        return;
    }
    KSVApplicationPlatform::shared()->openURL(text);
}

// Looks at "command", "jump" and "j" one after the other; they do not exclude each other, so one
// payload can trigger all three. Each missing or empty field is skipped.
void KSVMessageCenter::processMessageWithCommandInside(const orv::Json& payload) {
    ORV_DCHECK_MAIN_THREAD();
    orv::logInfo(kMessageTag, "processMessageWithCommandInside:" + payload.dump());
    if (!payload.is_object()) return;

    const std::string command = textOf(payload, "command");
    static constexpr std::string_view kUrlPrefix = "url:";
    if (command.starts_with(kUrlPrefix)) {
        std::string url = command.substr(kUrlPrefix.size());
        // With no key window the URL is dropped here and not kept, so callers that can wait check
        // for the window first.
        if (!url.empty() && KSVApplicationPlatform::shared()->hasKeyWindow()) {
            // The block is asked first, and returning true means it has dealt with the URL. With
            // no block, or on false, the URL goes to openUrl() and its scheme check.
            if (!urlBlock_ || !urlBlock_(url)) openUrl(orv::Json(url));
        }
    }

    const std::string jump = textOf(payload, "jump");
    // The jump text is split into its type and its parameters for the block; without a block it
    // has no effect.
    if (!jump.empty() && jumpBlock_)
        jumpBlock_(shareJumpQueryType(jump), shareJumpQueryParams(jump));

    const std::string values = textOf(payload, "j");
    if (!values.empty() && valuesBlock_) {
        std::vector<std::string> parts;
        size_t start = 0;
        // Splits at each comma and keeps empty pieces: "a,b,,c" gives "a", "b", "" and "c". The
        // last piece is added before the loop ends, so a text without a comma gives one piece.
        for (;;) {
            size_t comma = values.find(',', start);
            parts.push_back(values.substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The first piece is passed on its own and the rest as a list: for "a,b,,c" that is "a"
        // with "b", "", "c", and for "a" alone the list is empty. The copy must be taken before
        // the erase, which removes that element.
        std::string first = parts.front();
        parts.erase(parts.begin());
        valuesBlock_(first, parts);
    }
}

}  // namespace orv::sdk
