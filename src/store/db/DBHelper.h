#pragma once
// The SQL builder of the catalog (maindb.sqlite) and the key-value cache (cachedb.sqlite).
//
// Every value (identifiers, JSON texts, filter values, keys) is a bound parameter. Table and
// column names cannot be bound, so they must come from the fixed lists of the two databases'
// tables and columns; a statement naming anything else is refused (logged, and answered as a
// failure or an empty result). The stored values are those the quoted-text statements stored.
//
// Thread-safety: class operations with no state; the database passed belongs to the caller's
// thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "store/items/BaseItem.h"

namespace orv::store {

// Column -> value pairs in their given order (filters and extra columns).
using DBColumnValues = std::vector<std::pair<std::string, std::string>>;

// The rows of one read, through a statement lent by the connection that keeps it (reset when
// the rows go, so that a kept statement never holds the file's read lock between reads) or
// through one of their own. Belongs to the connection's thread; must not outlive it.
class DBRows {
public:
    DBRows() = default;
    explicit DBRows(orv::SqliteStatement* lent) : lent_(lent) {}
    explicit DBRows(orv::SqliteStatement owned) : owned_(std::move(owned)) {}
    DBRows(DBRows&& other) noexcept
        : owned_(std::move(other.owned_)), lent_(std::exchange(other.lent_, nullptr)) {}
    DBRows& operator=(DBRows&&) = delete;
    DBRows(const DBRows&) = delete;
    ~DBRows() {
        if (lent_) lent_->reset();
    }
    // An invalid statement (no rows) when none could be had.
    orv::SqliteStatement& statement() { return lent_ ? *lent_ : owned_; }

private:
    orv::SqliteStatement owned_;
    orv::SqliteStatement* lent_ = nullptr;
};

class DBHelper {
public:
    // The five create statements of maindb.sqlite, in their order, and the one of t_cache.
    static const std::vector<std::string>& mainCreateStatements();
    static const std::string& cacheCreateStatement();
    // The same as the tables the stores are healed to at their opening: each name with its
    // create statement.
    static const std::vector<orv::SqliteStoreLayout::Table>& mainTables();
    static const std::vector<orv::SqliteStoreLayout::Table>& cacheTables();
    // The indexes of maindb.sqlite: the download list by its c_finish as the list's reads
    // compare it (the launch looks for the few guides still downloading among thousands).
    static const std::vector<orv::SqliteStoreLayout::Index>& mainIndexes();

    // A quoted text: every "'" doubled, the whole enclosed in "'". For display and logs;
    // statements bind their values instead.
    static std::string stringWithQuotes(std::string_view text);
    // Each element quoted, joined with ",".
    static std::string sqlInArray(const std::vector<std::string>& values);
    // "c_id", "c_json", "c_utime", "c_ctime".
    static bool isBaseColumnName(std::string_view name);
    // Whether a name is one of the tables, or one of the columns, of the two databases.
    static bool isKnownTable(std::string_view table);
    static bool isKnownColumn(std::string_view column);

    // The rows of the given identifiers, each row once, ordered by c_id. An invalid statement
    // (no rows) for no identifiers or an unknown table.
    static orv::SqliteStatement executeSelectTable(std::string_view table,
                                                   const std::vector<std::string>& c_ids,
                                                   orv::SqliteDatabase& db);
    // The same rows through a statement the connection keeps for the table and the number of
    // identifiers (lists of up to kKeptSelectIds; longer ones are prepared for the read). The
    // identifiers are not copied: keep c_ids alive while the rows are read.
    static constexpr size_t kKeptSelectIds = 8;
    static DBRows executeSelectTableKept(std::string_view table, const std::vector<std::string>& c_ids,
                                         orv::SqliteDatabase& db);
    // The c_json column of the same rows for one identifier, which is not copied either: keep
    // it alive while the rows are read.
    static DBRows executeSelectJsonKept(std::string_view table, std::string_view c_id,
                                        orv::SqliteDatabase& db);
    // SELECT of the columns (all when none) with "column = value" filters joined by "and",
    // ordered by a column when one is given (descending when asked).
    static orv::SqliteStatement executeSelectTable(std::string_view table,
                                                   const std::vector<std::string>& columnNames,
                                                   const DBColumnValues& filterDict,
                                                   std::string_view orderBy, bool desc,
                                                   orv::SqliteDatabase& db);
    // COUNT(*) with the same filters; 0 when there is no row or the statement fails.
    static int64_t executeCountTable(std::string_view table, const DBColumnValues& filterDict,
                                     orv::SqliteDatabase& db);
    [[nodiscard]] static bool executeDeleteTable(std::string_view table, const DBColumnValues& filterDict,
                                   orv::SqliteDatabase& db);
    // INSERT OR IGNORE of c_id, c_json, c_utime and c_ctime (now, local time) and the extra
    // columns that are not base columns. False for an empty identifier.
    [[nodiscard]] static bool executeInsertTable(std::string_view table, std::string_view c_id,
                                   std::string_view c_json, const DBColumnValues& columns,
                                   orv::SqliteDatabase& db);
    // UPDATE of c_utime (now), c_json and the extra columns for the identifier. False for an
    // empty identifier.
    [[nodiscard]] static bool executeUpdateTable(std::string_view table, std::string_view c_id,
                                   std::string_view c_json, const DBColumnValues& columns,
                                   orv::SqliteDatabase& db);
    // UPDATE of c_utime (now) and the extra columns. False for an empty identifier or no
    // columns.
    [[nodiscard]] static bool executeUpdateTable(std::string_view table, std::string_view c_id,
                                   const DBColumnValues& columns, orv::SqliteDatabase& db);
    // What the insert and then the update would leave, in one statement: a new record gets
    // c_ctime and c_utime (now); a record seen again keeps c_ctime and gets the new c_json,
    // c_utime and extra columns.
    [[nodiscard]] static bool executeInsertOrUpdateTable(std::string_view table, std::string_view c_id,
                                           std::string_view c_json,
                                           const DBColumnValues& columns,
                                           orv::SqliteDatabase& db);
    // Its two halves, for lists whose rows share their extra columns: the statement for the
    // table and the names of the extra columns (values unread), kept by the connection (null,
    // logged, for an unknown name or a failure); then one record written with it, whose extra
    // columns must have those names in that order. False for an empty identifier.
    static orv::SqliteStatement* insertOrUpdateStatement(std::string_view table,
                                                         const DBColumnValues& columns,
                                                         orv::SqliteDatabase& db);
    [[nodiscard]] static bool executeInsertOrUpdate(orv::SqliteStatement& statement, std::string_view c_id,
                                      std::string_view c_json, const DBColumnValues& columns,
                                      orv::SqliteDatabase& db);
    // DELETE of the identifiers; true without a statement for none.
    [[nodiscard]] static bool executeDeleteTable(std::string_view table, const std::vector<std::string>& c_ids,
                                   orv::SqliteDatabase& db);

    // ---- t_cache ---------------------------------------------------------------------------
    [[nodiscard]] static bool executeCacheDeleteForKey(std::string_view key, orv::SqliteDatabase& db);
    // INSERT OR IGNORE of the key, then (only when that succeeded) the UPDATE of the value.
    // `stamp` is the write time as the cache keeps it (CacheItem::stampText): the caller makes
    // it, so that times are written in the zone they are read in, not in SQLite's.
    [[nodiscard]] static bool executeCacheSetValue(std::string_view value, std::string_view key, std::string_view stamp,
                                     orv::SqliteDatabase& db);
    static orv::SqliteStatement executeCacheSelectValueForKey(std::string_view key,
                                                              orv::SqliteDatabase& db);
    static orv::SqliteStatement executeCacheSelectForKey(std::string_view key,
                                                         orv::SqliteDatabase& db);
};

// arrayOfItemClass: on a result set: one item of the class per remaining row whose "c_json"
// parses as a JSON object; nothing when the class is not an item class.
std::optional<ItemArray> arrayOfItemClass(orv::SqliteStatement& resultSet,
                                          std::string_view itemClass);

namespace detail {
// Whether the name is registered as a BaseItem class (asks the registry).
bool isRegisteredItemClass(std::string_view itemClass);
// Whether T's name is registered as an item class. A registration is never undone, so a yes is
// kept and later reads skip the registry's lock and lookups.
template <class T>
bool itemClassRegistered() {
    static std::atomic<bool> registered{false};
    if (registered.load(std::memory_order_acquire)) return true;
    if (!isRegisteredItemClass(T::staticClassName())) return false;
    registered.store(true, std::memory_order_release);
    return true;
}
}  // namespace detail

// The JSON object of the next row whose "c_json" parses as one; null past the last row.
std::shared_ptr<KSVJson> nextItemJson(orv::SqliteStatement& resultSet);

// The item of the next row arrayOfItemClass would give, reading no further row: null past
// the last row or when the class is not an item class. The item of a registered class is what
// its registration makes (T's own default factory), so a class known at compile time is made
// directly.
template <class T>
std::shared_ptr<T> firstItemOfClass(orv::SqliteStatement& resultSet) {
    static_assert(std::is_base_of_v<BaseItem, T>);
    if (!detail::itemClassRegistered<T>()) return nullptr;
    auto json = nextItemJson(resultSet);
    if (!json) return nullptr;
    auto item = std::make_shared<T>();
    item->initWithJson(std::move(json));
    return item;
}

template <class T>
std::optional<std::vector<std::shared_ptr<T>>> arrayOfItemClass(orv::SqliteStatement& resultSet) {
    if (!detail::itemClassRegistered<T>()) return std::nullopt;
    std::vector<std::shared_ptr<T>> out;
    while (auto item = firstItemOfClass<T>(resultSet)) out.push_back(std::move(item));
    return out;
}

}  // namespace orv::store
