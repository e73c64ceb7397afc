// Whole downloads over loopback HTTP into real files: ranges, resume, validators, failures.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "guides/download/DownloadFixture.h"
#include "support/ChildProcess.h"
#include "support/StoreDamage.h"
#include "support/WaitBound.h"

using namespace orv::guides;

namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The ranges a record lists as missing, as {begin, length}; empty when it cannot be read.
// Records are written on the queue of syncs: those handed to it so far are read.
std::vector<std::pair<uint64_t, uint64_t>> recordedRanges(const std::string& config) {
    KSVDownloadTask::waitForRecords();
    std::vector<std::pair<uint64_t, uint64_t>> out;
    auto read = orv::PropertyList::readFile(config);
    if (read.error) return out;
    const auto* list = read.value.find("ranges");
    if (!list) return out;
    const auto& numbers = list->arrayValue();
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        out.emplace_back(numbers[i].integerValue(), numbers[i + 1].integerValue());
    return out;
}

// "bytes=N-N": the probe's one byte.
bool isProbe(const std::string& range) {
    unsigned long long first = 0, last = 0;
    return std::sscanf(range.c_str(), "bytes=%llu-%llu", &first, &last) == 2 && first == last;
}

// What a download resumed from the recorded missing ranges asks: the probe for the first
// missing byte, which it keeps, then the first range without it and the others whole.
std::vector<std::string> resumedAsks(const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
    std::vector<std::string> asks;
    if (ranges.empty()) return asks;
    auto text = [](uint64_t first, uint64_t last) { return "bytes=" + std::to_string(first) + "-" + std::to_string(last); };
    asks.push_back(text(ranges[0].first, ranges[0].first));
    for (size_t i = 0; i < ranges.size(); ++i) {
        const auto [begin, length] = ranges[i];
        const uint64_t first = i == 0 ? begin + 1 : begin;
        if (first < begin + length) asks.push_back(text(first, begin + length - 1));
    }
    return asks;
}

// Whether a request's "bytes=first-last" lies inside one of the ranges {begin, length}.
bool insideRanges(const std::string& range, const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
    long long first = -1, last = -1;
    if (std::sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last) != 2 || first < 0) return false;
    for (const auto& [begin, length] : ranges)
        if (static_cast<uint64_t>(first) >= begin && static_cast<uint64_t>(last) < begin + length) return true;
    return false;
}

}  // namespace

// The probe asks for the file's first byte and keeps it; three ranges ask for the rest. The
// bytes asked for and the bytes the server sent are the file's, each once: not one more.
TEST_F(DownloadFixture, ThreeRangesAfterOneProbeByteIdentical) {
    // Held until no range has more than 1228800 bytes left, so that a range finishing first
    // (as one may on a busy machine) finds nothing worth splitting.
    constexpr uint64_t kHeldAt = 3000000 - 1228800;
    files.takeBodyBytesSent();
    files.stall(kHeldAt);
    auto m = KSVDownloadManager::initWithCatalogName("flow");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_1");
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return m->getProgressByIndex(index).downloadLength >= 3 * kHeldAt; }, orv::test::kWaitBound))
        << m->getProgressByIndex(index).downloadLength << " of " << 3 * kHeldAt;
    files.release();
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    std::vector<std::string> expected = {"bytes=0-0", "bytes=1-3000000", "bytes=3000001-6000000",
                                         "bytes=6000001-9000000"};
    auto asked = rangesAsked();
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[0], expected[0]);
    std::sort(asked.begin() + 1, asked.end());
    EXPECT_EQ(asked, expected);
    uint64_t bytesAsked = 0;
    for (const auto& range : asked) {
        unsigned long long first = 0, last = 0;
        ASSERT_EQ(std::sscanf(range.c_str(), "bytes=%llu-%llu", &first, &last), 2) << range;
        bytesAsked += last + 1 - first;
    }
    EXPECT_EQ(bytesAsked, kSize);
    // The server counts a block once its write has returned, which can be just after the task
    // has the bytes: every reply has gone out whole before its count is read.
    ASSERT_TRUE(files.waitUntilNoReplyUnderWay(orv::test::kWaitBound));
    EXPECT_EQ(files.takeBodyBytesSent(), kSize) << "the server sent the file's bytes, and no more";
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
    EXPECT_EQ(cacheFilesEnding(".download"), 0u);
    EXPECT_EQ(cacheFilesEnding(".plist"), 0u);
}

TEST_F(DownloadFixture, StoppedDownloadResumesInNewManagerWithOnlyMissingRanges) {
    files.stall(1200000);  // each range pauses at about 40% of its bytes
    std::string config;
    {
        auto m = KSVDownloadManager::initWithCatalogName("resume");
        auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_2");
        ASSERT_TRUE(waitProgress(m, index, 0.3f));
        config = m->getTaskByIndex(index)->configFile();
        m->stopByIndex(index);
        EXPECT_EQ(m->getStateByIndex(index), KSVDownloadStateStop);
    }
    KSVDownloadTask::waitForRecords();
    auto record = orv::PropertyList::readFile(config);
    ASSERT_FALSE(record.error);
    ASSERT_TRUE(record.value.find("etag") && record.value.find("lastUpdate"));
    EXPECT_EQ(record.value.find("fileLength")->integerValue(), static_cast<int64_t>(kSize));
    const auto ranges = recordedRanges(config);
    ASSERT_EQ(ranges.size(), 3u);
    uint64_t missing = 0;
    for (const auto& r : ranges) missing += r.second;
    EXPECT_LE(missing, kSize - 3 * 307200);

    files.release();
    files.clearHits();
    auto m = KSVDownloadManager::initWithCatalogName("resume");
    auto index = m->getIndexByUUID("guide_2");
    ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateStop);
    m->startByIndex(index);
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    // The probe of the first missing byte and the three recorded ranges (the first without
    // that byte); a range that ends early may split the back half of a sibling into one more
    // request, which must stay inside the missing bytes.
    auto asked = rangesAsked();
    const auto expected = resumedAsks(ranges);
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[0], expected[0]);
    for (size_t i = 1; i < asked.size(); ++i) EXPECT_TRUE(insideRanges(asked[i], ranges)) << asked[i];
    for (const auto& range : expected) EXPECT_NE(std::find(asked.begin(), asked.end(), range), asked.end()) << range;
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
    EXPECT_FALSE(orv::fileExists(config));
}

// A child process downloads until its record on disk shows at least 40% of the file and its
// task store holds the running task, says so through a pipe and keeps transferring; the parent
// kills it right then. The child must be forked before this process has used the HTTP client
// (CTest runs each test in a process of its own), so that it starts its own network thread.
TEST_F(DownloadFixture, KilledProcessResumesFromRecord) {
    files.stall(2000000);  // the child never completes a range: each waits at two thirds
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto child = orv::test::ChildProcess::fork();
    ASSERT_TRUE(child.started());
    if (child.isChild()) {
        close(fds[0]);
        auto m = KSVDownloadManager::initWithCatalogName("killed");
        auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_3");
        std::string config = m->getTaskByIndex(index)->configFile();
        bool reached = orv::RunLoop::main().runUntil(
            [&] {
                auto ranges = recordedRanges(config);
                uint64_t missing = 0;
                for (const auto& r : ranges) missing += r.second;
                return !ranges.empty() && missing <= kSize * 6 / 10;
            }, orv::test::kWaitBound);
        // The store is written on a queue of its own, which a busy disk may hold back past
        // the record; a kill before it would lose the task (see the manager's own test).
        KSVDownloadDBHelp::waitForWrites();
        char said = reached ? 'y' : 'n';
        if (write(fds[1], &said, 1) != 1) _exit(3);
        orv::RunLoop::main().runUntil([] { return false; }, orv::test::kWaitBound);  // until killed
        _exit(2);
    }
    close(fds[1]);
    char said = 0;
    pollfd ready{fds[0], POLLIN, 0};
    bool heard = poll(&ready, 1, static_cast<int>(orv::test::kWaitBound * 1000)) == 1 && read(fds[0], &said, 1) == 1;
    close(fds[0]);
    const int status = child.kill();
    ASSERT_TRUE(heard && said == 'y') << "the child's record never reached 40%";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto m = KSVDownloadManager::initWithCatalogName("killed");
    auto index = m->getIndexByUUID("guide_3");
    ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateStop);  // was running
    EXPECT_GT(m->getProgressByIndex(index).downloadLength, 0u);
    auto* task = m->getTaskByIndex(index);
    auto ranges = recordedRanges(task->configFile());
    ASSERT_FALSE(ranges.empty());

    // Every byte the record does not list as missing is already the served byte.
    std::string partial = orv::readFile(task->item()->tempPath).value_or("");
    std::vector<bool> missing(kSize, false);
    for (const auto& [begin, length] : ranges)
        for (uint64_t i = begin; i < begin + length && i < kSize; ++i) missing[i] = true;
    size_t wrong = 0;
    for (size_t i = 0; i < kSize; ++i)
        if (!missing[i] && (i >= partial.size() || partial[i] != content[i])) ++wrong;
    EXPECT_EQ(wrong, 0u) << "bytes claimed by the record but not on disk";

    files.release();
    files.clearHits();
    m->startByIndex(index);
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    auto asked = rangesAsked();
    const auto expected = resumedAsks(ranges);
    for (const auto& range : expected) EXPECT_NE(std::find(asked.begin(), asked.end(), range), asked.end()) << range;
    // Nothing the record counts as written is fetched again (on a busy machine a range may not
    // have begun at all: then it is asked for whole, from its first byte).
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], expected[0]);
    for (size_t i = 1; i < asked.size(); ++i) EXPECT_TRUE(insideRanges(asked[i], ranges)) << asked[i];
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
}

TEST_F(DownloadFixture, ChangedETagStartsOverFromZero) {
    files.stall(1200000);
    auto m = KSVDownloadManager::initWithCatalogName("etag");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_4");
    ASSERT_TRUE(waitProgress(m, index, 0.3f));
    m->stopByIndex(index);
    files.release();
    std::string changed = downloadTestBytes(kSize, 8);
    files.put("pkg.zip", changed);
    files.clearHits();
    m->startByIndex(index);
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    auto asked = rangesAsked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "bytes=0-2999999"), asked.end());
    EXPECT_EQ(orv::readFile(dest()).value_or(""), changed);
}

TEST_F(DownloadFixture, ServerIgnoringRangesGivesOneRequestAndNoRecord) {
    files.setIgnoreRanges(true);
    auto m = KSVDownloadManager::initWithCatalogName("whole");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_5");
    std::string config = m->getTaskByIndex(index)->configFile();
    bool recordSeen = false;
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] {
            recordSeen = recordSeen || orv::fileExists(config);
            return m->getStateByIndex(index) == KSVDownloadStateFinish;
        }, orv::test::kWaitBound));
    EXPECT_FALSE(recordSeen);
    EXPECT_EQ(rangesAsked(), (std::vector<std::string>{"bytes=0-0", ""}));
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
}

TEST_F(DownloadFixture, CutConnectionResumesAtFirstUnwrittenByte) {
    files.setCutAfter(500000, 1);
    auto m = KSVDownloadManager::initWithCatalogName("cut");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_6");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    auto asked = rangesAsked();
    bool resumed = false;
    for (uint64_t begin : {500001ULL, 3500001ULL, 6500001ULL})
        for (const auto& r : asked) resumed = resumed || startsWith(r, "bytes=" + std::to_string(begin) + "-");
    EXPECT_TRUE(resumed) << ::testing::PrintToString(asked);
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
}

// A server that cuts every reply short still brings bytes each time; the bytes must not make
// the range forget its failures, or it would be asked again for ever. Each range tries three
// times, then the task fails, keeping what arrived for a later start.
TEST_F(DownloadFixture, ServerCuttingEveryReplyFailsAfterThreeTriesPerRange) {
    files.setCutAfter(400000, 1000);
    auto m = KSVDownloadManager::initWithCatalogName("cutting");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_cutting");
    ASSERT_TRUE(waitEnded(m, index));
    EXPECT_EQ(m->getStateByIndex(index), KSVDownloadStateError);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_LE(files.hitCount(), 1u + 3 * 3) << ::testing::PrintToString(rangesAsked());
    auto* task = m->getTaskByIndex(index);
    EXPECT_FALSE(task->failureReason().empty());
    EXPECT_GT(m->getProgressByIndex(index).downloadLength, 0u);
    EXPECT_FALSE(recordedRanges(task->configFile()).empty());
}

TEST_F(DownloadFixture, ErrorStatusFailsAndSavesNothing) {
    for (int status : {404, 500}) {
        files.setStatus("pkg.zip", status);
        auto m = KSVDownloadManager::initWithCatalogName("status" + std::to_string(status));
        auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_7");
        ASSERT_TRUE(waitState(m, index, KSVDownloadStateError)) << status;
        EXPECT_FALSE(orv::fileExists(dest())) << status;
        EXPECT_FALSE(orv::fileExists(m->getTaskByIndex(index)->item()->tempPath)) << status;
    }
}

TEST_F(DownloadFixture, RangesAnsweredWithErrorPageWriteNothing) {
    files.setRangeStatus("pkg.zip", 500);  // the probe is fine, every range is not
    auto m = KSVDownloadManager::initWithCatalogName("midway");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_8");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateError));
    EXPECT_FALSE(orv::fileExists(dest()));
    // The probe's byte alone: the file's first.
    auto* task = m->getTaskByIndex(index);
    EXPECT_EQ(orv::readFile(task->item()->tempPath).value_or(""), content.substr(0, 1));
}

TEST_F(DownloadFixture, GzipBodyIsInflatedAndRelativeRedirectFollowed) {
    files.setGzip("pkg.zip", true);
    files.setRedirect("old name.zip", "pkg.zip");
    auto m = KSVDownloadManager::initWithCatalogName("gzip");
    auto index = m->startDownloadFile(files.url("old%20name.zip"), dest(), "guide_9");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
    EXPECT_EQ(cacheFilesEnding(".download"), 0u);
}

TEST_F(DownloadFixture, FailedFinalMoveFailsAndKeepsTemporaryFile) {
    for (bool gzip : {false, true}) {
        files.setGzip("pkg.zip", gzip);
        std::string id = gzip ? "guide_10" : "guide_11";
        auto m = KSVDownloadManager::initWithCatalogName("move_" + id);
        std::string nowhere = orv::joinPath(dest("missing folder"), "pkg.zip");
        auto index = m->startDownloadFile(files.url("pkg.zip"), nowhere, id);
        ASSERT_TRUE(waitState(m, index, KSVDownloadStateError)) << gzip;
        EXPECT_TRUE(orv::fileExists(m->getTaskByIndex(index)->item()->tempPath)) << gzip;
        EXPECT_FALSE(orv::fileExists(nowhere));
    }
}

// The package is replaced on the server after the probe and the first range were answered:
// the later ranges would bring bytes of the new file. A server that honours "If-Range"
// answers them with the whole new file, one that ignores it with the range and the new
// "ETag"; either way the task must start over and save the new file alone.
TEST_F(DownloadFixture, PackageReplacedDuringTheDownloadStartsOverWithTheNewFile) {
    for (bool ignoresIfRange : {false, true}) {
        SCOPED_TRACE(ignoresIfRange ? "server ignores If-Range" : "server honours If-Range");
        files.put("pkg.zip", content);
        files.setIgnoreIfRange(ignoresIfRange);
        std::string replaced = downloadTestBytes(kSize, ignoresIfRange ? 10 : 9);
        files.replaceAt("pkg.zip", replaced, 3);  // the probe and one range see the old file
        files.clearHits();
        std::string id = ignoresIfRange ? "guide_c2" : "guide_c1";
        auto m = KSVDownloadManager::initWithCatalogName("changed_" + id);
        auto index = m->startDownloadFile(files.url("pkg.zip"), dest(id), id);
        ASSERT_TRUE(waitEnded(m, index));
        ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateFinish);
        std::string saved = orv::readFile(dest(id)).value_or("");
        EXPECT_EQ(saved.size(), kSize);
        EXPECT_TRUE(saved == replaced) << "the saved file is not the new package";
        // A second probe, and every range asked with the validator of the probe before it.
        auto hits = files.hits();
        EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const auto& h) { return isProbe(h.range); }), 2);
        for (const auto& h : hits) {
            if (!isProbe(h.range)) {
                EXPECT_FALSE(h.ifRange.empty()) << h.range;
            }
        }
    }
}

// An empty file (the one-byte probe answered 416) comes in one plain request; a file of one
// byte is the probe's byte alone; the rest of a longer one comes in ranges of at least one
// byte. No range is ever empty or wrapped.
TEST_F(DownloadFixture, FilesOfZeroOneAndTwoBytesDownload) {
    for (size_t size : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(size);
        std::string name = "tiny-" + std::to_string(size) + ".zip";
        std::string bytes = downloadTestBytes(size, 11);
        files.put(name, bytes);
        files.clearHits();
        std::string id = "guide_tiny" + std::to_string(size);
        auto m = KSVDownloadManager::initWithCatalogName("tiny" + std::to_string(size));
        auto index = m->startDownloadFile(files.url(name), dest(name), id);
        ASSERT_TRUE(waitEnded(m, index));
        EXPECT_EQ(m->getStateByIndex(index), KSVDownloadStateFinish);
        EXPECT_EQ(orv::readFile(dest(name)).value_or("-"), bytes);
        auto asked = rangesAsked();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0], "bytes=0-0");
        if (size == 1) {
            EXPECT_EQ(asked.size(), 1u);
        }
        for (size_t i = 1; i < asked.size(); ++i) {
            if (size < 2) {
                EXPECT_EQ(asked[i], "") << "one plain request";
                continue;
            }
            unsigned long long first = 0, last = 0;
            ASSERT_EQ(std::sscanf(asked[i].c_str(), "bytes=%llu-%llu", &first, &last), 2) << asked[i];
            EXPECT_LE(first, last) << asked[i];
            EXPECT_LT(last, size) << asked[i];
        }
    }
}

// A range asks for its bytes in pieces, and a finished range takes over only bytes that no
// transfer has asked for yet: the server sends each byte of the file once, the probe's
// included.
TEST_F(DownloadFixture, SplitRangesFetchNoByteTwice) {
    std::string big = downloadTestBytes(40 * 1024 * 1024 + 7, 12);
    files.put("big.zip", big);
    files.clearHits();
    files.takeBodyBytesSent();
    auto m = KSVDownloadManager::initWithCatalogName("once");
    auto index = m->startDownloadFile(files.url("big.zip"), dest("big.zip"), "guide_once");
    ASSERT_TRUE(waitEnded(m, index));
    ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateFinish);
    EXPECT_TRUE(orv::readFile(dest("big.zip")).value_or("") == big);
    // Every reply ended where its piece did. The server counts a block once its write has
    // returned, which can be just after the task has the bytes: wait for the count to come in.
    uint64_t sent = 0;
    orv::RunLoop::main().runUntil([&] { sent += files.takeBodyBytesSent(); return sent >= big.size(); }, orv::test::kWaitBound);
    sent += files.takeBodyBytesSent();
    EXPECT_EQ(sent, big.size()) << ::testing::PrintToString(rangesAsked());
}

// A file whose validators change with every reply can never be saved whole: the task starts
// over a few times, then fails instead of fetching for ever.
TEST_F(DownloadFixture, FileChangingWithEveryReplyFailsAfterAFewStarts) {
    files.setNewVersionEachRequest(true);
    auto m = KSVDownloadManager::initWithCatalogName("restless");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_restless");
    ASSERT_TRUE(waitEnded(m, index));
    EXPECT_EQ(m->getStateByIndex(index), KSVDownloadStateError);
    EXPECT_FALSE(orv::fileExists(dest()));
    auto asked = rangesAsked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "bytes=0-0"), KSVDownloadTask::kMaxChangeRestarts + 1);
}

// The main thread never waits for the disk: a stop's sync of the partial file and its record
// are the queue of syncs', in the order of the records; a removal of the record after one
// still queued is not undone by it.
TEST_F(DownloadFixture, RecordsAreSyncedAndWrittenOffTheMainThreadInTheirOrder) {
    files.stall(1200000);  // each range pauses at about 40% of its bytes
    auto m = KSVDownloadManager::initWithCatalogName("queued");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_q");
    ASSERT_TRUE(waitProgress(m, index, 0.3f));
    auto* task = m->getTaskByIndex(index);
    const std::string config = task->configFile();
    const uint64_t syncs = orv::fileSyncsOnThisThread();
    m->stopByIndex(index);
    EXPECT_EQ(orv::fileSyncsOnThisThread(), syncs);
    const auto ranges = recordedRanges(config);
    EXPECT_EQ(ranges.size(), 3u);
    uint64_t missing = 0;
    for (const auto& r : ranges) missing += r.second;
    EXPECT_EQ(missing, kSize - m->getProgressByIndex(index).downloadLength);

    task->saveConfigToFile();
    task->removeConfig();
    KSVDownloadTask::waitForRecords();
    EXPECT_FALSE(orv::fileExists(config));
    files.release();
}

// A partial file and its record as a crash, a full disk or a stray tool may leave them: the
// download resumes where the two still agree and starts over where they do not, and the saved
// file is the served one either way.
TEST_F(DownloadFixture, DamagedPartialFileOrRecordResumesOrStartsOver) {
    using Damage = std::function<void(const std::string& temp, const std::string& config)>;
    auto withRanges = [](std::vector<int64_t> numbers) -> Damage {
        return [numbers](const std::string&, const std::string& config) {
            auto record = orv::PropertyList::readFile(config).value;
            orv::Plist list = orv::Plist::array();
            for (auto n : numbers) list.append(orv::Plist::integer(n));
            record.set("ranges", std::move(list));
            ASSERT_FALSE(orv::PropertyList::writeFile(config, record));
        };
    };
    auto cutTo = [](std::function<uint64_t(const std::string& config)> size) -> Damage {
        return [size](const std::string& temp, const std::string& config) {
            ASSERT_EQ(::truncate(temp.c_str(), static_cast<off_t>(size(config))), 0);
        };
    };
    // One byte short of the last byte the record counts as written.
    auto shortOfRecord = [](const std::string& config) -> uint64_t {
        std::vector<KSVDownloadRange> missing;
        for (const auto& [begin, length] : recordedRanges(config)) missing.push_back({begin, length});
        auto last = KSVDownloadMergeRanges(missing).back();
        return (last.begin + last.length == kSize ? last.begin : kSize) - 1;
    };
    // Bytes outside the home folder that a link in place of the partial file points at.
    const std::string outside = (std::filesystem::temp_directory_path() / "outside.bin").string();
    std::string outsideBytes;
    auto linkedOut = [&outside, &outsideBytes](const std::string& temp, const std::string&) {
        ASSERT_EQ(orv::moveItem(temp, outside), nullptr);  // the bytes the record describes
        outsideBytes = orv::readFile(outside).value_or("");
        ASSERT_EQ(::symlink(outside.c_str(), temp.c_str()), 0);
    };
    struct Case {
        const char* what;
        Damage damage;
        bool resumes;
        const char* setAside = nullptr;  // set aside beside the partial file, said so in one line
    } cases[] = {
        {"both intact", [](const std::string&, const std::string&) {}, true},
        {"partial file one byte short", cutTo(shortOfRecord), false},
        {"partial file cut to its first third", cutTo([](const std::string&) { return kSize / 3; }), false},
        {"partial file emptied", cutTo([](const std::string&) { return 0; }), false},
        {"partial file gone", [](const std::string& temp, const std::string&) { EXPECT_EQ(orv::removeItem(temp), nullptr); }, false},
        {"a folder in place of the partial file",
         [](const std::string& temp, const std::string&) {
             EXPECT_EQ(orv::removeItem(temp), nullptr);
             ASSERT_FALSE(orv::makeDirectories(orv::joinPath(temp, "inside")));
         },
         false, "a folder in its place"},
        {"a link in place of the partial file", linkedOut, false, "a link in its place"},
        {"record gone", [](const std::string&, const std::string& config) { EXPECT_EQ(orv::removeItem(config), nullptr); }, false},
        {"record no property list",
         [](const std::string&, const std::string& config) { ASSERT_FALSE(orv::writeFileAtomically(config, "\x01garbage")); },
         false},
        {"record ranges past the end", withRanges({0, 100, 8999990, 100}), false},
        {"record ranges negative, odd count", withRanges({-1, 5, 7}), false},
        {"record lists nothing missing", withRanges({}), false},
    };
    orv::test::LogCapture log;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string id = "guide_d" + std::to_string(n), catalog = "damage" + std::to_string(n++);
        files.stall(1200000);
        EXPECT_EQ(orv::removeItem(outside), nullptr);
        std::string temp, config;
        {
            auto m = KSVDownloadManager::initWithCatalogName(catalog);
            auto index = m->startDownloadFile(files.url("pkg.zip"), dest(id), id);
            ASSERT_TRUE(waitProgress(m, index, 0.3f));
            m->stopByIndex(index);
            temp = m->getTaskByIndex(index)->item()->tempPath;
            config = m->getTaskByIndex(index)->configFile();
        }
        files.release();
        ASSERT_FALSE(recordedRanges(config).empty());
        c.damage(temp, config);
        files.clearHits();
        auto m = KSVDownloadManager::initWithCatalogName(catalog);
        auto index = m->getIndexByUUID(id);
        m->startByIndex(index);
        ASSERT_TRUE(waitEnded(m, index));
        ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateFinish) << orv::test::joinLines(log.lines());
        EXPECT_TRUE(orv::readFile(dest(id)).value_or("") == content) << "the saved file is not the served one";
        auto asked = rangesAsked();
        bool fromZero = std::any_of(asked.begin(), asked.end(), [](const auto& r) { return startsWith(r, "bytes=0-"); });
        EXPECT_EQ(fromZero, !c.resumes) << ::testing::PrintToString(asked);
        // What is in the partial file's place is set aside and said so once, as any damaged
        // store is; nothing is written where a link points.
        std::error_code ec;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(temp + ".damaged", ec)), c.setAside != nullptr);
        EXPECT_EQ(log.linesWith({temp, c.setAside ? c.setAside : "in its place", ".damaged"}).size(), c.setAside ? 1u : 0u)
            << orv::test::joinLines(log.lines());
        if (orv::fileExists(outside)) {
            EXPECT_TRUE(std::filesystem::is_symlink(temp + ".damaged"));
            EXPECT_TRUE(orv::readFile(outside).value_or("") == outsideBytes) << "written through the link";
        }
        log.clear();
    }
}
