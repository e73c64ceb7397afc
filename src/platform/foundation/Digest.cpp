/*
 * Computes MD5 digests over a GLib checksum, which one object holds from its construction to
 * finish(). The one-shot functions run the same path: feed the bytes, finish, and format as hex if
 * asked.
 */
#include "platform/foundation/Digest.h"

#include <glib.h>

#include <algorithm>

#include "platform/foundation/TextUtils.h"

namespace orv {

struct Md5::Context {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_MD5);
    ~Context() {
        if (checksum) g_checksum_free(checksum);
    }
};

Md5::Md5() : context_(std::make_unique<Context>()) {}

// Defined here, where Context is complete: unique_ptr cannot delete the type that the header only
// declares.
Md5::~Md5() = default;

bool Md5::update(const void* bytes, std::size_t size) {
    if (!context_->checksum) return false;
    // GLib takes a signed length: a larger piece goes in parts.
    const auto* at = static_cast<const guchar*>(bytes);
    constexpr std::size_t kLargestPiece = std::size_t(1) << 30;
    while (size > 0) {
        const std::size_t piece = std::min(size, kLargestPiece);
        g_checksum_update(context_->checksum, at, static_cast<gssize>(piece));
        at += piece;
        size -= piece;
    }
    return true;
}

std::optional<Md5Bytes> Md5::finish() {
    if (!context_->checksum) return std::nullopt;
    Md5Bytes digest{};
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    gsize length = digest.size();
    g_checksum_get_digest(context_->checksum, digest.data(), &length);
    g_checksum_free(context_->checksum);
    // The null pointer marks the object as finished: update(), finish() and ~Context() test it.
    context_->checksum = nullptr;
    if (length != digest.size()) return std::nullopt;
    return digest;
}

Md5Bytes md5Digest(const void* bytes, std::size_t size) {
    Md5 md5;
    md5.update(bytes, size);
    return md5.finish().value_or(Md5Bytes{});
}

std::string md5Hex(std::string_view bytes, bool upperCase) {
    const Md5Bytes digest = md5Digest(bytes.data(), bytes.size());
    return hexText(digest.data(), digest.size(), upperCase);
}

}  // namespace orv
