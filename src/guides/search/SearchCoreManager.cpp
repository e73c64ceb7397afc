/*
 * Carries calls between the app's UTF-8 strings and vectors and the match engine, which takes
 * zero-terminated UTF-16 and its own Array type. Entries go into one SearchTree per manager; a
 * search turns the query and the optional id list into engine form, runs, and copies the hit
 * arrays into the caller's vectors. GetPinYin and GetPhoneNum then ask about the match of the last
 * search, so they belong after it. The remap set by one search stays in force for later
 * SearchDefault calls. Only the readings are shared between managers, counted by gReadingsUsers.
 */
#include "guides/search/SearchCoreManager.h"

#include <algorithm>

#include "guides/search/PinyinTables.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"

namespace orv::guides {

namespace {

// Managers alive. The polyphone readings are process-wide: a manager that went away must not
// take them from the ones still searching, so only the last one unloads them.
int gReadingsUsers = 0;


// UTF-16 units of a UTF-8 text. A byte that is not part of valid UTF-8 is one U+FFFD: an
// overlong form such as "C0 80" must not turn into a U+0000 that cuts the text short.
void ToUtf16(const std::string& text, std::u16string& out) {
    // appendUtf16 adds to what is there, so a reused buffer such as query_ has to be emptied
    // first.
    out.clear();
    orv::appendUtf16(text, out);
}

std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    ToUtf16(text, out);
    return out;
}

std::string ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one is a single character: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The extra increment skips the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner, including a high one at the very end, has no UTF-8
            // form. U+FFFD replaces it one for one, so positions counted in UTF-16 units still
            // hold after a round trip.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string ToUtf8(const std::u16string& text) {
    // Measures up to the first zero, not size(): GetPinYin and GetPhoneNum pass zero-filled
    // buffers that may be longer than the text written into them.
    return ToUtf8(text.c_str(), std::char_traits<char16_t>::length(text.c_str()));
}

// A temporary engine array, reset when it goes.
struct ScopedArray {
    Array array;
    ScopedArray() { InitArray(&array); }
    ~ScopedArray() { array.Reset(&array); }
    ScopedArray(const ScopedArray&) = delete;
    ScopedArray& operator=(const ScopedArray&) = delete;
};

}  // namespace

// The instance is leaked on purpose of lifetime: its destructor never runs, so once share() has
// been called gReadingsUsers stays above zero and the readings remain loaded.
SearchCoreManager& SearchCoreManager::share() {
    static SearchCoreManager* instance = new SearchCoreManager();
    return *instance;
}

// separateWord is the single character "/" (47 in ASCII). joinedPhones writes it and
// ChangeToOranagePhones looks for it, so both must keep using this one value.
SearchCoreManager::SearchCoreManager() : separateWord(1, static_cast<char>(47)) {
    InitArray(&candidates_);
    InitArray(&nameHits_);
    InitArray(&phoneHits_);
    SearchTreeInit(&iSearchTree);
    LoadPinyinTable(orv::Bundle::mainBundle().pathForResource("multipy_unicode", "dat").c_str());
    ++gReadingsUsers;
}

SearchCoreManager::~SearchCoreManager() {
    if (--gReadingsUsers == 0) UnloadPinyinTable();
    SearchTreeFree(&iSearchTree);
    candidates_.Reset(&candidates_);
    nameHits_.Reset(&nameHits_);
    phoneHits_.Reset(&phoneHits_);
}

void SearchCoreManager::SetMatchFunction(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    // hasMatchFunction tells "never set" from "set to the empty text". Without it, a first call
    // with "" would look like a repeat and never reach the engine.
    if (hasMatchFunction && matchFunction == text) return;
    matchFunction = text;
    hasMatchFunction = true;
    if (text.empty()) {
        SearchTreeSetMatchFunc(&iSearchTree, nullptr);
        return;
    }
    std::u16string units;
    string_u2char(text, units);
    SearchTreeSetMatchFunc(&iSearchTree, units.c_str());
}

void SearchCoreManager::string_u2char(const std::string& text, std::u16string& buffer) const {
    ORV_DCHECK_MAIN_THREAD();
    ToUtf16(text, buffer);
}

void SearchCoreManager::ArrayToNSArray(Array* array, std::vector<int32_t>& out) const {
    ORV_DCHECK_MAIN_THREAD();
    out.clear();
    // The output is emptied before this test, so no array gives an empty result and not a stale
    // one.
    if (!array) return;
    out.reserve(array->size);
    for (int32_t i = 0; i < array->size; ++i) out.push_back(static_cast<int32_t>(ArrayValueAt(array, i)));
}

// {"123", "4567"} becomes "123/4567/". The separator keeps the digits of neighbouring phones from
// running together and marks where each one ends. No list and an empty list both give an empty
// text.
std::u16string SearchCoreManager::joinedPhones(const std::vector<std::string>* phones) const {
    std::string joined;
    if (phones) {
        for (const std::string& phone : *phones) joined += phone + separateWord;
    }
    return ToUtf16(joined);
}

void SearchCoreManager::AddContact(int32_t contactId, const std::string& name,
                                   const std::vector<std::string>* phones) {
    ORV_DCHECK_MAIN_THREAD();
    std::u16string units;
    string_u2char(name, units);
    const std::u16string joined = joinedPhones(phones);
    SearchTreeAdd(&iSearchTree, contactId, units.c_str(), joined.empty() ? nullptr : joined.c_str());
}

void SearchCoreManager::ReplaceContact(int32_t contactId, const std::string& name,
                                       const std::vector<std::string>* phones) {
    ORV_DCHECK_MAIN_THREAD();
    // The old entry has to go first, because adding an id that is already present changes nothing.
    DeleteContact(contactId);
    AddContact(contactId, name, phones);
}

void SearchCoreManager::DeleteContact(int32_t contactId) {
    ORV_DCHECK_MAIN_THREAD();
    SearchTreeDelete(&iSearchTree, contactId);
}

// Converts the query, prepares the candidates, runs the engine and copies the hits out. No
// searchArray means every entry; an empty one is still passed on as an empty candidate array, so
// the two cases stay distinct.
void SearchCoreManager::SearchDefault(const std::string& searchText, const std::vector<int32_t>* searchArray,
                                      std::vector<int32_t>& nameMatch, std::vector<int32_t>* phoneMatch) {
    ORV_DCHECK_MAIN_THREAD();
    // The engine arrays and the query buffer live as long as the manager: typing into the
    // search field allocates nothing once they have grown to the results.
    string_u2char(searchText, query_);

    // The engine takes candidates as entries in its own order: ascending id, each once.
    ArrayEmpty(&candidates_);
    if (searchArray) {
        candidateEntries_.clear();
        for (int32_t id : *searchArray) {
            if (SearchData* data = SearchTreeFindData(&iSearchTree, id)) candidateEntries_.push_back(data);
        }
        // With entries for 3 and 7 but not 9, the ids {7, 3, 7, 9} leave 7, 3, 7 after the lookup,
        // 3, 7, 7 after the sort and 3, 7 after unique. The sort is by id, not address, and puts
        // repeats side by side, which unique needs.
        std::sort(candidateEntries_.begin(), candidateEntries_.end(),
                  [](const SearchData* a, const SearchData* b) { return a->id < b->id; });
        candidateEntries_.erase(std::unique(candidateEntries_.begin(), candidateEntries_.end()), candidateEntries_.end());
        for (SearchData* data : candidateEntries_) candidates_.Append(&candidates_, reinterpret_cast<intptr_t>(data));
    }

    // The caller's id list has been read completely by now, so clearing the results here does no
    // harm even when nameMatch is the same vector as searchArray.
    nameMatch.clear();
    if (phoneMatch) phoneMatch->clear();
    ArrayEmpty(&nameHits_);
    ArrayEmpty(&phoneHits_);
    SearchTreeSearch(&iSearchTree, query_.c_str(), searchArray ? &candidates_ : nullptr, &nameHits_,
                     phoneMatch ? &phoneHits_ : nullptr);
    ArrayToNSArray(&nameHits_, nameMatch);
    if (phoneMatch) ArrayToNSArray(&phoneHits_, *phoneMatch);
}

void SearchCoreManager::Search(const std::string& searchText, const std::vector<int32_t>* searchArray,
                               std::vector<int32_t>& nameMatch, std::vector<int32_t>* phoneMatch) {
    ORV_DCHECK_MAIN_THREAD();
    // Clears the remap for good, not just for this search: a later SearchDefault runs without one
    // too.
    SetMatchFunction("");
    SearchDefault(searchText, searchArray, nameMatch, phoneMatch);
}

void SearchCoreManager::SearchWithFunc(const std::string& matchFunc, const std::string& searchText,
                                       const std::vector<int32_t>* searchArray, std::vector<int32_t>& nameMatch,
                                       std::vector<int32_t>* phoneMatch) {
    ORV_DCHECK_MAIN_THREAD();
    SetMatchFunction(matchFunc);
    SearchDefault(searchText, searchArray, nameMatch, phoneMatch);
}

bool SearchCoreManager::GetPinYin(int32_t contactId, std::string& pinYin, std::vector<int32_t>& matchPos) {
    ORV_DCHECK_MAIN_THREAD();
    pinYin.clear();
    // Sized to the entry: every character spells at most one syllable.
    const SearchData* data = SearchTreeFindData(&iSearchTree, contactId);
    // Room for the longest spelling of each stored character plus the terminator; an unknown id
    // gets just the terminator. The zero fill matters, since ToUtf8 stops at the first zero.
    const int32_t size = data ? data->nameLen * kPinyinMaxSyllableLength + 1 : 1;
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    ScopedArray positions;
    const int32_t found = SearchTreeGetPinYin(&iSearchTree, contactId, buffer.data(), size, &positions.array);
    pinYin += ToUtf8(buffer);
    // Appended by hand because ArrayToNSArray would clear the positions that the caller already
    // holds.
    for (int32_t i = 0; i < positions.array.size; ++i) {
        matchPos.push_back(static_cast<int32_t>(positions.array.GetValue(&positions.array, i)));
    }
    return found != 0;
}

// Widens the matched range to the separators around it. In "123/4567/" with positions {5, 6},
// begin moves back to 4 and end forward to 8, which gives "4567" and the relative positions {1,
// 2}.
void SearchCoreManager::ChangeToOranagePhones(const std::string& phones, const std::vector<int32_t>& matchPos,
                                              std::vector<std::string>& phoneArray,
                                              std::vector<std::vector<int32_t>>& matchPosArray) const {
    ORV_DCHECK_MAIN_THREAD();
    // Nothing matched adds nothing, and front() and back() below need at least one element.
    if (matchPos.empty()) return;
    const std::u16string text = ToUtf16(phones);
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t first = matchPos.front();
    const int32_t last = matchPos.back();
    // Only the first and last positions are checked, so matchPos must be ascending for the ones
    // between to lie in range.
    if (first < 0 || last >= length || first > last) return;
    const char16_t separator = static_cast<char16_t>(separateWord[0]);
    int32_t begin = first;
    while (begin > 0 && text[begin - 1] != separator) --begin;
    int32_t end = last + 1;
    while (end < length && text[end] != separator) ++end;
    phoneArray.push_back(ToUtf8(text.c_str() + begin, static_cast<size_t>(end - begin)));
    std::vector<int32_t> relative;
    relative.reserve(matchPos.size());
    for (int32_t position : matchPos) relative.push_back(position - begin);
    // Both output lists grow together: the positions at index i belong to the phone at index i.
    matchPosArray.push_back(std::move(relative));
}

bool SearchCoreManager::GetPhoneNum(int32_t contactId, std::vector<std::string>& phone,
                                    std::vector<std::vector<int32_t>>& matchPos) {
    ORV_DCHECK_MAIN_THREAD();
    phone.clear();
    matchPos.clear();
    const SearchData* data = SearchTreeFindData(&iSearchTree, contactId);
    // An entry without phones has a null pPhone and counts as length zero; the added unit holds
    // the terminator.
    const size_t size = (data && data->pPhone ? std::char_traits<char16_t>::length(data->pPhone) : 0) + 1;
    std::u16string buffer(size, u'\0');
    ScopedArray positions;
    const int32_t found = SearchTreeGetPhoneNum(&iSearchTree, contactId, buffer.data(), static_cast<int32_t>(size),
                                                &positions.array);
    std::vector<int32_t> matched;
    ArrayToNSArray(&positions.array, matched);
    // The positions refer to the joined text, so this step cuts out the one phone and rebases
    // them. With no match positions both lists stay empty, whatever the return value.
    ChangeToOranagePhones(ToUtf8(buffer), matched, phone, matchPos);
    return found != 0;
}

void SearchCoreManager::PrepareSearch() {
    ORV_DCHECK_MAIN_THREAD();
    SearchTreeRank(&iSearchTree);
}

void SearchCoreManager::Reset() {
    ORV_DCHECK_MAIN_THREAD();
    matchFunction.clear();
    // The next SetMatchFunction must reach the new tree even if its text equals the old one; the
    // shortcut for equal texts would otherwise skip it.
    hasMatchFunction = false;
    // candidates_ and candidateEntries_ may still hold pointers to entries released here.
    // SearchDefault empties each before using it, and nothing else may read them between searches.
    SearchTreeFree(&iSearchTree);
    SearchTreeInit(&iSearchTree);
}

}  // namespace orv::guides
