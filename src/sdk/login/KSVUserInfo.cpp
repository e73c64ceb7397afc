#include "sdk/login/KSVUserInfo.h"

std::string KSVUserInfo::uid() const {
    std::lock_guard lock(mutex_);
    return uid_;
}
void KSVUserInfo::setUid(std::string uid) {
    std::lock_guard lock(mutex_);
    uid_ = std::move(uid);
}
std::string KSVUserInfo::nickName() const {
    std::lock_guard lock(mutex_);
    return nickName_;
}
void KSVUserInfo::setNickName(std::string nickName) {
    std::lock_guard lock(mutex_);
    nickName_ = std::move(nickName);
}
std::string KSVUserInfo::logo() const {
    std::lock_guard lock(mutex_);
    return logo_;
}
void KSVUserInfo::setLogo(std::string logo) {
    std::lock_guard lock(mutex_);
    logo_ = std::move(logo);
}
int32_t KSVUserInfo::level() const {
    std::lock_guard lock(mutex_);
    return level_;
}
void KSVUserInfo::setLevel(int32_t level) {
    std::lock_guard lock(mutex_);
    level_ = level;
}
