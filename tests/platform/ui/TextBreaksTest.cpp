// Where text may break into lines, replayed against the Unicode Character Database's own line
// breaking tests (Debian package unicode-data) for the classes the breaker has, and for texts
// of the screens; and where its characters as a person sees them begin.
#include "platform/ui/TextBreaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace orv;

namespace {

constexpr const char* kLineBreakData = "/usr/share/unicode/LineBreak.txt";
constexpr const char* kLineBreakTests = "/usr/share/unicode/auxiliary/LineBreakTest.txt";

constexpr const char* kClassNames[] = {"AL", "BA", "BB", "B2", "BK", "CL", "CM", "CP", "EX",
                                       "GL", "HY", "ID", "IN", "IS", "NS", "NU", "OP", "PO",
                                       "PR", "QU", "SP", "SY", "WJ", "ZW", "ZWJ"};

std::string nameOf(LineBreakClass c) { return kClassNames[static_cast<size_t>(c)]; }

// The version in a database file's first line ("# LineBreakTest-15.0.0.txt").
std::string versionOf(const std::string& firstLine) {
    const size_t dash = firstLine.find('-'), end = firstLine.rfind(".txt");
    return dash == std::string::npos || end == std::string::npos ? "" : firstLine.substr(dash + 1, end - dash - 1);
}

// Each code point's class as the tests resolve it before their rules: ambiguous, unassigned
// and surrogate code points are letters, small kana do not start a line, and the marks of
// South East Asian scripts are marks, their other characters letters. Classes the breaker
// does not have (Hangul jamo and syllables, Hebrew letters, flags, emoji, carriage returns,
// line feeds and next-line, which the layout takes as paragraph ends) keep their own names.
class UnicodeClasses {
public:
    explicit UnicodeClasses(std::ifstream& in) {
        std::string line;
        while (std::getline(in, line)) {
            const size_t hash = line.find('#'), semicolon = line.find(';');
            if (semicolon == std::string::npos || semicolon > hash) continue;
            const std::string span = line.substr(0, semicolon);
            std::istringstream value(line.substr(semicolon + 1, hash - semicolon - 1));
            std::istringstream comment(line.substr(hash + 1));
            Range r;
            std::string category;
            value >> r.cls;
            comment >> category;
            if (r.cls == "AI" || r.cls == "SG" || r.cls == "XX") r.cls = "AL";
            if (r.cls == "SA") r.cls = category == "Mn" || category == "Mc" ? "CM" : "AL";
            if (r.cls == "CJ") r.cls = "NS";
            const size_t dots = span.find("..");
            r.first = static_cast<char32_t>(std::stoul(span.substr(0, dots), nullptr, 16));
            r.last = dots == std::string::npos ? r.first : static_cast<char32_t>(std::stoul(span.substr(dots + 2), nullptr, 16));
            ranges_.push_back(r);
        }
    }
    // The file lists its ranges in order; a code point in none is unassigned.
    std::string of(char32_t c) const {
        const auto at = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                                         [](char32_t v, const Range& r) { return v < r.first; });
        return at != ranges_.begin() && c <= std::prev(at)->last ? std::prev(at)->cls : "AL";
    }

private:
    struct Range {
        char32_t first = 0, last = 0;
        std::string cls;
    };
    std::vector<Range> ranges_;
};

// "× 0023 × 0020 ÷ 0308 ÷": the code points, and for each position between two of them
// whether the line may break there.
bool parseTestLine(const std::string& data, std::vector<char32_t>& chars, std::vector<bool>& breaks) {
    std::istringstream in(data);
    std::string token;
    chars.clear();
    breaks.clear();
    while (in >> token) {
        if (token == "÷" || token == "×") breaks.push_back(token == "÷");
        else chars.push_back(static_cast<char32_t>(std::stoul(token, nullptr, 16)));
    }
    return !chars.empty() && breaks.size() == chars.size() + 1;
}

std::string spelled(const std::vector<char32_t>& chars, const std::vector<bool>& breaks) {
    std::ostringstream out;
    out << std::hex << std::uppercase << std::setfill('0');
    for (size_t i = 0; i < chars.size(); ++i)
        out << (i > 0 ? (breaks[i] ? " ÷ " : " × ") : "") << std::setw(4) << uint32_t{chars[i]};
    return out.str();
}

TEST(LineBreaks, AgreeWithUnicodesTestsForTheClassesTheyHave) {
    std::ifstream data(kLineBreakData), tests(kLineBreakTests);
    if (!data || !tests)
        GTEST_SKIP() << kLineBreakData << " or " << kLineBreakTests << " is missing (install unicode-data)";
    std::string dataVersion, testsVersion;
    std::getline(data, dataVersion);
    std::getline(tests, testsVersion);
    dataVersion = versionOf(dataVersion);
    testsVersion = versionOf(testsVersion);
    if (dataVersion != lineBreakUnicodeVersion() || testsVersion != lineBreakUnicodeVersion())
        GTEST_SKIP() << "the installed database is of Unicode " << dataVersion << " (tests " << testsVersion
                     << "); the class table is of " << lineBreakUnicodeVersion()
                     << ": tools/textbreaks/generate_line_break_classes.py makes it anew";
    const UnicodeClasses unicode(data);
    const std::set<std::string> had(std::begin(kClassNames), std::end(kClassNames));

    int32_t replayed = 0, failed = 0;
    std::set<std::string> left;
    std::string line;
    std::vector<char32_t> chars;
    std::vector<bool> expected;
    while (std::getline(tests, line)) {
        const std::string body = line.substr(0, line.find('#'));
        if (!parseTestLine(body, chars, expected)) continue;
        bool supported = true;
        for (char32_t c : chars) {
            const std::string cls = unicode.of(c);
            if (!had.count(cls)) {
                supported = false;
                left.insert(cls);
            } else {
                EXPECT_EQ(nameOf(lineBreakClassOf(c)), cls) << "U+" << std::hex << std::uppercase << uint32_t{c};
            }
        }
        if (!supported) continue;
        ++replayed;
        const std::vector<LineBreakClass> classes = lineBreakClasses(chars);
        std::vector<bool> found = lineBreakOpportunities(chars, classes);
        // A hard break ends its line (the layout's work: it starts a paragraph there).
        for (size_t b = 1; b < chars.size(); ++b)
            if (classes[b - 1] == LineBreakClass::BK) found[b] = true;
        bool same = true;
        for (size_t b = 1; b < chars.size(); ++b) same = same && found[b] == expected[b];
        if (!same && ++failed <= 20)
            ADD_FAILURE() << "expected " << spelled(chars, expected) << "\n   found " << spelled(chars, found);
    }
    EXPECT_EQ(failed, 0) << "lines of " << replayed << " (the first 20 above)";
    // Most of the file is in the classes the breaker has; the rest is Korean, Hebrew, flags,
    // emoji and the hard breaks' own kinds.
    EXPECT_GT(replayed, 3500);
    EXPECT_EQ(left, (std::set<std::string>{"CB", "CR", "EB", "EM", "H2", "H3", "HL", "JL", "JT", "JV", "LF", "NL", "RI"}));
}

// Texts of the screens: "|" marks each place a line may start.
TEST(LineBreaks, TextsOfTheScreens) {
    const char* cases[] = {
        "北|京，|上|海。",                 // no closing punctuation starts a line
        "「故|宫」|和|长|城",             // nor follows an opening one
        "ちょっ|と",                      // small kana do not start a line
        "门|票 |¥100 |(12.5%) |-3",       // a number keeps its signs
        "Hello, |world! |self-|service",  // after spaces and hyphens
        "ab|（北|京）|cd",                // a letter keeps to a Latin parenthesis only
        "ab(cd)ef",
        "a |\u0308b",                      // a mark after a space stands as a letter
        "e\u0301|中",                     // a mark stays on its base
        "\U0001F468\u200D\U0001F469|中",  // a joiner joins
        "a\u00A0b |c\u200B|d\u2060e",     // no-break space, zero-width space, word joiner
    };
    for (const char* marked : cases) {
        std::string text;
        std::vector<size_t> starts;  // byte offsets
        for (const char* p = marked; *p; ++p) {
            if (*p == '|') starts.push_back(text.size());
            else text += *p;
        }
        std::vector<char32_t> chars;
        std::vector<uint32_t> offsets;
        decodeUtf8(text, chars, offsets);
        const std::vector<bool> breaks = lineBreakOpportunities(chars, lineBreakClasses(chars));
        std::string found;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (breaks[i]) found += '|';
            found += text.substr(offsets[i], offsets[i + 1] - offsets[i]);
        }
        EXPECT_EQ(found, marked);
    }
}

TEST(CharacterBoundaries, MarksJoinersAndLineEndsKeepWithWhatComesBefore) {
    struct Case {
        std::u32string text;
        std::vector<bool> boundaries;
    } cases[] = {
        {U"ae\u0301b", {true, true, false, true, true}},
        {U"\U0001F468\u200D\U0001F469x", {true, false, false, true, true}},
        {U"a\r\nb", {true, true, false, true, true}},
        {U"\u0301a", {true, true, true}},  // a mark with nothing before it stands alone
        {U"北京", {true, true, true}},
    };
    for (const Case& c : cases) {
        const std::vector<char32_t> chars(c.text.begin(), c.text.end());
        EXPECT_EQ(characterBoundaries(chars, lineBreakClasses(chars)), c.boundaries) << chars.size() << " characters";
    }
}

}  // namespace
