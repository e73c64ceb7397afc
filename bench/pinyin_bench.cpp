// Per-keystroke latency of the guide-title search, and the worst searches we know of.
//
// BM_Keystroke: 1,000 and 10,000 Chinese titles of 2 to 12 characters, queried one keystroke
// at a time in every way the engine tells apart: full pinyin, initials, keypad digits (with
// the keypad remap, so every title is a candidate), Chinese characters, and phone digits
// (titles with a phone number each, found by scanning the phones). Each keystroke is timed on
// its own; p50_us and p99_us are over all keystrokes by the wall clock, cpu_p50_us and
// cpu_p99_us by the time the thread ran (on a shared machine the wall clock also counts the
// time other programs held the processor). Goals: p99 under 0.5 ms at 10,000 titles for every
// kind (goal_p99_<kind>: 0.5 ms over the wall-clock p99, 1.0 or more when met), and
// allocs/key 0 once warmed up. kept_MB is what the engine holds of earlier searches then.
//
// BM_Adversarial: one long name against a query that nearly matches it, the kind of input
// that used to make a single search exponential. Each case runs in a child process under a
// time limit and an address-space limit, so that a regression fails the benchmark instead of
// hanging it; ms/search is the median search and peak_MB the heap the search adds at its peak.
// The child is a fork: this program has no thread but its main one (nothing here starts one),
// so no lock can be copied held, and the child runs only the search engine.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Percentile.h"
#include "guides/search/PinyinTables.h"
#include "guides/search/SearchCoreManager.h"
#include "guides/search/SearchTree.h"

using namespace orv::guides;

// Counts heap allocations and the bytes held (malloc, calloc, realloc, free) of the whole
// program; glibc lets the program's own definitions stand in front of its allocator.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
static uint64_t gAllocations = 0;
static int64_t gHeldBytes = 0;
static int64_t gPeakBytes = 0;
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
static void* Held(void* p) {
    if (p) {
        gHeldBytes += static_cast<int64_t>(malloc_usable_size(p));
        gPeakBytes = std::max(gPeakBytes, gHeldBytes);
    }
    return p;
}
void* malloc(size_t size) {
    ++gAllocations;
    return Held(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
    ++gAllocations;
    return Held(__libc_calloc(count, size));
}
void* realloc(void* p, size_t size) {
    ++gAllocations;
    if (p) gHeldBytes -= static_cast<int64_t>(malloc_usable_size(p));
    void* grown = __libc_realloc(p, size);
    // A failed realloc keeps the old block.
    return Held(grown ? grown : (size ? p : nullptr));
}
void free(void* p) {
    if (p) gHeldBytes -= static_cast<int64_t>(malloc_usable_size(p));
    __libc_free(p);
}
}
#define ORV_COUNTS_ALLOCATIONS 1
#else
static uint64_t gAllocations = 0;
static int64_t gHeldBytes = 0;
static int64_t gPeakBytes = 0;
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The time this thread has run, in microseconds: unlike the wall clock it leaves out the time
// that other programs on a shared machine take the processor away.
double ThreadMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

constexpr const char* kKeypad = "22233344455566677778889999";

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

const char* SyllableOf(char32_t c) { return kPinyinSyllables[kPinyinDefaultReadings[c - kPinyinDefaultFirst] - 1]; }

enum class Kind { Letters, Initials, Digits, Chinese, Phone };
constexpr const char* kKindNames[] = {"letters", "initials", "keypad", "chinese", "phone"};
constexpr double kGoalP99Micros = 500;

struct Corpus {
    std::vector<std::u32string> titles;
    std::vector<std::string> phones;                   // one per title, for the phone kind
    std::vector<std::vector<std::string>> keystrokes;  // per query: the text after each keystroke
};

Corpus MakeCorpus(int32_t count, Kind kind) {
    std::mt19937 random(20240601u + static_cast<uint32_t>(count));
    std::vector<char32_t> readable;
    for (int32_t i = 0; i < kPinyinDefaultCount; ++i) {
        if (kPinyinDefaultReadings[i] != 0) readable.push_back(static_cast<char32_t>(kPinyinDefaultFirst + i));
    }
    // Titles draw mostly on a few thousand characters, as real names do.
    std::uniform_int_distribution<size_t> common(0, 3499);
    std::uniform_int_distribution<size_t> any(0, readable.size() - 1);
    std::uniform_int_distribution<int32_t> length(2, 12);
    Corpus corpus;
    for (int32_t i = 0; i < count; ++i) {
        std::u32string title;
        const int32_t n = length(random);
        for (int32_t k = 0; k < n; ++k) title += readable[random() % 4 ? common(random) * 5 : any(random)];
        corpus.titles.push_back(title);
        std::string phone = "1";
        for (int32_t k = 0; k < 10; ++k) phone += static_cast<char>('0' + random() % 10);
        corpus.phones.push_back(phone);
    }
    // Queries: a piece of 2 to 4 characters of a title (3 to 6 digits of a phone), typed one
    // keystroke at a time.
    std::uniform_int_distribution<int32_t> pick(0, count - 1);
    for (int32_t q = 0; q < 40; ++q) {
        const int32_t which = pick(random);
        std::string typed;
        std::vector<std::string> strokes;
        if (kind == Kind::Phone) {
            const std::string& phone = corpus.phones[which];
            const size_t span = 3 + random() % 4;
            const size_t from = random() % (phone.size() - span + 1);
            for (size_t k = from; k < from + span; ++k) strokes.push_back(typed += phone[k]);
            corpus.keystrokes.push_back(strokes);
            continue;
        }
        const std::u32string& title = corpus.titles[which];
        const int32_t span = std::min<int32_t>(static_cast<int32_t>(title.size()), 2 + static_cast<int32_t>(random() % 3));
        const int32_t from = static_cast<int32_t>(random() % (title.size() - span + 1));
        for (int32_t k = from; k < from + span; ++k) {
            const std::string syllable = SyllableOf(title[k]);
            switch (kind) {
                case Kind::Letters:
                    for (char letter : syllable) strokes.push_back(typed += letter);
                    break;
                case Kind::Initials:
                    strokes.push_back(typed += syllable[0]);
                    break;
                case Kind::Digits:
                    strokes.push_back(typed += kKeypad[syllable[0] - 'a']);
                    break;
                case Kind::Chinese:
                    strokes.push_back(typed += Utf8(title[k]));
                    break;
                case Kind::Phone:
                    break;
            }
        }
        corpus.keystrokes.push_back(strokes);
    }
    return corpus;
}

void BM_Keystroke(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    state.SetLabel(kKindNames[state.range(1)]);
    const Corpus corpus = MakeCorpus(count, kind);
    SearchCoreManager manager;
    for (int32_t i = 0; i < count; ++i) {
        std::string title;
        for (char32_t c : corpus.titles[i]) title += Utf8(c);
        const std::vector<std::string> phones{corpus.phones[i]};
        manager.AddContact(i, title, kind == Kind::Phone ? &phones : nullptr);
    }
    const std::string keypad = kKeypad;
    std::vector<int32_t> hits;
    std::vector<int32_t> phoneHits;
    hits.reserve(count);
    phoneHits.reserve(count);
    std::vector<double> samples;
    std::vector<double> cpuSamples;
    samples.reserve(1 << 20);
    cpuSamples.reserve(1 << 20);
    int64_t keystrokes = 0;
    int64_t found = 0;
    uint64_t allocations = 0;
    auto typeAll = [&](bool record) {
        for (const auto& strokes : corpus.keystrokes) {
            for (const std::string& text : strokes) {
                const uint64_t allocationsBefore = gAllocations;
                const double cpuStart = ThreadMicros();
                const Clock::time_point start = Clock::now();
                switch (kind) {
                    case Kind::Digits:
                        manager.SearchWithFunc(keypad, text, nullptr, hits, nullptr);
                        break;
                    case Kind::Phone:
                        manager.Search(text, nullptr, hits, &phoneHits);
                        break;
                    default:
                        manager.Search(text, nullptr, hits, nullptr);
                        break;
                }
                const Clock::time_point end = Clock::now();
                const double cpuEnd = ThreadMicros();
                if (!record) continue;
                allocations += gAllocations - allocationsBefore;
                if (samples.size() < samples.capacity()) {
                    samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                    cpuSamples.push_back(cpuEnd - cpuStart);
                }
                ++keystrokes;
                found += static_cast<int64_t>(hits.size() + phoneHits.size());
            }
        }
    };
    typeAll(false);  // warm up the engine's scratch space
    for (auto _ : state) {
        typeAll(true);
        benchmark::DoNotOptimize(hits.data());
    }
    const double strokes = static_cast<double>(std::max<int64_t>(keystrokes, 1));
    state.counters["p50_us"] = orv::bench::percentile(samples, 0.50);
    const double p99 = orv::bench::percentile(samples, 0.99);
    state.counters["p99_us"] = p99;
    if (count == 10000) state.counters[std::string("goal_p99_") + kKindNames[state.range(1)]] = kGoalP99Micros / std::max(p99, 1e-3);
    state.counters["cpu_p50_us"] = orv::bench::percentile(cpuSamples, 0.50);
    state.counters["cpu_p99_us"] = orv::bench::percentile(cpuSamples, 0.99);
    state.counters["hits/key"] = static_cast<double>(found) / strokes;
#ifdef ORV_COUNTS_ALLOCATIONS
    state.counters["allocs/key"] = static_cast<double>(allocations) / strokes;
#endif
    // What the engine keeps of earlier searches (first keystrokes' answers and the last hits).
    state.counters["kept_MB"] = static_cast<double>(SearchTreeGetCost().answerBytes) / (1 << 20);
}

void KeystrokeArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"titles", "kind"});
    for (int64_t count : {1000, 10000}) {
        for (int64_t kind = 0; kind < 5; ++kind) b->Args({count, kind});
    }
    b->Unit(benchmark::kMillisecond);
}

// ---------------------------------------------------------------------------------------------
// Adversarial searches.

struct Adversary {
    const char* label;
    const char* readings;  // which readings file to load: "du" or "na"
    std::u16string name;
    std::u16string query;
};

std::u16string Repeat(const std::u16string& piece, int32_t times) {
    std::u16string out;
    for (int32_t i = 0; i < times; ++i) out += piece;
    return out;
}

int32_t SyllableIndex(const char* syllable) {
    for (int32_t i = 0; i < kPinyinSyllableCount; ++i) {
        if (std::strcmp(kPinyinSyllables[i], syllable) == 0) return i;
    }
    return -1;
}

Adversary MakeAdversary(int64_t which) {
    switch (which) {
        case 0:  // the reported case: 都 reads dou and du, and no name has a q after a d
            return {"900 du, 5199 d + q", "du", Repeat(u"都", 900), std::u16string(5199, u'd') + u"q"};
        case 1:  // the same with a last letter that every quick test lets through
            return {"900 du, 5199 d + u", "du", Repeat(u"都", 900), std::u16string(5199, u'd') + u"u"};
        case 2:  // five readings beginning alike, a query that splits them every way
            return {"1024 na, nan x 340 + q", "na", Repeat(u"那", 1024), Repeat(u"nan", 340) + u"q"};
        case 3:  // as long a name as is searched, and nearly the longest query that may match it
            return {"1024 du, 6000 d + u", "du", Repeat(u"都", 1024), std::u16string(6000, u'd') + u"u"};
        default:  // far longer than anything searched
            return {"20000 du, 50000 d + q", "du", Repeat(u"都", 20000), std::u16string(50000, u'd') + u"q"};
    }
}

// Writes the readings file of an adversary into a temporary folder; its path, or empty.
std::string WriteReadings(const char* which) {
    const std::vector<const char*> syllables = std::strcmp(which, "du") == 0
                                                   ? std::vector<const char*>{"dou", "du"}
                                                   : std::vector<const char*>{"na", "nai", "nan", "nang", "nao"};
    std::string text = std::strcmp(which, "du") == 0 ? "90FD" : "90A3";
    for (const char* s : syllables) text.append(" ").append(std::to_string(SyllableIndex(s)));
    text += '\n';
    std::string folder = (std::filesystem::temp_directory_path() / "pinyin_bench_XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    const std::string path = std::string(folder) + "/multipy_unicode.dat";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct ChildReport {
    double medianMs;
    double peakMb;
    int32_t searches;
    int32_t hits;
};

constexpr unsigned kTimeLimitSeconds = 20;
constexpr rlim_t kAddressLimit = rlim_t{2} << 30;

// In the child: a fresh tree with the one name, searched until a second has passed.
ChildReport RunAdversary(const Adversary& adversary) {
    const std::string readings = WriteReadings(adversary.readings);
    UnloadPinyinTable();
    LoadPinyinTable(readings.c_str());
    std::remove(readings.c_str());
    rmdir(readings.substr(0, readings.rfind('/')).c_str());
    SearchTree tree;
    SearchTreeInit(&tree);
    SearchTreeAdd(&tree, 1, adversary.name.c_str(), nullptr);
    Array hits;
    InitArray(&hits);
    std::vector<double> times;
    times.reserve(4096);
    int64_t peak = 0;
    int32_t found = 0;
    // Two queries in turn that differ in their last letter, so that neither search narrows the
    // other's hits.
    std::u16string other = adversary.query;
    other.back() = other.back() == u'q' ? u'x' : u'q';
    const Clock::time_point begin = Clock::now();
    while (times.size() < times.capacity() && (times.size() < 3 || Clock::now() - begin < std::chrono::seconds(1))) {
        const int64_t held = gHeldBytes;
        gPeakBytes = held;
        const Clock::time_point start = Clock::now();
        SearchTreeSearch(&tree, (times.size() % 2 ? other : adversary.query).c_str(), nullptr, &hits, nullptr);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        peak = std::max(peak, gPeakBytes - held);
        found = hits.size;
        hits.Reset(&hits);
    }
    SearchTreeFree(&tree);
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], static_cast<double>(peak) / (1 << 20), static_cast<int32_t>(times.size()), found};
}

void BM_Adversarial(benchmark::State& state) {
    const Adversary adversary = MakeAdversary(state.range(0));
    state.SetLabel(adversary.label);
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const Clock::time_point start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const rlimit address{kAddressLimit, kAddressLimit};
            setrlimit(RLIMIT_AS, &address);
            alarm(kTimeLimitSeconds);
            const ChildReport report = RunAdversary(adversary);
            const ssize_t wrote = write(fds[1], &report, sizeof report);
            _exit(wrote == static_cast<ssize_t>(sizeof report) ? 0 : 1);
        }
        close(fds[1]);
        ChildReport report{};
        const ssize_t got = read(fds[0], &report, sizeof report);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const std::string why = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                                        ? "over the time limit of " + std::to_string(kTimeLimitSeconds) + " s"
                                        : "failed (out of the 2 GB address limit?) after " + std::to_string(seconds) + " s";
            state.SkipWithError(("adversarial search " + why).c_str());
            return;
        }
        state.counters["ms/search"] = report.medianMs;
        state.counters["peak_MB"] = report.peakMb;
        state.counters["searches"] = report.searches;
        state.counters["hits"] = report.hits;
    }
}

}  // namespace

BENCHMARK(BM_Keystroke)->Apply(KeystrokeArguments);
BENCHMARK(BM_Adversarial)->DenseRange(0, 4)->ArgName("case")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
