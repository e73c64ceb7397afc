#pragma once
// What the local service keeps in its data folder so that it outlives a restart (registered
// accounts, favourite places, wish lists): one JSON file per kind, written whole and atomically
// at each change, its folder made when missing.
//
// Thread-safety: any thread; a caller writing one file from several threads serialises them.
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

// The JSON the file holds; null when `file` is "" or missing. A damaged file is said on the
// standard error (as `what`) and read as null, and left for a person to look at (the next
// change replaces it).
Json readKeptJson(const std::string& file, const std::string& what);
// Writes `json` to `file` (nothing when `file` is ""); a failure is said on the standard error.
void keepJson(const std::string& file, const Json& json, const std::string& what);

// Lists of ids by user ({"<uid>": ["<id>", ...]}): a favourite or wish list per user.
using KeptLists = std::map<std::string, std::vector<std::string>>;
KeptLists readKeptLists(const std::string& file, const std::string& what);
void keepLists(const std::string& file, const KeptLists& lists, const std::string& what);

}  // namespace orv::test
