// Signing one request, and a thousand list refreshes through the request engine against the
// local service next to the same thousand signed POSTs sent by a plain libcurl loop in the same
// run. Both sides send one request at a time and wait for its reply, as a user pulling to
// refresh does. Goals, as counters (the goal's figure over the measured one: 1 or more when
// met): `goal_signing`, signing in under 5 us of the thread's CPU time (on a machine whose
// cores are all busy the wall time counts other processes' turns); `goal_engine`, the engine
// within 1.1 times the loop's time, both measured in turns of a hundred requests each within
// one benchmark so that both see the same load. Beside them, what a hand-off to a worker and
// back to the main loop costs here: the engine's threads make two per request.
//
// Every host of the settings points at the local service and only loopback addresses may be
// reached: nothing resolves a public name.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>

#include <time.h>

#include <memory>
#include <string>

#include "BenchHome.h"
#include "MustSucceed.h"
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/CryptoLibrary.h"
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
constexpr double kSigningGoalSeconds = 5e-6;
constexpr double kEngineGoalRatio = 1.1;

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
        // The login kit asks for its default token as it starts: from here, not the internet.
        for (const char* key : orv::info_keys::kServiceHostKeys) bundle.setInfoValue(key, service.baseUrl());
        KSVHttpEngine::setApiHost(service.baseUrl());
        WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
        orv::bench::mustSucceed(WZKLoginManager::sharedInstance()->setAccessToken(token, tokenSecret, "0"));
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

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU time of the whole process (every thread, the local service's included).
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_SignOneRequest(benchmark::State& state) {
    auto& s = setup();
    // As in the application once its first screen is drawn: the network library has loaded
    // OpenSSL, whose SHA-1 then signs (GLib's signs the launch's first requests).
    orv::prepareCryptoLibrary();
    const orv::Json params = refreshParams();
    const std::string url = s.service.baseUrl() + "/" + kPath;
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) {
        orv::Json p = params;
        KSVXAuthUtils::signatureAuthParams(p, url, true, s.consumerKey, s.consumerSecret, s.token,
                                           s.tokenSecret);
        benchmark::DoNotOptimize(p);
    }
    const double perSigning = (threadCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["cpu_us"] = perSigning * 1e6;
    state.counters["goal_signing"] = kSigningGoalSeconds / perSigning;
}
BENCHMARK(BM_SignOneRequest);

// What the engine's request costs beyond the loop's on this machine before any of its own
// work: a task handed to a worker that hands it back to the main loop, waited for there. A
// request through the engine makes these two hand-offs (to the network thread and back), the
// plain loop none. The argument is how long the worker holds the task first, in microseconds
// (a reply from the local service takes some hundreds): the main thread then waits idle, and on
// a virtual machine waking an idle processor costs more than a busy one. `extra_us` is the
// round trip less that hold.
void BM_HandOffToWorkerAndBack(benchmark::State& state) {
    const auto hold = std::chrono::microseconds(state.range(0));
    const auto begun = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool back = false;
        orv::dispatchGlobal([&back, hold] {
            // Held busy, so that only the main thread waits idle, as it does for a reply.
            const auto until = std::chrono::steady_clock::now() + hold;
            while (std::chrono::steady_clock::now() < until) {
            }
            orv::dispatchMain([&back] { back = true; });
        });
        orv::RunLoop::main().runUntil([&back] { return back; }, 30);
    }
    const double perRoundTrip = secondsSince(begun) / static_cast<double>(state.iterations());
    state.counters["extra_us"] = perRoundTrip * 1e6 - static_cast<double>(hold.count());
}
BENCHMARK(BM_HandOffToWorkerAndBack)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

// List refreshes through the engine, one at a time; each waits for its observer.
class EngineRefresher {
public:
    EngineRefresher()
        : observer_(std::make_shared<CountingObserver>()), params_(refreshParams()),
          identifier_(KSVDataIdentifier::identifierOfCategory(BenchListModel::categoryName(),
                                                              params_.dump())) {
        BenchListModel::addDataObserver(observer_);
    }
    ~EngineRefresher() { BenchListModel::removeDataObserver(observer_.get()); }

    void refresh(int count) {
        for (int i = 0; i < count; ++i) {
            auto task = KSVHttpTask::taskWithSender(nullptr, identifier_, KSVDataRequestRefresh);
            task->setArgsDic(params_);
            const int before = observer_->finished;
            task->addToEngine();
            orv::RunLoop::main().runUntil([&] { return observer_->finished > before; }, 30);
        }
    }
    int failed() const { return observer_->failed; }

private:
    std::shared_ptr<CountingObserver> observer_;
    orv::Json params_;
    std::shared_ptr<KSVDataIdentifier> identifier_;
};

size_t keepBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The same signed POSTs from one curl handle, each waited for.
class CurlPoster {
public:
    CurlPoster() : params_(refreshParams()), url_(setup().service.baseUrl() + "/" + kPath) {
        curl_ = curl_easy_init();
        curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
    }
    ~CurlPoster() { curl_easy_cleanup(curl_); }

    void post(int count) {
        auto& s = setup();
        for (int i = 0; i < count; ++i) {
            auto pairs = KSVXAuthUtils::pairsOfParams(params_);
            pairs.emplace_back("start", "0");
            KSVXAuthUtils::signatureAuthPairs(pairs, url_, true, s.consumerKey, s.consumerSecret,
                                              s.token, s.tokenSecret);
            const std::string form = orv::formEncode(pairs);
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
            body_.clear();
            long status = 0;
            if (curl_easy_perform(curl_) != CURLE_OK) ++failed_;
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
            failed_ += status == 200 ? 0 : 1;
            benchmark::DoNotOptimize(body_);
        }
    }
    int failed() const { return failed_; }

private:
    orv::Json params_;
    std::string url_;
    CURL* curl_ = nullptr;
    std::string body_;
    int failed_ = 0;
};

void BM_EngineThousandRefreshes(benchmark::State& state) {
    setup();
    EngineRefresher engine;
    for (auto _ : state) engine.refresh(kRefreshes);
    if (engine.failed()) state.SkipWithError("a refresh failed");
    state.counters["per_request"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRefreshes,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineThousandRefreshes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlLoopThousandPosts(benchmark::State& state) {
    setup();
    CurlPoster curl;
    for (auto _ : state) curl.post(kRefreshes);
    if (curl.failed()) state.SkipWithError("a POST failed");
    state.counters["per_request"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRefreshes,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CurlLoopThousandPosts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The engine against the loop under the same load: a thousand of each, in alternating turns of
// a hundred. The reported time is the engine's.
void BM_EngineAgainstCurlLoop(benchmark::State& state) {
    constexpr int kTurn = 100;
    setup();
    EngineRefresher engine;
    CurlPoster curl;
    double engineSeconds = 0, curlSeconds = 0, engineCpu = 0, curlCpu = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int done = 0; done < kRefreshes; done += kTurn) {
            auto begun = std::chrono::steady_clock::now();
            double cpuBegun = processCpuSeconds();
            engine.refresh(kTurn);
            ours += secondsSince(begun);
            engineCpu += processCpuSeconds() - cpuBegun;
            begun = std::chrono::steady_clock::now();
            cpuBegun = processCpuSeconds();
            curl.post(kTurn);
            curlSeconds += secondsSince(begun);
            curlCpu += processCpuSeconds() - cpuBegun;
        }
        engineSeconds += ours;
        state.SetIterationTime(ours);
    }
    if (engine.failed() || curl.failed()) state.SkipWithError("a request failed");
    const double requests = static_cast<double>(state.iterations()) * kRefreshes;
    state.counters["engine_us"] = engineSeconds / requests * 1e6;
    state.counters["curl_loop_us"] = curlSeconds / requests * 1e6;
    state.counters["ratio_to_loop"] = engineSeconds / curlSeconds;
    // The process's CPU per request on each side (the service's share is the same for both):
    // on a machine whose cores are all busy, what the engine spends beyond the loop is time.
    state.counters["engine_cpu_us"] = engineCpu / requests * 1e6;
    state.counters["curl_loop_cpu_us"] = curlCpu / requests * 1e6;
    state.counters["goal_engine"] = kEngineGoalRatio * curlSeconds / engineSeconds;
}
BENCHMARK(BM_EngineAgainstCurlLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    orv::RunLoop::main();
    // A home of its own: the engine's sign-in state and keychain would otherwise be the user's.
    return orvbench::runInTemporaryHome(argc, argv, nullptr, nullptr);
}
