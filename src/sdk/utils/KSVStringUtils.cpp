#include "sdk/utils/KSVStringUtils.h"

#include "platform/foundation/PerThread.h"
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/CryptoFunctions.h"
#include "platform/foundation/CryptoLibrary.h"
#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

std::string_view uptoZero(std::string_view text) { return text.substr(0, text.find('\0')); }

constexpr size_t kSha1Size = 20;
constexpr size_t kSha1Block = 64;

// HMAC (RFC 2104) over SHA-1 from one digest fetched once and a context kept per thread: every
// request is signed with it, and the library's one-call HMAC fetches its algorithms and makes
// its contexts anew each time, which cost several times the digest itself.
struct Sha1Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Sha1Context() { EVP_MD_CTX_free(ctx); }
};

const EVP_MD* sha1Digest() {
    static const EVP_MD* const md = [] {
        orv::prepareCryptoLibrary();
        return EVP_MD_fetch(nullptr, "SHA1", nullptr);
    }();
    return md;
}

bool sha1Of(EVP_MD_CTX* ctx, std::string_view head, std::string_view tail, unsigned char* out) {
    unsigned int length = 0;
    return EVP_DigestInit_ex2(ctx, sha1Digest(), nullptr) == 1 &&
           EVP_DigestUpdate(ctx, head.data(), head.size()) == 1 &&
           EVP_DigestUpdate(ctx, tail.data(), tail.size()) == 1 &&
           EVP_DigestFinal_ex(ctx, out, &length) == 1 && length == kSha1Size;
}

bool hmacSha1(std::string_view key, std::string_view text, unsigned char* out) {
    Sha1Context& context = orv::perThread<Sha1Context>();
    EVP_MD_CTX* ctx = context.ctx;
    if (!ctx || !sha1Digest()) return false;
    unsigned char hashedKey[kSha1Size];
    if (key.size() > kSha1Block) {
        if (!sha1Of(ctx, key, {}, hashedKey)) return false;
        key = std::string_view(reinterpret_cast<const char*>(hashedKey), sizeof hashedKey);
    }
    char pad[kSha1Block];
    for (size_t i = 0; i < kSha1Block; ++i) pad[i] = static_cast<char>((i < key.size() ? key[i] : 0) ^ 0x36);
    unsigned char inner[kSha1Size];
    if (!sha1Of(ctx, std::string_view(pad, sizeof pad), text, inner)) return false;
    for (char& c : pad) c = static_cast<char>(c ^ 0x36 ^ 0x5c);
    return sha1Of(ctx, std::string_view(pad, sizeof pad),
                  std::string_view(reinterpret_cast<const char*>(inner), sizeof inner), out);
}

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
    unsigned char digest[kSha1Size];
    if (!hmacSha1(key, text, digest)) return {};
    return base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace orv::sdk
