/*
 * Reads two texts from the user's extra record, with an empty string standing in when the user has
 * no such record.
 */
#include "store/items/UserInfoAdditions.h"

#include "sdk/login/KSVUserInfo.h"
#include "sdk/utils/KSVJson.h"

namespace orv::store {

std::string extra_mddid(const KSVUserInfo& user) {
    // The record is fetched once and tested before use, because a user may have none.
    auto extra = user.extra();
    return extra ? extra->stringValueForKey("mddid") : std::string();
}

std::string extra_mddname(const KSVUserInfo& user) {
    auto extra = user.extra();
    return extra ? extra->stringValueForKey("mddname") : std::string();
}

}  // namespace orv::store
