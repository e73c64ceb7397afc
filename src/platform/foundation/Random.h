#pragma once
// Random numbers of two kinds.
//
// Random: the process's pseudo-random generator, for choices that only need to look random
// (which tip to show, which point to flash). Tests seed it or put a source of their own in
// its place. Never use it for anything an attacker must not guess.
//
// secureRandom*: cryptographic random bytes and integers (OpenSSL's generator) for nonces,
// identifiers and keys. These can not be replaced or seeded.
//
// Thread-safety: any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv {

class Random {
public:
    // The next value in [0, 2^31 - 1], as the C library's rand() gives.
    static int32_t next();
    // A value in [0, upperBound), without modulo bias; 0 when upperBound is 0.
    static uint32_t uniform(uint32_t upperBound);
    // Restarts the generator from `seed`: the same seed gives the same sequence. Unseeded,
    // the generator starts from an unpredictable seed.
    static void seed(uint64_t seed);

    // A replacement source of raw 32-bit values (tests). With one installed, next() answers
    // its value's low 31 bits and uniform(n) its value modulo n. An empty function restores
    // the generator.
    using Source = std::function<uint32_t()>;
    static void setSource(Source source);
};

// Fills `size` bytes from the cryptographic generator. The generator failing is not a state
// the program can go on from with weaker numbers: it is logged and the process stops.
void secureRandomBytes(void* out, size_t size);
std::vector<uint8_t> secureRandomBytes(size_t size);
uint32_t secureRandomUInt32();
uint64_t secureRandomUInt64();
// A cryptographic random value in [0, upperBound), without modulo bias; 0 when upperBound
// is 0.
uint32_t secureRandomUniform(uint32_t upperBound);

}  // namespace orv
