// The network library is loaded when first needed; without it, requests fail with the reason
// and the client still ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServiceFixture.h"
#include "platform/net/NetworkLibrary.h"

namespace orv::test {
namespace {

// Unsigned requests, as the client's own tests send.
class CurlLibraryTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        service.setVerifySignatures(false);
    }
};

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

// Each test runs in a process of its own, so the library is still to be loaded here.
TEST_F(CurlLibraryTest, RequestsMadeWhileTheLibraryLoadsWaitForItCountedAsUnderWay) {
    for (const char* path : {"/one", "/two", "/three", "/dropped"})
        service.on("GET", path, [](const ServiceRequest&, ServiceReply& reply) { reply.body = "{}"; });
    std::vector<std::string> answered;
    std::vector<std::shared_ptr<HttpOperation>> made;
    for (const char* path : {"/one", "/two", "/three", "/dropped"})
        made.push_back(HttpClient::shared().send(get(path), [&answered, path](const HttpResponse& r) {
            answered.push_back(std::string(path) + " " + std::to_string(r.status));
        }));
    EXPECT_EQ(HttpClient::shared().activeTransferCount(), 4u);
    made.back()->cancel(false);
    ASSERT_TRUE(spin([&] { return answered.size() == 3 && HttpClient::shared().activeTransferCount() == 0; }));
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, (std::vector<std::string>{"/one 200", "/three 200", "/two 200"}));
    EXPECT_EQ(service.requestCount("/dropped"), 0u);
}

// As the program starts: the network thread first, the loading once the program allows it.
TEST_F(CurlLibraryTest, ARequestMadeBeforeTheLoadingIsAllowedGoesOutOnceItIs) {
    service.on("GET", "/early", [](const ServiceRequest&, ServiceReply& reply) { reply.body = "{}"; });
    net::prepareNetworkLibraryInBackground();
    std::optional<HttpResponse> out;
    HttpClient::shared().send(get("/early"), [&](const HttpResponse& r) { out = r; });
    EXPECT_EQ(HttpClient::shared().activeTransferCount(), 1u);
    net::allowNetworkLibraryLoading();
    ASSERT_TRUE(spin([&] { return out.has_value(); }));
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(service.requestCount("/early"), 1u);
}

}  // namespace
}  // namespace orv::test
