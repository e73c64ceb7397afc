#pragma once
// How the match engine reads characters, shared by the engine's own files and nothing else:
// the readings of every character, the comparison of name and query characters under the
// remap in force, and the helpers of its scratch space.
//
// Thread-safety: process-wide and unlocked, like the engine; its one thread only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "guides/Namespace.h"
#include "guides/search/PinyinTables.h"

namespace orv::guides {

namespace pinyin {

// Stops the program when a second thread calls the engine: the first thread that calls it
// owns it for the process.
void CheckThread();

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

// Gives a buffer room for exactly `size` items (at least one); what it held is dropped.
template <typename T>
void Resize(T*& buffer, int32_t& capacity, int32_t size) {
    const int32_t want = size > 0 ? size : 1;
    if (want == capacity) return;
    std::free(buffer);
    buffer = Allocate<T>(static_cast<size_t>(want));
    capacity = want;
}

template <typename T>
void Release(T*& buffer, int32_t& capacity) {
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
}

// Units of a zero-terminated text before its terminator (none: 0).
inline int32_t TextLength(const char16_t* text) {
    int32_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

constexpr int32_t kMaxReadings = 5;

// How each character of U+4E00..U+9FFF reads, packed small enough to stay in cache during a
// search: 0 none, 1..406 one reading (1 + its syllable), kSharedBase + i the readings
// gSharedReadings[i] of a polyphonic character.
struct ReadingList {
    int16_t count;
    int16_t readings[kMaxReadings];
};
constexpr int32_t kSharedBase = 1024;
extern uint16_t gCharReadings[kPinyinDefaultCount];
extern ReadingList* gSharedReadings;
// Syllable lengths, ranks (position in byte order) and the one-reading lists of characters
// that the polyphone table does not hold.
extern int32_t gSyllableLength[kPinyinSyllableCount];
extern uint16_t gSyllableRank[kPinyinSyllableCount];
extern int16_t gSingleReading[kPinyinSyllableCount];

// Makes the syllable tables once per process.
void MakeTables();
// Reads a readings file into the polyphone table (nothing when path is none or unreadable).
void LoadPolyphones(const char* path);
// Empties the polyphone table.
void ClearPolyphones();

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

// A character without readings as the engine reads it: full-width capitals become letters.
inline char16_t PlainChar(char16_t c) {
    return c >= 0xFF00 && (c & 0xFF) >= 0x21 ? static_cast<char16_t>((c & 0xFF) + 0x40) : c;
}

inline bool IsAsciiAlnum(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Neither Chinese nor an ASCII letter or digit: passed over between matched characters.
inline bool IsSymbol(const CharReading& x) { return x.count == 0 && !IsAsciiAlnum(x.ch); }

// How a character reads, in one number that an entry keeps for each character of its name:
// kPlainCode (no readings, not a symbol), kSymbolCode (no readings, a symbol), else as
// gCharReadings has it. Valid until the readings change.
constexpr uint16_t kPlainCode = 0;
constexpr uint16_t kSymbolCode = 0xFFFF;

inline uint16_t ReadingCode(char16_t c) {
    const CharReading x = ReadChar(c);
    if (x.count > 0) return gCharReadings[c - kPinyinDefaultFirst];
    return IsSymbol(x) ? kSymbolCode : kPlainCode;
}

// The character read through its code: ReadChar(c), without the tables.
inline CharReading ReadCoded(char16_t c, uint16_t code) {
    if (code == kPlainCode || code == kSymbolCode) return {PlainChar(c), 0, nullptr};
    if (code >= kSharedBase) {
        const ReadingList& list = gSharedReadings[code - kSharedBase];
        return {c, list.count, list.readings};
    }
    return {c, 1, &gSingleReading[code - 1]};
}

// A character lower-cased and remapped (remap: 26 characters, one per letter; or none).
inline char16_t Fold(const char16_t* remap, char16_t c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + ('a' - 'A'));
    if (remap && c >= 'a' && c <= 'z') c = remap[c - 'a'];
    return c;
}

// The comparison tables of the remap in force: every character below U+0100 and every letter
// of every syllable, lower-cased and remapped.
extern char16_t gFold[256];
extern char16_t gSyllableFolded[kPinyinSyllableCount][kPinyinMaxSyllableLength];
// Makes the tables for this remap; nothing when they are made for it already.
void PrepareFold(const char16_t* remap);
// Counts the times the tables were made (from 1): what depends on them can tell it is stale.
extern uint32_t gFoldVersion;

inline char16_t NameFold(char16_t c) { return c < 256 ? gFold[c] : c; }

// A query character, read once per search.
struct QueryChar {
    char16_t folded;  // compared as typed: lower-cased and remapped below U+0100
    bool wide;        // U+0100 or above
    bool chinese;     // has readings (read as a name character would be)
    bool symbol;      // neither Chinese nor an ASCII letter or digit
};

inline QueryChar ReadQueryChar(char16_t c) {
    const CharReading read = ReadChar(c);
    return QueryChar{c < 256 ? gFold[c] : c, c >= 0x100, read.count > 0, IsSymbol(read)};
}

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

}  // namespace pinyin

}  // namespace orv::guides
