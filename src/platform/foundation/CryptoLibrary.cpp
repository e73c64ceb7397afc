#include "platform/foundation/CryptoLibrary.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <atomic>
#include <string>

#include "platform/foundation/Log.h"

namespace orv {
namespace {

std::atomic<const CryptoSha1*> gSha1{nullptr};

template <typename Function>
bool resolve(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    if (!out) logError("Crypto", std::string("the cryptography library has no ") + name);
    return out != nullptr;
}

bool setUp() {
    // The library the network library brings; mapped here first, to set it up before curl does.
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The network library cannot load without it either, and says so for each request.
        const char* why = dlerror();
        logError("Crypto", std::string("the cryptography library could not be loaded: ") + (why ? why : "libcrypto.so.3"));
        return false;
    }
    decltype(&::OPENSSL_init_crypto) init = nullptr;
    // Only the first set-up in the process decides about the exit handler.
    if (!resolve(library, "OPENSSL_init_crypto", init) || init(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
        logError("Crypto", "OpenSSL could not be set up");
        return false;
    }
    decltype(&::EVP_MD_fetch) fetch = nullptr;
    static CryptoSha1 sha1{};  // set up once, here; kept for the life of the process, as the library
    const bool all = resolve(library, "EVP_MD_CTX_new", sha1.newContext) &
                     resolve(library, "EVP_MD_CTX_free", sha1.freeContext) &
                     resolve(library, "EVP_MD_fetch", fetch) &
                     resolve(library, "EVP_DigestInit_ex2", sha1.init) &
                     resolve(library, "EVP_DigestUpdate", sha1.update) &
                     resolve(library, "EVP_DigestFinal_ex", sha1.final);
    // Fetched once: looking the digest up by name at every use costs more than a short digest.
    if (all) sha1.sha1 = fetch(nullptr, "SHA1", nullptr);
    if (all && sha1.sha1) gSha1.store(&sha1, std::memory_order_release);
    return true;
}

}  // namespace

void prepareCryptoLibrary() {
    static const bool ready = setUp();
    (void)ready;
}

const CryptoSha1* loadedCryptoSha1() { return gSha1.load(std::memory_order_acquire); }

}  // namespace orv
