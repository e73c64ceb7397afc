#include "guides/search/PinyinMatcher.h"

#include <algorithm>
#include <cstring>

#include "guides/search/SearchEntries.h"
#include "guides/search/SearchReadings.h"

namespace orv::guides {

namespace pinyin {
namespace {

// ---------------------------------------------------------------------------------------------
// The prepared query.

QueryChar* gQuery = nullptr;
int32_t gQueryCapacity = 0;
int32_t gQueryLength = 0;

// Words of a set of query positions 0..m; bit k stands for "k characters matched so far".
int32_t gWords = 1;

// Sets of query positions, gWords words each, in one buffer: the empty set, the symbols, the
// end (bit m), then one set per folded value of the narrow query characters (below U+0100).
uint64_t* gSets = nullptr;
int32_t gSetCapacity = 0;
constexpr int32_t kEmptySet = 0;
constexpr int32_t kSymbolSet = 1;
constexpr int32_t kEndSet = 2;
constexpr int32_t kFirstValueSet = 3;

inline uint64_t* SetAt(int32_t set) { return gSets + static_cast<size_t>(set) * gWords; }

// The set of each folded value of narrow query characters: below 256 through a table, above it
// (a remap can fold a letter to any character) through a short list, letters being 26.
int16_t gNarrowSet[256];
struct FoldedSet {
    char16_t value;
    int16_t set;
};
FoldedSet gNarrowWide[26];
int32_t gNarrowWideCount = 0;

// For each letter of a syllable ("a" + i), the narrow query characters that it matches.
const uint64_t* gLetterSet[26];

// The wide query characters (compared as typed) by character, then position.
struct WideChar {
    char16_t ch;
    int32_t index;
};
WideChar* gWide = nullptr;
int32_t gWideCapacity = 0;
int32_t gWideCount = 0;

// Pairs of query characters in a row that any name must be able to match: see PairsOf.
uint64_t gRequiredPairs = 0;

// ---------------------------------------------------------------------------------------------
// The name at hand.

const char16_t* gText = nullptr;  // its characters
const uint16_t* gCodes = nullptr;  // their reading codes
// The first position from p on whose character is not a symbol (n when none), p in 0..n.
int32_t* gNextPlain = nullptr;
int32_t gNextPlainCapacity = 0;
// Per position p in 0..n, the set of k such that taking letter 0 of a reading at p for query
// character k leads on to a whole match.
uint64_t* gArrive = nullptr;
int32_t gArriveCapacity = 0;
uint64_t* gWork = nullptr;
int32_t gWorkCapacity = 0;
int32_t* gPath = nullptr;
int32_t gPathCapacity = 0;
int32_t gPathLength = 0;
int64_t gWorkDone = 0;

inline CharReading CharAt(int32_t p) { return ReadCoded(gText[p], gCodes[p]); }

inline const uint64_t* ArriveAt(int32_t p) { return gArrive + static_cast<size_t>(p) * gWords; }
inline bool Has(const uint64_t* set, int32_t k) { return (set[k >> 6] >> (k & 63)) & 1; }
inline void Add(uint64_t* set, int32_t k) { set[k >> 6] |= uint64_t{1} << (k & 63); }

// Bit i of the result is bit i + 1 of the set: "one more character matched".
inline uint64_t ShiftDown(const uint64_t* set, int32_t i, int32_t words) {
    return (set[i] >> 1) | (i + 1 < words ? set[i + 1] << 63 : 0);
}

int32_t NarrowSetIndex(char16_t value) {
    if (value < 256) return gNarrowSet[value];
    for (int32_t i = 0; i < gNarrowWideCount; ++i) {
        if (gNarrowWide[i].value == value) return gNarrowWide[i].set;
    }
    return -1;
}

const uint64_t* NarrowSet(char16_t value) {
    const int32_t set = NarrowSetIndex(value);
    return set < 0 ? nullptr : SetAt(set);
}

// Fills out with the positions of the wide query character ch; false (out untouched) when the
// query has none.
bool WideSet(char16_t ch, uint64_t* out) {
    if (gWideCount == 0) return false;
    const WideChar* end = gWide + gWideCount;
    const WideChar* it = std::lower_bound(static_cast<const WideChar*>(gWide), end, ch, [](const WideChar& w, char16_t c) { return w.ch < c; });
    if (it == end || it->ch != ch) return false;
    std::memset(out, 0, static_cast<size_t>(gWords) * sizeof(uint64_t));
    for (; it != end && it->ch == ch; ++it) Add(out, it->index);
    return true;
}

// The query characters that a character without readings matches (none: nullptr).
const uint64_t* PlainSet(char16_t ch, uint64_t* scratch) {
    const char16_t value = NameFold(ch);
    const uint64_t* narrow = NarrowSet(value);
    if (value < 256 || !WideSet(value, scratch)) return narrow;
    if (narrow) {
        for (int32_t i = 0; i < gWords; ++i) scratch[i] |= narrow[i];
    }
    return scratch;
}

// Fills `arrive` for a position whose character x has readings, from `after`, what leads on
// from a node that ends at the position. Any number of words.
template <int32_t kFixedWords>
void ArrivalsOf(const CharReading& x, const uint64_t* after, uint64_t* arrive, uint64_t* alive, uint64_t* wide) {
    const int32_t words = kFixedWords > 0 ? kFixedWords : gWords;
    const size_t bytes = static_cast<size_t>(words) * sizeof(uint64_t);
    const bool hasWide = WideSet(x.ch, wide);
    std::memset(arrive, 0, bytes);
    for (int32_t r = 0; r < x.count; ++r) {
        const int32_t syllable = x.readings[r];
        const char* letters = kPinyinSyllables[syllable];
        const int32_t length = gSyllableLength[syllable];
        // From the last letter of the syllable back to its first: a node at letter l leads on
        // when what follows the position does, or when letter l + 1 matches and leads on.
        std::memcpy(alive, after, bytes);
        for (int32_t l = length - 1; l >= 1; --l) {
            const uint64_t* next = gLetterSet[letters[l] - 'a'];
            for (int32_t i = 0; i < words; ++i) alive[i] = after[i] | (next[i] & ShiftDown(alive, i, words));
        }
        const uint64_t* first = length > 0 ? gLetterSet[letters[0] - 'a'] : SetAt(kEmptySet);
        for (int32_t i = 0; i < words; ++i) {
            arrive[i] |= (first[i] | (hasWide ? wide[i] : 0)) & ShiftDown(alive, i, words);
        }
    }
}

// The pass from the last position to `from` that fills gArrive and gNextPlain.
void FindWhatLeadsOn(int32_t from, int32_t n) {
    const int32_t words = gWords;
    const size_t bytes = static_cast<size_t>(words) * sizeof(uint64_t);
    uint64_t* after = gWork;  // what leads on from a node that ends at the position at hand
    uint64_t* alive = gWork + words;
    uint64_t* wide = gWork + 2 * words;
    const uint64_t* symbols = SetAt(kSymbolSet);
    const uint64_t* end = SetAt(kEndSet);
    std::memset(gArrive + static_cast<size_t>(n) * words, 0, bytes);
    gNextPlain[n] = n;
    for (int32_t p = n - 1; p >= from; --p) {
        const CharReading x = CharAt(p);
        gNextPlain[p] = gCodes[p] == kSymbolCode ? gNextPlain[p + 1] : p;
        // After a node here, query character k is taken at the very next position when it is a
        // symbol, else at the next one that is not.
        const uint64_t* direct = ArriveAt(p + 1);
        const uint64_t* skipping = ArriveAt(gNextPlain[p + 1]);
        for (int32_t i = 0; i < words; ++i) after[i] = end[i] | (symbols[i] & direct[i]) | (~symbols[i] & skipping[i]);
        uint64_t* arrive = gArrive + static_cast<size_t>(p) * words;
        if (x.count > 0) {
            ArrivalsOf<0>(x, after, arrive, alive, wide);
            continue;
        }
        const uint64_t* first = PlainSet(x.ch, wide);
        for (int32_t i = 0; i < words; ++i) arrive[i] = first ? first[i] & ShiftDown(after, i, words) : 0;
    }
}

// Per syllable, for queries of one word, made with the query: prefix[s][j] holds the query
// positions k at which the first j + 1 letters of syllable s match the query from k on
// (narrow characters only), and prefixLength[s] how many of these are not empty, which for
// most syllables and a short query is none.
uint8_t gPrefixLength[kPinyinSyllableCount];
uint64_t gPrefix[kPinyinSyllableCount][kPinyinMaxSyllableLength];

void PrepareSyllablePrefixes() {
    for (int32_t syllable = 0; syllable < kPinyinSyllableCount; ++syllable) {
        const char* letters = kPinyinSyllables[syllable];
        const int32_t length = gSyllableLength[syllable];
        int32_t kept = 0;
        uint64_t matching = length > 0 ? gLetterSet[letters[0] - 'a'][0] : 0;
        for (int32_t j = 0; j < length && matching != 0; ++j) {
            gPrefix[syllable][j] = matching;
            kept = j + 1;
            if (j + 1 < length) matching &= gLetterSet[letters[j + 1] - 'a'][0] >> (j + 1);
        }
        gPrefixLength[syllable] = static_cast<uint8_t>(kept);
    }
}

// FindWhatLeadsOn for queries of one word, the common case: a reading adds the query
// positions at which a prefix of its syllable matches and what follows leads on, which the
// syllable's prefixes give without going letter by letter.
void FindWhatLeadsOnInOneWord(int32_t from, int32_t n) {
    uint64_t* arrive = gArrive;
    uint64_t* scratch = gWork + 1;
    const uint64_t symbols = SetAt(kSymbolSet)[0];
    const uint64_t end = SetAt(kEndSet)[0];
    arrive[n] = 0;
    gNextPlain[n] = n;
    for (int32_t p = n - 1; p >= from; --p) {
        const uint16_t code = gCodes[p];
        gNextPlain[p] = code == kSymbolCode ? gNextPlain[p + 1] : p;
        const uint64_t after = end | (symbols & arrive[p + 1]) | (~symbols & arrive[gNextPlain[p + 1]]);
        if (code == kPlainCode || code == kSymbolCode) {
            const uint64_t* first = PlainSet(PlainChar(gText[p]), scratch);
            arrive[p] = first ? first[0] & (after >> 1) : 0;
            continue;
        }
        if (code < kSharedBase && gWideCount == 0) {
            const int32_t syllable = code - 1;
            uint64_t leads = 0;
            for (int32_t j = 0; j < gPrefixLength[syllable]; ++j) leads |= gPrefix[syllable][j] & (after >> (j + 1));
            arrive[p] = leads;
            continue;
        }
        const CharReading x = CharAt(p);
        if (gWideCount > 0 && WideSet(x.ch, scratch)) {
            // A wide query character equals the character itself: the general way.
            gWork[0] = after;
            ArrivalsOf<1>(x, gWork, &arrive[p], scratch, scratch + 1);
            continue;
        }
        uint64_t leads = 0;
        for (int32_t r = 0; r < x.count; ++r) {
            const int32_t syllable = x.readings[r];
            for (int32_t j = 0; j < gPrefixLength[syllable]; ++j) leads |= gPrefix[syllable][j] & (after >> (j + 1));
        }
        arrive[p] = leads;
    }
}

// Does a node at letter l of reading r at p, with k query characters matched, lead on?
bool LeadsOn(int32_t n, int32_t p, int32_t r, int32_t l, int32_t k) {
    const CharReading x = CharAt(p);
    for (;; ++l, ++k) {
        if (k == gQueryLength) return true;
        const QueryChar& c = gQuery[k];
        const int32_t next = c.symbol ? p + 1 : gNextPlain[p + 1];
        if (next < n && Has(ArriveAt(next), k)) return true;
        if (c.chinese || !LetterTest(x, r, l + 1, c)) return false;
    }
}

// The last reading at p whose first letter takes query character k and leads on, or -1.
int32_t ReadingThatLeadsOn(int32_t n, int32_t p, int32_t k) {
    const CharReading x = CharAt(p);
    for (int32_t r = std::max(x.count, 1) - 1; r >= 0; --r) {
        if (LetterTest(x, r, 0, gQuery[k]) && LeadsOn(n, p, r, 0, k + 1)) return r;
    }
    return -1;
}

// Whether a path that leaves position x at letter l of reading r spelled the character out.
inline bool SpelledOut(const CharReading& x, int32_t r, int32_t l) {
    return x.count == 0 || r >= x.count || l == gSyllableLength[x.readings[r]] - 1;
}

inline void KeepNode(bool keepPath, int32_t p, int32_t r, int32_t l) {
    if (keepPath) gPath[gPathLength++] = p * 64 + r * 8 + l;
}

// Folded characters in eight classes, and pairs of classes as the 64 bits of a word.
inline int32_t ClassOf(char16_t folded) { return folded & 7; }
inline uint64_t PairBit(char16_t first, char16_t second) { return uint64_t{1} << (ClassOf(first) * 8 + ClassOf(second)); }

// Every pair (a, b) of folded characters that two query characters in a row can match in this
// name, by class: two letters in a row of a syllable, or any letter of a position (or the
// character itself) and the first letter of a reading at the next position that is not a
// symbol. A query whose pairs are not all there cannot match: most names that cannot are
// turned away by one AND. Made once per entry and remap, in the entry.
uint64_t PairsOf(const SearchData* data, int32_t n) {
    Entry* entry = EntryOf(data);
    if (entry->pairsFold == gFoldVersion) return entry->pairs;
    uint64_t pairs = 0;
    uint64_t following = 0;  // classes of first letters at the next position that is no symbol
    for (int32_t p = n - 1; p >= 0; --p) {
        const CharReading x = CharAt(p);
        uint64_t letters = 0;
        uint64_t firsts = 0;
        if (x.count == 0) {
            letters = firsts = uint64_t{1} << ClassOf(NameFold(x.ch));
        }
        for (int32_t r = 0; r < x.count; ++r) {
            const int32_t syllable = x.readings[r];
            const char16_t* folded = gSyllableFolded[syllable];
            for (int32_t l = 0; l < gSyllableLength[syllable]; ++l) {
                letters |= uint64_t{1} << ClassOf(folded[l]);
                if (l == 0) firsts |= uint64_t{1} << ClassOf(folded[l]);
                if (l + 1 < gSyllableLength[syllable]) pairs |= PairBit(folded[l], folded[l + 1]);
            }
        }
        for (int32_t a = 0; a < 8; ++a) {
            if ((letters >> a) & 1) pairs |= following << (8 * a);
        }
        if (gCodes[p] != kSymbolCode) following = firsts;
    }
    entry->pairs = pairs;
    entry->pairsFold = gFoldVersion;
    return pairs;
}

// Whether position p surely cannot take the narrow first query character q0: it has one
// reading, and no query character matches the first letter of its syllable. Queries of one
// word only (the syllable prefixes are made for them).
inline bool CannotStart(int32_t p, const QueryChar& q0) {
    const uint16_t code = gCodes[p];
    return !q0.wide && code != kPlainCode && code != kSymbolCode && code < kSharedBase && gPrefixLength[code - 1] == 0;
}

// One query character: the earliest position with a matching reading, its first such one.
bool MatchOne(const SearchData* data, int32_t from, int32_t n, MatchScore* score, bool keepPath) {
    const QueryChar& q0 = gQuery[0];
    if (q0.wide) {
        // A wide character takes letter 0 of the first reading of a name character that reads
        // as itself, whatever its readings: one comparison per position.
        for (int32_t p = from; p < n; ++p) {
            if (NameFold(PlainChar(gText[p])) != q0.folded) continue;
            KeepNode(keepPath, p, 0, 0);
            const bool whole = p == 0 && data->nameLen == 1;
            *score = MatchScore{p, p, whole && SpelledOut(CharAt(p), 0, 0), whole, p * 64 | kSpelledBefore};
            return true;
        }
        return false;
    }
    for (int32_t p = from; p < n; ++p) {
        if (CannotStart(p, q0)) continue;
        const CharReading x = CharAt(p);
        const int32_t readings = std::max(x.count, 1);
        for (int32_t r = 0; r < readings; ++r) {
            if (!LetterTest(x, r, 0, q0)) continue;
            KeepNode(keepPath, p, r, 0);
            const bool whole = p == 0 && data->nameLen == 1;
            *score = MatchScore{p, p, whole && SpelledOut(x, r, 0), whole, (p * 64 + r * 8) | kSpelledBefore};
            return true;
        }
    }
    return false;
}

// The next position from p on whose character is not a symbol, or n.
inline int32_t NextPlain(int32_t p, int32_t n) {
    while (p < n && gCodes[p] == kSymbolCode) ++p;
    return p;
}

// The last reading at p whose first letter takes the query character, or -1.
inline int32_t LastReadingTaking(const CharReading& x, const QueryChar& c) {
    for (int32_t r = std::max(x.count, 1) - 1; r >= 0; --r) {
        if (LetterTest(x, r, 0, c)) return r;
    }
    return -1;
}

// A node of a path: position, reading, letter.
struct PathNode {
    int32_t p;
    int32_t r;
    int32_t l;
};

// The node that a path ending at `at` (on character x) takes for the query character c when c
// is the last: the next position's last reading that takes it, else the next letter of the
// same reading; false when neither does.
bool LastNode(const CharReading& x, const PathNode& at, const QueryChar& c, int32_t n, PathNode* out) {
    const int32_t next = c.symbol ? at.p + 1 : NextPlain(at.p + 1, n);
    int32_t r = -1;
    if (next < n && (r = LastReadingTaking(CharAt(next), c)) >= 0) {
        *out = PathNode{next, r, 0};
        return true;
    }
    if (c.chinese || !LetterTest(x, at.r, at.l + 1, c)) return false;
    *out = PathNode{at.p, at.r, at.l + 1};
    return true;
}

// The characters (bits of folded value & 63) that LastNode can take after the node for a
// letter or a digit: the next letter of its reading, or a first letter at the next position
// that is not a symbol.
uint64_t FollowingCharacters(const PathNode& at, int32_t n) {
    uint64_t following = 0;
    auto add = [&](char16_t folded) { following |= uint64_t{1} << (folded & 63); };
    const CharReading x = CharAt(at.p);
    if (at.r < x.count && at.l + 1 < gSyllableLength[x.readings[at.r]]) add(gSyllableFolded[x.readings[at.r]][at.l + 1]);
    const int32_t next = NextPlain(at.p + 1, n);
    if (next < n) {
        const CharReading y = CharAt(next);
        if (y.count == 0) add(NameFold(y.ch));
        for (int32_t r = 0; r < y.count; ++r) {
            if (gSyllableLength[y.readings[r]] > 0) add(gSyllableFolded[y.readings[r]][0]);
        }
    }
    return following;
}

// Calls visit(s, x, r) for every start that takes the first query character, in the search's
// order (the earliest position, its last reading first), until it answers true.
template <class Visit>
bool ForEachStart(int32_t from, int32_t n, Visit&& visit) {
    const QueryChar& q0 = gQuery[0];
    for (int32_t s = from; s < n; ++s) {
        if (CannotStart(s, q0)) continue;
        const CharReading x = CharAt(s);
        for (int32_t r = std::max(x.count, 1) - 1; r >= 0; --r) {
            if (LetterTest(x, r, 0, q0) && visit(s, x, r)) return true;
        }
    }
    return false;
}

// The score of a short path (its nodes first to last, two or three): each position's last node
// must spell its character out.
MatchScore ShortPathScore(const SearchData* data, const PathNode* nodes, int32_t count, bool keepPath) {
    bool before = true;
    for (int32_t i = 0; i < count; ++i) {
        KeepNode(keepPath, nodes[i].p, nodes[i].r, nodes[i].l);
        if (i + 1 < count && nodes[i + 1].p != nodes[i].p) before = before && SpelledOut(CharAt(nodes[i].p), nodes[i].r, nodes[i].l);
    }
    const PathNode& last = nodes[count - 1];
    const bool whole = nodes[0].p == 0 && last.p == data->nameLen - 1;
    const bool spelled = before && SpelledOut(CharAt(last.p), last.r, last.l);
    return MatchScore{nodes[0].p, last.p, whole && spelled, whole, (last.p * 64 + last.r * 8 + last.l) | (before ? kSpelledBefore : 0)};
}

// Two query characters, the second keystroke of every search: the search below needs no pass
// over the name, since a path of two nodes is complete as soon as it is found. The earliest
// seed, its last reading first, and for each the next position before the next letter.
bool MatchTwo(const SearchData* data, int32_t from, int32_t n, MatchScore* score, bool keepPath) {
    return ForEachStart(from, n, [&](int32_t s, const CharReading& x, int32_t r) {
        PathNode nodes[2] = {{s, r, 0}, {}};
        if (!LastNode(x, nodes[0], gQuery[1], n, &nodes[1])) return false;
        *score = ShortPathScore(data, nodes, 2, keepPath);
        return true;
    });
}

// Three query characters, the third keystroke: as MatchTwo, the search itself with one level
// more, in its order (the next position, last reading first, before the next letter), which
// for a path this short costs less than a pass over the name. Bounded: at most the readings
// of two positions for each start.
bool MatchThree(const SearchData* data, int32_t from, int32_t n, MatchScore* score, bool keepPath) {
    const QueryChar& q1 = gQuery[1];
    return ForEachStart(from, n, [&](int32_t s, const CharReading& x, int32_t r) {
        const int32_t next = q1.symbol ? s + 1 : NextPlain(s + 1, n);
        const CharReading y = next < n ? CharAt(next) : CharReading{0, 0, nullptr};
        // Second nodes in the order they are tried: the next position's readings from the
        // last, then the next letter of this one.
        for (int32_t option = next < n ? std::max(y.count, 1) : 0; option >= 0; --option) {
            const bool atNext = option > 0;
            PathNode nodes[3] = {{s, r, 0}, {atNext ? next : s, atNext ? option - 1 : r, atNext ? 0 : 1}, {}};
            if (atNext ? !LetterTest(y, option - 1, 0, q1) : (q1.chinese || !LetterTest(x, r, 1, q1))) continue;
            if (!LastNode(atNext ? y : x, nodes[1], gQuery[2], n, &nodes[2])) continue;
            *score = ShortPathScore(data, nodes, 3, keepPath);
            return true;
        }
        return false;
    });
}

}  // namespace

void PrepareQuery(const char16_t* remap, const SearchData* query) {
    PrepareFold(remap);
    const int32_t m = query->nameLen;
    gQueryLength = m;
    // No name can match a query this long (a name character spells 6 letters at most), so a
    // text pasted into the search field costs nothing here.
    if (m > kPinyinMaxSyllableLength * kMaxMatchedName) return;
    gWords = m / 64 + 1;

    Reserve(gQuery, gQueryCapacity, std::max(m, 1));
    std::fill(gNarrowSet, gNarrowSet + 256, int16_t{-1});
    gNarrowWideCount = 0;
    gWideCount = 0;
    int32_t sets = kFirstValueSet;
    for (int32_t k = 0; k < m; ++k) {
        const char16_t c = query->pName[k];
        const QueryChar q = ReadQueryChar(c);
        gQuery[k] = q;
        if (q.wide) {
            Reserve(gWide, gWideCapacity, gWideCount + 1);
            gWide[gWideCount++] = WideChar{c, k};
        } else if (NarrowSetIndex(q.folded) < 0) {
            if (q.folded < 256) gNarrowSet[q.folded] = static_cast<int16_t>(sets++);
            else gNarrowWide[gNarrowWideCount++] = FoldedSet{q.folded, static_cast<int16_t>(sets++)};
        }
    }
    Reserve(gSets, gSetCapacity, sets * gWords);
    std::memset(gSets, 0, static_cast<size_t>(sets) * gWords * sizeof(uint64_t));
    for (int32_t k = 0; k < m; ++k) {
        if (gQuery[k].symbol) Add(SetAt(kSymbolSet), k);
        if (!gQuery[k].wide) Add(SetAt(NarrowSetIndex(gQuery[k].folded)), k);
    }
    Add(SetAt(kEndSet), m);
    gRequiredPairs = 0;
    for (int32_t k = 0; k + 1 < m; ++k) {
        const QueryChar& a = gQuery[k];
        const QueryChar& b = gQuery[k + 1];
        // Wide characters match the name's own characters, symbols may be the very next
        // character: such pairs are not asked for.
        if (!a.wide && !a.symbol && !b.wide && !b.symbol) gRequiredPairs |= PairBit(a.folded, b.folded);
    }
    std::sort(gWide, gWide + gWideCount,
              [](const WideChar& a, const WideChar& b) { return a.ch != b.ch ? a.ch < b.ch : a.index < b.index; });
    for (int32_t i = 0; i < 26; ++i) {
        const uint64_t* set = NarrowSet(gFold['a' + i]);
        gLetterSet[i] = set ? set : SetAt(kEmptySet);
    }
    if (gWords == 1) PrepareSyllablePrefixes();
}

bool Match(const SearchData* data, MatchScore* score, bool keepPath, int32_t from) {
    const int32_t m = gQueryLength;
    const int32_t n = std::min(data->nameLen, kMaxMatchedName);
    gPathLength = 0;
    // Every query character takes a letter of a syllable (or a character) of the name.
    if (n < 1 || m < 1 || m > kPinyinMaxSyllableLength * n) return false;
    if (keepPath) Reserve(gPath, gPathCapacity, m);
    gText = data->pName;
    gCodes = ReadingCodes(data);
    from = std::clamp(from, 0, n);
    if (m == 1) return MatchOne(data, from, n, score, keepPath);
    if ((PairsOf(data, n) & gRequiredPairs) != gRequiredPairs) return false;
    if (m == 2) return MatchTwo(data, from, n, score, keepPath);
    if (m == 3) return MatchThree(data, from, n, score, keepPath);

    Reserve(gNextPlain, gNextPlainCapacity, n + 1);
    Reserve(gArrive, gArriveCapacity, (n + 1) * gWords);
    Reserve(gWork, gWorkCapacity, 3 * gWords);
    gWorkDone += int64_t{n - from} * gWords;
    if (gWords == 1) FindWhatLeadsOnInOneWord(from, n);
    else FindWhatLeadsOn(from, n);

    // The earliest seed that leads on, then at each step the first choice that does.
    int32_t p = from;
    while (p < n && !Has(ArriveAt(p), 0)) ++p;
    if (p == n) return false;
    const int32_t start = p;
    int32_t r = ReadingThatLeadsOn(n, p, 0);
    int32_t l = 0;
    bool spelledOut = true;
    KeepNode(keepPath, p, r, l);
    for (int32_t k = 1; k < m; ++k) {
        const int32_t next = gQuery[k].symbol ? p + 1 : gNextPlain[p + 1];
        if (next < n && Has(ArriveAt(next), k)) {
            spelledOut = spelledOut && SpelledOut(CharAt(p), r, l);
            p = next;
            r = ReadingThatLeadsOn(n, p, k);
            l = 0;
        } else {
            ++l;  // the next letter of the syllable, which leads on since nothing else here does
        }
        if (r < 0) return false;  // cannot happen: every node taken leads on
        KeepNode(keepPath, p, r, l);
    }
    const int32_t trail = (p * 64 + r * 8 + l) | (spelledOut ? kSpelledBefore : 0);
    spelledOut = spelledOut && SpelledOut(CharAt(p), r, l);
    const bool whole = start == 0 && p == data->nameLen - 1;
    *score = MatchScore{start, p, whole && spelledOut, whole, trail};
    return true;
}

bool Extend(const SearchData* data, MatchScore* score) {
    const int32_t m = gQueryLength;
    const int32_t n = std::min(data->nameLen, kMaxMatchedName);
    if (m < 3 || m > kPinyinMaxSyllableLength * kMaxMatchedName) return false;
    gText = data->pName;
    gCodes = ReadingCodes(data);
    const int32_t code = score->trail & (kSpelledBefore - 1);
    const PathNode at{NodePosition(code), NodeReading(code), NodeLetter(code)};
    const CharReading x = CharAt(at.p);
    // As the walk of Match chooses for the last character.
    PathNode last{};
    if (!LastNode(x, at, gQuery[m - 1], n, &last)) return false;
    bool before = (score->trail & kSpelledBefore) != 0;
    if (last.p != at.p) before = before && SpelledOut(x, at.r, at.l);
    const bool whole = score->start == 0 && last.p == data->nameLen - 1;
    const bool spelled = before && SpelledOut(CharAt(last.p), last.r, last.l);
    *score = MatchScore{score->start, last.p, whole && spelled, whole, (last.p * 64 + last.r * 8 + last.l) | (before ? kSpelledBefore : 0)};
    return true;
}

// Makes the entry's name the one at hand; answers the characters of it that are matched.
static int32_t TakeName(const SearchData* data) {
    gText = data->pName;
    gCodes = ReadingCodes(data);
    return std::min(data->nameLen, kMaxMatchedName);
}

int32_t SecondMatches(const SearchData* data, int32_t from, SecondMatch* out) {
    const int32_t n = TakeName(data);
    int32_t count = 0;
    bool overflow = false;
    // The first path of MatchTwo's order that takes a character is its match: keep the first.
    // What can follow the two gathers over every path, as MatchThree tries them all.
    auto take = [&](char16_t folded, const PathNode* nodes) {
        int32_t i = 0;
        while (i < count && out[i].folded != folded) ++i;
        if (i == count) {
            if (count == kMaxSecondMatches) {
                overflow = true;
                return;
            }
            out[count++] = SecondMatch{folded, ShortPathScore(data, nodes, 2, false), 0};
        }
        out[i].thirds |= FollowingCharacters(nodes[1], n);
    };
    ForEachStart(std::clamp(from, 0, n), n, [&](int32_t s, const CharReading& x, int32_t r) {
        // As LastNode: the next position's last reading that takes the character, else the
        // next letter of this reading.
        const int32_t next = NextPlain(s + 1, n);
        if (next < n) {
            const CharReading y = CharAt(next);
            if (y.count == 0) {
                const PathNode nodes[2] = {{s, r, 0}, {next, 0, 0}};
                take(NameFold(y.ch), nodes);
            }
            for (int32_t r2 = y.count - 1; r2 >= 0; --r2) {
                if (gSyllableLength[y.readings[r2]] == 0) continue;
                const PathNode nodes[2] = {{s, r, 0}, {next, r2, 0}};
                take(gSyllableFolded[y.readings[r2]][0], nodes);
            }
        }
        if (r < x.count && gSyllableLength[x.readings[r]] > 1) {
            const PathNode nodes[2] = {{s, r, 0}, {s, r, 1}};
            take(gSyllableFolded[x.readings[r]][1], nodes);
        }
        return overflow;
    });
    return overflow ? -1 : count;
}

int32_t ThirdMatches(const SearchData* data, int32_t from, ThirdMatch* out) {
    const int32_t n = TakeName(data);
    int32_t count = 0;
    bool overflow = false;
    // As SecondMatches, one node deeper: the first path of MatchThree's order that takes two
    // characters is their match, and what can follow gathers over every path.
    auto take = [&](char16_t second, char16_t third, const PathNode* nodes) {
        int32_t i = 0;
        while (i < count && (out[i].second != second || out[i].third != third)) ++i;
        if (i == count) {
            if (count == kMaxThirdMatches) {
                overflow = true;
                return;
            }
            out[count++] = ThirdMatch{second, third, PackScore(ShortPathScore(data, nodes, 3, false)), 0};
        }
        out[i].fourths |= FollowingCharacters(nodes[2], n);
    };
    ForEachStart(std::clamp(from, 0, n), n, [&](int32_t s, const CharReading& x, int32_t r) {
        const int32_t next = NextPlain(s + 1, n);
        const CharReading y = next < n ? CharAt(next) : CharReading{0, 0, nullptr};
        // Second nodes in MatchThree's order: the next position's readings from the last, then
        // the next letter of this one.
        for (int32_t option = next < n ? std::max(y.count, 1) : 0; option >= 0 && !overflow; --option) {
            const bool atNext = option > 0;
            const CharReading& z = atNext ? y : x;
            PathNode nodes[3] = {{s, r, 0}, {atNext ? next : s, atNext ? option - 1 : r, atNext ? 0 : 1}, {}};
            char16_t second = 0;
            if (atNext && z.count == 0) {
                second = NameFold(z.ch);
            } else if (nodes[1].r < z.count && nodes[1].l < gSyllableLength[z.readings[nodes[1].r]]) {
                second = gSyllableFolded[z.readings[nodes[1].r]][nodes[1].l];
            } else {
                continue;
            }
            // Third nodes in LastNode's order: the next position's readings from the last, then
            // the next letter.
            const int32_t after = NextPlain(nodes[1].p + 1, n);
            if (after < n) {
                const CharReading w = CharAt(after);
                if (w.count == 0) {
                    nodes[2] = PathNode{after, 0, 0};
                    take(second, NameFold(w.ch), nodes);
                }
                for (int32_t r3 = w.count - 1; r3 >= 0; --r3) {
                    if (gSyllableLength[w.readings[r3]] == 0) continue;
                    nodes[2] = PathNode{after, r3, 0};
                    take(second, gSyllableFolded[w.readings[r3]][0], nodes);
                }
            }
            if (nodes[1].r < z.count && nodes[1].l + 1 < gSyllableLength[z.readings[nodes[1].r]]) {
                nodes[2] = PathNode{nodes[1].p, nodes[1].r, nodes[1].l + 1};
                take(second, gSyllableFolded[z.readings[nodes[1].r]][nodes[1].l + 1], nodes);
            }
        }
        return overflow;
    });
    return overflow ? -1 : count;
}

const int32_t* MatchPath(int32_t* length) {
    *length = gPathLength;
    return gPath;
}

void FreeMatchScratch() {
    Release(gQuery, gQueryCapacity);
    gQueryLength = 0;
    Release(gSets, gSetCapacity);
    Release(gWide, gWideCapacity);
    gWideCount = 0;
    Release(gNextPlain, gNextPlainCapacity);
    Release(gArrive, gArriveCapacity);
    Release(gWork, gWorkCapacity);
    Release(gPath, gPathCapacity);
    gPathLength = 0;
}

int64_t MatchScratchBytes() {
    return int64_t{gQueryCapacity} * int64_t{sizeof(QueryChar)} + int64_t{gSetCapacity} * 8 +
           int64_t{gWideCapacity} * int64_t{sizeof(WideChar)} +
           int64_t{gNextPlainCapacity} * 4 + int64_t{gArriveCapacity} * 8 + int64_t{gWorkCapacity} * 8 +
           int64_t{gPathCapacity} * 4;
}

int64_t MatchWork() { return gWorkDone; }

}  // namespace pinyin

}  // namespace orv::guides
