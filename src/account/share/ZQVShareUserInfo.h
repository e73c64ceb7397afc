/*
 * Adapts one user record of the kit to the profile interface of the service SDK. The constructor
 * settles the record once, and the accessors all read that same const record, the plain fields
 * directly here and the JSON parts through a null check in the source file.
 */
#pragma once
// A social account's profile as the sharing kit returned it: read-only views of the kit's
// record (held strongly).
//
// Thread-safety: any thread (immutable).
#include <memory>

#include "account/Namespace.h"
#include "platform/kits/ShareKit.h"
#include "sdk/service/IKSVShare.h"

namespace orv::account {

class ZQVShareUserInfo : public IKSVShareUserInfo {
public:
    // Null is accepted: the accessors below dereference without a check because an empty record
    // then takes its place.
    explicit ZQVShareUserInfo(std::shared_ptr<const orv::ShareKitUser> user);

    std::string uid() const override { return user_->uid; }
    int32_t gender() const override { return user_->gender; }
    std::string nickname() const override { return user_->nickname; }
    std::string profileImage() const override { return user_->profileImage; }
    std::string birthday() const override { return user_->birthday; }
    std::string verifyReason() const override { return user_->verifyReason; }
    int32_t verifyType() const override { return user_->verifyType; }
    std::string url() const override { return user_->url; }
    int32_t followerCount() const override { return user_->followerCount; }
    int32_t friendCount() const override { return user_->friendCount; }
    int32_t shareCount() const override { return user_->shareCount; }
    int32_t level() const override { return user_->level; }
    // The record holds its JSON parts by pointer, and an absent one reads as a default-made Json.
    orv::Json educations() const override;
    orv::Json works() const override;
    std::string aboutMe() const override { return user_->aboutMe; }
    orv::Json sourceData() const override;

private:
    std::shared_ptr<const orv::ShareKitUser> user_;  // never null
};

}  // namespace orv::account
