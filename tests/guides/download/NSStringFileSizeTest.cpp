/*
 * Formats byte counts as text and checks where one unit gives way to the next, with the built-in
 * steps, with a caller's own list, and with an empty list.
 */
#include <gtest/gtest.h>

#include "guides/download/NSString+FileSize.h"

using namespace orv::guides;

TEST(NSStringFileSize, DefaultSteps) {
    // The unit changes at half of the next one: 511 stays in bytes, 512 is 512/1024 = 0.50KB.
    // UINT64_MAX lies past the last step and falls back to GB: 2^64 / 2^30 = 17179869184.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0B"},           {511, "511B"},           {512, "0.50KB"},
        {1536, "1.50KB"},    {1048576, "1.00MB"},     {536870912, "0.50GB"},
        {549755813888ULL, "0.50TB"}, {UINT64_MAX, "17179869184.00GB"},
    };
    for (auto [size, text] : cases) EXPECT_EQ(NSString_FileSize::stringByFileSize(size), text) << size;
}

TEST(NSStringFileSize, OwnStepsAndEmptyList) {
    std::vector<StringFileSizeItem> settings = {
        StringFileSizeItemMake(536870912, 1048576, "MB"),
        StringFileSizeItemMake(549755813888ULL, 1073741824, "GB"),
        StringFileSizeItemMake(UINT64_MAX, 1099511627776ULL, "TB"),
    };
    // 1024 is under the first limit, so it is divided by 1048576 and the 0.00098 left rounds to
    // 0.00.
    EXPECT_EQ(NSString_FileSize::stringByFileSize(1024, settings), "0.00MB");
    EXPECT_EQ(NSString_FileSize::stringByFileSize(1073741824, {}), "1.00GB");
    EXPECT_EQ(NSString_FileSize::stringByFileSize(5, {}), "0.00GB");
}
