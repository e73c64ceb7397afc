#pragma once
// The one JSON value type of the system: objects keep their insertion order, so the text
// written from the same dictionary is the same in every run and every process.
#include <nlohmann/json_fwd.hpp>

namespace orv {
using Json = nlohmann::ordered_json;
}  // namespace orv
