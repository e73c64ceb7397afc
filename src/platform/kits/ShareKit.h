#pragma once
// The social-sharing kit: our stand-in for the outside kit that authorises social accounts
// and hands back their profiles and credentials. There are no social services on this
// platform, so without a script every service answers as an unreachable one would: an
// authorisation, a profile fetch, a share or a follow fails with "无法连接<service>". A run
// scripts a service's answer (tests, the demo driver): which profile and credential an
// authorisation yields, or which failure, or the kit's own sample account (nick name "示例用户",
// its picture on the local service when one is set, a fresh random token and secret at each
// authorisation, kept in memory as scripted ones are), which a platform answers only while it is
// connected. Mail and SMS are the system's: their shares are URLs handed to it (see
// SheetPresenter). Every answer comes later on the main run loop; tests may hold the answers
// back.
//
// Platform types are the kit's numbers (1 Sina Weibo, 2 Tencent Weibo, 6 QQ space,
// 7 Renren, 22/23 WeChat, 24 QQ ...). The kit passes them through unchanged.
//
// Thread-safety: any thread (one lock); results are delivered on the main run loop.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv {

inline constexpr const char* kShareKitErrorDomain = "orv.sharekit";
// Where the local service serves the sample account's picture (under its base URL).
inline constexpr const char* kShareKitSampleAvatarPath = "/img/u/sample-avatar.png";

// The kit's response states; a finished attempt reports Success, Fail or Cancel.
enum class ShareKitState : int32_t { Begin = 0, Success = 1, Fail = 2, Cancel = 3 };

// A social account's profile as the kit hands it back.
struct ShareKitUser {
    std::string uid;
    int32_t gender = 0;
    std::string nickname;
    std::string profileImage;
    std::string birthday;
    std::string verifyReason;
    int32_t verifyType = 0;
    std::string url;
    int32_t followerCount = 0;
    int32_t friendCount = 0;
    int32_t shareCount = 0;
    int32_t level = 0;
    std::shared_ptr<const Json> educations;  // arrays; null when the service gave none
    std::shared_ptr<const Json> works;
    std::string aboutMe;
    std::shared_ptr<const Json> sourceData;  // the service's raw answer
};

// A social account's stored authorisation.
struct ShareKitCredential {
    std::string uid;
    std::string token;
    std::string secret;
    std::optional<Date> expired;
    std::shared_ptr<const Json> extInfo;
    bool available = false;
};

class ShareKit {
public:
    // (state Success or Fail, the profile (an empty one on failure), error or null)
    using UserInfoResult = std::function<void(ShareKitState state,
                                              const std::shared_ptr<const ShareKitUser>& user,
                                              const ErrorPtr& error)>;

    static ShareKit& shared();

    void registerApp(const std::string& appKey);
    std::string registeredAppKey() const;
    // Makes a platform available with the application's credentials for it (kept as given).
    void connectPlatform(int32_t type, const Json& credentials);
    bool isConnected(int32_t type) const;

    // True while a credential of the platform is stored.
    bool hasAuthorized(int32_t type) const;
    // Forgets the platform's stored credential; nothing is reported.
    void cancelAuth(int32_t type);
    // The stored credential; null when none is stored.
    std::shared_ptr<const ShareKitCredential> credential(int32_t type) const;
    // Authorises when no credential is stored (taking the scripted one), then answers the
    // scripted profile, else the scripted failure or the unreachable service's; the result comes
    // later on the main run loop, once.
    void getUserInfo(int32_t type, UserInfoResult result);

    // Authorises the platform (taking the scripted account) and answers Success, or Fail with
    // the scripted failure; later on the main run loop, once.
    using AuthResult = std::function<void(ShareKitState state, const ErrorPtr& error)>;
    void authorize(int32_t type, AuthResult result);
    // Records a follow of the named account and answers Success while the platform answers
    // (scripted) and is authorised, else Fail ("<service>尚未授权", the scripted failure or the
    // unreachable service's); later on the main run loop, once.
    void followUser(int32_t type, const std::string& userName, AuthResult result);
    // The follows asked for, as "<type>:<name>", in order.
    std::vector<std::string> follows() const;

    // The sample account's uid on a platform ("sample-<type>"): the same at every authorisation.
    static std::string sampleUid(int32_t type);

    // The service's display name ("" for a type the kit does not know).
    static std::string displayName(int32_t type);
    // What a service that cannot be reached answers: "无法连接" and its name.
    static std::string unreachableText(int32_t type);

    // The share sheet: records what it shows (the services in order and the content) and keeps
    // the report block until the next sheet. In a container (a screen to show it over) the
    // sheet is also shown through the presenter, titled by the content's
    // "shareOptions"."title", one choice a service: choosing a service reports Begin at once,
    // then the service's answer later (Success for a scripted account or the sample one, else
    // Fail with the scripted failure or the unreachable service's), told in a short status
    // message ("分享成功", or "分享失败：" and the failure); choosing none ("取消") cancels.
    // The user's choice and its outcome may also come from reportShare (tests, the device
    // driver). Main thread for a sheet in a container.
    using ShareReport = std::function<void(int32_t type, ShareKitState state, const ErrorPtr& error, bool end)>;
    // How a sheet in a container is shown. The kit draws nothing itself (so that its users, the
    // service SDK among them, link no UI): the layer that owns the screens installs a presenter
    // before it shares. `present` shows the sheet and calls `choose` once with the chosen
    // platform type, or with nothing for "取消"; `message` shows a share's outcome for a moment.
    // `openUrl` hands a URL to the system and tells, later, whether it was opened: an e-mail
    // share (type 18) or an SMS share (type 19) without a script is a mailto: URL (mailUrl) or
    // an sms: URL (smsUrl) handed over, a success only when it was opened, else a failure
    // ("无法打开邮件", "无法打开短信"; also without `openUrl`).
    // Without a presenter a sheet in a container is only recorded.
    struct SheetPresenter {
        std::function<void(const std::string& title, const std::vector<int32_t>& types,
                           std::function<void(std::optional<int32_t> type)> choose)> present;
        std::function<void(const std::string& text)> message;
        std::function<void(const std::string& url, std::function<void(bool opened)> done)> openUrl;
    };
    // The mail of a share's content: "mailto:?subject=<title>&body=<text>" (the link after the
    // text when the text lacks it), both percent-encoded.
    static std::string mailUrl(const Json& content);
    // The message of a share's content: "sms:?body=<text>" (the link after the text when the
    // text lacks it), percent-encoded.
    static std::string smsUrl(const Json& content);
    void setSheetPresenter(SheetPresenter presenter);
    bool hasSheetPresenter() const;
    struct ShareSheet {
        std::vector<int32_t> types;
        std::shared_ptr<const Json> content;
        bool inContainer = false;
    };
    void showShareActionSheet(std::vector<int32_t> types, Json content, bool inContainer, ShareReport report);
    // The last sheet shown; null when none.
    std::shared_ptr<const ShareSheet> lastShareSheet() const;
    // Reports a step of the share from the last sheet (on the calling thread); false when no
    // sheet was shown.
    bool reportShare(int32_t type, ShareKitState state, const std::string& errorDescription, bool end);

    // ---- the script ---------------------------------------------------------------------
    // An authorisation of the platform yields this account.
    void scriptAccount(int32_t type, ShareKitUser user, ShareKitCredential credential);
    // An authorisation (or profile fetch, or share) of the platform fails with this description.
    void scriptFailure(int32_t type, std::string description);
    // An authorisation of the platform, while it is connected, yields the kit's sample account.
    void scriptSampleAccount(int32_t type);
    // The platform answers as an unreachable service again (a stored credential stays).
    void forgetScript(int32_t type);
    // The picture of the sample account (the program points it at its local service); "" for none.
    void setSampleAvatarUrl(std::string url);
    std::string sampleAvatarUrl() const;
    // While held, the answers of profile fetches, authorisations, follows and shares wait;
    // releasing delivers the waiting ones in order, later on the main run loop.
    void holdAnswers();
    void releaseAnswers();
    // Forgets scripts, credentials, connections, the registration, the sample picture and
    // held answers (undelivered); the presenter stays.
    void reset();

private:
    // Delivers an answer on the main run loop, or keeps it while answers are held.
    void answer(std::function<void()> delivery);
    // The sample account of a connected platform; call with the lock held.
    ShareKitUser sampleUser(int32_t type) const;
    // What the platform's service answers now: its account (scripted or the sample one), else
    // the failure's description; call with the lock held.
    struct Reply {
        std::optional<ShareKitUser> user;
        bool sample = false;
        std::string failure;
    };
    Reply replyOf(int32_t type) const;

    struct Script {
        std::optional<ShareKitUser> user;
        ShareKitCredential credential;
        std::string failure;
        bool sample = false;
    };
    mutable std::mutex mutex_;
    std::string appKey_;
    std::map<int32_t, std::shared_ptr<const Json>> connected_;
    std::map<int32_t, Script> scripts_;
    std::map<int32_t, std::shared_ptr<const ShareKitCredential>> credentials_;
    std::vector<std::string> follows_;
    std::shared_ptr<const ShareSheet> sheet_;
    ShareReport shareReport_;
    std::string sampleAvatarUrl_;
    SheetPresenter presenter_;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
};

}  // namespace orv
