// The request engine against the local service over real loopback HTTP.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "sdk/engine/EngineTestSupport.h"
#include "platform/net/HttpClient.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVError.h"
#include "sdk/service/KSVHttpParametersBuilder.h"
#include "sdk/service/KSVXAuthUtils.h"
#include "sdk/utils/UIApplicationShowNetwork.h"

using namespace orv::sdk;

using namespace enginetest;

namespace {

// Starts from an empty object, so an empty list gives {} and not null. The texts are copied, which
// lets a caller pass the c_str() of a temporary; of two entries with the same key the later one
// wins.
orv::Json params(std::initializer_list<std::pair<const char*, const char*>> entries) {
    orv::Json p = orv::Json::object();
    for (const auto& [k, v] : entries) p[k] = v;
    return p;
}

}  // namespace

class HttpEngineTest : public EngineFixture {
protected:
    // The base part goes first, because it registers the model class and drops the instance left
    // by an earlier case; the observer is added after that.
    void SetUp() override {
        EngineFixture::SetUp();
        observer = std::make_shared<RecordingObserver>();
        EngineTestListModel::addDataObserver(observer);
    }
    // Takes the observer off before the base part cancels what is still running, so the clean-up
    // reports nothing to it.
    void TearDown() override {
        EngineTestListModel::removeDataObserver(observer.get());
        EngineFixture::TearDown();
    }

    std::shared_ptr<RecordingObserver> observer;
};

TEST_F(HttpEngineTest, EqualRefreshWhileInFlightMergesIntoOneRequestAndOneOutcome) {
    // Holding the reply keeps the first request in flight for certain while the second one is
    // added.
    service.hold(kListPath);
    auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
    auto p = params({{"type", "6"}, {"mddid", "10065"}});
    auto task = listTask(first, p, KSVDataRequestRefresh);
    // A separate object with its own sender, equal to `task` in identifier, type and arguments.
    auto same = listTask(second, p, KSVDataRequestRefresh);

    EXPECT_TRUE(task->addToEngine());
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 1; }));
    // False means that the task was merged and not sent. Its sender moves over to the running
    // task, which from then on serves both.
    EXPECT_FALSE(same->addToEngine());
    EXPECT_TRUE(task->senders().containsWeakObject(second.get()));
    EXPECT_TRUE(task->senders().containsWeakObject(first.get()));

    service.release(kListPath);
    ASSERT_TRUE(spin([&] { return !observer->outcomes.empty(); }));
    // Lets anything still queued for the main thread run, so that a second request or outcome
    // would have arrived before the counts are checked.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service.requestCount(kListPath), 1u);
    ASSERT_EQ(observer->outcomes.size(), 1u);
    // The outcome names the task that was really sent, not the equal one that joined it.
    EXPECT_EQ(observer->outcomes[0].task, task);
    EXPECT_TRUE(observer->outcomes[0].success);
    EXPECT_EQ(observer->added.size(), 1u);

    auto model = EngineTestListModel::managedModelInstance();
    // The data id is the dumped parameters, just as listTask made it. A page from the service
    // holds three items, hence the count of 3 below, which is read under the model's lock.
    EXPECT_EQ(model->dataStatusForDataId(p.dump())->statusType(), KSVDataStatusRefreshed);
    std::lock_guard lock(model->dataLock());
    EXPECT_EQ(model->listJsonForDataId(p.dump())->count(), 3u);
}

// The reply is handed to the model before its transfer reaches the main thread: by the time
// the observers hear of it the transfer has left its queue, so the same refresh asked for from
// inside their callback is a request of its own, not merged into the one that just ended.
TEST_F(HttpEngineTest, EqualRefreshAskedForAsTheObserversHearTheLastIsSentAgain) {
    class RefreshingAgain : public RecordingObserver {
    public:
        std::function<void()> again;
        void requestFinishedForTask(const std::shared_ptr<KSVHttpTask>& task,
                                    const std::shared_ptr<KSVDataModel>& model,
                                    const std::string& dataId, int32_t requestType,
                                    const KSVItemArray& items, bool success,
                                    const orv::ErrorPtr& error) override {
            // Records first, so the finished refresh is already listed when the next one is asked
            // for.
            RecordingObserver::requestFinishedForTask(task, model, dataId, requestType, items, success, error);
            // Empties `again` before calling it. Otherwise the second outcome would ask for a
            // third request, the third for a fourth, and so on; this way it ends at two.
            if (auto once = std::exchange(again, nullptr)) once();
        }
    };
    auto refreshing = std::make_shared<RefreshingAgain>();
    EngineTestListModel::addDataObserver(refreshing);
    auto sender = std::make_shared<int>(1);
    auto p = params({{"type", "6"}, {"mddid", "10065"}});
    bool sentAgain = false;
    // addToEngine tells the two possibilities apart: true for a request of its own, false for one
    // merged into a transfer still in its queue.
    refreshing->again = [&] { sentAgain = listTask(sender, p, KSVDataRequestRefresh)->addToEngine(); };

    ASSERT_TRUE(listTask(sender, p, KSVDataRequestRefresh)->addToEngine());
    ASSERT_TRUE(spin([&] { return refreshing->outcomes.size() == 2; }));
    EXPECT_TRUE(sentAgain);
    EXPECT_EQ(service.requestCount(kListPath), 2u);
    EXPECT_TRUE(refreshing->outcomes[0].success && refreshing->outcomes[1].success);
    // The fixture's TearDown removes only its own observer, so this one is removed here.
    EngineTestListModel::removeDataObserver(refreshing.get());
}

TEST_F(HttpEngineTest, RefreshCancelsRunningGetMoreSilentlyButGetMoreNeverCancelsRefresh) {
    auto sender = std::make_shared<int>(0);
    auto p = params({{"type", "8"}});

    // A refresh while a get-more runs: the get-more is dropped without a word.
    service.hold(kListPath);
    // Waiting until the service holds the request makes sure that the get-more is really running
    // when the refresh comes.
    auto more = listTask(sender, p, KSVDataRequestGetMore);
    EXPECT_TRUE(more->addToEngine());
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 1; }));
    // Same identifier and arguments but another type, so the two tasks are not equal and the
    // refresh isn't merged into the get-more.
    auto refresh = listTask(sender, p, KSVDataRequestRefresh);
    EXPECT_TRUE(refresh->addToEngine());
    // The service counts two held requests although the client has already dropped the first:
    // cancelling ends the client's interest, not what the service has received.
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 2; }));
    service.release(kListPath);
    ASSERT_TRUE(spin([&] { return !observer->outcomes.empty(); }));
    orv::RunLoop::main().runUntilIdle();
    // One outcome, and it belongs to the refresh. The cancelled get-more isn't reported as a
    // failure either.
    ASSERT_EQ(observer->outcomes.size(), 1u);
    EXPECT_EQ(observer->outcomes[0].task, refresh);
    EXPECT_TRUE(observer->outcomes[0].success);

    // A get-more while a refresh runs: both go on and both are heard.
    observer->outcomes.clear();
    service.hold(kListPath);
    // The earlier refresh is finished, so an equal one is sent again and not merged.
    auto refresh2 = listTask(sender, p, KSVDataRequestRefresh);
    EXPECT_TRUE(refresh2->addToEngine());
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 1; }));
    auto more2 = listTask(sender, p, KSVDataRequestGetMore);
    EXPECT_TRUE(more2->addToEngine());
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 2; }));
    service.release(kListPath);
    // Both outcomes must come, in whatever order the replies are handled.
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 2; }));
    for (const auto& outcome : observer->outcomes) EXPECT_TRUE(outcome.success);
}

TEST_F(HttpEngineTest, CancellingByEqualTaskOrSenderNeedsTheVeryTaskOrItsLastSender) {
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    auto p = params({{"type", "3"}, {"keyword", "%E5%8C%97"}});
    service.hold(kListPath);
    auto task = listTask(a, p, KSVDataRequestRefresh);
    ASSERT_TRUE(task->addToEngine());
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 1; }));
    EXPECT_FALSE(listTask(b, p, KSVDataRequestRefresh)->addToEngine());  // b joins

    // Cancelling goes by the object itself: this task equals the running one, but it never entered
    // the engine, so the running one goes on.
    listTask(a, p, KSVDataRequestRefresh)->cancel();  // equal, not the same: nothing
    auto& engine = *KSVHttpEngine::sharedInstance();
    // Takes `a` off the task's senders. As `b` is still there, the transfer stays in queue 0 and
    // the outcome awaited below arrives.
    engine.cancelAllTaskBySender(a.get());  // b still waits for it
    EXPECT_EQ(engine.networkQueueForType(0)->operationCount(), 1u);
    EXPECT_FALSE(task->senders().containsWeakObject(a.get()));

    service.release(kListPath);
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 1; }));

    // Its last sender gone, a task is dropped without a word.
    service.hold(kListPath);
    // Other arguments make this a new task with `a` as its one sender.
    auto lone = listTask(a, params({{"type", "4"}}), KSVDataRequestRefresh);
    ASSERT_TRUE(lone->addToEngine());
    ASSERT_TRUE(spin([&] { return service.heldCount(kListPath) == 1; }));
    engine.cancelAllTaskBySender(a.get());
    // Checked without running the loop first, so the transfer has to be out of the queue as soon
    // as the call returns.
    EXPECT_EQ(engine.networkQueueForType(0)->operationCount(), 0u);
    service.release(kListPath);
    orv::RunLoop::main().runUntilIdle();
    // Still the one outcome from the first half; the dropped task added none.
    EXPECT_EQ(observer->outcomes.size(), 1u);
}

TEST_F(HttpEngineTest, FailuresReachObserversAsEngineErrors) {
    // `arrange` makes the service misbehave, and the rest is what the observer's error must hold.
    // `status` is compared just for code 10000, so the 0 in the "not JSON" row stands for "not
    // checked".
    struct Case {
        const char* name;
        std::function<void(orv::test::LocalService&)> arrange;
        int64_t code;
        const char* message;
        int status;
    };
    // The last row is a reply with HTTP status 200 whose "rc" makes the model refuse it. Its text
    // "busy" doesn't become the error's message, which is the engine's own as for a failed status.
    const std::vector<Case> cases = {
        {"500", [](auto& s) { s.setStatus(kListPath, 500); }, 10000, "Ask Who?", 500},
        {"304", [](auto& s) { s.setStatus(kListPath, 304); }, 10000, "Ask Who?", 304},
        {"not JSON", [](auto& s) { s.setRawBody(kListPath, "<html>oops</html>"); }, -10001,
         "parse json error", 0},
        {"rc 7", [](auto& s) { s.setRc(kListPath, 7, "busy"); }, 10000, "Ask Who?", 200},
    };
    auto sender = std::make_shared<int>(0);
    auto model = EngineTestListModel::managedModelInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is part of the parameters and so of the data id, which gives each row
        // its own list and status.
        auto p = params({{"case", c.name}});
        // A good first page, so that the failure's effect on data and status shows.
        service.clearBehaviours(kListPath);
        observer->outcomes.clear();
        ASSERT_TRUE(listTask(sender, p, KSVDataRequestRefresh)->addToEngine());
        ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 1; }));
        // Kept from before the failure, to show below that a failed refresh doesn't move the date.
        auto date = model->dataStatusForDataId(p.dump())->refreshDate();

        c.arrange(service);
        // The same refresh as before is sent again and not merged, because the first has ended.
        // Its outcome is therefore the second in the list.
        ASSERT_TRUE(listTask(sender, p, KSVDataRequestRefresh)->addToEngine());
        ASSERT_TRUE(spin([&] { return observer->outcomes.size() == 2; }));
        const auto& outcome = observer->outcomes[1];
        EXPECT_FALSE(outcome.success);
        ASSERT_NE(outcome.error, nullptr);
        EXPECT_EQ(outcome.error->domain, kKSVErrorDomain);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.error->infoString(kKSVErrorInfo_Str_Msg), c.message);
        if (c.code == 10000) {
            EXPECT_EQ(outcome.error->infoInt(kKSVErrorInfo_Int_StatusCode), c.status);
        }

        // A transport failure marks the refresh failed; a reply the model refused leaves
        // data and status as they were.
        auto status = model->dataStatusForDataId(p.dump());
        // True for the rows with 500 and 304. The "not JSON" row drops out by its code -10001, and
        // "rc 7" by its status 200, though its code is 10000 as well.
        bool transport = c.status != 200 && c.code == 10000;
        EXPECT_EQ(status->statusType(), transport ? KSVDataStatusRefreshFailed : KSVDataStatusRefreshed);
        EXPECT_EQ(status->refreshDate(), date);
        std::lock_guard lock(model->dataLock());
        // The first page's three items are still there after either kind of failure.
        EXPECT_EQ(model->listJsonForDataId(p.dump())->count(), 3u);
    }
}

TEST_F(HttpEngineTest, BlockRequestsGetRawBytesAndOnlyTheParseError) {
    const std::string path = "/nb/notify/post.php";
    service.setRawBody(path, "not json at all");
    int calls = 0;
    std::string raw;
    std::shared_ptr<KSVJson> json;
    orv::ErrorPtr error;
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(
        blockRequest(path, KSVHttpMethodPost, &calls, &raw, &json, &error)));
    ASSERT_TRUE(spin([&] { return calls == 1; }));
    // The block gets the bytes as they came even though they don't parse; just the parsed form is
    // missing.
    EXPECT_EQ(raw, "not json at all");
    EXPECT_EQ(json, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, KSVErrorCodeParseJson);

    service.clearBehaviours(path);
    // For a list task an "rc" other than 0 ended as an error. A block request has no model to
    // refuse the reply, so it passes as a success.
    service.setRc(path, 210, "no such user");
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(
        blockRequest(path, KSVHttpMethodPost, &calls, &raw, &json, &error)));
    ASSERT_TRUE(spin([&] { return calls == 2; }));
    // `error` still held the parse error of the first call, so null here shows that the callback
    // was given none this time.
    EXPECT_EQ(error, nullptr);  // "rc" is the caller's to read
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->intValueForKey("rc"), 210);

    // A cancelled request is never heard of again.
    service.hold(path);
    // Cancelled once the service holds it, so this tests dropping a running transfer and not one
    // still waiting in the queue.
    auto cancelled = blockRequest(path, KSVHttpMethodPost, &calls);
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(cancelled));
    ASSERT_TRUE(spin([&] { return service.heldCount(path) == 1; }));
    cancelled->cancel();
    service.release(path);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 2);
}

// The request's time-out counts the time without a byte: a reply whose bytes keep coming loads
// however long it takes in all, and one that stops sending fails once it has been silent that
// long.
TEST_F(HttpEngineTest, TheTimeOutCountsTheSilenceNotTheWholeReply) {
    const std::string path = "/nb/notify/post.php";
    // 40 bytes, a byte every 0.1 s: twice the time-out in all, never silent for a tenth of it.
    std::string body = R"({"rc":0,"data":{"n":1}})";
    // The JSON text is 23 bytes long and is filled up with 17 spaces, which a parser accepts after
    // the value. At 0.1 s a byte, 40 bytes take about 4 s against a time-out of 2 s.
    body.resize(40, ' ');
    constexpr double kTimeOut = 2;
    const struct {
        const char* name;
        // SIZE_MAX means that the bytes don't stop before the end. With 8, the client gets
        // `{"rc":0,` and then nothing, so the time-out starts to count from there.
        size_t sentBeforeSilence;
        bool loads;
    } cases[] = {{"keeps coming", SIZE_MAX, true}, {"stops sending", 8, false}};
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the silence set by the previous row along with the body, so both are set anew.
        service.clearBehaviours(path);
        service.setRawBody(path, body, "application/json");
        service.setTrickle(path, 0.1, c.sentBeforeSilence);
        std::shared_ptr<KSVJson> json;
        orv::ErrorPtr error;
        auto request = blockRequest(path, KSVHttpMethodPost, &calls, nullptr, &json, &error);
        request->setTimeOutSeconds(kTimeOut);
        // The count runs on across the rows, so the wait looks for one call more than before and
        // not for a fixed number.
        const int before = calls;
        ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(request));
        ASSERT_TRUE(spin([&] { return calls == before + 1; }));
        if (c.loads) {
            // gtest builds the message only when the check fails, which is when `error` isn't
            // null, so reading its description is fine on the passing path too.
            EXPECT_EQ(error, nullptr) << error->description();
            ASSERT_NE(json, nullptr);
            EXPECT_EQ(json->jsonForKey("data")->intValueForKey("n"), 1);
        } else {
            // The bytes received before the silence aren't parsed: the failure has the same code
            // as a refused HTTP status, and there is no JSON with it.
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code, 10000);
            EXPECT_EQ(json, nullptr);
        }
    }
}

// A reply that is never silent but trickles for ever ends at the bound of the whole transfer,
// counted from its start (far longer than the time-out); one that inflates past the client's
// bound is refused as it passes it, and its bytes go: the block gets none of them (nor a parse
// of them).
TEST_F(HttpEngineTest, TricklingOrOversizedRepliesFailAtTheirBoundsKeepingNoBytes) {
    const std::string path = "/nb/notify/post.php";
    // 40 MB of JSON text (a list cut off by the bound), a few hundred kilobytes compressed.
    std::string oversized = R"({"rc":0,"data":{"list":[)";
    while (oversized.size() < (size_t(40) << 20)) oversized += R"({"id":"1","name":"x"},)";
    struct Case {
        const char* name;
        // Captures by reference, so the big text isn't copied into the table; it lives as long as
        // the table does.
        std::function<void()> arrange;
        double timeOut;  // for the trickle, far above its silences of 0.05 s; 5 s in all
        bool keepsNoBytes;
    } cases[] = {
        {"trickling", [&] {
             // Closed at its end only: no part of it that came before the cut parses.
             service.setRawBody(path, R"({"rc":0,"data":{})" + std::string(4000, ' ') + "}", "application/json");
             // The body is 4,018 bytes, so at 0.05 s a byte it would need about 200 s. That is far
             // beyond the 5 s allowed for the whole transfer, so the reply can't finish in time.
             service.setTrickle(path, 0.05);
         }, 0.5, false},
        {"oversized", [&] { service.setRawBody(path, oversized, "application/json"); }, 30, true},
    };
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearBehaviours(path);
        c.arrange();
        // Starts with a text, so that an empty value afterwards proves the callback stored one and
        // wasn't merely silent about it.
        std::string raw = "unset";
        std::shared_ptr<KSVJson> json;
        orv::ErrorPtr error;
        auto request = blockRequest(path, KSVHttpMethodPost, &calls, &raw, &json, &error);
        request->setTimeOutSeconds(c.timeOut);
        const int before = calls;
        ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(request));
        ASSERT_TRUE(spin([&] { return calls == before + 1; }));
        // Both bounds end in the general failure code with no JSON. Whether bytes were dropped is
        // checked for the oversized reply alone.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code, 10000);
        EXPECT_EQ(json, nullptr);
        if (c.keepsNoBytes) {
            EXPECT_TRUE(raw.empty()) << raw.size() << " bytes kept";
        }
    }
}

TEST_F(HttpEngineTest, ServiceAcceptsEverySignatureTheEngineMakes) {
    // The application's filter: common parameters and the user agent, before signing.
    int filtered = 0;
    // The filter runs before the signature is made, so what it adds is signed as well; an addition
    // after signing would be refused by the service. A common parameter replaces one of the same
    // name that the request already had.
    KSVHttpEngine::setKSVHttpRequestFilter([&](const std::shared_ptr<KSVHttpRequest>& request) {
        ++filtered;
        orv::Json common = orv::Json::object();
        KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&common);
        for (auto it = common.begin(); it != common.end(); ++it)
            request->requestParams()[it.key()] = it.value();
        request->headerParams().set("User-Agent", "ksvappcode/test");
    });
    const std::string path = "/nb/notify/get.php";
    // Sends one request, waits for its end and returns it as the service received it. It uses
    // EXPECT because the ASSERT macros return without a value, which a lambda with a result
    // doesn't allow.
    auto send = [&](int32_t method, orv::Json extra) {
        int calls = 0;
        orv::ErrorPtr error;
        auto request = blockRequest(path, method, &calls, nullptr, nullptr, &error);
        request->setRequestParams(std::move(extra));
        EXPECT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(request));
        EXPECT_TRUE(spin([&] { return calls == 1; }));
        // The description is read only if there is an error, as the pointer is null when all went
        // well.
        EXPECT_EQ(error, nullptr) << (error ? error->description() : "");
        auto last = service.lastRequest(path);
        EXPECT_TRUE(last.signatureValid) << last.signatureProblem;
        return last;
    };
    // Values as their writers hold them: escaped once. Base64 signatures often carry "+".
    orv::Json tricky = orv::Json::object();
    tricky["keyword"] = "%E5%8C%97%E4%BA%AC%20x%2By";
    // A capital letter comes before the small ones in byte order but not in a case-blind one, so
    // this name shows whether both sides sort the signed parameters alike.
    tricky["Zeta"] = "a%2Fb";
    tricky["msg_type"] = "all";

    // Repeated because a single signature may happen to contain no "+". With a POST and a GET in
    // each round this makes 12 requests.
    for (int round = 0; round < 6; ++round) {
        auto post = send(KSVHttpMethodPost, tricky);
        // Nobody has signed in yet, so the default token is the one sent.
        EXPECT_EQ(post.param("oauth_token"), defaultToken);
        // The service reads back the once-escaped text unchanged, so the engine must have escaped
        // it a second time for the way there.
        EXPECT_EQ(post.param("keyword"), "%E5%8C%97%E4%BA%AC%20x%2By");
        EXPECT_EQ(post.header("User-Agent"), "ksvappcode/test");
        EXPECT_EQ(post.param("device_type"), "ios");
        auto get = send(KSVHttpMethodGet, tricky);
        EXPECT_EQ(get.method, "GET");
        EXPECT_EQ(get.param("Zeta"), "a%2Fb");
    }

    // From here on the user's token replaces the default one, for both methods and without any
    // change to the requests.
    ASSERT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken(kUserToken, kUserTokenSecret, "1234"));
    EXPECT_EQ(send(KSVHttpMethodPost, tricky).param("oauth_token"), kUserToken);
    EXPECT_EQ(send(KSVHttpMethodGet, tricky).param("oauth_token"), kUserToken);

    // A sign-in with account credentials goes without any token.
    orv::Json login = tricky;
    // The account parameters in the request are what makes the engine leave out the token, even
    // though the user's token is set at this point.
    login["x_auth_username"] = "traveller%40example.com";
    login["x_auth_password"] = "p%26ss";
    auto signIn = send(KSVHttpMethodPost, login);
    EXPECT_FALSE(signIn.hasParam("oauth_token"));
    // 12 requests from the rounds, 2 with the user's token and 1 sign-in give 15, so the filter
    // ran once for each.
    EXPECT_EQ(filtered, 15);
}

TEST_F(HttpEngineTest, ServiceRefusesAParameterChangedAfterSigning) {
    const std::string path = "/nb/notify/get.php";
    // Goes around the engine: it signs the pairs itself and hands them to the HTTP client, which
    // leaves a gap between signing and sending in which a value can be changed.
    auto sendSigned = [&](bool tamper) {
        KSVXAuthUtils::ParameterPairs pairs = {{"msg_type", "all"}, {"last_timestamp", "1700000000"}};
        // The path begins with a slash of its own, so the URL has two after the host, as in the
        // engine's requests. The signature covers the URL, so the one signed and the one sent must
        // be the same text.
        std::string url = service.baseUrl() + "/" + path;
        KSVXAuthUtils::signatureAuthPairs(pairs, url, true, consumerKey, consumerSecret,
                                          defaultToken, defaultTokenSecret);
        // A single changed digit has to be enough to make the signature wrong.
        if (tamper) pairs[1].second = "1700000001";
        orv::HttpRequest http;
        http.method = orv::HttpMethod::Post;
        http.url = url;
        http.parameters = pairs;
        int status = -1;
        // `status` stays -1 until the reply is in. The client reports a 401 as an ordinary reply,
        // so an error here means that the transfer itself failed. The wait below keeps the
        // captured variables alive until then.
        orv::HttpClient::shared().send(http, [&](const orv::HttpResponse& r) {
            status = r.status;
            if (r.error) ADD_FAILURE() << r.error->description();
        });
        EXPECT_TRUE(spin([&] { return status != -1; }));
        return status;
    };
    // The unchanged request must pass first; otherwise the 401 after it could have some other
    // cause.
    EXPECT_EQ(sendSigned(false), 200);
    EXPECT_EQ(sendSigned(true), 401);
}

// A 401 to a request signed with the user's token is a refused session, said in words that
// name it; other failures stay the engine's "Ask Who?" with their status.
TEST_F(HttpEngineTest, ARefusalOfTheUsersTokenIsARefusedSession) {
    const std::string path = "/nb/notify/reg.php";
    struct Case {
        const char* what;
        const char* token;  // nullptr: signed out (the default token)
        int status;         // set on the path; 0: the service's own answer
        bool refused;
    };
    // The second and fourth rows get the same 401 and differ in the token used; the second and
    // third use the same token and differ in the status. So it takes both, the user's token and a
    // 401, to count as a refused session.
    const Case cases[] = {
        {"token the service forgot", "9001_forgotten", 0, true},
        {"known token, path answers 401", kUserToken, 401, true},
        {"known token, path answers 500", kUserToken, 500, false},
        {"signed out, path answers 401", nullptr, 401, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the text of the tokens, not their addresses. The known token needs its real
        // secret for a valid signature; for the forgotten one any secret will do, as the service
        // doesn't know the token.
        if (c.token)
            ASSERT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken(
                c.token, c.token == std::string(kUserToken) ? kUserTokenSecret : "s", "9001"));
        else
            ASSERT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken("", "", "9001"));
        service.clearBehaviours(path);
        // Left alone for status 0, so that the service itself checks the token and answers. That
        // answer is the 401 expected below where the row has 0.
        if (c.status) service.setStatus(path, c.status);
        int calls = 0;
        orv::ErrorPtr error;
        ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(
            blockRequest(path, KSVHttpMethodPost, &calls, nullptr, nullptr, &error)));
        ASSERT_TRUE(spin([&] { return calls == 1; }));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, KSVErrorCodeRequestFailed);
        EXPECT_EQ(error->infoInt(kKSVErrorInfo_Int_StatusCode), c.status ? c.status : 401);
        // The code and the status are alike for refused sessions and other 401s, so callers have
        // to ask this function to tell them apart.
        EXPECT_EQ(KSVIsSessionRefusedError(error), c.refused);
        EXPECT_EQ(error->infoString(kKSVErrorInfo_Str_Msg), c.refused ? kKSVSessionRefusedMessage : "Ask Who?");
    }

    // A list's observers hear the same.
    ASSERT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken("9001_forgotten", "s", "9001"));
    // The sender is a temporary that is gone at the end of this statement, and the outcome still
    // arrives: a sender that dies doesn't cancel its task, unlike cancelAllTaskBySender for the
    // last one.
    ASSERT_TRUE(listTask(std::make_shared<int>(1), params({{"type", "6"}}), KSVDataRequestRefresh)->addToEngine());
    ASSERT_TRUE(spin([&] { return !observer->outcomes.empty(); }));
    EXPECT_FALSE(observer->outcomes[0].success);
    EXPECT_TRUE(KSVIsSessionRefusedError(observer->outcomes[0].error));
}

TEST_F(HttpEngineTest, GetSendsPairsInDictionaryOrderEscapedOnceMore) {
    const std::string path = "/nb/notify/reg.php";
    int calls = 0;
    auto request = blockRequest(path, KSVHttpMethodGet, &calls);
    request->requestParams()["a"] = "1";
    // The "%" of the given value is escaped again, so "x%20y" travels as "x%2520y", and the
    // service has "x%20y" once more after undoing one step.
    request->requestParams()["b"] = "x%20y";
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(request));
    ASSERT_TRUE(spin([&] { return calls == 1; }));
    auto sent = service.lastRequest(path);
    // Sent as signed: two slashes after the host.
    EXPECT_EQ(sent.target.rfind("//nb/notify/reg.php?a=1&b=x%2520y&oauth_token=", 0), 0u)
        << sent.target;
    EXPECT_EQ(sent.param("b"), "x%20y");
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
}

TEST_F(HttpEngineTest, FifthRequestOnBusyQueueZeroWaitsWhileQueueOneCompletes) {
    const std::string slow = "/nb/notify/get.php", other = "/nb/notify/reg.php";
    service.hold(slow);
    int slowCalls = 0, otherCalls = 0;
    orv::ErrorPtr slowError;
    auto& engine = *KSVHttpEngine::sharedInstance();
    // Five like requests, and each is sent and answered in its own right: without a task they
    // aren't merged as equal list tasks are.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(engine.addRequest(
            blockRequest(slow, KSVHttpMethodPost, &slowCalls, nullptr, nullptr, &slowError)));
    // Queue 0 runs four transfers at a time, so the service gets no more than four while it holds
    // them.
    ASSERT_TRUE(spin([&] { return service.heldCount(slow) == 4; }));

    // Uses a path that isn't held, so its reply can come at once if queue 1 doesn't wait for queue
    // 0.
    auto side = blockRequest(other, KSVHttpMethodPost, &otherCalls);
    side->setQueueType(1);
    ASSERT_TRUE(engine.addRequest(side));
    ASSERT_TRUE(spin([&] { return otherCalls == 1; }));
    // Counts the requests received and not just those held, so a fifth that had slipped through
    // would show.
    EXPECT_EQ(service.requestCount(slow), 4u);  // the fifth still waits in queue 0
    EXPECT_EQ(slowCalls, 0) << (slowError ? slowError->description() : "");

    service.release(slow);
    // The finished transfers make room for the fifth, which is sent and answered without being
    // added again.
    ASSERT_TRUE(spin([&] { return slowCalls == 5; }));
}

TEST_F(HttpEngineTest, QueueTypesOtherThanZeroAndOneAreRefusedAfterTheFilter) {
    int filtered = 0, calls = 0;
    KSVHttpEngine::setKSVHttpRequestFilter([&](const auto&) { ++filtered; });
    auto& engine = *KSVHttpEngine::sharedInstance();
    EXPECT_EQ(engine.networkQueueForType(2), nullptr);
    EXPECT_EQ(engine.networkQueueForType(-1), nullptr);
    auto request = blockRequest("/nb/notify/reg.php", KSVHttpMethodPost, &calls);
    request->setQueueType(2);
    // The refusal comes back as false. The filter was still called once, so code in a filter can't
    // take its call as a sign that the request will be sent.
    EXPECT_FALSE(engine.addRequest(request));
    EXPECT_EQ(filtered, 1);
}

TEST_F(HttpEngineTest, ObserversHearTheFormTheyAnswerAndGoneOnesAreSkipped) {
    // Answers false to the long form, so the same outcome has to reach it through the short
    // callback.
    auto shortOnly = std::make_shared<RecordingObserver>(false);
    auto gone = std::make_shared<RecordingObserver>();
    EngineTestListModel::addDataObserver(shortOnly);
    EngineTestListModel::addDataObserver(gone);
    EngineTestListModel::addDataObserver(observer);  // already there: not added twice
    // The model doesn't keep its observers alive: this drops the last reference, and the entry
    // left behind must be passed over when the outcome is told.
    gone.reset();

    // A task may go without a sender; the observers hear of it all the same.
    ASSERT_TRUE(listTask(nullptr, params({{"type", "1"}}), KSVDataRequestRefresh)->addToEngine());
    ASSERT_TRUE(spin([&] { return !observer->outcomes.empty() && !shortOnly->outcomes.empty(); }));
    orv::RunLoop::main().runUntilIdle();
    // One outcome although the observer was added twice, here and in SetUp.
    ASSERT_EQ(observer->outcomes.size(), 1u);
    EXPECT_TRUE(observer->outcomes[0].longForm);
    EXPECT_EQ(observer->outcomes[0].modelItems, 0u);  // this model attaches no items
    ASSERT_EQ(shortOnly->outcomes.size(), 1u);
    EXPECT_FALSE(shortOnly->outcomes[0].longForm);
    EXPECT_TRUE(shortOnly->outcomes[0].success);
}

TEST_F(HttpEngineTest, NetworkIndicatorShowsWhileTheEngineHasTransfers) {
    const std::string path = "/nb/notify/get.php";
    service.hold(path);
    int calls = 0;
    EXPECT_FALSE(UIApplicationShowNetwork::networkActivityIndicatorVisible());
    ASSERT_TRUE(KSVHttpEngine::sharedInstance()->addRequest(
        blockRequest(path, KSVHttpMethodPost, &calls)));
    // Checked right after adding, before the loop has run, so the indicator must come on within
    // addRequest and not with the first reply.
    EXPECT_TRUE(UIApplicationShowNetwork::networkActivityIndicatorVisible());
    service.release(path);
    ASSERT_TRUE(spin([&] { return calls == 1; }));
    // The engine's last transfer has ended once the wait has seen the callback, and the indicator
    // must be off by then.
    EXPECT_FALSE(UIApplicationShowNetwork::networkActivityIndicatorVisible());
}

TEST_F(HttpEngineTest, RepliesParsedOnBackgroundThreadsWhileTheMainThreadReadsTheModel) {
    // Many replies for several identifiers of one model, refreshes and get-mores mixed,
    // parsed on background threads while the main thread keeps reading the model's
    // containers under its lock (a ThreadSanitizer build watches this case).
    auto model = EngineTestListModel::managedModelInstance();
    auto sender = std::make_shared<int>(0);
    std::vector<std::string> ids;
    size_t expected = 0;
    // Fills six lists with a first page each and waits for all of them, so that the get-mores
    // below extend lists that have data.
    for (int i = 0; i < 6; ++i) {
        auto p = params({{"type", "6"}, {"mddid", std::to_string(10000 + i).c_str()}});
        ids.push_back(p.dump());
        ASSERT_TRUE(listTask(sender, p, KSVDataRequestRefresh)->addToEngine());
        ++expected;
    }
    ASSERT_TRUE(spin([&] { return observer->outcomes.size() == expected; }));
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < ids.size(); ++i) {
            // Another page argument, so that the pages are not merged into one.
            auto p = orv::Json::parse(ids[i]);
            // The argument makes the tasks unequal, while the data id passed to listTask stays
            // that of the first page, so the three pages all end in the same list. Six lists with
            // three pages add 18 tasks, 24 with the refreshes.
            p["page"] = std::to_string(round);
            ASSERT_TRUE(listTask(sender, p, KSVDataRequestGetMore, ids[i])->addToEngine());
            ++expected;
        }
    size_t reads = 0;
    // The condition doubles as the reader: each time it is tested it goes through the lists while
    // replies are being parsed. The list is used only while the lock is held, since a background
    // thread may change it as soon as the lock is free.
    ASSERT_TRUE(spin([&] {
        for (const auto& id : ids) {
            std::lock_guard lock(model->dataLock());
            auto list = model->listJsonForDataId(id);
            for (size_t k = 0; k < list->count(); ++k) reads += list->stringValueAtIndex(k, "").size();
            reads += static_cast<size_t>(model->dataStatusForDataId(id)->statusType());
        }
        return observer->outcomes.size() == expected;
    }));
    // Shows that the reading really met data, without which the race this case is after would not
    // have been tried.
    EXPECT_GT(reads, 0u);
    for (const auto& outcome : observer->outcomes)
        EXPECT_TRUE(outcome.success) << (outcome.error ? outcome.error->description() : "");
    for (const auto& id : ids) {
        std::lock_guard lock(model->dataLock());
        // Twelve items mean that no page was lost or overwritten while the replies for one list
        // came in at the same time.
        EXPECT_EQ(model->listJsonForDataId(id)->count(), 12u) << id;  // 3 + 3 pages of 3
        EXPECT_EQ(model->dataStatusForDataId(id)->statusType(), KSVDataStatusGotMore);
    }
}
