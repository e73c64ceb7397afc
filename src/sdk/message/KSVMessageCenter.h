#pragma once
// The message center: the user's service messages (system messages, feedback written by the user
// and the service's replies), pulled from "/nb/notify/get.php" newest-last, kept in
// tmp/MSAllMessageList.plist with their read flags (also kept per type in
// tmp/MSMessageListCache.plist, so a message the service sends again comes back read), the unread
// count and its change notification, feedback, push-token registration, and push payloads: an alert
// while the application is active, usage events of push clicks, and the payload's commands handed
// to the blocks the application installs at launch.
//
// The application's side of the push alert and of opening URLs goes through KSVApplicationPlatform.
//
// Thread-safety: main thread only; completion blocks come on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::sdk { class KSVHttpRequest; }
namespace orv::sdk { class MSMessage; }

namespace orv::sdk {

// Posted on the main thread (no object, no user info) whenever the unread count may change.
inline constexpr const char* kKSVMessageCenterUnreadMessageCountInMessageCenterDidChange =
    "KSVMessageCenterUnreadMessageCountInMessageCenterDidChange";
inline constexpr const char* kMSErrorDomain = "msErrorDomain";
inline constexpr int64_t kMSErrorListNotArray = 210;
// A message nested deeper than the list file can hold back (it stays in memory only).
inline constexpr int64_t kMSErrorMessageNotStorable = 211;
// The kept list holds the newest messages up to this many (the service may send any number):
// older ones leave it, and each type's read marks keep as many of the latest.
inline constexpr size_t kMSMaxKeptMessages = 1000;

class KSVMessageCenter : public orv::Object {
    ORV_CLASS(KSVMessageCenter, orv::Object)

public:
    using MessageList = std::vector<std::shared_ptr<MSMessage>>;
    // YES when the application opened the URL itself.
    using UrlBlock = std::function<bool(const std::string& url)>;
    using JumpBlock = std::function<bool(const std::string& type, const orv::Json& params)>;
    using JumpValuesBlock =
        std::function<bool(const std::string& first, const std::vector<std::string>& others)>;
    using ListCompletion =
        std::function<void(bool success, const MessageList& messages, const orv::ErrorPtr& error)>;
    using FeedbackCompletion = std::function<void(bool success, const orv::ErrorPtr& error)>;

    static const std::shared_ptr<KSVMessageCenter>& sharedInstance();

    KSVMessageCenter();
    ~KSVMessageCenter() override;

    // ---- Stored messages ---------------------------------------------------------------------
    // Writes the list file; the reason when it could not be written (logged, the list kept in
    // memory for the next write), or when a message nested too deep to be read back was left
    // out of it (the others are written all the same).
    [[nodiscard]] orv::ErrorPtr saveArrayMessage();
    // Writes the read flags' file; the reason when it could not be written (logged once until a
    // write succeeds, the flags kept in memory for the next write).
    [[nodiscard]] orv::ErrorPtr saveIsReadMessages();
    // Whether the list file can hold the message and read it back (its nesting depth).
    static bool canBeStored(const MSMessage& message);
    // Oldest first; loaded from the list file on first use.
    MessageList& arrayMessage();
    // MSMessageFeedback for "feedback", MSMessageSystem for "system", else MSMessage; nothing for a
    // missing or empty dictionary.
    std::shared_ptr<MSMessage> messageWithDictionary(const orv::Json& dictionary);
    MessageList loadArrayMessage();
    // The messages of the user who signed out go (run on "kSDK_Notify_UserDidLogout"): the kept
    // list is emptied, its file removed, and the unread count is told; the read marks stay, so
    // a message the service sends again comes back read. The next pull brings what the service
    // has for whoever is signed in then.
    void clearMessages();
    // Whether the unread count says something: the kept list was read from its file (the last
    // count known, offline too), or a pull succeeded in this run. Not so in a home that never
    // pulled, after a sign-out, or once the platform emptied the temporary folder: an empty
    // list then means "not known", never "no new messages".
    bool unreadCountKnown();
    void setMessage(const std::shared_ptr<MSMessage>& message, bool isRead);
    void sendFeedBackMessage(const std::string& text, FeedbackCompletion completion);
    // Pulls the messages newer than the newest stored one; the queued request (cancellable).
    std::shared_ptr<KSVHttpRequest> requestMessageMoreListCompletion(ListCompletion completion);
    // The same, handing the block only the new messages of `type` (nothing on failure).
    std::shared_ptr<KSVHttpRequest> requestMessageMoreListByMessageType(const std::string& type,
                                                                        ListCompletion completion);
    // Stored order, without the feedback the user wrote.
    MessageList getMessageListInMessageCenter();
    int32_t getUnreadMessageCountInMessageCenter();
    MessageList getMessageListByMsgType(const std::string& type);
    MessageList getMessageListByMsgType(const std::string& type, bool isRead);
    // Message type -> array of read ids; loaded on first use.
    orv::Json& isReadMessages();
    void updateMessageIsRead(const std::shared_ptr<MSMessage>& message);

    // ---- Push ----------------------------------------------------------------------------------
    // `info` is not read.
    void registerDeviceToken(std::span<const uint8_t> token, const orv::Json& info);
    void processRemoteNotificationWithCommand(const orv::Json& payload, bool fromLaunch);
    // Outside the application; "http://" in front when the URL has no scheme. Only web addresses
    // and the application's own schemes are handed on: a payload must not be able to start
    // arbitrary handlers on the device.
    void openUrl(const orv::Json& url);
    void processMessageWithCommandInside(const orv::Json& payload);
    // The answer of the push alert that showed `payload` (alertView:didDismissWithButtonIndex:),
    // given when its button is tapped: the push click is recorded and, for the payload's button
    // (index 1), its commands run. The kept payload is forgotten only when it is this one.
    void alertView(int64_t buttonIndex, const orv::Json& payload);
    void eventPushClick(const std::string& click, const orv::Json& payload);
    std::string getAlertFromPushUserInfo(const orv::Json& payload);

    // ---- Fields ----------------------------------------------------------------------------
    const UrlBlock& blockCanHandlePushNotificationUrl() const { return urlBlock_; }
    void setBlockCanHandlePushNotificationUrl(UrlBlock block) { urlBlock_ = std::move(block); }
    const JumpBlock& blockCanHandlePushNotificationJump() const { return jumpBlock_; }
    void setBlockCanHandlePushNotificationJump(JumpBlock block) { jumpBlock_ = std::move(block); }
    const JumpValuesBlock& blockCanHandlePushNotificationJumpValues() const { return valuesBlock_; }
    void setBlockCanHandlePushNotificationJumpValues(JumpValuesBlock block) {
        valuesBlock_ = std::move(block);
    }
    bool remoteMessageWaitForAlertView() const { return waitForAlert_; }
    void setRemoteMessageWaitForAlertView(bool on) { waitForAlert_ = on; }
    const orv::Json& remoteMessage() const { return *remoteMessage_; }
    void setRemoteMessage(const orv::Json& payload);
    const std::string& urlNeedPush() const { return urlNeedPush_; }
    void setUrlNeedPush(std::string url) { urlNeedPush_ = std::move(url); }

    static std::string messageListPath();  // tmp/MSAllMessageList.plist
    static std::string readFlagsPath();    // tmp/MSMessageListCache.plist

private:
    void handlePulledList(const orv::Json* list, const ListCompletion& completion);
    void postUnreadCountChanged();

    UrlBlock urlBlock_;
    JumpBlock jumpBlock_;
    JumpValuesBlock valuesBlock_;
    std::unique_ptr<MessageList> arrayMessage_;
    bool countKnown_ = false;
    std::unique_ptr<orv::Json> isReadMessages_;
    bool waitForAlert_ = false;
    std::unique_ptr<orv::Json> remoteMessage_;
    std::string urlNeedPush_;
};

}  // namespace orv::sdk
