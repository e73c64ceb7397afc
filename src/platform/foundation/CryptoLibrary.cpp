#include "platform/foundation/CryptoLibrary.h"

#include <dlfcn.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/CryptoFunctions.h"
#include "platform/foundation/Log.h"

namespace orv {
namespace {

[[noreturn]] void cryptoMissing(const std::string& why) {
    logError("Crypto", why);
    std::abort();
}

template <typename Function>
void resolve(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    if (!out) cryptoMissing(std::string("the cryptography library has no ") + name);
}

CryptoEntryPoints load() {
    // The library is mapped when first needed, not by the loader at start: it is among the
    // largest the program uses, and no first screen hashes anything before it is drawn.
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        cryptoMissing(std::string("the cryptography library could not be loaded: ") + (why ? why : "libcrypto.so.3"));
    }
    CryptoEntryPoints e{};
    resolve(library, "OPENSSL_init_crypto", e.init_crypto);
    resolve(library, "EVP_MD_CTX_new", e.md_ctx_new);
    resolve(library, "EVP_MD_CTX_free", e.md_ctx_free);
    resolve(library, "EVP_md5", e.md5);
    resolve(library, "EVP_MD_fetch", e.md_fetch);
    resolve(library, "EVP_DigestInit_ex", e.digest_init_ex);
    resolve(library, "EVP_DigestInit_ex2", e.digest_init_ex2);
    resolve(library, "EVP_DigestUpdate", e.digest_update);
    resolve(library, "EVP_DigestFinal_ex", e.digest_final_ex);
    resolve(library, "EVP_Digest", e.digest);
    // Only the first set-up in the process decides about the exit handler.
    if (e.init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) logError("Crypto", "OpenSSL could not be set up");
    return e;
}

}  // namespace

const CryptoEntryPoints& cryptoLibrary() {
    static const CryptoEntryPoints loaded = load();
    return loaded;
}

void prepareCryptoLibrary() { cryptoLibrary(); }

}  // namespace orv
