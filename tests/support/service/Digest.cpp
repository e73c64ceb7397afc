/*
 * Hashes a byte string with a single OpenSSL call and spells each digest byte as two digits, high
 * half first, so 0x0a becomes "0a".
 */
#include "support/service/Digest.h"

#include <openssl/evp.h>

namespace orv::test {

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace orv::test
