#include "guides/search/SearchTree.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "guides/search/PinyinTables.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The owning thread. The engine's process-wide state has no locks; a second thread would
// corrupt it silently, so we stop at the door instead.

std::atomic<std::thread::id> gOwnerThread{};

void CheckThread() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = gOwnerThread.load(std::memory_order_relaxed);
    if (owner == self) return;
    if (owner == std::thread::id() &&
        gOwnerThread.compare_exchange_strong(owner, self, std::memory_order_relaxed)) {
        return;
    }
    std::fprintf(stderr, "SearchTree: the match engine is single-threaded; called from a second thread\n");
    std::abort();
}

// ---------------------------------------------------------------------------------------------
// Readings.

constexpr int32_t kMaxReadings = 5;
constexpr int32_t kMaxSyllableIndex = kPinyinSyllableCount - 1;

struct ReadingRecord {
    uint16_t code;
    int32_t count;
    int32_t readings[kMaxReadings];
};

// The polyphone table: ReadingRecord references ascending by code point.
Array gPolyphones{};
bool gPolyphonesLoaded = false;

// How each character of U+4E00..U+9FFF reads, packed small enough to stay in cache during a
// search: 0 none, 1..406 one reading (1 + its syllable), kSharedBase + i the readings
// gSharedReadings[i] of a polyphonic character. Remade from the default table and the
// polyphone table whenever the latter changes.
struct ReadingList {
    int16_t count;
    int16_t readings[kMaxReadings];
};
constexpr int32_t kSharedBase = 1024;
uint16_t gCharReadings[kPinyinDefaultCount];
ReadingList* gSharedReadings = nullptr;

// Syllable lengths, ranks (position in byte order) and the one-reading lists of characters
// that the polyphone table does not hold.
bool gTablesMade = false;
int32_t gSyllableLength[kPinyinSyllableCount];
uint16_t gSyllableRank[kPinyinSyllableCount];
int16_t gSingleReading[kPinyinSyllableCount];

void IndexReadings();

void MakeTables() {
    if (gTablesMade) return;
    int32_t order[kPinyinSyllableCount];
    for (int32_t i = 0; i < kPinyinSyllableCount; ++i) {
        order[i] = i;
        gSingleReading[i] = static_cast<int16_t>(i);
        gSyllableLength[i] = static_cast<int32_t>(std::strlen(kPinyinSyllables[i]));
    }
    std::sort(order, order + kPinyinSyllableCount, [](int32_t a, int32_t b) {
        return std::strcmp(kPinyinSyllables[a], kPinyinSyllables[b]) < 0;
    });
    for (int32_t rank = 0; rank < kPinyinSyllableCount; ++rank) {
        gSyllableRank[order[rank]] = static_cast<uint16_t>(rank);
    }
    gTablesMade = true;
    IndexReadings();
}

// A character as the engine reads it: the character itself (full-width capitals become
// letters) and its readings; a character with readings is Chinese.
struct CharReading {
    char16_t ch;
    int32_t count;
    const int16_t* readings;
};

inline CharReading ReadChar(char16_t c) {
    if (c >= 0xFF00 && (c & 0xFF) >= 0x21) return {static_cast<char16_t>((c & 0xFF) + 0x40), 0, nullptr};
    if (c >= kPinyinDefaultFirst && c < kPinyinDefaultFirst + kPinyinDefaultCount) {
        const int32_t entry = gCharReadings[c - kPinyinDefaultFirst];
        if (entry >= kSharedBase) {
            const ReadingList& list = gSharedReadings[entry - kSharedBase];
            return {c, list.count, list.readings};
        }
        if (entry != 0) return {c, 1, &gSingleReading[entry - 1]};
    }
    return {c, 0, nullptr};
}

inline bool IsAsciiAlnum(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Neither Chinese nor an ASCII letter or digit: passed over between matched characters.
inline bool IsSymbol(const CharReading& x) { return x.count == 0 && !IsAsciiAlnum(x.ch); }

inline char16_t Fold(const SearchTree* tree, char16_t c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + ('a' - 'A'));
    if (tree->iMatchFunc && c >= 'a' && c <= 'z') c = tree->iMatchFunc[c - 'a'];
    return c;
}

// The comparison tables of the remap in force: every character below U+0100 and every letter
// of every syllable, lower-cased and remapped. Rebuilt only when the remap changes.
char16_t gFold[256];
char16_t gSyllableFolded[kPinyinSyllableCount][kPinyinMaxSyllableLength];
bool gFoldReady = false;
bool gFoldHasRemap = false;
char16_t gFoldRemap[26];

void PrepareFold(const SearchTree* tree) {
    const bool hasRemap = tree->iMatchFunc != nullptr;
    if (gFoldReady && hasRemap == gFoldHasRemap &&
        (!hasRemap || std::memcmp(gFoldRemap, tree->iMatchFunc, sizeof gFoldRemap) == 0)) {
        return;
    }
    for (int32_t c = 0; c < 256; ++c) gFold[c] = Fold(tree, static_cast<char16_t>(c));
    for (int32_t s = 0; s < kPinyinSyllableCount; ++s) {
        for (int32_t l = 0; l < gSyllableLength[s]; ++l) {
            gSyllableFolded[s][l] = gFold[static_cast<unsigned char>(kPinyinSyllables[s][l])];
        }
    }
    gFoldHasRemap = hasRemap;
    if (hasRemap) std::memcpy(gFoldRemap, tree->iMatchFunc, sizeof gFoldRemap);
    gFoldReady = true;
}

inline char16_t NameFold(char16_t c) { return c < 256 ? gFold[c] : c; }

// A query character, read once per search.
struct QueryChar {
    char16_t folded;  // compared as typed: lower-cased and remapped below U+0100
    bool wide;        // U+0100 or above
    bool chinese;     // has readings (read as a name character would be)
    bool symbol;      // neither Chinese nor an ASCII letter or digit
};

// Does letter l of reading r of name character x match the query character q?
inline bool LetterTest(const CharReading& x, int32_t r, int32_t l, const QueryChar& q) {
    // A wide query character matches the name character itself, and only once: continuing a
    // syllable past it would let one name character match two query characters.
    if (q.wide) return l == 0 && NameFold(x.ch) == q.folded;
    if (l == 0 && r == 0 && x.count == 0) return NameFold(x.ch) == q.folded;
    if (r >= x.count) return false;
    const int32_t syllable = x.readings[r];
    return l < gSyllableLength[syllable] && gSyllableFolded[syllable][l] == q.folded;
}

// ---------------------------------------------------------------------------------------------
// Texts and entries.

int32_t TextLength(const char16_t* text) {
    int32_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

template <typename T>
T* Allocate(size_t count) {
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

// Grows a scratch buffer to hold at least `need` items (never shrinks).
template <typename T>
void Reserve(T*& buffer, int32_t& capacity, int32_t need) {
    if (need <= capacity) return;
    int32_t grown = capacity > 0 ? capacity : 16;
    while (grown < need) grown *= 2;
    buffer = static_cast<T*>(std::realloc(buffer, static_cast<size_t>(grown) * sizeof(T)));
    capacity = grown;
}

SearchData* MakeData(int32_t id, const char16_t* name, const char16_t* phone) {
    auto* data = Allocate<SearchData>(1);
    data->id = id;
    data->pPhone = nullptr;
    data->nameLen = 0;
    data->pName = nullptr;
    const int32_t length = TextLength(name);
    int32_t kept = 0;
    for (int32_t i = 0; i < length; ++i) kept += name[i] != u' ';
    if (kept > 0) {
        data->pName = Allocate<char16_t>(kept);
        for (int32_t i = 0; i < length; ++i) {
            if (name[i] != u' ') data->pName[data->nameLen++] = name[i];
        }
    }
    const int32_t phoneLength = TextLength(phone);
    if (phoneLength > 0) {
        data->pPhone = Allocate<char16_t>(phoneLength + 1);
        std::memcpy(data->pPhone, phone, (phoneLength + 1) * sizeof(char16_t));
    }
    return data;
}

void FreeData(SearchData* data) {
    if (!data) return;
    std::free(data->pPhone);
    std::free(data->pName);
    std::free(data);
}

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
// Process-wide scratch space of matches: path nodes, the work stack, the memo of dead states,
// hit records, sort keys and the substring search. It only grows, so that a warmed-up search
// allocates nothing per match; SearchTreeFree releases it.

struct PathNode {
    int32_t code;     // position x 64 + reading x 8 + letter
    int32_t matched;  // query characters matched up to and including this node
    PathNode* parent;  // the previous node of the path; the next free node once recycled
    int32_t pending;   // children not yet explored to the end
};

constexpr int32_t kNodesPerBlock = 126;
static_assert(kMaxMatchedName <= (1 << 25), "a position must fit a node code");

PathNode** gNodeBlocks = nullptr;
int32_t gNodeBlockCount = 0;
int32_t gNodeBlockCapacity = 0;
int32_t gNodesAvailable = 0;
int32_t gNodesMade = 0;
// Nodes of the current match explored to a dead end, taken again before the pool grows: the
// nodes alive at once are the work stack and the paths to it, so the pool stays small.
PathNode* gFreeNodes = nullptr;

PathNode** gStack = nullptr;
int32_t gStackCapacity = 0;

// Arrivals of the current match that lead nowhere: one bit per (position, query characters
// matched) at which the first letters of a name character's readings are tried for the next
// query character. What follows an arrival depends on nothing else, so one that failed once
// fails again; remembering it lets each arrival be explored once, which bounds a match by
// positions x query length x 30 nodes instead of letting alike readings multiply the paths.
uint64_t* gArrivalDead = nullptr;
int32_t gArrivalWords = 0;

// Arrivals whose nodes are being explored: the arrival and the stack height below its nodes.
struct OpenArrival {
    int32_t arrival;
    int32_t base;
};
OpenArrival* gOpenArrivals = nullptr;
int32_t gOpenArrivalCapacity = 0;
constexpr int32_t kLettersPerReading = kPinyinMaxSyllableLength;

struct HitRecord {
    SearchData* data;
    uint32_t order;     // HitOrder of the match
    uint64_t keyHead;   // the first four units of the sort key, enough to tell most names apart
    int32_t keyOffset;  // the whole key in gKeys; -1 until two hits tie on everything above
    int32_t keyLength;
};

// Exact positions, not the packed score's bytes: a match far into a long name ranks by where
// it really starts and ends.
constexpr int32_t kPositionBits = 10;
static_assert(kMaxMatchedName <= (1 << kPositionBits), "positions must fit the order");
constexpr int32_t kOrderBits = 2 * kPositionBits + 2;

HitRecord* gHits = nullptr;
int32_t gHitCapacity = 0;

// Sorting hits: each one's order and key head with its index, sorted by radix.
struct SortWord {
    uint64_t head;
    uint32_t order;
    uint32_t index;
};
SortWord* gSortWords = nullptr;
SortWord* gSortSpare = nullptr;
int32_t gSortWordCapacity = 0;
int32_t gSortSpareCapacity = 0;

uint16_t* gKeys = nullptr;
int32_t gKeyCapacity = 0;
int32_t gKeyUsed = 0;

// Substring search: the folded pattern and its failure table, sized per pattern.
char16_t* gPattern = nullptr;
int32_t gPatternCapacity = 0;
int32_t* gFailure = nullptr;
int32_t gFailureCapacity = 0;

// The query of the match at hand, read once: see PrepareQuery.
QueryChar* gQuery = nullptr;
int32_t gQueryCapacity = 0;

template <typename T>
void Release(T*& buffer, int32_t& capacity) {
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
}

void FreeScratch() {
    for (int32_t i = 0; i < gNodeBlockCount; ++i) std::free(gNodeBlocks[i]);
    Release(gNodeBlocks, gNodeBlockCapacity);
    gNodeBlockCount = gNodesAvailable = gNodesMade = 0;
    Release(gStack, gStackCapacity);
    gFreeNodes = nullptr;
    Release(gArrivalDead, gArrivalWords);
    Release(gOpenArrivals, gOpenArrivalCapacity);
    Release(gHits, gHitCapacity);
    Release(gKeys, gKeyCapacity);
    gKeyUsed = 0;
    Release(gSortWords, gSortWordCapacity);
    Release(gSortSpare, gSortSpareCapacity);
    Release(gPattern, gPatternCapacity);
    Release(gFailure, gFailureCapacity);
    Release(gQuery, gQueryCapacity);
}

inline PathNode* NewNode(int32_t code, int32_t matched, PathNode* parent) {
    PathNode* node = gFreeNodes;
    if (node) {
        gFreeNodes = node->parent;
    } else {
        if (gNodesMade == gNodesAvailable) {
            Reserve(gNodeBlocks, gNodeBlockCapacity, gNodeBlockCount + 1);
            gNodeBlocks[gNodeBlockCount++] = Allocate<PathNode>(kNodesPerBlock);
            gNodesAvailable += kNodesPerBlock;
        }
        node = &gNodeBlocks[gNodesMade / kNodesPerBlock][gNodesMade % kNodesPerBlock];
        ++gNodesMade;
    }
    node->code = code;
    node->matched = matched;
    node->parent = parent;
    node->pending = 0;
    return node;
}

// Starts a match with every node of the pool free.
inline void ResetNodes() {
    gNodesMade = 0;
    gFreeNodes = nullptr;
}

inline void Push(int32_t& top, PathNode* node) {
    Reserve(gStack, gStackCapacity, top + 1);
    gStack[top++] = node;
}

inline int32_t NodePosition(int32_t code) { return code >> 6; }
inline int32_t NodeReading(int32_t code) { return (code >> 3) & 7; }
inline int32_t NodeLetter(int32_t code) { return code & 7; }
inline int32_t NodeCode(int32_t p, int32_t r, int32_t l) { return p * 64 + r * 8 + l; }

struct ArrivalMemo {
    inline bool Has(int32_t arrival) const { return (gArrivalDead[arrival >> 6] >> (arrival & 63)) & 1; }
    inline void Add(int32_t arrival) { gArrivalDead[arrival >> 6] |= uint64_t{1} << (arrival & 63); }
};

// An empty memo for n positions and m query characters (arrival p x m + matched).
ArrivalMemo PrepareArrivals(int32_t n, int32_t m) {
    const int32_t words = static_cast<int32_t>((int64_t{n} * m + 63) / 64);
    if (words > gArrivalWords) {
        std::free(gArrivalDead);
        gArrivalDead = Allocate<uint64_t>(static_cast<size_t>(words));
        gArrivalWords = words;
    }
    std::memset(gArrivalDead, 0, static_cast<size_t>(words) * sizeof(uint64_t));
    Reserve(gOpenArrivals, gOpenArrivalCapacity, m + 1);
    return ArrivalMemo{};
}

// A node without a live child is done with, and so is every ancestor whose last child just was.
void Bury(PathNode* node) {
    while (node) {
        PathNode* parent = node->parent;
        node->parent = gFreeNodes;
        gFreeNodes = node;
        if (!parent || --parent->pending > 0) return;
        node = parent;
    }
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

// Reads a query (spaces already removed) into gQuery and readies the comparison tables.
void PrepareQuery(const SearchTree* tree, const SearchData* query) {
    PrepareFold(tree);
    Reserve(gQuery, gQueryCapacity, std::max(query->nameLen, 1));
    for (int32_t i = 0; i < query->nameLen; ++i) {
        const char16_t c = query->pName[i];
        const CharReading read = ReadChar(c);
        gQuery[i] = QueryChar{c < 256 ? gFold[c] : c, c >= 0x100, read.count > 0, IsSymbol(read)};
    }
}

// A match as the search ranks it: where its path starts and ends in the name, and its flags.
struct MatchScore {
    int32_t start;
    int32_t end;
    bool full;
    bool whole;
};

MatchScore Score(SearchTree* tree, const SearchData* data, const PathNode* found, bool trace);

// Matches the prepared query (m characters) against one name: depth first over paths of
// nodes, one per query character, each node taking the next letter of its syllable or the
// first letter of a reading at the next position. The first kMaxMatchedName characters of the
// name take part.
bool Match(SearchTree* tree, const SearchData* data, int32_t m, bool trace, MatchScore* score) {
    const int32_t n = std::min(data->nameLen, kMaxMatchedName);
    // Every query character takes a letter of a syllable (or a character) of the name.
    if (n < 1 || m < 1 || m > kLettersPerReading * n) return false;
    const char16_t* name = data->pName;
    ResetNodes();

    if (m == 1) {
        // One query character: the match is the earliest position with a matching reading
        // (its first such reading), the node that the search below would find first.
        for (int32_t p = 0; p < n; ++p) {
            const CharReading x = ReadChar(name[p]);
            const int32_t readings = std::max(x.count, 1);
            for (int32_t r = 0; r < readings; ++r) {
                if (!LetterTest(x, r, 0, gQuery[0])) continue;
                *score = Score(tree, data, NewNode(NodeCode(p, r, 0), 1, nullptr), trace);
                return true;
            }
        }
        return false;
    }

    Reserve(gStack, gStackCapacity, 4 * n);
    ArrivalMemo dead = PrepareArrivals(n, m);
    int32_t top = 0;
    int32_t open = 0;
    PathNode* found = nullptr;

    // Seeds, the earliest position first; each position's seeds are explored to the end before
    // the next position is seeded, as if all had been pushed from the last position back.
    const QueryChar& q0 = gQuery[0];
    for (int32_t seed = 0; seed < n && !found; ++seed) {
        const CharReading x = ReadChar(name[seed]);
        const int32_t readings = std::max(x.count, 1);
        for (int32_t r = 0; r < readings; ++r) {
            if (!LetterTest(x, r, 0, q0)) continue;
            Push(top, NewNode(NodeCode(seed, r, 0), 1, nullptr));
        }
        while (top > 0) {
            PathNode* t = gStack[top - 1];
            if (t->matched == m) {
                found = t;
                break;
            }
            --top;
            const int32_t k = t->matched;  // the query character to match next
            const QueryChar& c = gQuery[k];
            const int32_t tp = NodePosition(t->code);
            const int32_t tr = NodeReading(t->code);
            const int32_t tl = NodeLetter(t->code);
            int32_t children = 0;
            // Continue the syllable at the same position (a Chinese query character never does).
            if (!c.chinese && tl + 1 < kLettersPerReading && LetterTest(ReadChar(name[tp]), tr, tl + 1, c)) {
                Push(top, NewNode(NodeCode(tp, tr, tl + 1), k + 1, t));
                ++children;
            }
            // Or take the first letter of a reading at the next position; pushed last, tried first.
            int32_t p = tp + 1;
            if (!c.symbol) {
                while (p < n && IsSymbol(ReadChar(name[p]))) ++p;
            }
            const int32_t arrival = p * m + k;
            if (p < n && !dead.Has(arrival)) {
                const int32_t base = top;
                const CharReading next = ReadChar(name[p]);
                const int32_t nextReadings = std::max(next.count, 1);
                for (int32_t r = 0; r < nextReadings; ++r) {
                    if (LetterTest(next, r, 0, c)) Push(top, NewNode(NodeCode(p, r, 0), k + 1, t));
                }
                if (top > base) {
                    gOpenArrivals[open++] = OpenArrival{arrival, base};
                    children += top - base;
                } else {
                    dead.Add(arrival);
                }
            }
            t->pending = children;
            if (children == 0) Bury(t);
            // An arrival whose nodes have all been explored to the end leads nowhere.
            while (open > 0 && top <= gOpenArrivals[open - 1].base) dead.Add(gOpenArrivals[--open].arrival);
        }
    }
    if (!found) return false;
    *score = Score(tree, data, found, trace);
    return true;
}

// The score of a complete path ending at `found`, recorded in the trace when asked.
MatchScore Score(SearchTree* tree, const SearchData* data, const PathNode* found, bool trace) {
    // Where the path starts and ends, and whether it spells every Chinese character of the
    // name in full. Nodes at one position are adjacent on the path and share a reading.
    const char16_t* name = data->pName;
    int32_t start = 0;
    const int32_t end = NodePosition(found->code);
    bool fullSpelling = true;
    int32_t groupPosition = -1;
    int32_t groupHighest = 0;
    int32_t groupReading = 0;
    auto closeGroup = [&] {
        if (groupPosition < 0) return;
        const CharReading x = ReadChar(name[groupPosition]);
        if (x.count > 0 && groupReading < x.count &&
            groupHighest != gSyllableLength[x.readings[groupReading]] - 1) {
            fullSpelling = false;
        }
    };
    for (const PathNode* node = found; node; node = node->parent) {
        const int32_t p = NodePosition(node->code);
        if (p != groupPosition) {
            closeGroup();
            groupPosition = p;
            groupHighest = NodeLetter(node->code);
            groupReading = NodeReading(node->code);
        } else {
            groupHighest = std::max(groupHighest, NodeLetter(node->code));
        }
        start = p;
    }
    closeGroup();
    const bool whole = start == 0 && end == data->nameLen - 1;

    if (trace) {
        FreeTrace(tree);
        for (const PathNode* node = found; node; node = node->parent) {
            auto* record = Allocate<int32_t>(1);
            *record = node->code;
            if (!tree->iMatchTrace.Append(&tree->iMatchTrace, reinterpret_cast<intptr_t>(record))) {
                std::free(record);
                break;
            }
        }
    }
    return MatchScore{start, end, whole && fullSpelling, whole};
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
    for (int32_t i = 0; i < length; ++i) gPattern[i] = Fold(tree, text[i]);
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

// Two units per character of the first 127: the rank of a Chinese character's first reading
// and its code point, or 0xFFFF and the code point with its high byte set for anything else,
// so that Latin names sort after Chinese ones.
inline void KeyUnits(char16_t c, uint16_t* units) {
    const CharReading x = ReadChar(c);
    if (x.count > 0) {
        units[0] = gSyllableRank[x.readings[0]];
        units[1] = x.ch;
    } else {
        units[0] = 0xFFFF;
        units[1] = static_cast<uint16_t>((x.ch & 0xFF) | 0xFF00);
    }
}

void MakeKey(HitRecord& hit) {
    const SearchData* data = hit.data;
    const int32_t count = std::min(data->nameLen, 127);
    const int32_t length = count > 0 ? 2 * count : 2;
    Reserve(gKeys, gKeyCapacity, gKeyUsed + length);
    uint16_t* key = gKeys + gKeyUsed;
    if (count == 0) key[0] = key[1] = 0xFFFF;
    for (int32_t i = 0; i < count; ++i) KeyUnits(data->pName[i], key + 2 * i);
    hit.keyOffset = gKeyUsed;
    hit.keyLength = length;
    gKeyUsed += length;
}

// The key's first four units, high first; a missing unit counts 0, which sorts a name that is
// the beginning of another first, as the whole keys do.
uint64_t KeyHead(const SearchData* data) {
    uint16_t units[4] = {0xFFFF, 0xFFFF, 0, 0};
    if (data->nameLen > 0) KeyUnits(data->pName[0], units);
    if (data->nameLen > 1) KeyUnits(data->pName[1], units + 2);
    return (uint64_t{units[0]} << 48) | (uint64_t{units[1]} << 32) | (uint64_t{units[2]} << 16) | units[3];
}

int32_t CompareKeys(HitRecord& a, HitRecord& b) {
    if (a.keyOffset < 0) MakeKey(a);
    if (b.keyOffset < 0) MakeKey(b);
    const uint16_t* ka = gKeys + a.keyOffset;
    const uint16_t* kb = gKeys + b.keyOffset;
    const int32_t n = std::min(a.keyLength, b.keyLength);
    for (int32_t i = 0; i < n; ++i) {
        if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
    }
    return a.keyLength - b.keyLength;
}

inline bool HitBefore(HitRecord& a, HitRecord& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.keyHead != b.keyHead) return a.keyHead < b.keyHead;
    const int32_t byKey = CompareKeys(a, b);
    if (byKey != 0) return byKey < 0;
    // Equal names: keep the order stable from one search to the next.
    return a.data->id < b.data->id;
}

// One stable counting pass of a radix sort on the bits of `key` from `shift` on; passes in
// which every word has the same digit are skipped.
template <typename Key>
void RadixPass(int32_t count, int32_t shift, Key key) {
    constexpr int32_t kDigits = 1 << 11;
    int32_t histogram[kDigits] = {};
    for (int32_t i = 0; i < count; ++i) ++histogram[(key(gSortWords[i]) >> shift) & (kDigits - 1)];
    if (histogram[(key(gSortWords[0]) >> shift) & (kDigits - 1)] == count) return;
    for (int32_t d = 0, sum = 0; d < kDigits; ++d) {
        const int32_t n = histogram[d];
        histogram[d] = sum;
        sum += n;
    }
    for (int32_t i = 0; i < count; ++i) {
        gSortSpare[histogram[(key(gSortWords[i]) >> shift) & (kDigits - 1)]++] = gSortWords[i];
    }
    std::swap(gSortWords, gSortSpare);
    std::swap(gSortWordCapacity, gSortSpareCapacity);
}

// Puts the hits in result order: gSortWords[i].index names the i-th hit. They are sorted by
// their order and key head (stable, so ties keep the ascending ids of the candidates); hits
// that tie on both (names beginning alike) are then ordered by their whole keys, made only
// for them.
void SortHits(int32_t count) {
    Reserve(gSortWords, gSortWordCapacity, count + 1);
    for (int32_t i = 0; i < count; ++i) {
        gSortWords[i] = SortWord{gHits[i].keyHead, gHits[i].order, static_cast<uint32_t>(i)};
    }
    if (count < 64) {
        std::sort(gSortWords, gSortWords + count, [](const SortWord& a, const SortWord& b) {
            if (a.order != b.order) return a.order < b.order;
            return a.head != b.head ? a.head < b.head : a.index < b.index;
        });
    } else {
        Reserve(gSortSpare, gSortSpareCapacity, count + 1);
        for (int32_t shift = 0; shift < 64; shift += 11) {
            RadixPass(count, shift, [](const SortWord& w) { return w.head; });
        }
        for (int32_t shift = 0; shift < kOrderBits; shift += 11) {
            RadixPass(count, shift, [](const SortWord& w) { return uint64_t{w.order}; });
        }
    }
    gKeyUsed = 0;
    for (int32_t begin = 0; begin < count;) {
        int32_t end = begin + 1;
        while (end < count && gSortWords[end].order == gSortWords[begin].order &&
               gSortWords[end].head == gSortWords[begin].head) {
            ++end;
        }
        if (end - begin > 1) {
            std::sort(gSortWords + begin, gSortWords + end, [](const SortWord& a, const SortWord& b) {
                return HitBefore(gHits[a.index], gHits[b.index]);
            });
        }
        begin = end;
    }
    gKeyUsed = 0;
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
        if (hits[mid].data->id < id) lo = mid + 1; else hi = mid;
    }
    return lo < count && hits[lo].data->id == id;
}

// The last search by first-letter list: its tree, its query and its hits in id order. Any
// change of entries, remap or readings forgets it.
struct LastSearch {
    const SearchTree* tree = nullptr;
    SearchData** hits = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    char16_t* query = nullptr;
    int32_t queryLength = 0;
    int32_t queryCapacity = 0;
    bool valid = false;
};
LastSearch gLast;

void ForgetLastSearch() { gLast.valid = false; }

void RememberSearch(const SearchTree* tree, const SearchData* query, const HitRecord* hits, int32_t count) {
    if (!query || query->nameLen == 0) {
        ForgetLastSearch();
        return;
    }
    Reserve(gLast.hits, gLast.capacity, count + 1);
    for (int32_t i = 0; i < count; ++i) gLast.hits[i] = hits[i].data;
    Reserve(gLast.query, gLast.queryCapacity, query->nameLen);
    std::memcpy(gLast.query, query->pName, query->nameLen * sizeof(char16_t));
    gLast.tree = tree;
    gLast.count = count;
    gLast.queryLength = query->nameLen;
    gLast.valid = true;
}

void FreeLastSearch() {
    std::free(gLast.hits);
    std::free(gLast.query);
    gLast = LastSearch{};
}

// Remakes gCharReadings after the polyphone table changed.
void IndexReadings() {
    std::free(gSharedReadings);
    gSharedReadings = nullptr;
    int32_t shared = 0;
    for (int32_t i = 0; i < gPolyphones.size; ++i) {
        const auto* record = reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, i));
        shared += record->code >= kPinyinDefaultFirst && record->code < kPinyinDefaultFirst + kPinyinDefaultCount;
    }
    if (shared > 0) gSharedReadings = Allocate<ReadingList>(shared);
    for (int32_t i = 0; i < kPinyinDefaultCount; ++i) gCharReadings[i] = static_cast<uint16_t>(kPinyinDefaultReadings[i]);
    shared = 0;
    for (int32_t i = 0; i < gPolyphones.size; ++i) {
        const auto* record = reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, i));
        if (record->code < kPinyinDefaultFirst || record->code >= kPinyinDefaultFirst + kPinyinDefaultCount) continue;
        // The table only speaks for characters that have a default reading.
        const int32_t index = record->code - kPinyinDefaultFirst;
        if (gCharReadings[index] == 0) continue;
        ReadingList& list = gSharedReadings[shared];
        list.count = static_cast<int16_t>(record->count);
        for (int32_t r = 0; r < record->count; ++r) list.readings[r] = static_cast<int16_t>(record->readings[r]);
        gCharReadings[index] = static_cast<uint16_t>(kSharedBase + shared);
        ++shared;
    }
}

// Inserts a new record at its sorted place; none (and the record freed) when the code point is
// already listed or the table is full.
ReadingRecord* AddPolyphone(uint16_t code) {
    int32_t lo = 0;
    int32_t hi = gPolyphones.size;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, mid))->code < code) lo = mid + 1;
        else hi = mid;
    }
    if (lo < gPolyphones.size &&
        reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, lo))->code == code) {
        return nullptr;
    }
    if (gPolyphones.size >= kArrayMaxSize) return nullptr;
    auto* record = Allocate<ReadingRecord>(1);
    record->code = code;
    record->count = 0;
    gPolyphones.Insert(&gPolyphones, reinterpret_cast<intptr_t>(record), lo);
    return record;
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
}

void LoadPinyinTable(const char* path) {
    CheckThread();
    if (gPolyphonesLoaded) return;
    gPolyphonesLoaded = true;
    ForgetLastSearch();
    InitArray(&gPolyphones);
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return;

    // Tokens are runs of "0"-"9" and "A"-"Z"; a token worth more than 0x1000 read in base 16
    // starts a character, a decimal token after it adds a reading.
    uint32_t hexValue = 0;
    uint32_t decimalValue = 0;
    bool lastWasDigit = false;
    ReadingRecord* current = nullptr;
    auto separator = [&] {
        if (hexValue > 0x1000) {
            current = AddPolyphone(static_cast<uint16_t>(hexValue & 0xFFFF));
        } else if (lastWasDigit && current) {
            // The engine indexes the syllable table and a five-slot array with these values:
            // a malformed file may not push it past either.
            if (current->count < kMaxReadings && decimalValue <= static_cast<uint32_t>(kMaxSyllableIndex)) {
                current->readings[current->count++] = static_cast<int32_t>(decimalValue);
            }
        }
        hexValue = decimalValue = 0;
        lastWasDigit = false;
    };
    unsigned char piece[1024];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            const unsigned char b = piece[i];
            if (b >= '0' && b <= '9') {
                hexValue = hexValue * 16 + (b - '0');
                decimalValue = decimalValue * 10 + (b - '0');
                lastWasDigit = true;
            } else if (b >= 'A' && b <= 'Z') {
                hexValue = hexValue * 16 + (b - 'A' + 10);
                decimalValue = 0;
                lastWasDigit = false;
            } else {
                separator();
            }
        }
    }
    separator();
    std::fclose(file);
    IndexReadings();
}

void UnloadPinyinTable() {
    CheckThread();
    if (!gPolyphonesLoaded) return;
    for (int32_t i = 0; i < gPolyphones.size; ++i) {
        std::free(reinterpret_cast<ReadingRecord*>(ArrayValueAt(&gPolyphones, i)));
    }
    gPolyphones.Reset(&gPolyphones);
    gPolyphonesLoaded = false;
    ForgetLastSearch();
    IndexReadings();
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
    PrepareQuery(tree, query);
    MatchScore score{};
    if (!Match(tree, data, query->nameLen, trace != 0, &score)) return -1;
    return (int64_t{std::min(score.start, 255)} << 24) | (std::min(score.end, 255) << 16) | (int32_t{score.full} << 8) |
           int32_t{score.whole};
}

void SearchTreeSearch(SearchTree* tree, const char16_t* query, Array* candidates, Array* nameHits,
                      Array* phoneHits) {
    CheckThread();
    FreeData(tree->iCurSeachData);
    tree->iCurSeachData = MakeData(0, query, nullptr);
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
    if (q->nameLen > 0) PrepareQuery(tree, q);

    int32_t hitCount = 0;
    for (int32_t i = 0; i < candidateCount; ++i) {
        SearchData* data = narrowing ? gLast.hits[i] : DataAt(list, i);
        MatchScore score{0, 0, false, false};
        if (q->nameLen > 0 && !Match(tree, data, q->nameLen, false, &score)) continue;
        Reserve(gHits, gHitCapacity, hitCount + 1);
        gHits[hitCount++] = HitRecord{data, HitOrder(score), KeyHead(data), -1, 0};
    }
    RememberSearch(tree, candidates == nullptr ? q : nullptr, gHits, hitCount);

    if (phoneHits) {
        // Phones are matched against the query as typed, spaces kept.
        const int32_t length = FoldPattern(tree, query, typed);
        PrepareFailure(length);
        const Array* all = &tree->iCachedHits[kSearchListAll];
        for (int32_t i = 0; i < all->size; ++i) {
            const SearchData* data = DataAt(all, i);
            if (!data->pPhone) continue;
            const int32_t phoneLength = TextLength(data->pPhone);
            if (phoneLength < length || IsNameHit(gHits, hitCount, data->id)) continue;
            if (FindPattern(length, data->pPhone, phoneLength, nullptr)) phoneHits->Append(phoneHits, data->id);
        }
    }

    SortHits(hitCount);
    for (int32_t i = 0; i < hitCount; ++i) nameHits->Append(nameHits, gHits[gSortWords[i].index].data->id);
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
        PrepareQuery(tree, q);
        MatchScore score{};
        matched = Match(tree, data, q->nameLen, true, &score);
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
    const int32_t phoneLength = TextLength(data->pPhone);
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
