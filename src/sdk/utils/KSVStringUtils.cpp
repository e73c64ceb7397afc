#include "sdk/utils/KSVStringUtils.h"

#include <glib.h>

#include "platform/foundation/PerThread.h"
#include "platform/foundation/JsonValue.h"

#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

std::string_view uptoZero(std::string_view text) { return text.substr(0, text.find('\0')); }

constexpr size_t kSha1Size = 20;
constexpr size_t kSha1Block = 64;

// HMAC (RFC 2104) over SHA-1 from GLib's checksum, one kept per thread and reset for each
// digest: every request is signed with it, and making a checksum costs about as much as the
// digest of a short text.
struct Sha1Context {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA1);
    ~Sha1Context() {
        if (checksum) g_checksum_free(checksum);
    }
};

bool sha1Of(GChecksum* checksum, std::string_view head, std::string_view tail, unsigned char* out) {
    g_checksum_reset(checksum);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(head.data()), static_cast<gssize>(head.size()));
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(tail.data()), static_cast<gssize>(tail.size()));
    gsize length = kSha1Size;
    g_checksum_get_digest(checksum, out, &length);
    return length == kSha1Size;
}

bool hmacSha1(std::string_view key, std::string_view text, unsigned char* out) {
    GChecksum* checksum = orv::perThread<Sha1Context>().checksum;
    // A signed length: texts past it are not signed (no request comes near).
    constexpr size_t kLargestText = size_t(1) << 30;
    if (!checksum || key.size() > kLargestText || text.size() > kLargestText) return false;
    unsigned char hashedKey[kSha1Size];
    if (key.size() > kSha1Block) {
        if (!sha1Of(checksum, key, {}, hashedKey)) return false;
        key = std::string_view(reinterpret_cast<const char*>(hashedKey), sizeof hashedKey);
    }
    char pad[kSha1Block];
    for (size_t i = 0; i < kSha1Block; ++i) pad[i] = static_cast<char>((i < key.size() ? key[i] : 0) ^ 0x36);
    unsigned char inner[kSha1Size];
    if (!sha1Of(checksum, std::string_view(pad, sizeof pad), text, inner)) return false;
    for (char& c : pad) c = static_cast<char>(c ^ 0x36 ^ 0x5c);
    return sha1Of(checksum, std::string_view(pad, sizeof pad),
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
