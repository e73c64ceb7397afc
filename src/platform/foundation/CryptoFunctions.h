#pragma once
// OpenSSL's digests, through the library loaded when the process first needs it (see
// CryptoLibrary.h). Only the digest code includes this header: after it, the EVP_* calls it
// makes go through the loaded library's entry points.
//
// Thread-safety: any thread; the first caller loads, the others wait for it.
#include <openssl/evp.h>

namespace orv {

struct CryptoEntryPoints {
    decltype(&::OPENSSL_init_crypto) init_crypto;
    decltype(&::EVP_MD_CTX_new) md_ctx_new;
    decltype(&::EVP_MD_CTX_free) md_ctx_free;
    decltype(&::EVP_md5) md5;
    decltype(&::EVP_MD_fetch) md_fetch;
    decltype(&::EVP_DigestInit_ex) digest_init_ex;
    decltype(&::EVP_DigestInit_ex2) digest_init_ex2;
    decltype(&::EVP_DigestUpdate) digest_update;
    decltype(&::EVP_DigestFinal_ex) digest_final_ex;
    decltype(&::EVP_Digest) digest;
};

// The loaded library's entry points, set up (prepareCryptoLibrary()); the process ends with a
// logged reason when the library cannot be loaded, as nothing could be signed or checked.
const CryptoEntryPoints& cryptoLibrary();

}  // namespace orv

#define EVP_MD_CTX_new (::orv::cryptoLibrary().md_ctx_new)
#define EVP_MD_CTX_free (::orv::cryptoLibrary().md_ctx_free)
#define EVP_md5 (::orv::cryptoLibrary().md5)
#define EVP_MD_fetch (::orv::cryptoLibrary().md_fetch)
#define EVP_DigestInit_ex (::orv::cryptoLibrary().digest_init_ex)
#define EVP_DigestInit_ex2 (::orv::cryptoLibrary().digest_init_ex2)
#define EVP_DigestUpdate (::orv::cryptoLibrary().digest_update)
#define EVP_DigestFinal_ex (::orv::cryptoLibrary().digest_final_ex)
#define EVP_Digest (::orv::cryptoLibrary().digest)
