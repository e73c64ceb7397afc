#include "store/items/UserInfoAdditions.h"

#include "sdk/login/KSVUserInfo.h"
#include "sdk/utils/KSVJson.h"

std::string extra_mddid(const KSVUserInfo& user) {
    auto extra = user.extra();
    return extra ? extra->stringValueForKey("mddid") : std::string();
}

std::string extra_mddname(const KSVUserInfo& user) {
    auto extra = user.extra();
    return extra ? extra->stringValueForKey("mddname") : std::string();
}
