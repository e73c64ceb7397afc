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
// The list's guides, newest first.
std::vector<std::shared_ptr<BookItem>> listIn(orv::SqliteDatabase& db) {
    auto rows = DBHelper::executeSelectTable("t_book_down", {}, {}, "c_ctime", true, db);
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

DownloadBookModelStandIn::ListedRows DownloadBookModelStandIn::rowsIn(orv::SqliteDatabase& db) {
    ListedRows rows;
    rows.finish = finishIn(db);
    // Rows whose c_json is no object give no copy, as getBookItem skips them.
    auto copies = DBHelper::executeSelectTable("t_book_down", {"c_id", "c_json"}, {}, "", false, db);
    while (auto item = firstItemOfClass<BookItem>(copies)) rows.items[copies.text(0).value_or("")] = std::move(item);
    return rows;
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModelStandIn::needingUpdate(
    const std::vector<std::shared_ptr<BookItem>>& books, const ListedRows& rows) {
    std::vector<std::shared_ptr<BookItem>> out;
    for (const auto& book : books) {
        if (!book) continue;
        const std::string& id = book->id();
        int32_t finish = 0;
        if (readsFinishOf(id))
            if (auto it = rows.finish.find(id); it != rows.finish.end()) finish = it->second;
        std::shared_ptr<BookItem> listed;
        if (!id.empty())
            if (auto it = rows.items.find(id); it != rows.items.end()) listed = it->second;
        if (statusOfFinish(id, finish) == 6 || newerInCatalog(id, listed)) out.push_back(book);
    }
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
