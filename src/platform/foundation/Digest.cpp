#include "platform/foundation/Digest.h"


#include "platform/foundation/CryptoFunctions.h"
#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/TextUtils.h"

namespace orv {

struct Md5::Context {
    EVP_MD_CTX* ctx = nullptr;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : context_(std::make_unique<Context>()) {
    prepareCryptoLibrary();
    context_->ctx = EVP_MD_CTX_new();
    if (context_->ctx && EVP_DigestInit_ex(context_->ctx, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(context_->ctx);
        context_->ctx = nullptr;
    }
}

Md5::~Md5() = default;

bool Md5::update(const void* bytes, std::size_t size) {
    if (!context_->ctx) return false;
    if (EVP_DigestUpdate(context_->ctx, bytes, size) == 1) return true;
    EVP_MD_CTX_free(context_->ctx);
    context_->ctx = nullptr;
    return false;
}

std::optional<Md5Bytes> Md5::finish() {
    if (!context_->ctx) return std::nullopt;
    Md5Bytes digest{};
    unsigned int length = 0;
    const bool done = EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) == 1 && length == digest.size();
    EVP_MD_CTX_free(context_->ctx);
    context_->ctx = nullptr;
    if (!done) return std::nullopt;
    return digest;
}

Md5Bytes md5Digest(const void* bytes, std::size_t size) {
    // Fetched once: EVP_md5() is looked up in the providers' tables (under a lock) at every use,
    // which costs more than the digest of a short text (a request's nonce).
    static const EVP_MD* const md5 = [] {
        prepareCryptoLibrary();
        return EVP_MD_fetch(nullptr, "MD5", nullptr);
    }();
    Md5Bytes digest{};
    unsigned int length = 0;
    EVP_Digest(bytes, size, digest.data(), &length, md5 ? md5 : EVP_md5(), nullptr);
    return digest;
}

std::string md5Hex(std::string_view bytes, bool upperCase) {
    const Md5Bytes digest = md5Digest(bytes.data(), bytes.size());
    return hexText(digest.data(), digest.size(), upperCase);
}

}  // namespace orv
