#include "sdk/utils/KSVStringUtils.h"

#include <glib.h>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/PerThread.h"
#include "platform/foundation/JsonValue.h"

#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

std::string_view uptoZero(std::string_view text) { return text.substr(0, text.find('\0')); }

constexpr size_t kSha1Size = 20;
constexpr size_t kSha1Block = 64;

// HMAC (RFC 2104) over SHA-1, with a context kept per thread and reset for each digest (every
// request is signed; making a context costs about as much as a short digest): OpenSSL's once
// the network library has loaded it (it uses the processor's SHA instructions), GLib's before
// (a launch signs its first requests before then, and loads nothing for them).
class Sha1 {
public:
    ~Sha1() {
        if (glib_) g_checksum_free(glib_);
        if (crypto_) crypto_->freeContext(context_);
    }

    bool digest(std::string_view head, std::string_view tail, unsigned char* out) {
        if (!crypto_) useCryptoIfLoaded();
        if (crypto_) {
            unsigned int length = 0;
            return crypto_->init(context_, crypto_->sha1, nullptr) == 1 &&
                   crypto_->update(context_, head.data(), head.size()) == 1 &&
                   crypto_->update(context_, tail.data(), tail.size()) == 1 &&
                   crypto_->final(context_, out, &length) == 1 && length == kSha1Size;
        }
        if (!glib_) glib_ = g_checksum_new(G_CHECKSUM_SHA1);
        g_checksum_reset(glib_);
        g_checksum_update(glib_, reinterpret_cast<const guchar*>(head.data()), static_cast<gssize>(head.size()));
        g_checksum_update(glib_, reinterpret_cast<const guchar*>(tail.data()), static_cast<gssize>(tail.size()));
        gsize length = kSha1Size;
        g_checksum_get_digest(glib_, out, &length);
        return length == kSha1Size;
    }

private:
    void useCryptoIfLoaded() {
        const orv::CryptoSha1* crypto = orv::loadedCryptoSha1();
        if (!crypto) return;
        context_ = crypto->newContext();
        if (context_) crypto_ = crypto;
    }

    GChecksum* glib_ = nullptr;
    const orv::CryptoSha1* crypto_ = nullptr;
    evp_md_ctx_st* context_ = nullptr;
};

bool hmacSha1(std::string_view key, std::string_view text, unsigned char* out) {
    Sha1& sha1 = orv::perThread<Sha1>();
    // GLib takes a signed length: texts past it are not signed (no request comes near).
    constexpr size_t kLargestText = size_t(1) << 30;
    if (key.size() > kLargestText || text.size() > kLargestText) return false;
    unsigned char hashedKey[kSha1Size];
    if (key.size() > kSha1Block) {
        if (!sha1.digest(key, {}, hashedKey)) return false;
        key = std::string_view(reinterpret_cast<const char*>(hashedKey), sizeof hashedKey);
    }
    char pad[kSha1Block];
    for (size_t i = 0; i < kSha1Block; ++i) pad[i] = static_cast<char>((i < key.size() ? key[i] : 0) ^ 0x36);
    unsigned char inner[kSha1Size];
    if (!sha1.digest(std::string_view(pad, sizeof pad), text, inner)) return false;
    for (char& c : pad) c = static_cast<char>(c ^ 0x36 ^ 0x5c);
    return sha1.digest(std::string_view(pad, sizeof pad),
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
