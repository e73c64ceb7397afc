#pragma once
// The signed-in user as the whole application reads it. The environment keeps one record
// for the whole process; signing out empties it rather than replacing it.
//
// Thread-safety: any thread (one lock).
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/foundation/Object.h"

class KSVUserInfo : public orv::Object {
    ORV_CLASS(KSVUserInfo, orv::Object)

public:
    std::string uid() const;
    void setUid(std::string uid);
    std::string nickName() const;
    void setNickName(std::string nickName);
    std::string logo() const;
    void setLogo(std::string logo);
    int32_t level() const;
    void setLevel(int32_t level);

private:
    mutable std::mutex mutex_;
    std::string uid_, nickName_, logo_;
    int32_t level_ = 0;
};
