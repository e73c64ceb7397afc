/*
 * Checks file digests taken by path and by file URL against md5Encode over the same bytes, and
 * that unreadable input gives no digest. The tests write their files below the folder named by
 * ORVIANTA_HOME, which must be set before they run.
 */
#include "sdk/utils/KSVFileMD5Utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sdk/utils/EnDeCoding.h"

using namespace orv::sdk;

namespace fs = std::filesystem;

namespace {

fs::path home() { return fs::path(std::getenv("ORVIANTA_HOME")); }

std::vector<uint8_t> writeFile(const fs::path& path, std::size_t size) {
    std::vector<uint8_t> bytes(size);
    // The i / 7 term keeps the bytes from repeating every 256, so pieces digested in the wrong
    // order would change the result. For i = 14 the sum is 1836, stored as 44.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + i / 7) & 0xFF);
    // The temporary stream closes at the end of this statement, so the data is on file before it
    // is digested.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return bytes;
}

TEST(KSVFileMD5UtilsTest, DigestsWholeFilesReadInPieces) {
    fs::create_directories(home() / "Library/workshop");
    // Larger than one read, not a multiple of it; a name with a blank, "#", "+" and Chinese.
    fs::path path = home() / "Library/workshop/guide #1 +北京.zip";
    auto bytes = writeFile(path, 200 * 1024 + 17);
    std::string expected = md5Encode(std::span<const uint8_t>(bytes));
    EXPECT_EQ(KSVFileMD5Utils::md5ForFilePath(path.string()), expected);

    // The "+" stays literal in a file URL and is not read as a blank, unlike in urlDecode.
    std::string url = "file://" + (home() / "Library/workshop/").string() + "guide%20%231%20+%E5%8C%97%E4%BA%AC.zip";
    EXPECT_EQ(KSVFileMD5Utils::md5ForFileURL(url), expected);
    EXPECT_EQ(KSVFileMD5Utils::md5ForFileURL("file://localhost" + path.string()), std::nullopt)
        << "unescaped blanks and '#' are not a URL path";

    fs::path empty = home() / "empty";
    writeFile(empty, 0);
    // An empty file is readable, so it has the digest of zero bytes rather than nothing.
    EXPECT_EQ(KSVFileMD5Utils::md5ForFilePath(empty.string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(KSVFileMD5Utils::md5ForFileURL("FILE://localhost" + empty.string()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(KSVFileMD5UtilsTest, NothingForWhatCannotBeRead) {
    EXPECT_EQ(KSVFileMD5Utils::md5ForFilePath((home() / "missing").string()), std::nullopt);
    EXPECT_EQ(KSVFileMD5Utils::md5ForFilePath(home().string()), std::nullopt);  // a folder
    EXPECT_EQ(KSVFileMD5Utils::md5ForFilePath(""), std::nullopt);
    // The file exists, so the refusals below come from the scheme or host; the last check reads it
    // through a plain file URL.
    writeFile(home() / "f", 3);
    EXPECT_EQ(KSVFileMD5Utils::md5ForFileURL("http://host" + (home() / "f").string()), std::nullopt);
    EXPECT_EQ(KSVFileMD5Utils::md5ForFileURL("file://otherhost" + (home() / "f").string()), std::nullopt);
    EXPECT_EQ(KSVFileMD5Utils::md5ForFileURL("file:"), std::nullopt);
    EXPECT_TRUE(KSVFileMD5Utils::md5ForFileURL("file://" + (home() / "f").string()));
}

}  // namespace
