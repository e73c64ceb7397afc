#include "store/db/DownloadBookModelInterface.h"

#include <mutex>

#include "platform/foundation/Sqlite.h"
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
// The list is read without ever making the catalog's file: one made empty here before the
// launch's healing open would be set aside there as damaged.
std::unique_ptr<orv::SqliteDatabase> openListForReading() {
    return orv::SqliteDatabase::openReadOnly(DataCenter::mainDatabasePath());
}
// Newest first; guides listed in the same second, the last listed first. Every reading of
// the list in order takes this one, so that a list read by id keeps the order of its items.
constexpr const char* kListOrder = " ORDER BY c_ctime DESC, rowid DESC";
// The same for the list's table under the name d.
constexpr const char* kListOrderOfD = " ORDER BY d.c_ctime DESC, d.rowid DESC";
// The list's guides, newest first.
std::vector<std::shared_ptr<BookItem>> listIn(orv::SqliteDatabase& db) {
    auto rows = db.prepare(std::string("SELECT * FROM t_book_down") + kListOrder);
    auto items = arrayOfItemClass<BookItem>(rows);
    return items ? std::move(*items) : std::vector<std::shared_ptr<BookItem>>{};
}
// The c_finish of every row, by c_id.
std::map<std::string, int32_t> finishIn(orv::SqliteDatabase& db) {
    std::map<std::string, int32_t> finish;
    auto rows = DBHelper::executeSelectTable("t_book_down", {"c_id", "c_finish"}, {}, "", false, db);
    while (rows.step()) finish[rows.text(0).value_or("")] = orv::intValue(rows.text(1).value_or(""));
    return finish;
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

std::shared_ptr<BookItem> DownloadBookModelStandIn::getBookItem(const std::string& bookId) {
    if (bookId.empty()) return nullptr;
    auto db = openListForReading();
    if (!db) return nullptr;
    auto rows = DBHelper::executeSelectTable("t_book_down", {}, {{"c_id", bookId}}, "", false, *db);
    auto items = arrayOfItemClass<BookItem>(rows);
    return items && !items->empty() ? items->back() : nullptr;
}

int32_t DownloadBookModelStandIn::bookFinishStatus(const std::string& bookId) {
    if (!readsFinishOf(bookId)) return 0;
    auto db = openListForReading();
    if (!db) return 0;
    auto rows = DBHelper::executeSelectTable("t_book_down", {"c_finish"}, {{"c_id", bookId}}, "", false, *db);
    int32_t finish = 0;
    while (rows.step()) finish = orv::intValue(rows.text(0).value_or(""));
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
    auto db = openListForReading();
    return db ? listIn(*db) : std::vector<std::shared_ptr<BookItem>>{};
}

DownloadBookModelStandIn::ListWithFinish DownloadBookModelStandIn::getListDownloadWithFinish() {
    ListWithFinish list;
    auto db = openListForReading();
    if (!db) return list;
    list.items = listIn(*db);
    list.finish = finishIn(*db);
    return list;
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
std::string objectFlag(const std::string& table) {
    const std::string json = table + ".c_json";
    return "CASE WHEN json_valid(" + json + ") THEN json_type(" + json + ") = 'object' ELSE 0 END";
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
    if (auto db = openListForReading()) rows = rowsIn(*db);
    std::vector<std::string> out;
    for (const auto& id : ids)
        if (needsUpdate(id, rows)) out.push_back(id);
    return out;
}

DownloadBookModelStandIn::ListedIds DownloadBookModelStandIn::getListDownloadIdsNeedingUpdate() {
    ListedIds listed;
    auto db = openListForReading();
    if (!db) return listed;
    // The rows listIn makes items of (those whose c_json is a JSON object), in its order, each
    // with what rowsIn reads of it.
    auto versions = db->prepare("SELECT " + versionColumns() + kVersionsFrom + " WHERE " + objectFlag("d") + kListOrderOfD);
    while (versions.step()) {
        std::string id = versions.text(0).value_or("");
        if (needsUpdate(id, orv::intValue(versions.text(kFinishColumn).value_or("")), newerOfRow(versions)))
            listed.needingUpdate.push_back(id);
        listed.ids.push_back(std::move(id));
    }
    return listed;
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::getBookItems(const std::vector<std::string>& ids) {
    std::vector<std::shared_ptr<BookItem>> out(ids.size());
    auto db = ids.empty() ? nullptr : openListForReading();
    if (!db) return out;
    // Each as getBookItem reads it, through the one opening.
    for (size_t i = 0; i < ids.size(); ++i) {
        auto rows = DBHelper::executeSelectTable("t_book_down", {}, {{"c_id", ids[i]}}, "", false, *db);
        auto items = arrayOfItemClass<BookItem>(rows);
        if (items && !items->empty()) out[i] = items->back();
    }
    return out;
}

std::vector<std::string> DownloadBookModelStandIn::titlesOf(const std::vector<std::string>& ids) {
    std::vector<std::string> out(ids.size());
    auto db = ids.empty() ? nullptr : openListForReading();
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
    if (auto db = openListForReading()) rows = rowsIn(*db);
    return needingUpdate(books, rows);
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::bookDownloadCheckUpdateLocal() {
    std::vector<std::shared_ptr<BookItem>> list;
    ListedRows rows;
    if (auto db = openListForReading()) {
        list = listIn(*db);
        rows = rowsIn(*db);
    }
    return needingUpdate(list, rows);
}

bool DownloadBookModelStandIn::bookDownloadNeedUpdate(const std::string& bookId) {
    return bookStatus(bookId) == 6 || newerInCatalog(bookId, getBookItem(bookId));
}

}  // namespace orv::store
