#include "store/db/DownloadBookModelInterface.h"

#include <mutex>

#include "platform/foundation/Sqlite.h"
#include "platform/foundation/Value.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"

namespace {
std::mutex& modelLock() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::shared_ptr<DownloadBookModelInterface>& installed() {
    static auto* model = new std::shared_ptr<DownloadBookModelInterface>();
    return *model;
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
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    if (!db) return nullptr;
    auto rows = DBHelper::executeSelectTable("t_book_down", {}, {{"c_id", bookId}}, "", false, *db);
    auto items = arrayOfItemClass<BookItem>(rows);
    return items && !items->empty() ? items->back() : nullptr;
}

bool DownloadBookModelStandIn::bookDownloadNeedUpdate(const std::string& bookId) {
    auto catalog = CacheCenter::getBookItem(bookId);
    auto downloaded = getBookItem(bookId);
    if (!catalog || !downloaded) return false;
    return orv::intValue(catalog->ver()) - orv::intValue(downloaded->ver()) >
           orv::intValue(catalog->num_skip_version());
}
