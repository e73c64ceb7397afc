#include "platform/foundation/CryptoLibrary.h"

#include <dlfcn.h>
#include <openssl/crypto.h>

#include <string>

#include "platform/foundation/Log.h"

namespace orv {
namespace {

bool setUp() {
    // The library the network library brings; mapped here first, to set it up before curl does.
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The network library cannot load without it either, and says so for each request.
        const char* why = dlerror();
        logError("Crypto", std::string("the cryptography library could not be loaded: ") + (why ? why : "libcrypto.so.3"));
        return false;
    }
    auto init = reinterpret_cast<decltype(&::OPENSSL_init_crypto)>(dlsym(library, "OPENSSL_init_crypto"));
    // Only the first set-up in the process decides about the exit handler.
    if (!init || init(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
        logError("Crypto", "OpenSSL could not be set up");
        return false;
    }
    return true;
}

}  // namespace

void prepareCryptoLibrary() {
    static const bool ready = setUp();
    (void)ready;
}

}  // namespace orv
