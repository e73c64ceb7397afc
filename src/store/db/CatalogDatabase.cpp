#include "store/db/CatalogDatabase.h"

#include <sys/xattr.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/foundation/PerThread.h"
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/Value.h"
#include "platform/kits/ImageCache.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"

namespace orv::store {

namespace {
const char* const kTag = "Catalog";

// Counts the openings of the catalog at launch, after which connections kept open may hold a
// file that was set aside.
std::atomic<uint64_t>& catalogGeneration() {
    static std::atomic<uint64_t> generation{0};
    return generation;
}

// The reader of one thread or the writer under the engine's lock: never two threads at once.
std::unique_ptr<orv::SqliteDatabase> openMain() {
    const std::string path = DataCenter::mainDatabasePath();
    orv::ErrorPtr error;
    auto db = orv::SqliteDatabase::open(path, &error, orv::kSqliteDefaultBusyTimeoutMs,
                                        orv::SqliteThreading::OneThreadAtATime);
    if (!db) orv::storeWriteFailed(path, error);
    return db;
}
}  // namespace

// ---- DataCenter -----------------------------------------------------------------------------

DataCenter& DataCenter::defaultCenter() {
    static DataCenter* center = new DataCenter();
    return *center;
}

std::string DataCenter::workshopPath() { return orv::Sandbox::libraryDirectory() + "/workshop"; }

std::string DataCenter::mainDatabasePath() { return workshopPath() + "/maindb.sqlite"; }

void DataCenter::appLaunched() {
    initStrorageStruct();
    initCacheResource();
}

void DataCenter::initStrorageStruct() {
    // The sandbox may already have made Library/workshop, so the tree is judged by its
    // deepest folder; the tables are made at every launch, so that a database file lost while
    // the folder stayed comes back instead of every read answering nothing.
    if (!orv::isDirectory(workshopPath() + "/down/book_pkg")) createWorkingFolder();
    // A catalog that cannot be opened is logged by the opener; every read then answers nothing.
    (void)createDatabase();
}

void DataCenter::createWorkingFolder() {
    const std::string workshop = workshopPath();
    const std::string packages = workshop + "/down/book_pkg";
    // The catalog's opening and the downloads say again what a missing folder costs them.
    orv::logFailure(orv::makeDirectories(packages), kTag, "cannot make " + packages);
    setDoNotBackup(workshop);
}

bool DataCenter::createDatabase() {
    // A catalog that cannot be opened or read back, or whose tables are of a layout whose rows
    // cannot be kept, would leave the guide list empty at every later launch: it is set aside
    // and made anew. What the service sent refills from the service; the user's download list
    // is the one table copied over.
    orv::SqliteStoreLayout layout;
    layout.tables = DBHelper::mainTables();
    layout.indexes = DBHelper::mainIndexes();
    layout.kept = {{"t_book_down", ""}};
    layout.writeAheadLog = true;  // written on the main thread
    const bool opened = orv::openSqliteStore(mainDatabasePath(), layout) != nullptr;
    catalogGeneration().fetch_add(1, std::memory_order_acq_rel);
    return opened;
}

std::string DataCenter::cacheResourceFolder() {
    return orv::Bundle::mainBundle().resourcePath() + "/ImageCacheSeed";
}

void DataCenter::initCacheResource() {
    // A picture that could not be seeded was logged; it is fetched when it is shown.
    (void)initCacheResourceFrom(cacheResourceFolder(), orv::ImageCache::defaultDiskCachePath());
}

orv::ErrorPtr DataCenter::initCacheResourceFrom(const std::string& seedFolder,
                                                const std::string& cacheFolder) {
    if (!orv::isDirectory(cacheFolder)) return nullptr;
    auto names = orv::listDirectory(seedFolder);
    if (!names) return nullptr;
    orv::ErrorPtr first;
    for (const auto& name : *names) {
        const std::string target = orv::joinPath(cacheFolder, name);
        if (orv::fileExists(target)) continue;
        auto bytes = orv::readFile(orv::joinPath(seedFolder, name));
        if (!bytes) continue;
        // Logged once for the folder while it keeps failing (a full disk fails them all);
        // a later, smaller picture may still fit.
        if (orv::ErrorPtr error = orv::writeFileAtomically(target, *bytes)) {
            orv::storeWriteFailed(cacheFolder, error);
            if (!first) first = error;
        } else {
            orv::storeWritten(cacheFolder);
        }
    }
    return first;
}

std::string setDoNotBackup(const std::string& path) {
    const char one = 1;
    if (setxattr(path.c_str(), "user.com.apple.MobileBackup", &one, 1, 0) != 0) {
        std::string last = path.substr(path.find_last_of('/') + 1);
        orv::logWarning(kTag, "Error excluding " + last + " from backup " + std::strerror(errno));
    }
    return path;
}

// ---- DBEngine -------------------------------------------------------------------------------

namespace {
// All writes of the catalog, from every thread, one at a time.
std::mutex& engineLock() {
    static std::mutex* m = new std::mutex();
    return *m;
}
}  // namespace

DBEngine& DBEngine::sharedInstance() {
    static DBEngine* engine = new DBEngine();
    return *engine;
}

DBEngine::DBEngine() : mainDBPath_(DataCenter::mainDatabasePath()) {}

DBEngine::~DBEngine() = default;

bool DBEngine::dbInsertOrUpdateTable(const std::string& table, const KSVJson& jsonArray,
                                     const std::string& idKey,
                                     const std::vector<std::string>& keyOthers) {
    const orv::Json* list = jsonArray.jsonObj();
    if (!list || !list->is_array() || list->empty()) return true;
    return write(table, *list, idKey, keyOthers);
}

bool DBEngine::dbInsertOrUpdateTable(const std::string& table, const orv::Json& arrayDict,
                                     const std::string& idKey,
                                     const std::vector<std::string>& keyOthers) {
    if (!arrayDict.is_array() || arrayDict.empty()) return true;
    return write(table, arrayDict, idKey, keyOthers);
}

orv::SqliteDatabase* DBEngine::writerConnection() {
    // Kept between lists, with its statements: a connection opened per list read the schema
    // and refilled its page cache every time, and freeing that cache cost more than the rows.
    const uint64_t generation = catalogGeneration().load(std::memory_order_acquire);
    if (writer_ && writerGeneration_ == generation) return writer_.get();
    writer_.reset();
    orv::ErrorPtr error;
    // Used only under the engine's lock: the connection needs no lock of its own.
    writer_ = orv::SqliteDatabase::open(mainDBPath_, &error, orv::kSqliteDefaultBusyTimeoutMs,
                                        orv::SqliteThreading::OneThreadAtATime);
    if (!writer_) {
        orv::storeWriteFailed(mainDBPath_, error);
        return nullptr;
    }
    writerGeneration_ = generation;
    return writer_.get();
}

namespace {

// The compact text of each row (KSVJsonUtils::stringEncodingJsonObject's text, byte for byte)
// written into one buffer kept for the list: a new text per row grew its string several times
// and set up a serializer with a 512-byte indent string it never used.
class RowJsonWriter {
public:
    RowJsonWriter()
        : serializer_(nlohmann::detail::output_adapter<char, std::string>(text_), ' ',
                      orv::Json::error_handler_t::replace) {}
    // Valid until the next call.
    std::string_view compactText(const orv::Json& object) {
        text_.clear();
        serializer_.dump(object, /*pretty_print=*/false, /*ensure_ascii=*/false, 0);
        return text_;
    }

private:
    std::string text_;
    nlohmann::detail::serializer<orv::Json> serializer_;
};

}  // namespace

bool DBEngine::write(const std::string& table, const orv::Json& list, const std::string& idKey,
                     const std::vector<std::string>& keyOthers) {
    std::lock_guard lock(engineLock());
    orv::SqliteDatabase* db = writerConnection();
    if (!db) return false;
    orv::SqliteTransaction transaction(*db);
    bool allWritten = true;
    DBColumnValues columns;  // kept from row to row with its room
    RowJsonWriter rowJson;
    std::string idText;  // an identifier given as a number, as text
    // The statement for each set of extra columns present (bit k: keyOthers[k]), fetched once
    // for the list rather than looked up by its text for every row.
    std::vector<std::pair<uint64_t, orv::SqliteStatement*>> statements;
    const bool shapesFit = keyOthers.size() <= 64;
    for (const auto& element : list) {
        if (!element.is_object()) continue;
        std::string_view c_id;
        auto idIt = element.find(idKey);
        if (idIt != element.end() && idIt->is_string()) {
            c_id = idIt->get_ref<const std::string&>();
        } else if (auto text = idIt == element.end() ? std::nullopt : orv::stringReading(*idIt)) {
            idText = std::move(*text);
            c_id = idText;
        } else {
            orv::logDebug(kTag, "c_id is null!");
            continue;
        }
        if (c_id.empty()) continue;
        columns.clear();
        uint64_t shape = 0;
        for (size_t k = 0; k < keyOthers.size(); ++k) {
            auto it = element.find(keyOthers[k]);
            if (it == element.end()) continue;
            if (auto value = orv::stringReading(*it)) {
                columns.emplace_back(keyOthers[k], std::move(*value));
                if (k < 64) shape |= uint64_t{1} << k;
            }
        }
        orv::SqliteStatement* statement = nullptr;
        for (const auto& [known, kept] : statements)
            if (known == shape) statement = kept;
        if (!statement) {
            statement = DBHelper::insertOrUpdateStatement(table, columns, *db);
            if (statement && shapesFit) statements.emplace_back(shape, statement);
        }
        // A failed row is logged by the builder with its reason; the others still go in.
        if (!statement || !DBHelper::executeInsertOrUpdate(*statement, c_id, rowJson.compactText(element), columns, *db))
            allWritten = false;
    }
    if (transaction.active() && !transaction.commit()) {
        orv::storeWriteFailed(mainDBPath_, db->lastError());
        return false;
    }
    if (allWritten) orv::storeWritten(mainDBPath_);
    return allWritten;
}

bool DBEngine::dbDeleteTable(const std::string& table, const std::vector<std::string>& arrayIds) {
    std::lock_guard lock(engineLock());
    orv::SqliteDatabase* db = writerConnection();
    if (!db) return false;
    return DBHelper::executeDeleteTable(table, arrayIds, *db);
}

// ---- CacheCenter ----------------------------------------------------------------------------

namespace {

// Reads keep one connection per thread: opening the file and reading its schema for every
// read cost more than the read itself. The connection is opened again after the catalog was
// opened (and perhaps set aside and made anew) at launch, which the generation counts; a
// look at the file for every read cost a sixth of a point read.
constexpr int64_t kReaderMapBytes = int64_t{64} << 20;

orv::SqliteDatabase* readerConnection() {
    struct Slot {
        std::unique_ptr<orv::SqliteDatabase> db;
        uint64_t generation = 0;
    };
    Slot& slot = orv::perThread<Slot>();
    const uint64_t generation = catalogGeneration().load(std::memory_order_acquire);
    if (slot.db && slot.generation == generation) return slot.db.get();
    slot.db.reset();
    // A read never makes the file: an empty one made before the launch's healing open would
    // be taken there for a damaged catalog.
    if (!orv::fileExists(DataCenter::mainDatabasePath())) return nullptr;
    slot.db = openMain();
    if (!slot.db) return nullptr;
    // Pages read through a mapping of the file: the header check that begins each read is
    // then a memory read rather than a system call. Without it reads still work.
    (void)slot.db->exec("PRAGMA mmap_size=" + std::to_string(kReaderMapBytes));
    slot.generation = generation;
    return slot.db.get();
}

template <class T>
std::optional<std::vector<std::shared_ptr<T>>> readIds(const std::string& table,
                                                       const std::vector<std::string>& ids) {
    auto* db = readerConnection();
    if (!db) return std::vector<std::shared_ptr<T>>{};
    auto rows = DBHelper::executeSelectTableKept(table, ids, *db);
    auto items = arrayOfItemClass<T>(rows.statement());
    return items ? items : std::vector<std::shared_ptr<T>>{};
}

// One identifier's first item: no list of identifiers is made, and no row is read past it.
template <class T>
std::shared_ptr<T> readFirst(std::string_view table, const std::string& id) {
    auto* db = readerConnection();
    if (!db) return nullptr;
    auto rows = DBHelper::executeSelectJsonKept(table, id, *db);
    return firstItemOfClass<T>(rows.statement());
}

std::shared_ptr<BookItem> lastBook(const std::string& table, const std::string& id) {
    auto items = readIds<BookItem>(table, {id});
    return items && !items->empty() ? items->back() : nullptr;
}

}  // namespace

orv::SqliteDatabase* CacheCenter::readerDatabase() { return readerConnection(); }

std::shared_ptr<BookItem> CacheCenter::getBookItem(const std::string& bookId) {
    if (bookId.empty()) return nullptr;
    auto book = lastBook("t_book", bookId);
    auto simple = lastBook("t_book_simple", bookId);
    if (book && simple) return orv::intValue(book->ver()) < orv::intValue(simple->ver()) ? simple : book;
    if (book) return book;
    if (simple) return simple;
    orv::logDebug(kTag, "无攻略数据:" + bookId);
    return nullptr;
}

std::shared_ptr<MddItem> CacheCenter::getMddItem(const std::optional<std::string>& mddId) {
    if (!mddId) return nullptr;
    return readFirst<MddItem>("t_mdd", *mddId);
}

std::optional<std::vector<std::shared_ptr<MddItem>>> CacheCenter::getListByMddIds(
    const std::vector<std::string>& ids) {
    if (ids.empty()) return std::nullopt;
    return readIds<MddItem>("t_mdd", ids);
}

std::shared_ptr<PoiItem> CacheCenter::getPoiItem(const std::optional<std::string>& poiId) {
    if (!poiId) return nullptr;
    return readFirst<PoiItem>("t_poi", *poiId);
}

std::optional<std::vector<std::shared_ptr<PoiItem>>> CacheCenter::getListByPoiIds(
    const std::vector<std::string>& ids) {
    return readIds<PoiItem>("t_poi", ids);
}

bool CacheCenter::cacheDeleteByBookIds(const std::vector<std::string>& ids) {
    const bool books = DBEngine::sharedInstance().dbDeleteTable("t_book", ids);
    return DBEngine::sharedInstance().dbDeleteTable("t_book_simple", ids) && books;
}

bool CacheCenter::cacheJsonListBook(const KSVJson& list) {
    const orv::Json* records = list.jsonObj();
    if (!records || !records->is_array()) return true;
    orv::Json books = orv::Json::array();
    orv::Json simple = orv::Json::array();
    for (const auto& record : *records) {
        if (!record.is_object()) continue;
        auto it = record.find("data_type");
        auto type = it == record.end() ? std::nullopt : orv::stringReading(*it);
        if (type == "0")
            books.push_back(record);
        else if (type == "1")
            simple.push_back(record);
    }
    bool written = true;
    if (!books.empty())
        written = DBEngine::sharedInstance().dbInsertOrUpdateTable("t_book", books, "id", {"title", "ver"});
    if (!simple.empty())
        written = DBEngine::sharedInstance().dbInsertOrUpdateTable("t_book_simple", simple, "id", {"title", "ver"}) &&
                  written;
    return written;
}

void CacheCenter::cacheJsonListPoi(const KSVJson& list) {
    DBEngine::sharedInstance().dbInsertOrUpdateTable("t_poi", list, "id", {});
}

void CacheCenter::cacheJsonListMdd(const KSVJson& list) {
    DBEngine::sharedInstance().dbInsertOrUpdateTable("t_mdd", list, "id", {"name", "type"});
}

}  // namespace orv::store
