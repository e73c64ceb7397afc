#pragma once
// XML property lists (the settings file, the settings rows, kept address lists, message
// lists). `Plist` is the exact value of a property list; most callers work in orv::Json and
// use the Json shortcuts of `PropertyList`, which convert as follows:
//   string -> text, integer -> integer, real -> number, true/false -> flag,
//   array -> array, dict -> object (document order kept),
//   date -> text "YYYY-MM-DDTHH:MM:SSZ", data -> Base64 text   (these two are one-way).
// From JSON, null cannot be written: a document holding one is refused.
//
// Reading never throws: malformed or hostile input (unknown elements, broken entities,
// unbalanced tags, containers nested deeper than kMaxNestingDepth) gives an error value with
// domain "orv.plist". Writing a file refuses, with such an error, a value nested deeper than
// reading accepts: a file that cannot be read back would lose everything in it.
//
// Thread-safety: values are plain data; the functions share no state (any thread).
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv {

inline constexpr const char* kPlistErrorDomain = "orv.plist";

class Plist {
public:
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Array = std::vector<Plist>;
    // In document order; keys are unique (setting an existing key replaces its value).
    using Dictionary = std::vector<std::pair<std::string, Plist>>;

    Plist();  // an empty dictionary
    static Plist string(std::string text);
    static Plist integer(int64_t value);
    static Plist real(double value);
    static Plist boolean(bool value);
    static Plist date(double secondsSince1970);
    static Plist data(std::string bytes);
    static Plist array(Array items = {});
    static Plist dictionary(Dictionary entries = {});

    Type type() const { return type_; }
    bool is(Type t) const { return type_ == t; }

    // Each reads its own type and gives the zero value ("", 0, NO, empty) for the others.
    const std::string& stringValue() const;
    int64_t integerValue() const;
    double realValue() const;
    bool boolValue() const;
    double dateValue() const;  // seconds since 1970
    const std::string& dataValue() const;
    const Array& arrayValue() const;
    const Dictionary& dictionaryValue() const;

    // Dictionary access; find() gives nullptr when missing or when this is no dictionary.
    const Plist* find(std::string_view key) const;
    void set(std::string key, Plist value);  // makes this a dictionary when it is not one
    void append(Plist value);                // makes this an array when it is not one

    Json toJson() const;
    // nullopt when the value holds a null anywhere.
    static std::optional<Plist> fromJson(const Json& value);

    bool operator==(const Plist& other) const;

private:
    explicit Plist(Type type);

    Type type_ = Type::Dictionary;
    std::string text_;  // string or data bytes
    int64_t integer_ = 0;
    double real_ = 0;   // real or date
    bool boolean_ = false;
    Array array_;
    Dictionary dictionary_;
};

// Writes the value as XML (for test failures).
std::ostream& operator<<(std::ostream& out, const Plist& value);

struct PlistResult {
    Plist value;
    ErrorPtr error;  // nullptr when `value` was read
};

class PropertyList {
public:
    // A document whose root is <plist version="1.0"> holding one value, or the value alone.
    static PlistResult parse(std::string_view xml);
    // The whole document: XML declaration, document type, <plist version="1.0">, tab-indented.
    // Any value (for printing): the writers below check the nesting first.
    static std::string serialize(const Plist& value);

    static PlistResult readFile(const std::string& path);
    // Atomic (FileUtils writeFileAtomically).
    [[nodiscard]] static ErrorPtr writeFile(const std::string& path, const Plist& value, unsigned mode = 0644);

    // Json shortcuts (conversion rules above). Read errors give null and set *error.
    static Json parseJson(std::string_view xml, ErrorPtr* error = nullptr);
    static std::optional<std::string> serializeJson(const Json& value, ErrorPtr* error = nullptr);
    static Json readJsonFile(const std::string& path, ErrorPtr* error = nullptr);
    [[nodiscard]] static ErrorPtr writeJsonFile(const std::string& path, const Json& value, unsigned mode = 0644);
};

}  // namespace orv
