// Web pages on the real engine (WebKitGTK in offscreen windows on an X display), loaded over
// loopback from the local service's pages:
//   BM_FirstPageDrawnInNewProcess  a new process, from nothing to the first page drawn
//                                  (engine start, first web view, load, snapshot); the X
//                                  server is already up, as on a desktop
//   BM_PageDrawnAfterWarmUp        one warm web view loading the next page until it is drawn;
//                                  in the same run, the reference: plain WebKitGTK (a web view
//                                  in an offscreen window of the same size and scale, the same
//                                  pages, its snapshot taken to a cairo surface), and the ratio;
//                                  every load starts after a pause with nothing loading
//   BM_MemoryOfWebViews            resident memory of a new process and of the engine's helper
//                                  processes (web and network processes, their sandbox) with
//                                  one, then two web views showing a page
// "Drawn" means the page finished loading and its snapshot, what the screen renderer shows,
// has been taken. Each new-process iteration starts this program anew as a child (never a
// fork: the parent has the local service's threads by then); the child reports on its
// channel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "platform/foundation/JsonValue.h"
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "PeakMemory.h"
#include "StartAnew.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "support/service/SampleService.h"
#include "support/service/WebPages.h"
#include "support/service/WebProcesses.h"

// Last: the engine's own headers, for the plain reference.
#include "PlainWebPage.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Finishes : orv::UIWebViewDelegate {
    int finished = 0;
    int failed = 0;
    void webViewDidFinishLoad(orv::UIWebView&) override { ++finished; }
    void webViewDidFailLoadWithError(orv::UIWebView&, const orv::ErrorPtr&) override { ++failed; }
};

// One web view of the main screen's size below the bars.
struct Page {
    std::shared_ptr<Finishes> finishes = std::make_shared<Finishes>();
    std::shared_ptr<orv::UIWebView> view;

    Page() {
        view = std::make_shared<orv::UIWebView>(orv::Rect{orv::Point{0, 64}, orv::Size{320, 504}});
        view->setDelegate(finishes);
    }
    // Loads the URL and waits until it is drawn; false on a failure or after 60 s.
    bool loadAndDraw(const std::string& url) {
        const int before = finishes->finished;
        const auto shown = view->snapshot();
        view->loadRequest(url);
        return orv::RunLoop::main().runUntil(
                   [&] { return finishes->failed > 0 || (finishes->finished > before && view->snapshot() != shown); },
                   60) &&
               finishes->failed == 0;
    }
};

// Resident kB of this process and every process below it (the engine's helpers), the X
// server excepted (it is the display, not the engine).
uint64_t treeResidentKB() {
    const auto table = orv::test::processTable();
    uint64_t total = 0;
    for (int pid : orv::test::processTreeOfSelf(table))
        if (table.at(pid).name != "Xvfb") total += orv::test::residentKB(pid);
    return total;
}

// The local service with its pages, and a display, both made before any child is started.
struct Setting {
    orv::test::SampleService sample;
    std::string error;

    Setting() {
        setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
        orv::Bundle settings(orv::Bundle::defaultResourcePath());
        if (!sample.start(settings)) error = "the local service did not start";
        else if (!orv::XvfbDisplay::ensure(&error)) error = "no X display: " + error;
    }
    std::string url(const char* path) const { return sample.service.url(path); }
};

Setting& setting() {
    static Setting* s = new Setting();
    return *s;
}

// The child's parts: the engine started and the first page drawn (its URL given after the
// part), and the memory with no, one and two web views (their two URLs after the part).
constexpr const char* kFirstPage = "first-page";
constexpr const char* kMemoryOfViews = "memory-of-views";

// In the child: seconds to the engine started and to the first page drawn.
bool firstPageDrawn(const std::string& url, std::vector<double>& out) {
    const auto start = Clock::now();
    if (!orv::WebEngine::start()) return false;
    out[0] = since(start);
    Page page;
    if (!page.loadAndDraw(url)) return false;
    out[1] = since(start);
    return true;
}

// In the child: resident kB of its tree before any web view, with one and with two.
bool memoryOfViews(const std::string& first, const std::string& second, std::vector<double>& out) {
    out[0] = double(treeResidentKB());
    Page one;
    if (!one.loadAndDraw(first)) return false;
    out[1] = double(treeResidentKB());
    Page two;
    if (!two.loadAndDraw(second)) return false;
    out[2] = double(treeResidentKB());
    return true;
}

// Runs a child's part in a new process with a fresh home folder; it reports `count` numbers.
bool inNewProcess(const char* part, const std::vector<std::string>& args, size_t count, std::vector<double>& out) {
    namespace fs = std::filesystem;
    std::string home = (fs::temp_directory_path() / "orvianta-web-XXXXXX").string();
    if (!mkdtemp(home.data())) return false;
    out.assign(count, -1);
    const bool ok = orvbench::runAnew(orvbench::childArguments(part, args), {"ORVIANTA_HOME=" + home}, "values", count, out);
    std::error_code ec;
    fs::remove_all(home, ec);
    return ok;
}

void BM_FirstPageDrawnInNewProcess(benchmark::State& state) {
    if (!setting().error.empty()) return state.SkipWithError(setting().error.c_str());
    const std::string url = setting().url(orv::test::kWebSitePage);
    double engineTotal = 0;
    for (auto _ : state) {
        std::vector<double> times;
        const bool ok = inNewProcess(kFirstPage, {url}, 2, times);
        if (!ok) return state.SkipWithError("the first page was not drawn in the child");
        engineTotal += times[0];
        state.SetIterationTime(times[1]);
    }
    state.counters["engine_start_ms"] = 1000.0 * engineTotal / double(state.iterations());
}
BENCHMARK(BM_FirstPageDrawnInNewProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MemoryOfWebViews(benchmark::State& state) {
    if (!setting().error.empty()) return state.SkipWithError(setting().error.c_str());
    const std::string first = setting().url(orv::test::kWebSitePage);
    const std::string second = setting().url(orv::test::kWebTopicPage);
    std::vector<double> sums(3, 0);
    for (auto _ : state) {
        std::vector<double> kb;
        const bool ok = inNewProcess(kMemoryOfViews, {first, second}, 3, kb);
        if (!ok) return state.SkipWithError("the pages were not drawn in the child");
        for (size_t i = 0; i < 3; ++i) sums[i] += kb[i];
    }
    const double n = double(state.iterations()) * 1024.0;
    state.counters["before_MB"] = sums[0] / n;
    state.counters["one_view_MB"] = sums[1] / n;
    state.counters["two_views_MB"] = sums[2] / n;
}
BENCHMARK(BM_MemoryOfWebViews)->Unit(benchmark::kMillisecond)->Iterations(3);

// Last: it starts the engine in the benchmark's own process, so that the new-process
// benchmarks run beside a parent without it.
void BM_PageDrawnAfterWarmUp(benchmark::State& state) {
    if (!setting().error.empty()) return state.SkipWithError(setting().error.c_str());
    if (!orv::WebEngine::start()) return state.SkipWithError("the engine did not start");
    const std::string pages[] = {setting().url(orv::test::kWebSitePage), setting().url(orv::test::kWebTopicPage)};
    Page page;
    bench::PlainWebPage plain;
    for (int i = 0; i < 4; ++i)
        if (!page.loadAndDraw(pages[i % 2]) || !plain.loadAndDraw(pages[i % 2]))
            return state.SkipWithError("warm-up page not drawn");
    // Each load, ours or the reference, starts once the loop has run 100 ms with nothing
    // loading, so that neither is timed while the other's last page is still being finished:
    // timed back to back, a load straight after the other side's took longer than one after
    // its own side's, and by a different amount for each side.
    const auto settle = [] { orv::RunLoop::main().runUntil([] { return false; }, 0.1); };
    size_t next = 0;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const std::string& url = pages[next++ % 2];
        settle();
        const auto start = Clock::now();
        if (!page.loadAndDraw(url)) return state.SkipWithError("page not drawn");
        const double taken = since(start);
        state.SetIterationTime(taken);
        ours += taken;
        settle();
        const auto plainStart = Clock::now();
        if (!plain.loadAndDraw(url)) return state.SkipWithError("plain engine page not drawn");
        reference += since(plainStart);
    }
    const double n = double(state.iterations());
    state.counters["plain_engine_ms"] = 1000.0 * reference / n;
    state.counters["ratio_to_plain"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_PageDrawnAfterWarmUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The engine's process environment, as the program settles it, before any thread.
const bool kEngineEnvironment = (orv::WebEngine::prepareProcessEnvironment(), true);

}  // namespace

int main(int argc, char** argv) {
    const std::string part = orvbench::childPart(argc, argv);
    if (!part.empty()) {
        // A child: its figures, then its end, without clean-up.
        std::vector<double> values;
        bool ok = false;
        if (part == kFirstPage && argc == 3) {
            values.assign(2, -1);
            ok = firstPageDrawn(argv[2], values);
        } else if (part == kMemoryOfViews && argc == 4) {
            values.assign(3, -1);
            ok = memoryOfViews(argv[2], argv[3], values);
        }
        std::fflush(nullptr);
        _exit(ok && orvbench::report("values", values) ? 0 : 1);
    }
    // The warm-up benchmark's engine, in this process, keeps its site data in a home of its own
    // (each child is given one too).
    return orvbench::runInTemporaryHome(argc, argv, nullptr, nullptr);
}
