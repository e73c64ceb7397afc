#pragma once
// The pinyin and phone-number match engine: finds, among entries of (id, name, phones), those
// whose name a query spells in pinyin (whole syllables, initials or any mix of syllable
// prefixes), in its own Latin letters and digits or in its Chinese characters, and those whose
// phone text holds the query. An optional remap lets keypad digits stand for letters.
//
// Plain records and free functions that take the engine first; texts are zero-terminated
// UTF-16 unless said otherwise. The engine frees the memory it allocates.
//
// Thread-safety: single-threaded by design. The polyphone table, the syllable ranks and the
// scratch space of a match are process-wide and unlocked, so every call, for every tree, must
// come from one thread: the first thread that calls the engine owns it for the process, and a
// call from any other thread stops the program with an assertion.
#include <cstdint>

#include "guides/Namespace.h"
#include "guides/search/Array.h"

namespace orv::guides {

// One entry (also the record of the current query).
struct SearchData {
    int32_t id;         // the caller's id; unique in a tree
    char16_t* pPhone;   // the phone text, zero-terminated; none when the entry has no phones
    int32_t nameLen;    // characters of the name kept (spaces removed)
    char16_t* pName;    // the name without spaces, not terminated; none for an empty name
};

constexpr int32_t kSearchListOther = 36;  // characters other than letters and digits
constexpr int32_t kSearchListAll = 37;    // every entry
constexpr int32_t kSearchListCount = 38;

// Characters of a name (spaces removed) that a query is matched against; later ones are not
// searched. This bounds one match for any name and query: a query of more than 6 characters
// per name character cannot match, and a match goes once over at most kMaxMatchedName
// positions, each a few operations on (query length / 64 + 1) machine words per letter of its
// readings, holding as many words per position as scratch space (under 2 MB).
constexpr int32_t kMaxMatchedName = 1024;

struct SearchTree {
    Array SearchDataArray;                 // SearchData references by ascending id; owns them
    Array iCachedHits[kSearchListCount];   // 0-25 "a"-"z", 26-35 "0"-"9", 36 other, 37 all
    SearchData* iCurSeachData;             // the last query without spaces; none before
    Array iMatchTrace;                     // path codes of the last traced match, last first
    char16_t* iMatchFunc;                  // remap: character k stands for "a" + k; none
};

// Makes the tree usable (its arrays empty, no query, no remap).
void SearchTreeInit(SearchTree* tree);
// Frees everything the tree holds and the process-wide scratch space of matches.
// SearchTreeInit makes the tree usable again.
void SearchTreeFree(SearchTree* tree);

// Reads the readings file of polyphonic characters once per process (until unloaded). The
// table is marked loaded even when the file cannot be opened.
void LoadPinyinTable(const char* path);
// Empties the polyphone table; the next LoadPinyinTable reads the file again.
void UnloadPinyinTable();

// Adds an entry unless one with this id exists. name and phone may be none; an empty phone
// text is kept as none. A tree holds at most 12,544 entries; further ones are not added.
void SearchTreeAdd(SearchTree* tree, int32_t id, const char16_t* name, const char16_t* phone);
// Removes the entry with this id; an unknown id changes nothing.
void SearchTreeDelete(SearchTree* tree, int32_t id);
void SearchTreeReplace(SearchTree* tree, int32_t id, const char16_t* name, const char16_t* phone);
// Sets the remap from a text of 26 characters (one per letter "a"-"z"); an empty, absent or
// shorter text leaves no remap.
void SearchTreeSetMatchFunc(SearchTree* tree, const char16_t* matchFunc);

// Appends to nameHits the ids of the entries whose names match the query, best first, and to
// phoneHits (when given) the ids of the entries found only by their phones, ascending. A given
// candidates array (SearchData references ascending by id without repeats) replaces the
// entries to look at; they must be entries of this tree. Callers pass the result arrays empty.
// Searches keep, process-wide until the entries, the remap or the readings change, the last
// search's hits (a longer query narrows them), the phones that held the last phone text and the
// answers of up to 48 one-character queries with the matches of the two characters that can
// follow in each hit (at most 64 second and 256 second-and-third characters a hit, and 2^20
// of the latter over all answers; about 250 bytes a hit for names of a few Chinese characters;
// SearchTreeGetCost tells the total); SearchTreeFree releases them.
void SearchTreeSearch(SearchTree* tree, const char16_t* query, Array* candidates, Array* nameHits,
                      Array* phoneHits);

// The entry with this id, or none.
SearchData* SearchTreeFindData(const SearchTree* tree, int32_t id);

// Sorts the entries added since the last search into the order of hits now, which the next
// search would do: a tree filled before the user types spares the first keystroke that work.
void SearchTreeRank(SearchTree* tree);

// Writes the entry's name in pinyin (each syllable capitalised, other characters as they are)
// into out, at most outSize units with the terminator (kPinyinMaxSyllableLength x nameLen + 1
// always fit), and appends to positions the indexes of the letters that the last query
// matched. 0 when no entry has the id (positions emptied), else 1.
int32_t SearchTreeGetPinYin(SearchTree* tree, int32_t id, char16_t* out, int32_t outSize,
                            Array* positions);
// Copies the entry's phone text into out (at most outSize units with the terminator) and
// appends the indexes of the characters that the last query matched. 0 for an unknown id.
int32_t SearchTreeGetPhoneNum(SearchTree* tree, int32_t id, char16_t* out, int32_t outSize,
                              Array* positions);

// What matching costs, for tests and benchmarks of the bounds above: the bytes of scratch
// space that matches hold now, the machine words that matches have gone over since the
// process began, the bytes that the kept answers of searches hold now, and the entries sorted
// into the order of hits since the process began.
struct SearchTreeCost {
    int64_t scratchBytes;
    int64_t matchWords;
    int64_t answerBytes;
    int64_t rankedEntries;
};
SearchTreeCost SearchTreeGetCost();

// The packed score of the query's match against the name of data, an entry of the tree
// (start << 24 | end << 16 | full << 8 | whole, start and end capped at 255), or -1; with trace
// set, a match is recorded in iMatchTrace. Wider than 32 bits so that a start from 128 on
// stays a match.
int64_t MatchName(SearchTree* tree, const SearchData* data, const SearchData* query, int32_t trace);

}  // namespace orv::guides
