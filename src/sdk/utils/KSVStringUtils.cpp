#include "sdk/utils/KSVStringUtils.h"

#include "platform/foundation/JsonValue.h"
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/foundation/CryptoLibrary.h"
#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

std::string_view uptoZero(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

bool KSVStringUtils::isEmptyString(const orv::Json& value) {
    return !value.is_string() || value.get_ref<const std::string&>().empty();
}

bool KSVStringUtils::isEmptyString(const std::optional<std::string>& text) { return !text || text->empty(); }

bool KSVStringUtils::isEmptyString(const std::string& text) { return text.empty(); }

bool KSVStringUtils::isEmptyString(const char* text) { return !text || !*text; }

std::string KSVStringUtils::hmac_sha1(std::string_view key, std::string_view text) {
    key = uptoZero(key);
    text = uptoZero(text);
    orv::prepareCryptoLibrary();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &length);
    return base64Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace orv::sdk
