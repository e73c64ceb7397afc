/*
 * Exercises the keychain through its calls and through the file behind it: items kept under a
 * service and an account, the file's place and mode, and what a damaged or unreadable file leads
 * to. The first two tests write to the process-wide default keychain, the others to objects opened
 * at a path under the sandbox home. Opening the same path with a second object shows that a value
 * reached the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "support/DeepJson.h"
#include "support/FileModes.h"
#include "support/StoreDamage.h"
#include "platform/foundation/Sandbox.h"

using orv::Keychain;

TEST(Keychain, ItemsAreWrittenReplacedReadAndDeletedByServiceAndAccount) {
    Keychain& keychain = Keychain::defaultKeychain();

    // Absence shows as found() false with a null error, while a refused read carries an error as
    // well, so a caller needs both to tell them apart. The store must not hold this pair yet.
    auto missing = keychain.read("keychain_token", "realUser");
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.error, nullptr) << "a missing item is not an error";

    ASSERT_EQ(keychain.write("keychain_token", "realUser", "1234|&|s|&|t"), nullptr);
    ASSERT_EQ(keychain.write("keychain_token", "defaultUser", "0|&|ds|&|dt"), nullptr);
    ASSERT_EQ(keychain.write("lua_signature", "realUser", "sig"), nullptr);
    // Same pair as the first write, so its value is replaced. The other two items each differ from
    // it in one half of the key and must keep their values.
    ASSERT_EQ(keychain.write("keychain_token", "realUser", "1234|&|s2|&|t2"), nullptr);

    EXPECT_EQ(keychain.read("keychain_token", "realUser").value, "1234|&|s2|&|t2");
    EXPECT_EQ(keychain.read("keychain_token", "defaultUser").value, "0|&|ds|&|dt");
    EXPECT_EQ(keychain.read("lua_signature", "realUser").value, "sig");

    ASSERT_EQ(keychain.deleteItem("keychain_token", "realUser"), nullptr);
    EXPECT_FALSE(keychain.read("keychain_token", "realUser").found());
    EXPECT_EQ(keychain.read("lua_signature", "realUser").value, "sig");
    // Unlike a read, a delete of an absent item is reported as an error, with a code of its own.
    orv::ErrorPtr again = keychain.deleteItem("keychain_token", "realUser");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->code, orv::kKeychainItemNotFound);

    // An empty value is a value.
    ASSERT_EQ(keychain.write("s", "a", ""), nullptr);
    EXPECT_EQ(keychain.read("s", "a").value, "");
}

TEST(Keychain, TheFileIsOwnerOnlyOutsideTheHomeAndOutlivesTheApplicationData) {
    const std::string path = std::getenv("ORVIANTA_KEYCHAIN");
    EXPECT_EQ(Keychain::defaultPath(), path);
    EXPECT_FALSE(orv::isInside(orv::Sandbox::homeDirectory(), path));

    ASSERT_EQ(Keychain::defaultKeychain().write("keychain_token", "defaultUser", "0|&|s|&|t"), nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(orv::removeItem(orv::Sandbox::homeDirectory()), nullptr);  // the application removed
    // A new object has only the file to read from, so the value found here outlived the folder
    // just removed.
    Keychain reopened(path);
    EXPECT_EQ(reopened.read("keychain_token", "defaultUser").value, "0|&|s|&|t");
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);  // the home back, for tests run after this one
}

TEST(Keychain, ADamagedFileIsSetAsideLoggedAndTheNextWriteMakesASoundOne) {
    std::string path = orv::joinPath(orv::Sandbox::homeDirectory(), "sub/keychain");
    Keychain keychain(path);
    ASSERT_EQ(keychain.write("s", "a", "v"), nullptr);  // makes the folder
    EXPECT_TRUE(orv::isDirectory(orv::joinPath(orv::Sandbox::homeDirectory(), "sub")));

    const std::string nested = "{\"items\": " + orv::test::deeplyNestedJson(orv::test::kHostileDepth) + "}";
    for (const std::string& damage : {std::string("not json"), std::string("{\"items\": 3}"),
                                      std::string("{\"items\": [{\"service\": 1}]}"), nested}) {
        SCOPED_TRACE(damage.substr(0, 40));
        ASSERT_EQ(orv::writeFileAtomically(path, damage), nullptr);
        // Made anew each round, after the damage is in place, so the counts below cover that round
        // alone.
        orv::test::LogCapture log;
        auto read = keychain.read("s", "a");
        EXPECT_FALSE(read.found());
        EXPECT_EQ(read.error, nullptr) << "damage is healed, not handed on";
        EXPECT_EQ(log.linesWith({path, "damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
        EXPECT_EQ(orv::readFile(path + ".damaged"), damage);
        // Written again, as a keychain that reads back: the token fetched at launch is kept.
        EXPECT_EQ(keychain.write("s", "b", "v"), nullptr);
        EXPECT_EQ(Keychain(path).read("s", "b").value, "v");
        // Still one line: the read has already dealt with the damage, so neither the write nor the
        // second object meets it again.
        EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    }

    ASSERT_EQ(orv::removeItem(path), nullptr);
    EXPECT_NE(keychain.write("s", "a", std::string("\xff\xfe")), nullptr) << "not UTF-8: refused, no crash";
    EXPECT_FALSE(keychain.read("s", "a").found());
}

// A keychain this user may not read (left by a run under another user) is no damage: said once,
// left where it is, and never written over; reads and writes answer the refusal.
TEST(Keychain, AFileTheUserMayNotReadIsKeptSaidOnceAndNeverWrittenOver) {
    std::string why;
    // File modes do not hold back a privileged process, so without this the chmod to 0 might
    // refuse nothing.
    if (!orv::test::makeFileModesBind(&why)) GTEST_SKIP() << why;
    const std::string path = orv::joinPath(orv::Sandbox::homeDirectory(), "denied/keychain");
    Keychain keychain(path);
    ASSERT_EQ(keychain.write("s", "a", "v"), nullptr);
    const auto bytes = orv::readFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    orv::test::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        auto read = keychain.read("s", "a");
        EXPECT_FALSE(read.found());
        ASSERT_NE(read.error, nullptr);
        EXPECT_EQ(read.error->code, EACCES);
    }
    EXPECT_NE(keychain.write("s", "b", "w"), nullptr);
    EXPECT_NE(keychain.deleteItem("s", "a"), nullptr);
    // Five calls were refused, three reads, a write and a delete, and together they log one line.
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({"cannot read " + path, "not written over"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_FALSE(orv::fileExists(path + ".damaged"));

    // The same object is used again below, so a refusal must not be remembered once the mode
    // allows reading.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(orv::readFile(path), bytes);
    EXPECT_EQ(keychain.read("s", "a").value, "v");
}
