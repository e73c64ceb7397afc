#include "guides/search/SearchEntries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

#include "guides/search/SearchReadings.h"

namespace orv::guides {

namespace pinyin {
namespace {

static_assert(std::is_standard_layout_v<Entry>, "an entry must start with its SearchData");
static_assert(sizeof(Entry) % alignof(char16_t) == 0, "texts follow the record");

// ---------------------------------------------------------------------------------------------
// Sort keys.

constexpr int32_t kKeyCharacters = 127;

// The two key units of one character.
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

inline int32_t KeyLength(const SearchData* data) {
    return data->nameLen == 0 ? 2 : 2 * std::min(data->nameLen, kKeyCharacters);
}

// Whether a sorts before b: by key, then id; entries of different trees that tie on both by
// their address, which keeps the order total.
bool SortsBefore(const SearchData* a, const SearchData* b) {
    const int32_t la = KeyLength(a);
    const int32_t lb = KeyLength(b);
    for (int32_t i = 0, n = std::min(la, lb); i < n; i += 2) {
        // Both units of a character at once: the reading lookup is the cost.
        uint16_t ua[2] = {0xFFFF, 0xFFFF};
        uint16_t ub[2] = {0xFFFF, 0xFFFF};
        if (a->nameLen > 0) KeyUnits(a->pName[i / 2], ua);
        if (b->nameLen > 0) KeyUnits(b->pName[i / 2], ub);
        if (ua[0] != ub[0]) return ua[0] < ub[0];
        if (ua[1] != ub[1]) return ua[1] < ub[1];
    }
    if (la != lb) return la < lb;
    if (a->id != b->id) return a->id < b->id;
    return std::less<const SearchData*>()(a, b);
}

// The order: gOrder[0, gSorted) ascending by SortsBefore, then the entries added since, in
// the order they came; entries taken out leave a hole (none) until the next RankEntries. An
// entry's rank is its slot here, so that taking it out costs nothing whatever the order holds.
Entry** gOrder = nullptr;
int32_t gOrderCount = 0;
int32_t gOrderCapacity = 0;
int32_t gSorted = 0;
int32_t gHoles = 0;
bool gReorder = false;  // the keys changed: everything is sorted again
int64_t gRanked = 0;

// Closes the holes, keeping what was sorted sorted; each entry's rank becomes its new slot.
void CloseHoles() {
    int32_t kept = 0;
    int32_t sortedKept = 0;
    for (int32_t i = 0; i < gOrderCount; ++i) {
        if (!gOrder[i]) continue;
        sortedKept += i < gSorted;
        gOrder[kept] = gOrder[i];
        gOrder[kept]->rank = static_cast<uint32_t>(kept);
        ++kept;
    }
    gOrderCount = kept;
    gSorted = sortedKept;
    gHoles = 0;
}

void Unorder(Entry* entry) {
    if (!entry->ordered) return;
    gOrder[entry->rank] = nullptr;
    ++gHoles;
    entry->ordered = 0;
}

void MakeReadingCodes(Entry* entry) {
    entry->pairsFold = 0;
    auto* codes = const_cast<uint16_t*>(ReadingCodes(&entry->data));
    for (int32_t i = 0; i < entry->data.nameLen; ++i) codes[i] = ReadingCode(entry->data.pName[i]);
}

}  // namespace

SearchData* MakeData(int32_t id, const char16_t* name, const char16_t* phone, SearchData* reuse) {
    const int32_t length = TextLength(name);
    int32_t kept = 0;
    for (int32_t i = 0; i < length; ++i) kept += name[i] != u' ';
    const int32_t phoneLength = TextLength(phone);
    const int32_t room = 2 * kept + (phoneLength > 0 ? phoneLength + 1 : 0);
    Entry* entry = reuse ? EntryOf(reuse) : nullptr;
    if (entry && (entry->room < room || entry->ordered)) {
        FreeData(reuse);
        entry = nullptr;
    }
    if (!entry) {
        entry = static_cast<Entry*>(std::malloc(sizeof(Entry) + static_cast<size_t>(room) * sizeof(char16_t)));
        entry->room = room;
    }
    char16_t* text = reinterpret_cast<char16_t*>(entry + 1);
    SearchData& data = entry->data;
    data.id = id;
    data.nameLen = 0;
    data.pName = kept > 0 ? text : nullptr;
    for (int32_t i = 0; i < length; ++i) {
        if (name[i] != u' ') text[data.nameLen++] = name[i];
    }
    data.pPhone = nullptr;
    entry->phoneLength = phoneLength;
    entry->phoneUnits = 0;
    if (phoneLength > 0) {
        data.pPhone = text + kept;
        std::memcpy(data.pPhone, phone, static_cast<size_t>(phoneLength + 1) * sizeof(char16_t));
        for (int32_t i = 0; i < phoneLength; ++i) entry->phoneUnits |= uint64_t{1} << (phone[i] & 63);
    }
    entry->rank = 0;
    entry->ordered = 0;
    MakeReadingCodes(entry);
    return &data;
}

void FreeData(SearchData* data) {
    if (!data) return;
    Unorder(EntryOf(data));
    std::free(EntryOf(data));
}

void OrderEntry(SearchData* data) {
    Entry* entry = EntryOf(data);
    if (entry->ordered) return;
    // Entries added and taken out again between searches must not grow the order forever.
    if (gHoles > gOrderCount / 2) CloseHoles();
    Reserve(gOrder, gOrderCapacity, gOrderCount + 1);
    entry->rank = static_cast<uint32_t>(gOrderCount);
    gOrder[gOrderCount++] = entry;
    entry->ordered = 1;
}

void ReorderEntries() {
    for (int32_t i = 0; i < gOrderCount; ++i) {
        if (gOrder[i]) MakeReadingCodes(gOrder[i]);
    }
    gReorder = true;
}

void RankEntries() {
    if (gHoles == 0 && gSorted == gOrderCount && !gReorder) return;
    CloseHoles();
    auto before = [](const Entry* a, const Entry* b) { return SortsBefore(&a->data, &b->data); };
    gRanked += gReorder ? gOrderCount : gOrderCount - gSorted;
    if (gReorder) {
        std::sort(gOrder, gOrder + gOrderCount, before);
    } else {
        // The entries added since the last time, sorted, then merged into the rest.
        std::sort(gOrder + gSorted, gOrder + gOrderCount, before);
        std::inplace_merge(gOrder, gOrder + gSorted, gOrder + gOrderCount, before);
    }
    gReorder = false;
    gSorted = gOrderCount;
    for (int32_t i = 0; i < gOrderCount; ++i) gOrder[i]->rank = static_cast<uint32_t>(i);
}

int64_t RankWork() { return gRanked; }

void FreeOrderIfEmpty() {
    if (gOrderCount > gHoles) return;
    Release(gOrder, gOrderCapacity);
    gOrderCount = gSorted = gHoles = 0;
    gReorder = false;
}

}  // namespace pinyin

}  // namespace orv::guides
