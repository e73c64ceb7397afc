/*
 * Turns a byte count into a short text by walking a list of steps and taking the first whose bound
 * lies above the count; the form without a list supplies fixed default steps.
 */
#include "guides/download/NSString+FileSize.h"

#include <cstdio>

namespace orv::guides {

StringFileSizeItem StringFileSizeItemMake(uint64_t size, uint64_t levelSize, std::string str) {
    return StringFileSizeItem{size, levelSize, std::move(str)};
}

std::string NSString_FileSize::stringByFileSize(uint64_t size) {
    static const std::vector<StringFileSizeItem> steps = {
        StringFileSizeItemMake(512, 1, "B"),
        StringFileSizeItemMake(512ULL * 1024, 1024, "KB"),
        StringFileSizeItemMake(512ULL * 1024 * 1024, 1024ULL * 1024, "MB"),
        StringFileSizeItemMake(512ULL * 1024 * 1024 * 1024, 1024ULL * 1024 * 1024, "GB"),
        StringFileSizeItemMake(UINT64_MAX, 1024ULL * 1024 * 1024 * 1024, "TB"),
    };
    return stringByFileSize(size, steps);
}

std::string NSString_FileSize::stringByFileSize(uint64_t size,
                                                const std::vector<StringFileSizeItem>& items) {
    char text[64];
    for (const auto& item : items) {
        // The bound itself belongs to the next step: 511 gives "511B", while 512 goes on to KB and
        // gives "0.50KB".
        if (item.size <= size) continue;
        // A level of 0 would divide by zero and 1 needs no fraction, so both print the whole
        // count.
        if (item.levelSize != 0 && item.levelSize != 1) {
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(size) /
                                                         static_cast<double>(item.levelSize));
        } else {
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(size));
        }
        return text + item.str;
    }
    // Reached when no bound exceeds the count: an empty list, or UINT64_MAX with the default
    // steps.
    std::snprintf(text, sizeof text, "%.2fGB", static_cast<double>(size) / (1024.0 * 1024 * 1024));
    return text;
}

}  // namespace orv::guides
