#pragma once
// Matching one name against the query of a search, for the engine's own files.
//
// A match is a path of nodes, one per query character: the first takes letter 0 of a reading
// at some position, each further one the next letter of the same reading or letter 0 of a
// reading at the next position (symbols passed over unless the query character is one). Of
// all such paths the match is the one that a depth-first search finds first: the earliest
// start, then at each step the next position (its last matching reading first) before the
// next letter of the syllable.
//
// The matcher finds that path without trying the others: one pass from the end of the name
// to its start works out, for every position and every number of query characters matched,
// whether the rest of the query can still be matched from there (sets of query positions as
// bit sets, a machine word per 64 characters), and a walk from the start then takes the first
// choice that leads on. A match costs at most positions x letters of their readings x words of
// work and positions x words of scratch memory, whatever the name and query hold.
//
// Thread-safety: process-wide scratch space; the engine's one thread only.
#include <cstdint>

#include "guides/Namespace.h"
#include "guides/search/SearchTree.h"

namespace orv::guides {

namespace pinyin {

// Where a match's path starts and ends in the name, and its flags.
struct MatchScore {
    int32_t start;
    int32_t end;
    bool full;   // whole, and every Chinese character on the path spelled to its last letter
    bool whole;  // from the first character of the name to its last
    // The path's last node code, and kSpelledBefore when every position before the last
    // node's was spelled out: what Extend needs to go on from the match.
    int32_t trail = 0;
};
constexpr int32_t kSpelledBefore = 1 << 16;

// A match's score in 32 bits, for the many that searches keep: start and end (under
// kMaxMatchedName), the flags, and of the trail what its position (the end) does not say.
using PackedScore = uint32_t;
static_assert(kMaxMatchedName <= 1024, "positions must fit 10 bits");
inline PackedScore PackScore(const MatchScore& score) {
    return static_cast<uint32_t>(score.start) | static_cast<uint32_t>(score.end) << 10 | uint32_t{score.full} << 20 |
           uint32_t{score.whole} << 21 | static_cast<uint32_t>(score.trail & 63) << 22 |
           uint32_t{(score.trail & kSpelledBefore) != 0} << 28;
}
inline MatchScore UnpackScore(PackedScore packed) {
    const auto end = static_cast<int32_t>((packed >> 10) & 1023);
    const int32_t trail = (end * 64 + static_cast<int32_t>((packed >> 22) & 63)) | ((packed >> 28) & 1 ? kSpelledBefore : 0);
    return MatchScore{static_cast<int32_t>(packed & 1023), end, ((packed >> 20) & 1) != 0, ((packed >> 21) & 1) != 0, trail};
}

// Reads a query (spaces removed) for the matches that follow, under this remap (or none).
void PrepareQuery(const char16_t* remap, const SearchData* query);

// Matches the prepared query (at least one character) against the first kMaxMatchedName
// characters of the entry's name. With keepPath, the path of a match is kept for MatchPath.
// A caller that knows no match starts before position `from` says so: the query then narrows
// one that matched from there, since a longer query can only start at the same place or later.
bool Match(const SearchData* data, MatchScore* score, bool keepPath, int32_t from = 0);

// For a prepared query of three characters or more, and the match (score, trail included) of
// the same query without its last character: when that path goes on with the last character,
// the score becomes the query's match (the one Match finds) and the answer is true. False
// leaves the score as it was: Match from its start decides.
bool Extend(const SearchData* data, MatchScore* score);

// The match of a two-character query, for one second character (its folded value), and the
// characters that can follow the two in any match of the name (bits of folded value & 63): a
// third letter or digit whose bit is not set cannot match.
struct SecondMatch {
    char16_t folded;
    MatchScore score;
    uint64_t thirds;
};
constexpr int32_t kMaxSecondMatches = 64;

// For a prepared query of one character: for every character that can follow it, the match
// that Match would make of the two from `from` (second characters that are neither wide nor
// symbols) with its third characters, written to out in no particular order. Answers their
// number, or -1 when more than kMaxSecondMatches differ (Match then decides).
int32_t SecondMatches(const SearchData* data, int32_t from, SecondMatch* out);

// The match of a three-character query, for one second and third character (folded values),
// and the characters that can follow the three in any match of the name (bits of folded value
// & 63).
struct ThirdMatch {
    char16_t second;
    char16_t third;
    PackedScore score;
    uint64_t fourths;
};
constexpr int32_t kMaxThirdMatches = 256;

// For a prepared query of one character: for every two characters that can follow it (letters
// or digits of the name), the match that Match would make of the three from `from`, written to
// out in no particular order. Answers their number, or -1 when more than kMaxThirdMatches
// differ (Match then decides).
int32_t ThirdMatches(const SearchData* data, int32_t from, ThirdMatch* out);

// The node codes (position x 64 + reading x 8 + letter) of the path of the last match made
// with keepPath, first node first.
const int32_t* MatchPath(int32_t* length);

inline int32_t NodePosition(int32_t code) { return code >> 6; }
inline int32_t NodeReading(int32_t code) { return (code >> 3) & 7; }
inline int32_t NodeLetter(int32_t code) { return code & 7; }

// Releases the scratch space of matches.
void FreeMatchScratch();
// Bytes of scratch space held, and machine words that matches have worked through since the
// process began (positions x words of each match).
int64_t MatchScratchBytes();
int64_t MatchWork();

}  // namespace pinyin

}  // namespace orv::guides
