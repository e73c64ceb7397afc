#pragma once
// OpenSSL for this process (the network library's TLS), set up once and never torn down. By
// default OpenSSL frees its tables from an exit handler, without taking the locks that its users
// hold; the network thread is not joined at exit, so a transfer still under way would read freed
// memory. The network library's loading calls prepareCryptoLibrary() first; the operating system
// reclaims the tables. A library that cannot be loaded is logged; the network library's own
// loading then fails with its reason.
//
// Once it is loaded, its SHA-1 (which uses the processor's SHA instructions) is offered for
// request signatures, which are made with GLib's until then: nothing loads it for a signature.
//
// Thread-safety: any thread.
#include <cstddef>

struct evp_md_ctx_st;
struct evp_md_st;

namespace orv {

void prepareCryptoLibrary();

struct CryptoSha1 {
    evp_md_ctx_st* (*newContext)();
    void (*freeContext)(evp_md_ctx_st*);
    const evp_md_st* sha1;  // fetched once
    int (*init)(evp_md_ctx_st*, const evp_md_st*, const void* params);
    int (*update)(evp_md_ctx_st*, const void*, size_t);
    int (*final)(evp_md_ctx_st*, unsigned char*, unsigned int*);
};

// The library's SHA-1 once prepareCryptoLibrary() has loaded it; null before (or without it).
const CryptoSha1* loadedCryptoSha1();

}  // namespace orv
