#include "platform/foundation/Random.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <random>

#include "platform/foundation/PerThread.h"
#include "platform/foundation/Log.h"

namespace orv {
namespace {

struct PseudoRandom {
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
    Random::Source source;
};

PseudoRandom& pseudo() {
    static auto* p = new PseudoRandom;
    return *p;
}

// Rejects the low values that would make some results more likely than others (the values
// below 2^32 mod n), as arc4random_uniform does.
template <class Draw>
uint32_t unbiased(uint32_t upperBound, Draw draw) {
    if (upperBound < 2) return 0;
    uint32_t floor = static_cast<uint32_t>(-upperBound) % upperBound;
    for (;;) {
        uint32_t r = draw();
        if (r >= floor) return r % upperBound;
    }
}

}  // namespace

int32_t Random::next() {
    PseudoRandom& p = pseudo();
    std::lock_guard<std::mutex> lock(p.mutex);
    uint32_t raw = p.source ? p.source() : static_cast<uint32_t>(p.engine());
    return static_cast<int32_t>(raw & 0x7fffffffu);
}

uint32_t Random::uniform(uint32_t upperBound) {
    PseudoRandom& p = pseudo();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (upperBound == 0) return 0;
    // A test's source is taken as it is, so that its values lead to known choices.
    if (p.source) return p.source() % upperBound;
    return unbiased(upperBound, [&] { return static_cast<uint32_t>(p.engine()); });
}

void Random::seed(uint64_t seed) {
    PseudoRandom& p = pseudo();
    std::lock_guard<std::mutex> lock(p.mutex);
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    p.engine.seed(seq);
}

void Random::setSource(Source source) {
    PseudoRandom& p = pseudo();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.source = std::move(source);
}

// The kernel's generator: it is what OpenSSL's own seeds from, and asking it needs no
// start-up (OpenSSL's generator loads its providers and configuration at the first draw).
void secureRandomBytes(void* out, size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            logError("Random", "the cryptographic random generator failed");
            std::abort();
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
}

std::vector<uint8_t> secureRandomBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    secureRandomBytes(bytes.data(), size);
    return bytes;
}

namespace {

// Bumped in the child of every fork: a pool filled before the fork must not hand the same
// bytes to both processes.
std::atomic<uint64_t> gRandomForks{0};

// Bytes of the cryptographic generator drawn ahead, per thread. Each draw is a system call,
// which costs more than the bytes on a virtual machine; small draws (a nonce per signed
// request) take from here.
struct SecureRandomPool {
    unsigned char bytes[256];
    size_t used = sizeof bytes;
    uint64_t forks = 0;
    ~SecureRandomPool() { explicit_bzero(bytes, sizeof bytes); }
};

}  // namespace

uint32_t secureRandomUInt32() {
    static std::once_flag watchForks;
    std::call_once(watchForks, [] { pthread_atfork(nullptr, nullptr, [] { ++gRandomForks; }); });
    SecureRandomPool& pool = perThread<SecureRandomPool>();
    const uint64_t forks = gRandomForks.load();
    uint32_t v = 0;
    if (pool.used + sizeof v > sizeof pool.bytes || pool.forks != forks) {
        secureRandomBytes(pool.bytes, sizeof pool.bytes);
        pool.used = 0;
        pool.forks = forks;
    }
    std::memcpy(&v, pool.bytes + pool.used, sizeof v);
    // Handed out once: nothing of a drawn value stays behind.
    explicit_bzero(pool.bytes + pool.used, sizeof v);
    pool.used += sizeof v;
    return v;
}

uint64_t secureRandomUInt64() {
    uint64_t v = 0;
    secureRandomBytes(&v, sizeof v);
    return v;
}

uint32_t secureRandomUniform(uint32_t upperBound) {
    return unbiased(upperBound, [] { return secureRandomUInt32(); });
}

}  // namespace orv
