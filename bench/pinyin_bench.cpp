// Per-keystroke latency of the guide-title search: 1,000 and 10,000 Chinese titles of 2 to 12
// characters, queried one keystroke at a time in full pinyin, initials, keypad digits (with the
// keypad remap) and Chinese characters. Goals: under 0.1 ms per keystroke at 1,000 titles and
// under 1 ms at 10,000, with no allocation per matched title once warmed up (the allocations a
// keystroke makes do not grow with the number of titles).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "guides/search/PinyinTables.h"
#include "guides/search/SearchCoreManager.h"

// Counts heap allocations (malloc, calloc, realloc) of the whole program; glibc lets the
// program's own definitions stand in front of its allocator.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
static uint64_t gAllocations = 0;
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) {
    ++gAllocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    ++gAllocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    ++gAllocations;
    return __libc_realloc(p, size);
}
}
#define ORV_COUNTS_ALLOCATIONS 1
#else
static uint64_t gAllocations = 0;
#endif

namespace {

constexpr const char* kKeypad = "22233344455566677778889999";

std::string Utf8(char32_t c) {
    std::string out;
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

enum class Kind { Letters, Initials, Digits, Chinese };

struct Corpus {
    std::vector<std::u32string> titles;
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
    }
    // Queries: a piece of 2 to 4 characters of a title, typed one keystroke at a time.
    std::uniform_int_distribution<int32_t> pick(0, count - 1);
    for (int32_t q = 0; q < 40; ++q) {
        const std::u32string& title = corpus.titles[pick(random)];
        const int32_t span = std::min<int32_t>(static_cast<int32_t>(title.size()), 2 + static_cast<int32_t>(random() % 3));
        const int32_t from = static_cast<int32_t>(random() % (title.size() - span + 1));
        std::string typed;
        std::vector<std::string> strokes;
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
            }
        }
        corpus.keystrokes.push_back(strokes);
    }
    return corpus;
}

void BM_Keystroke(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    const Corpus corpus = MakeCorpus(count, kind);
    SearchCoreManager manager;
    for (int32_t i = 0; i < count; ++i) {
        std::string title;
        for (char32_t c : corpus.titles[i]) title += Utf8(c);
        manager.AddContact(i, title, nullptr);
    }
    std::vector<int32_t> hits;
    hits.reserve(count);
    auto typeAll = [&](int64_t& keystrokes, int64_t& found) {
        for (const auto& strokes : corpus.keystrokes) {
            for (const std::string& text : strokes) {
                if (kind == Kind::Digits) {
                    manager.SearchWithFunc(kKeypad, text, nullptr, hits, nullptr);
                } else {
                    manager.Search(text, nullptr, hits, nullptr);
                }
                ++keystrokes;
                found += static_cast<int64_t>(hits.size());
            }
        }
    };
    int64_t keystrokes = 0;
    int64_t found = 0;
    typeAll(keystrokes, found);  // warm up the engine's scratch space
    keystrokes = found = 0;
    const uint64_t allocationsBefore = gAllocations;
    for (auto _ : state) {
        typeAll(keystrokes, found);
        benchmark::DoNotOptimize(hits.data());
    }
    const double strokes = static_cast<double>(keystrokes);
    state.counters["keystroke"] = benchmark::Counter(strokes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hits/key"] = static_cast<double>(found) / strokes;
#ifdef ORV_COUNTS_ALLOCATIONS
    state.counters["allocs/key"] = static_cast<double>(gAllocations - allocationsBefore) / strokes;
#endif
}

void Arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"titles", "kind"});
    for (int64_t count : {1000, 10000}) {
        for (int64_t kind = 0; kind < 4; ++kind) b->Args({count, kind});
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Keystroke)->Apply(Arguments);

BENCHMARK_MAIN();
