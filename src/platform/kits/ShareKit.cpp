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

// The e-mail service's type, and what its share says when no mail program opened.
constexpr int32_t kShareKitMailType = 18;
constexpr const char* kMailNotOpened = "无法打开邮件";

ErrorPtr shareKitFailure(ShareKitState state, const std::string& why) {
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

std::shared_ptr<const ShareKitCredential> ShareKit::credential(int32_t type) const {
    std::lock_guard lock(mutex_);
    auto found = credentials_.find(type);
    return found == credentials_.end() ? nullptr : found->second;
}

void ShareKit::getUserInfo(int32_t type, UserInfoResult result) {
    std::shared_ptr<const ShareKitUser> user;
    ErrorPtr error;
    {
        std::lock_guard lock(mutex_);
        auto script = scripts_.find(type);
        if (script != scripts_.end() && script->second.user) {
            if (!credentials_.count(type))
                credentials_[type] = std::make_shared<const ShareKitCredential>(script->second.credential);
            user = std::make_shared<const ShareKitUser>(*script->second.user);
        } else if (script == scripts_.end() && connected_.count(type)) {
            // A connected service with nobody scripted signs in its sample account: each
            // authorisation gets a token of its own, as a service's would.
            if (!credentials_.count(type)) {
                ShareKitCredential credential;
                credential.uid = sampleUid(type);
                credential.token = shareKitRandomHex(16);
                credential.secret = shareKitRandomHex(16);
                credential.expired = Clock::now() + kShareKitSampleLifetime;
                credential.available = true;
                credentials_[type] = std::make_shared<const ShareKitCredential>(std::move(credential));
            }
            user = std::make_shared<const ShareKitUser>(sampleUser(type));
        } else {
            std::string why = script == scripts_.end() || script->second.failure.empty()
                                  ? kNoAnswer
                                  : script->second.failure;
            error = shareKitFailure(ShareKitState::Fail, why);
        }
    }
    if (!result) return;
    answer([result, user, error] {
        result(error ? ShareKitState::Fail : ShareKitState::Success,
               user ? user : std::make_shared<const ShareKitUser>(), error);
    });
}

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

void ShareKit::authorize(int32_t type, AuthResult result) {
    getUserInfo(type, [result](ShareKitState state, const std::shared_ptr<const ShareKitUser>&,
                               const ErrorPtr& error) {
        if (result) result(state, error);
    });
}

void ShareKit::followUser(int32_t type, const std::string& userName, AuthResult result) {
    bool authorised;
    {
        std::lock_guard lock(mutex_);
        follows_.push_back(std::to_string(type) + ":" + userName);
        authorised = credentials_.count(type) > 0;
    }
    if (!result) return;
    answer([result, authorised, type] {
        if (authorised) result(ShareKitState::Success, nullptr);
        else result(ShareKitState::Fail, shareKitFailure(ShareKitState::Fail, displayName(type) + "尚未授权"));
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

void ShareKit::showShareActionSheet(std::vector<int32_t> types, Json content, bool inContainer,
                                    ShareReport report) {
    std::string title = "分享";
    if (content.contains("shareOptions") && content["shareOptions"].is_object())
        title = content["shareOptions"].value("title", title);
    const std::string mail = mailUrl(content);
    {
        std::lock_guard lock(mutex_);
        sheet_ = std::make_shared<const ShareSheet>(
            ShareSheet{types, std::make_shared<const Json>(std::move(content)), inContainer});
        shareReport_ = std::move(report);
    }
    SheetPresenter presenter;
    {
        std::lock_guard lock(mutex_);
        presenter = presenter_;
    }
    if (!inContainer || !presenter.present) return;
    auto message = presenter.message;
    auto openUrl = presenter.openUrl;
    presenter.present(title, types, [this, message, openUrl, mail](std::optional<int32_t> chosen) {
        if (!chosen) {
            reportShare(0, ShareKitState::Cancel, "", true);
            return;
        }
        const int32_t type = *chosen;
        reportShare(type, ShareKitState::Begin, "", false);
        // The outcome is the service's to tell, later: a failure scripted for the platform.
        std::string failure;
        bool scripted = false;
        {
            std::lock_guard lock(mutex_);
            auto script = scripts_.find(type);
            scripted = script != scripts_.end();
            if (scripted && !script->second.user)
                failure = script->second.failure.empty() ? kNoAnswer : script->second.failure;
        }
        auto tell = [this, type, message](const std::string& failed) {
            answer([this, type, failed, message] {
                reportShare(type, failed.empty() ? ShareKitState::Success : ShareKitState::Fail, failed, true);
                if (message) message(failed.empty() ? "分享成功" : "分享失败");
            });
        };
        // A mail is the system's mail program's: shared only once it opened.
        if (type == kShareKitMailType && !scripted && openUrl) {
            openUrl(mail, [tell](bool opened) { tell(opened ? "" : kMailNotOpened); });
            return;
        }
        tell(failure);
    });
}

std::string ShareKit::mailUrl(const Json& content) {
    auto text = [&content](const char* key) {
        return content.is_object() && content.contains(key) && content[key].is_string() ? content[key].get<std::string>()
                                                                                      : std::string();
    };
    std::string body = text("content");
    const std::string link = text("url");
    if (!link.empty() && body.find(link) == std::string::npos) body += (body.empty() ? "" : "\n") + link;
    std::string url = "mailto:?subject=";
    appendPercentEncoded(url, text("title"), isUrlUnreserved);
    url += "&body=";
    appendPercentEncoded(url, body, isUrlUnreserved);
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

bool ShareKit::reportShare(int32_t type, ShareKitState state, const std::string& errorDescription, bool end) {
    ShareReport report;
    {
        std::lock_guard lock(mutex_);
        if (!sheet_) return false;
        report = shareReport_;
    }
    ErrorPtr error;
    if (!errorDescription.empty())
        error = makeError(kShareKitErrorDomain, static_cast<int64_t>(state), Json{{"description", errorDescription}});
    if (report) report(type, state, error, end);
    return true;
}

void ShareKit::scriptAccount(int32_t type, ShareKitUser user, ShareKitCredential credential) {
    std::lock_guard lock(mutex_);
    scripts_[type] = Script{std::move(user), std::move(credential), ""};
}

void ShareKit::scriptFailure(int32_t type, std::string description) {
    std::lock_guard lock(mutex_);
    scripts_[type] = Script{std::nullopt, {}, std::move(description)};
    credentials_.erase(type);
}

void ShareKit::setSampleAvatarUrl(std::string url) {
    std::lock_guard lock(mutex_);
    sampleAvatarUrl_ = std::move(url);
}

std::string ShareKit::sampleAvatarUrl() const {
    std::lock_guard lock(mutex_);
    return sampleAvatarUrl_;
}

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
        std::lock_guard lock(mutex_);
        holding_ = false;
        waiting.swap(held_);
    }
    for (auto& delivery : waiting) dispatchMain(std::move(delivery));
}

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
