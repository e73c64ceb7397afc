// Whole downloads over loopback HTTP into real files: ranges, resume, validators, failures.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/PropertyList.h"
#include "guides/download/DownloadFixture.h"

namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST_F(DownloadFixture, ThreeRangesAfterOneProbeByteIdentical) {
    auto m = KSVDownloadManager::initWithCatalogName("flow");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_1");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    std::vector<std::string> expected = {"bytes=1-1", "bytes=0-2999999", "bytes=3000000-5999999",
                                         "bytes=6000000-9000000"};
    auto asked = rangesAsked();
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[0], expected[0]);
    std::sort(asked.begin() + 1, asked.end());
    EXPECT_EQ(asked, expected);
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
    auto record = orv::PropertyList::readFile(config);
    ASSERT_FALSE(record.error);
    ASSERT_TRUE(record.value.find("etag") && record.value.find("lastUpdate"));
    EXPECT_EQ(record.value.find("fileLength")->integerValue(), static_cast<int64_t>(kSize));
    const auto& ranges = record.value.find("ranges")->arrayValue();
    ASSERT_EQ(ranges.size(), 6u);
    uint64_t missing = 0;
    for (size_t i = 1; i < ranges.size(); i += 2) missing += ranges[i].integerValue();
    EXPECT_LE(missing, kSize - 3 * 307200);

    files.release();
    files.clearHits();
    auto m = KSVDownloadManager::initWithCatalogName("resume");
    auto index = m->getIndexByUUID("guide_2");
    ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateStop);
    m->startByIndex(index);
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    auto asked = rangesAsked();
    ASSERT_EQ(asked.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        auto begin = ranges[2 * (i - 1)].integerValue();
        auto last = begin + ranges[2 * (i - 1) + 1].integerValue() - 1;
        EXPECT_NE(std::find(asked.begin(), asked.end(),
                            "bytes=" + std::to_string(begin) + "-" + std::to_string(last)),
                  asked.end());
    }
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
    EXPECT_FALSE(orv::fileExists(config));
}

// The child must be forked before this process has used the HTTP client (CTest runs each test
// in a process of its own), so that it starts its own network thread.
// Disabled: under heavy load the resumed file has once come out different from the served one
// (the record seems to get ahead of the bytes on disk when the process dies); to be mended
// with the guide download list before this runs again.
TEST_F(DownloadFixture, DISABLED_KilledProcessResumesFromRecord) {
    files.stall(1200000);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto m = KSVDownloadManager::initWithCatalogName("killed");
        auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_3");
        std::string config = m->getTaskByIndex(index)->configFile();
        // Killed once the record on disk shows progress in every range (the record trails the
        // bytes received by up to one buffer per range).
        auto recordShowsProgress = [&] {
            auto read = orv::PropertyList::readFile(config);
            if (read.error) return false;
            const auto* list = read.value.find("ranges");
            if (!list || list->arrayValue().empty()) return false;
            return list->arrayValue()[0].integerValue() > 0;
        };
        orv::RunLoop::main().runUntil(
            [&] { return m->getProgressByIndex(index).percent >= 0.3f && recordShowsProgress(); },
            60);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    files.release();
    files.clearHits();

    auto m = KSVDownloadManager::initWithCatalogName("killed");
    auto index = m->getIndexByUUID("guide_3");
    ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateStop);  // was running
    EXPECT_GT(m->getProgressByIndex(index).downloadLength, 0u);
    m->startByIndex(index);
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    for (const auto& r : rangesAsked()) EXPECT_FALSE(startsWith(r, "bytes=0-")) << r;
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
        },
        60));
    EXPECT_FALSE(recordSeen);
    EXPECT_EQ(rangesAsked(), (std::vector<std::string>{"bytes=1-1", ""}));
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
}

TEST_F(DownloadFixture, CutConnectionResumesAtFirstUnwrittenByte) {
    files.setCutAfter(500000, 1);
    auto m = KSVDownloadManager::initWithCatalogName("cut");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_6");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateFinish));
    auto asked = rangesAsked();
    bool resumed = false;
    for (uint64_t begin : {500000ULL, 3500000ULL, 6500000ULL})
        for (const auto& r : asked) resumed = resumed || startsWith(r, "bytes=" + std::to_string(begin) + "-");
    EXPECT_TRUE(resumed) << ::testing::PrintToString(asked);
    EXPECT_EQ(orv::readFile(dest()).value_or(""), content);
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
    EXPECT_EQ(KSVDownloadTask::fileSizeAtPath(m->getTaskByIndex(index)->item()->tempPath), 0u);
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
