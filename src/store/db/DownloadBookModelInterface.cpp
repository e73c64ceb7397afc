#include "store/db/DownloadBookModelInterface.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/Value.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"

namespace orv::store {

namespace {
std::mutex& modelLock() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::shared_ptr<DownloadBookModelInterface>& installed() {
    static auto* model = new std::shared_ptr<DownloadBookModelInterface>();
    return *model;
}
// The catalog's connection for reading the list: this thread's kept reader, so that a read
// costs its statement rather than an opening of the file and a reading of its schema; a
// read-only opening of its own only where no such reader can be had (a catalog this user may
// not write). Neither ever makes the file: one made empty here before the launch's healing
// open would be set aside there as damaged.
class ListReader {
public:
    ListReader() : db_(CacheCenter::readerDatabase()) {
        if (db_) return;
        owned_ = orv::SqliteDatabase::openReadOnly(DataCenter::mainDatabasePath());
        db_ = owned_.get();
    }
    explicit operator bool() const { return db_ != nullptr; }
    orv::SqliteDatabase& operator*() const { return *db_; }
    orv::SqliteDatabase* operator->() const { return db_; }

private:
    std::unique_ptr<orv::SqliteDatabase> owned_;
    orv::SqliteDatabase* db_ = nullptr;
};
// A statement the reader keeps, reset when the rows go (no rows where it does not compile).
DBRows keptRows(orv::SqliteDatabase& db, const char* sql) {
    auto* statement = db.prepareCached(sql);
    return statement ? DBRows(statement) : DBRows();
}
// Newest first; guides listed in the same second, the last listed first. Every reading of
// the list in order takes this one, so that a list read by id keeps the order of its items.
constexpr const char* kListOrder = " ORDER BY c_ctime DESC, rowid DESC";
// The same for the list's table under the name d.
constexpr const char* kListOrderOfD = " ORDER BY d.c_ctime DESC, d.rowid DESC";
// Whether a row's c_json (of the table or name given) is a JSON object: the rows an item is
// made of.
std::string objectFlag(const std::string& table) {
    const std::string json = table + ".c_json";
    return "CASE WHEN json_valid(" + json + ") THEN json_type(" + json + ") = 'object' ELSE 0 END";
}
// The list's guides, newest first.
std::vector<std::shared_ptr<BookItem>> listIn(orv::SqliteDatabase& db) {
    auto rows = db.prepare(std::string("SELECT * FROM t_book_down") + kListOrder);
    auto items = arrayOfItemClass<BookItem>(rows);
    return items ? std::move(*items) : std::vector<std::shared_ptr<BookItem>>{};
}
// The listed guide of the id as getBookItem answers it (the last matching row), through a
// statement the reader keeps.
std::shared_ptr<BookItem> listedIn(orv::SqliteDatabase& db, const std::string& bookId) {
    const std::vector<std::string> ids{bookId};
    auto rows = DBHelper::executeSelectTableKept("t_book_down", ids, db);
    auto items = arrayOfItemClass<BookItem>(rows.statement());
    return items && !items->empty() ? items->back() : nullptr;
}
// Whether the catalog's version of the guide is ahead of the listed copy's by more than the
// catalog lets be skipped; missing values count as 0.
bool newerInCatalog(const std::string& bookId, const std::shared_ptr<BookItem>& listed) {
    auto catalog = CacheCenter::getBookItem(bookId);
    auto ver = [](const std::shared_ptr<BookItem>& item) {
        return item ? static_cast<int64_t>(orv::intValue(item->ver())) : 0;
    };
    int64_t skip = catalog ? orv::intValue(catalog->num_skip_version()) : 0;
    return ver(catalog) - ver(listed) > skip;
}
}  // namespace

std::shared_ptr<DownloadBookModelInterface> DownloadBookModelInterface::defaultModel() {
    std::lock_guard lock(modelLock());
    if (!installed()) installed() = std::make_shared<DownloadBookModelStandIn>();
    return installed();
}

void DownloadBookModelInterface::setDefaultModel(std::shared_ptr<DownloadBookModelInterface> model) {
    std::lock_guard lock(modelLock());
    installed() = std::move(model);
}

int64_t DownloadBookModelInterface::countListDownload() { return static_cast<int64_t>(getListDownload().size()); }

void DownloadBookModelInterface::countListDownloadThen(std::function<void(int64_t)> counted) {
    if (counted) counted(countListDownload());
}

std::vector<std::string> DownloadBookModelInterface::getListDownloadIds() {
    std::vector<std::string> ids;
    for (const auto& book : getListDownload())
        if (book) ids.push_back(book->id());
    return ids;
}

std::vector<DownloadBookModelInterface::QueuedBook> DownloadBookModelInterface::queuedBookStatuses() {
    std::vector<QueuedBook> out;
    for (const auto& book : getListDownload()) {
        if (!book) continue;
        const int32_t status = bookStatus(book->id());
        if ((status >= 1 && status <= 4) || status == 7) out.push_back({book->id(), status});
    }
    return out;
}

std::shared_ptr<BookItem> DownloadBookModelStandIn::getBookItem(const std::string& bookId) {
    if (bookId.empty()) return nullptr;
    ListReader db;
    return db ? listedIn(*db, bookId) : nullptr;
}

int32_t DownloadBookModelStandIn::bookFinishStatus(const std::string& bookId) {
    if (!readsFinishOf(bookId)) return 0;
    ListReader db;
    if (!db) return 0;
    auto rows = keptRows(*db, "SELECT c_finish FROM t_book_down WHERE c_id = ?");
    auto& statement = rows.statement();
    statement.bindText(1, bookId);
    int32_t finish = 0;
    while (statement.step()) finish = orv::intValue(statement.text(0).value_or(""));
    return finish;
}

int32_t DownloadBookModelStandIn::statusOfFinish(const std::string&, int32_t finish) {
    switch (finish) {
        case 1: return 5;
        case 2: return 2;  // no downloader here: queued without a task
        case 3: return 6;
        case 4: return 7;
        default: return 0;
    }
}

int32_t DownloadBookModelStandIn::bookStatus(const std::string& bookId) {
    return statusOfFinish(bookId, bookFinishStatus(bookId));
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::getListDownload() {
    ListReader db;
    return db ? listIn(*db) : std::vector<std::shared_ptr<BookItem>>{};
}

namespace {
// How many rows of the list are items: each record is read, so any thread but the main one
// when the list may be long.
int64_t countListed() {
    ListReader db;
    if (!db) return 0;
    auto rows = db->prepare("SELECT count(*) FROM t_book_down WHERE " + objectFlag("t_book_down"));
    return rows.step() ? rows.integer(0) : 0;
}
}  // namespace

int64_t DownloadBookModelStandIn::countListDownload() { return countListed(); }

void DownloadBookModelStandIn::countListDownloadThen(std::function<void(int64_t)> counted) {
    if (!counted) return;
    orv::dispatchGlobal([counted = std::move(counted)]() mutable {
        const int64_t count = countListed();
        orv::dispatchMain([counted = std::move(counted), count] { counted(count); });
    });
}

std::vector<std::string> DownloadBookModelStandIn::getListDownloadIds() {
    std::vector<std::string> ids;
    ListReader db;
    if (!db) return ids;
    auto rows = db->prepare("SELECT c_id FROM t_book_down WHERE " + objectFlag("t_book_down") + kListOrder);
    while (rows.step()) ids.push_back(rows.text(0).value_or(""));
    return ids;
}

std::vector<DownloadBookModelStandIn::IdWithFinish> DownloadBookModelStandIn::listedWithFinish(
    const std::vector<int32_t>& finish) {
    std::vector<IdWithFinish> out;
    if (finish.empty()) return out;
    ListReader db;
    if (!db) return out;
    // c_finish read as bookFinishStatus reads it (the number its text begins with), the
    // expression the catalog's index i_book_down_finish is made on: only the rows asked for
    // are read.
    std::string wanted;
    for (size_t i = 0; i < finish.size(); ++i) wanted += (i ? "," : "") + std::to_string(finish[i]);
    auto rows = db->prepare("SELECT c_id, c_finish FROM t_book_down WHERE CAST(c_finish AS INTEGER) IN (" + wanted +
                            ") AND " + objectFlag("t_book_down") + kListOrder);
    while (rows.step()) out.push_back({rows.text(0).value_or(""), orv::intValue(rows.text(1).value_or(""))});
    return out;
}

std::vector<DownloadBookModelStandIn::IdWithFinish> DownloadBookModelStandIn::finishOfListed(
    const std::vector<std::string>& ids) {
    std::vector<IdWithFinish> out;
    orv::Json wanted = orv::Json::array();
    for (const auto& id : ids)
        if (readsFinishOf(id)) wanted.push_back(id);
    if (wanted.empty()) return out;
    ListReader db;
    if (!db) return out;
    // The ids go in as one JSON array, so that no count of them meets SQLite's bound on
    // parameters; each is found through the table's key.
    auto rows = keptRows(*db, "SELECT c_id, c_finish FROM t_book_down WHERE c_id IN (SELECT value FROM json_each(?))");
    auto& statement = rows.statement();
    statement.bindText(1, wanted.dump());
    while (statement.step())
        out.push_back({statement.text(0).value_or(""), orv::intValue(statement.text(1).value_or(""))});
    return out;
}

std::vector<DownloadBookModelInterface::QueuedBook> DownloadBookModelStandIn::queuedBookStatuses() {
    // Only a guide in the download pipeline (c_finish 2) has a status of 1 to 4; one of those
    // that is failed (7) failed in its download, not in its install (c_finish 4).
    std::vector<QueuedBook> out;
    for (const auto& row : listedWithFinish({2})) {
        const int32_t status = statusOfFinish(row.bookId, readsFinishOf(row.bookId) ? row.finish : 0);
        if ((status >= 1 && status <= 4) || status == 7) out.push_back({row.bookId, status});
    }
    return out;
}

namespace {
// The "ver" of a row's c_json, and (for the catalog's rows) its "num_skip_version", or NULL when
// the row is missing or its c_json is no JSON object (no item is made of such a row). The JSON
// is read where it lies: the copies are not made into items for one field each.
std::string objectField(const std::string& table, const std::string& field) {
    const std::string json = table + ".c_json";
    return "CASE WHEN json_valid(" + json + ") THEN CASE WHEN json_type(" + json + ") = 'object' THEN json_extract(" +
           json + ", '$." + field + "') END END";
}
// Each listed guide (d) beside its catalog records, the full one (b) and the simple one (s),
// for the versions the update check compares (newerInCatalog reads them the same way one
// guide at a time), and its c_finish. SQLite reads a record's JSON once for the calls on it
// in a row.
std::string versionColumns() {
    return "d.c_id, " + objectField("d", "ver") + ", " + objectFlag("b") + ", " + objectField("b", "ver") + ", " +
           objectField("b", "num_skip_version") + ", " + objectFlag("s") + ", " + objectField("s", "ver") + ", " +
           objectField("s", "num_skip_version") + ", d.c_finish";
}
constexpr int kFinishColumn = 8;
constexpr const char* kVersionsFrom =
    " FROM t_book_down AS d LEFT JOIN t_book AS b ON b.c_id = d.c_id LEFT JOIN t_book_simple AS s ON s.c_id = d.c_id";
// Whether the catalog holds a version of the row's guide far enough past the listed copy's,
// as newerInCatalog answers it.
bool newerOfRow(const orv::SqliteStatement& versions) {
    auto number = [&](int column) { return static_cast<int64_t>(orv::intValue(versions.text(column).value_or(""))); };
    const bool book = versions.integer(2) != 0, simple = versions.integer(5) != 0;
    // The catalog's record: the full one unless the simple one is of a higher version.
    int catalog = -1;
    if (book && simple) catalog = number(3) < number(6) ? 5 : 2;
    else if (book) catalog = 2;
    else if (simple) catalog = 5;
    const int64_t ver = catalog < 0 ? 0 : number(catalog + 1);
    const int64_t skip = catalog < 0 ? 0 : number(catalog + 2);
    return ver - number(1) > skip;
}
}  // namespace

DownloadBookModelStandIn::ListedRows DownloadBookModelStandIn::rowsIn(orv::SqliteDatabase& db) {
    ListedRows rows;
    auto versions = db.prepare("SELECT " + versionColumns() + kVersionsFrom);
    while (versions.step()) {
        const std::string id = versions.text(0).value_or("");
        rows.newer[id] = newerOfRow(versions);
        rows.finish[id] = orv::intValue(versions.text(kFinishColumn).value_or(""));
    }
    return rows;
}

bool DownloadBookModelStandIn::needsUpdate(const std::string& id, int32_t finish, bool newer) {
    return statusOfFinish(id, readsFinishOf(id) ? finish : 0) == 6 || newer;
}

bool DownloadBookModelStandIn::needsUpdate(const std::string& id, const ListedRows& rows) {
    int32_t finish = 0;
    if (auto it = rows.finish.find(id); it != rows.finish.end()) finish = it->second;
    bool newer = false;
    if (auto it = rows.newer.find(id); it != rows.newer.end()) newer = it->second;
    else newer = newerInCatalog(id, nullptr);
    return needsUpdate(id, finish, newer);
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::needingUpdate(
    const std::vector<std::shared_ptr<BookItem>>& books, const ListedRows& rows) {
    std::vector<std::shared_ptr<BookItem>> out;
    for (const auto& book : books)
        if (book && needsUpdate(book->id(), rows)) out.push_back(book);
    return out;
}

std::vector<std::string> DownloadBookModelStandIn::idsNeedingUpdate(const std::vector<std::string>& ids) {
    ListedRows rows;
    if (ListReader db; db) rows = rowsIn(*db);
    std::vector<std::string> out;
    for (const auto& id : ids)
        if (needsUpdate(id, rows)) out.push_back(id);
    return out;
}

namespace {
// The rows of a list that does not read whole (a damaged page: SQLite's sort of the list and
// its walk stop there), walked past the damage, in the list's order: the guides that still
// read. `objectsOnly` keeps the rows an item is made of.
struct RowThatReads {
    std::string id, created;
    int32_t finish = 0;
    int64_t rowId = 0;
};
std::vector<RowThatReads> rowsThatRead(orv::SqliteDatabase& db, bool objectsOnly) {
    std::vector<RowThatReads> rows;
    orv::walkRowsPastDamage(db, "t_book_down", "c_id, c_ctime, c_finish", objectsOnly ? objectFlag("t_book_down") : "",
                            [&](const orv::SqliteStatement& row) {
                                rows.push_back({row.text(0).value_or(""), row.text(1).value_or(""),
                                                orv::intValue(row.text(2).value_or("")), row.integer(3)});
                            });
    // kListOrder: newest first, the last listed first among those of one moment.
    std::sort(rows.begin(), rows.end(), [](const RowThatReads& a, const RowThatReads& b) {
        return a.created != b.created ? a.created > b.created : a.rowId > b.rowId;
    });
    return rows;
}
}  // namespace

DownloadBookModelStandIn::ListedVersions DownloadBookModelStandIn::readListedVersions() {
    ListedVersions listed;
    ListReader db;
    if (!db) return listed;
    // The rows listIn makes items of (those whose c_json is a JSON object), in its order, each
    // with what rowsIn reads of it.
    auto versions = db->prepare("SELECT " + versionColumns() + kVersionsFrom + " WHERE " + objectFlag("d") + kListOrderOfD);
    while (versions.step()) {
        listed.ids.push_back(versions.text(0).value_or(""));
        listed.finish.push_back(orv::intValue(versions.text(kFinishColumn).value_or("")));
        listed.newer.push_back(newerOfRow(versions));
    }
    if (versions.valid() && !versions.failed()) return listed;
    listed = ListedVersions{};
    listed.unread = true;
    for (auto& row : rowsThatRead(*db, true)) {
        listed.ids.push_back(std::move(row.id));
        listed.finish.push_back(row.finish);
        listed.newer.push_back(false);
    }
    return listed;
}

DownloadBookModelStandIn::ListedIds DownloadBookModelStandIn::listedIdsOf(const ListedVersions& versions) {
    ListedIds listed;
    listed.ids = versions.ids;
    for (size_t i = 0; i < versions.ids.size() && i < versions.finish.size() && i < versions.newer.size(); ++i)
        if (needsUpdate(versions.ids[i], versions.finish[i], versions.newer[i])) listed.needingUpdate.push_back(versions.ids[i]);
    return listed;
}

DownloadBookModelStandIn::ListedIds DownloadBookModelStandIn::getListDownloadIdsNeedingUpdate() {
    return listedIdsOf(readListedVersions());
}

std::vector<std::string> DownloadBookModelStandIn::getListDownloadRowIds(bool* unread) {
    std::vector<std::string> ids;
    if (unread) *unread = false;
    ListReader db;
    if (!db) return ids;
    // The list's order without SQLite's sort, whose cost grew with the list past everything
    // else a screen's first frame did: the rows in the order they were added, with c_ctime,
    // which is their order already unless a clock went back, put in order here. Texts compare
    // as SQLite compares them (bytes, then length); where a c_ctime is no text (a number or
    // NULL, which SQLite orders by their types) SQLite orders the list.
    struct Row {
        std::string id, created;
    };
    std::vector<Row> rows;
    bool texts = true, ordered = true;
    auto scan = db->prepare("SELECT c_id, c_ctime, typeof(c_ctime) = 'text' FROM t_book_down ORDER BY rowid");
    while (texts && scan.step()) {
        if (scan.integer(2) == 0) texts = false;
        Row row{scan.text(0).value_or(""), scan.text(1).value_or("")};
        if (!rows.empty() && row.created < rows.back().created) ordered = false;
        rows.push_back(std::move(row));
    }
    auto sorted = texts ? orv::SqliteStatement() : db->prepare(std::string("SELECT c_id FROM t_book_down") + kListOrder);
    while (!texts && sorted.step()) ids.push_back(sorted.text(0).value_or(""));
    if ((texts && scan.failed()) || (!texts && sorted.failed())) {
        if (unread) *unread = true;
        ids.clear();
        for (auto& row : rowsThatRead(*db, false)) ids.push_back(std::move(row.id));
        return ids;
    }
    if (!texts) return ids;
    if (!ordered)
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.created < b.created; });
    ids.reserve(rows.size());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) ids.push_back(std::move(it->id));
    return ids;
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::getBookItems(const std::vector<std::string>& ids) {
    std::vector<std::shared_ptr<BookItem>> out(ids.size());
    if (ids.empty()) return out;
    ListReader db;
    if (!db) return out;
    // Each as getBookItem reads it, through the reader's kept statement.
    for (size_t i = 0; i < ids.size(); ++i) out[i] = listedIn(*db, ids[i]);
    return out;
}

std::vector<std::string> DownloadBookModelStandIn::titlesOf(const std::vector<std::string>& ids) {
    std::vector<std::string> out(ids.size());
    if (ids.empty()) return out;
    ListReader db;
    if (!db) return out;
    std::unordered_map<std::string, std::string> byId;
    auto rows = db->prepare("SELECT c_id, " + objectField("t_book_down", "title") + " FROM t_book_down");
    while (rows.step()) byId[rows.text(0).value_or("")] = rows.text(1).value_or("");
    for (size_t i = 0; i < ids.size(); ++i)
        if (auto it = byId.find(ids[i]); it != byId.end()) out[i] = it->second;
    return out;
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::booksNeedingUpdate(
    const std::vector<std::shared_ptr<BookItem>>& books) {
    ListedRows rows;
    if (ListReader db; db) rows = rowsIn(*db);
    return needingUpdate(books, rows);
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::bookDownloadCheckUpdateLocal() {
    std::vector<std::shared_ptr<BookItem>> list;
    ListedRows rows;
    if (ListReader db; db) {
        list = listIn(*db);
        rows = rowsIn(*db);
    }
    return needingUpdate(list, rows);
}

bool DownloadBookModelStandIn::bookDownloadNeedUpdate(const std::string& bookId) {
    return bookStatus(bookId) == 6 || newerInCatalog(bookId, getBookItem(bookId));
}

}  // namespace orv::store
