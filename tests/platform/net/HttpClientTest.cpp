// The HTTP client against the local service over loopback: what goes on the wire, what
// comes back on the main thread, and how queues, time-outs and cancellation behave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/net/HttpOperationQueue.h"
#include "ServiceFixture.h"

namespace orv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The client's own tests send unsigned requests.
class HttpClientTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // The requests below carry no oauth_signature. With the check on, the service would answer
        // them 401 instead of with the reply a test has set up.
        service.setVerifySignatures(false);
    }
};

// Keeps the values in the order they were reported, so a test can check the first, the last and
// that none goes down. The vector has no lock: read it after the transfer has ended.
class Recorder : public HttpProgressDelegate {
public:
    void setProgress(double progress) override { values.push_back(progress); }
    std::vector<double> values;
};

// Escaping works on the bytes of the UTF-8 text: 北 is the three bytes E5 8C 97 and so becomes nine
// characters. A percent sign is escaped like any other byte, which is why "x%20y" turns into
// "x%2520y" and an already escaped value survives one decoding unchanged.
TEST(HttpFormTest, EscapesAllButLettersDigitsDashDotUnderscore) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"azAZ09-._", "azAZ09-._"},
        {"a b", "a%20b"},
        {"~", "%7E"},  // kept by the signer's escaping, not by the form's
        {"x%20y", "x%2520y"},
        {"+/=&?#", "%2B%2F%3D%26%3F%23"},
        {"北京", "%E5%8C%97%E4%BA%AC"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formEscape(c.in), c.out) << c.in;
    // Names and values are escaped before they are joined, so the "&" inside "v&w" arrives as %26
    // and cannot be taken for the end of the pair. The pairs keep their order.
    EXPECT_EQ(formEncode({{"a b", "1"}, {"k", "v&w"}}), "a%20b=1&k=v%26w");
}

TEST(HttpFormTest, HeaderNamesCompareWithoutCase) {
    HttpHeaders h;
    h.add("Set-Cookie", "a=1");
    h.add("set-cookie", "b=2");
    h.set("Content-Type", "text/plain");
    // With two headers of one name, value() gives the one added first.
    EXPECT_EQ(h.value("SET-COOKIE"), "a=1");
    h.set("SET-cookie", "c=3");  // replaces both, in place of the first
    // Two cookies and a content type made three entries; set() folded the two cookies into one,
    // which leaves two.
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h.begin()->second, "c=3");
    h.remove("content-type");
    EXPECT_FALSE(h.has("Content-Type"));
    // A missing header reads as empty text, so value() alone cannot tell a missing header from an
    // empty one; has() answers that.
    EXPECT_EQ(h.value("missing"), "");
}

TEST_F(HttpClientTest, GetEscapesTheQueryAndReportsOnTheMainThreadWithoutCookies) {
    service.on("GET", "/get", [](const ServiceRequest&, ServiceReply& reply) {
        reply.headers.emplace_back("X-Reply", "yes");
        reply.headers.emplace_back("Set-Cookie", "session=1; Path=/");
        reply.body = R"({"rc":0,"data":{"n":1}})";
    });
    HttpRequest r = get("/get");
    // The value "x%20y" is held as literal text, not as an escaped blank. It must reach the
    // service with its percent sign, hence %25 on the wire.
    r.parameters = {{"a b", "x%20y"}, {"k", "中~+"}};
    r.headers.set("X-Test", "1");
    bool onMain = false;
    std::optional<HttpResponse> out;
    HttpClient::shared().send(r, [&](const HttpResponse& response) {
        onMain = RunLoop::isMainThread();
        out = response;
    });
    // A plain EXPECT would go on and read an empty optional below, so the test has to stop here if
    // no reply came.
    ASSERT_TRUE(spin([&] { return out.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(out->error, nullptr);
    EXPECT_EQ(out->headers.value("x-reply"), "yes");
    EXPECT_EQ(out->body, R"({"rc":0,"data":{"n":1}})");

    ServiceRequest seen = service.lastRequest("/get");
    // The target is the raw text from the wire, while params is what the service made of it by
    // decoding once. Together they show that the client escapes once and that the held values come
    // back whole, in order.
    EXPECT_EQ(seen.target, "/get?a%20b=x%2520y&k=%E4%B8%AD%7E%2B");
    EXPECT_THAT(seen.params, ElementsAre(Pair("a b", "x%20y"), Pair("k", "中~+")));
    EXPECT_EQ(seen.header("X-Test"), "1");

    // The cookie of the first reply is neither kept nor sent.
    send(get("/get"));
    // Two requests counted means that lastRequest() below is the second one, the one that could
    // have carried the cookie.
    EXPECT_EQ(service.requestCount("/get"), 2u);
    EXPECT_EQ(service.lastRequest("/get").header("Cookie"), "");
}

TEST_F(HttpClientTest, PostFormEscapesEveryKeyAndValueOnceMore) {
    service.setReply("/form", Json{{"rc", 0}});
    HttpRequest r = post("/form");
    r.parameters = {{"msg_type", "all"}, {"q", "x%20y"}, {"sig", "ab+c/d=="}, {"名", "~ü"}};
    HttpResponse response = send(r);
    EXPECT_EQ(response.status, 200);

    ServiceRequest seen = service.lastRequest("/form");
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    // A bare "+" in a form body would be decoded as a blank, so the one in sig has to travel as
    // %2B. In the same way "/" and "=" become %2F and %3D, and "ab+c/d==" arrives as it was held.
    EXPECT_EQ(seen.body, "msg_type=all&q=x%2520y&sig=ab%2Bc%2Fd%3D%3D&%E5%90%8D=%7E%C3%BC");
    EXPECT_EQ(seen.params, r.parameters);
    // No Expect header may go out: with "100-continue" a client holds its body back until the
    // server answers or a wait runs out.
    EXPECT_EQ(seen.header("Expect"), "");
}

TEST_F(HttpClientTest, PostMultipartCarriesFieldsDataImagesAndFiles) {
    service.setReply("/upload", Json{{"rc", 0}});
    namespace fs = std::filesystem;
    // The blank and the "#" in the name check that a file name is passed on as it is, both when
    // the file is opened and when its name is sent.
    fs::path file = fs::path(std::getenv("ORVIANTA_HOME")) / "snap #1.png";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the request reads it.
    std::ofstream(file, std::ios::binary) << "\x89PNG-bytes";

    HttpRequest r = post("/upload");
    r.parameters = {{"title", "a%20b"}};
    // The length is given because the text starts with a zero byte; built from the pointer alone,
    // the string would be empty.
    const std::string binary("\x00\x01\xff", 3);
    r.parts = {HttpFormPart::bytes("blob", binary, "file", "application/octet-stream"),
               HttpFormPart::bytes("photo", "\xff\xd8jpeg", "photo.jpg", "image/jpeg"),
               HttpFormPart::file("shot", file.string(), "snap #1.png", "image/png")};
    EXPECT_EQ(send(r).status, 200);

    ServiceRequest seen = service.lastRequest("/upload");
    EXPECT_EQ(seen.param("title"), "a%20b");  // multipart fields go as they are
    ASSERT_NE(seen.file("blob"), nullptr);
    EXPECT_EQ(seen.file("blob")->content, binary);
    EXPECT_EQ(seen.file("blob")->fileName, "file");
    EXPECT_EQ(seen.file("blob")->contentType, "application/octet-stream");
    ASSERT_NE(seen.file("photo"), nullptr);
    EXPECT_EQ(seen.file("photo")->contentType, "image/jpeg");
    EXPECT_EQ(seen.file("photo")->fileName, "photo.jpg");
    ASSERT_NE(seen.file("shot"), nullptr);
    EXPECT_EQ(seen.file("shot")->content, "\x89PNG-bytes");
    EXPECT_EQ(seen.file("shot")->fileName, "snap #1.png");

    // A file part that cannot be read fails the transfer before anything is sent.
    r.parts = {HttpFormPart::file("shot", (file.parent_path() / "missing.png").string(),
                                  "missing.png", "image/png")};
    HttpResponse failed = send(r);
    EXPECT_EQ(errorCode(failed), code(HttpErrorCode::InvalidRequest));
    // Still the one upload from the first send: the second request did not reach the service.
    EXPECT_EQ(service.requestCount("/upload"), 1u);
}

// A status such as 500 or 404 is an answer, not a failure: the operation ends as Finished with no
// error, and judging the status is left to the caller. Failures are for transfers that got no
// complete reply.
TEST_F(HttpClientTest, AnyStatusFinishesWithItsHeadersAndBody) {
    struct Case {
        int status;
        std::string body;
    } cases[] = {{500, "oops"}, {404, "<html>not here</html>"}, {304, ""}, {200, "not json"}};
    auto queue = HttpOperationQueue::create();
    std::vector<std::shared_ptr<HttpOperation>> finished, failed;
    queue->setFinishHandler([&](const auto& op) { finished.push_back(op); });
    queue->setFailHandler([&](const auto& op) { failed.push_back(op); });
    for (const auto& c : cases) {
        std::string path = "/status" + std::to_string(c.status);
        // A path for each status keeps the four behaviours apart, since the requests may be under
        // way together.
        service.setRawBody(path, c.body);
        service.setStatus(path, c.status);
        queue->add(get(path));
    }
    // Waiting for the sum of both lists lets an operation that wrongly failed end the wait too; it
    // then shows in the next check rather than as a time-out.
    ASSERT_TRUE(spin([&] { return finished.size() + failed.size() == std::size(cases); }));
    EXPECT_TRUE(failed.empty());
    for (const auto& c : cases) {
        // The operations run side by side and may finish in any order, so they are looked up by
        // status and not by position.
        auto op = std::find_if(finished.begin(), finished.end(), [&](const auto& o) {
            return o->response().status == c.status;
        });
        ASSERT_NE(op, finished.end()) << c.status;
        EXPECT_EQ((*op)->state(), HttpOperation::State::Finished);
        EXPECT_EQ((*op)->response().body, c.body);
        EXPECT_EQ((*op)->response().error, nullptr);
    }
}

TEST_F(HttpClientTest, NothingMovingForTheTimeOutFailsTheTransfer) {
    // A held request is received but gets no answer until it is released, so the client sees
    // silence from the start. No head arrives, which is why the status stays 0 below.
    service.hold("/slow");
    HttpRequest r = get("/slow");
    r.timeoutSeconds = 0.3;
    HttpResponse response = send(r);
    EXPECT_EQ(errorCode(response), code(HttpErrorCode::TimedOut));
    EXPECT_EQ(response.error->domain, kHttpClientErrorDomain);
    EXPECT_EQ(response.status, 0);
}

// A reply that trickles is never silent for the time-out; its total time-out, counted from the
// start, or its speed floor ends it all the same.
TEST_F(HttpClientTest, ATricklingReplyFailsAtItsTotalTimeOutOrUnderItsSpeedFloor) {
    service.on("GET", "/trickle", [](const ServiceRequest&, ServiceReply& reply) { reply.body.assign(4000, 'x'); });
    service.setTrickle("/trickle", 0.05);
    // The silence time-out is far beyond the others: only they can end these transfers in time,
    // however slowly a loaded machine lets the head come.
    HttpRequest total = get("/trickle");
    total.timeoutSeconds = 60;
    total.totalTimeoutSeconds = 0.5;
    HttpRequest slow = get("/trickle");
    slow.timeoutSeconds = 60;
    // These two work as a pair: the transfer ends once it has stayed under 1000 bytes a second for
    // one second.
    slow.lowSpeedBytesPerSecond = 1000;
    slow.lowSpeedSeconds = 1;
    for (const auto& r : {total, slow}) {
        HttpResponse response = send(r);
        // Both limits report the same code as a silent transfer, so a caller cannot tell from the
        // code which of the three ended it.
        EXPECT_EQ(errorCode(response), code(HttpErrorCode::TimedOut)) << response;
    }
}

TEST_F(HttpClientTest, CancelReportsOnceWithCallbacksAndNeverWithout) {
    service.hold("/held");
    int loudCalls = 0, quietCalls = 0;
    HttpResponse loudResponse;
    auto loud = HttpClient::shared().send(get("/held"), [&](const HttpResponse& r) {
        ++loudCalls;
        loudResponse = r;
    });
    auto quiet =
        HttpClient::shared().send(get("/held"), [&](const HttpResponse&) { ++quietCalls; });
    // Both requests must have reached the service before they are cancelled; otherwise the test
    // might cancel transfers that had not started, which is another case.
    ASSERT_TRUE(spin([&] { return service.heldCount("/held") == 2; }));

    loud->cancel(true);
    quiet->cancel(false);
    // The state changes inside cancel() itself, while the completion is called later. Code that
    // runs between the two already sees Cancelled.
    EXPECT_EQ(loud->state(), HttpOperation::State::Cancelled);
    EXPECT_EQ(quiet->state(), HttpOperation::State::Cancelled);
    EXPECT_EQ(loudCalls, 0);  // reported in a later turn, not from inside cancel()
    ASSERT_TRUE(spin([&] { return loudCalls == 1; }));
    EXPECT_EQ(errorCode(loudResponse), code(HttpErrorCode::Cancelled));
    EXPECT_EQ(loudResponse.status, 0);

    // Whatever the service does with them now, nothing more is heard.
    service.release("/held");
    // A whole round trip through the same client gives a late result of the released requests time
    // to arrive. Running the loop until idle then delivers whatever was queued for the main
    // thread.
    send(get("/nb/notify/reg.php"));
    RunLoop::main().runUntilIdle();
    loud->cancel(true);
    EXPECT_EQ(loudCalls, 1);
    EXPECT_EQ(quietCalls, 0);
}

// What a request holds (a screen kept by its completion) is let go on the main thread however
// its transfer ends, even when the caller let go of the transfer first.
TEST_F(HttpClientTest, WhatARequestHoldsIsReleasedOnTheMainThread) {
    // Counts its own destruction and whether that happened away from the main thread. The counters
    // are atomic because the destructor may run on another thread, and copying is forbidden so
    // that one object is counted once.
    struct Held {
        Held(std::atomic<int>* o, std::atomic<int>* r) : offMain(o), released(r) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        std::atomic<int>* offMain;
        std::atomic<int>* released;
        ~Held() {
            if (!RunLoop::isMainThread()) ++*offMain;
            ++*released;
        }
    };
    std::atomic<int> offMain{0}, released{0};
    // Both callbacks share one Held, so it is destroyed when the last copy of either is gone. A
    // copy left behind on the network thread would show up in offMain.
    auto requestHolding = [&](const std::string& path) {
        auto held = std::make_shared<Held>(&offMain, &released);
        HttpRequest r = get(path);
        r.completion = [held](const HttpResponse&) {};
        r.onReplyInBackground = [held](const HttpResponse&) {};
        return r;
    };
    service.hold("/held");
    // The returned handle is a temporary, so the caller's hold on the transfer ends with this
    // statement, while the cancelled transfer may still be winding down.
    HttpClient::shared().send(requestHolding("/held"), nullptr)->cancel(false);
    constexpr int kFinished = 20;
    for (int i = 0; i < kFinished; ++i) {
        bool done = false;
        HttpRequest r = requestHolding("/nb/notify/reg.php");
        // The capture copies the old completion before the assignment replaces it, so the Held
        // inside stays alive within the new one.
        r.completion = [keep = r.completion, &done](const HttpResponse& response) {
            keep(response);
            done = true;
        };
        // With no handler passed to send(), the completion set in the request is the one called.
        HttpClient::shared().send(std::move(r), nullptr);
        ASSERT_TRUE(spin([&] { return done; }));
    }
    // The flag done is set inside the completion, before the objects holding that completion are
    // gone, so the releases need a wait of their own. Twenty finished requests and the cancelled
    // one make 21.
    ASSERT_TRUE(spin([&] { return released == kFinished + 1; }));
    EXPECT_EQ(offMain, 0);
    // Released after the count was checked: letting go of the cancelled request did not depend on
    // the service answering it.
    service.release("/held");
}

// The background step of a reply runs once, off the main thread, before the completion hears
// of it: a small reply on the network thread, a large one on a worker.
TEST_F(HttpClientTest, ABackgroundStepSeesTheReplyOffTheMainThreadBeforeTheCompletion) {
    for (size_t size : {size_t{100}, size_t{64 * 1024}, size_t{300 * 1024}}) {
        SCOPED_TRACE(size);
        service.setRawBody("/blob", std::string(size, 'b'));
        std::atomic<int> steps{0};
        std::atomic<bool> stepOnMain{false};
        std::atomic<size_t> stepSaw{0};
        // Empty until the completion has run, so "completed with no step done" (0) differs from
        // "not completed yet".
        std::optional<int> stepsBeforeCompletion;
        HttpRequest r = get("/blob");
        r.onReplyInBackground = [&](const HttpResponse& reply) {
            // Once true it stays true, so a later step on the right thread cannot hide an earlier
            // one on the main thread.
            stepOnMain = stepOnMain || RunLoop::isMainThread();
            stepSaw = reply.body.size();
            ++steps;
        };
        HttpClient::shared().send(std::move(r), [&](const HttpResponse& response) {
            stepsBeforeCompletion = steps.load();
            EXPECT_EQ(response.body.size(), size);
        });
        ASSERT_TRUE(spin([&] { return stepsBeforeCompletion.has_value(); }));
        EXPECT_EQ(*stepsBeforeCompletion, 1);
        EXPECT_FALSE(stepOnMain);
        EXPECT_EQ(stepSaw, size);
    }
}

// Only loopback addresses may be reached in a test run: any other host fails the request
// before anything is looked up or sent.
TEST_F(HttpClientTest, HostsOtherThanLoopbackAreRefusedBeforeAnyLookup) {
    const std::string port = std::to_string(service.port());
    const std::vector<std::string> refused = {
        "http://example.com/x",           "HTTP://EXAMPLE.COM/x",
        "http://127.0.0.1@example.com:" + port + "/x",
        "http://127.0.0.1.example.com/x", "https://10.0.0.1/x",
        "http://[2001:db8::1]/x",         "ftp://127.0.0.1/x",
        "127.0.0.1:" + port + "/x"};
    for (const std::string& url : refused) {
        HttpRequest r;
        r.url = url;
        HttpResponse response = send(r);
        EXPECT_EQ(errorCode(response), code(HttpErrorCode::InvalidRequest)) << url;
        EXPECT_EQ(response.status, 0) << url;
    }
    EXPECT_EQ(service.requestCount("/x"), 0u);
    HttpRequest r;
    r.url = "http://127.0.0.1:" + port + "/nb/notify/reg.php";
    // The counter-check: a plain loopback URL still passes, so the refusals above are not a client
    // that refuses everything.
    EXPECT_EQ(send(r).status, 200);
}

TEST_F(HttpClientTest, CancellingAQueueEmptiesItWithOrWithoutCallbacks) {
    service.hold("/held");
    for (bool withCallbacks : {true, false}) {
        auto queue = HttpOperationQueue::create();
        int failures = 0, finishes = 0;
        queue->setFailHandler([&](const auto& op) {
            ++failures;
            EXPECT_EQ(op->response().error->code, code(HttpErrorCode::Cancelled));
        });
        queue->setFinishHandler([&](const auto&) { ++finishes; });
        for (int i = 0; i < 6; ++i) queue->add(get("/held"));
        // Six were added and four reached the service, so the cancellation meets both kinds: four
        // running operations and two still waiting in the queue.
        ASSERT_TRUE(spin([&] { return service.heldCount("/held") == 4; }));

        queue->cancelAllOperations(withCallbacks);
        // The queue is empty as soon as cancelAllOperations() returns, before the loop has been
        // run again.
        EXPECT_EQ(queue->operationCount(), 0u);
        service.release("/held");
        send(get("/nb/notify/reg.php"));
        RunLoop::main().runUntilIdle();
        // With callbacks, the two waiting operations are reported as cancelled just like the four
        // running ones, hence 6 and not 4.
        EXPECT_EQ(failures, withCallbacks ? 6 : 0);
        EXPECT_EQ(finishes, 0);
        // Releasing the path lets its requests through, so it is held again for the next round.
        service.hold("/held");
    }
    // The four running ones of each round reached the service; the queued two never did.
    EXPECT_EQ(service.requestCount("/held"), 8u);
}

TEST_F(HttpClientTest, AQueueRunsFourAtATimeWhileAnotherQueueGoesOn) {
    service.hold("/slow");
    auto busy = HttpOperationQueue::create();
    auto other = HttpOperationQueue::create();
    int busyDone = 0;
    busy->setFinishHandler([&](const auto&) { ++busyDone; });
    for (int i = 0; i < 5; ++i) {
        HttpRequest r = get("/slow");
        // Values are stored by shared pointer under a name and read back by type: below, asking
        // for the int gives 4, while asking for a string under the same name gives null.
        r.userInfo["index"] = std::make_shared<int>(i);
        busy->add(r);
    }
    ASSERT_TRUE(spin([&] { return service.heldCount("/slow") == 4; }));
    ASSERT_EQ(busy->operationCount(), 5u);
    const auto& ops = busy->operations();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ops[i]->state(), HttpOperation::State::Running);
    // The list keeps the order of adding, so index 4 is the fifth request, the one over the limit
    // of four.
    EXPECT_EQ(ops[4]->state(), HttpOperation::State::Queued);
    EXPECT_EQ(*userInfoObject<int>(ops[4]->userInfo(), "index"), 4);
    EXPECT_EQ(userInfoObject<std::string>(ops[4]->userInfo(), "index"), nullptr);

    bool otherDone = false;
    HttpRequest quick = get("/nb/notify/reg.php");
    quick.completion = [&](const HttpResponse&) { otherDone = true; };
    other->add(quick);
    ASSERT_TRUE(spin([&] { return otherDone; }));
    // The other queue has completed a request by now, and that did not let the fifth one of this
    // queue start: the limit is counted per queue.
    EXPECT_EQ(service.requestCount("/slow"), 4u);
    EXPECT_EQ(busy->operations()[4]->state(), HttpOperation::State::Queued);

    // A freed slot goes to the waiting one.
    service.releaseOne("/slow");
    // One finished and four held again: the count fell to three when the slot was freed and is
    // back at four because the fifth request took it.
    ASSERT_TRUE(spin([&] { return busyDone == 1 && service.heldCount("/slow") == 4; }));
    EXPECT_EQ(service.requestCount("/slow"), 5u);
    service.release("/slow");
    ASSERT_TRUE(spin([&] { return busyDone == 5; }));
    EXPECT_EQ(busy->operationCount(), 0u);
}

TEST_F(HttpClientTest, FailuresNeverCancelTheirSiblings) {
    service.setCloseConnection("/cut");
    // Started and stopped just to get a port on which nothing listens any more, so that connecting
    // to it is refused.
    LocalService gone;
    ASSERT_TRUE(gone.start());
    std::string goneUrl = gone.url("/x");
    gone.stop();

    auto queue = HttpOperationQueue::create();
    int finished = 0;
    std::vector<int64_t> failures;
    queue->setFinishHandler([&](const auto&) { ++finished; });
    queue->setFailHandler([&](const auto& op) { failures.push_back(op->response().error->code); });
    queue->add(get("/nb/notify/reg.php"));
    queue->add(get("/cut"));
    HttpRequest refused;
    refused.url = goneUrl;
    queue->add(refused);
    queue->add(get("/nb/notify/post.php"));
    // A sibling cancelled by a neighbour's failure would still end the wait, but then finished
    // would be below 2 and a Cancelled code would stand among the failures.
    ASSERT_TRUE(spin([&] { return finished + failures.size() == 4; }));
    EXPECT_EQ(finished, 2);
    // A connection cut by the server and one that was refused give the same code.
    EXPECT_THAT(failures, ::testing::Each(code(HttpErrorCode::ConnectionFailure)));
}

TEST_F(HttpClientTest, ABodySinkGetsEveryChunkOffTheMainThread) {
    // 2,097,159 bytes: the odd 7 keep the size off a round block, so a short last piece has to be
    // handed on too.
    std::string big(2 * 1024 * 1024 + 7, '\0');
    // The pattern repeats every 23 bytes, which does not divide a block whose size is a power of
    // two. A lost or swapped block would therefore shift the letters and show in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    // Handlers run on the service's threads and may outlive this body: they keep copies.
    service.on("GET", "/big", [big](const ServiceRequest&, ServiceReply& reply) {
        reply.body = big;
        reply.contentType = "application/octet-stream";
    });
    std::string received;
    std::atomic<int> onMain{0}, chunks{0}, heads{0};
    HttpRequest r = get("/big");
    r.bufferBody = false;
    // Runs off the main thread and appends without a lock, so received may be read after send()
    // has returned and not before. The chunk is a view, so its bytes are copied here.
    r.onData = [&](const HttpResponse& head, std::string_view chunk) {
        if (RunLoop::isMainThread()) ++onMain;
        if (head.status == 200) ++heads;
        ++chunks;
        received.append(chunk);
        return true;
    };
    HttpResponse response = send(r);
    EXPECT_EQ(response.status, 200);
    // With bufferBody off, the sink gets the bytes and the response keeps none.
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(received == big);
    EXPECT_GT(chunks.load(), 1);
    // Equal counts mean that the status was known at each chunk, the first included.
    EXPECT_EQ(heads.load(), chunks.load());
    EXPECT_EQ(onMain.load(), 0);

    // A sink that refuses stops the transfer.
    r.onData = [](const HttpResponse&, std::string_view) { return false; };
    EXPECT_EQ(errorCode(send(r)), code(HttpErrorCode::Aborted));
}

TEST_F(HttpClientTest, AKeptBodyLongerThanItsLimitFailsHoweverSmallItCameCompressed) {
    // 2 MB of one letter: a few kilobytes on the wire, compressed.
    const std::string flood(2 * 1024 * 1024, 'a');
    service.setRawBody("/flood", flood, "text/plain");
    HttpRequest r = get("/flood");
    // The limit counts decoded bytes: the body unpacks to 2,097,152 bytes, far over 65,536, even
    // if fewer than that came over the wire.
    r.maxBufferedBodyBytes = 64 * 1024;
    HttpResponse refused = send(r);
    EXPECT_EQ(errorCode(refused), code(HttpErrorCode::Aborted));
    EXPECT_NE(refused.error->description().find("longer than 65536 bytes"), std::string::npos)
        << refused.error->description();
    // What came of a refused reply is not kept.
    EXPECT_TRUE(refused.body.empty()) << refused.body.size();

    // A body of exactly the limit is whole, and the default limit keeps the flood.
    r.maxBufferedBodyBytes = flood.size();
    // The limit is inclusive: 2,097,152 bytes against a limit of 2,097,152 pass.
    EXPECT_TRUE(send(r).body == flood);
    EXPECT_TRUE(send(get("/flood")).body == flood);
}

TEST_F(HttpClientTest, CompressedBodiesAreDecodedOnlyWhenAsked) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a guide\n";
    service.setRawBody("/text", text, "text/plain");

    HttpResponse decoded = send(get("/text"));
    // The header stays as the service sent it although the body has been unpacked, so a caller
    // must not take it as a reason to decode again.
    EXPECT_EQ(decoded.headers.value("Content-Encoding"), "gzip");
    EXPECT_TRUE(decoded.body == text);

    HttpRequest plain = get("/text");
    plain.acceptCompressed = false;
    HttpResponse raw = send(plain);
    // With compression declined, the request names no encodings at all, and the service then sends
    // the text as it is.
    EXPECT_EQ(service.lastRequest("/text").header("Accept-Encoding"), "");
    EXPECT_EQ(raw.headers.value("Content-Encoding"), "");
    EXPECT_TRUE(raw.body == text);
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAskedAndHeadersComeFirst) {
    std::string target = service.url("/new");
    service.on("GET", "/old", [target](const ServiceRequest&, ServiceReply& reply) {
        reply.status = 302;
        reply.headers.emplace_back("Location", target);
    });
    service.setReply("/new", Json{{"rc", 0}});

    std::vector<std::string> events;
    HttpRequest r = get("/old");
    r.headers.set("Range", "bytes=0-0");
    r.onResponseHeaders = [&](const HttpResponse& head) {
        events.push_back("head " + std::to_string(head.status));
    };
    // Puts the end of the transfer into the same list as the heads, so that the list shows their
    // order. Without a reply it returns an empty response, and the checks on the status then fail.
    auto sendRecording = [&](const HttpRequest& request) {
        std::optional<HttpResponse> out;
        HttpClient::shared().send(request, [&](const HttpResponse& done) {
            events.push_back("done " + std::to_string(done.status));
            out = done;
        });
        EXPECT_TRUE(spin([&] { return out.has_value(); }));
        return out.value_or(HttpResponse{});
    };
    HttpResponse stay = sendRecording(r);
    // Without following, the 302 is itself the final reply, and its Location is left for the
    // caller to use.
    EXPECT_EQ(stay.status, 302);
    EXPECT_EQ(stay.headers.value("Location"), target);
    EXPECT_EQ(service.requestCount("/new"), 0u);
    EXPECT_EQ(service.lastRequest("/old").header("Range"), "bytes=0-0");

    r.followRedirects = true;
    HttpResponse moved = sendRecording(r);
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.effectiveUrl, target);
    // The first two events are from the request that stayed, the last two from the one that
    // followed. The 302 passed on the way in the second is not reported: one head and one end are
    // heard per request.
    EXPECT_THAT(events, ElementsAre("head 302", "done 302", "head 200", "done 200"));
}

TEST_F(HttpClientTest, ProgressIsCoarseOrAccurate) {
    std::string big(512 * 1024, 'x');
    service.on("GET", "/big", [big](const ServiceRequest&, ServiceReply& reply) {
        reply.body = big;
        reply.contentType = "application/octet-stream";
    });
    auto coarse = std::make_shared<Recorder>();
    HttpRequest r = get("/big");
    r.downloadProgress = coarse;
    send(r);
    // The coarse mode, in use here since no mode was set, reports the start and the end and
    // nothing in between.
    EXPECT_THAT(coarse->values, ElementsAre(0.0, 1.0));

    auto accurate = std::make_shared<Recorder>();
    auto upload = std::make_shared<Recorder>();
    r.progressMode = HttpProgressMode::Accurate;
    r.downloadProgress = accurate;
    r.uploadProgress = upload;
    send(r);
    ASSERT_GE(accurate->values.size(), 2u);
    // Accurate values may repeat but not go down, and they still begin at 0 and end at 1 as the
    // coarse ones do.
    EXPECT_TRUE(std::is_sorted(accurate->values.begin(), accurate->values.end()));
    EXPECT_EQ(accurate->values.front(), 0.0);
    EXPECT_EQ(accurate->values.back(), 1.0);
    // A GET has no body to send, yet its upload progress still ends at 1, so a bar tied to it does
    // not stay unfinished.
    EXPECT_EQ(upload->values.back(), 1.0);
}

}  // namespace
}  // namespace orv::test
