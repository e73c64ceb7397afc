#pragma once
#include "guides/Namespace.h"
// Byte counts as short texts with a unit ("1.50MB") for guide rows and cache sizes.
//
// Thread-safety: any thread (pure functions).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::guides {

// One unit step: counts below `size` are shown in units of `levelSize` bytes named `str`.
struct StringFileSizeItem {
    uint64_t size = 0;
    uint64_t levelSize = 0;
    std::string str;
};

StringFileSizeItem StringFileSizeItemMake(uint64_t size, uint64_t levelSize, std::string str);

struct NSString_FileSize {
    // The default steps B, KB, MB, GB, TB; each switches to the next unit at half of it.
    static std::string stringByFileSize(uint64_t size);
    static std::string stringByFileSize(uint64_t size, const std::vector<StringFileSizeItem>& items);
};

}  // namespace orv::guides
