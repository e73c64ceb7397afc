#pragma once
// A social account's credential as the sharing kit keeps it: read-only views of the kit's
// record; every reading is empty when the kit holds none.
//
// Thread-safety: any thread (immutable).
#include <memory>

#include "account/Namespace.h"
#include "platform/kits/ShareKit.h"
#include "sdk/service/IKSVShare.h"

namespace orv::account {

class KSVShareCredentialInfo : public IKSVShareCredentialInfo {
public:
    explicit KSVShareCredentialInfo(std::shared_ptr<const orv::ShareKitCredential> credential);

    std::string uid() const override;
    std::string token() const override;
    std::string secret() const override;
    std::optional<orv::Date> expired() const override;
    orv::Json extInfo() const override;
    bool available() const override;

private:
    std::shared_ptr<const orv::ShareKitCredential> credential_;
};

}  // namespace orv::account
