/*
 * Reads and writes small JSON files for the local service, with per-user id lists as a layer on
 * top. Reading never repairs a file: unusable content yields null or an empty list, and the file
 * is replaced at the next write. An empty file name turns both directions off.
 */
#include "support/service/KeptFiles.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"

namespace orv::test {

Json readKeptJson(const std::string& file, const std::string& what) {
    if (file.empty()) return nullptr;
    const std::optional<std::string> stored = readFile(file);
    if (!stored) return nullptr;
    // Parsing without exceptions returns a discarded value for broken text; valid JSON that is not
    // an object is refused as well.
    Json kept = Json::parse(*stored, nullptr, false);
    if (kept.is_discarded() || !kept.is_object()) {
        std::fprintf(stderr, "local service: %s is no list of %s; none read\n", file.c_str(), what.c_str());
        return nullptr;
    }
    return kept;
}

void keepJson(const std::string& file, const Json& json, const std::string& what) {
    if (file.empty()) return;
    const std::string folder = std::filesystem::path(file).parent_path().string();
    // A bare file name has no parent folder to make. Folder and file are open to their owner only.
    ErrorPtr error = folder.empty() ? nullptr : makeDirectories(folder, 0700);
    if (!error) error = writeFileAtomically(file, json.dump(1), 0600);
    if (error) std::fprintf(stderr, "local service: %s not kept: %s\n", what.c_str(), error->description().c_str());
}

KeptLists readKeptLists(const std::string& file, const std::string& what) {
    KeptLists lists;
    const Json kept = readKeptJson(file, what);
    if (!kept.is_object()) return lists;
    for (const auto& [uid, ids] : kept.items()) {
        // Bad entries are skipped one by one, so the rest of the file still counts. A user with an
        // empty array keeps an empty list.
        if (uid.empty() || !ids.is_array()) continue;
        std::vector<std::string>& list = lists[uid];
        for (const Json& id : ids)
            if (id.is_string() && !id.get<std::string>().empty()) list.push_back(id.get<std::string>());
    }
    return lists;
}

void keepLists(const std::string& file, const KeptLists& lists, const std::string& what) {
    if (file.empty()) return;
    Json json = Json::object();
    for (const auto& [uid, ids] : lists) json[uid] = ids;
    keepJson(file, json, what);
}

}  // namespace orv::test
