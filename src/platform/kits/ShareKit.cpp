/*
 * Answers for social platforms from a table of scripts, one a platform type, and runs the share
 * sheet on top of it. A request for a profile, an authorisation or a follow takes the lock and has
 * replyOf turn the script into an account or a failure text; its result then goes to answer, which
 * posts it to the main run loop or keeps it while answers are held. A sheet has to be shown first,
 * since reportShare works from the sheet and report block it recorded. The mutex guards all
 * members and is not recursive, so callbacks are copied out and run after it is released.
 */
#include "platform/kits/ShareKit.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"

namespace orv {

namespace {

// How long an authorisation of the sample account lasts, as the services' tokens do.
constexpr double kShareKitSampleLifetime = 30 * 24 * 3600.0;

std::string shareKitRandomHex(size_t bytes) {
    const std::vector<uint8_t> random = secureRandomBytes(bytes);
    return hexText(random.data(), random.size());
}

// The kit's texts are the user's language, as a service's own would be: an alert shows them.
constexpr const char* kNoAnswer = "平台没有响应";

// The e-mail and SMS services' types, and what their shares say when the system opened nothing.
constexpr int32_t kShareKitMailType = 18;
// Both numbers have to agree with the mail and SMS cases of displayName.
constexpr int32_t kShareKitSmsType = 19;
constexpr const char* kMailNotOpened = "无法打开邮件";
constexpr const char* kSmsNotOpened = "无法打开短信";

// A share's content text under `key`; "" when missing.
std::string contentText(const Json& content, const char* key) {
    // Anything but a string under the key, a number for instance, counts as missing, so odd
    // content gives an empty text instead of a JSON type error.
    return content.is_object() && content.contains(key) && content[key].is_string() ? content[key].get<std::string>()
                                                                                  : std::string();
}

// The share's text with its link after it, when the text lacks it.
std::string textWithLink(const Json& content) {
    std::string body = contentText(content, "content");
    const std::string link = contentText(content, "url");
    // The text "Look" with a link L becomes "Look", a line break and L. An empty text becomes L
    // alone, without a leading break, and a text that already holds L anywhere stays as it is.
    if (!link.empty() && body.find(link) == std::string::npos) body += (body.empty() ? "" : "\n") + link;
    return body;
}

// The error's code is the state's own number, so Fail gives code 2.
[[nodiscard]] ErrorPtr shareKitFailure(ShareKitState state, const std::string& why) {
    return makeError(kShareKitErrorDomain, static_cast<int64_t>(state), Json{{"description", why}});
}

}  // namespace

ShareKit& ShareKit::shared() {
    static ShareKit* kit = new ShareKit();  // outlives every static user
    return *kit;
}

void ShareKit::registerApp(const std::string& appKey) {
    std::lock_guard lock(mutex_);
    appKey_ = appKey;
}

std::string ShareKit::registeredAppKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

void ShareKit::connectPlatform(int32_t type, const Json& credentials) {
    std::lock_guard lock(mutex_);
    connected_[type] = std::make_shared<const Json>(credentials);
}

bool ShareKit::isConnected(int32_t type) const {
    std::lock_guard lock(mutex_);
    return connected_.count(type) > 0;
}

bool ShareKit::hasAuthorized(int32_t type) const {
    std::lock_guard lock(mutex_);
    return credentials_.count(type) > 0;
}

void ShareKit::cancelAuth(int32_t type) {
    std::lock_guard lock(mutex_);
    credentials_.erase(type);
}

// The caller gets shared ownership of an immutable credential, so it stays readable after
// cancelAuth or a reset has dropped it from the map.
std::shared_ptr<const ShareKitCredential> ShareKit::credential(int32_t type) const {
    std::lock_guard lock(mutex_);
    auto found = credentials_.find(type);
    return found == credentials_.end() ? nullptr : found->second;
}

// Cases go from none to specific: no script means unreachable, a scripted account answers whether
// or not the platform is connected, the sample account needs the connection, and what remains is a
// scripted failure. The user is a copy, so callers may move from it without using up the script.
ShareKit::Reply ShareKit::replyOf(int32_t type) const {
    auto script = scripts_.find(type);
    if (script == scripts_.end()) return Reply{std::nullopt, false, unreachableText(type)};
    if (script->second.user) return Reply{script->second.user, false, ""};
    // The sample account answers only where the platform was connected.
    if (script->second.sample)
        return connected_.count(type) ? Reply{sampleUser(type), true, ""}
                                      : Reply{std::nullopt, false, unreachableText(type)};
    // An empty description is replaced because followUser and the share sheet read an empty
    // failure as success; a reply without a user must therefore carry some text.
    return Reply{std::nullopt, false, script->second.failure.empty() ? kNoAnswer : script->second.failure};
}

void ShareKit::getUserInfo(int32_t type, UserInfoResult result) {
    std::shared_ptr<const ShareKitUser> user;
    ErrorPtr error;
    {
        std::lock_guard lock(mutex_);
        Reply reply = replyOf(type);
        if (reply.user && !reply.sample) {
            // A stored credential wins over the script's: after a second scriptAccount the new
            // profile is answered, but the old credential stays until it is erased. The script
            // entry exists here, since replyOf has just found it, so the index below inserts
            // nothing.
            if (!credentials_.count(type))
                credentials_[type] = std::make_shared<const ShareKitCredential>(scripts_[type].credential);
            user = std::make_shared<const ShareKitUser>(std::move(*reply.user));
        } else if (reply.sample) {
            // The sample account: each authorisation gets a token of its own, as a service's would.
            if (!credentials_.count(type)) {
                // Token and secret are drawn only when nothing is stored, so repeated fetches keep
                // them and a fetch after cancelAuth gets new ones. The uid is the one sampleUser
                // puts in the profile.
                ShareKitCredential credential;
                credential.uid = sampleUid(type);
                credential.token = shareKitRandomHex(16);
                credential.secret = shareKitRandomHex(16);
                credential.expired = Clock::now() + kShareKitSampleLifetime;
                credential.available = true;
                credentials_[type] = std::make_shared<const ShareKitCredential>(std::move(credential));
            }
            user = std::make_shared<const ShareKitUser>(std::move(*reply.user));
        } else {
            // A failed fetch leaves any stored credential alone, so hasAuthorized can still be
            // true afterwards, for example once forgetScript has removed the script.
            error = shareKitFailure(ShareKitState::Fail, reply.failure);
        }
    }
    // Without a callback the authorisation above has still taken place; only the answer is
    // dropped. The lock is released by now, as answer takes it itself.
    if (!result) return;
    answer([result, user, error] {
        result(error ? ShareKitState::Fail : ShareKitState::Success,
               user ? user : std::make_shared<const ShareKitUser>(), error);
    });
}

// Reads the picture's address from the member, not through sampleAvatarUrl(), which would lock the
// mutex the caller already holds.
ShareKitUser ShareKit::sampleUser(int32_t type) const {
    ShareKitUser user;
    user.uid = sampleUid(type);
    user.nickname = "示例用户";
    user.profileImage = sampleAvatarUrl_;
    user.aboutMe = "分享组件的示例账号";
    user.sourceData = std::make_shared<const Json>(
        Json{{"id", user.uid}, {"name", user.nickname}, {"avatar", user.profileImage}});
    return user;
}

std::string ShareKit::sampleUid(int32_t type) { return "sample-" + std::to_string(type); }

// An authorisation is a profile fetch with the profile left out, so it stores credentials by the
// same rules and keeps one already stored.
void ShareKit::authorize(int32_t type, AuthResult result) {
    getUserInfo(type, [result](ShareKitState state, const std::shared_ptr<const ShareKitUser>&,
                               const ErrorPtr& error) {
        if (result) result(state, error);
    });
}

void ShareKit::followUser(int32_t type, const std::string& userName, AuthResult result) {
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the outcome is known, so follows() also lists follows that fail, and
        // repeated ones. Type 1 and the name "abc" give "1:abc".
        follows_.push_back(std::to_string(type) + ":" + userName);
        Reply reply = replyOf(type);
        // The platform's own failure comes before the missing authorisation. If failure is still
        // empty after both checks, the follow succeeded.
        if (!reply.user) failure = reply.failure;
        else if (!credentials_.count(type)) failure = displayName(type) + "尚未授权";
    }
    if (!result) return;
    answer([result, failure] {
        if (failure.empty()) result(ShareKitState::Success, nullptr);
        else result(ShareKitState::Fail, shareKitFailure(ShareKitState::Fail, failure));
    });
}

std::vector<std::string> ShareKit::follows() const {
    std::lock_guard lock(mutex_);
    return follows_;
}

std::string ShareKit::displayName(int32_t type) {
    switch (type) {
        case 1: return "新浪微博";
        case 2: return "腾讯微博";
        case 6: return "QQ空间";
        case 7: return "人人网";
        case 12: return "印象笔记";
        case 18: return "邮件";
        case 19: return "短信";
        case 22: return "微信好友";
        case 23: return "微信朋友圈";
        case 24: return "QQ";
        default: return "";
    }
}

// Type 1 gives "无法连接新浪微博"; a type without a display name, such as 5, gives "无法连接平台". The text is
// never empty, which callers rely on to tell failure from success.
std::string ShareKit::unreachableText(int32_t type) {
    const std::string name = displayName(type);
    return "无法连接" + (name.empty() ? std::string("平台") : name);
}

void ShareKit::showShareActionSheet(std::vector<int32_t> types, Json content, bool inContainer,
                                    ShareReport report) {
    std::string title = "分享";
    // Content without "shareOptions", or options without a "title", keep the default title.
    if (content.contains("shareOptions") && content["shareOptions"].is_object())
        title = content["shareOptions"].value("title", title);
    // Both URLs are built now because the content is moved into the recorded sheet below.
    const std::string mail = mailUrl(content);
    const std::string sms = smsUrl(content);
    {
        std::lock_guard lock(mutex_);
        // The sheet and its report block change under one lock, so reportShare never pairs one
        // sheet with another's block. The types are copied, as the presenter needs them again.
        sheet_ = std::make_shared<const ShareSheet>(
            ShareSheet{types, std::make_shared<const Json>(std::move(content)), inContainer});
        shareReport_ = std::move(report);
    }
    SheetPresenter presenter;
    {
        // The presenter is called from a copy with the lock released: present may choose before it
        // returns, and the choice locks again through reportShare.
        std::lock_guard lock(mutex_);
        presenter = presenter_;
    }
    if (!inContainer || !presenter.present) return;
    auto message = presenter.message;
    auto openUrl = presenter.openUrl;
    presenter.present(title, types, [this, message, openUrl, mail, sms](std::optional<int32_t> chosen) {
        if (!chosen) {
            // Cancelling names no platform (type 0), carries no error and ends the share. Like
            // Begin below, it is reported directly and not through answer, so holdAnswers does not
            // delay it.
            reportShare(0, ShareKitState::Cancel, "", true);
            return;
        }
        const int32_t type = *chosen;
        reportShare(type, ShareKitState::Begin, "", false);
        // The outcome is the service's to tell, later: its scripted answer, else the
        // unreachable service's.
        Reply reply;
        // Kept beside the reply because a mail or SMS type with a script, even a failing one, must
        // take the scripted answer, while one without goes to the system. Both are read under one
        // lock so that they agree.
        bool scripted = false;
        {
            std::lock_guard lock(mutex_);
            scripted = scripts_.count(type) > 0;
            reply = replyOf(type);
        }
        // An empty text stands for success. The report and the status message travel in one
        // delivery, so held answers delay both and the report comes first.
        auto tell = [this, type, message](const std::string& failed) {
            answer([this, type, failed, message] {
                reportShare(type, failed.empty() ? ShareKitState::Success : ShareKitState::Fail, failed, true);
                if (message) message(failed.empty() ? std::string("分享成功") : "分享失败：" + failed);
            });
        };
        // A mail or a message is the system's mail or messages program's: shared only once the
        // system opened it.
        if ((type == kShareKitMailType || type == kShareKitSmsType) && !scripted) {
            const bool isMail = type == kShareKitMailType;
            const char* notOpened = isMail ? kMailNotOpened : kSmsNotOpened;
            if (!openUrl) {
                tell(notOpened);
                return;
            }
            // The outcome waits for the system's own answer and then still passes through answer;
            // tell is captured by value because the choice has returned by that time.
            openUrl(isMail ? mail : sms, [tell, notOpened](bool opened) { tell(opened ? "" : notOpened); });
            return;
        }
        // WeChat friends (22) without a script, for example, reports Fail with "无法连接微信好友" and
        // shows "分享失败：无法连接微信好友".
        tell(reply.user ? "" : reply.failure);
    });
}

// Encoding everything but unreserved characters keeps an "&" or "=" in the title or text from
// starting a new field of the URL. The title "A B" with the text "x" gives
// "mailto:?subject=A%20B&body=x".
std::string ShareKit::mailUrl(const Json& content) {
    std::string url = "mailto:?subject=";
    appendPercentEncoded(url, contentText(content, "title"), isUrlUnreserved);
    url += "&body=";
    appendPercentEncoded(url, textWithLink(content), isUrlUnreserved);
    return url;
}

std::string ShareKit::smsUrl(const Json& content) {
    std::string url = "sms:?body=";
    appendPercentEncoded(url, textWithLink(content), isUrlUnreserved);
    return url;
}

void ShareKit::setSheetPresenter(SheetPresenter presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = std::move(presenter);
}

bool ShareKit::hasSheetPresenter() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(presenter_.present);
}

std::shared_ptr<const ShareKit::ShareSheet> ShareKit::lastShareSheet() const {
    std::lock_guard lock(mutex_);
    return sheet_;
}

// The block is copied and run without the lock, so it may call back into the kit, even to show
// another sheet. The result tells only whether a sheet was recorded; it is true for a sheet
// without a block too.
bool ShareKit::reportShare(int32_t type, ShareKitState state, const std::string& errorDescription, bool end) {
    ShareReport report;
    {
        std::lock_guard lock(mutex_);
        if (!sheet_) return false;
        report = shareReport_;
    }
    ErrorPtr error;
    // The error depends on the description, not on the state: Fail with an empty description
    // reports a null error.
    if (!errorDescription.empty())
        error = makeError(kShareKitErrorDomain, static_cast<int64_t>(state), Json{{"description", errorDescription}});
    if (report) report(type, state, error, end);
    return true;
}

void ShareKit::scriptAccount(int32_t type, ShareKitUser user, ShareKitCredential credential) {
    std::lock_guard lock(mutex_);
    scripts_[type] = Script{std::move(user), std::move(credential), "", false};
}

void ShareKit::scriptFailure(int32_t type, std::string description) {
    std::lock_guard lock(mutex_);
    scripts_[type] = Script{std::nullopt, {}, std::move(description), false};
    // Unlike the other script setters, this one also ends a stored authorisation, so hasAuthorized
    // turns false at once.
    credentials_.erase(type);
}

void ShareKit::scriptSampleAccount(int32_t type) {
    std::lock_guard lock(mutex_);
    // Only the flag is stored; the profile is built at each reply, so a picture set later still
    // shows up.
    scripts_[type] = Script{std::nullopt, {}, "", true};
}

void ShareKit::forgetScript(int32_t type) {
    std::lock_guard lock(mutex_);
    scripts_.erase(type);
}

void ShareKit::setSampleAvatarUrl(std::string url) {
    std::lock_guard lock(mutex_);
    sampleAvatarUrl_ = std::move(url);
}

std::string ShareKit::sampleAvatarUrl() const {
    std::lock_guard lock(mutex_);
    return sampleAvatarUrl_;
}

// Call without the lock held. Even an unheld answer is posted and not run here, so a caller's
// callback does not run inside its own request.
void ShareKit::answer(std::function<void()> delivery) {
    {
        std::lock_guard lock(mutex_);
        if (holding_) {
            held_.push_back(std::move(delivery));
            return;
        }
    }
    dispatchMain(std::move(delivery));
}

void ShareKit::holdAnswers() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void ShareKit::releaseAnswers() {
    std::vector<std::function<void()>> waiting;
    {
        // Holding ends and the list is emptied in one locked step, so an answer arriving meanwhile
        // is either in this batch or posted directly, not left behind in held_.
        std::lock_guard lock(mutex_);
        holding_ = false;
        waiting.swap(held_);
    }
    for (auto& delivery : waiting) dispatchMain(std::move(delivery));
}

// Answers already posted to the main run loop still arrive; a share outcome among them finds no
// sheet, and reportShare returns false.
void ShareKit::reset() {
    std::lock_guard lock(mutex_);
    sampleAvatarUrl_.clear();
    holding_ = false;
    held_.clear();
    appKey_.clear();
    connected_.clear();
    scripts_.clear();
    credentials_.clear();
    follows_.clear();
    sheet_ = nullptr;
    shareReport_ = nullptr;
}

}  // namespace orv
