#include "platform/foundation/CryptoLibrary.h"

#include <openssl/crypto.h>

#include <mutex>

#include "platform/foundation/Log.h"

namespace orv {

void prepareCryptoLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Only the first set-up in the process decides about the exit handler.
        if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
            logError("Crypto", "OpenSSL could not be set up");
    });
}

}  // namespace orv
