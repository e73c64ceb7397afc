// Whole searches as the screen makes them, against the answers the engine gave before its
// searches were made faster: a generated table of names (Chinese, polyphones, Latin, digits,
// symbols, phones) typed into one keystroke at a time in every kind of query, with entries
// replaced and removed between queries. Each keystroke's answers (name hits in order, phone
// hits) are compared with the recorded ones, and a difference names the entries lost or gained.
#include "guides/search/SearchCoreManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guides/search/PinyinTables.h"

using namespace orv::guides;

namespace {

constexpr const char* kAnswersKeypad = "22233344455566677778889999";
constexpr int32_t kAnswersNames = 1500;
constexpr int32_t kAnswersQueries = 240;

// UTF-8 of a character of the Basic Multilingual Plane (all that the table holds).
std::string AnswersUtf8(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    const int32_t tail = c < 0x800 ? 1 : 2;
    std::string out(1, static_cast<char>((tail == 1 ? 0xC0 : 0xE0) | (c >> (6 * tail))));
    for (int32_t k = tail - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    return out;
}

const char* AnswersSyllable(char32_t c) {
    if (c < static_cast<char32_t>(kPinyinDefaultFirst) ||
        c >= static_cast<char32_t>(kPinyinDefaultFirst + kPinyinDefaultCount))
        return nullptr;
    const int32_t reading = kPinyinDefaultReadings[c - kPinyinDefaultFirst];
    return reading ? kPinyinSyllables[reading - 1] : nullptr;
}

enum class QueryKind { Letters, Initials, Keypad, Chinese, Phone, Mixed, Limited };

struct Typing {
    QueryKind kind;
    std::vector<std::string> texts;  // the field after each keystroke (and backspace)
};

struct AnswersCorpus {
    std::mt19937 random{20261213u};
    std::vector<char32_t> common;  // Chinese characters with readings, the first few thousand
    std::vector<std::u32string> names;

    AnswersCorpus() {
        for (int32_t i = 0; i < kPinyinDefaultCount && common.size() < 3000; i += 3) {
            if (kPinyinDefaultReadings[i] != 0) common.push_back(static_cast<char32_t>(kPinyinDefaultFirst + i));
        }
    }

    std::u32string name() {
        // Polyphones, Latin letters, digits, symbols and full-width letters among the Chinese.
        static const std::u32string kExtras = U"重长行都那阿乐ab Zq7-·（Ａ";
        std::u32string out;
        const uint32_t n = 1 + random() % 10;
        const bool mixed = random() % 5 == 0;
        for (uint32_t k = 0; k < n; ++k) {
            if (mixed && random() % 2) out += kExtras[random() % kExtras.size()];
            else {
                // One draw at a time: the operands of one expression may be evaluated in either
                // order, and an optimised build picks another than a debug one.
                const size_t pool = random() % 3 ? 300 : common.size();
                const uint32_t pick = random();
                out += common[pick % pool];
            }
        }
        return out;
    }

    std::vector<std::string> phones() {
        std::vector<std::string> out;
        const uint32_t count = random() % 3;
        for (uint32_t i = 0; i < count; ++i) {
            std::string phone = random() % 2 ? "1" : "0";
            const uint32_t digits = 6 + random() % 5;
            for (uint32_t k = 0; k < digits; ++k) phone += static_cast<char>('0' + random() % 10);
            if (random() % 4 == 0) phone.insert(3, "-");
            out.push_back(phone);
        }
        return out;
    }

    static std::string utf8(const std::u32string& text) {
        std::string out;
        for (char32_t c : text) out += AnswersUtf8(c);
        return out;
    }

    // A piece of a name spelled in the query's kind, typed, then partly taken back and typed on.
    Typing typing(QueryKind kind) {
        Typing t{kind, {}};
        std::string typed;
        auto stroke = [&](const std::string& piece) { t.texts.push_back(typed += piece); };
        if (kind == QueryKind::Phone) {
            const uint32_t digits = 1 + random() % 6;
            for (uint32_t k = 0; k < digits; ++k) stroke(std::string(1, static_cast<char>('0' + random() % 10)));
        } else if (kind == QueryKind::Mixed) {
            static const std::string kMixedKeys[] = {"a", "B", "z", "h", "n", "1", "3", "-", " ", "·", "都", "Ａ", "g"};
            const uint32_t keys = 1 + random() % 7;
            for (uint32_t k = 0; k < keys; ++k) stroke(kMixedKeys[random() % std::size(kMixedKeys)]);
        } else {
            const std::u32string& title = names[random() % names.size()];
            const size_t from = random() % title.size();
            const size_t span = 1 + random() % 4;
            for (size_t k = from; k < title.size() && k < from + span; ++k) {
                const char* syllable = AnswersSyllable(title[k]);
                if (!syllable) {
                    if (title[k] < 0x80 && title[k] != U' ') stroke(std::string(1, static_cast<char>(title[k])));
                    continue;
                }
                switch (kind) {
                    case QueryKind::Initials: stroke(std::string(1, syllable[0])); break;
                    case QueryKind::Keypad: stroke(std::string(1, kAnswersKeypad[syllable[0] - 'a'])); break;
                    case QueryKind::Chinese: stroke(AnswersUtf8(title[k])); break;
                    default:
                        for (const char* l = syllable; *l; ++l) stroke(std::string(1, *l));
                        break;
                }
            }
        }
        if (t.texts.size() > 1 && random() % 3 == 0) {
            // Backspaces: the shorter query is searched afresh, then another keystroke.
            const std::string back = t.texts[random() % (t.texts.size() - 1)];
            t.texts.push_back(back);
            t.texts.push_back(back + (kind == QueryKind::Keypad || kind == QueryKind::Phone ? "5" : "a"));
        }
        return t;
    }
};

const char* const kKindNames[] = {"letters", "initials", "keypad", "chinese", "phone", "mixed", "limited"};

// One keystroke's answers: the names found, best first, and (for the kinds that ask for them)
// the entries found by their phones.
struct Answer {
    int32_t query = 0;
    std::string kind;
    std::string text;
    std::vector<int32_t> names;
    std::vector<int32_t> phones;
    bool operator==(const Answer&) const = default;
};

// Runs the table: each keystroke's answer goes to `each` with every entry's name as it stands.
void RunAnswers(const std::function<void(const Answer&, const std::map<int32_t, std::string>&)>& each) {
    AnswersCorpus corpus;
    SearchCoreManager manager;
    std::map<int32_t, std::string> titles;
    for (int32_t id = 0; id < kAnswersNames; ++id) {
        corpus.names.push_back(corpus.name());
        const auto phones = corpus.phones();
        titles[id] = AnswersCorpus::utf8(corpus.names.back());
        manager.AddContact(id, titles[id], phones.empty() ? nullptr : &phones);
    }
    std::vector<int32_t> limit;  // every third id, and one without an entry
    for (int32_t id = 0; id <= kAnswersNames; id += 3) limit.push_back(id);

    int32_t nextId = kAnswersNames;
    for (int32_t q = 0; q < kAnswersQueries; ++q) {
        if (q % 20 == 19) {
            // Entries change between queries: one replaced, one removed, one added.
            const auto replaced = static_cast<int32_t>(corpus.random() % kAnswersNames);
            const auto phones = corpus.phones();
            titles[replaced] = AnswersCorpus::utf8(corpus.name());
            manager.ReplaceContact(replaced, titles[replaced], &phones);
            const auto removed = static_cast<int32_t>(corpus.random() % kAnswersNames);
            manager.DeleteContact(removed);
            titles.erase(removed);
            const int32_t added = nextId++;
            titles[added] = AnswersCorpus::utf8(corpus.name());
            manager.AddContact(added, titles[added], &phones);
        }
        const Typing t = corpus.typing(static_cast<QueryKind>(q % 7));
        const bool withPhones = t.kind == QueryKind::Phone || t.kind == QueryKind::Mixed || t.kind == QueryKind::Limited;
        for (const std::string& text : t.texts) {
            Answer a;
            a.query = q;
            a.kind = kKindNames[q % 7];
            a.text = text;
            switch (t.kind) {
                case QueryKind::Keypad: manager.SearchWithFunc(kAnswersKeypad, text, nullptr, a.names, nullptr); break;
                case QueryKind::Phone:
                case QueryKind::Mixed: manager.Search(text, nullptr, a.names, &a.phones); break;
                case QueryKind::Limited: manager.Search(text, &limit, a.names, &a.phones); break;
                default: manager.Search(text, nullptr, a.names, nullptr); break;
            }
            if (!withPhones) a.phones.clear();
            each(a, titles);
        }
    }
}

std::string IdList(const std::vector<int32_t>& ids, size_t from = 0, size_t count = SIZE_MAX) {
    std::string out;
    for (size_t i = from; i < ids.size() && i - from < count; ++i) out += (out.empty() ? "" : " ") + std::to_string(ids[i]);
    if (ids.size() - from > count) out += " ...";
    return out;
}

std::vector<int32_t> ParseIds(const std::string& text) {
    std::vector<int32_t> ids;
    std::istringstream in(text);
    for (int32_t id; in >> id;) ids.push_back(id);
    return ids;
}

// The recorded answers: a line a keystroke, "query<TAB>kind<TAB>text<TAB>names<TAB>phones".
std::vector<Answer> RecordedAnswers() {
    std::vector<Answer> out;
    std::ifstream in(ORV_SEARCH_ANSWERS_FILE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            const size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (fields.size() != 5) continue;
        out.push_back({std::stoi(fields[0]), fields[1], fields[2], ParseIds(fields[3]), ParseIds(fields[4])});
    }
    return out;
}

// The ids of `from` that `in` lacks, each with its name (the first 20).
std::string Missing(const std::vector<int32_t>& from, const std::vector<int32_t>& in,
                    const std::map<int32_t, std::string>& titles) {
    const std::set<int32_t> there(in.begin(), in.end());
    std::string out;
    size_t missing = 0;
    for (int32_t id : from) {
        if (there.count(id) || ++missing > 20) continue;
        const auto title = titles.find(id);
        out += " " + std::to_string(id) + " " + (title == titles.end() ? std::string("(removed)") : title->second);
    }
    if (missing > 20) out += " and " + std::to_string(missing - 20) + " more";
    return out.empty() ? " none" : out;
}

std::string Difference(const char* what, const std::vector<int32_t>& recorded, const std::vector<int32_t>& found,
                       const std::map<int32_t, std::string>& titles) {
    if (recorded == found) return "";
    if (std::set<int32_t>(recorded.begin(), recorded.end()) != std::set<int32_t>(found.begin(), found.end()))
        return std::string("\n  ") + what + " lost:" + Missing(recorded, found, titles) + "\n  " + what +
               " gained:" + Missing(found, recorded, titles);
    size_t rank = 0;
    while (rank < recorded.size() && rank < found.size() && recorded[rank] == found[rank]) ++rank;
    return std::string("\n  ") + what + " in another order from rank " + std::to_string(rank + 1) + ": recorded " +
           IdList(recorded, rank, 10) + ", found " + IdList(found, rank, 10);
}

// Recorded from the engine before its searches were made faster (tests/guides/search/
// SearchAnswersRecorded.txt). ORV_RECORD_SEARCH_ANSWERS=1 writes the engine's answers there
// instead of comparing.
TEST(SearchAnswers, EveryQueryAnswersAsBefore) {
    if (std::getenv("ORV_RECORD_SEARCH_ANSWERS")) {
        std::ofstream out(ORV_SEARCH_ANSWERS_FILE);
        out << "# The search engine's answers to a generated table of names and typed queries\n"
               "# (tests/guides/search/SearchAnswersTest.cpp), a line a keystroke:\n"
               "# query, kind, the text typed so far, the ids of the names found (best first), and\n"
               "# of the entries found by their phones (for the kinds that ask for them).\n";
        RunAnswers([&](const Answer& a, const std::map<int32_t, std::string>&) {
            out << a.query << '\t' << a.kind << '\t' << a.text << '\t' << IdList(a.names) << '\t' << IdList(a.phones) << '\n';
        });
        ASSERT_TRUE(out.good());
        return;
    }
    const std::vector<Answer> recorded = RecordedAnswers();
    ASSERT_GT(recorded.size(), static_cast<size_t>(kAnswersQueries)) << ORV_SEARCH_ANSWERS_FILE;
    size_t at = 0, differing = 0;
    int64_t hits = 0;
    RunAnswers([&](const Answer& a, const std::map<int32_t, std::string>& titles) {
        hits += static_cast<int64_t>(a.names.size() + a.phones.size());
        const Answer* r = at < recorded.size() ? &recorded[at] : nullptr;
        ++at;
        if (r && *r == a) return;
        if (++differing > 20) return;
        if (!r || r->query != a.query || r->text != a.text) {
            ADD_FAILURE() << "query " << a.query << " (" << a.kind << ") typed \"" << a.text << "\", where the record has "
                          << (r ? "query " + std::to_string(r->query) + " typed \"" + r->text + "\"" : "nothing more")
                          << ": the table is made differently";
            return;
        }
        ADD_FAILURE() << "query " << a.query << " (" << a.kind << ") typed \"" << a.text << "\":"
                      << Difference("names", r->names, a.names, titles) << Difference("phones", r->phones, a.phones, titles);
    });
    EXPECT_EQ(at, recorded.size()) << "keystrokes run against keystrokes recorded";
    EXPECT_EQ(differing, 0u) << "keystrokes answer otherwise than recorded (the first 20 above)";
    // The table exercises large answers as well as small ones.
    EXPECT_GT(hits, int64_t{kAnswersQueries} * 200);
}

}  // namespace
