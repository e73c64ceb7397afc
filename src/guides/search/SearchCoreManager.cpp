#include "guides/search/SearchCoreManager.h"

#include <algorithm>

#include "guides/search/PinyinTables.h"
#include "platform/foundation/Bundle.h"

namespace {

// Managers alive. The polyphone readings are process-wide: a manager that went away must not
// take them from the ones still searching, so only the last one unloads them.
int gReadingsUsers = 0;


std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t c = 0xFFFD;
        size_t extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        }
        ++i;
        bool valid = b < 0x80 || extra > 0;
        for (size_t k = 0; valid && k < extra; ++k, ++i) {
            if (i >= n || (s[i] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (s[i] & 0x3F);
        }
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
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

SearchCoreManager& SearchCoreManager::share() {
    static SearchCoreManager* instance = new SearchCoreManager();
    return *instance;
}

SearchCoreManager::SearchCoreManager() : separateWord(1, static_cast<char>(47)) {
    SearchTreeInit(&iSearchTree);
    LoadPinyinTable(orv::Bundle::mainBundle().pathForResource("multipy_unicode", "dat").c_str());
    ++gReadingsUsers;
}

SearchCoreManager::~SearchCoreManager() {
    if (--gReadingsUsers == 0) UnloadPinyinTable();
    SearchTreeFree(&iSearchTree);
}

void SearchCoreManager::SetMatchFunction(const std::string& text) {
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
    buffer = ToUtf16(text);
}

void SearchCoreManager::ArrayToNSArray(Array* array, std::vector<int32_t>& out) const {
    out.clear();
    if (!array) return;
    out.reserve(array->size);
    for (int32_t i = 0; i < array->size; ++i) out.push_back(static_cast<int32_t>(array->GetValue(array, i)));
}

std::u16string SearchCoreManager::joinedPhones(const std::vector<std::string>* phones) const {
    std::string joined;
    if (phones) {
        for (const std::string& phone : *phones) joined += phone + separateWord;
    }
    return ToUtf16(joined);
}

void SearchCoreManager::AddContact(int32_t contactId, const std::string& name,
                                   const std::vector<std::string>* phones) {
    std::u16string units;
    string_u2char(name, units);
    const std::u16string joined = joinedPhones(phones);
    SearchTreeAdd(&iSearchTree, contactId, units.c_str(), joined.empty() ? nullptr : joined.c_str());
}

void SearchCoreManager::ReplaceContact(int32_t contactId, const std::string& name,
                                       const std::vector<std::string>* phones) {
    DeleteContact(contactId);
    AddContact(contactId, name, phones);
}

void SearchCoreManager::DeleteContact(int32_t contactId) { SearchTreeDelete(&iSearchTree, contactId); }

void SearchCoreManager::SearchDefault(const std::string& searchText, const std::vector<int32_t>* searchArray,
                                      std::vector<int32_t>& nameMatch, std::vector<int32_t>* phoneMatch) {
    std::u16string query;
    string_u2char(searchText, query);

    // The engine takes candidates as entries in its own order: ascending id, each once.
    ScopedArray candidates;
    if (searchArray) {
        std::vector<SearchData*> entries;
        entries.reserve(searchArray->size());
        for (int32_t id : *searchArray) {
            if (SearchData* data = SearchTreeFindData(&iSearchTree, id)) entries.push_back(data);
        }
        std::sort(entries.begin(), entries.end(), [](const SearchData* a, const SearchData* b) { return a->id < b->id; });
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        for (SearchData* data : entries) candidates.array.Append(&candidates.array, reinterpret_cast<intptr_t>(data));
    }

    nameMatch.clear();
    if (phoneMatch) phoneMatch->clear();
    ScopedArray names;
    ScopedArray phones;
    SearchTreeSearch(&iSearchTree, query.c_str(), searchArray ? &candidates.array : nullptr, &names.array,
                     phoneMatch ? &phones.array : nullptr);
    ArrayToNSArray(&names.array, nameMatch);
    if (phoneMatch) ArrayToNSArray(&phones.array, *phoneMatch);
}

void SearchCoreManager::Search(const std::string& searchText, const std::vector<int32_t>* searchArray,
                               std::vector<int32_t>& nameMatch, std::vector<int32_t>* phoneMatch) {
    SetMatchFunction("");
    SearchDefault(searchText, searchArray, nameMatch, phoneMatch);
}

void SearchCoreManager::SearchWithFunc(const std::string& matchFunc, const std::string& searchText,
                                       const std::vector<int32_t>* searchArray, std::vector<int32_t>& nameMatch,
                                       std::vector<int32_t>* phoneMatch) {
    SetMatchFunction(matchFunc);
    SearchDefault(searchText, searchArray, nameMatch, phoneMatch);
}

bool SearchCoreManager::GetPinYin(int32_t contactId, std::string& pinYin, std::vector<int32_t>& matchPos) {
    pinYin.clear();
    // Sized to the entry: every character spells at most one syllable.
    const SearchData* data = SearchTreeFindData(&iSearchTree, contactId);
    const int32_t size = data ? data->nameLen * kPinyinMaxSyllableLength + 1 : 1;
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    ScopedArray positions;
    const int32_t found = SearchTreeGetPinYin(&iSearchTree, contactId, buffer.data(), size, &positions.array);
    pinYin += ToUtf8(buffer);
    for (int32_t i = 0; i < positions.array.size; ++i) {
        matchPos.push_back(static_cast<int32_t>(positions.array.GetValue(&positions.array, i)));
    }
    return found != 0;
}

void SearchCoreManager::ChangeToOranagePhones(const std::string& phones, const std::vector<int32_t>& matchPos,
                                              std::vector<std::string>& phoneArray,
                                              std::vector<std::vector<int32_t>>& matchPosArray) const {
    if (matchPos.empty()) return;
    const std::u16string text = ToUtf16(phones);
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t first = matchPos.front();
    const int32_t last = matchPos.back();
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
    matchPosArray.push_back(std::move(relative));
}

bool SearchCoreManager::GetPhoneNum(int32_t contactId, std::vector<std::string>& phone,
                                    std::vector<std::vector<int32_t>>& matchPos) {
    phone.clear();
    matchPos.clear();
    const SearchData* data = SearchTreeFindData(&iSearchTree, contactId);
    const size_t size = (data && data->pPhone ? std::char_traits<char16_t>::length(data->pPhone) : 0) + 1;
    std::u16string buffer(size, u'\0');
    ScopedArray positions;
    const int32_t found = SearchTreeGetPhoneNum(&iSearchTree, contactId, buffer.data(), static_cast<int32_t>(size),
                                                &positions.array);
    std::vector<int32_t> matched;
    ArrayToNSArray(&positions.array, matched);
    ChangeToOranagePhones(ToUtf8(buffer), matched, phone, matchPos);
    return found != 0;
}

void SearchCoreManager::Reset() {
    matchFunction.clear();
    hasMatchFunction = false;
    SearchTreeFree(&iSearchTree);
    SearchTreeInit(&iSearchTree);
}
