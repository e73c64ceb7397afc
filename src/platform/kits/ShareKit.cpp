#include "platform/kits/ShareKit.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIImage.h"

namespace orv {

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
        if (script == scripts_.end() || !script->second.user) {
            std::string why = script == scripts_.end() || script->second.failure.empty()
                                  ? "the platform did not answer"
                                  : script->second.failure;
            error = makeError(kShareKitErrorDomain, static_cast<int64_t>(ShareKitState::Fail),
                              Json{{"description", why}});
        } else {
            if (!credentials_.count(type))
                credentials_[type] = std::make_shared<const ShareKitCredential>(script->second.credential);
            user = std::make_shared<const ShareKitUser>(*script->second.user);
        }
    }
    if (!result) return;
    dispatchMain([result, user, error] {
        result(error ? ShareKitState::Fail : ShareKitState::Success,
               user ? user : std::make_shared<const ShareKitUser>(), error);
    });
}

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
    dispatchMain([result, authorised] {
        if (authorised) result(ShareKitState::Success, nullptr);
        else result(ShareKitState::Fail, makeError(kShareKitErrorDomain, 2, Json{{"description", "not authorised"}}));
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
    {
        std::lock_guard lock(mutex_);
        sheet_ = std::make_shared<const ShareSheet>(
            ShareSheet{types, std::make_shared<const Json>(std::move(content)), inContainer});
        shareReport_ = std::move(report);
    }
    if (!inContainer) return;
    std::vector<std::string> names;
    for (int32_t type : types) names.push_back(displayName(type));
    auto sheet = UIActionSheet::initWithTitle(title, {}, std::string("取消"), std::nullopt, names);
    // Each service by its mark, in a grid, as the person knows them from their phones.
    for (size_t i = 0; i < types.size(); ++i)
        sheet->setButtonImage(sheet->firstOtherButtonIndex() + static_cast<int64_t>(i),
                              UIImage::imageNamed("share_icon_" + std::to_string(types[i])));
    sheet->setClickedHandler([this, types](UIActionSheet& shown, int64_t index) {
        if (index == shown.cancelButtonIndex()) {
            reportShare(0, ShareKitState::Cancel, "", true);
            return;
        }
        const int64_t service = index - shown.firstOtherButtonIndex();
        if (service < 0 || service >= static_cast<int64_t>(types.size())) return;
        const int32_t type = types[static_cast<size_t>(service)];
        reportShare(type, ShareKitState::Begin, "", false);
        reportShare(type, ShareKitState::Success, "", true);
    });
    sheet->showInView(nullptr);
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

void ShareKit::reset() {
    std::lock_guard lock(mutex_);
    appKey_.clear();
    connected_.clear();
    scripts_.clear();
    credentials_.clear();
    follows_.clear();
    sheet_ = nullptr;
    shareReport_ = nullptr;
}

}  // namespace orv
