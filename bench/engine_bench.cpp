// Signing one request (aim: under 10 us), and a thousand list refreshes through the request
// engine against the local service next to the same thousand signed POSTs sent by a plain
// libcurl loop in the same run (aim: the engine within 1.3x of the loop). Both sides send
// one request at a time and wait for its reply, as a user pulling to refresh does.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "sdk/SdkRegistration.h"
#include "sdk/engine/KSVDataObserver.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVHttpParametersBuilder.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVServiceModel.h"
#include "sdk/service/KSVXAuthUtils.h"
#include "support/service/LocalService.h"

using namespace orv::sdk;

namespace {

constexpr const char* kPath = "/nb/orvianta/mdd.php";
constexpr int kRefreshes = 1000;

class BenchListModel : public KSVServiceModel {
    KSV_DATA_MODEL_CLASS(BenchListModel, KSVServiceModel)

public:
    std::shared_ptr<KSVHttpRequest> ksvHttpRequestForTask(
        const std::shared_ptr<KSVHttpTask>& task) override {
        auto request = KSVDataModel::ksvHttpRequestForTask(task);
        request->setRequestApi(kPath);
        orv::Json params = task->argsDic();
        params["start"] = "0";
        request->setRequestParams(std::move(params));
        return request;
    }
};

class CountingObserver : public KSVDataObserver {
public:
    void requestFinishedForTask(const std::shared_ptr<KSVHttpTask>&,
                                const std::shared_ptr<KSVDataModel>&, const std::string&, int32_t,
                                const KSVItemArray&, bool ok, const orv::ErrorPtr&) override {
        ++finished;
        failed += ok ? 0 : 1;
    }
    int finished = 0;
    int failed = 0;
};

struct Setup {
    orv::test::LocalService service;
    std::string consumerKey, consumerSecret, token, tokenSecret;

    Setup() {
        orv_sdk_registerAll();
        orv::registerClass<BenchListModel>();
        auto& bundle = orv::Bundle::mainBundle();
        consumerKey = bundle.infoString(orv::info_keys::kConsumerKey);
        consumerSecret = bundle.infoString(orv::info_keys::kConsumerSecret);
        token = bundle.infoString(orv::info_keys::kDefaultToken);
        tokenSecret = bundle.infoString(orv::info_keys::kDefaultTokenSecret);
        service.start();
        service.addConsumer(consumerKey, consumerSecret);
        service.addToken(token, tokenSecret);
        KSVHttpEngine::setApiHost(service.baseUrl());
        WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
        WZKLoginManager::sharedInstance()->setAccessToken(token, tokenSecret, "0");
        KSVSdkEnvironment::sharedInstance()->setConsumerKey(consumerKey);
        KSVSdkEnvironment::sharedInstance()->setConsumerSecret(consumerSecret);
    }
};

Setup& setup() {
    static Setup* instance = new Setup();
    return *instance;
}

// The parameters of a list refresh after the application's filter: the list's own and the
// common ones, values escaped once.
orv::Json refreshParams() {
    orv::Json params = {{"type", "6"}, {"mddid", "10065"}};
    KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&params);
    return params;
}

void BM_SignOneRequest(benchmark::State& state) {
    auto& s = setup();
    const orv::Json params = refreshParams();
    const std::string url = s.service.baseUrl() + "/" + kPath;
    for (auto _ : state) {
        orv::Json p = params;
        KSVXAuthUtils::signatureAuthParams(p, url, true, s.consumerKey, s.consumerSecret, s.token,
                                           s.tokenSecret);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_SignOneRequest);

void BM_EngineThousandRefreshes(benchmark::State& state) {
    auto& s = setup();
    auto observer = std::make_shared<CountingObserver>();
    BenchListModel::addDataObserver(observer);
    const orv::Json params = refreshParams();
    auto identifier = KSVDataIdentifier::identifierOfCategory(BenchListModel::categoryName(),
                                                              params.dump());
    for (auto _ : state) {
        for (int i = 0; i < kRefreshes; ++i) {
            auto task = KSVHttpTask::taskWithSender(nullptr, identifier, KSVDataRequestRefresh);
            task->setArgsDic(params);
            const int before = observer->finished;
            task->addToEngine();
            orv::RunLoop::main().runUntil([&] { return observer->finished > before; }, 30);
        }
    }
    if (observer->failed) state.SkipWithError("a refresh failed");
    state.counters["per_request"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRefreshes,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    BenchListModel::removeDataObserver(observer.get());
    (void)s;
}
BENCHMARK(BM_EngineThousandRefreshes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

size_t keepBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_CurlLoopThousandPosts(benchmark::State& state) {
    auto& s = setup();
    const orv::Json params = refreshParams();
    const std::string url = s.service.baseUrl() + "/" + kPath;
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRefreshes; ++i) {
            auto pairs = KSVXAuthUtils::pairsOfParams(params);
            pairs.emplace_back("start", "0");
            KSVXAuthUtils::signatureAuthPairs(pairs, url, true, s.consumerKey, s.consumerSecret,
                                              s.token, s.tokenSecret);
            const std::string form = orv::formEncode(pairs);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
            body.clear();
            long status = 0;
            if (curl_easy_perform(curl) != CURLE_OK) ++failed;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            failed += status == 200 ? 0 : 1;
            benchmark::DoNotOptimize(body);
        }
    }
    curl_easy_cleanup(curl);
    if (failed) state.SkipWithError("a POST failed");
    state.counters["per_request"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRefreshes,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CurlLoopThousandPosts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    orv::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
