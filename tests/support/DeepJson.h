#pragma once
// Hostile JSON for the tests of every reader of outside text: documents nested far deeper
// than any reader may build (a value that deep overflows the stack of whoever copies it).
#include <string>

namespace orv::test {

// `levels` arrays, or objects under the key "a", around the number 1.
inline std::string deeplyNestedJson(int levels, bool objects = false) {
    std::string text;
    text.reserve(static_cast<size_t>(levels) * (objects ? 6 : 2) + 1);
    for (int i = 0; i < levels; ++i) text += objects ? "{\"a\":" : "[";
    text += "1";
    text.append(static_cast<size_t>(levels), objects ? '}' : ']');
    return text;
}

inline constexpr int kHostileDepth = 100000;

}  // namespace orv::test
