/*
 * Loads the settings of a resources folder into one JSON object, lays an optional override file
 * over them and answers lookups by key. The constructor does the reading, and a file that fails
 * contributes no keys but leaves its error in loadError_. Afterwards mutex_ guards the settings,
 * and the readers hand out copies, so a result stays valid while setInfoValue changes the object.
 * The masked copy for printing is made from such a copy too.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InstallLayout.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

#ifndef ORV_RESOURCES_DIR
#define ORV_RESOURCES_DIR "resources"
#endif

namespace orv {

namespace {

// Reads a settings file: a property list, or a JSON object. Gives an object or an error.
Json readSettings(const std::string& path, ErrorPtr& error) {
    // The caller passes a null error: after the property-list parse a set error is what signals
    // failure.
    auto text = readFile(path, &error);
    if (!text) return Json::object();
    size_t first = text->find_first_not_of(" \t\r\n");
    Json value;
    // Only "{" selects JSON. A blank file, or one that starts with "[", goes to the property-list
    // parser.
    if (first != std::string::npos && (*text)[first] == '{') {
        std::shared_ptr<Json> parsed = parseJsonContainer(*text);
        if (!parsed) {
            error = makeError(kPlistErrorDomain, 1, Json{{"path", path}, {"message", "malformed JSON"}});
            return Json::object();
        }
        value = std::move(*parsed);
    } else {
        value = PropertyList::parseJson(*text, &error);
        if (error) return Json::object();
    }
    if (!value.is_object()) {
        error = makeError(kPlistErrorDomain, 3, Json{{"path", path}, {"message", "settings are not a dictionary"}});
        return Json::object();
    }
    return value;
}

// Goes by key name at every depth. The whole value under a secret key is replaced, even when it is
// an object or array, so nothing nested in it shows.
void maskInPlace(Json& value) {
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            if (Bundle::isSecretKey(key)) item = "***";
            else maskInPlace(item);
        }
    } else if (value.is_array()) {
        for (Json& item : value) maskInPlace(item);
    }
}

}  // namespace

std::string Bundle::defaultResourcePath() {
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("ORVIANTA_RESOURCES"); path && *path) return path;
    return install_layout::installedOr(install_layout::kResources, ORV_RESOURCES_DIR);
}

Bundle& Bundle::mainBundle() {
    // The environment is read on the first call only; changing the variables later has no effect
    // on this bundle.
    static Bundle* bundle = [] {
        const char* settings = std::getenv("ORVIANTA_SETTINGS");
        return new Bundle(defaultResourcePath(), settings ? settings : "");
    }();  // never destroyed: read from other singletons until the process ends
    return *bundle;
}

Bundle::Bundle(std::string resourcePath, std::string overridePath)
    : resourcePath_(std::move(resourcePath)), info_(std::make_unique<Json>(Json::object())) {
    ErrorPtr error;
    *info_ = readSettings(joinPath(resourcePath_, "Info.plist"), error);
    loadError_ = error;
    if (!overridePath.empty()) {
        ErrorPtr overrideError;
        Json overrides = readSettings(overridePath, overrideError);
        // Replacement is by top-level key: an override that holds a dictionary replaces the
        // earlier dictionary whole and does not merge with it.
        for (auto& [key, value] : overrides.items()) (*info_)[key] = value;
        // When both files fail, the override file's error is the one kept.
        if (overrideError) loadError_ = overrideError;
    }
}

std::string Bundle::pathForResource(const std::string& name, const std::string& ext) const {
    std::string file = ext.empty() ? name : name + "." + ext;
    auto path = safeJoin(resourcePath_, file);
    if (!path || !fileExists(*path) || isDirectory(*path)) return "";
    return *path;
}

Json Bundle::infoDictionary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return *info_;
}

Json Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = info_->find(key);
    return it == info_->end() ? Json() : *it;
}

std::optional<std::string> Bundle::stringForInfoDictionaryKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = info_->find(key);
    if (it == info_->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Takes no lock itself, because the call below locks mutex_, which is not recursive.
std::string Bundle::infoString(const std::string& key) const {
    return stringForInfoDictionaryKey(key).value_or("");
}

// A setting of 0 or -1 gives the fallback just as a missing one does, so 0 cannot be used to mean
// "no limit".
int64_t Bundle::positiveInteger(const std::string& key, int64_t fallback) const {
    auto value = longLongReading(objectForInfoDictionaryKey(key));
    return value && *value > 0 ? *value : fallback;
}

std::string Bundle::bundleIdentifier() const { return infoString(info_keys::kIdentifier); }
std::string Bundle::shortVersionString() const { return infoString(info_keys::kShortVersion); }
std::string Bundle::bundleVersion() const { return infoString(info_keys::kVersion); }

void Bundle::setInfoValue(const std::string& key, const Json& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (value.is_null()) info_->erase(key);
    else (*info_)[key] = value;
}

ErrorPtr Bundle::loadError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadError_;
}

bool Bundle::isSecretKey(std::string_view key) {
    const std::string lower = asciiLowercase(key);
    // These words must stay in lower case, since they are searched for in the lowered key:
    // "KSVClickSigningKey" becomes "ksvclicksigningkey" and matches "signingkey".
    for (const char* word : {"secret", "token", "signingkey", "password"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

Json Bundle::maskedInfoDictionary() const {
    Json copy = infoDictionary();
    maskInPlace(copy);
    return copy;
}

}  // namespace orv
