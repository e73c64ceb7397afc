// The pending list of usage events across ends of the process: each "launch" opens the list
// afresh on a defaults object read from the file, and a "crash" drops the list and the defaults
// in memory without writing anything. Folds (the write of the defaults file and the emptying
// of the journal) are held until the case runs them, so that a crash can come before them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/click/KSVClickPendingList.h"
#include "support/StoreDamage.h"

using orv::Json;
using orv::sdk::KSVClickPendingList;

namespace {

constexpr const char* kKey = "pending";

class KSVClickPendingListTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = orv::joinPath(orv::Sandbox::temporaryDirectory(), "pending-list");
        defaultsPath = orv::joinPath(folder, "orvianta.plist");
        journalPath = KSVClickPendingList::journalPathFor(defaultsPath);
    }

    // A new launch: the defaults as the file has them, the list over them.
    void launch(size_t limit = 100) {
        list.reset();
        defaults = std::make_shared<orv::UserDefaults>(defaultsPath);
        list = std::make_unique<KSVClickPendingList>(
            kKey, limit, defaults, [this](std::function<void()> fold) { folds.push_back(std::move(fold)); });
    }
    // The process ends by a kill: nothing held in memory reaches the disk.
    void crash() {
        list.reset();
        defaults.reset();
        folds.clear();
    }
    void runFolds() {
        auto due = std::move(folds);
        folds.clear();
        for (auto& fold : due) fold();
    }

    static Json record(const std::string& guid) {
        return Json{{"basic", {{"event_code", "tap"}, {"event_guid", guid}}}, {"attr", {{"default", "default"}}}};
    }
    static Json records(std::initializer_list<const char*> guids) {
        Json out = Json::array();
        for (const char* guid : guids) out.push_back(record(guid));
        return out;
    }
    std::vector<std::string> guids() {
        std::vector<std::string> out;
        for (const Json& r : list->records()) out.push_back(KSVClickPendingList::guidOf(r));
        return out;
    }
    // The list as the defaults file holds it.
    std::vector<std::string> guidsInFile() const {
        std::vector<std::string> out;
        const Json stored = orv::PropertyList::readJsonFile(defaultsPath);
        for (const Json& r : stored.value(kKey, Json::array())) out.push_back(KSVClickPendingList::guidOf(r));
        return out;
    }

    std::string folder, defaultsPath, journalPath;
    std::shared_ptr<orv::UserDefaults> defaults;
    std::unique_ptr<KSVClickPendingList> list;
    std::vector<std::function<void()>> folds;
};

using Guids = std::vector<std::string>;

TEST_F(KSVClickPendingListTest, ChangesAreJournalledAtOnceAndReplayedExactlyOnceAfterACrash) {
    launch();
    ASSERT_TRUE(list->add(records({"a"})));
    ASSERT_TRUE(list->add(records({"b", "c"})));
    EXPECT_FALSE(list->add(records({"a"})));  // held already
    list->remove(records({"b"}));
    // Nothing was written to the defaults file on the caller's thread: the journal has it all.
    EXPECT_FALSE(orv::fileExists(defaultsPath));
    EXPECT_EQ(defaults->arrayForKey(kKey).value_or(Json()).size(), 2u);  // in memory at once
    crash();

    launch();
    EXPECT_EQ(guids(), (Guids{"a", "c"}));
    // Killed after the defaults file took the replayed list, before the journal was emptied:
    // the next replay must not apply the changes a second time.
    ASSERT_TRUE(defaults->synchronize());
    crash();
    launch();
    EXPECT_EQ(guids(), (Guids{"a", "c"}));
    list->add(records({"d"}));
    list->clear();
    list->add(records({"e"}));
    crash();
    launch();
    EXPECT_EQ(guids(), (Guids{"e"}));

    // The fold writes the list and empties the journal; what comes after it is journalled anew.
    runFolds();
    EXPECT_EQ(guidsInFile(), (Guids{"e"}));
    EXPECT_EQ(orv::fileSize(journalPath).value_or(99), 0u);
    list->add(records({"f"}));
    crash();
    launch();
    EXPECT_EQ(guids(), (Guids{"e", "f"}));
}

// A write the process did not live to finish leaves part of a line: it is dropped, and the
// next change is not lost by being joined to it.
TEST_F(KSVClickPendingListTest, ATornLastLineIsDroppedAndTheNextChangeKept) {
    launch();
    list->add(records({"a"}));
    list->add(records({"b"}));
    crash();
    auto size = orv::fileSize(journalPath);
    ASSERT_TRUE(size);
    ASSERT_EQ(::truncate(journalPath.c_str(), static_cast<off_t>(*size - 5)), 0);

    orv::test::LogCapture log;
    launch();
    EXPECT_EQ(guids(), (Guids{"a"}));
    EXPECT_EQ(log.linesWith({journalPath, "torn"}).size(), 1u) << orv::test::joinLines(log.lines());
    list->add(records({"c"}));
    crash();
    launch();
    EXPECT_EQ(guids(), (Guids{"a", "c"}));
}

// Anything but a regular file where the journal goes is set aside in one line and a journal is
// made anew: a link would have the events written wherever it points, and a named pipe would
// hold the list's first use.
TEST_F(KSVClickPendingListTest, NoRegularFileInTheJournalsPlaceIsSetAside) {
    const std::string outside = orv::joinPath(orv::Sandbox::temporaryDirectory(), "outside");
    struct Case {
        const char* name;
        std::function<int()> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"link", [&] { return ::symlink(outside.c_str(), journalPath.c_str()); }, "a link in its place"},
        {"pipe", [&] { return ::mkfifo(journalPath.c_str(), 0600); }, "a named pipe in its place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(orv::removeItem(folder), nullptr);
        ASSERT_EQ(orv::makeDirectories(folder), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(outside, "outside"), nullptr);
        ASSERT_EQ(c.make(), 0) << std::strerror(errno);

        orv::test::LogCapture log;
        launch();
        ASSERT_TRUE(list->add(records({"a"})));
        EXPECT_EQ(log.linesWith({journalPath, c.why, "set aside"}).size(), 1u) << orv::test::joinLines(log.lines());
        EXPECT_EQ(orv::readFile(outside).value_or(""), "outside");
        EXPECT_EQ(orv::otherThanARegularFile(journalPath, false), "");
        EXPECT_EQ(orv::otherThanARegularFile(orv::damagedPathFor(journalPath), false), c.why);
        crash();
        launch();
        EXPECT_EQ(guids(), (Guids{"a"}));
        crash();
    }
}

}  // namespace
