#pragma once
// The main catalog database (Library/workshop/maindb.sqlite): the folder tree and tables made
// at launch (DataCenter), the writer of reply lists (DBEngine) and the reading and caching
// facade of the models and screens (CacheCenter).
//
// Thread-safety:
// - DataCenter: main thread, at launch, before any other store is used.
// - DBEngine: any thread; every write takes one class-wide lock and the engine's connection
//   (kept open, and opened again after the catalog was opened at launch), and a list is
//   written in one transaction.
// - CacheCenter: any thread; reads use a connection of their thread's own, kept between
//   reads with its statements and opened again after the catalog was opened at launch (with
//   a busy timeout, so a read that meets the writer's lock waits instead of reading as
//   nothing); writes go through DBEngine.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv { class SqliteDatabase; }
namespace orv::sdk { class KSVJson; }
namespace orv::store { class BookItem; }
namespace orv::store { class MddItem; }
namespace orv::store { class PoiItem; }

namespace orv::store {

class DataCenter {
public:
    static DataCenter& defaultCenter();

    // initStrorageStruct, then initCacheResource. First of all at launch.
    void appLaunched();
    // Makes the folder tree when it is missing, and the tables at every launch (their
    // statements are idempotent), so that a lost maindb.sqlite is made again.
    void initStrorageStruct();
    // Library/workshop, workshop/down and workshop/down/book_pkg; workshop is excluded from
    // backups.
    void createWorkingFolder();
    // Opens maindb.sqlite and runs the create statements. A catalog that cannot be opened,
    // fails SQLite's quick check or cannot take its tables is set aside as
    // "maindb.sqlite.damaged" (logged) and made anew with the rows of t_book_down (the user's
    // guide list) that still read in it. False when no usable catalog could be had (logged).
    [[nodiscard]] bool createDatabase();
    // Copies the images supplied with the application (the resources folder
    // "ImageCacheSeed") into the image cache's disk folder, never replacing a file there and
    // doing nothing while that folder is missing. A picture that cannot be written is logged
    // (once while the folder keeps failing) and the others are still tried; the first such
    // failure is the answer of initCacheResourceFrom (nullptr when all were written).
    void initCacheResource();
    [[nodiscard]] orv::ErrorPtr initCacheResourceFrom(const std::string& seedFolder, const std::string& cacheFolder);
    static std::string cacheResourceFolder();  // <resources>/ImageCacheSeed

    static std::string workshopPath();    // <home>/Library/workshop
    static std::string mainDatabasePath();  // <workshop>/maindb.sqlite
};

// setDoNotBackup: marks a file or folder as excluded from device backups (an extended
// attribute); a failure is logged ("Error excluding %@ from backup %@") and otherwise
// ignored. Answers the path.
std::string setDoNotBackup(const std::string& path);

class DBEngine {
public:
    static DBEngine& sharedInstance();
    DBEngine();
    ~DBEngine();
    const std::string& mainDBPath() const { return mainDBPath_; }

    // Stores each element of the list (a KSVJson list) under its identifier key, with the
    // extra keys as extra columns (keys whose value is null are left out); an element with an
    // empty identifier is not stored. One connection and one transaction for the list. False
    // when a record could not be written (a full disk, a read-only home): the failure is
    // logged with its reason, once while the catalog keeps failing the same way.
    bool dbInsertOrUpdateTable(const std::string& table, const KSVJson& jsonArray,
                               const std::string& idKey, const std::vector<std::string>& keyOthers);
    // The same for a JSON list of dictionaries.
    bool dbInsertOrUpdateTable(const std::string& table, const orv::Json& arrayDict,
                               const std::string& idKey, const std::vector<std::string>& keyOthers);
    bool dbDeleteTable(const std::string& table, const std::vector<std::string>& arrayIds);

private:
    [[nodiscard]] bool write(const std::string& table, const orv::Json& list, const std::string& idKey,
               const std::vector<std::string>& keyOthers);
    // The connection of writes (under the class-wide lock); null, logged, when the catalog
    // cannot be opened.
    orv::SqliteDatabase* writerConnection();
    std::string mainDBPath_;
    std::unique_ptr<orv::SqliteDatabase> writer_;
    uint64_t writerGeneration_ = 0;
};

class CacheCenter {
public:
    // The catalog copy of a book: t_book unless its integer "ver" is lower than the
    // t_book_simple copy's; null for an empty identifier or a book not held.
    static std::shared_ptr<BookItem> getBookItem(const std::string& bookId);
    static std::shared_ptr<MddItem> getMddItem(const std::optional<std::string>& mddId);
    // Null for an empty list.
    static std::optional<std::vector<std::shared_ptr<MddItem>>> getListByMddIds(
        const std::vector<std::string>& ids);
    static std::shared_ptr<PoiItem> getPoiItem(const std::optional<std::string>& poiId);
    static std::optional<std::vector<std::shared_ptr<PoiItem>>> getListByPoiIds(
        const std::vector<std::string>& ids);

    // This thread's kept connection for reading the catalog, the one the reads above use:
    // null while the catalog file is missing or cannot be opened. It belongs to the calling
    // thread; a reader finishes its statements (or resets a kept one) before it returns, so
    // that no read holds the file's read lock after it.
    static orv::SqliteDatabase* readerDatabase();

    // These two answer whether every write reached the catalog.
    static bool cacheDeleteByBookIds(const std::vector<std::string>& ids);
    // Books with "data_type" "0" go to t_book, "1" to t_book_simple, others nowhere.
    static bool cacheJsonListBook(const KSVJson& list);
    static void cacheJsonListPoi(const KSVJson& list);
    static void cacheJsonListMdd(const KSVJson& list);
};

}  // namespace orv::store
