#pragma once
// OpenSSL for this process (the network library's TLS), set up once and never torn down. By
// default OpenSSL frees its tables from an exit handler, without taking the locks that its users
// hold; the network thread is not joined at exit, so a transfer still under way would read freed
// memory. The network library's loading calls prepareCryptoLibrary() first; the operating system
// reclaims the tables. A library that cannot be loaded is logged; the network library's own
// loading then fails with its reason.
//
// Thread-safety: any thread.
namespace orv {

void prepareCryptoLibrary();

}  // namespace orv
