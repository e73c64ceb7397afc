// Every picture the code asks the image lookup for is in resources/. The sources are read as
// tokens: the lookup's calls, the helpers that hand a parameter on to it (found by following
// the calls), the constants, tables and small functions their arguments name, the names built
// from a prefix or a format with a number, and the icons that data tables name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the tests of this folder are compiled in batches.
namespace image_scan {

namespace fs = std::filesystem;

struct ImageToken {
    enum Kind { Ident, Text, Other } kind;
    std::string value;
};

struct ImageSource {
    std::string path;
    std::vector<ImageToken> tokens;
};

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Identifiers, string literals (their text, escapes kept as written) and single marks; comments,
// numbers and preprocessor lines dropped.
std::vector<ImageToken> tokenize(const std::string& code) {
    std::vector<ImageToken> out;
    size_t i = 0;
    const size_t n = code.size();
    bool lineStart = true;
    while (i < n) {
        const char c = code[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            while (i < n && code[i] != '\n') i += code[i] == '\\' ? 2 : 1;
            continue;
        }
        lineStart = false;
        if (code.compare(i, 2, "//") == 0) {
            while (i < n && code[i] != '\n') ++i;
        } else if (code.compare(i, 2, "/*") == 0) {
            const size_t end = code.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == 'R' && code.compare(i, 3, "R\"(") == 0) {
            const size_t end = code.find(")\"", i + 3);
            out.push_back({ImageToken::Text, code.substr(i + 3, end - i - 3)});
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < n && code[i] != '"') {
                if (code[i] == '\\' && i + 1 < n) text += code[i++];
                text += code[i++];
            }
            ++i;
            out.push_back({ImageToken::Text, text});
        } else if (c == '\'') {
            ++i;
            while (i < n && code[i] != '\'') i += code[i] == '\\' ? 2 : 1;
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < n && (isIdentChar(code[i]) || code[i] == '.' || code[i] == '\'')) ++i;
        } else if (isIdentChar(c)) {
            const size_t start = i;
            while (i < n && isIdentChar(code[i])) ++i;
            out.push_back({ImageToken::Ident, code.substr(start, i - start)});
        } else {
            out.push_back({ImageToken::Other, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

bool is(const std::vector<ImageToken>& t, size_t i, const char* mark) {
    return i < t.size() && t[i].kind == ImageToken::Other && t[i].value == mark;
}

// Whether the token at i follows "->".
bool memberArrow(const std::vector<ImageToken>& t, size_t i) { return i > 1 && is(t, i - 1, ">") && is(t, i - 2, "-"); }

// The index just past the bracket that closes the one at `open`.
size_t closing(const std::vector<ImageToken>& t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind != ImageToken::Other) continue;
        const char c = t[i].value[0];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return i + 1;
        }
    }
    return t.size();
}

// The top-level comma-separated parts of the brackets' contents [open + 1, close - 1).
std::vector<std::pair<size_t, size_t>> arguments(const std::vector<ImageToken>& t, size_t open, size_t close) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = open + 1;
    for (size_t i = open + 1; i + 1 < close;) {
        if (is(t, i, "(") || is(t, i, "[") || is(t, i, "{")) {
            i = closing(t, i);
            continue;
        }
        if (is(t, i, ",")) {
            out.emplace_back(start, i);
            start = i + 1;
        }
        ++i;
    }
    if (close > 0 && start < close - 1) out.emplace_back(start, close - 1);
    return out;
}

const std::set<std::string>& keywords() {
    static const std::set<std::string> words{"if", "for", "while", "switch", "catch", "return", "sizeof",
                                             "decltype", "static_cast", "alignof", "noexcept"};
    return words;
}

struct Definition {
    const ImageSource* source;
    std::vector<std::string> parameters;
    size_t bodyOpen, bodyClose;
    std::set<size_t> imageParameters;  // the parameters it hands on to a lookup
};

struct Found {
    std::set<std::string> names;      // whole names
    std::set<std::string> patterns;   // regular expressions of names built with a number
    std::map<std::string, std::string> where;
};

// The shape of a picture's name in a table: ASCII with no blanks, marked as a file name by an
// underscore or an extension.
bool looksLikeImageName(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!(isIdentChar(c) || c == '@' || c == '.' || c == '&' || c == '-')) return false;
    return text.find('_') != std::string::npos || text.ends_with(".png") || text.ends_with(".jpg");
}

std::string patternOfFormat(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            size_t j = i + 1;
            while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == 'l')) ++j;
            if (j < format.size() && (format[j] == 'd' || format[j] == 'u' || format[j] == 'i')) {
                out += "[0-9]+";
                i = j;
                continue;
            }
        }
        if (std::string(".^$|()[]{}*+?\\").find(format[i]) != std::string::npos) out += '\\';
        out += format[i];
    }
    return out;
}

class ImageNameScan {
public:
    explicit ImageNameScan(std::vector<ImageSource> sources) : sources_(std::move(sources)) {
        for (const auto& source : sources_) collectDefinitions(source);
        // Helpers that hand one of their parameters on to a lookup are lookups too.
        for (bool grew = true; grew;) {
            grew = false;
            for (auto& [name, defs] : definitions_)
                for (Definition& def : defs)
                    for (size_t p = 0; p < def.parameters.size(); ++p)
                        if (!def.imageParameters.count(p) && passesOn(def, def.parameters[p])) {
                            def.imageParameters.insert(p);
                            grew = true;
                        }
        }
    }

    Found run() {
        Found found;
        for (const auto& source : sources_) {
            const auto& t = source.tokens;
            for (size_t i = 0; i + 1 < t.size(); ++i) {
                // Calls of a lookup: the arguments it takes a name from.
                if (t[i].kind == ImageToken::Ident && is(t, i + 1, "(") && !isDefinitionAt(t, i)) {
                    const std::set<size_t> taken = imageArguments(source, t[i].value);
                    if (taken.empty()) continue;
                    const auto args = arguments(t, i + 1, closing(t, i + 1));
                    for (size_t index : taken)
                        if (index < args.size()) evaluate(source, args[index].first, args[index].second, found, 0);
                }
                // Data that names an icon: {"icon", "name"}.
                if (t[i].kind == ImageToken::Text && (t[i].value == "icon" || t[i].value == "image") &&
                    is(t, i + 1, ",") && i + 2 < t.size() && t[i + 2].kind == ImageToken::Text &&
                    (t[i + 2].value.ends_with(".png") || t[i + 2].value.ends_with(".jpg")))
                    add(found, t[i + 2].value, source.path);
            }
        }
        return found;
    }

    static void addPattern(Found& found, std::string pattern, const std::string& where) {
        // Matched against the pictures' names, without extension and scale.
        for (const char* tail : {"\\.png", "\\.jpg", "@2x"})
            if (pattern.ends_with(tail)) pattern.resize(pattern.size() - std::strlen(tail));
        found.patterns.insert(pattern);
        found.where.emplace(pattern, where);
    }

    static void add(Found& found, const std::string& name, const std::string& where) {
        found.names.insert(name);
        found.where.emplace(name, where);
    }

private:
    void collectDefinitions(const ImageSource& source) {
        const auto& t = source.tokens;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != ImageToken::Ident || !is(t, i + 1, "(") || keywords().count(t[i].value)) continue;
            size_t body = 0;
            if (!isDefinitionAt(t, i, &body)) continue;
            Definition def{&source, {}, body, closing(t, body), {}};
            const size_t close = closing(t, i + 1);
            for (auto [from, to] : arguments(t, i + 1, close)) {
                std::string name;
                for (size_t k = from; k < to && !is(t, k, "="); ++k)
                    if (t[k].kind == ImageToken::Ident) name = t[k].value;
                def.parameters.push_back(name);
            }
            definitions_[t[i].value].push_back(def);
        }
    }

    // A name followed by its parameters and a body (qualifiers in between), not a call.
    static bool isDefinitionAt(const std::vector<ImageToken>& t, size_t i, size_t* bodyOut = nullptr) {
        if (i > 0 && (is(t, i - 1, ".") || memberArrow(t, i) || is(t, i - 1, "(") || is(t, i - 1, ",") ||
                      is(t, i - 1, "=") || is(t, i - 1, "?") || is(t, i - 1, "!")))
            return false;
        if (i > 0 && t[i - 1].kind == ImageToken::Ident && t[i - 1].value == "return") return false;
        size_t k = closing(t, i + 1);
        while (k < t.size() && t[k].kind == ImageToken::Ident &&
               (t[k].value == "const" || t[k].value == "override" || t[k].value == "noexcept" ||
                t[k].value == "final"))
            ++k;
        if (!is(t, k, "{")) return false;
        if (bodyOut) *bodyOut = k;
        return true;
    }

    // The arguments a call of `function` from the source takes picture names from: a
    // function of that name in the same file, else any of that name.
    std::set<size_t> imageArguments(const ImageSource& caller, const std::string& function) const {
        if (function == "imageNamed") return {0};
        auto defs = definitions_.find(function);
        if (defs == definitions_.end()) return {};
        const bool local = std::any_of(defs->second.begin(), defs->second.end(),
                                       [&](const Definition& d) { return d.source == &caller; });
        std::set<size_t> out;
        for (const Definition& def : defs->second)
            if (!local || def.source == &caller) out.insert(def.imageParameters.begin(), def.imageParameters.end());
        return out;
    }

    // Whether the body passes the parameter to a lookup.
    bool passesOn(const Definition& def, const std::string& parameter) const {
        if (parameter.empty()) return false;
        const auto& t = def.source->tokens;
        for (size_t i = def.bodyOpen; i + 1 < def.bodyClose; ++i) {
            if (t[i].kind != ImageToken::Ident || !is(t, i + 1, "(")) continue;
            const std::set<size_t> taken = imageArguments(*def.source, t[i].value);
            const auto args = arguments(t, i + 1, closing(t, i + 1));
            for (size_t index : taken) {
                if (index >= args.size()) continue;
                // Only where the argument is the parameter itself, not what a call makes of it.
                for (size_t k = args[index].first; k < args[index].second; ++k) {
                    if (t[k].kind == ImageToken::Ident && is(t, k + 1, "(")) {
                        k = closing(t, k + 1) - 1;
                        continue;
                    }
                    if (t[k].kind == ImageToken::Ident && t[k].value == parameter && !(k > 0 && is(t, k - 1, ".")))
                        return true;
                }
            }
        }
        return false;
    }

    // The names an expression [from, to) of the source can give.
    void evaluate(const ImageSource& source, size_t from, size_t to, Found& found, int depth) {
        if (depth > 3) return;
        const auto& t = source.tokens;
        for (size_t k = from; k < to; ++k) {
            if (t[k].kind == ImageToken::Text && is(t, k + 1, "+")) {
                // A name built from texts and numbers: "area_map_" + std::to_string(type) + ".png".
                std::string pattern = patternOfFormat(t[k].value);
                while (is(t, k + 1, "+")) {
                    k += 2;
                    if (k < to && t[k].kind == ImageToken::Text) {
                        pattern += patternOfFormat(t[k].value);
                        continue;
                    }
                    while (k + 1 < to && (is(t, k + 1, ":") || is(t, k + 1, "(") || (k > 0 && is(t, k, ":")))) {
                        if (is(t, k + 1, "(")) k = closing(t, k + 1) - 1;
                        else ++k;
                    }
                    pattern += "[0-9]+";
                }
                addPattern(found, pattern, source.path);
            } else if (t[k].kind == ImageToken::Text) {
                const std::string& text = t[k].value;
                if (text.empty()) continue;
                if (text.find('%') != std::string::npos) addPattern(found, patternOfFormat(text), source.path);
                else add(found, text, source.path);
            } else if (is(t, k, "[")) {
                k = closing(t, k) - 1;  // a key or an index, not a name
            } else if (t[k].kind == ImageToken::Ident && (k == from || !(is(t, k - 1, ".") || memberArrow(t, k)))) {
                const std::string& name = t[k].value;
                if (is(t, k + 1, "(")) {
                    if (imageArguments(source, name).empty())
                        returnsOf(source, name, k > 0 && is(t, k - 1, ":"), found, depth);
                    k = closing(t, k + 1) - 1;
                } else if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]))) {
                    constantOf(source, name, found);
                }
            }
        }
    }

    // What a function gives back: its return expressions, or the names and formats its body
    // writes when it returns a local buffer. A function of the caller's file first; one
    // elsewhere when the call names its class or namespace or only one has the name (a lambda
    // of the caller is not followed).
    void returnsOf(const ImageSource& caller, const std::string& function, bool qualified, Found& found, int depth) {
        auto defs = definitions_.find(function);
        if (defs == definitions_.end()) return;
        const bool local = std::any_of(defs->second.begin(), defs->second.end(),
                                       [&](const Definition& d) { return d.source == &caller; });
        if (!local && !qualified && defs->second.size() > 1) return;
        for (const Definition& def : defs->second) {
            if (local && def.source != &caller) continue;
            const auto& t = def.source->tokens;
            for (size_t k = def.bodyOpen; k < def.bodyClose; ++k) {
                if (t[k].kind != ImageToken::Ident || t[k].value != "return") continue;
                size_t end = k + 1;
                while (end < def.bodyClose && !is(t, end, ";")) {
                    if (is(t, end, "(") || is(t, end, "[") || is(t, end, "{")) end = closing(t, end);
                    else ++end;
                }
                const bool local = end == k + 2 && t[k + 1].kind == ImageToken::Ident &&
                                   !(t[k + 1].value.size() > 1 && t[k + 1].value[0] == 'k');
                if (!local) {
                    evaluate(*def.source, k + 1, end, found, depth + 1);
                    continue;
                }
                for (size_t b = def.bodyOpen; b < def.bodyClose; ++b)
                    if (t[b].kind == ImageToken::Text && t[b].value.find('%') != std::string::npos &&
                        looksLikeImageName(std::regex_replace(t[b].value, std::regex("%[0-9l]*[diu]"), "1")))
                        addPattern(found, patternOfFormat(t[b].value), def.source->path);
            }
        }
    }

    // A constant's text, or the picture names of the table it holds; in the same file first.
    void constantOf(const ImageSource& here, const std::string& constant, Found& found) {
        std::vector<const ImageSource*> order{&here};
        for (const auto& source : sources_)
            if (&source != &here) order.push_back(&source);
        for (const ImageSource* source : order) {
            const auto& t = source->tokens;
            for (size_t k = 0; k + 2 < t.size(); ++k) {
                if (t[k].kind != ImageToken::Ident || t[k].value != constant) continue;
                size_t v = k + 1;
                if (is(t, v, "[")) v = closing(t, v);
                if (!is(t, v, "=") && !is(t, v, "{")) continue;
                if (is(t, v, "=")) ++v;
                if (v < t.size() && t[v].kind == ImageToken::Text) {
                    add(found, t[v].value, source->path);
                    return;
                }
                if (!is(t, v, "{")) continue;
                const size_t end = closing(t, v);
                for (size_t e = v; e < end; ++e)
                    if (t[e].kind == ImageToken::Text && looksLikeImageName(t[e].value))
                        add(found, t[e].value, source->path);
                return;
            }
        }
    }

    std::vector<ImageSource> sources_;
    std::map<std::string, std::vector<Definition>> definitions_;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<ImageSource> readSources(const std::vector<fs::path>& roots) {
    std::vector<ImageSource> out;
    for (const auto& root : roots)
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                out.push_back({fs::relative(entry.path(), ORV_SOURCE_DIR).string(), tokenize(readText(entry.path()))});
        }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

// The icons property lists name: the string after a key that speaks of an icon or image.
void addPropertyListIcons(const fs::path& folder, Found& found) {
    static const std::regex kIconEntry(R"(<key>[^<]*(icon|image|img)[^<]*</key>\s*<string>([^<]+)</string>)",
                                       std::regex::icase);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".plist") continue;
        const std::string text = readText(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kIconEntry); it != std::sregex_iterator(); ++it)
            ImageNameScan::add(found, (*it)[2].str(), entry.path().filename().string());
    }
}

// The resources' picture names without scale and extension.
std::set<std::string> resourcePictures() {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(ORV_RESOURCES_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".png" && ext != ".jpg") continue;
        std::string stem = entry.path().stem().string();
        if (stem.ends_with("@2x")) stem.resize(stem.size() - 3);
        out.insert(stem);
    }
    return out;
}

std::string stemOf(std::string name) {
    for (const char* ext : {".png", ".jpg"})
        if (name.ends_with(ext)) name.resize(name.size() - 4);
    if (name.ends_with("@2x")) name.resize(name.size() - 3);
    return name;
}

TEST(ImageNames, TheScanFollowsHelpersConstantsTablesAndBuiltNames) {
    // A small program with every form the application uses.
    const std::string program = R"cpp(
        const char* const kShadow = "shadow_bg";
        const char* kRows[] = {"row_a", "标题"};
        struct Tab { const char* title; const char* icon; } kTabs[] = {{"首页", "nav_home"}, {"我", "nav_me"}};
        std::string typeIcon(int t) { if (t == 1) return "type_one"; return kTypeNames[t]; }
        const char* kTypeNames[] = {"type_zero", "type_two"};
        std::string numbered(int n) { char b[32]; snprintf(b, 32, "lantern_%02d", n); return b; }
        std::shared_ptr<UIImageView> iconAt(double x, const std::string& name) {
            return make(x, orv::UIImage::imageNamed(name));  // a helper: its second argument
        }
        void f(bool on) {
            orv::UIImage::imageNamed(on ? "dot_on" : "dot_off");
            orv::UIImage::imageNamed(kShadow);
            orv::UIImage::imageNamed(kTabs[i].icon);
            orv::UIImage::imageNamed(typeIcon(2));
            orv::UIImage::imageNamed(numbered(3));
            orv::UIImage::imageNamed("share_icon_" + std::to_string(type));
            orv::UIImage::imageNamed("area_" + std::to_string(n) + ".png");
            iconAt(3, "helper_icon");
            orv::Json row{{"title", "x"}, {"icon", "json_icon.png"}};
            orv::UIImage::imageNamed(kRows[0]);
        }
    )cpp";
    ImageNameScan scan({{"sample.cpp", tokenize(program)}});
    const Found found = scan.run();
    EXPECT_EQ(found.names, (std::set<std::string>{"dot_on", "dot_off", "shadow_bg", "nav_home", "nav_me",
                                                  "type_one", "type_zero", "type_two", "helper_icon",
                                                  "json_icon.png", "row_a"}));
    EXPECT_EQ(found.patterns, (std::set<std::string>{"lantern_[0-9]+", "share_icon_[0-9]+", "area_[0-9]+"}));
}

TEST(ImageNames, EveryPictureTheCodeNamesIsInTheResources) {
    ImageNameScan scan(readSources({fs::path(ORV_SOURCE_DIR) / "src", fs::path(ORV_SOURCE_DIR) / "tools"}));
    Found found = scan.run();
    addPropertyListIcons(ORV_RESOURCES_DIR, found);
    const std::set<std::string> pictures = resourcePictures();
    // The scan finds the lookups at all: a few the application is known to name.
    for (const char* known : {"icon_back", "dot_hover", "default_user_icon_01"}) EXPECT_TRUE(pictures.count(known));
    EXPECT_GT(found.names.size(), 100u);

    std::vector<std::string> missing;
    for (const std::string& name : found.names)
        if (!pictures.count(stemOf(name))) missing.push_back(name + "  (" + found.where[name] + ")");
    for (const std::string& pattern : found.patterns) {
        const std::regex re(pattern);
        if (std::none_of(pictures.begin(), pictures.end(), [&](const auto& p) { return std::regex_match(p, re); }))
            missing.push_back("a name of the form " + pattern + "  (" + found.where[pattern] + ")");
    }
    std::string list;
    for (const auto& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " pictures are named but not in resources/:" << list;
}

}  // namespace image_scan
