// The network library is loaded when first needed; without it, requests fail with the reason
// and the client still ends cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ServiceFixture.h"

namespace orv::test {
namespace {

class CurlLibraryTest : public ServiceFixture {};

TEST_F(CurlLibraryTest, WithoutTheLibraryEveryRequestFailsWithTheReasonAndTheClientStillEnds) {
    // Each test runs in a process of its own: nothing has loaded the library yet.
    setenv("ORVIANTA_NETWORK_LIBRARY", "liborvianta-no-such-network-library.so", 1);
    for (int i = 0; i < 2; ++i) {
        const HttpResponse r = send(get("/anything"));
        ASSERT_NE(r.error, nullptr);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error->description().find("the network library could not be loaded"), std::string::npos)
            << r.error->description();
    }
    EXPECT_EQ(service.requestCount("/anything"), 0u);
    // The network thread waits for work without the library's poll; it still hears the end that
    // the exit handler sends it as this process ends (a hang would be the test's time-out).
    unsetenv("ORVIANTA_NETWORK_LIBRARY");
}

}  // namespace
}  // namespace orv::test
