/*
 * Keeps settings in two JSON objects, the values set and the registered fallbacks, and saves the
 * first of them to a property list. Reads take mutex_ and answer copies, looking in the set values
 * before the registered ones. Writes change memory only, marking the store dirty and raising
 * generation_; synchronize() later puts a snapshot on the disk. There writeMutex_ is taken before
 * mutex_, and code that needs both must keep that order to avoid a deadlock.
 */
#include "platform/foundation/UserDefaults.h"

#include <cstdlib>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/Value.h"

namespace orv {

namespace {

// Looks at every depth, in array items and in object values: {"a":[1,null]} holds one, an empty
// array does not. Property lists have no null, so such a value could not be saved.
bool holdsNull(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_structured()) {
        for (const Json& item : value)
            if (holdsNull(item)) return true;
    }
    return false;
}

}  // namespace

std::string UserDefaults::standardPath() {
    return joinPath(Sandbox::preferencesDirectory(), "orvianta.plist");
}

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults* defaults = [] {
        auto* made = new UserDefaults(standardPath());  // never destroyed
        // What was set but not yet synchronised still reaches the disk at a normal exit,
        // unless the application's folders were removed meanwhile: they are not made again.
        std::atexit([] {
            UserDefaults& standard = standardUserDefaults();
            if (isDirectory(parentDirectory(standard.path()))) standard.synchronize();
        });
        return made;
    }();
    return *defaults;
}

UserDefaults::UserDefaults(std::string path)
    : path_(std::move(path)),
      values_(std::make_unique<Json>(Json::object())),
      registered_(std::make_unique<Json>(Json::object())) {
    // A damaged file is set aside (and logged) rather than overwritten at the next write.
    Json loaded;
    if (readPropertyListStore(path_, /*wantArray=*/false, loaded, nullptr, kMaxFileBytes) == StoreFileState::Read)
        *values_ = std::move(loaded);
}

UserDefaults::~UserDefaults() = default;

// Takes no lock: the caller must hold mutex_, which is not recursive. With 5 registered and 7 set
// the answer is 7, and 5 again once the key is removed; a key in neither gives null.
Json UserDefaults::lookup(const std::string& key) const {
    auto it = values_->find(key);
    if (it != values_->end()) return *it;
    auto reg = registered_->find(key);
    if (reg != registered_->end()) return *reg;
    return Json();
}

Json UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lookup(key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stringReading(lookup(key));
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longLongReading(lookup(key)).value_or(0);
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boolReading(lookup(key)).value_or(false);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return doubleReading(lookup(key)).value_or(0.0);
}

std::optional<Json> UserDefaults::arrayForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Json value = lookup(key);
    // A set value of another kind gives nullopt even when an array is registered for the key,
    // because the lookup has already settled on the set one.
    if (!value.is_array()) return std::nullopt;
    return value;
}

std::optional<Json> UserDefaults::dictionaryForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Json value = lookup(key);
    if (!value.is_object()) return std::nullopt;
    return value;
}

void UserDefaults::setObject(const Json& value, const std::string& key) {
    if (value.is_null()) {
        // Called before the lock is taken, since removeObject locks mutex_ itself and a second
        // lock on the same thread could hang.
        removeObject(key);
        return;
    }
    if (holdsNull(value)) {
        logWarning("UserDefaults", "refused a value holding null for the key " + key);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    (*values_)[key] = value;
    dirty_ = true;
    ++generation_;
}

void UserDefaults::setString(const std::string& value, const std::string& key) { setObject(Json(value), key); }
void UserDefaults::setInteger(int64_t value, const std::string& key) { setObject(Json(value), key); }
void UserDefaults::setBool(bool value, const std::string& key) { setObject(Json(value), key); }
void UserDefaults::setDouble(double value, const std::string& key) { setObject(Json(value), key); }

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (values_->erase(key) > 0) {
        dirty_ = true;
        ++generation_;
    }
}

// All or nothing: the first pass checks every value before the second changes one.
// {"a":1,"b":null} sets a and removes b, while {"a":1,"b":[null]} changes nothing and returns
// false. One lock over the second pass keeps readers from seeing half of it.
bool UserDefaults::setObjects(const Json& dictionary) {
    if (!dictionary.is_object()) return false;
    for (const auto& [key, value] : dictionary.items()) {
        if (!value.is_null() && holdsNull(value)) {
            logWarning("UserDefaults", "refused a value holding null for the key " + key);
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, value] : dictionary.items()) {
        if (value.is_null())
            values_->erase(key);
        else
            (*values_)[key] = value;
    }
    dirty_ = true;
    ++generation_;
    return true;
}

// These stay in memory: the snapshot that synchronize() writes leaves them out, so they must be
// registered again at each launch. A repeated key takes the newer value.
void UserDefaults::registerDefaults(const Json& dictionary) {
    if (!dictionary.is_object()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, value] : dictionary.items()) (*registered_)[key] = value;
}

bool UserDefaults::synchronize() {
    // The file is written outside the values' lock, so that readers on other threads do not
    // wait for the disk; writes are taken one at a time, each from a copy made after the one
    // before it was written, so the file never goes back to older values.
    std::lock_guard<std::mutex> writing(writeMutex_);
    Json snapshot;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!dirty_) return true;
        snapshot = *values_;
        generation = generation_;
    }
    // The folder may be new (first run) or removed while the process ran.
    ErrorPtr error = makeDirectories(parentDirectory(path_), 0700);
    if (!error) error = PropertyList::writeJsonFile(path_, snapshot);
    if (error) {
        // dirty_ stays true here, so the next call tries again.
        storeWriteFailed(path_, error);
        return false;
    }
    storeWritten(path_);
    std::lock_guard<std::mutex> lock(mutex_);
    // A setter may have run during the write: with a snapshot of generation 4 and generation_ now
    // 5, dirty_ stays true and the next call writes the newer value.
    if (generation_ == generation) dirty_ = false;
    return true;
}

}  // namespace orv
