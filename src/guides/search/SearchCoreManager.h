#pragma once
// The object front end of the pinyin and phone-number match engine: entries go in with an id,
// a name and a list of phone numbers; searches fill lists of the ids found. The screen of
// downloaded guides indexes its guide titles with it and searches them as the user types.
//
// Texts are UTF-8; positions count UTF-16 units of the texts they refer to. Every manager
// shares the process-wide polyphone readings ("multipy_unicode.dat"): the first manager loads
// them and the last one to go unloads them.
//
// Thread-safety: main thread only (the engine below keeps process-wide state without locks
// and stops the program when a second thread calls it).
#include <cstdint>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "guides/search/SearchTree.h"

namespace orv::guides {

class SearchCoreManager {
public:
    // A process-wide instance, made on the first call and never destroyed.
    static SearchCoreManager& share();

    SearchCoreManager();
    ~SearchCoreManager();
    SearchCoreManager(const SearchCoreManager&) = delete;
    SearchCoreManager& operator=(const SearchCoreManager&) = delete;

    // The letter remap of later SearchDefault calls: character k stands for letter "a" + k
    // (26 characters; an empty or shorter text leaves no remap). Equal texts are not passed to
    // the engine again.
    void SetMatchFunction(const std::string& matchFunction);
    // The UTF-16 units of a UTF-8 text; buffer.data() is zero-terminated.
    void string_u2char(const std::string& text, std::u16string& buffer) const;
    // Replaces out with the values of an engine array.
    void ArrayToNSArray(Array* array, std::vector<int32_t>& out) const;

    // phones may be none; they are kept joined, each followed by "/". An id already present
    // changes nothing (ReplaceContact replaces).
    void AddContact(int32_t contactId, const std::string& name, const std::vector<std::string>* phones);
    void ReplaceContact(int32_t contactId, const std::string& name, const std::vector<std::string>* phones);
    void DeleteContact(int32_t contactId);

    // Fills nameMatch with the ids whose names match, best first, and phoneMatch (when given)
    // with the ids found only by their phones, ascending. searchArray (when given) limits the
    // search to those ids; ids without an entry are skipped. Uses the current remap.
    void SearchDefault(const std::string& searchText, const std::vector<int32_t>* searchArray,
                       std::vector<int32_t>& nameMatch, std::vector<int32_t>* phoneMatch);
    // SearchDefault without a remap.
    void Search(const std::string& searchText, const std::vector<int32_t>* searchArray,
                std::vector<int32_t>& nameMatch, std::vector<int32_t>* phoneMatch);
    // SearchDefault with the given remap.
    void SearchWithFunc(const std::string& matchFunction, const std::string& searchText,
                        const std::vector<int32_t>* searchArray, std::vector<int32_t>& nameMatch,
                        std::vector<int32_t>* phoneMatch);

    // Sets pinYin to the entry's name in pinyin ("BeiJing") and appends to matchPos the
    // positions of the letters that the last search matched. false for an unknown id.
    bool GetPinYin(int32_t contactId, std::string& pinYin, std::vector<int32_t>& matchPos);
    // Picks from a joined phone text the one phone that holds the matched positions and adds
    // it to phoneArray, with the positions made relative to it to matchPosArray.
    void ChangeToOranagePhones(const std::string& phones, const std::vector<int32_t>& matchPos,
                               std::vector<std::string>& phoneArray,
                               std::vector<std::vector<int32_t>>& matchPosArray) const;
    // The phone of the entry that holds the last search's match, with its match positions.
    bool GetPhoneNum(int32_t contactId, std::vector<std::string>& phone,
                     std::vector<std::vector<int32_t>>& matchPos);

    // Forgets every entry, the remap and the last query.
    void Reset();
    // Does now what the first search after entries were added would do before it matches
    // (sorting them by name): a caller that fills the manager before the user types calls it.
    void PrepareSearch();

    // The engine instance, for inspection.
    const SearchTree& searchTree() const { return iSearchTree; }

private:
    std::u16string joinedPhones(const std::vector<std::string>* phones) const;

    SearchTree iSearchTree;
    std::string separateWord;
    std::string matchFunction;
    bool hasMatchFunction = false;  // none until the first SetMatchFunction

    // Kept from one search to the next (emptied, never freed before the manager goes).
    std::u16string query_;
    std::vector<SearchData*> candidateEntries_;
    Array candidates_;
    Array nameHits_;
    Array phoneHits_;
};

}  // namespace orv::guides
