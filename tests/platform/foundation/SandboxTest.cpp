#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"

TEST(Sandbox, PrepareMakesThePhoneLayoutUnderTheHomeFromTheEnvironment) {
    const std::string home = std::getenv("ORVIANTA_HOME");
    EXPECT_EQ(orv::Sandbox::homeDirectory(), home);
    ASSERT_EQ(orv::removeItem(home), nullptr);  // even a removed home comes back

    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    const std::vector<std::pair<std::string, std::string>> layout = {
        {orv::Sandbox::workshopDirectory(), "Library/workshop"},
        {orv::Sandbox::downloadCacheDirectory(), "Library/DownloadCache"},
        {orv::Sandbox::luaDirectory(), "Library/.lua"},
        {orv::Sandbox::managedImageCacheDirectory(), "Library/managed_image_cache"},
        {orv::Sandbox::preferencesDirectory(), "Library/Preferences"},
        {orv::Sandbox::cachesDirectory(), "Library/Caches"},
        {orv::Sandbox::documentsDirectory(), "Documents"},
        {orv::Sandbox::temporaryDirectory(), "tmp"},
    };
    for (const auto& [path, relative] : layout) {
        EXPECT_EQ(path, home + "/" + relative);
        EXPECT_TRUE(orv::isDirectory(path)) << path;
    }
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the home folder is the owner's only";

    // A second run keeps what the application stored.
    std::string kept = orv::joinPath(orv::Sandbox::workshopDirectory(), "maindb.sqlite");
    ASSERT_EQ(orv::writeFileAtomically(kept, "db"), nullptr);
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    EXPECT_EQ(orv::readFile(kept), "db");
}
