#include "platform/foundation/JsonValue.h"

#include <utility>
#include <vector>

// The one place the value type's members are compiled (see JsonValue.h).
template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace orv {

namespace {

// Counted on the text itself, outside strings, before the parser builds anything. A closing
// bracket without its opening one makes the text invalid whatever follows.
bool withinNestingLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > kMaxNestingDepth) return false;
                break;
            case ']':
            case '}':
                if (--depth < 0) return false;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<Json> parseJsonContainer(std::string_view text) {
    if (text.empty() || !withinNestingLimit(text)) return nullptr;
    auto parsed = std::make_shared<Json>(Json::parse(text, nullptr, /*allow_exceptions=*/false));
    if (parsed->is_discarded() || !(parsed->is_object() || parsed->is_array())) return nullptr;
    return parsed;
}

int nestingDepth(const Json& value, int limit) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > deepest) deepest = depth;
        if (deepest > limit) return limit + 1;
        for (const Json& child : *node)
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

}  // namespace orv
