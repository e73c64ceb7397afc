/*
 * Holds the process-wide tables behind the match engine: which syllables a character can be read
 * as, how syllables rank alphabetically, and how letters compare under a remap. The readings file
 * is parsed into sorted records, which are then flattened together with the default table into
 * arrays indexed by character. MakeTables has to run before PrepareFold, which relies on the
 * syllable lengths. All of this is unlocked state, and CheckThread ties it to one thread.
 */
#include "guides/search/SearchReadings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "guides/search/Array.h"

namespace orv::guides {

namespace pinyin {

// ---------------------------------------------------------------------------------------------
// The owning thread. The engine's process-wide state has no locks; a second thread would
// corrupt it silently, so we stop at the door instead.

namespace {
// A default-constructed id belongs to no running thread and means that nobody has claimed the
// engine yet.
std::atomic<std::thread::id> gOwnerThread{};
}  // namespace

// The first caller becomes the owner for the rest of the process; nothing here gives ownership
// back. Relaxed order is enough because only the id itself is compared.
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

uint16_t gCharReadings[kPinyinDefaultCount];
// One block owned by IndexReadings, which frees and rebuilds it, so a pointer into it does not
// outlive a load or a clear.
ReadingList* gSharedReadings = nullptr;
int32_t gSyllableLength[kPinyinSyllableCount];
uint16_t gSyllableRank[kPinyinSyllableCount];
// Slot i holds i, so a pointer to it serves as a reading list of length one.
int16_t gSingleReading[kPinyinSyllableCount];

namespace {

constexpr int32_t kMaxSyllableIndex = kPinyinSyllableCount - 1;

struct ReadingRecord {
    uint16_t code;
    int32_t count;
    int32_t readings[kMaxReadings];
};

// The polyphone table: ReadingRecord references ascending by code point.
Array gPolyphones{};
bool gTablesMade = false;

// Remakes gCharReadings from the default table and the polyphone table.
void IndexReadings() {
    // Runs in two passes: the first counts the records in the default table's range to size the
    // block, the second fills it. The count is an upper bound, as the second pass also skips
    // characters without a default reading.
    std::free(gSharedReadings);
    gSharedReadings = nullptr;
    int32_t shared = 0;
    for (int32_t i = 0; i < gPolyphones.size; ++i) {
        const auto* record = reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, i));
        shared += record->code >= kPinyinDefaultFirst && record->code < kPinyinDefaultFirst + kPinyinDefaultCount;
    }
    if (shared > 0) gSharedReadings = Allocate<ReadingList>(shared);
    // Rewriting every slot from the defaults also drops indexes into the block freed above.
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
        // kSharedBase + n refers to list n of gSharedReadings, so the third list filled is stored
        // as kSharedBase + 2.
        gCharReadings[index] = static_cast<uint16_t>(kSharedBase + shared);
        ++shared;
    }
}

// Inserts a new record at its sorted place; none when the code point is already listed or the
// table is full.
ReadingRecord* AddPolyphone(uint16_t code) {
    // The static array starts zeroed; a null Insert shows that InitArray has not run on it yet.
    if (!gPolyphones.Insert) InitArray(&gPolyphones);
    // Finds the first record whose code is not below the new one. With 4E00 and 4E50 listed, 4E10
    // moves hi to 1, then lo to 1, and goes between them.
    int32_t lo = 0;
    int32_t hi = gPolyphones.size;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, mid))->code < code) lo = mid + 1;
        else hi = mid;
    }
    if (lo < gPolyphones.size &&
        reinterpret_cast<const ReadingRecord*>(ArrayValueAt(&gPolyphones, lo))->code == code) {
        // The first listing of a character wins: the parser gets no record and therefore ignores
        // the readings that follow the repeat.
        return nullptr;
    }
    // Tested before the allocation, so a full table leaves no record without an owner.
    if (gPolyphones.size >= kArrayMaxSize) return nullptr;
    auto* record = Allocate<ReadingRecord>(1);
    record->code = code;
    record->count = 0;
    gPolyphones.Insert(&gPolyphones, reinterpret_cast<intptr_t>(record), lo);
    return record;
}

}  // namespace

void MakeTables() {
    if (gTablesMade) return;
    int32_t order[kPinyinSyllableCount];
    for (int32_t i = 0; i < kPinyinSyllableCount; ++i) {
        order[i] = i;
        gSingleReading[i] = static_cast<int16_t>(i);
        gSyllableLength[i] = static_cast<int32_t>(std::strlen(kPinyinSyllables[i]));
    }
    // Sorts indexes, not the syllables, whose positions are fixed. The loop below inverts the
    // result: "" gets rank 0 and "a" rank 1, while "qiao", listed among the "ji" syllables, ranks
    // right after "qiang".
    std::sort(order, order + kPinyinSyllableCount, [](int32_t a, int32_t b) {
        return std::strcmp(kPinyinSyllables[a], kPinyinSyllables[b]) < 0;
    });
    for (int32_t rank = 0; rank < kPinyinSyllableCount; ++rank) {
        gSyllableRank[order[rank]] = static_cast<uint16_t>(rank);
    }
    gTablesMade = true;
    IndexReadings();
}

// A missing file leaves the tables untouched. Records from earlier loads stay and take precedence
// over new ones. Entries made before keep their old reading codes until ReorderEntries runs.
void LoadPolyphones(const char* path) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return;

    // Tokens are runs of "0"-"9" and "A"-"Z"; a token worth more than 0x1000 read in base 16
    // starts a character, a decimal token after it adds a reading.
    uint32_t hexValue = 0;
    uint32_t decimalValue = 0;
    bool lastWasDigit = false;
    ReadingRecord* current = nullptr;
    auto separator = [&] {
        // Each token is read in both bases at once, and its end decides. "4E50" is 0x4E50, above
        // 0x1000, so it starts a character; "185" is only 0x185, so its decimal value 185 becomes
        // a reading.
        if (hexValue > 0x1000) {
            current = AddPolyphone(static_cast<uint16_t>(hexValue & 0xFFFF));
        } else if (lastWasDigit && current) {
            // The engine indexes the syllable table and a five-slot array with these values:
            // a malformed file may not push it past either.
            if (current->count < kMaxReadings && decimalValue <= static_cast<uint32_t>(kMaxSyllableIndex)) {
                current->readings[current->count++] = static_cast<int32_t>(decimalValue);
            }
        }
        // With both values back at zero, a run of separators such as a line break does nothing.
        hexValue = decimalValue = 0;
        lastWasDigit = false;
    };
    // The token state lives outside the loop, so a token split across two pieces is still read as
    // one.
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
    // Ends the last token when the file does not finish with a separator.
    separator();
    std::fclose(file);
    IndexReadings();
}

void ClearPolyphones() {
    if (!gPolyphones.Reset) return;
    // The array holds the records only as integers, so each must be freed before Reset drops the
    // references.
    for (int32_t i = 0; i < gPolyphones.size; ++i) {
        std::free(reinterpret_cast<ReadingRecord*>(ArrayValueAt(&gPolyphones, i)));
    }
    gPolyphones.Reset(&gPolyphones);
    IndexReadings();
}

// ---------------------------------------------------------------------------------------------
// Comparison tables.

char16_t gFold[256];
// Stays 0 until the first PrepareFold; entries use 0 to say that their pairs were never made.
uint32_t gFoldVersion = 0;
// Only the first gSyllableLength[s] units of a row are filled; there is no terminator to look for.
char16_t gSyllableFolded[kPinyinSyllableCount][kPinyinMaxSyllableLength];

namespace {
bool gFoldReady = false;
bool gFoldHasRemap = false;
char16_t gFoldRemap[26];
}  // namespace

void PrepareFold(const char16_t* remap) {
    const bool hasRemap = remap != nullptr;
    // Compares the remap's contents, not its address, so a caller may reuse one buffer for
    // different remaps. A remap that is given must have 26 readable units.
    if (gFoldReady && hasRemap == gFoldHasRemap && (!hasRemap || std::memcmp(gFoldRemap, remap, sizeof gFoldRemap) == 0)) {
        return;
    }
    for (int32_t c = 0; c < 256; ++c) gFold[c] = Fold(remap, static_cast<char16_t>(c));
    for (int32_t s = 0; s < kPinyinSyllableCount; ++s) {
        for (int32_t l = 0; l < gSyllableLength[s]; ++l) {
            gSyllableFolded[s][l] = gFold[static_cast<unsigned char>(kPinyinSyllables[s][l])];
        }
    }
    gFoldHasRemap = hasRemap;
    if (hasRemap) std::memcpy(gFoldRemap, remap, sizeof gFoldRemap);
    gFoldReady = true;
    // A new version marks the pairs kept in entries as outdated. On wrapping past the largest
    // value it skips 0, which is reserved for "none".
    if (++gFoldVersion == 0) gFoldVersion = 1;
}

}  // namespace pinyin

}  // namespace orv::guides
