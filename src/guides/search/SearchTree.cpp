#include "guides/search/SearchTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "guides/search/PinyinMatcher.h"
#include "guides/search/PinyinTables.h"
#include "guides/search/SearchEntries.h"
#include "guides/search/SearchReadings.h"

namespace orv::guides {

using namespace pinyin;

namespace {

// Whether LoadPinyinTable has run since the last unload (also when the file was missing).
bool gPolyphonesLoaded = false;

// ---------------------------------------------------------------------------------------------
// Entries and their lists.

inline SearchData* DataAt(const Array* array, int32_t index) {
    return reinterpret_cast<SearchData*>(ArrayValueAt(array, index));
}

// Index of the entry with this id in a list ascending by id, or where it would go (found false).
int32_t FindById(const Array* list, int32_t id, bool* found) {
    int32_t lo = 0;
    int32_t hi = list->size;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (DataAt(list, mid)->id < id) lo = mid + 1; else hi = mid;
    }
    *found = lo < list->size && DataAt(list, lo)->id == id;
    return lo;
}

void ListInsert(Array* list, SearchData* data) {
    bool found = false;
    const int32_t at = FindById(list, data->id, &found);
    if (!found) list->Insert(list, reinterpret_cast<intptr_t>(data), at);
}

// The first-letter list of a character that is not Chinese.
int32_t ListOfPlain(char16_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return kSearchListOther;
}

int32_t ListOfSyllable(int32_t syllable) {
    const char first = kPinyinSyllables[syllable][0];
    return first ? first - 'a' : kSearchListOther;
}

// ---------------------------------------------------------------------------------------------
// Process-wide scratch space of searches (the matcher keeps its own): hit records, their sort
// and the substring search. It only grows, so that a warmed-up search allocates nothing;
// SearchTreeFree releases it.

// With the entry's id and rank in it, so that narrowing, sorting and listing the hits read
// these records only, not the entries spread over memory.
struct HitRecord {
    SearchData* data;
    uint32_t order;  // HitOrder of the match
    int32_t start;   // where the match starts
    int32_t trail;   // where its path ends (MatchScore::trail)
    int32_t id;      // the entry's
    uint32_t rank;   // the entry's, once RankHits has run
};

// Exact positions, not the packed score's bytes: a match far into a long name ranks by where
// it really starts and ends.
constexpr int32_t kPositionBits = 10;
static_assert(kMaxMatchedName <= (1 << kPositionBits), "positions must fit the order");
constexpr int32_t kOrderBits = 2 * kPositionBits + 2;

HitRecord* gHits = nullptr;
int32_t gHitCapacity = 0;
// What can follow a hit, when a search read it from a first keystroke's answer: the next
// characters (bits of folded value & 63), and after two characters the run of its
// three-character matches in that answer (count -1: unknown).
struct HitFollow {
    uint64_t next;
    int32_t from;
    int32_t count;
};
constexpr HitFollow kFollowUnknown{~uint64_t{0}, 0, -1};
HitFollow* gHitFollows = nullptr;
int32_t gHitFollowCapacity = 0;

// Sorting hits: the order of each with its entry's rank below it, and the hit's index.
struct SortWord {
    uint64_t key;
    uint32_t index;
};
SortWord* gSortWords = nullptr;
SortWord* gSortSpare = nullptr;
int32_t gSortWordCapacity = 0;
int32_t gSortSpareCapacity = 0;

// Substring search: the folded pattern and its failure table, sized per pattern.
char16_t* gPattern = nullptr;
int32_t gPatternCapacity = 0;
int32_t* gFailure = nullptr;
int32_t gFailureCapacity = 0;

void FreeScratch() {
    FreeMatchScratch();
    Release(gHits, gHitCapacity);
    Release(gHitFollows, gHitFollowCapacity);
    Release(gSortWords, gSortWordCapacity);
    Release(gSortSpare, gSortSpareCapacity);
    Release(gPattern, gPatternCapacity);
    Release(gFailure, gFailureCapacity);
}

void FreeTrace(SearchTree* tree) {
    for (int32_t i = 0; i < tree->iMatchTrace.size; ++i) {
        std::free(reinterpret_cast<int32_t*>(ArrayValueAt(&tree->iMatchTrace, i)));
    }
    tree->iMatchTrace.Reset(&tree->iMatchTrace);
}

int32_t TraceCode(const SearchTree* tree, int32_t index) {
    return *reinterpret_cast<const int32_t*>(ArrayValueAt(&tree->iMatchTrace, index));
}

// Matches the prepared query against an entry; with trace, the path of a match replaces
// iMatchTrace, from its last node back to its first.
bool MatchEntry(SearchTree* tree, const SearchData* data, bool trace, MatchScore* score) {
    if (!Match(data, score, trace)) return false;
    if (!trace) return true;
    FreeTrace(tree);
    int32_t length = 0;
    const int32_t* path = MatchPath(&length);
    for (int32_t i = length - 1; i >= 0; --i) {
        auto* record = Allocate<int32_t>(1);
        *record = path[i];
        if (!tree->iMatchTrace.Append(&tree->iMatchTrace, reinterpret_cast<intptr_t>(record))) {
            std::free(record);
            break;
        }
    }
    return true;
}

// The flags and positions of a match as one number that sorts the same way: full first, then
// whole, smaller start, larger end.
uint32_t HitOrder(const MatchScore& score) {
    const auto start = static_cast<uint32_t>(score.start);
    const auto end = static_cast<uint32_t>(score.end);
    return (uint32_t{!score.full} << (kOrderBits - 1)) | (uint32_t{!score.whole} << (kOrderBits - 2)) |
           (start << kPositionBits) | (kMaxMatchedName - 1 - end);
}

// ---------------------------------------------------------------------------------------------
// Substring search of the folded pattern in a text; the first occurrence ends the scan.

// Lower-cases and remaps a query into gPattern; returns its length.
int32_t FoldPattern(const SearchTree* tree, const char16_t* text, int32_t length) {
    Reserve(gPattern, gPatternCapacity, length + 1);
    for (int32_t i = 0; i < length; ++i) gPattern[i] = Fold(tree->iMatchFunc, text[i]);
    return length;
}

// Builds the failure table (prefix function) of the pattern in gPattern.
void PrepareFailure(int32_t patternLength) {
    const char16_t* p = gPattern;
    Reserve(gFailure, gFailureCapacity, std::max(patternLength, 1));
    gFailure[0] = 0;
    for (int32_t i = 1, k = 0; i < patternLength; ++i) {
        while (k > 0 && p[i] != p[k]) k = gFailure[k - 1];
        if (p[i] == p[k]) ++k;
        gFailure[i] = k;
    }
}

// Scans the text once for the prepared pattern; appends the indexes of the first occurrence.
bool FindPattern(int32_t patternLength, const char16_t* text, int32_t textLength, Array* positions) {
    if (textLength <= 0) return false;
    if (patternLength == 0) return true;
    const char16_t* p = gPattern;
    for (int32_t i = 0, k = 0; i < textLength; ++i) {
        while (k > 0 && text[i] != p[k]) k = gFailure[k - 1];
        if (text[i] == p[k]) ++k;
        if (k == patternLength) {
            if (positions) {
                for (int32_t j = i - patternLength + 1; j <= i; ++j) positions->Append(positions, j);
            }
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Ordering of hits.

// One stable counting pass of a radix sort on the digit of the keys at `shift`.
void RadixPass(int32_t count, int32_t shift) {
    constexpr int32_t kDigitBits = 12;
    constexpr uint64_t kDigitMask = (uint64_t{1} << kDigitBits) - 1;
    int32_t histogram[1 << kDigitBits] = {};
    for (int32_t i = 0; i < count; ++i) ++histogram[(gSortWords[i].key >> shift) & kDigitMask];
    for (int32_t d = 0, sum = 0; d <= static_cast<int32_t>(kDigitMask); ++d) {
        const int32_t n = histogram[d];
        histogram[d] = sum;
        sum += n;
    }
    for (int32_t i = 0; i < count; ++i) gSortSpare[histogram[(gSortWords[i].key >> shift) & kDigitMask]++] = gSortWords[i];
    std::swap(gSortWords, gSortSpare);
    std::swap(gSortWordCapacity, gSortSpareCapacity);
}

// Puts the hits in result order: gSortWords[i].index names the i-th hit. They sort by flags
// and positions, then by the sort keys of their names, which the ranks of their entries stand
// for (equal names by id).
void SortHits(int32_t count) {
    Reserve(gSortWords, gSortWordCapacity, count + 1);
    uint32_t highestRank = 0;
    for (int32_t i = 0; i < count; ++i) highestRank = std::max(highestRank, gHits[i].rank);
    int32_t rankBits = 1;
    while (rankBits < 32 && (highestRank >> rankBits) != 0) ++rankBits;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t key = (uint64_t{gHits[i].order} << rankBits) | gHits[i].rank;
        gSortWords[i] = SortWord{key, static_cast<uint32_t>(i)};
    }
    if (count < 256) {
        std::sort(gSortWords, gSortWords + count, [](const SortWord& a, const SortWord& b) { return a.key < b.key; });
        return;
    }
    Reserve(gSortSpare, gSortSpareCapacity, count + 1);
    for (int32_t shift = 0; shift < kOrderBits + rankBits; shift += 12) RadixPass(count, shift);
}

// The first-letter list that holds every entry a non-empty query can match.
const Array* CandidateList(const SearchTree* tree, char16_t q0) {
    const CharReading x = ReadChar(q0);
    if (x.count > 0) return &tree->iCachedHits[ListOfSyllable(x.readings[0])];
    if (x.ch >= '0' && x.ch <= '9' && tree->iMatchFunc) return &tree->iCachedHits[kSearchListAll];
    return &tree->iCachedHits[ListOfPlain(x.ch)];
}

bool IsNameHit(const HitRecord* hits, int32_t count, int32_t id) {
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (hits[mid].id < id) lo = mid + 1; else hi = mid;
    }
    return lo < count && hits[lo].id == id;
}

// The last search by first-letter list: its tree, its query and its hits in id order. Any
// change of entries, remap or readings forgets it.
// Ranks stay valid with it: they change only with the entries.
struct LastSearch {
    const SearchTree* tree = nullptr;
    HitRecord* hits = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    HitFollow* follows = nullptr;  // per hit, what can follow, when `followsKnown`
    int32_t followCapacity = 0;
    bool followsKnown = false;
    const ThirdMatch* thirdMatches = nullptr;  // what HitFollow::from counts in
    char16_t* query = nullptr;
    int32_t queryLength = 0;
    int32_t queryCapacity = 0;
    bool valid = false;
};
LastSearch gLast;

// The answers of one-character queries over a whole tree, since every search begins with
// one and it is the search with the most hits: the hits in id order (what narrowing and the
// phone search take) and the order of the result. A few keys are kept, the oldest replaced.
struct FirstKeyAnswer {
    const SearchTree* tree = nullptr;  // none: the slot is free
    char16_t key = 0;
    HitRecord* hits = nullptr;
    int32_t hitCapacity = 0;
    int32_t* ids = nullptr;  // in result order
    int32_t idCapacity = 0;
    // The two-character matches of the hits grouped by second character (folded value & 63),
    // each group in hit order: a second keystroke reads one run of packed records instead of
    // every name. A hit with more second characters than are kept is in every group, unknown.
    struct PairMatch {
        int32_t hit;       // index in `hits`
        bool known;        // false: Match decides
        char16_t folded;   // the second character
        PackedScore score;  // the match of the two
        HitFollow follow;
    };
    int32_t groupStarts[65] = {};
    PairMatch* pairs = nullptr;
    int32_t pairCapacity = 0;
    // Each hit's three-character matches in hit order, by second character, for a third
    // keystroke: HitFollow::from and count of a pair name its run.
    ThirdMatch* thirds = nullptr;
    int32_t thirdCapacity = 0;
    int32_t count = 0;
};
constexpr int32_t kFirstKeySlots = 48;
FirstKeyAnswer gFirstKeys[kFirstKeySlots];
int32_t gFirstKeyNext = 0;
// The answer that the last search (remembered in gLast) gave, when it was a first keystroke.
const FirstKeyAnswer* gLastFirstKey = nullptr;

const FirstKeyAnswer* FindFirstKey(const SearchTree* tree, char16_t key) {
    for (const FirstKeyAnswer& answer : gFirstKeys) {
        if (answer.tree == tree && answer.key == key) return &answer;
    }
    return nullptr;
}

// At most this many three-character matches (16 bytes each) are kept over all answers.
constexpr int32_t kMaxKeptThirds = 1 << 20;
static_assert(sizeof(ThirdMatch) == 16, "the budget counts 16 bytes a match");

// The two- and three-character matches of the hits in hit order, before they are grouped
// and copied into an answer of their size: an answer grows no buffer as it is made.
FirstKeyAnswer::PairMatch* gPairScratch = nullptr;
int32_t gPairScratchCapacity = 0;
ThirdMatch* gThirdScratch = nullptr;
int32_t gThirdScratchCapacity = 0;

// Keeps the answer of the search just made (its query prepared): gHits in id order,
// gSortWords its order.
const FirstKeyAnswer* KeepFirstKey(const SearchTree* tree, char16_t key, int32_t count) {
    constexpr int32_t kGroups = 64;
    FirstKeyAnswer& answer = gFirstKeys[gFirstKeyNext];
    gFirstKeyNext = (gFirstKeyNext + 1) % kFirstKeySlots;
    Reserve(answer.hits, answer.hitCapacity, count + 1);
    Reserve(answer.ids, answer.idCapacity, count + 1);
    if (count > 0) std::memcpy(answer.hits, gHits, static_cast<size_t>(count) * sizeof(HitRecord));
    int32_t made = 0;
    int32_t thirdCount = 0;
    // Three-character matches are kept up to a budget shared by every kept answer.
    int32_t thirdRoom = kMaxKeptThirds;
    for (const FirstKeyAnswer& other : gFirstKeys) {
        if (&other != &answer) thirdRoom -= other.thirdCapacity;
    }
    int32_t* sizes = answer.groupStarts + 1;
    std::fill(answer.groupStarts, answer.groupStarts + kGroups + 1, 0);
    for (int32_t i = 0; i < count; ++i) {
        answer.ids[i] = gHits[gSortWords[i].index].id;
        SecondMatch matches[kMaxSecondMatches];
        const int32_t found = SecondMatches(gHits[i].data, gHits[i].start, matches);
        Reserve(gPairScratch, gPairScratchCapacity, made + std::max(found, 1));
        if (found < 0) {
            gPairScratch[made++] = FirstKeyAnswer::PairMatch{i, false, 0, 0, kFollowUnknown};
            for (int32_t g = 0; g < kGroups; ++g) ++sizes[g];
            continue;
        }
        ThirdMatch thirds[kMaxThirdMatches];
        int32_t threes = ThirdMatches(gHits[i].data, gHits[i].start, thirds);
        if (threes > thirdRoom - thirdCount) threes = -1;  // over the budget: Match decides
        if (threes > 0) {
            std::sort(thirds, thirds + threes, [](const ThirdMatch& a, const ThirdMatch& b) { return a.second < b.second; });
            Reserve(gThirdScratch, gThirdScratchCapacity, thirdCount + threes);
            std::memcpy(gThirdScratch + thirdCount, thirds, static_cast<size_t>(threes) * sizeof(ThirdMatch));
        }
        for (int32_t k = 0; k < found; ++k) {
            HitFollow follow{matches[k].thirds, 0, -1};
            if (threes >= 0) {
                int32_t from = 0;
                while (from < threes && thirds[from].second < matches[k].folded) ++from;
                int32_t to = from;
                while (to < threes && thirds[to].second == matches[k].folded) ++to;
                follow = HitFollow{matches[k].thirds, thirdCount + from, to - from};
            }
            gPairScratch[made++] = FirstKeyAnswer::PairMatch{i, true, matches[k].folded, PackScore(matches[k].score), follow};
            ++sizes[matches[k].folded & (kGroups - 1)];
        }
        thirdCount += std::max(threes, 0);
    }
    for (int32_t g = 0; g < kGroups; ++g) answer.groupStarts[g + 1] += answer.groupStarts[g];
    // Sized to what they hold: these stay as long as the answer.
    Resize(answer.thirds, answer.thirdCapacity, thirdCount);
    if (thirdCount > 0) std::memcpy(answer.thirds, gThirdScratch, static_cast<size_t>(thirdCount) * sizeof(ThirdMatch));
    Resize(answer.pairs, answer.pairCapacity, answer.groupStarts[kGroups]);
    int32_t next[kGroups];
    std::copy(answer.groupStarts, answer.groupStarts + kGroups, next);
    for (int32_t k = 0; k < made; ++k) {
        const FirstKeyAnswer::PairMatch& pair = gPairScratch[k];
        if (pair.known) {
            answer.pairs[next[pair.folded & (kGroups - 1)]++] = pair;
        } else {
            for (int32_t g = 0; g < kGroups; ++g) answer.pairs[next[g]++] = pair;
        }
    }
    answer.tree = tree;
    answer.key = key;
    answer.count = count;
    return &answer;
}

// The entries whose phones hold the last phone pattern, in id order: a pattern that extends
// it can only be in them.
struct LastPhones {
    const SearchTree* tree = nullptr;
    char16_t* pattern = nullptr;
    int32_t length = 0;
    int32_t patternCapacity = 0;
    SearchData** holders = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool valid = false;
};
LastPhones gPhones;

// The last query, which the next one may narrow.
void ForgetLastQuery() {
    gLast.valid = false;
    gLastFirstKey = nullptr;
    gPhones.valid = false;
}

// Everything kept: the entries, the remap or the readings changed.
void ForgetLastSearch() {
    ForgetLastQuery();
    for (FirstKeyAnswer& answer : gFirstKeys) answer.tree = nullptr;
}

// follows: per hit, what can follow it (from) and where its next matches are (thirdMatches);
// none when unknown.
void RememberSearch(const SearchTree* tree, const SearchData* query, const HitRecord* hits, const HitFollow* follows,
                    const ThirdMatch* thirdMatches, int32_t count) {
    if (!query || query->nameLen == 0) {
        // Nothing for the next query to narrow; the answers of first keystrokes hold as long
        // as the entries do: a field emptied and typed into again finds them.
        ForgetLastQuery();
        return;
    }
    Reserve(gLast.hits, gLast.capacity, count + 1);
    if (count > 0) std::memcpy(gLast.hits, hits, static_cast<size_t>(count) * sizeof(HitRecord));
    gLast.followsKnown = follows != nullptr;
    gLast.thirdMatches = thirdMatches;
    if (follows) {
        Reserve(gLast.follows, gLast.followCapacity, count + 1);
        if (count > 0) std::memcpy(gLast.follows, follows, static_cast<size_t>(count) * sizeof(HitFollow));
    }
    Reserve(gLast.query, gLast.queryCapacity, query->nameLen);
    std::memcpy(gLast.query, query->pName, query->nameLen * sizeof(char16_t));
    gLast.tree = tree;
    gLast.count = count;
    gLast.queryLength = query->nameLen;
    gLast.valid = true;
}

// Entries lie apart in memory, and a match reads the record and the texts and codes that
// follow it: asking for them a few candidates ahead hides the wait for memory.
constexpr int32_t kPrefetchAhead = 8;
inline void PrefetchEntry(const SearchData* data) {
    const char* at = reinterpret_cast<const char*>(data);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
}

void FreeLastSearch() {
    std::free(gLast.hits);
    std::free(gLast.follows);
    std::free(gLast.query);
    gLast = LastSearch{};
    for (FirstKeyAnswer& answer : gFirstKeys) {
        std::free(answer.hits);
        std::free(answer.ids);
        std::free(answer.pairs);
        std::free(answer.thirds);
        answer = FirstKeyAnswer{};
    }
    gFirstKeyNext = 0;
    gLastFirstKey = nullptr;
    Release(gPairScratch, gPairScratchCapacity);
    Release(gThirdScratch, gThirdScratchCapacity);
    std::free(gPhones.pattern);
    std::free(gPhones.holders);
    gPhones = LastPhones{};
}

// The bytes that the kept answers of searches hold.
int64_t KeptBytes() {
    int64_t bytes = int64_t{gLast.capacity} * int64_t{sizeof(HitRecord)} + int64_t{gLast.followCapacity} * int64_t{sizeof(HitFollow)} +
                    int64_t{gPairScratchCapacity} * int64_t{sizeof(FirstKeyAnswer::PairMatch)} +
                    int64_t{gThirdScratchCapacity} * int64_t{sizeof(ThirdMatch)};
    for (const FirstKeyAnswer& answer : gFirstKeys) {
        bytes += int64_t{answer.hitCapacity} * int64_t{sizeof(HitRecord)} + int64_t{answer.idCapacity} * 4 +
                 int64_t{answer.pairCapacity} * int64_t{sizeof(FirstKeyAnswer::PairMatch)} +
                 int64_t{answer.thirdCapacity} * int64_t{sizeof(ThirdMatch)};
    }
    return bytes;
}

// Appends to phoneHits the entries whose phones hold the prepared pattern (gPattern) and that
// are not among the name hits, ascending by id.
void FindPhones(const SearchTree* tree, int32_t length, int32_t hitCount, Array* phoneHits) {
    const bool narrowing = gPhones.valid && gPhones.tree == tree && gPhones.length <= length &&
                           std::memcmp(gPhones.pattern, gPattern, gPhones.length * sizeof(char16_t)) == 0;
    const Array* all = &tree->iCachedHits[kSearchListAll];
    if (!narrowing) Reserve(gPhones.holders, gPhones.capacity, all->size + 1);
    const int32_t sources = narrowing ? gPhones.count : all->size;
    // The units the pattern needs: a phone without one of them is passed over at once.
    uint64_t needed = 0;
    for (int32_t k = 0; k < length; ++k) needed |= uint64_t{1} << (gPattern[k] & 63);
    int32_t kept = 0;
    for (int32_t i = 0; i < sources; ++i) {
        SearchData* data = narrowing ? gPhones.holders[i] : DataAt(all, i);
        if (!data->pPhone) continue;
        const Entry* entry = EntryOf(data);
        if (entry->phoneLength < length || (entry->phoneUnits & needed) != needed) continue;
        if (!FindPattern(length, data->pPhone, entry->phoneLength, nullptr)) continue;
        gPhones.holders[kept++] = data;
        if (!IsNameHit(gHits, hitCount, data->id)) phoneHits->Append(phoneHits, data->id);
    }
    gPhones.count = kept;
    Reserve(gPhones.pattern, gPhones.patternCapacity, length + 1);
    if (length > 0) std::memcpy(gPhones.pattern, gPattern, length * sizeof(char16_t));
    gPhones.length = length;
    gPhones.tree = tree;
    gPhones.valid = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void SearchTreeInit(SearchTree* tree) {
    CheckThread();
    InitArray(&tree->SearchDataArray);
    for (Array& list : tree->iCachedHits) InitArray(&list);
    InitArray(&tree->iMatchTrace);
    tree->iCurSeachData = nullptr;
    tree->iMatchFunc = nullptr;
    MakeTables();
    ForgetLastSearch();
}

void SearchTreeFree(SearchTree* tree) {
    CheckThread();
    std::free(tree->iMatchFunc);
    tree->iMatchFunc = nullptr;
    for (int32_t i = 0; i < tree->SearchDataArray.size; ++i) FreeData(DataAt(&tree->SearchDataArray, i));
    tree->SearchDataArray.Reset(&tree->SearchDataArray);
    for (Array& list : tree->iCachedHits) list.Reset(&list);
    FreeTrace(tree);
    FreeData(tree->iCurSeachData);
    tree->iCurSeachData = nullptr;
    FreeScratch();
    FreeLastSearch();
    FreeOrderIfEmpty();
}

void LoadPinyinTable(const char* path) {
    CheckThread();
    if (gPolyphonesLoaded) return;
    gPolyphonesLoaded = true;
    ForgetLastSearch();
    LoadPolyphones(path);
    ReorderEntries();
}

void UnloadPinyinTable() {
    CheckThread();
    if (!gPolyphonesLoaded) return;
    gPolyphonesLoaded = false;
    ForgetLastSearch();
    ClearPolyphones();
    ReorderEntries();
}

void SearchTreeAdd(SearchTree* tree, int32_t id, const char16_t* name, const char16_t* phone) {
    CheckThread();
    Array* all = &tree->SearchDataArray;
    bool found = false;
    const int32_t at = FindById(all, id, &found);
    // A full tree leaves the entry out rather than listing one that it could never free.
    if (found || all->size >= kArrayMaxSize) return;
    ForgetLastSearch();
    SearchData* data = MakeData(id, name, phone);
    all->Insert(all, reinterpret_cast<intptr_t>(data), at);
    OrderEntry(data);
    ListInsert(&tree->iCachedHits[kSearchListAll], data);
    for (int32_t i = 0; i < data->nameLen; ++i) {
        const CharReading x = ReadChar(data->pName[i]);
        if (x.count == 0) {
            ListInsert(&tree->iCachedHits[ListOfPlain(x.ch)], data);
            continue;
        }
        for (int32_t r = 0; r < x.count; ++r) ListInsert(&tree->iCachedHits[ListOfSyllable(x.readings[r])], data);
    }
}

void SearchTreeDelete(SearchTree* tree, int32_t id) {
    CheckThread();
    Array* all = &tree->SearchDataArray;
    bool found = false;
    const int32_t at = FindById(all, id, &found);
    if (!found) return;
    ForgetLastSearch();
    SearchData* data = DataAt(all, at);
    for (Array& list : tree->iCachedHits) {
        bool listed = false;
        const int32_t index = FindById(&list, id, &listed);
        if (listed) list.Remove(&list, index);
    }
    all->Remove(all, at);
    FreeData(data);
}

void SearchTreeReplace(SearchTree* tree, int32_t id, const char16_t* name, const char16_t* phone) {
    SearchTreeDelete(tree, id);
    SearchTreeAdd(tree, id, name, phone);
}

void SearchTreeSetMatchFunc(SearchTree* tree, const char16_t* matchFunc) {
    CheckThread();
    std::free(tree->iMatchFunc);
    tree->iMatchFunc = nullptr;
    ForgetLastSearch();
    // A remap is read at "a" + 25: a shorter text would be read past its end.
    const int32_t length = TextLength(matchFunc);
    if (length < 26) return;
    tree->iMatchFunc = Allocate<char16_t>(length + 1);
    std::memcpy(tree->iMatchFunc, matchFunc, (length + 1) * sizeof(char16_t));
}

SearchData* SearchTreeFindData(const SearchTree* tree, int32_t id) {
    CheckThread();
    bool found = false;
    const int32_t at = FindById(&tree->SearchDataArray, id, &found);
    return found ? DataAt(&tree->SearchDataArray, at) : nullptr;
}

int64_t MatchName(SearchTree* tree, const SearchData* data, const SearchData* query, int32_t trace) {
    CheckThread();
    if (!data || !query) return -1;
    PrepareQuery(tree->iMatchFunc, query);
    MatchScore score{};
    if (!MatchEntry(tree, data, trace != 0, &score)) return -1;
    return (int64_t{std::min(score.start, 255)} << 24) | (std::min(score.end, 255) << 16) | (int32_t{score.full} << 8) |
           int32_t{score.whole};
}

SearchTreeCost SearchTreeGetCost() {
    CheckThread();
    return SearchTreeCost{MatchScratchBytes(), MatchWork(), KeptBytes(), RankWork()};
}

void SearchTreeRank(SearchTree*) {
    CheckThread();
    RankEntries();
}

void SearchTreeSearch(SearchTree* tree, const char16_t* query, Array* candidates, Array* nameHits,
                      Array* phoneHits) {
    CheckThread();
    // The record of the last query takes the new one when it has room: typing allocates nothing.
    tree->iCurSeachData = MakeData(0, query, nullptr, tree->iCurSeachData);
    const SearchData* q = tree->iCurSeachData;
    const int32_t typed = TextLength(query);
    if (typed > 0 && q->nameLen == 0) return;

    // Typing one more character only narrows the last search: its hits are the candidates.
    const bool narrowing = !candidates && q->nameLen > 0 && gLast.valid && gLast.tree == tree &&
                           gLast.queryLength <= q->nameLen &&
                           std::memcmp(gLast.query, q->pName, gLast.queryLength * sizeof(char16_t)) == 0;
    const Array* list = candidates;
    if (!list) list = q->nameLen > 0 ? CandidateList(tree, q->pName[0]) : &tree->iCachedHits[kSearchListAll];
    const int32_t candidateCount = narrowing ? gLast.count : list->size;
    if (q->nameLen > 0) PrepareQuery(tree->iMatchFunc, q);

    // A first keystroke already answered for the tree is not searched again.
    const bool firstKey = !candidates && q->nameLen == 1;
    const FirstKeyAnswer* known = firstKey ? FindFirstKey(tree, q->pName[0]) : nullptr;
    int32_t hitCount = 0;
    if (known) {
        hitCount = known->count;
        Reserve(gHits, gHitCapacity, hitCount + 1);
        if (hitCount > 0) std::memcpy(gHits, known->hits, static_cast<size_t>(hitCount) * sizeof(HitRecord));
    }
    // A second letter or digit after a first keystroke: the first keystroke's answer holds
    // the matches of the two, grouped by the second character.
    const FirstKeyAnswer::PairMatch* pairs = nullptr;
    const FirstKeyAnswer::PairMatch* pairsEnd = nullptr;
    char16_t secondFolded = 0;
    if (narrowing && gLastFirstKey && gLast.queryLength == 1 && q->nameLen == 2 && gLast.count == gLastFirstKey->count) {
        const QueryChar q1 = ReadQueryChar(q->pName[1]);
        if (!q1.wide && !q1.symbol) {
            pairs = gLastFirstKey->pairs + gLastFirstKey->groupStarts[q1.folded & 63];
            pairsEnd = gLastFirstKey->pairs + gLastFirstKey->groupStarts[(q1.folded & 63) + 1];
            secondFolded = q1.folded;
        }
    }
    const bool seconds = pairs != nullptr;
    // A letter or digit typed after a search that knew what can follow each of its hits: the
    // hits that cannot take it are passed over unread. After two characters read from a first
    // keystroke's answer, the answer also holds the matches of the three.
    const HitFollow* follows = nullptr;
    uint64_t nextBit = 0;
    char16_t nextFolded = 0;
    if (narrowing && gLast.followsKnown && gLast.queryLength + 1 == q->nameLen) {
        const QueryChar c = ReadQueryChar(q->pName[q->nameLen - 1]);
        if (!c.wide && !c.symbol) {
            follows = gLast.follows;
            nextBit = uint64_t{1} << (c.folded & 63);
            nextFolded = c.folded;
        }
    }
    const ThirdMatch* thirdMatches = follows && q->nameLen == 3 ? gLast.thirdMatches : nullptr;
    const bool learnsFollows = seconds || thirdMatches;
    auto keepHit = [&](SearchData* data, const MatchScore& score, const HitRecord* last, const HitFollow& follow) {
        Reserve(gHits, gHitCapacity, hitCount + 1);
        gHits[hitCount] = HitRecord{data, HitOrder(score), score.start, score.trail, last ? last->id : data->id,
                                    last ? last->rank : 0};
        if (learnsFollows) {
            Reserve(gHitFollows, gHitFollowCapacity, hitCount + 1);
            gHitFollows[hitCount] = follow;
        }
        ++hitCount;
    };
    for (; pairs != pairsEnd; ++pairs) {
        const HitRecord* last = &gLast.hits[pairs->hit];
        MatchScore score = UnpackScore(pairs->score);
        if (pairs->known) {
            // The group also holds the characters that share its bits.
            if (pairs->folded == secondFolded) keepHit(last->data, score, last, pairs->follow);
        } else if (Match(last->data, &score, false, last->start)) {
            keepHit(last->data, score, last, kFollowUnknown);
        }
    }
    // One character more than a query of two or more: the last match, when its path goes on
    // with the new character, is the new match without a pass over the name.
    const bool extending = narrowing && gLast.queryLength >= 2 && gLast.queryLength + 1 == q->nameLen;
    for (int32_t i = 0; !known && !seconds && i < candidateCount; ++i) {
        if (narrowing && i + kPrefetchAhead < candidateCount) {
            // Ask for what this candidate will read: its run of matches, or its entry.
            const int32_t ahead = i + kPrefetchAhead;
            if (thirdMatches && follows[ahead].count >= 0) {
                __builtin_prefetch(thirdMatches + follows[ahead].from);
            } else if (!follows || (follows[ahead].next & nextBit)) {
                PrefetchEntry(gLast.hits[ahead].data);
            }
        }
        if (follows && !(follows[i].next & nextBit)) continue;
        const HitRecord* last = narrowing ? &gLast.hits[i] : nullptr;
        if (thirdMatches && follows[i].count >= 0) {
            const ThirdMatch* match = thirdMatches + follows[i].from;
            const ThirdMatch* end = match + follows[i].count;
            while (match != end && match->third != nextFolded) ++match;
            // The run is complete: a character it lacks does not match.
            if (match != end) keepHit(last->data, UnpackScore(match->score), last, HitFollow{match->fourths, 0, -1});
            continue;
        }
        SearchData* data = last ? last->data : DataAt(list, i);
        MatchScore score{last ? last->start : 0, 0, false, false, extending ? last->trail : 0};
        const bool extended = extending && Extend(data, &score);
        if (!extended && q->nameLen > 0 && !Match(data, &score, false, last ? last->start : 0)) continue;
        keepHit(data, score, last, kFollowUnknown);
    }
    // Hits found from scratch take their ranks from their entries, which were just matched;
    // narrowed ones carry theirs.
    if (!narrowing && !known) {
        RankEntries();
        for (int32_t i = 0; i < hitCount; ++i) gHits[i].rank = EntryOf(gHits[i].data)->rank;
    }
    RememberSearch(tree, candidates == nullptr ? q : nullptr, gHits, learnsFollows ? gHitFollows : nullptr,
                   seconds ? gLastFirstKey->thirds : nullptr, hitCount);

    if (phoneHits) {
        // Phones are matched against the query as typed, spaces kept.
        const int32_t length = FoldPattern(tree, query, typed);
        PrepareFailure(length);
        FindPhones(tree, length, hitCount, phoneHits);
    }

    gLastFirstKey = candidates == nullptr ? known : nullptr;
    if (known) {
        for (int32_t i = 0; i < hitCount; ++i) nameHits->Append(nameHits, known->ids[i]);
        return;
    }
    SortHits(hitCount);
    if (firstKey) gLastFirstKey = KeepFirstKey(tree, q->pName[0], hitCount);
    for (int32_t i = 0; i < hitCount; ++i) nameHits->Append(nameHits, gHits[gSortWords[i].index].id);
}

// The common start of the text outputs: no positions, an empty text, and the entry (or none).
static const SearchData* StartTextOutput(SearchTree* tree, int32_t id, char16_t* out, int32_t outSize, Array* positions) {
    CheckThread();
    positions->Reset(positions);
    if (out && outSize > 0) out[0] = 0;
    return SearchTreeFindData(tree, id);
}

int32_t SearchTreeGetPinYin(SearchTree* tree, int32_t id, char16_t* out, int32_t outSize, Array* positions) {
    const SearchData* data = StartTextOutput(tree, id, out, outSize, positions);
    if (!data) return 0;
    const SearchData* q = tree->iCurSeachData;
    bool matched = false;
    if (q && q->nameLen > 0) {
        PrepareQuery(tree->iMatchFunc, q);
        MatchScore score{};
        matched = MatchEntry(tree, data, true, &score);
    }
    // The trace runs from the last node back; walk it from its end to follow the path.
    int32_t next = matched ? tree->iMatchTrace.size - 1 : -1;
    int32_t length = 0;
    auto put = [&](char16_t c) {
        if (out && length < outSize - 1) out[length] = c;
        ++length;
    };
    for (int32_t p = 0; p < data->nameLen; ++p) {
        const CharReading x = ReadChar(data->pName[p]);
        if (x.count > 0) {
            const int32_t before = length;
            int32_t reading = -1;
            while (next >= 0) {
                const int32_t code = TraceCode(tree, next);
                if (NodePosition(code) != p || NodeReading(code) >= x.count) break;
                positions->Append(positions, before + NodeLetter(code));
                reading = NodeReading(code);
                --next;
            }
            const char* syllable = kPinyinSyllables[x.readings[reading >= 0 ? reading : 0]];
            for (int32_t i = 0; syllable[i]; ++i) {
                put(static_cast<char16_t>(i == 0 ? syllable[i] - ('a' - 'A') : syllable[i]));
            }
        } else {
            if (next >= 0) {
                const int32_t code = TraceCode(tree, next);
                if (NodePosition(code) == p && NodeReading(code) == 0) {
                    positions->Append(positions, length);
                    --next;
                }
            }
            put(x.ch);
        }
    }
    if (out && outSize > 0) out[std::min(length, outSize - 1)] = 0;
    return 1;
}

int32_t SearchTreeGetPhoneNum(SearchTree* tree, int32_t id, char16_t* out, int32_t outSize, Array* positions) {
    const SearchData* data = StartTextOutput(tree, id, out, outSize, positions);
    if (!data) return 0;
    const int32_t phoneLength = EntryOf(data)->phoneLength;
    if (out && outSize > 0) {
        const int32_t copied = std::min(phoneLength, outSize - 1);
        if (copied > 0) std::memcpy(out, data->pPhone, copied * sizeof(char16_t));
        out[copied] = 0;
    }
    // Unlike the search, this looks for the query with its spaces removed.
    if (const SearchData* q = tree->iCurSeachData) {
        const int32_t length = FoldPattern(tree, q->pName, q->nameLen);
        PrepareFailure(length);
        FindPattern(length, data->pPhone, phoneLength, positions);
    }
    return 1;
}

}  // namespace orv::guides
