#pragma once
// The key-value cache (Library/workshop/cachedb.sqlite, table t_cache): whole replies of the
// models, small lists and marks of the guide layer, and the search history.
//
// Row times are the application's clock in the device's time zone (TimeZone::systemTimeZone),
// written and read in that one zone; SQLite's own 'localtime' follows the C library's zone,
// which may differ and would make a cached list look hours old or new.
//
// Thread-safety: any thread. The models' parse threads reach it as well as the main thread,
// so every operation holds the shared instance's lock for its whole use of the connection
// the instance keeps.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv { class SqliteDatabase; }

namespace orv::store {

// One row of t_cache.
class CacheItem {
public:
    // Null for a row dictionary that is not an object or is empty. Times are read with
    // "yyyy-MM-dd HH:mm:ss" in the device's time zone (nothing when they do not parse).
    static std::shared_ptr<CacheItem> initWithDict(const orv::Json& row);
    // A moment as the rows keep it: "yyyy-MM-dd HH:mm:ss" in the device's time zone, the zone
    // the rows are read in (whole seconds).
    static std::string stampText(orv::Date date);

    const std::string& key() const { return key_; }
    const std::optional<std::string>& value() const { return value_; }
    const std::optional<orv::Date>& utime() const { return utime_; }
    const std::optional<orv::Date>& ctime() const { return ctime_; }

private:
    std::string key_;
    std::optional<std::string> value_;
    std::optional<orv::Date> utime_;
    std::optional<orv::Date> ctime_;
};

class CacheDB {
public:
    // The shared instance over cachedb.sqlite (made on first use, with the file and table).
    static CacheDB& defaultCacheDB();
    // The database file path (made afresh on each call).
    static std::string database();

    // Stores the text, or deletes the key for nothing; whether it was written. An empty key
    // does nothing (and is not written).
    [[nodiscard]] static bool setValue(const std::optional<std::string>& value, const std::string& key);
    static std::optional<std::string> valueForKey(const std::string& key);
    // Reads the key's value without a copy, through a reading connection of the caller's own,
    // so that neither the shared connection nor its lock waits for a large value: `read` gets
    // its bytes, valid during the call, or nothing when the key holds none or the store cannot
    // be read. For a worker: the whole value is read.
    static void readValueForKey(const std::string& key,
                                const std::function<void(std::optional<std::string_view> value)>& read);
    // Stores the list as pretty-printed JSON text. A value that is not a list is not stored.
    static void setValueArray(const orv::Json& array, const std::string& key);
    // The stored list; nothing when the key is absent or its text is not a JSON list.
    static std::optional<orv::Json> valueArrayForKey(const std::string& key);
    static std::shared_ptr<CacheItem> cacheItemForKey(const std::string& key);

    // The keys of the user's own rows, which a cache set aside as damaged hands on to the one
    // made anew where they still read (every other row came from the service and refills from
    // it): the search history, the guides visited, the mark that old guides were moved over,
    // and the favourite lists (the persistent copies of the list models' favourite lists).
    static const std::vector<std::string>& usersOwnKeys();

    // ---- values held until written ---------------------------------------------------------
    // The keys whose latest value must reach the file (the user's own changes that the service
    // already took: the favourite lists). A write of such a key that fails (a full disk) keeps
    // its value in memory, and it is written again after each write to the cache that succeeds
    // and at writeHeldValues(), until a write of that key succeeds.
    static void holdUntilWritten(const std::string& key);
    // Tries the held values again (the application going to the background, its end); whether
    // none is left held.
    static bool writeHeldValues();
    // Whether the cache takes a write now (a row of its own written and removed again).
    static bool takesWrites();
    // The error of the last write to the cache that failed on this thread (the disk's refusal,
    // SQLITE_FULL or SQLITE_READONLY, where that was the cause), for a caller whose write
    // answered false; null before any.
    [[nodiscard]] static orv::ErrorPtr lastWriteFailure();
    // Whether a value of the key waits in memory for a write to succeed.
    static bool holdsUnwrittenValue(const std::string& key);

    // ---- instance operations ---------------------------------------------------------------
    explicit CacheDB(std::string path);
    ~CacheDB();
    // Opens the file and makes t_cache when it is missing. A file that cannot be read back is
    // set aside as "cachedb.sqlite.damaged" (logged) and made anew with the user's own keys
    // ("HistoryKeyword", "ListBookId_Visited", "DataTransferred") that still read in it.
    void createCacheDB();
    [[nodiscard]] bool setKVCacheValue(const std::optional<std::string>& value, const std::string& key);
    std::optional<std::string> getKVCacheValueForKey(const std::string& key);
    std::shared_ptr<CacheItem> instanceCacheItemForKey(const std::string& key);

private:
    // The connection kept open (under mutex_) from the healing open on: the index of the
    // store's log lives with the process's connections, and one opened for each read would
    // read the whole log again. Null when the store could not be opened; tried again at the
    // next use.
    orv::SqliteDatabase* connection();
    // Under mutex_: one write, and the held values tried again after it.
    [[nodiscard]] bool writeValue(const std::optional<std::string>& value, const std::string& key);
    bool writeHeld();
    std::string path_;
    std::mutex mutex_;
    std::unique_ptr<orv::SqliteDatabase> db_;
    std::set<std::string> heldKeys_;
    std::map<std::string, std::optional<std::string>> held_;
};

// The search history of the search screen, kept under "HistoryKeyword" of the cache.
class VXRUserDefaults : public CacheDB {
public:
    // The first ten keywords, newest first.
    static std::vector<std::string> listHistoryKeyword();
    // Moves (or puts) the keyword to the front and keeps at most 20; empty ones are ignored.
    static void saveHistoryKeyword(const std::string& keyword);
    static void clearHistoryKeyword();
};

}  // namespace orv::store
