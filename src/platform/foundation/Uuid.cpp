/*
 * Builds UUID texts from an installed source function or, without one, from secure random bytes.
 * The source is process-wide state behind one mutex, which both the generator and the setter take.
 */
#include "platform/foundation/Uuid.h"

#include <mutex>

#include "platform/foundation/Random.h"

namespace orv {
namespace {

std::mutex& sourceMutex() {
    // Never freed, so it stays usable while other statics are destroyed at exit.
    static auto* m = new std::mutex;
    return *m;
}

UuidSource& source() {
    static auto* s = new UuidSource;
    return *s;
}

}  // namespace

std::string uuidFromBytes(const std::array<uint8_t, 16>& input) {
    std::array<uint8_t, 16> b = input;
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[b[i] >> 4]);
        text.push_back(kHex[b[i] & 0x0f]);
    }
    return text;
}

std::string uuidString() {
    UuidSource replacement;
    {
        // The function is copied under the lock but called after its release, so a source may
        // itself call setUuidSource() without deadlocking.
        std::lock_guard<std::mutex> lock(sourceMutex());
        replacement = source();
    }
    if (replacement) return replacement();
    std::array<uint8_t, 16> bytes{};
    secureRandomBytes(bytes.data(), bytes.size());
    return uuidFromBytes(bytes);
}

void setUuidSource(UuidSource s) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    source() = std::move(s);
}

}  // namespace orv
