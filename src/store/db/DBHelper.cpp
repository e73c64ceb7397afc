/*
 * Builds and runs the SQL of the catalog tables and of the key-value cache, and turns result rows
 * back into items. A call on a catalog table checks its names against the fixed lists, pastes
 * those names into the SQL text, then binds the values by position, so the order in which the text
 * is built must match the order of binding. Reads hand back a statement or DBRows that the caller
 * steps, usually through nextItemJson, which feeds the item builders. Writes end in one helper
 * that reports failures. The helpers share no changing state beyond the statements kept by the
 * connection.
 */
#include "store/db/DBHelper.h"

#include <algorithm>
#include <array>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/ClassRegistry.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/KSVJsonUtils.h"

namespace orv::store {

namespace {

const char* const kHelperTag = "DBHelper";
const char* const kNow = "datetime('now','localtime')";

// The order matters: mainTables pairs the first five names with the create statements by position,
// and the kept reads use a name's position to find their text or slot. t_cache stands last because
// it has no statement among the five.
constexpr std::array<std::string_view, 6> kTables = {"t_mdd",       "t_book", "t_book_simple",
                                                     "t_book_down", "t_poi",  "t_cache"};
// One list for all tables together, so a name can pass here and still be absent from the table
// used: "title" passes for t_poi, and SQLite then rejects the statement when it is prepared.
constexpr std::array<std::string_view, 11> kColumns = {
    "c_id", "c_json", "c_utime", "c_ctime", "type", "name",
    "title", "ver",   "c_finish", "c_key", "c_value"};

// Table names become part of the SQL text, so each operation that takes one must come through here
// before it builds anything. The log line leaves the refused name out.
bool checkTable(std::string_view table) {
    if (DBHelper::isKnownTable(table)) return true;
    orv::logWarning(kHelperTag, "refused a statement on an unknown table");
    return false;
}

// Looks at the names alone, since the values are bound. An empty list passes, which is how a call
// without filters or extra columns gets through.
bool checkColumns(const DBColumnValues& columns) {
    for (const auto& [name, value] : columns) {
        if (!DBHelper::isKnownColumn(name)) {
            orv::logWarning(kHelperTag, "refused a statement on an unknown column");
            return false;
        }
    }
    return true;
}

// " WHERE a = ? and b = ?" for the filters (empty for none).
std::string wherePart(const DBColumnValues& filter) {
    // No filter means no WHERE at all, so the statement built around it covers the whole table.
    if (filter.empty()) return {};
    std::string out = " WHERE ";
    bool first = true;
    for (const auto& [name, value] : filter) {
        if (!first) out += " and ";
        first = false;
        out += name + " = ?";
    }
    return out;
}

// SQLite numbers parameters from 1. `first` lets the pairs follow parameters already bound: an
// insert binds c_id and c_json as 1 and 2 and passes 3. Values go in as text; a column such as
// c_finish (tinyint, so integer affinity) turns "1" into the number 1 when it is stored.
void bindValues(orv::SqliteStatement& s, const DBColumnValues& values, int first = 1) {
    for (const auto& [name, value] : values) s.bindText(first++, value);
}

// The outcome of a write statement; a failure is logged with its reason (once while the
// store keeps failing: a full disk fails every row). Success is not noted here:
// inside a transaction only the commit says the rows reached the file.
bool written(bool ok, orv::SqliteDatabase& db) {
    // The reason is read from the connection's last error, so this must be called straight after
    // the failing step, before another call on the same connection replaces it. It also serves for
    // a statement that could not be prepared, with `ok` given as false.
    if (!ok) orv::storeWriteFailed(db.path(), db.lastError());
    return ok;
}

// A statement kept by the connection (lists write the same statements row after row).
orv::SqliteStatement* cached(orv::SqliteDatabase& db, const std::string& sql) {
    return db.prepareCached(sql);
}

}  // namespace

// Keep the order in step with kTables. The primary key on c_id is what INSERT OR IGNORE and ON
// CONFLICT(c_id) rely on. In t_poi c_utime has no default, so an insert must supply it, as the
// ones here do. "if not exists" leaves a table that is already there unchanged, so a new column
// added here does not reach it through this statement.
const std::vector<std::string>& DBHelper::mainCreateStatements() {
    static const std::vector<std::string> statements = {
        "create table if not exists t_mdd(c_id text primary key,c_json text,c_utime TIMESTAMP "
        "DEFAULT (datetime('now','localtime')),c_ctime TIMESTAMP DEFAULT "
        "(datetime('now','localtime')),type text,name text);",
        "create table if not exists t_book(c_id text primary key,c_json text,c_utime TIMESTAMP "
        "DEFAULT (datetime('now','localtime')),c_ctime TIMESTAMP DEFAULT "
        "(datetime('now','localtime')),title text,ver text);",
        "create table if not exists t_book_simple(c_id text primary key,c_json text,c_utime "
        "TIMESTAMP DEFAULT (datetime('now','localtime')),c_ctime TIMESTAMP DEFAULT "
        "(datetime('now','localtime')),title text,ver text);",
        "create table if not exists t_book_down(c_id text primary key,c_json text,c_utime "
        "TIMESTAMP DEFAULT (datetime('now','localtime')),c_ctime TIMESTAMP DEFAULT "
        "(datetime('now','localtime')),c_finish tinyint,title text,ver text);",
        "create table if not exists t_poi(c_id text primary key,c_json text,c_utime "
        "TIMESTAMP,c_ctime TIMESTAMP DEFAULT (datetime('now','localtime')));",
    };
    return statements;
}

// c_key is the primary key, which lets executeCacheSetValue insert a key blindly and have a
// repeated one ignored.
const std::string& DBHelper::cacheCreateStatement() {
    static const std::string statement =
        "create table if not exists t_cache(c_key text primary key,c_value text,c_utime "
        "TIMESTAMP DEFAULT (datetime('now','localtime')),c_ctime TIMESTAMP DEFAULT "
        "(datetime('now','localtime')))";
    return statement;
}

const std::vector<orv::SqliteStoreLayout::Table>& DBHelper::mainTables() {
    static const std::vector<orv::SqliteStoreLayout::Table> tables = [] {
        std::vector<orv::SqliteStoreLayout::Table> made;
        const auto& statements = mainCreateStatements();
        // Name and statement are matched by index alone: a statement inserted in the middle
        // without the same change in kTables would put a table's text under another's name.
        for (size_t i = 0; i < statements.size(); ++i) made.push_back({std::string(kTables[i]), statements[i]});
        return made;
    }();
    return tables;
}

// An index on an expression serves a query only when the query uses the same expression, here
// CAST(c_finish AS INTEGER). A filter made by wherePart compares the bare column and does not use
// it.
const std::vector<orv::SqliteStoreLayout::Index>& DBHelper::mainIndexes() {
    static const std::vector<orv::SqliteStoreLayout::Index> indexes = {
        {"i_book_down_finish",
         "CREATE INDEX IF NOT EXISTS i_book_down_finish ON t_book_down(CAST(c_finish AS INTEGER))"},
    };
    return indexes;
}

const std::vector<orv::SqliteStoreLayout::Table>& DBHelper::cacheTables() {
    static const std::vector<orv::SqliteStoreLayout::Table> tables = {{"t_cache", cacheCreateStatement()}};
    return tables;
}

// For example, it's becomes 'it''s', and an empty text becomes ''.
std::string DBHelper::stringWithQuotes(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The elements a and b'c give 'a','b''c'. The parentheses of an IN list are left to the caller,
// and no elements give an empty text.
std::string DBHelper::sqlInArray(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ",";
        out += stringWithQuotes(values[i]);
    }
    return out;
}

// The write operations fill these columns themselves, so a caller's pair with such a name is
// dropped; otherwise the column would be named twice in one statement.
bool DBHelper::isBaseColumnName(std::string_view name) {
    return name == "c_id" || name == "c_json" || name == "c_utime" || name == "c_ctime";
}

// The match is exact, case included, although SQLite itself would also accept "T_BOOK".
bool DBHelper::isKnownTable(std::string_view table) {
    return std::find(kTables.begin(), kTables.end(), table) != kTables.end();
}

bool DBHelper::isKnownColumn(std::string_view column) {
    return std::find(kColumns.begin(), kColumns.end(), column) != kColumns.end();
}

namespace {

// One IN list rather than one SELECT per identifier joined with UNION: the same rows, each
// once, in the same order (by c_id), without SQLite's limit of 500 terms of a compound
// SELECT, past which a long list of identifiers read as nothing.
std::string selectByIdsSql(std::string_view table, size_t count) {
    std::string sql = " SELECT * FROM " + std::string(table) + " WHERE c_id IN (";
    // A count of 3 gives "?,?,?". Callers turn away an empty list before they get here.
    for (size_t i = 0; i < count; ++i) sql += i ? ",?" : "?";
    return sql + ")";
}

// The list must have the length given to selectByIdsSql, as each identifier takes the parameter at
// its index plus one.
void bindIds(orv::SqliteStatement& s, const std::vector<std::string>& c_ids) {
    for (size_t i = 0; i < c_ids.size(); ++i) s.bindText(static_cast<int>(i + 1), c_ids[i]);
}

}  // namespace

orv::SqliteStatement DBHelper::executeSelectTable(std::string_view table,
                                                  const std::vector<std::string>& c_ids,
                                                  orv::SqliteDatabase& db) {
    if (c_ids.empty() || !checkTable(table)) return {};
    auto s = db.prepare(selectByIdsSql(table, c_ids.size()));
    bindIds(s, c_ids);
    return s;
}

DBRows DBHelper::executeSelectTableKept(std::string_view table, const std::vector<std::string>& c_ids,
                                        orv::SqliteDatabase& db) {
    // Compiling the statement was a third of a point read; long lists are rare and each
    // length would be another statement kept for the connection's life.
    if (c_ids.size() > kKeptSelectIds) return DBRows(executeSelectTable(table, c_ids, db));
    if (c_ids.empty() || !checkTable(table)) return {};
    // The texts are made once, not for every read.
    static const auto texts = [] {
        // The second dimension is one longer than kKeptSelectIds so that the number of identifiers
        // is itself the index; entry 0 stays empty because an empty list has already returned. Six
        // tables by eight lengths make 48 texts, which also bounds the statements this read can
        // have the connection keep.
        std::array<std::array<std::string, kKeptSelectIds + 1>, kTables.size()> out;
        for (size_t t = 0; t < kTables.size(); ++t)
            for (size_t n = 1; n <= kKeptSelectIds; ++n) out[t][n] = selectByIdsSql(kTables[t], n);
        return out;
    }();
    // checkTable has already found the name, so the search cannot end at end() and the index stays
    // in range.
    const auto tableIndex = static_cast<size_t>(std::find(kTables.begin(), kTables.end(), table) - kTables.begin());
    auto* s = cached(db, texts[tableIndex][c_ids.size()]);
    if (!s) return {};
    // The rows are read while the caller holds the identifiers; the statement is cleared
    // before its next use.
    for (size_t i = 0; i < c_ids.size(); ++i) s->bindTextNoCopy(static_cast<int>(i + 1), c_ids[i]);
    // The rows only borrow the statement: their destructor resets it, and the connection goes on
    // keeping it.
    return DBRows(s);
}

DBRows DBHelper::executeSelectJsonKept(std::string_view table, std::string_view c_id,
                                       orv::SqliteDatabase& db) {
    if (!checkTable(table)) return {};
    // Only the column an item is made of: the row's other columns are not decoded. Found by
    // slot, not text: a lookup of the text and a second reset cost about 2% of a point read.
    static const auto slots = [] {
        std::vector<orv::SqliteStatementSlot> out;
        out.reserve(kTables.size());
        for (const auto name : kTables)
            out.emplace_back("SELECT c_json FROM " + std::string(name) + " WHERE c_id = ?");
        // The slots follow the order of kTables, so the table's position found below picks its own
        // statement.
        return out;
    }();
    const auto tableIndex = static_cast<size_t>(std::find(kTables.begin(), kTables.end(), table) - kTables.begin());
    auto* s = db.prepareCached(slots[tableIndex]);
    if (!s) return {};
    // The one parameter is bound for every read; the rows' end resets the statement.
    s->bindTextNoCopy(1, c_id);
    return DBRows(s);
}

orv::SqliteStatement DBHelper::executeSelectTable(std::string_view table,
                                                  const std::vector<std::string>& columnNames,
                                                  const DBColumnValues& filterDict,
                                                  std::string_view orderBy, bool desc,
                                                  orv::SqliteDatabase& db) {
    if (!checkTable(table) || !checkColumns(filterDict)) return {};
    // The ordering column and the selected columns are pasted into the text as well, but
    // checkColumns covers the filter pairs alone, so they are checked here. An empty orderBy is
    // allowed and means no ORDER BY.
    bool namesKnown = orderBy.empty() || isKnownColumn(orderBy);
    for (const auto& c : columnNames) namesKnown = namesKnown && isKnownColumn(c);
    if (!namesKnown) {
        orv::logWarning(kHelperTag, "refused a statement on an unknown column");
        return {};
    }
    std::string sql = "SELECT ";
    if (columnNames.empty()) {
        sql += " * ";
    } else {
        for (size_t i = 0; i < columnNames.size(); ++i) {
            if (i) sql += ",";
            sql += columnNames[i];
        }
    }
    sql += " FROM " + std::string(table) + " ";
    sql += wherePart(filterDict);
    // For c_utime descending this gives " ORDER BY c_utime DESC, rowid DESC ". An update or upsert
    // keeps a row's rowid, so rows with equal times follow their first insertion, not their latest
    // change. Without an ordering column the order is left to SQLite.
    if (!orderBy.empty()) {
        // Times are kept to the second: rows of one second follow the order of their writing
        // (newest first when descending).
        sql += " ORDER BY " + std::string(orderBy) + (desc ? " DESC, rowid DESC " : ", rowid ");
    }
    auto s = db.prepare(sql);
    // The pairs are walked in the same order in which wherePart wrote their marks, which is what
    // ties each value to its column.
    bindValues(s, filterDict);
    return s;
}

// A refused name also gives 0, so a caller cannot tell an empty table from a failed count by the
// result.
int64_t DBHelper::executeCountTable(std::string_view table, const DBColumnValues& filterDict,
                                    orv::SqliteDatabase& db) {
    if (!checkTable(table) || !checkColumns(filterDict)) return 0;
    auto s = db.prepare("SELECT COUNT(*) FROM " + std::string(table) + " " + wherePart(filterDict));
    bindValues(s, filterDict);
    return s.step() ? s.integer(0) : 0;
}

// With an empty filter there is no WHERE, and every row of the table is deleted. Callers that mean
// particular rows must make sure the filter is filled.
bool DBHelper::executeDeleteTable(std::string_view table, const DBColumnValues& filterDict,
                                  orv::SqliteDatabase& db) {
    if (!checkTable(table) || !checkColumns(filterDict)) return false;
    auto s = db.prepare("DELETE FROM " + std::string(table) + " " + wherePart(filterDict));
    bindValues(s, filterDict);
    return written(s.execute(), db);
}

namespace {

// Keeps the given order, because the callers build the SQL text and bind the values in two
// separate walks over the result.
DBColumnValues extraColumns(const DBColumnValues& columns) {
    DBColumnValues out;
    for (const auto& entry : columns)
        if (!DBHelper::isBaseColumnName(entry.first)) out.push_back(entry);
    return out;
}

}  // namespace

// A record whose c_id is already present stays as it is, with its old c_json and times; replacing
// it takes an update or the upsert.
bool DBHelper::executeInsertTable(std::string_view table, std::string_view c_id,
                                  std::string_view c_json, const DBColumnValues& columns,
                                  orv::SqliteDatabase& db) {
    if (c_id.empty() || !checkTable(table) || !checkColumns(columns)) return false;
    DBColumnValues extra = extraColumns(columns);
    std::string names = "c_id,c_json,c_utime,c_ctime";
    // kNow is an SQL expression and must be part of the text: bound as a value it would be stored
    // literally. The two times therefore use no parameters. With title and ver as extra columns
    // the values read "?,?,now,now,?,?", the extras being parameters 3 and 4.
    std::string values = std::string("?,?,") + kNow + "," + kNow;
    for (const auto& [name, value] : extra) {
        names += "," + name;
        values += ",?";
    }
    auto* s = cached(db, "INSERT OR IGNORE INTO " + std::string(table) + " (" + names +
                             ") VALUES(" + values + ");");
    if (!s) return written(false, db);
    s->bindText(1, c_id).bindText(2, c_json);
    bindValues(*s, extra, 3);
    return written(s->execute(), db);
}

// An identifier that is not in the table changes no row, since nothing is inserted here. c_ctime
// is not in the SET list and keeps the time of the first write.
bool DBHelper::executeUpdateTable(std::string_view table, std::string_view c_id,
                                  std::string_view c_json, const DBColumnValues& columns,
                                  orv::SqliteDatabase& db) {
    if (c_id.empty() || !checkTable(table) || !checkColumns(columns)) return false;
    DBColumnValues extra = extraColumns(columns);
    std::string sets = std::string("c_utime = ") + kNow + ", c_json = ?";
    for (const auto& [name, value] : extra) sets += ", " + name + " = ?";
    auto* s = cached(db, "UPDATE " + std::string(table) + " SET " + sets + " WHERE c_id = ?;");
    if (!s) return written(false, db);
    s->bindText(1, c_json);
    bindValues(*s, extra, 2);
    // The WHERE clause comes last in the text, so c_id takes the last number: with two extra
    // columns c_json is 1, the extras are 2 and 3, and c_id is 4.
    s->bindText(static_cast<int>(extra.size()) + 2, c_id);
    return written(s->execute(), db);
}

bool DBHelper::executeUpdateTable(std::string_view table, std::string_view c_id,
                                  const DBColumnValues& columns, orv::SqliteDatabase& db) {
    if (c_id.empty() || columns.empty() || !checkTable(table) || !checkColumns(columns))
        return false;
    // The emptiness check above looks at the columns as given. If they are all base columns
    // nothing is left here, and the statement just moves c_utime forward.
    DBColumnValues extra = extraColumns(columns);
    std::string sets = std::string("c_utime = ") + kNow;
    for (const auto& [name, value] : extra) sets += ", " + name + " = ?";
    auto* s = cached(db, "UPDATE " + std::string(table) + " SET " + sets + " WHERE c_id = ?;");
    if (!s) return written(false, db);
    bindValues(*s, extra, 1);
    // There is no c_json parameter in this form, so the extras start at 1 and c_id follows them:
    // with one extra column it is 2.
    s->bindText(static_cast<int>(extra.size()) + 1, c_id);
    return written(s->execute(), db);
}

orv::SqliteStatement* DBHelper::insertOrUpdateStatement(std::string_view table, const DBColumnValues& columns,
                                                       orv::SqliteDatabase& db) {
    if (!checkTable(table) || !checkColumns(columns)) return nullptr;
    // One upsert instead of an insert and an update: half the statements of a list's write,
    // with the same record left behind (c_ctime only from the first write).
    std::string sql = "INSERT INTO " + std::string(table) + " (c_id,c_json,c_utime,c_ctime";
    // This loop and the two below must skip the same names in the same order, so that column, mark
    // and assignment line up, and executeInsertOrUpdate must skip them likewise when it binds.
    for (const auto& [name, value] : columns)
        if (!isBaseColumnName(name)) sql.append(",").append(name);
    sql.append(") VALUES(?,?,").append(kNow).append(",").append(kNow);
    for (const auto& [name, value] : columns)
        if (!isBaseColumnName(name)) sql.append(",?");
    // "excluded" is the row the insert would have added, so the update reuses the values already
    // bound and needs no parameters of its own. For title the text ends in "title =
    // excluded.title". c_ctime is left out so that an existing record keeps it.
    sql.append(") ON CONFLICT(c_id) DO UPDATE SET c_utime = excluded.c_utime, c_json = excluded.c_json");
    for (const auto& [name, value] : columns)
        if (!isBaseColumnName(name)) sql.append(", ").append(name).append(" = excluded.").append(name);
    sql.append(";");
    auto* s = cached(db, sql);
    // Called for its report alone; the null returned below already tells the caller of the
    // failure.
    if (!s) written(false, db);
    return s;
}

bool DBHelper::executeInsertOrUpdate(orv::SqliteStatement& statement, std::string_view c_id,
                                     std::string_view c_json, const DBColumnValues& columns,
                                     orv::SqliteDatabase& db) {
    if (c_id.empty()) return false;
    // A list runs the same statement row after row, and SQLite refuses to bind to a statement that
    // has been stepped and not reset.
    statement.reset();
    // Every parameter is bound again here and the statement runs to its end before the
    // texts go: SQLite need not copy them.
    statement.bindTextNoCopy(1, c_id).bindTextNoCopy(2, c_json);
    // Parameters 1 and 2 are c_id and c_json. Base columns are passed over without using a number:
    // for title, c_id, ver the title is 3 and ver is 4, as in the statement's text.
    int index = 3;
    for (const auto& [name, value] : columns)
        if (!isBaseColumnName(name)) statement.bindTextNoCopy(index++, value);
    return written(statement.execute(), db);
}

bool DBHelper::executeInsertOrUpdateTable(std::string_view table, std::string_view c_id,
                                          std::string_view c_json, const DBColumnValues& columns,
                                          orv::SqliteDatabase& db) {
    // Checked before the statement is looked up, so that an empty identifier does not cause one to
    // be prepared.
    if (c_id.empty()) return false;
    auto* s = insertOrUpdateStatement(table, columns, db);
    return s && executeInsertOrUpdate(*s, c_id, c_json, columns, db);
}

bool DBHelper::executeDeleteTable(std::string_view table, const std::vector<std::string>& c_ids,
                                  orv::SqliteDatabase& db) {
    // This comes before the table check, so an empty list counts as done whatever the table name.
    if (c_ids.empty()) return true;
    if (!checkTable(table)) return false;
    std::string marks;
    for (size_t i = 0; i < c_ids.size(); ++i) marks += i ? ",?" : "?";
    auto s = db.prepare("DELETE FROM " + std::string(table) + " WHERE c_id in (" + marks + ")");
    for (size_t i = 0; i < c_ids.size(); ++i) s.bindText(static_cast<int>(i + 1), c_ids[i]);
    return written(s.execute(), db);
}

// ---- t_cache --------------------------------------------------------------------------------

bool DBHelper::executeCacheDeleteForKey(std::string_view key, orv::SqliteDatabase& db) {
    auto s = db.prepare(" DELETE FROM t_cache WHERE c_key = ?");
    s.bindText(1, key);
    return written(s.execute(), db);
}

// Two steps: make sure the key has a row, then fill it. The insert is ignored for a key already
// held, so c_ctime stays at the stamp of the first write while c_value and c_utime follow the
// latest.
bool DBHelper::executeCacheSetValue(std::string_view value, std::string_view key, std::string_view stamp,
                                    orv::SqliteDatabase& db) {
    auto insert = db.prepare(" INSERT OR IGNORE INTO t_cache(c_key,c_ctime) VALUES (?, ?);");
    insert.bindText(1, key).bindText(2, stamp);
    // The update can change only a row that exists, so there is no point in going on when the
    // insert failed.
    if (!written(insert.execute(), db)) return false;
    auto update = db.prepare(" UPDATE t_cache SET c_value = ?,c_utime = ? WHERE c_key = ?");
    update.bindText(1, value).bindText(2, stamp).bindText(3, key);
    return written(update.execute(), db);
}

orv::SqliteStatement DBHelper::executeCacheSelectValueForKey(std::string_view key,
                                                             orv::SqliteDatabase& db) {
    auto s = db.prepare(" SELECT c_value from t_cache WHERE c_key = ?");
    s.bindText(1, key);
    return s;
}

orv::SqliteStatement DBHelper::executeCacheSelectForKey(std::string_view key,
                                                        orv::SqliteDatabase& db) {
    auto s = db.prepare(" SELECT * from t_cache WHERE c_key = ?");
    s.bindText(1, key);
    return s;
}

namespace detail {

bool isRegisteredItemClass(std::string_view itemClass) {
    // The empty name is settled first, without asking the registry.
    return !itemClass.empty() && orv::ClassRegistry::isSubclassOf(itemClass, BaseItem::staticClassName());
}

}  // namespace detail

std::shared_ptr<KSVJson> nextItemJson(orv::SqliteStatement& resultSet) {
    int column = -1;
    while (resultSet.step()) {
        // The column's position is the same for all rows of one result, so it is looked up once
        // per call, on the first row.
        if (column < 0) column = resultSet.columnIndex("c_json");
        // Parsed from SQLite's own bytes: the row's text is not copied first.
        auto text = resultSet.textView(column);
        // A row whose c_json is NULL is passed over. The view points into the current row and does
        // not outlast the next step, so it has to be parsed before the loop goes round.
        if (!text) continue;
        // The parsed document becomes the item's own: parsed once, never copied.
        auto parsed = KSVJsonUtils::mutableParseJsonString(*text);
        // Text that does not parse, and valid JSON that is not an object, such as "[1,2]", is
        // skipped rather than ending the read.
        if (!parsed || !parsed->is_object()) continue;
        return std::make_shared<KSVJson>(std::move(parsed));
    }
    // Null comes only when step gives no further row, never for a bad row, which is why callers
    // can use it as the end of their loop.
    return nullptr;
}

std::optional<ItemArray> arrayOfItemClass(orv::SqliteStatement& resultSet,
                                          std::string_view itemClass) {
    // An unknown class gives nothing, like a class that is no item class.
    if (!detail::isRegisteredItemClass(itemClass)) return std::nullopt;
    // From here on the result has a value: a known class without usable rows gives an empty array,
    // distinct from the nullopt of an unknown class. Rows already stepped over are not read again.
    ItemArray out;
    while (auto json = nextItemJson(resultSet)) {
        auto item = orv::ClassRegistry::create<BaseItem>(itemClass);
        // The row has been consumed by now, so if the registry makes no item the row is left out
        // and the loop goes on with the next.
        if (!item) continue;
        item->initWithJson(std::move(json));
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace orv::store
