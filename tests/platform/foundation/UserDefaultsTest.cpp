/*
 * Exercises a key-value store kept in a property list file: typed reads, registered fallbacks,
 * saving, damaged files and use from several threads. Setters change the object in memory, and
 * synchronize() brings the file up to date. Persistence is therefore checked by building a second
 * UserDefaults on the same path and reading from that. The tests use a file named after
 * themselves, except the last, which works on the shared standard object.
 */
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

using orv::Json;
using orv::UserDefaults;

namespace {

// Each test its own file: run by hand, all tests share one process and one home.
std::string defaultsPath() {
    // current_test_info() is null outside a running test, so this may be called only from a test
    // body, not from a static initialiser.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return orv::joinPath(orv::Sandbox::homeDirectory(), name + ".plist");
}

}  // namespace

TEST(UserDefaults, TypedGettersReadValuesAsThePlatformDid) {
    UserDefaults defaults(defaultsPath());
    defaults.setString("12abc", "text");
    defaults.setObject("YES", "yes");
    defaults.setDouble(3.7, "real");
    defaults.setBool(true, "flag");
    defaults.setInteger(-5, "int");
    defaults.setObject(Json::array({1, "two"}), "list");
    defaults.setObject(Json{{"k", "v"}}, "dict");

    struct Row {
        const char* key;
        std::optional<std::string> text;
        int64_t integer;
        bool flag;
        double real;
    };
    // A number is read from the start of a text and a fraction is cut off for integers: "12abc"
    // gives 12 and 3.7 gives 3. "YES" is true although its number is 0. A list or dictionary
    // answers these scalar getters just as a missing key does.
    const std::vector<Row> rows = {
        {"text", "12abc", 12, true, 12.0},
        {"yes", "YES", 0, true, 0.0},
        {"real", "3.7", 3, true, 3.7},
        {"flag", "1", 1, true, 1.0},
        {"int", "-5", -5, true, -5.0},
        {"list", std::nullopt, 0, false, 0.0},
        {"dict", std::nullopt, 0, false, 0.0},
        {"missing", std::nullopt, 0, false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(defaults.stringForKey(row.key), row.text);
        EXPECT_EQ(defaults.integerForKey(row.key), row.integer);
        EXPECT_EQ(defaults.boolForKey(row.key), row.flag);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(row.key), row.real);
    }
    EXPECT_EQ(defaults.arrayForKey("list"), Json::array({1, "two"}));
    // A value of the other container kind gives no value; it is not converted or wrapped.
    EXPECT_EQ(defaults.arrayForKey("dict"), std::nullopt);
    EXPECT_EQ(defaults.dictionaryForKey("dict"), (Json{{"k", "v"}}));
    EXPECT_EQ(defaults.dictionaryForKey("text"), std::nullopt);
    EXPECT_TRUE(defaults.objectForKey("missing").is_null());
}

TEST(UserDefaults, RegisteredValuesAnswerOnlyForKeysNeverSetAndAreNotStored) {
    std::string path = defaultsPath();
    {
        // The inner scope ends this object first, so the later one can know only what reached the
        // file.
        UserDefaults defaults(path);
        defaults.registerDefaults(Json{{"UserAgent", "agent"}, {"count", 3}});
        EXPECT_EQ(defaults.stringForKey("UserAgent"), "agent");
        defaults.setInteger(7, "count");
        EXPECT_EQ(defaults.integerForKey("count"), 7);
        defaults.removeObject("count");
        // Removing the set value uncovers the registered one again: 3 at first, 7 once set, then
        // back to 3.
        EXPECT_EQ(defaults.integerForKey("count"), 3);
        defaults.setObject("kept", "own");
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults again(path);
    // The new object has registered nothing, so a value here would mean that synchronize() had
    // written the fallbacks out.
    EXPECT_TRUE(again.objectForKey("UserAgent").is_null());
    EXPECT_TRUE(again.objectForKey("count").is_null());
    EXPECT_EQ(again.stringForKey("own"), "kept");
}

TEST(UserDefaults, SynchronizeWritesWhatARestartReads) {
    std::string path = defaultsPath();
    {
        UserDefaults defaults(path);
        defaults.setString("abc123", "device_token");
        defaults.setObject(Json::array({Json{{"event", "launch"}, {"n", 1.5}}}), "pending");
        EXPECT_FALSE(orv::fileExists(path)) << "nothing is written before synchronize";
        ASSERT_TRUE(defaults.synchronize());
        defaults.setObject("lost", "unsynchronised");  // dropped with the object
    }
    UserDefaults restarted(path);
    EXPECT_EQ(restarted.stringForKey("device_token"), "abc123");
    EXPECT_EQ(restarted.arrayForKey("pending"), Json::array({Json{{"event", "launch"}, {"n", 1.5}}}));
    EXPECT_TRUE(restarted.objectForKey("unsynchronised").is_null());

    // null removes; a value holding a null is refused and the old value stays.
    restarted.setObject(Json(), "device_token");
    EXPECT_TRUE(restarted.objectForKey("device_token").is_null());
    restarted.setObject(Json::array({nullptr}), "pending");
    EXPECT_EQ(restarted.arrayForKey("pending")->size(), 1u);
    // The size alone proves little, since the refused [null] also has one element. The event name
    // shows that the old list is still there.
    EXPECT_EQ(restarted.arrayForKey("pending")->at(0)["event"], "launch");
    EXPECT_TRUE(restarted.synchronize());
}

TEST(UserDefaults, ADamagedFileIsSetAsideNotOverwritten) {
    std::string path = defaultsPath();
    // A null result means the write succeeded. The text breaks off inside the dictionary, so it
    // cannot be read as a property list.
    ASSERT_EQ(orv::writeFileAtomically(path, "<plist><dict><key>a</key>"), nullptr);
    UserDefaults defaults(path);
    // A file that cannot be read leaves an empty but usable store, not an error for the caller.
    EXPECT_TRUE(defaults.objectForKey("a").is_null());
    defaults.setBool(true, "b");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(orv::readFile(path + ".damaged"), "<plist><dict><key>a</key>");
    EXPECT_TRUE(UserDefaults(path).boolForKey("b"));
}

TEST(UserDefaults, StandardDefaultsLiveInPreferencesAndTakeWritesFromManyThreads) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(&defaults, &UserDefaults::standardUserDefaults());
    EXPECT_EQ(defaults.path(), orv::Sandbox::preferencesDirectory() + "/orvianta.plist");

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads start; the store is
        // shared by reference.
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 200; ++i) {
                // The thread number in the key keeps the threads off each other's values, so a
                // read straight after the write must return i.
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                defaults.setInteger(i, key);
                EXPECT_EQ(defaults.integerForKey(key), i);
                // Saves at 0, 50, 100 and 150, so file writes overlap with changes made by the
                // other threads.
                if (i % 50 == 0) defaults.synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Values set after a thread's save at 150 may not be on disk yet; this save, after the joins,
    // covers them up to 199.
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults fromDisk(defaults.path());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(fromDisk.integerForKey("k" + std::to_string(t) + "_199"), 199);
}
