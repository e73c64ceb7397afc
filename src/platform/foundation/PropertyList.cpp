/*
 * Holds property-list values and carries them between memory, XML text, JSON and files. Reading
 * runs a recursive-descent Reader over the text, which builds the Plist tree bottom up and reports
 * the first failure with its offset. Writing goes the other way through writeValue, with each
 * scalar turned into text by a helper that matches a parser here. The JSON calls pass through the
 * same tree, so they share its limits: no null, and containers nested no deeper than
 * kMaxNestingDepth. The file calls that write check depth first, so a refused value leaves the
 * file untouched.
 */
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include "platform/foundation/JsonValue.h"
#include <ostream>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/TextUtils.h"

namespace orv {

// ---------------------------------------------------------------------------------------------
// Plist

Plist::Plist() = default;

Plist::Plist(Type type) : type_(type) {}

Plist Plist::string(std::string text) {
    Plist p(Type::String);
    p.text_ = std::move(text);
    return p;
}

// Data shares text_ with strings, and only type_ tells them apart. The bytes are kept raw, NULs
// included; Base64 exists only in the XML and JSON forms.
Plist Plist::data(std::string bytes) {
    Plist p(Type::Data);
    p.text_ = std::move(bytes);
    return p;
}

Plist Plist::integer(int64_t value) {
    Plist p(Type::Integer);
    p.integer_ = value;
    return p;
}

// Reals and dates share their storage.
Plist Plist::real(double value) {
    Plist p(Type::Real);
    p.real_ = value;
    return p;
}

Plist Plist::date(double secondsSince1970) {
    Plist p(Type::Date);
    p.real_ = secondsSince1970;
    return p;
}

Plist Plist::boolean(bool value) {
    Plist p(Type::Boolean);
    p.boolean_ = value;
    return p;
}

Plist Plist::array(Array items) {
    Plist p(Type::Array);
    p.array_ = std::move(items);
    return p;
}

Plist Plist::dictionary(Dictionary entries) {
    Plist p;
    // Going through set() merges duplicate keys: a=1, b=2, a=3 becomes a=3, b=2. The later value
    // wins but keeps the place of the first.
    for (auto& [key, value] : entries) p.set(std::move(key), std::move(value));
    return p;
}

namespace {
// The accessors below return references, so a value of the wrong kind needs an empty object that
// outlives the call to refer to.
const std::string kEmptyText;
const Plist::Array kEmptyArray;
const Plist::Dictionary kEmptyDictionary;
}  // namespace

// Each accessor answers for its own kind only and converts nothing: integerValue() of a Real
// holding 2.0 is 0, and realValue() of an Integer is 0. A caller that must tell a stored zero from
// a wrong kind has to test the type.
const std::string& Plist::stringValue() const { return type_ == Type::String ? text_ : kEmptyText; }
int64_t Plist::integerValue() const { return type_ == Type::Integer ? integer_ : 0; }
double Plist::realValue() const { return type_ == Type::Real ? real_ : 0; }
bool Plist::boolValue() const { return type_ == Type::Boolean && boolean_; }
double Plist::dateValue() const { return type_ == Type::Date ? real_ : 0; }
const std::string& Plist::dataValue() const { return type_ == Type::Data ? text_ : kEmptyText; }
const Plist::Array& Plist::arrayValue() const { return type_ == Type::Array ? array_ : kEmptyArray; }
const Plist::Dictionary& Plist::dictionaryValue() const {
    return type_ == Type::Dictionary ? dictionary_ : kEmptyDictionary;
}

// A linear search, as entries are kept in insertion order. The pointer leads into this value's own
// storage, so a later set() that adds an entry, or a change of kind, can leave it dangling.
const Plist* Plist::find(std::string_view key) const {
    if (type_ != Type::Dictionary) return nullptr;
    for (const auto& entry : dictionary_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

void Plist::set(std::string key, Plist value) {
    // A value of another kind is dropped and becomes an empty dictionary, which is what a default
    // Plist is. As the argument was taken by value, it survives this reset even if it was copied
    // from this very object.
    if (type_ != Type::Dictionary) *this = Plist();
    for (auto& entry : dictionary_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    dictionary_.emplace_back(std::move(key), std::move(value));
}

void Plist::append(Plist value) {
    // As in set(), a value of another kind loses its contents and starts again as an empty array.
    if (type_ != Type::Array) *this = Plist::array();
    array_.push_back(std::move(value));
}

bool Plist::operator==(const Plist& other) const {
    // Kinds are compared before contents, so Integer 1 and Real 1 differ, and so do a String and a
    // Data with the same bytes.
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::String:
        case Type::Data: return text_ == other.text_;
        case Type::Integer: return integer_ == other.integer_;
        case Type::Real:
        // NaN counts as equal to NaN here, unlike in plain double comparison, so that a tree
        // holding one still equals its copy.
        case Type::Date: return real_ == other.real_ || (std::isnan(real_) && std::isnan(other.real_));
        case Type::Boolean: return boolean_ == other.boolean_;
        case Type::Array: return array_ == other.array_;
        // Entries are compared in sequence: two dictionaries with the same pairs in a different
        // order are not equal.
        case Type::Dictionary: return dictionary_ == other.dictionary_;
    }
    return false;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Dates, the other encoded element kind beside Base64 data.

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string formatDate(double seconds) {
    // Outside about three million years the calendar arithmetic would overflow; such dates
    // come only from damaged input.
    constexpr double kLimit = 9.0e13;
    // NaN and the infinities become 0, the start of 1970. This has to come before the clamp and
    // the cast, as NaN passes through a clamp unchanged and has no integer value.
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, -kLimit, kLimit);
    // Rounds toward the past, so the fraction of a second is dropped from the text: 1.9 is written
    // as second 1, and -0.5 as the last second of 1969.
    int64_t whole = static_cast<int64_t>(std::floor(seconds));
    // Integer division cuts toward zero, so negative times are rounded down by hand to keep inDay
    // within 0 to 86399. For whole = -1, days is -(86400 / 86400) = -1 and inDay is 86399, which
    // gives 1969-12-31T23:59:59Z.
    int64_t days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
    int64_t inDay = whole - days * 86400;
    int64_t year = 0;
    int month = 0, day = 0;
    civil::civilFromDays(days, year, month, day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year),
                  month, day, int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
    return buffer;
}

// "YYYY-MM-DDTHH:MM:SSZ", with an optional fraction of a second before the "Z".
std::optional<double> parseDate(std::string_view s) {
    // Reads exactly len digits, with no sign or blank allowed. The value in out means something
    // only when this returns true.
    auto number = [&](size_t pos, size_t len, int& out) {
        if (pos + len > s.size()) return false;
        out = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    // The length test comes first, and the fixed positions indexed after it rely on it: 20
    // characters are the shortest complete form, with the last at index 19.
    if (s.size() < 20 || !number(0, 4, year) || s[4] != '-' || !number(5, 2, month) || s[7] != '-' ||
        !number(8, 2, day) || s[10] != 'T' || !number(11, 2, hour) || s[13] != ':' ||
        !number(14, 2, minute) || s[16] != ':' || !number(17, 2, second))
        return std::nullopt;
    // The month is checked before it is handed to daysInMonth. Second 60 is let through for leap
    // seconds and simply adds up, so 23:59:60 equals midnight of the next day.
    if (month < 1 || month > 12 || day < 1 || day > civil::daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60)
        return std::nullopt;
    double fraction = 0;
    size_t pos = 19;
    if (s[pos] == '.') {
        double scale = 0.1;
        ++pos;
        if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return std::nullopt;
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01. At least
        // one digit must follow the point, which the line above has checked.
        for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10) fraction += (s[pos] - '0') * scale;
    }
    // The "Z" must be the very last character, so offsets such as "+01:00" and trailing text are
    // refused.
    if (pos + 1 != s.size() || s[pos] != 'Z') return std::nullopt;
    // "2001-01-01T00:00:00Z" is day 11323, which gives 978307200 seconds.
    return double(civil::daysFromCivil(year, month, day)) * 86400 + hour * 3600 + minute * 60 + second + fraction;
}

std::string formatReal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // and it ignores the locale, so the decimal mark is always a point. The buffer is ample for
    // that form.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::optional<double> parseReal(std::string_view s) {
    if (s == "+infinity" || s == "infinity" || s == "inf" || s == "+inf") return std::numeric_limits<double>::infinity();
    if (s == "-infinity" || s == "-inf") return -std::numeric_limits<double>::infinity();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    // from_chars takes a leading minus but not a plus, so the plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text has to be used up: "1.5x" stops early and is refused, as are an empty text
    // and a number out of double's range.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInteger(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow is an error rather than a wrap or a clamp: 9223372036854775808, one above the
    // int64_t maximum, gives nullopt. So does "1.0", because parsing stops at the point.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

// XML's white space (isXmlSpace), not the C locale's.
std::string_view trim(std::string_view s) { return orv::trimmed(s, " \t\n\r"); }

// Expects a valid code point; readEntity rules out zero, surrogates and values above 0x10FFFF
// before calling. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// ---------------------------------------------------------------------------------------------
// Reader: a small recursive-descent parser for the property-list subset of XML. Containers
// nest at most kMaxNestingDepth deep, as in JSON text, so that every value read from a reply
// can be kept in a property list and read back.

class Reader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit Reader(std::string_view text) : s_(text) {}

    PlistResult run() {
        PlistResult result;
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte-order mark
        skipMisc();
        Tag tag;
        if (!readOpenTag(tag)) return failed();
        // The root may also be a bare value without the plist element. Inside plist exactly one
        // value is read, since its closing tag has to follow.
        if (tag.name == "plist") {
            if (tag.selfClosing) {
                fail("the plist element is empty");
                return failed();
            }
            skipMisc();
            Tag inner;
            if (!readOpenTag(inner)) return failed();
            // The outermost container counts as depth 1, the same start plistDepth uses, so writer
            // and reader agree on the limit.
            if (!readValue(inner, result.value, 1)) return failed();
            skipMisc();
            if (!readCloseTag("plist")) return failed();
        } else if (!readValue(tag, result.value, 1)) {
            return failed();
        }
        skipMisc();
        if (pos_ != s_.size()) {
            fail("text after the end of the document");
            return failed();
        }
        return result;
    }

private:
    struct Tag {
        std::string name;
        bool selfClosing = false;
    };

    std::string_view s_;
    size_t pos_ = 0;
    std::string message_;
    size_t errorAt_ = 0;

    bool fail(const std::string& message) {
        // The first failure wins. An unterminated comment before the root moves pos_ to the end,
        // where readOpenTag then fails too; its vaguer "an element was expected" must not replace
        // the real cause.
        if (message_.empty()) {
            message_ = message;
            errorAt_ = pos_;
        }
        return false;
    }

    PlistResult failed() {
        // Starts from a new result, so a half-built tree never goes out together with an error.
        PlistResult result;
        if (message_.empty()) fail("malformed property list");
        result.error = makeError(kPlistErrorDomain, 1,
                                 Json{{"message", message_}, {"offset", static_cast<int64_t>(errorAt_)}});
        return result;
    }

    bool startsWith(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }

    bool skipPast(std::string_view end) {
        size_t found = s_.find(end, pos_);
        if (found == std::string_view::npos) {
            pos_ = s_.size();
            return fail("unterminated markup");
        }
        pos_ = found + end.size();
        return true;
    }

    // Blanks, comments, processing instructions and the document type between elements.
    void skipMisc() {
        for (;;) {
            while (pos_ < s_.size() && isXmlSpace(s_[pos_])) ++pos_;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return;
            } else if (startsWith("<!DOCTYPE")) {
                // An internal subset in square brackets holds declarations that end in '>'
                // themselves, so only a '>' outside the brackets closes the document type. Its
                // contents are skipped without being read, so entities declared there stay unknown
                // to readEntity.
                int brackets = 0;
                for (; pos_ < s_.size(); ++pos_) {
                    char c = s_[pos_];
                    if (c == '[') ++brackets;
                    if (c == ']') --brackets;
                    if (c == '>' && brackets <= 0) break;
                }
                if (pos_ >= s_.size()) return void(fail("unterminated document type"));
                ++pos_;
            } else {
                return;
            }
        }
    }

    static bool isNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == ':';
    }

    bool readOpenTag(Tag& tag) {
        if (pos_ >= s_.size() || s_[pos_] != '<') return fail("an element was expected");
        ++pos_;
        size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        // A closing tag also ends up here, because '/' is not a name character; callers that may
        // meet one look for it first.
        if (pos_ == start) return fail("an element name was expected");
        tag.name = std::string(s_.substr(start, pos_ - start));
        // Attributes are skipped (quoted values may hold '>').
        char quote = 0;
        for (; pos_ < s_.size(); ++pos_) {
            char c = s_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // The slash counts only directly before the '>'. In an attribute such as a="x/"
                // the character before the '>' is the quote, so that tag is not self-closing.
                tag.selfClosing = pos_ > start && s_[pos_ - 1] == '/';
                ++pos_;
                return true;
            } else if (c == '<') {
                // A '<' outside quotes means the tag was never closed; stopping here keeps it from
                // swallowing the next element.
                break;
            }
        }
        return fail("unterminated tag <" + tag.name + ">");
    }

    bool readCloseTag(std::string_view name) {
        if (!startsWith("</")) return fail("</" + std::string(name) + "> was expected");
        pos_ += 2;
        if (s_.substr(pos_, name.size()) != name) return fail("</" + std::string(name) + "> was expected");
        pos_ += name.size();
        while (pos_ < s_.size() && isXmlSpace(s_[pos_])) ++pos_;
        // Only blanks may stand between the name and the '>', so a longer name that merely begins
        // with the expected one is refused.
        if (pos_ >= s_.size() || s_[pos_] != '>') return fail("</" + std::string(name) + "> was expected");
        ++pos_;
        return true;
    }

    bool readEntity(std::string& out) {
        size_t end = s_.find(';', pos_);
        // pos_ is at the '&'. The limit leaves room for the longest valid references, such as
        // "&#x10FFFF;", and keeps a stray '&' from pairing with a semicolon far off in the text.
        // Failures here leave pos_ unmoved, so the reported offset is that of the '&'.
        if (end == std::string_view::npos || end - pos_ > 12) return fail("broken entity");
        std::string_view name = s_.substr(pos_ + 1, end - pos_ - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            // For "&#x41;" the name is "#x41" and the digits are "41", read in base 16 as 65, the
            // letter A. "&#65;" gives the same through base 10.
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // Leftover characters, overflow and missing digits are refused along with zero, the
            // surrogate range and anything above the last code point, none of which may reach
            // appendUtf8.
            if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty() || cp == 0 ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return fail("bad character reference");
            appendUtf8(out, cp);
        } else {
            return fail("unknown entity &" + std::string(name) + ";");
        }
        pos_ = end + 1;
        return true;
    }

    // Character data up to the closing tag of `name`: entities and CDATA decoded, comments
    // dropped; any other markup inside is an error.
    bool readText(std::string_view name, std::string& out) {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '&') {
                if (!readEntity(out)) return false;
            } else if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // The 9 is the length of the CDATA opening. What lies between is copied as it
                    // stands, so "&amp;" in there stays five characters.
                    size_t end = s_.find("]]>", pos_ + 9);
                    if (end == std::string_view::npos) return fail("unterminated CDATA section");
                    out.append(s_.substr(pos_ + 9, end - pos_ - 9));
                    pos_ = end + 3;
                } else if (startsWith("<!--")) {
                    if (!skipPast("-->")) return false;
                } else {
                    // Whatever other markup comes up must be the closing tag of this element. A
                    // nested element fails here, and success leaves pos_ just after the closing
                    // tag.
                    return readCloseTag(name);
                }
            } else {
                out += c;
                ++pos_;
            }
        }
        return fail("unterminated <" + std::string(name) + ">");
    }

    bool readValue(const Tag& tag, Plist& out, int depth) {
        const std::string& name = tag.name;
        if (name == "dict") return readDictionary(tag, out, depth);
        if (name == "array") return readArray(tag, out, depth);
        if (name == "true" || name == "false") {
            // Both the self-closing form and an open and close pair are accepted, the latter only
            // with blanks between.
            if (!tag.selfClosing) {
                std::string text;
                if (!readText(name, text)) return false;
                if (!trim(text).empty()) return fail("<" + name + "> holds text");
            }
            out = Plist::boolean(name == "true");
            return true;
        }
        std::string text;
        // Scalars share this step: a self-closing element counts as empty text. That makes an
        // empty string for string, but an error for integer, real and date, whose parsers refuse
        // empty input.
        if (!tag.selfClosing && !readText(name, text)) return false;
        if (name == "string") {
            // Not trimmed, unlike the numbers and dates below: blanks and line breaks are part of
            // a string.
            out = Plist::string(std::move(text));
        } else if (name == "integer") {
            auto v = parseInteger(trim(text));
            if (!v) return fail("bad integer '" + text + "'");
            out = Plist::integer(*v);
        } else if (name == "real") {
            auto v = parseReal(trim(text));
            if (!v) return fail("bad real '" + text + "'");
            out = Plist::real(*v);
        } else if (name == "date") {
            auto v = parseDate(trim(text));
            if (!v) return fail("bad date '" + text + "'");
            out = Plist::date(*v);
        } else if (name == "data") {
            auto v = base64Decode(text, /*lenient=*/true);
            if (!v) return fail("bad Base64 data");
            out = Plist::data(std::move(*v));
        } else {
            return fail("unexpected element <" + name + ">");
        }
        return true;
    }

    bool readDictionary(const Tag& tag, Plist& out, int depth) {
        // Bounds the recursion between readValue and the two container readers, so hostile or
        // damaged nesting fails with an error instead of using up the stack. Depth equal to
        // kMaxNestingDepth is still allowed.
        if (depth > kMaxNestingDepth) return fail("nesting too deep");
        out = Plist::dictionary();
        if (tag.selfClosing) return true;
        for (;;) {
            skipMisc();
            // Tested before readOpenTag, which would report the closing tag as a missing element
            // name. At the end of the text neither this nor the tag read succeeds, so the loop
            // ends with an error.
            if (startsWith("</")) return readCloseTag("dict");
            Tag keyTag;
            if (!readOpenTag(keyTag)) return false;
            if (keyTag.name != "key") return fail("<key> was expected in <dict>");
            std::string key;
            if (!keyTag.selfClosing && !readText("key", key)) return false;
            skipMisc();
            // Caught here only to name the key in the message. A self-closing key element is valid
            // and stands for the empty key.
            if (startsWith("</")) return fail("the key '" + key + "' has no value");
            Tag valueTag;
            if (!readOpenTag(valueTag)) return false;
            Plist value;
            if (!readValue(valueTag, value, depth + 1)) return false;
            // A repeated key replaces the earlier value instead of failing.
            out.set(std::move(key), std::move(value));
        }
    }

    bool readArray(const Tag& tag, Plist& out, int depth) {
        if (depth > kMaxNestingDepth) return fail("nesting too deep");
        out = Plist::array();
        if (tag.selfClosing) return true;
        for (;;) {
            skipMisc();
            if (startsWith("</")) return readCloseTag("array");
            Tag itemTag;
            if (!readOpenTag(itemTag)) return false;
            Plist item;
            if (!readValue(itemTag, item, depth + 1)) return false;
            out.append(std::move(item));
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Writer

void writeValue(std::string& out, const Plist& value, int indent) {
    // One tab per level. Indentation goes only around elements, never inside a scalar's text, so
    // strings read back unchanged.
    std::string tabs(static_cast<size_t>(indent), '\t');
    // Only strings and keys can hold characters that mean something in XML; numbers, dates and
    // Base64 text are written without escaping.
    auto element = [&](const char* name, std::string_view text, bool escape) {
        out += tabs + "<" + name + ">";
        if (escape) appendXmlEscaped(out, text);
        else out += text;
        out += std::string("</") + name + ">\n";
    };
    switch (value.type()) {
        case Plist::Type::String: element("string", value.stringValue(), true); break;
        case Plist::Type::Integer: element("integer", std::to_string(value.integerValue()), false); break;
        case Plist::Type::Real: element("real", formatReal(value.realValue()), false); break;
        case Plist::Type::Boolean: out += tabs + (value.boolValue() ? "<true/>\n" : "<false/>\n"); break;
        case Plist::Type::Date: element("date", formatDate(value.dateValue()), false); break;
        case Plist::Type::Data: element("data", base64Encode(value.dataValue()), false); break;
        case Plist::Type::Array:
            if (value.arrayValue().empty()) {
                out += tabs + "<array/>\n";
                break;
            }
            out += tabs + "<array>\n";
            // One level of recursion per nested container; writeFile and serializeJson check the
            // depth before they get here.
            for (const Plist& item : value.arrayValue()) writeValue(out, item, indent + 1);
            out += tabs + "</array>\n";
            break;
        case Plist::Type::Dictionary:
            if (value.dictionaryValue().empty()) {
                out += tabs + "<dict/>\n";
                break;
            }
            out += tabs + "<dict>\n";
            for (const auto& [key, item] : value.dictionaryValue()) {
                out += tabs + "\t<key>";
                appendXmlEscaped(out, key);
                out += "</key>\n";
                writeValue(out, item, indent + 1);
            }
            out += tabs + "</dict>\n";
            break;
    }
}

// Container depth of a value, as the reader counts it; stops once past the limit.
int plistDepth(const Plist& value) {
    int deepest = 0;
    // An explicit stack instead of recursion, so that measuring an overly deep tree cannot itself
    // run out of call stack. The pointers stay valid because the tree is not changed meanwhile.
    std::vector<std::pair<const Plist*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        const bool isArray = node->is(Plist::Type::Array);
        // Scalars add no depth: a lone string measures 0, and a dictionary holding an array of
        // strings measures 2.
        if (!isArray && !node->is(Plist::Type::Dictionary)) continue;
        deepest = std::max(deepest, depth);
        if (deepest > kMaxNestingDepth) break;
        if (isArray)
            for (const Plist& item : node->arrayValue()) pending.emplace_back(&item, depth + 1);
        else
            for (const auto& entry : node->dictionaryValue()) pending.emplace_back(&entry.second, depth + 1);
    }
    return deepest;
}

[[nodiscard]] ErrorPtr tooDeep() {
    return makeError(kPlistErrorDomain, 4,
                     Json{{"message", "nested deeper than " + std::to_string(kMaxNestingDepth) +
                                          " levels: it could not be read back"}});
}

}  // namespace

Json Plist::toJson() const {
    switch (type_) {
        case Type::String: return text_;
        case Type::Integer: return integer_;
        case Type::Real: return real_;
        case Type::Boolean: return boolean_;
        // JSON has no date or data kind, so both become strings, and fromJson brings them back as
        // String. A round trip through JSON therefore loses these two kinds.
        case Type::Date: return formatDate(real_);
        case Type::Data: return base64Encode(text_);
        case Type::Array: {
            Json out = Json::array();
            for (const Plist& item : array_) out.push_back(item.toJson());
            return out;
        }
        case Type::Dictionary: {
            Json out = Json::object();
            for (const auto& [key, item] : dictionary_) out[key] = item.toJson();
            return out;
        }
    }
    return Json();
}

std::optional<Plist> Plist::fromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return Plist::string(value.get<std::string>());
        case Json::value_t::boolean: return Plist::boolean(value.get<bool>());
        case Json::value_t::number_integer: return Plist::integer(value.get<int64_t>());
        case Json::value_t::number_unsigned: {
            uint64_t u = value.get<uint64_t>();
            // Integers are stored signed. Values up to the int64_t maximum stay exact; larger ones
            // become reals and may lose their low digits, as a double holds only 53 significant
            // bits.
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return Plist::integer(static_cast<int64_t>(u));
            return Plist::real(static_cast<double>(u));
        }
        case Json::value_t::number_float: return Plist::real(value.get<double>());
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return Plist::data(std::string(bytes.begin(), bytes.end()));
        }
        case Json::value_t::array: {
            Plist out = Plist::array();
            for (const Json& item : value) {
                auto converted = fromJson(item);
                // One null anywhere inside makes the whole conversion fail, rather than being
                // dropped and shifting the later items of the array.
                if (!converted) return std::nullopt;
                out.append(std::move(*converted));
            }
            return out;
        }
        case Json::value_t::object: {
            Plist out = Plist::dictionary();
            for (const auto& [key, item] : value.items()) {
                auto converted = fromJson(item);
                if (!converted) return std::nullopt;
                out.set(key, std::move(*converted));
            }
            return out;
        }
        default: return std::nullopt;
    }
}

std::ostream& operator<<(std::ostream& out, const Plist& value) {
    std::string text;
    // Writes only the element itself, without the XML header or the plist wrapper that serialize()
    // adds.
    writeValue(text, value, 0);
    return out << text;
}

PlistResult PropertyList::parse(std::string_view xml) { return Reader(xml).run(); }

std::string PropertyList::serialize(const Plist& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The root value starts without indentation, directly inside the plist element.
    writeValue(out, value, 0);
    out += "</plist>\n";
    return out;
}

PlistResult PropertyList::readFile(const std::string& path) {
    ErrorPtr error;
    // The qualification is needed: inside this class a plain readFile would find the member, which
    // returns a PlistResult.
    auto text = orv::readFile(path, &error);
    if (!text) return PlistResult{Plist(), error};
    return parse(*text);
}

ErrorPtr PropertyList::writeFile(const std::string& path, const Plist& value, unsigned mode) {
    // Checked before anything is written, so a value the reader would refuse never replaces a
    // readable file.
    if (plistDepth(value) > kMaxNestingDepth) return tooDeep();
    return writeFileAtomically(path, serialize(value), mode);
}

Json PropertyList::parseJson(std::string_view xml, ErrorPtr* error) {
    PlistResult result = parse(xml);
    // Assigned on success too, which clears an error left over from an earlier call.
    if (error) *error = result.error;
    // A null Json means failure even to a caller that passes no error, since no property-list kind
    // converts to null.
    return result.error ? Json() : result.value.toJson();
}

std::optional<std::string> PropertyList::serializeJson(const Json& value, ErrorPtr* error) {
    // Checked before converting: the conversion walks the value recursively.
    if (nestingDepth(value) > kMaxNestingDepth) {
        if (error) *error = tooDeep();
        return std::nullopt;
    }
    // With the depth already checked, a null inside the value is the one case reported from here.
    auto plist = Plist::fromJson(value);
    if (!plist) {
        if (error) *error = makeError(kPlistErrorDomain, 2, Json{{"message", "null has no property-list form"}});
        return std::nullopt;
    }
    if (error) *error = nullptr;
    return serialize(*plist);
}

// A file that cannot be read and one that cannot be parsed both come back as null, with the cause
// in error.
Json PropertyList::readJsonFile(const std::string& path, ErrorPtr* error) {
    PlistResult result = readFile(path);
    if (error) *error = result.error;
    return result.error ? Json() : result.value.toJson();
}

ErrorPtr PropertyList::writeJsonFile(const std::string& path, const Json& value, unsigned mode) {
    ErrorPtr error;
    auto text = serializeJson(value, &error);
    // Returns before the file is touched, so a value that has no property-list form leaves the old
    // contents in place.
    if (!text) return error;
    return writeFileAtomically(path, *text, mode);
}

}  // namespace orv
