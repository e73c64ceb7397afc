/*
 * Stores texts by key in an SQLite table through one shared CacheDB, and builds JSON arrays, row
 * items and the search history on top of it. Writes pass through setKVCacheValue, which takes
 * mutex_ and calls writeValue; if the key was marked by holdUntilWritten, a failed value waits in
 * held_ until a later write succeeds. Reads use the same locked connection, except
 * readValueForKey, which opens a read-only one for itself.
 */
#include "store/db/CacheDB.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "sdk/utils/KSVJsonUtils.h"
#include "store/db/DBHelper.h"

namespace orv::store {

namespace {
const char* const kHistoryKey = "HistoryKeyword";

// Serves both directions: stampText writes the form that initWithDict reads back, so changing the
// pattern would leave stored rows with stamps in the old form.
orv::DateFormatter rowTimeFormatter() {
    return orv::DateFormatter("yyyy-MM-dd HH:mm:ss", orv::TimeZone::systemTimeZone());
}
}  // namespace

// ---- CacheItem ------------------------------------------------------------------------------

std::shared_ptr<CacheItem> CacheItem::initWithDict(const orv::Json& row) {
    if (!row.is_object() || row.empty()) return nullptr;
    auto item = std::make_shared<CacheItem>();
    // A missing column and one that holds no text both give nothing, which lets value_ tell an
    // absent value from an empty one.
    auto textOf = [&](const char* key) -> std::optional<std::string> {
        auto it = row.find(key);
        if (it == row.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    item->key_ = textOf("c_key").value_or("");
    item->value_ = textOf("c_value");
    const orv::DateFormatter formatter = rowTimeFormatter();
    if (auto t = textOf("c_utime")) item->utime_ = formatter.dateFromString(*t);
    if (auto t = textOf("c_ctime")) item->ctime_ = formatter.dateFromString(*t);
    return item;
}

std::string CacheItem::stampText(orv::Date date) { return rowTimeFormatter().stringFromDate(date); }

// ---- CacheDB: class operations -------------------------------------------------------------------

CacheDB& CacheDB::defaultCacheDB() {
    // Always a plain CacheDB over cachedb.sqlite, whichever class asks first.
    static CacheDB* shared = new CacheDB(database());
    return *shared;
}

std::string CacheDB::database() {
    return orv::Sandbox::libraryDirectory() + "/workshop/cachedb.sqlite";
}

bool CacheDB::setValue(const std::optional<std::string>& value, const std::string& key) {
    return defaultCacheDB().setKVCacheValue(value, key);
}

std::optional<std::string> CacheDB::valueForKey(const std::string& key) {
    return defaultCacheDB().getKVCacheValueForKey(key);
}

// Calls `read` once on every path, with nothing when the store cannot be opened or has no row. The
// view is handed over while `rows` still stands on its row, so a caller that needs the text later
// must copy it.
void CacheDB::readValueForKey(const std::string& key,
                              const std::function<void(std::optional<std::string_view> value)>& read) {
    CacheDB& cache = defaultCacheDB();  // the store opened (and healed) by its shared connection first
    bool opened = false;
    {
        // The lock covers only the check for a connection. The query and the callback run outside
        // it, so a slow reader does not hold up writers.
        std::lock_guard lock(cache.mutex_);
        opened = cache.connection() != nullptr;
    }
    auto reader = opened ? orv::SqliteDatabase::openReadOnly(cache.path_) : nullptr;
    if (!reader) {
        read(std::nullopt);
        return;
    }
    auto rows = DBHelper::executeCacheSelectValueForKey(key, *reader);
    read(rows.step() ? rows.textView(0) : std::nullopt);
}

void CacheDB::setValueArray(const orv::Json& array, const std::string& key) {
    if (!array.is_array()) return;
    // A failed write is logged by the statement.
    (void)setValue(array.dump(2, ' ', false, orv::Json::error_handler_t::replace), key);
}

// Gives nothing alike for a missing key, a text that does not parse and a document that is no
// array; callers cannot tell these apart.
std::optional<orv::Json> CacheDB::valueArrayForKey(const std::string& key) {
    auto text = valueForKey(key);
    if (!text) return std::nullopt;
    auto parsed = KSVJsonUtils::parseJsonString(*text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    return *parsed;
}

std::shared_ptr<CacheItem> CacheDB::cacheItemForKey(const std::string& key) {
    return defaultCacheDB().instanceCacheItemForKey(key);
}

const std::vector<std::string>& CacheDB::usersOwnKeys() {
    // Each text must equal its c_key exactly, since createCacheDB matches them with an IN list
    // when it picks the rows to keep.
    static const std::vector<std::string> keys = {
        "HistoryKeyword", "ListBookId_Visited", "DataTransferred",
        // The favourite lists of places, travel notes, sales and destinations (我的想去).
        R"(ListPoiModel_{"type":"0"})", R"(ListTravelNoteModel_{"type":"0"})", R"(ListSaleModel_{"type":"0"})",
        R"(ListMddModel_{"type":"0"})"};
    return keys;
}

// Only marks the key: a write that failed before the mark was set is not held.
void CacheDB::holdUntilWritten(const std::string& key) {
    if (key.empty()) return;
    CacheDB& cache = defaultCacheDB();
    std::lock_guard lock(cache.mutex_);
    cache.heldKeys_.insert(key);
}

// True when nothing is left waiting, which includes the case where nothing was held at all.
bool CacheDB::writeHeldValues() {
    CacheDB& cache = defaultCacheDB();
    std::lock_guard lock(cache.mutex_);
    return cache.writeHeld();
}

// Tests with a real write. As it goes through setKVCacheValue, a success also sends the held
// values.
bool CacheDB::takesWrites() {
    const char* const key = "CacheWriteCheck";
    if (!setValue(std::string("1"), key)) return false;
    (void)setValue(std::nullopt, key);  // a check row left behind is harmless
    return true;
}

namespace {
// Set on failure and not cleared by a later success, so it tells something only right after a call
// that failed on the same thread.
thread_local orv::ErrorPtr lastFailureOnThisThread;
}  // namespace

orv::ErrorPtr CacheDB::lastWriteFailure() { return lastFailureOnThisThread; }

bool CacheDB::holdsUnwrittenValue(const std::string& key) {
    CacheDB& cache = defaultCacheDB();
    std::lock_guard lock(cache.mutex_);
    return cache.held_.count(key) != 0;
}

// ---- CacheDB: instance operations ----------------------------------------------------------------

CacheDB::CacheDB(std::string path) : path_(std::move(path)) { createCacheDB(); }

CacheDB::~CacheDB() = default;

void CacheDB::createCacheDB() {
    std::lock_guard lock(mutex_);
    // A cache that cannot be read back is set aside and made anew: replies refill from the
    // service, while the user's own keys are copied from the set-aside file where they read.
    std::string keys;
    // Builds the quoted list 'HistoryKeyword','ListBookId_Visited' and so on; the comma is left
    // out while the text is still empty. A quote inside a key is doubled, as SQL text needs.
    for (const std::string& key : usersOwnKeys()) {
        keys += keys.empty() ? "'" : ",'";
        for (char c : key) keys += c == '\'' ? std::string("''") : std::string(1, c);
        keys += "'";
    }
    orv::SqliteStoreLayout layout;
    layout.tables = DBHelper::cacheTables();
    layout.kept = {{"t_cache", "c_key IN (" + keys + ")"}};
    layout.writeAheadLog = true;  // written on the main thread
    // The cache may be asked for before the catalog has made its folder.
    // A folder that cannot be made fails the opening, which logs why.
    (void)orv::makeDirectories(orv::parentDirectory(path_));
    db_ = orv::openSqliteStore(path_, layout);
}

// The caller must hold mutex_. When the opening in createCacheDB gave no database, each call here
// tries again, so a store that becomes available later is picked up without a restart.
orv::SqliteDatabase* CacheDB::connection() {
    if (db_) return db_.get();
    orv::ErrorPtr error;
    db_ = orv::SqliteDatabase::open(path_, &error);
    if (!db_) lastFailureOnThisThread = orv::storeWriteFailed(path_, error);
    return db_.get();
}

// The steps depend on their order. After a successful write the key's held value is erased first;
// otherwise writeHeld would put that older value over the new one. An empty key is refused before
// anything is touched.
bool CacheDB::setKVCacheValue(const std::optional<std::string>& value, const std::string& key) {
    if (key.empty()) return false;
    std::lock_guard lock(mutex_);
    const bool ok = writeValue(value, key);
    if (heldKeys_.count(key)) {
        if (ok) held_.erase(key);
        else held_[key] = value;  // a newer value replaces one held before
    }
    // The store takes writes again: what is held goes too.
    if (ok) writeHeld();
    return ok;
}

// Needs mutex_ held. Nothing as the value deletes the row, so a held nothing is a deletion still
// to be done. held_ is left alone here, and the callers decide what becomes of a failed value.
bool CacheDB::writeValue(const std::optional<std::string>& value, const std::string& key) {
    orv::SqliteDatabase* db = connection();
    if (!db) return false;
    // A failed statement is logged by the builder with its reason.
    bool ok = value ? DBHelper::executeCacheSetValue(*value, key, CacheItem::stampText(orv::Clock::now()), *db)
                    : DBHelper::executeCacheDeleteForKey(key, *db);
    if (ok) orv::storeWritten(path_);
    else lastFailureOnThisThread = db->lastError();
    return ok;
}

// A value that fails again stays and the loop moves on, so one bad entry does not keep the others
// waiting. Needs mutex_ held.
bool CacheDB::writeHeld() {
    for (auto it = held_.begin(); it != held_.end();)
        it = writeValue(it->second, it->first) ? held_.erase(it) : std::next(it);
    return held_.empty();
}

// Reads the table only: a value still waiting in held_ is not seen here until it has been written.
std::optional<std::string> CacheDB::getKVCacheValueForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    orv::SqliteDatabase* db = connection();
    if (!db) return std::nullopt;
    auto rows = DBHelper::executeCacheSelectValueForKey(key, *db);
    if (!rows.step()) return std::nullopt;
    return rows.text(0);
}

std::shared_ptr<CacheItem> CacheDB::instanceCacheItemForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    orv::SqliteDatabase* db = connection();
    if (!db) return nullptr;
    auto rows = DBHelper::executeCacheSelectForKey(key, *db);
    if (!rows.step()) return nullptr;
    return CacheItem::initWithDict(rows.rowDictionary());
}

// ---- VXRUserDefaults ------------------------------------------------------------------------

std::vector<std::string> VXRUserDefaults::listHistoryKeyword() {
    std::vector<std::string> out;
    if (auto list = valueArrayForKey(kHistoryKey)) {
        // Entries that are no text are skipped and do not count towards the ten.
        for (const auto& entry : *list) {
            if (out.size() == 10) break;
            if (entry.is_string()) out.push_back(entry.get<std::string>());
        }
    }
    return out;
}

// Rebuilds the list with the keyword in front and its earlier copy left out: saving "b" over
// ["a","b","c"] stores ["b","a","c"].
void VXRUserDefaults::saveHistoryKeyword(const std::string& keyword) {
    if (keyword.empty()) return;
    orv::Json list = valueArrayForKey(kHistoryKey).value_or(orv::Json::array());
    orv::Json updated = orv::Json::array();
    updated.push_back(keyword);
    for (const auto& entry : list)
        if (!(entry.is_string() && entry.get_ref<const std::string&>() == keyword))
            updated.push_back(entry);
    // A full list of 20 and a new keyword make 21, so the oldest entry goes and 20 stay.
    // listHistoryKeyword shows at most ten of them.
    if (updated.size() >= 21) updated.erase(updated.size() - 1);
    setValueArray(updated, kHistoryKey);
}

void VXRUserDefaults::clearHistoryKeyword() {
    // A failed write is logged by the statement.
    (void)setValue(std::nullopt, kHistoryKey);
}

}  // namespace orv::store
