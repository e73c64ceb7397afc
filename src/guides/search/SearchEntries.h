#pragma once
// The match engine's entries as it keeps them, for the engine's own files: each SearchData in
// one block with its texts and what a search needs of it, and the order of all entries by
// sort key, so that a search ranks its hits by a number instead of comparing names.
//
// Thread-safety: process-wide and unlocked, like the engine; its one thread only.
#include <cstdint>

#include "guides/Namespace.h"
#include "guides/search/SearchTree.h"

namespace orv::guides {

namespace pinyin {

struct Entry {
    SearchData data;      // first: an entry's SearchData is the entry
    int32_t phoneLength;  // units of data.pPhone before its terminator
    int32_t room;         // units the block holds after the record: texts, then reading codes
    uint32_t rank;        // slot in the order of entries, after RankEntries its place by key
    int32_t ordered;      // 1 while the entry is in that order
    uint32_t pairsFold;   // the gFoldVersion that `pairs` was made for (0: none)
    uint64_t pairs;       // what the name can match of two query characters in a row (matcher)
    uint64_t phoneUnits;  // bit (u & 63) for every unit u of the phone text: what it may hold
};

inline Entry* EntryOf(const SearchData* data) {
    return reinterpret_cast<Entry*>(const_cast<SearchData*>(data));
}

// The ReadingCode of each character of the name, kept up to date with the readings.
inline const uint16_t* ReadingCodes(const SearchData* data) {
    const Entry* entry = EntryOf(data);
    const auto* text = reinterpret_cast<const uint16_t*>(entry + 1);
    return text + data->nameLen + (entry->phoneLength > 0 ? entry->phoneLength + 1 : 0);
}

// A record of the name without spaces and the phone text (an empty one kept as none): made in
// `reuse` when its block has room (reuse is then not freed), else in a new block.
SearchData* MakeData(int32_t id, const char16_t* name, const char16_t* phone, SearchData* reuse = nullptr);
// Frees a record (none: nothing), taking it out of the order of entries first.
void FreeData(SearchData* data);

// The order of the entries of every tree by sort key: for each of the first 127 characters of
// the name, a Chinese character's first reading in alphabetical order and its code point, any
// other character after every Chinese one by its low byte; a name that begins another first;
// equal keys by id. Within one tree this orders any set of entries as their sort keys do.
void OrderEntry(SearchData* data);
// The readings changed and with them the keys and the reading codes of every entry: the
// codes are made again now, the order before its next use.
void ReorderEntries();
// Brings every rank up to date: of two entries, the one with the smaller rank sorts first.
void RankEntries();
// The entries that RankEntries has sorted since the process began.
int64_t RankWork();
// Releases the order itself when no entry is in it.
void FreeOrderIfEmpty();

}  // namespace pinyin

}  // namespace orv::guides
