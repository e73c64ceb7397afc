#pragma once
// A running local service for each test, and small helpers to send through the HTTP client and
// spin the main loop until the outcome arrives.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "support/LoopTest.h"
#include "support/service/LocalService.h"

namespace orv::test {

class ServiceFixture : public LoopTest {
protected:
    void SetUp() override {
        RunLoop::main();
        ASSERT_TRUE(service.start());
    }
    void TearDown() override { service.stop(); }

    HttpRequest get(const std::string& path) const {
        HttpRequest r;
        r.url = service.url(path);
        return r;
    }
    HttpRequest post(const std::string& path) const {
        HttpRequest r = get(path);
        r.method = HttpMethod::Post;
        return r;
    }

    // Sends one request and waits for its outcome.
    HttpResponse send(HttpRequest request) {
        std::optional<HttpResponse> out;
        HttpClient::shared().send(std::move(request),
                                  [&](const HttpResponse& r) { out = r; });
        EXPECT_TRUE(spin([&] { return out.has_value(); })) << "no outcome";
        return out.value_or(HttpResponse{});
    }

    LocalService service;
};

inline int64_t errorCode(const HttpResponse& r) { return r.error ? r.error->code : 0; }
inline int64_t code(HttpErrorCode c) { return static_cast<int64_t>(c); }

}  // namespace orv::test
