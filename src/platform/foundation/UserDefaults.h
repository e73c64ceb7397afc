#pragma once
// User defaults: small named values of the application (texts, numbers, flags, arrays and
// dictionaries as orv::Json), kept in a property list under Library/Preferences/.
//
// Reads look in the application's own values first, then in the registration domain
// (registerDefaults, never stored). Changes are held in memory until synchronize() writes the
// whole file atomically; the standard instance also writes pending changes when the process
// exits normally.
//
// The typed getters read as the platform did: numbers and texts convert into each other by
// the value rules of Value.h ("12abc" is 12, "YES" is true); a missing key or a value without
// such a reading (array, dictionary) gives 0 / NO / nullopt.
//
// Thread-safety: any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace orv {

class UserDefaults {
public:
    // The application's defaults: <home>/Library/Preferences/orvianta.plist.
    static UserDefaults& standardUserDefaults();
    static std::string standardPath();
    // The largest defaults file read: its largest value, a full list of pending usage events
    // (1,000 records of at most 16 KiB), with room for the property list's escapes. A larger
    // file is set aside unread, as a damaged one is.
    static constexpr uint64_t kMaxFileBytes = 128ull * 1024 * 1024;

    // Reads the file now (a missing file is empty; a damaged one is set aside as
    // "<path>.damaged" and the defaults start empty).
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& path() const { return path_; }

    Json objectForKey(const std::string& key) const;  // null when missing
    std::optional<std::string> stringForKey(const std::string& key) const;  // texts, numbers as text
    int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<Json> arrayForKey(const std::string& key) const;       // arrays only
    std::optional<Json> dictionaryForKey(const std::string& key) const;  // objects only

    // A null value removes the key. A value holding a null inside cannot be stored in a
    // property list: it is refused (with a logged warning) and the old value stays.
    void setObject(const Json& value, const std::string& key);
    // Typed forms, usable without the full JSON header.
    void setString(const std::string& value, const std::string& key);
    void setInteger(int64_t value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void removeObject(const std::string& key);
    // Sets the keys of `dictionary` together (a null value removes its key): no write of the
    // file holds some of them without the others. A value holding a null inside refuses the
    // whole call (logged) and nothing changes; false then.
    [[nodiscard]] bool setObjects(const Json& dictionary);

    // Adds to the registration domain: values answered for keys the application never set.
    void registerDefaults(const Json& dictionary);

    // Writes the values when they changed since the last write. YES when the file holds them.
    bool synchronize();

private:
    std::string path_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;  // one write of the file at a time; taken before mutex_
    std::unique_ptr<Json> values_;      // an object
    std::unique_ptr<Json> registered_;  // an object
    bool dirty_ = false;
    uint64_t generation_ = 0;  // counts changes, so a write knows whether it caught the last

    Json lookup(const std::string& key) const;  // caller holds mutex_
};

}  // namespace orv
