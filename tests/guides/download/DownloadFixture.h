/*
 * Serves one pseudo-random package from a local file server and lets a test wait for a download's
 * state or progress. SetUp prepares the sandbox, then starts the server and fills it; a test
 * starts a manager on the served address and passes the returned index to the waits. These turn
 * the main loop and return false once the wait bound has passed.
 */
#pragma once
// A file server over loopback and helpers to drive downloads to an end on the main loop.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/WaitBound.h"
#include "support/service/RangeFiles.h"

using namespace orv::guides;

// The same size and seed give the same bytes on each run.
inline std::string downloadTestBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

class DownloadFixture : public ::testing::Test {
protected:
    // Byte 0 goes to the probe; the other 9000000 make three ranges of 3000000.
    static constexpr size_t kSize = 9000001;

    void SetUp() override {
        EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
        ASSERT_TRUE(files.start());
        content = downloadTestBytes(kSize, 7);
        files.put("pkg.zip", content);
    }
    void TearDown() override { files.stop(); }

    // The running test's name keeps tests' files apart. The suite is not in it, so equal test
    // names would share a path.
    std::string dest(const std::string& name = "pkg.zip") const {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return orv::joinPath(orv::Sandbox::documentsDirectory(), std::string(test->name()) + "-" + name);
    }
    // Waiting for Finish on a failed task uses up the whole bound.
    bool waitState(const std::shared_ptr<KSVDownloadManager>& m, uint64_t index, int32_t state) {
        return orv::RunLoop::main().runUntil([&] { return m->getStateByIndex(index) == state; },
                                             orv::test::kWaitBound);
    }
    // Until the task finished or failed, whichever comes (a failure then shows at once).
    bool waitEnded(const std::shared_ptr<KSVDownloadManager>& m, uint64_t index) {
        return orv::RunLoop::main().runUntil(
            [&] {
                auto state = m->getStateByIndex(index);
                return state == KSVDownloadStateFinish || state == KSVDownloadStateError;
            }, orv::test::kWaitBound);
    }
    bool waitProgress(const std::shared_ptr<KSVDownloadManager>& m, uint64_t index, float percent) {
        return orv::RunLoop::main().runUntil(
            [&] { return m->getProgressByIndex(index).percent >= percent; }, orv::test::kWaitBound);
    }
    std::vector<std::string> rangesAsked() const {
        std::vector<std::string> out;
        for (const auto& h : files.hits()) out.push_back(h.range);
        return out;
    }
    // Files of the cache folder with this extension.
    size_t cacheFilesEnding(const std::string& ext) const {
        // An unreadable folder counts as 0. The length check comes first because the subtraction
        // would wrap for a name shorter than the extension.
        size_t n = 0;
        for (const auto& name : orv::listDirectory(KSVDownloadManager::cachePath()).value_or(
                 std::vector<std::string>{}))
            if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
                ++n;
        return n;
    }

    orv::test::RangeFiles files;
    std::string content;
};
