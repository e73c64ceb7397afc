/*
 * Answers each reading from one kit record fixed at construction, and with an empty value when
 * that record is null.
 */
#include "account/share/KSVShareCredentialInfo.h"

#include "platform/foundation/JsonValue.h"

namespace orv::account {

KSVShareCredentialInfo::KSVShareCredentialInfo(
    std::shared_ptr<const orv::ShareKitCredential> credential)
    : credential_(std::move(credential)) {}

std::string KSVShareCredentialInfo::uid() const { return credential_ ? credential_->uid : ""; }
std::string KSVShareCredentialInfo::token() const { return credential_ ? credential_->token : ""; }
std::string KSVShareCredentialInfo::secret() const { return credential_ ? credential_->secret : ""; }
std::optional<orv::Date> KSVShareCredentialInfo::expired() const {
    return credential_ ? credential_->expired : std::nullopt;
}
// Two checks are needed because a record can exist without extra data; either pointer being null
// gives a default-made Json.
orv::Json KSVShareCredentialInfo::extInfo() const {
    return credential_ && credential_->extInfo ? *credential_->extInfo : orv::Json();
}
bool KSVShareCredentialInfo::available() const { return credential_ && credential_->available; }

}  // namespace orv::account
