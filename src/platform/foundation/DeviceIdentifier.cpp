/*
 * Hands out one random identifier per installation: the first call makes it and stores it in the
 * user defaults, and later calls read it back.
 */
#include "platform/foundation/DeviceIdentifier.h"

#include <mutex>

#include "platform/foundation/Random.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/UserDefaults.h"

namespace orv {

namespace {
constexpr const char* kDeviceIdentifierKey = "OpenUDID";
constexpr size_t kDeviceIdentifierBytes = 20;
}  // namespace

std::string sharedDeviceIdentifier() {
    static std::mutex mutex;
    // Held from the read to the write, so two first calls at once cannot make different
    // identifiers.
    std::lock_guard lock(mutex);
    auto& defaults = UserDefaults::standardUserDefaults();
    if (auto kept = defaults.stringForKey(kDeviceIdentifierKey); kept && !kept->empty()) return *kept;
    const std::vector<uint8_t> bytes = secureRandomBytes(kDeviceIdentifierBytes);
    std::string made = hexText(bytes.data(), bytes.size());
    defaults.setString(made, kDeviceIdentifierKey);
    defaults.synchronize();
    return made;
}

}  // namespace orv
