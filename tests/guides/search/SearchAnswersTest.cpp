// Whole searches as the screen makes them, against the answers the engine gave before its
// searches were made faster: a generated table of names (Chinese, polyphones, Latin, digits,
// symbols, phones) typed into one keystroke at a time in every kind of query, with entries
// replaced and removed between queries. Each query's answers (name hits in order, phone hits)
// are folded into one digest; the recorded digests below are the oracle.
//
// ORV_RECORD_SEARCH_ANSWERS=1 prints the table of the engine at hand instead of comparing.
#include "guides/search/SearchCoreManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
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
            else out += common[random() % (random() % 3 ? 300 : common.size())];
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

void AnswersFold(uint64_t& digest, int64_t value) {
    for (int32_t i = 0; i < 8; ++i) {
        digest ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFF;
        digest *= 1099511628211ull;
    }
}

// The engine's answers to every query of the table, in order: {digest, hits} per query.
std::vector<std::pair<uint64_t, int64_t>> AnswersOfToday() {
    AnswersCorpus corpus;
    SearchCoreManager manager;
    for (int32_t id = 0; id < kAnswersNames; ++id) {
        corpus.names.push_back(corpus.name());
        const auto phones = corpus.phones();
        manager.AddContact(id, AnswersCorpus::utf8(corpus.names.back()), phones.empty() ? nullptr : &phones);
    }
    std::vector<int32_t> limit;  // every third id, and one without an entry
    for (int32_t id = 0; id <= kAnswersNames; id += 3) limit.push_back(id);

    std::vector<std::pair<uint64_t, int64_t>> answers;
    std::vector<int32_t> names;
    std::vector<int32_t> phones;
    int32_t nextId = kAnswersNames;
    for (int32_t q = 0; q < kAnswersQueries; ++q) {
        if (q % 20 == 19) {
            // Entries change between queries: one replaced, one removed, one added.
            const auto replaced = static_cast<int32_t>(corpus.random() % kAnswersNames);
            const auto phones = corpus.phones();
            manager.ReplaceContact(replaced, AnswersCorpus::utf8(corpus.name()), &phones);
            manager.DeleteContact(static_cast<int32_t>(corpus.random() % kAnswersNames));
            manager.AddContact(nextId++, AnswersCorpus::utf8(corpus.name()), &phones);
        }
        const Typing t = corpus.typing(static_cast<QueryKind>(q % 7));
        uint64_t digest = 14695981039346656037ull;
        int64_t hits = 0;
        for (const std::string& text : t.texts) {
            switch (t.kind) {
                case QueryKind::Keypad: manager.SearchWithFunc(kAnswersKeypad, text, nullptr, names, nullptr); break;
                case QueryKind::Phone:
                case QueryKind::Mixed: manager.Search(text, nullptr, names, &phones); break;
                case QueryKind::Limited: manager.Search(text, &limit, names, &phones); break;
                default: manager.Search(text, nullptr, names, nullptr); break;
            }
            const bool withPhones = t.kind == QueryKind::Phone || t.kind == QueryKind::Mixed || t.kind == QueryKind::Limited;
            for (int32_t id : names) AnswersFold(digest, id);
            AnswersFold(digest, -1);
            for (int32_t id : phones) AnswersFold(digest, withPhones ? id : -3);
            AnswersFold(digest, -2);
            hits += static_cast<int64_t>(names.size() + (withPhones ? phones.size() : 0));
        }
        answers.emplace_back(digest, hits);
    }
    return answers;
}

// Recorded from the engine before its searches were made faster.
const std::pair<uint64_t, int64_t> kRecordedAnswers[kAnswersQueries] = {
#include "guides/search/SearchAnswersRecorded.inc"
};

TEST(SearchAnswers, EveryQueryAnswersAsBefore) {
    const auto answers = AnswersOfToday();
    ASSERT_EQ(answers.size(), static_cast<size_t>(kAnswersQueries));
    if (std::getenv("ORV_RECORD_SEARCH_ANSWERS")) {
        for (const auto& [digest, hits] : answers) std::printf("{0x%016llxull, %lld},\n", static_cast<unsigned long long>(digest), static_cast<long long>(hits));
        return;
    }
    int64_t total = 0;
    for (int32_t q = 0; q < kAnswersQueries; ++q) {
        total += answers[q].second;
        EXPECT_EQ(answers[q], kRecordedAnswers[q]) << "query " << q << " (kind " << q % 7 << ")";
    }
    // The table exercises large answers as well as small ones.
    EXPECT_GT(total, int64_t{kAnswersQueries} * 200);
}

}  // namespace
