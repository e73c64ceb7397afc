#pragma once
// OpenSSL for this process, set up once and never torn down. By default OpenSSL frees its
// tables from an exit handler, without taking the locks that its users hold; our pool workers
// and the network thread are not joined at exit, so one still hashing, signing or drawing
// random bytes would read freed memory. Every user of OpenSSL, and of curl on top of it,
// calls prepareCryptoLibrary() before its first use; the operating system reclaims the tables.
// The library itself is loaded then (CryptoFunctions.h), not by the loader at start.
//
// Thread-safety: any thread.
namespace orv {

void prepareCryptoLibrary();

}  // namespace orv
