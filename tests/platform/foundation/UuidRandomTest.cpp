/*
 * Covers UUID text, the seedable random numbers and the secure ones, including their behaviour
 * across fork and process exit. The UUID and Random sources can be swapped for a function, which
 * stays in use until an empty function restores the built-in one. Tests that swap a source
 * therefore put it back at their end, or later tests would draw from it. The secure functions must
 * ignore such a swap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Digest.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Uuid.h"

TEST(Uuid, VersionFourUpperCaseText) {
    // The fixed 4 is the version digit, and 8, 9, A or B is what the two variant bits allow.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string u = orv::uuidString();
        ASSERT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 1000u);

    std::array<uint8_t, 16> ones;
    ones.fill(0xff);
    // All-ones and all-zero input show which bits are forced: byte 6 turns from FF to 4F and from
    // 00 to 40, byte 8 from FF to BF and from 00 to 80. The other bytes pass through.
    EXPECT_EQ(orv::uuidFromBytes(ones), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
    EXPECT_EQ(orv::uuidFromBytes({}), "00000000-0000-4000-8000-000000000000");
}

TEST(Uuid, SourceCanBeReplacedAndRestored) {
    int n = 0;
    // The function refers to the local n, so it must be replaced before this test returns.
    orv::setUuidSource([&n] { return "UUID-" + std::to_string(++n); });
    EXPECT_EQ(orv::uuidString(), "UUID-1");
    EXPECT_EQ(orv::uuidString(), "UUID-2");
    orv::setUuidSource({});
    EXPECT_EQ(orv::uuidString().size(), 36u);
}

TEST(Random, SeedRepeatsTheSequenceAndValuesStayInRange) {
    orv::Random::seed(42);
    std::vector<int32_t> first;
    for (int i = 0; i < 20; ++i) first.push_back(orv::Random::next());
    orv::Random::seed(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(orv::Random::next(), first[i]);

    std::vector<int> counts(7);
    for (int i = 0; i < 7000; ++i) {
        int32_t r = orv::Random::next();
        ASSERT_GE(r, 0);
        uint32_t u = orv::Random::uniform(7);
        ASSERT_LT(u, 7u);
        ++counts[u];
    }
    for (int c : counts) EXPECT_GT(c, 700);  // every value turns up (expected ~1000)
    // A bound of 0 has no valid result and answers 0; taking a remainder by it would be undefined.
    EXPECT_EQ(orv::Random::uniform(0), 0u);
    EXPECT_EQ(orv::Random::uniform(1), 0u);
}

TEST(Random, ReplacedSourceGivesKnownChoices) {
    uint32_t values[] = {0xffffffffu, 10, 3};
    int i = 0;
    orv::Random::setSource([&] { return values[i++ % 3]; });
    // The top bit is dropped so that the result is never negative: 0xffffffff becomes 0x7fffffff.
    // The next two draws, 10 and 3, give 2 and 3 for a bound of 4, as remainders do.
    EXPECT_EQ(orv::Random::next(), 0x7fffffff);
    EXPECT_EQ(orv::Random::uniform(4), 2u);
    EXPECT_EQ(orv::Random::uniform(4), 3u);
    orv::Random::setSource({});
    orv::Random::seed(1);
    int32_t a = orv::Random::next();
    orv::Random::seed(1);
    EXPECT_EQ(orv::Random::next(), a);
}

TEST(SecureRandom, BytesAndIntegersAreNotAffectedByTheTestSource) {
    // A constant source: if the secure functions drew from it, the two buffers would be equal and
    // the checks below would fail.
    orv::Random::setSource([] { return 0u; });
    auto a = orv::secureRandomBytes(32);
    auto b = orv::secureRandomBytes(32);
    ASSERT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<uint8_t>(32, 0));
    EXPECT_NE(orv::secureRandomUInt64(), orv::secureRandomUInt64());
    for (int i = 0; i < 1000; ++i) ASSERT_LT(orv::secureRandomUniform(3), 3u);
    EXPECT_EQ(orv::secureRandomUniform(0), 0u);
    orv::Random::setSource({});
}

// Small draws come from bytes drawn ahead: a forked child must not repeat its parent's next
// values (two processes signing with the same nonces).
TEST(SecureRandom, ForkedChildDrawsOtherValuesThanItsParent) {
    orv::secureRandomUInt32();  // the parent's bytes are drawn ahead before the fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    constexpr int kDraws = 8;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint32_t drawn[kDraws];
        for (auto& v : drawn) v = orv::secureRandomUInt32();
        // _exit skips the exit handlers and leaves the stdio buffers copied from the parent
        // unflushed. The status reports whether all the values were written.
        _exit(write(fds[1], drawn, sizeof drawn) == static_cast<ssize_t>(sizeof drawn) ? 0 : 1);
    }
    // With the parent's write end closed, read() sees end of file if the child dies early, instead
    // of waiting for ever.
    close(fds[1]);
    std::vector<uint32_t> theirs(kDraws), ours(kDraws);
    ssize_t got = read(fds[0], theirs.data(), kDraws * sizeof(uint32_t));
    close(fds[0]);
    int status = 0;
    // The child is reaped before the assertions, which may leave the test.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(kDraws * sizeof(uint32_t)));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (auto& v : ours) v = orv::secureRandomUInt32();
    EXPECT_NE(ours, theirs);
}

// Pool workers are not joined at exit: OpenSSL, once a digest has set it up, must not free its
// tables from an exit handler while one of them may still be signing.
TEST(SecureRandom, OpenSslKeepsItsTablesThroughExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler prints only if OpenSSL's own cleanup runs, so the missing text on stderr is the
    // proof. It has to be std::exit, since _exit would run no handlers and the test would pass for
    // nothing.
    EXPECT_EXIT(
        {
            orv::md5Hex("a request's nonce", false);
            OPENSSL_atexit([] { std::fputs("OpenSSL cleaned up\n", stderr); });
            std::filesystem::remove_all(std::getenv("ORVIANTA_HOME"));  // this process's own
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("OpenSSL cleaned up")));
}
