/*
 * Makes sure there is a record to read, and answers a default-made Json for an absent JSON part.
 */
#include "account/share/ZQVShareUserInfo.h"

#include "platform/foundation/JsonValue.h"

namespace orv::account {

// A null user is replaced by a default-made record, so user_ can always be dereferenced.
ZQVShareUserInfo::ZQVShareUserInfo(std::shared_ptr<const orv::ShareKitUser> user)
    : user_(user ? std::move(user) : std::make_shared<const orv::ShareKitUser>()) {}

namespace {
orv::Json valueOf(const std::shared_ptr<const orv::Json>& json) { return json ? *json : orv::Json(); }
}  // namespace

orv::Json ZQVShareUserInfo::educations() const { return valueOf(user_->educations); }
orv::Json ZQVShareUserInfo::works() const { return valueOf(user_->works); }
orv::Json ZQVShareUserInfo::sourceData() const { return valueOf(user_->sourceData); }

}  // namespace orv::account
