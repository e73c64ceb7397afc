#pragma once
// Where a text may be broken into lines: the line breaking classes of its characters and the
// pairs of them that keep together (the rules of the Unicode line breaking algorithm, for the
// scripts this application shows: Chinese, Japanese kana, Korean and Latin, with their
// punctuation), and the boundaries of its characters as a person sees them (a base and the
// marks on it are one). The classes come from the Unicode Character Database
// (LineBreakClasses.inc; tools/textbreaks/generate_line_break_classes.py makes it anew).
//
// Thread-safety: any thread (plain functions).
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

enum class LineBreakClass : uint8_t {
    AL,  // letters and most symbols
    BA,  // break after (hyphen-like, some spaces)
    BB,  // break before
    B2,  // em dash: breaks on both sides, not between two
    BK,  // hard breaks
    CL,  // closing punctuation
    CM,  // combining marks and variation selectors
    CP,  // closing parenthesis
    EX,  // exclamation and question marks
    GL,  // glue (no-break space)
    HY,  // hyphen-minus
    ID,  // ideographs, kana, Hangul, emoji
    IN,  // ellipsis
    IS,  // infix separators (, . : ;)
    NS,  // not starting a line (small kana, prolonged sound marks, full-width : ;)
    NU,  // digits
    OP,  // opening punctuation
    PO,  // postfix (%, degree)
    PR,  // prefix (currency)
    QU,  // quotation marks
    SP,  // space
    SY,  // slash
    WJ,  // word joiner
    ZW,  // zero-width space
    ZWJ,
};

// The text's code points and the byte offset of each (plus the end); a malformed sequence is
// one U+FFFD.
void decodeUtf8(const std::string& bytes, std::vector<char32_t>& chars, std::vector<uint32_t>& offsets);

LineBreakClass lineBreakClassOf(char32_t c);
// The Unicode version whose line breaking classes lineBreakClassOf gives ("15.0.0").
const char* lineBreakUnicodeVersion();
std::vector<LineBreakClass> lineBreakClasses(const std::vector<char32_t>& chars);

// For each position b in [0, n]: whether a line may start at character b (b = 0 and b = n:
// false). Hard breaks are left to the caller.
std::vector<bool> lineBreakOpportunities(const std::vector<char32_t>& chars, const std::vector<LineBreakClass>& classes);

// The line breaking classes that the rule keeping numbers together has read, over every
// text since the process began: work that grows with the texts' lengths.
uint64_t numberClassesRead();
// For each position b in [0, n]: whether b starts a character as a person sees it (0 and n:
// true); `classes` are the characters' line breaking classes.
std::vector<bool> characterBoundaries(const std::vector<char32_t>& chars, const std::vector<LineBreakClass>& classes);

}  // namespace orv
