// The pinned font's faces read from a font cache are the faces a scan of the file finds, and
// nothing else of its folder; without a valid cache nothing is added and nothing is written.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/FontCache.h"
#include "platform/ui/TextLayout.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const char* name) {
    std::string templ = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

struct Folders {
    fs::path cache = freshFolder("orvianta-fontcache");
    fs::path fonts = freshFolder("orvianta-fonts");
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(cache, ignored);
        fs::remove_all(fonts, ignored);
    }
};

FcConfig* configWithCacheDirectory(const fs::path& cache) {
    FcConfig* config = FcConfigCreate();
    const std::string xml = "<?xml version=\"1.0\"?><fontconfig><cachedir>" + cache.string() +
                            "</cachedir></fontconfig>";
    EXPECT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue));
    return config;
}

// Writes the folder's cache into `cache`, as fc-cache does into the machine's.
void writeCache(const fs::path& folder, const fs::path& cache) {
    FcConfig* config = configWithCacheDirectory(cache);
    FcCache* made = FcDirCacheRead(reinterpret_cast<const FcChar8*>(folder.c_str()), FcTrue, config);
    ASSERT_NE(made, nullptr);
    FcDirCacheUnload(made);
    FcConfigDestroy(config);
}

// What identifies a face and what matching reads of it, as text.
std::vector<std::string> describe(FcConfig* config) {
    std::vector<std::string> faces;
    FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* copy = FcPatternFilter(set->fonts[i], nullptr);
        FcChar8* text = FcNameUnparse(copy);
        faces.emplace_back(reinterpret_cast<const char*>(text));
        FcStrFree(text);
        FcPatternDestroy(copy);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

}  // namespace

TEST(FontCacheTest, CachedFacesAreTheScannedOnesAndOnlyTheFilesOwn) {
    Folders folders;
    const fs::path font = folders.fonts / fs::path(TextLayout::fontFile()).filename();
    fs::copy_file(TextLayout::fontFile(), font);
    // Another font in the same folder: its faces are in the cache but not taken.
    fs::copy_file(TextLayout::fontFile(), folders.fonts / "another.ttc");
    writeCache(folders.fonts, folders.cache);

    FcConfig* cached = FcConfigCreate();
    ASSERT_TRUE(addFacesFromFontCache(cached, font.string(), folders.cache.string()));
    FcConfig* scanned = FcConfigCreate();
    ASSERT_TRUE(FcConfigAppFontAddFile(scanned, reinterpret_cast<const FcChar8*>(font.c_str())));

    const std::vector<std::string> fromCache = describe(cached), fromScan = describe(scanned);
    EXPECT_EQ(fromCache.size(), 2u);  // the proportional face and the monospaced one
    EXPECT_EQ(fromCache, fromScan);
    FcConfigDestroy(cached);
    FcConfigDestroy(scanned);
}

TEST(FontCacheTest, WithoutAValidCacheNothingIsAddedNorWritten) {
    Folders folders;
    const fs::path font = folders.fonts / "pinned.ttc";
    fs::copy_file(TextLayout::fontFile(), font);

    FcConfig* config = FcConfigCreate();
    EXPECT_FALSE(addFacesFromFontCache(config, font.string(), folders.cache.string()));
    EXPECT_TRUE(describe(config).empty());
    EXPECT_TRUE(fs::is_empty(folders.cache));
    // The caller's scan still finds the file.
    EXPECT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(font.c_str())));
    EXPECT_EQ(describe(config).size(), 2u);
    FcConfigDestroy(config);

    // A cache made before the folder changed is stale: it is not read either.
    writeCache(folders.fonts, folders.cache);
    fs::copy_file(TextLayout::fontFile(), folders.fonts / "later.ttc");
    fs::last_write_time(folders.fonts, fs::last_write_time(folders.fonts) + std::chrono::seconds(2));
    FcConfig* stale = FcConfigCreate();
    EXPECT_FALSE(addFacesFromFontCache(stale, font.string(), folders.cache.string()));
    FcConfigDestroy(stale);
}
