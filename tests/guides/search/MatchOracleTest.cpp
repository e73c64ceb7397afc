// The engine's matches against a depth-first search, written out plainly (every
// path tried in order, nothing remembered), for names and queries drawn at random: which names
// match, where, with which flags, and along which path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "guides/search/PinyinTables.h"
#include "guides/search/SearchTree.h"

using namespace orv::guides;

namespace {

// Gives the index by which the readings file and the default table refer to a syllable, or -1 when
// the list lacks it.
int32_t Syllable(const char* s) {
    for (int32_t i = 0; i < kPinyinSyllableCount; ++i) {
        if (std::strcmp(kPinyinSyllables[i], s) == 0) return i;
    }
    return -1;
}

// The polyphonic characters of the cases, as the readings file written below lists them.
const std::map<char16_t, std::vector<const char*>> kPolyphones = {
    {u'都', {"dou", "du"}}, {u'长', {"zhang", "chang"}}, {u'行', {"hang", "xing", "heng"}},
    {u'那', {"na", "nei", "nuo", "nai", "nan"}}, {u'阿', {"a", "e"}},
};

// A name or query character with its possible syllables, as indexes into kPinyinSyllables. Empty
// readings mean that it can only be matched as itself.
struct Char {
    char16_t ch;
    std::vector<int32_t> readings;
};

// The order of the tests decides: full-width forms are turned into plain characters first (U+FF21
// gives 0x21 + 0x40 = 0x61, 'a'), then the polyphone list is consulted, and the default table only
// for characters not in that list.
Char Read(char16_t c) {
    if (c >= 0xFF00 && (c & 0xFF) >= 0x21) return {static_cast<char16_t>((c & 0xFF) + 0x40), {}};
    if (auto it = kPolyphones.find(c); it != kPolyphones.end()) {
        Char x{c, {}};
        for (const char* s : it->second) x.readings.push_back(Syllable(s));
        return x;
    }
    if (c >= 0x4E00 && c <= 0x9FFF && kPinyinDefaultReadings[c - 0x4E00] != 0) {
        // Table entries are the syllable index plus one, since 0 stands for no reading.
        return {c, {kPinyinDefaultReadings[c - 0x4E00] - 1}};
    }
    return {c, {}};
}

// Whatever has no reading and is not an ASCII letter or digit counts as a symbol, so 'Д' is one as
// much as '-' is.
bool IsSymbol(const Char& x) {
    const char16_t c = x.ch;
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return x.readings.empty() && !alnum;
}

// Positions count in the name after its spaces are removed. whole is set when the match runs from
// the first character to the last, full when in addition each matched syllable is spelled to its
// end. A code packs one step as position * 64 + reading * 8 + letter.
struct Found {
    int32_t start, end, full, whole;
    std::vector<int32_t> codes;  // last node first
    bool operator==(const Found&) const = default;
};

// The reference search. It keeps a stack of partial paths and takes the first complete one it
// pops, so the order of the pushes below decides which of several possible paths is the expected
// answer.
struct Oracle {
    std::u16string remap;  // empty: none

    // Lower case comes first because the remap is indexed from 'a': with the keypad remap 'B'
    // becomes 'b' and then '2'.
    char16_t fold(char16_t c) const {
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        if (!remap.empty() && c >= 'a' && c <= 'z') c = remap[c - 'a'];
        return c;
    }

    // Tells whether query character c fits letter l of reading r of x. A query character from
    // 0x100 up must equal the character itself and is accepted only at letter 0, under any
    // reading.
    bool letter(const Char& x, int32_t r, int32_t l, char16_t c) const {
        if (c >= 0x100) return l == 0 && fold(x.ch) == c;
        // A character without readings acts as a single reading of one letter, itself.
        if (l == 0 && r == 0 && x.readings.empty()) return fold(x.ch) == fold(c);
        if (r >= static_cast<int32_t>(x.readings.size())) return false;
        const char* s = kPinyinSyllables[x.readings[r]];
        return l < static_cast<int32_t>(std::strlen(s)) && fold(static_cast<char16_t>(s[l])) == fold(c);
    }

    // nullopt when the search ran past its budget (the case is then left out).
    std::optional<std::optional<Found>> match(std::u16string name, std::u16string query) const {
        std::erase(name, u' ');
        std::erase(query, u' ');
        const auto n = static_cast<int32_t>(name.size());
        const auto m = static_cast<int32_t>(query.size());
        // An empty inner optional is a definite "no match", unlike the outer nullopt, which drops
        // the case.
        if (n < 1 || m < 1) return std::optional<Found>{};
        std::vector<Char> chars;
        for (char16_t c : name) chars.push_back(Read(c));
        // Nodes stay in the vector after they leave the stack, so the parent indexes can still be
        // followed back once a path is complete.
        struct Node {
            int32_t p, r, l, matched, parent;
        };
        std::vector<Node> nodes;
        std::vector<int32_t> stack;
        auto push = [&](Node node) {
            nodes.push_back(node);
            stack.push_back(static_cast<int32_t>(nodes.size()) - 1);
        };
        // Positions are pushed from last to first, so the leftmost start is popped first; among
        // the readings of one position the highest comes out first.
        for (int32_t p = n - 1; p >= 0; --p) {
            for (int32_t r = 0; r < std::max<int32_t>(static_cast<int32_t>(chars[p].readings.size()), 1); ++r) {
                if (!letter(chars[p], r, 0, query[0])) continue;
                push({p, r, 0, 1, -1});
                // For a one-letter query only the first fitting reading is pushed. Without the
                // break the last one would win: 'd' on 都 has to give "dou", not "du".
                if (m == 1) break;
            }
        }
        int32_t found = -1;
        // The budget counts popped nodes and bounds the search, which can revisit the same state
        // along many paths.
        for (int32_t budget = 200000; !stack.empty(); --budget) {
            if (budget == 0) return std::nullopt;
            const int32_t t = stack.back();
            const Node tn = nodes[t];
            if (tn.matched == m) {
                found = t;
                break;
            }
            stack.pop_back();
            const char16_t c = query[tn.matched];
            const Char read = Read(c);
            // Staying inside the syllable is pushed before the step to the next character, so it
            // is tried after it. For name 那阿 and query "na", the 'a' goes to 阿 and not to the
            // second letter of 那: the codes are 64 (1/0/0) and 32 (0/4/0), whole is 1 and full is
            // 0.
            if (read.readings.empty() && letter(chars[tn.p], tn.r, tn.l + 1, c)) {
                push({tn.p, tn.r, tn.l + 1, tn.matched + 1, t});
            }
            int32_t p = tn.p + 1;
            // Symbols in the name are passed over unless the query asks for one: "ab" finds "a-b"
            // by skipping the '-', while "a-" has to match it in place.
            if (!IsSymbol(read)) {
                while (p < n && IsSymbol(chars[p])) ++p;
            }
            if (p >= n) continue;
            for (int32_t r = 0; r < std::max<int32_t>(static_cast<int32_t>(chars[p].readings.size()), 1); ++r) {
                if (letter(chars[p], r, 0, c)) push({p, r, 0, tn.matched + 1, t});
            }
        }
        if (found < 0) return std::optional<Found>{};
        Found out{0, nodes[found].p, 0, 0, {}};
        bool spelled = true;
        // Walking back, the first node met at each position is its last: the highest letter.
        for (int32_t i = found, previous = -1; i >= 0; previous = nodes[i].p, i = nodes[i].parent) {
            const Node& node = nodes[i];
            out.codes.push_back(node.p * 64 + node.r * 8 + node.l);
            // Overwritten at each step back, so it ends as the position of the path's first node.
            out.start = node.p;
            if (node.p == previous) continue;
            const Char& x = chars[node.p];
            // The highest letter reached must be the syllable's last: "do" on "dou" stops at
            // letter 1, and 1 + 1 is not 3, so the match is not full.
            if (!x.readings.empty() && node.l + 1 != static_cast<int32_t>(std::strlen(kPinyinSyllables[x.readings[node.r]]))) {
                spelled = false;
            }
        }
        out.whole = out.start == 0 && out.end == n - 1;
        out.full = out.whole && spelled;
        return std::optional<Found>{out};
    }
};

// Escapes everything outside printable ASCII, so that a failing case can be read and retyped from
// the log.
std::string Printable(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Holds the engine's tree and loads the same polyphone list that the oracle uses; with different
// readings the two sides could not be compared.
class MatchOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SearchTreeInit(&tree);
        std::string text;
        // Each line is four hex digits followed by decimal syllable indexes, default reading
        // first; the map's order makes the code points ascend.
        for (const auto& [c, syllables] : kPolyphones) {
            char code[8];
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
            text += code;
            for (const char* s : syllables) text += " " + std::to_string(Syllable(s));
            text += "\n";
        }
        const std::string path = std::string(std::getenv("ORVIANTA_HOME")) + "/oracle.dat";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the table is loaded from it.
        std::ofstream(path, std::ios::binary) << text;
        LoadPinyinTable(path.c_str());
    }
    void TearDown() override {
        SearchTreeFree(&tree);
        UnloadPinyinTable();
    }

    // The engine's answer for one name and query: whether the search finds it, and its match.
    // Typed, the query is searched one character more at a time, each search narrowing the last.
    std::optional<Found> engine(const std::u16string& name, const std::u16string& query, bool typed) {
        // Each case reuses id 1, so the tree holds one name and a search lists one hit or none.
        SearchTreeReplace(&tree, 1, name.c_str(), nullptr);
        Array hits;
        InitArray(&hits);
        for (size_t k = 1; typed && k < query.size(); ++k) {
            SearchTreeSearch(&tree, query.substr(0, k).c_str(), nullptr, &hits, nullptr);
            // Hits of the shorter queries are dropped, so that hits.size speaks for the full query
            // alone.
            ArrayEmpty(&hits);
        }
        SearchTreeSearch(&tree, query.c_str(), nullptr, &hits, nullptr);
        const bool listed = hits.size == 1;
        hits.Reset(&hits);
        // Has to follow the search, which leaves the query it worked on in iCurSeachData.
        const int64_t score = MatchName(&tree, SearchTreeFindData(&tree, 1), tree.iCurSeachData, 1);
        // (With a remap, a query that starts with a letter looks only at the entries listed under
        // that letter, though a remapped letter may match others.)
        if (!tree.iMatchFunc) {
            EXPECT_EQ(listed, score >= 0) << Printable(name) << " / " << Printable(query);
        }
        if (score < 0) return std::nullopt;
        // A score that is not negative packs the match: start in bits 24 to 31, end in bits 16 to
        // 23, full in bit 8 and whole in bit 0. 0x01030000 is a match from 1 to 3 with neither
        // flag.
        Found out{static_cast<int32_t>((score >> 24) & 0xFF), static_cast<int32_t>((score >> 16) & 0xFF),
                  static_cast<int32_t>((score >> 8) & 1), static_cast<int32_t>(score & 1), {}};
        for (int32_t i = 0; i < tree.iMatchTrace.size; ++i) {
            out.codes.push_back(*reinterpret_cast<const int32_t*>(ArrayValueAt(&tree.iMatchTrace, i)));
        }
        return out;
    }

    // Draws cases and compares; names and queries within the sizes given.
    void compare(const std::u16string& remap, int32_t cases, int32_t minName, int32_t maxName, int32_t maxQuery,
                 uint32_t seed) {
        SearchTreeSetMatchFunc(&tree, remap.empty() ? nullptr : remap.c_str());
        const Oracle oracle{remap};
        const std::u16string nameChars = u"北京都长行那阿安中ab1-·ＡДx ";
        const std::u16string queryChars = u"abdhjnxzgiuoe-·北都Ａ2359 ";
        // A fixed seed and plain remainders, rather than a library distribution, give the same
        // cases on each run and platform.
        std::mt19937 random(seed);
        int32_t compared = 0;
        int32_t matched = 0;
        int32_t longQueries = 0;
        for (int32_t i = 0; i < cases; ++i) {
            std::u16string name;
            const int32_t n = minName + static_cast<int32_t>(random() % (maxName - minName + 1));
            for (int32_t k = 0; k < n; ++k) name += nameChars[random() % nameChars.size()];
            // Mostly a spelling of part of the name with syllables cut short at random, the rest
            // anything at all.
            std::u16string query;
            if (random() % 4 != 0) {
                // Starts within about the first quarter of the name: at 0, 1 or 2 for ten
                // characters.
                const size_t from = random() % (name.size() / 4 + 1);
                for (size_t k = from; k < name.size() && static_cast<int32_t>(query.size()) < maxQuery; ++k) {
                    const Char x = Read(name[k]);
                    if (x.readings.empty()) {
                        query += x.ch;
                        continue;
                    }
                    const char* s = kPinyinSyllables[x.readings[random() % x.readings.size()]];
                    // One time in three the whole syllable, otherwise a random prefix of at least
                    // one letter.
                    const size_t take = random() % 3 == 0 ? std::strlen(s) : 1 + random() % std::strlen(s);
                    for (size_t j = 0; j < take; ++j) query += static_cast<char16_t>(s[j]);
                }
                // Spoils one character in a third of these queries, to get near misses too.
                if (random() % 3 == 0 && !query.empty()) query[random() % query.size()] = queryChars[random() % queryChars.size()];
            } else {
                const int32_t m = 1 + static_cast<int32_t>(random() % maxQuery);
                for (int32_t k = 0; k < m; ++k) query += queryChars[random() % queryChars.size()];
            }
            const auto want = oracle.match(name, query);
            if (!want) continue;
            longQueries += query.size() > 64;
            ++compared;
            matched += want->has_value();
            // Odd cases are typed letter by letter, even ones searched at once; both must give the
            // oracle's answer.
            const std::optional<Found> got = engine(name, query, i % 2 == 1);
            ASSERT_EQ(got, *want) << Printable(name) << " / " << Printable(query);
        }
        // The draws must exercise both outcomes, and the long ones queries of several words.
        EXPECT_GT(compared, cases * 9 / 10);
        if (minName > 20) {
            EXPECT_GT(longQueries, compared / 3);
        }
        EXPECT_GT(matched, compared / 5);
        EXPECT_LT(matched, compared * 4 / 5);
    }

    SearchTree tree;
};

// Takes each code apart again as position/reading/letter: 97 prints as 1/4/1.
std::ostream& operator<<(std::ostream& os, const std::optional<Found>& f) {
    if (!f) return os << "no match";
    os << "{start " << f->start << ", end " << f->end << ", full " << f->full << ", whole " << f->whole << ", path";
    for (int32_t code : f->codes) os << " " << (code >> 6) << "/" << ((code >> 3) & 7) << "/" << (code & 7);
    return os << "}";
}

TEST_F(MatchOracleTest, ShortNamesAndQueries) { compare(u"", 4000, 1, 10, 8, 1u); }

// The remap gives one digit for each letter from a to z, so a query '2' fits 'a', 'b' and 'c'.
TEST_F(MatchOracleTest, ShortNamesAndQueriesWithTheKeypadRemap) {
    compare(u"22233344455566677778889999", 3000, 1, 10, 8, 2u);
}

// Queries longer than one machine word of positions.
TEST_F(MatchOracleTest, LongNamesAndQueries) { compare(u"", 300, 30, 60, 150, 3u); }

}  // namespace
