/*
 * Reads the bundle's two version texts and orders dotted versions by number rather than by
 * character. A comparison trims both texts, splits them at the dots, reduces the pieces to their
 * leading digits and walks them from the left until two numbers differ. Nothing is kept between
 * calls.
 */
#include "account/version/Utils_Version.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "views/ValueAdditions.h"

namespace orv::account {

namespace {

std::optional<std::string> bundleText(const char* key) {
    return orv::Bundle::mainBundle().stringForInfoDictionaryKey(key);
}


// The result has at least one piece: an empty text gives one empty piece. "1..2" gives "1", "" and
// "2", so an empty piece keeps its place and counts 0.
std::vector<std::string> components(const std::string& version) {
    std::vector<std::string> parts;
    const std::string text = orv::views::trimString(version);
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The leading decimal digits as a number; 0 without any (saturating, so a long run of digits
// cannot overflow).
uint64_t leadingNumber(const std::string& part) {
    uint64_t value = 0;
    for (char c : part) {
        // A suffix ends the number: "3b2" gives 3 and "b3" gives 0. The cast is needed because
        // isdigit is undefined for a negative char.
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

std::string Utils_Version::appVersion() {
    if (auto marketing = markingVersion(); marketing && !marketing->empty()) return *marketing;
    return technicalVersion().value_or("");
}

std::optional<std::string> Utils_Version::markingVersion() {
    return bundleText(orv::info_keys::kShortVersion);
}

std::optional<std::string> Utils_Version::technicalVersion() {
    return bundleText(orv::info_keys::kVersion);
}

int Utils_Version::compareOldVersion(const std::string& oldVersion, const std::string& newVersion) {
    const auto oldParts = components(oldVersion);
    const auto newParts = components(newVersion);
    const size_t count = std::max(oldParts.size(), newParts.size());
    for (size_t i = 0; i < count; ++i) {
        const uint64_t newNumber = i < newParts.size() ? leadingNumber(newParts[i]) : 0;
        // The shorter version is padded with 0: old "2.0.1" against new "2.0" ties twice, then 0 <
        // 1 returns 1.
        const uint64_t oldNumber = i < oldParts.size() ? leadingNumber(oldParts[i]) : 0;
        if (newNumber > oldNumber) return -1;
        if (newNumber < oldNumber) return 1;
    }
    return 0;
}

}  // namespace orv::account
