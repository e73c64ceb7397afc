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
    // Nothing was written to the defaults file on the caller's thread, nor the list copied into
    // the defaults: the journal has it all, and the fold copies it.
    EXPECT_FALSE(orv::fileExists(defaultsPath));
    EXPECT_FALSE(defaults->arrayForKey(kKey));
    crash();

    launch();
    EXPECT_EQ(guids(), (Guids{"a", "c"}));
    // Killed after the defaults file took the replayed list, before the journal was emptied:
    // the next replay must not apply the changes a second time.
    const std::string journal = orv::readFile(journalPath).value_or("");
    runFolds();
    EXPECT_EQ(guidsInFile(), (Guids{"a", "c"}));
    crash();
    ASSERT_EQ(orv::writeFileAtomically(journalPath, journal), nullptr);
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

// At the launch, a change made before the list's first use is journalled after the last run's
// lines from the journal's end alone (numbered after its last line, a torn one dropped): the
// replay, which tells of a line that is no change, comes only with the load (here the fold).
// What a start counts as kept by then is told apart from what comes after it.
TEST_F(KSVClickPendingListTest, AChangeBeforeTheFirstLoadIsJournalledWithoutTheReplay) {
    launch();
    list->add(records({"a"}));
    list->add(records({"b"}));
    crash();
    std::string journal = orv::readFile(journalPath).value_or("");
    const size_t second = journal.find('\n') + 1;
    journal.insert(second, "no change of ours\n");
    journal.append("{\"seq\":3,\"ad");  // torn
    ASSERT_EQ(orv::writeFileAtomically(journalPath, journal), nullptr);

    orv::test::LogCapture log;
    launch();
    EXPECT_TRUE(list->add(records({"c"})));
    EXPECT_FALSE(list->add(records({"c"})));
    EXPECT_EQ(list->lastChange(), 3);
    EXPECT_EQ(log.linesWith({journalPath, "torn"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(log.linesWith({"unreadable"}).empty()) << orv::test::joinLines(log.lines());
    EXPECT_FALSE(defaults->arrayForKey(kKey));
    list->add(records({"d"}));

    runFolds();  // the load, then the fold
    EXPECT_EQ(log.linesWith({journalPath, "1 unreadable lines"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(guidsInFile(), (Guids{"a", "b", "c", "d"}));
    std::vector<std::string> kept;
    for (const Json& r : list->recordsUpTo(3)) kept.push_back(KSVClickPendingList::guidOf(r));
    EXPECT_EQ(kept, (Guids{"a", "b", "c"}));
    crash();
    launch();
    EXPECT_EQ(guids(), (Guids{"a", "b", "c", "d"}));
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
        {"hard link", [&] { return ::link(outside.c_str(), journalPath.c_str()); }, "a hard link in its place"},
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

// Journals no list writes: larger than the bound (many lines, bytes without a newline, one
// record of megabytes), each set aside unread in one line while the defaults' records stay and
// new changes are journalled anew. Sparse files stand in for the large ones: none of their
// bytes is read.
TEST_F(KSVClickPendingListTest, AJournalLargerThanItsBoundIsSetAsideUnread) {
    auto addLines = [](size_t count) {  // about 200 bytes a line
        std::string bytes;
        const std::string name(120, 'x');
        for (size_t i = 0; i < count; ++i)
            bytes += "{\"seq\":" + std::to_string(i + 1) + R"(,"add":[{"attr":{"name":")" + name +
                     R"("},"basic":{"event_code":"tap","event_guid":"r)" + std::to_string(i) + "\"}}]}\n";
        return bytes;
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Case> cases = {
        {"10,000 lines", [&](const std::string& path) { ASSERT_EQ(orv::writeFileAtomically(path, addLines(10'000)), nullptr); }},
        {"50,000 lines", [&](const std::string& path) { ASSERT_EQ(orv::writeFileAtomically(path, addLines(50'000)), nullptr); }},
        {"1,000,000 lines (200 MB)",
         [&](const std::string& path) {
             ASSERT_EQ(orv::writeFileAtomically(path, addLines(1000)), nullptr);
             ASSERT_EQ(::truncate(path.c_str(), 200'000'000), 0);
         }},
        {"500 MB without a newline", [&](const std::string& path) {
             ASSERT_EQ(orv::writeFileAtomically(path, "x"), nullptr);
             ASSERT_EQ(::truncate(path.c_str(), 500'000'000), 0);
         }},
        {"one record of 50 MB", [&](const std::string& path) {
             std::string line = R"({"seq":1,"add":[{"basic":{"event_guid":"big"},"attr":{"name":")";
             line.append(50'000'000, 'y');
             line += "\"}}]}\n";
             ASSERT_EQ(orv::writeFileAtomically(path, line), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(orv::removeItem(folder), nullptr);
        launch();
        ASSERT_TRUE(list->add(records({"kept"})));
        runFolds();  // the defaults file holds "kept", the journal is empty
        crash();
        c.make(journalPath);
        const uint64_t size = orv::fileSize(journalPath).value_or(0);
        ASSERT_GT(size, KSVClickPendingList::kMaxJournalBytes);

        orv::test::LogCapture log;
        launch();
        EXPECT_EQ(guids(), (Guids{"kept"}));
        EXPECT_EQ(log.linesWith({journalPath, "larger than a journal may be", "set aside"}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_EQ(orv::fileSize(orv::damagedPathFor(journalPath)).value_or(0), size);
        ASSERT_TRUE(list->add(records({"new"})));
        crash();
        launch();
        EXPECT_EQ(guids(), (Guids{"kept", "new"}));
        crash();
    }
    ASSERT_EQ(orv::removeItem(folder), nullptr);
}

// Within its bound, the journal is replayed line by line: a line longer than a change may be is
// skipped (counted), and a journal at its bound of small changes is replayed whole, each once.
TEST_F(KSVClickPendingListTest, AJournalWithinItsBoundIsReplayedLineByLine) {
    Json big = record("big");
    big["attr"] = {{"name", std::string(KSVClickPendingList::kMaxRecordBytes + 100, 'z')}};
    std::string bytes = "{\"seq\":1,\"add\":[" + record("a").dump() + "]}\n";
    bytes += "{\"seq\":2,\"add\":[" + big.dump() + "]}\n";
    bytes += "{\"seq\":3,\"add\":[" + record("b").dump() + "]}\n";
    // Then adds and removes up to the bound: each added record goes again two lines later.
    int64_t seq = 3;
    size_t added = 0;
    for (;;) {
        const std::string guid = "n" + std::to_string(added);
        std::string lines = "{\"seq\":" + std::to_string(seq + 1) + ",\"add\":[" + record(guid).dump() + "]}\n";
        if (added > 0)
            lines += "{\"seq\":" + std::to_string(seq + 2) + ",\"remove\":[\"n" + std::to_string(added - 1) + "\"]}\n";
        if (bytes.size() + lines.size() > KSVClickPendingList::kMaxJournalBytes) break;
        bytes += lines;
        seq += added > 0 ? 2 : 1;
        ++added;
    }
    ASSERT_GT(added, 1000u);
    ASSERT_EQ(orv::removeItem(folder), nullptr);
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(journalPath, bytes), nullptr);

    orv::test::LogCapture log;
    launch(/*limit=*/1000);
    EXPECT_EQ(guids(), (Guids{"a", "b", "n" + std::to_string(added - 1)}));
    EXPECT_EQ(log.linesWith({journalPath, "1 unreadable lines"}).size(), 1u) << orv::test::joinLines(log.lines());
    runFolds();
    EXPECT_EQ(guidsInFile(), (Guids{"a", "b", "n" + std::to_string(added - 1)}));
    EXPECT_EQ(orv::fileSize(journalPath).value_or(99), 0u);
    ASSERT_EQ(orv::removeItem(folder), nullptr);
}

// A record larger than an event may be is refused, and a list whose changes come faster than
// the folds empty the journal writes them through to the defaults file at the journal's bound,
// so that the journal never passes it and nothing is lost.
TEST_F(KSVClickPendingListTest, RecordsAndTheJournalStayWithinTheirBounds) {
    ASSERT_EQ(orv::removeItem(folder), nullptr);
    launch(/*limit=*/50);
    Json big = record("big");
    big["attr"] = {{"name", std::string(KSVClickPendingList::kMaxRecordBytes, 'z')}};
    orv::test::LogCapture log;
    EXPECT_FALSE(list->add(Json::array({big})));
    EXPECT_EQ(log.linesWith({"more than an event may be"}).size(), 1u) << orv::test::joinLines(log.lines());

    std::vector<std::string> all;
    for (int i = 0; i < 100; ++i) {
        Json r = record("e" + std::to_string(i));
        r["attr"] = {{"name", std::string(4000, 'w')}};
        all.push_back("e" + std::to_string(i));
        ASSERT_TRUE(list->add(Json::array({r})));
        ASSERT_LE(orv::fileSize(journalPath).value_or(0), KSVClickPendingList::kMaxJournalBytes);
    }
    EXPECT_TRUE(orv::fileExists(defaultsPath));  // written through at the bound
    crash();
    launch(/*limit=*/50);
    EXPECT_EQ(guids(), Guids(all.end() - 50, all.end()));
    ASSERT_EQ(orv::removeItem(folder), nullptr);
}

}  // namespace
