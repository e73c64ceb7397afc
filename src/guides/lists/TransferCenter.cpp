/*
 * Moves the guides of earlier app versions, PDF files and HTML folders under Library/Private, into
 * the current download list. Making the center prepares the old tree: it merges older folders,
 * extends the old book table, lists the guides by their files and replaces outdated ids.
 * transferWithCompletion then requests the current records of those guides, and migrate installs,
 * lists or queues the ones that were served. downloadBooksIds_ carries the ids from preparation to
 * migration, while isTransferring_ and a stored mark keep the move from running twice.
 */
#include "guides/lists/TransferCenter.h"

#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "guides/book/DownloadBookModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "sdk/patch/ZipUnpacker.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"
#include "store/models/ListModels.h"

namespace orv::guides {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTransferTag = "Transfer";
// The bundle identifier of the tablet edition, whose 4.0 tree is always merged.
constexpr const char* kTabletBundleIdentifier = "com.orvianta.hd";

// Columns an older book table may lack; changeDataStruct adds them, and both getBookItemDic and
// the insert in checkOldData name them.
const char* const kAddedColumns[] = {"geo", "my_unique", "cityid", "srb_pkg_file", "srb_pkg_ver", "srb_pkg_size"};

std::string homeJoin(const std::string& relative) { return orv::joinPath(orv::Sandbox::homeDirectory(), relative); }

// A placeholder per value: "?,?,?".
std::string placeholders(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += i ? ",?" : "?";
    return text;
}

// SQLite numbers its parameters from 1, so values[0] goes to parameter `first`.
void bindAll(orv::SqliteStatement& statement, const std::vector<std::string>& values, int first = 1) {
    for (size_t i = 0; i < values.size(); ++i) statement.bindText(first + static_cast<int>(i), values[i]);
}

// A missing key and a value that is not a string both read as empty, so callers can use records
// that were cut short at a NULL.
std::string field(const orv::Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The time a guide's file or folder was made (its last change where the file system keeps no
// birth time); the oldest possible for none.
fs::file_time_type madeAt(const std::string& path) {
    // The last write time is what is read here. The minimum puts an entry without a readable time
    // at the end of a newest-first list.
    std::error_code error;
    auto time = fs::last_write_time(path, error);
    return error ? fs::file_time_type::min() : time;
}

// Columns as texts, in order; a NULL ends the record.
orv::Json readColumns(const orv::SqliteStatement& row,
                      const std::vector<std::pair<const char*, const char*>>& keysAndColumns,
                      const std::vector<std::string>& emptyWhenNull = {}) {
    orv::Json record = orv::Json::object();
    for (const auto& [key, column] : keysAndColumns) {
        auto text = row.text(std::string_view(column));
        if (!text && contains(emptyWhenNull, key)) text = std::string();
        // Later columns are dropped even when they hold values: a NULL name leaves just the id.
        // The order of the pairs thus decides what survives.
        if (!text) break;
        record[key] = *text;
    }
    return record;
}

}  // namespace

// ---- paths ----------------------------------------------------------------------------------

std::string TransferCenter::privateDir() { return homeJoin("Library/Private"); }
std::string TransferCenter::dataBasePath() { return homeJoin("Library/Private/orvianta/newdata"); }
std::string TransferCenter::pdfBookDir() { return homeJoin("Library/Private/files"); }
std::string TransferCenter::taskDir() { return homeJoin("Library/Private/task"); }
std::string TransferCenter::htmlBookDir() { return homeJoin("Library/Private/htmlfiles"); }
std::string TransferCenter::htmlBookPathById(const std::string& id) { return htmlBookDir() + "/" + id; }
// The archive lies inside the guide's own folder, for "12" at htmlfiles/12/12.zip; unzipHtmlFile
// relies on this when it takes the parent folder as its target.
std::string TransferCenter::htmlBookZipPathById(const std::string& id) { return htmlBookPathById(id) + "/" + id + ".zip"; }
std::string TransferCenter::pdfBookPathById(const std::string& id) { return pdfBookDir() + "/" + id + ".pdf"; }
std::string TransferCenter::taskPath41(const std::string& id) { return taskDir() + "/download/" + id; }

// ---- rows -----------------------------------------------------------------------------------

orv::Json TransferCenter::getBookItemDic(const orv::SqliteStatement& row) {
    // Some keys differ from their columns: product_url becomes file and filesize becomes size.
    // Rows older than the columns added by changeDataStruct hold NULL in them, so the srb_ ones
    // are read as empty; otherwise the record would stop before download and all that follows.
    // geo, my_unique and cityid stand last, where a NULL cuts off nothing else.
    return readColumns(row,
                       {{"id", "id"}, {"name", "name"}, {"ver", "ver"}, {"type", "type"}, {"file", "product_url"},
                        {"srb_pkg_file", "srb_pkg_file"}, {"srb_pkg_ver", "srb_pkg_ver"},
                        {"srb_pkg_size", "srb_pkg_size"}, {"download", "download"}, {"avail", "avail"},
                        {"icon", "image_url"}, {"image_name", "image_name"}, {"utime", "ctime"},
                        {"local_time", "local_time"}, {"p_mdd_name", "p_mdd_name"}, {"p_mdd_id", "p_mdd_id"},
                        {"size", "filesize"}, {"is_temp", "is_temp"}, {"geo", "geo"}, {"my_unique", "my_unique"},
                        {"cityid", "cityid"}},
                       {"srb_pkg_file", "srb_pkg_ver", "srb_pkg_size"});
}

orv::Json TransferCenter::getMapBookDic(const orv::SqliteStatement& row) {
    // Keys and columns have the same names here. The list is built once, at the first call.
    static const std::vector<std::pair<const char*, const char*>> columns = [] {
        std::vector<std::pair<const char*, const char*>> c;
        for (const char* name : {"oid", "oname", "osize", "id", "ver", "file", "size", "name", "type", "mddid", "icon",
                                 "status", "download", "ctime", "product_url", "image_name", "image_url", "p_mdd_id",
                                 "p_mdd_name"})
            c.emplace_back(name, name);
        return c;
    }();
    return readColumns(row, columns);
}

// ---- the shared center ----------------------------------------------------------------------

std::shared_ptr<TransferCenter> TransferCenter::defaultCenter() {
    // The first call runs the whole preparation in the constructor, on the calling thread, which
    // must be the main one for the checks in those steps. call_once makes a concurrent caller wait
    // for the finished center.
    static std::once_flag once;
    static std::shared_ptr<TransferCenter> center;
    std::call_once(once, [] { center = std::make_shared<TransferCenter>(); });
    return center;
}

// The order matters. The folders must exist before the 4.0 tree is merged in, the merge can bring
// the task folder that transDataFrom41 reads, and that step makes files which buildDownloadBooks
// lists. The columns are added before rows are read or inserted, and checkOldData needs both the
// ids and booksCenter_ filled.
TransferCenter::TransferCenter() {
    createResDir();
    transDataFrom40();
    transDataFrom41();
    changeDataStruct();
    buildDownloadBooks();
    checkOldData();
}

// ---- preparation ----------------------------------------------------------------------------

void TransferCenter::createResDir() {
    ORV_DCHECK_MAIN_THREAD();
    // The database file stands for the whole seed: while it exists, the archive is not unpacked
    // again over the user's data.
    if (!orv::fileExists(dataBasePath())) {
        for (const std::string& folder : {privateDir(), pdfBookDir(), taskDir()})
            orv::logFailure(orv::makeDirectories(folder), kTransferTag, "cannot make " + folder);
        // The mark only keeps the folder out of backups; a failure is logged.
        (void)addSkipBackupAttributeToItemAtURL(privateDir());
        // Unpacked beside the tree and merged in, so that what the tree already holds stays.
        const std::string seed = orv::Bundle::mainBundle().pathForResource("transfer_before_data", "zip");
        const std::string staging = privateDir() + "/.seed";
        orv::removeItemOrLog(staging, kTransferTag);
        auto result = orv::sdk::unpackZipArchive(seed, staging);
        const bool ok = result.ok() && copyFolderAtPath(staging, privateDir());
        orv::removeItemOrLog(staging, kTransferTag);
        orv::logInfo(kTransferTag, ok ? "解压缩成功" : "解压缩失败 " + result.reason);
    }
    // Outside the test above, so that a home seeded earlier still gets its HTML folder.
    // makeDirectories returns an error, so a true result here means failure.
    if (!orv::isDirectory(htmlBookDir()) && orv::makeDirectories(htmlBookDir()))
        orv::logError(kTransferTag, "创建结构化目录失败");
}

void TransferCenter::transDataFrom40() {
    ORV_DCHECK_MAIN_THREAD();
    const std::string old = homeJoin("Library/Caches/Private");
    const bool tablet = orv::Bundle::mainBundle().infoString("CFBundleIdentifier") == kTabletBundleIdentifier;
    if (!orv::isDirectory(old)) return;
    // Other editions need a task/download folder in the old tree, or it is left alone. The tree is
    // removed only after a whole copy; otherwise it stays and a later launch can merge it again.
    if (orv::isDirectory(old + "/task/download") || tablet) {
        if (copyFolderAtPath(old, privateDir()))
            orv::logFailure(orv::removeItem(old), kTransferTag, "cannot remove the merged 4.0 tree " + old);
        else
            orv::logError(kTransferTag, "4.0 tree not merged whole; kept at " + old);
    }
}

void TransferCenter::transDataFrom41() {
    ORV_DCHECK_MAIN_THREAD();
    const std::string downloads = taskDir() + "/download";
    if (!orv::isDirectory(downloads)) return;
    bool whole = true;
    for (const auto& name : orv::listDirectory(downloads).value_or(std::vector<std::string>{})) {
        const orv::Json record = getTaskDic(taskPath41(name));
        orv::logInfo(kTransferTag, name + " " + record.dump());
        // The record sits under the entry's own name. Without it, or with a completed flag that is
        // not a boolean, the task counts as unfinished.
        const orv::Json* entry = record.is_object() && record.contains(name) ? &record[name] : nullptr;
        const bool completed = entry && entry->is_object() && entry->contains("completed") &&
                               (*entry)["completed"].is_boolean() && (*entry)["completed"].get<bool>();
        if (completed || !DownloadBookModel::isValidBookId(name)) continue;
        // An empty PDF stands in for the unfinished task: listIdsPdf finds the guide by it, and
        // migrate can then queue it as a new download. A PDF already there is kept as it is.
        const std::string pdf = pdfBookPathById(name);
        // Without its empty file the guide would not be found: its record stays for a later launch.
        if (!orv::fileExists(pdf) && orv::logFailure(orv::writeFileAtomically(pdf, ""), kTransferTag, "cannot make " + pdf))
            whole = false;
    }
    if (whole)
        orv::removeItemOrLog(downloads, kTransferTag);
    else
        orv::logError(kTransferTag, "4.1 downloads not all turned into guides; kept at " + downloads);
}

void TransferCenter::changeDataStruct() {
    ORV_DCHECK_MAIN_THREAD();
    auto db = orv::SqliteDatabase::open(dataBasePath());
    if (!db || !db->tableIsExist("book")) return;
    db->useWriteAheadLog();  // written on the main thread: its commits never wait for the disk
    // Tested one by one, so a table that gained some of the columns earlier gets just the rest.
    // SQL cannot bind a column name; these come from the fixed list above.
    for (const char* column : kAddedColumns)
        if (!db->tableAndColNameIsExist("book", column))
            if (!db->exec(std::string("alter table book add ") + column + " text"))
                orv::logError(kTransferTag, std::string("cannot add the column ") + column + ": " +
                                                orv::reasonOf(db->lastError()));
}

TransferCenter::Ids TransferCenter::listIdsPdf() {
    ORV_DCHECK_MAIN_THREAD();
    Ids ids;
    for (const auto& name : orv::listDirectory(pdfBookDir()).value_or(std::vector<std::string>{})) {
        // "12.pdf" gives "12"; a bare ".pdf" has no id and is passed over.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".pdf") != 0) continue;
        std::string id = name.substr(0, name.size() - 4);
        // A file that checkOldData could not rename is reported under its current id. A second
        // file may already bear that id, hence the test for doubles below.
        if (auto moved = pdfUnderOldId_.find(id); moved != pdfUnderOldId_.end()) id = moved->second;
        if (DownloadBookModel::isValidBookId(id) && !contains(ids, id)) ids.push_back(std::move(id));
    }
    return ids;
}

TransferCenter::Ids TransferCenter::listIdsHtml() {
    ORV_DCHECK_MAIN_THREAD();
    Ids ids;
    // Only folders count, so a stray file whose name is a valid id is ignored.
    for (const auto& name : orv::listDirectory(htmlBookDir()).value_or(std::vector<std::string>{}))
        if (DownloadBookModel::isValidBookId(name) && orv::isDirectory(htmlBookPathById(name))) ids.push_back(name);
    return ids;
}

void TransferCenter::fillBooksCenter(orv::SqliteDatabase& db, const std::string& sql,
                                     const std::optional<std::string>& id) {
    auto rows = db.prepare(sql);
    if (id) rows.bindText(1, *id);
    while (rows.step()) {
        orv::Json record = getBookItemDic(rows);
        // A row with a NULL id yields an empty record, which has no key to be stored under and is
        // left out.
        const std::string bookId = field(record, "id");
        if (!bookId.empty()) booksCenter_.emplace(bookId, std::move(record));  // the first row wins
    }
}

void TransferCenter::buildDownloadBooks() {
    ORV_DCHECK_MAIN_THREAD();
    Ids ids = listIdsPdf();
    for (auto& id : listIdsHtml()) ids.push_back(std::move(id));
    // A guide with a PDF is dated by that file, any other by its HTML folder.
    auto made = [this](const std::string& id) {
        const std::string pdf = pdfBookPathById(id);
        return madeAt(orv::fileExists(pdf) ? pdf : htmlBookPathById(id));
    };
    // Newest first. The sort is stable, so at equal times PDFs stay before HTML guides, as they
    // were appended.
    std::stable_sort(ids.begin(), ids.end(), [&](const auto& a, const auto& b) { return made(a) > made(b); });
    downloadBooksIds_ = std::move(ids);
    // Works on downloadBooksIds_, so it must follow the line above. It runs before the table is
    // read so that rows whose files are gone do not enter booksCenter_.
    cleanUnusedData();
    if (auto db = orv::SqliteDatabase::open(dataBasePath())) fillBooksCenter(*db, "select * from book", std::nullopt);
}

void TransferCenter::cleanUnusedData() {
    ORV_DCHECK_MAIN_THREAD();
    auto db = orv::SqliteDatabase::open(dataBasePath());
    if (!db) return;
    // The ids are file names: bound, never spliced into the statement.
    auto statement = db->prepare("delete from book where id not in (" + placeholders(downloadBooksIds_.size()) + ")");
    // With no guide files the list is "()", which SQLite accepts; no id is in it, so every row is
    // deleted.
    bindAll(statement, downloadBooksIds_);
    if (!statement.valid() || !statement.execute()) orv::logError(kTransferTag, "database clean error");
}

namespace {
// The first row of the mapping database whose column (a fixed name) holds the value.
std::optional<orv::Json> mapRow(const char* column, const std::string& value) {
    auto db = orv::SqliteDatabase::openReadOnly(
        orv::Bundle::mainBundle().pathForResource("transfer_before_datamap", "sqlite"));
    if (!db) {
        orv::logError(kTransferTag, "打开数据库失败");
        return std::nullopt;
    }
    // The column is spliced in because SQL parameters stand for values, not names; the callers
    // pass the fixed texts "id" and "oid".
    auto rows = db->prepare(std::string("SELECT * FROM tmap_distinct where ") + column + " = ?");
    rows.bindText(1, value);
    if (!rows.step()) return std::nullopt;
    return TransferCenter::getMapBookDic(rows);
}
}  // namespace

std::optional<orv::Json> TransferCenter::mapdataDataNew(const std::string& id) {
    ORV_DCHECK_MAIN_THREAD();
    return mapRow("id", id);
}

std::optional<orv::Json> TransferCenter::mapdataData(const std::string& oid) {
    ORV_DCHECK_MAIN_THREAD();
    return mapRow("oid", oid);
}

void TransferCenter::checkOldData() {
    ORV_DCHECK_MAIN_THREAD();
    // Taken by reference, so that the new id replaces the old one in downloadBooksIds_ itself;
    // oldId keeps a copy for the file's path and the map below.
    for (auto& entry : downloadBooksIds_) {
        const std::string oldId = entry;
        // What passes this test has a file on disk but no row in the old table under its id.
        if (booksCenter_.count(oldId)) continue;
        // The id is tried as a current one first and then as an old one. A guide found by neither
        // keeps its id and stays without a row.
        auto row = mapdataDataNew(oldId);
        if (!row) row = mapdataData(oldId);
        if (!row) continue;
        const std::string newId = field(*row, "id");
        if (!DownloadBookModel::isValidBookId(newId)) continue;
        const std::string pdf = pdfBookPathById(oldId);
        const std::string size = std::to_string(orv::fileSize(pdf).value_or(0));
        std::string avail = "1";
        // Either of the two recorded sizes marks a whole file, compared as texts: with osize "900"
        // and size "1000", a file of 900 or 1000 bytes passes and one of 400 does not.
        if (size != field(*row, "osize") && size != field(*row, "size")) {
            // A partial download: emptied, and recorded as unfinished so that it is queued as a
            // new download. One that cannot be emptied is queued all the same: the download
            // then says what the disk refuses.
            orv::logFailure(orv::writeFileAtomically(pdf, ""), kTransferTag, "cannot empty the partial guide " + pdf);
            avail = "0";
        }
        auto db = orv::SqliteDatabase::open(dataBasePath());
        if (!db) continue;
        // The 21 values are bound by position, so a change to the column list needs the same
        // change in the value list.
        auto insert = db->prepare(
            "insert or replace into book (id, name, ver, type, product_url, download, srb_pkg_size, srb_pkg_ver, "
            "srb_pkg_file, avail, image_name, image_url, ctime, local_time, p_mdd_name, p_mdd_id, filesize, is_temp, "
            "geo, my_unique, cityid) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bindAll(insert, {newId, field(*row, "name"), field(*row, "ver"), field(*row, "type"), field(*row, "product_url"),
                         field(*row, "download"), "", "", "", avail, field(*row, "image_name"),
                         field(*row, "image_url"), field(*row, "ctime"), std::to_string(static_cast<int64_t>(orv::Clock::now())),
                         field(*row, "p_mdd_id"), field(*row, "mddid"), field(*row, "size"), "", "", "", ""});
        if (!insert.execute())
            orv::logError(kTransferTag, "cannot record guide " + newId + ": " + orv::reasonOf(db->lastError()));
        // Read back from the table, so that the new record in booksCenter_ has the same keys as
        // those loaded by buildDownloadBooks.
        fillBooksCenter(*db, "select * from book where id = ?", newId);
        // Equal ids need no move and none is tried. moveItem returns an error, so its negation
        // means success.
        const bool moved = oldId == newId || !orv::moveItem(pdf, pdfBookPathById(newId));
        orv::logInfo(kTransferTag, moved ? "更新成功" : "更新失败");
        // A file left under its old name is still the guide of its current id.
        if (!moved) pdfUnderOldId_[oldId] = newId;
        // An unmoved guide goes on under its current id as well, because the migration requests
        // its records by these ids.
        entry = newId;
    }
}

// ---- the lists ------------------------------------------------------------------------------

TransferCenter::Ids TransferCenter::finishedIds() {
    Ids ids;
    auto db = orv::SqliteDatabase::open(dataBasePath());
    if (!db) return ids;
    // checkOldData records a partial file with avail '0', which keeps it out of this list.
    auto rows = db->prepare("SELECT id FROM book WHERE avail = '1'");
    while (rows.step())
        if (auto id = rows.text(0)) ids.push_back(*id);
    return ids;
}

TransferCenter::Ids TransferCenter::getListIdInDownloadBookModel() {
    ORV_DCHECK_MAIN_THREAD();
    return DownloadBookModel::defaultModel()->getListDownloadIds();
}

namespace {
// The ids of `ids` that are (`in`) or are not in `others`, in their order; one pass over each.
TransferCenter::Ids filterIds(const TransferCenter::Ids& ids, const TransferCenter::Ids& others, bool in) {
    TransferCenter::Ids out;
    if (ids.empty()) return out;
    const std::unordered_set<std::string> set(others.begin(), others.end());
    // An id that occurs twice in `ids` stays double in the result; doubles in `others` make no
    // difference.
    for (const auto& id : ids)
        if ((set.count(id) != 0) == in) out.push_back(id);
    return out;
}
}  // namespace

TransferCenter::Ids TransferCenter::getIdsInIds(const Ids& ids, const Ids& others) { return filterIds(ids, others, true); }

TransferCenter::Ids TransferCenter::getIdsNotInIds(const Ids& ids, const Ids& others) {
    return filterIds(ids, others, false);
}

// The ids of the earlier version's guides among `ids` that the download list does not hold yet.
// The list (thousands of guides) is read only when there is such a guide to look for: the mine
// tab asks at every showing, and most homes hold none.
TransferCenter::Ids TransferCenter::notInDownloadList(const Ids& ids) {
    if (ids.empty()) return ids;
    return getIdsNotInIds(ids, getListIdInDownloadBookModel());
}

TransferCenter::Ids TransferCenter::getListIdFinishedPdf() {
    ORV_DCHECK_MAIN_THREAD();
    // A finished guide needs both a row with avail '1' and its PDF on disk; neither alone is
    // enough.
    return notInDownloadList(getIdsInIds(finishedIds(), listIdsPdf()));
}

TransferCenter::Ids TransferCenter::getListIdFinishedHtml() {
    ORV_DCHECK_MAIN_THREAD();
    return notInDownloadList(getIdsInIds(finishedIds(), listIdsHtml()));
}

TransferCenter::Ids TransferCenter::getListIdUnfinishedPdf() {
    ORV_DCHECK_MAIN_THREAD();
    const Ids candidates = listIdsPdf();
    // A home without such files returns here, before the database or the download list is read.
    if (candidates.empty()) return candidates;
    // The finished list has lost the guides already in the download list, so these come back in
    // the difference and must be taken out again. With files 1, 2, 3, rows finished for 1 and 2,
    // and 2 in the download list: finished is 1, the difference is 2 and 3, and the result is 3.
    return notInDownloadList(getIdsNotInIds(candidates, getListIdFinishedPdf()));
}

TransferCenter::Ids TransferCenter::getListIdUnfinishedHtml() {
    ORV_DCHECK_MAIN_THREAD();
    const Ids candidates = listIdsHtml();
    if (candidates.empty()) return candidates;
    // The second filter is needed for the same reason as with PDFs: finished guides already in the
    // download list would otherwise pass as unfinished.
    return notInDownloadList(getIdsNotInIds(candidates, getListIdFinishedHtml()));
}

// Answers "unknown" when the database does not open, the id has no row or its name is NULL, so
// callers can put the title into an event without a test.
std::string TransferCenter::getBookTitle(const std::string& id) {
    ORV_DCHECK_MAIN_THREAD();
    auto db = orv::SqliteDatabase::open(dataBasePath());
    if (db) {
        auto rows = db->prepare("select name from book where id = ?");
        rows.bindText(1, id);
        if (rows.step())
            if (auto name = rows.text(0)) return *name;
    }
    return "unknown";
}

bool TransferCenter::canTransfer() {
    ORV_DCHECK_MAIN_THREAD();
    // The cheap tests come first: the stored mark, then the flag, and then the lists, which read
    // folders and databases. An empty mark or one that reads as false counts as not set.
    auto mark = store::CacheDB::valueForKey(kDataTransferredKey);
    if (mark && !mark->empty() && orv::boolValue(*mark)) return false;
    if (isTransferring_) return false;
    // One guide in one list is enough, and || leaves the remaining lists unread once it is found.
    return !getListIdFinishedHtml().empty() || !getListIdFinishedPdf().empty() || !getListIdUnfinishedHtml().empty() ||
           !getListIdUnfinishedPdf().empty();
}

// ---- files ----------------------------------------------------------------------------------

orv::Json TransferCenter::getTaskDic(const std::string& path) {
    orv::ErrorPtr error;
    // A read error gives a null value, which transDataFrom41 takes for an unfinished task.
    orv::Json value = orv::PropertyList::readJsonFile(path, &error);
    return error ? orv::Json() : value;
}

bool TransferCenter::unzipHtmlFile(const std::string& zipPath) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string folder = orv::parentDirectory(zipPath);
    // Beside the folder, not in it: htmlfiles/12/12.zip is unpacked to htmlfiles/12.unzip. Files
    // reach the guide's folder only once the whole archive has been unpacked, and what an
    // interrupted run left behind is cleared first.
    const std::string staging = folder + ".unzip";
    orv::removeItemOrLog(staging, kTransferTag);
    auto result = orv::sdk::unpackZipArchive(zipPath, staging);
    bool ok = result.ok();
    if (ok) ok = copyFolderAtPath(staging, folder);
    orv::removeItemOrLog(staging, kTransferTag);
    if (result.failure == orv::sdk::UnpackFailure::Unreadable || result.failure == orv::sdk::UnpackFailure::NotZip)
        orv::logError(kTransferTag, "解压的数据失败 " + result.reason);
    else
        orv::logInfo(kTransferTag, ok ? "解压的数据成功" : "解压的数据错误 " + result.reason);
    // The archive goes after a failure too; installFinishedHtml then puts the guide on the redo
    // list and does not try the archive again.
    if (orv::removeItem(zipPath)) orv::logError(kTransferTag, "删除压缩包错误");
    return ok;
}

bool TransferCenter::addSkipBackupAttributeToItemAtURL(const std::string& path) {
    ORV_DCHECK_MAIN_THREAD();
    // There is no backup service here; the mark stays on the folder for tools that read it.
    const char one = 1;
    // setxattr returns 0 on success. It fails on a file system without user attributes, and
    // createResDir goes on regardless.
    const bool ok = ::setxattr(path.c_str(), "user.com.apple.MobileBackup", &one, 1, 0) == 0;
    if (!ok) orv::logDebug(kTransferTag, "Error excluding " + fs::path(path).filename().string() + " from backup");
    return ok;
}

bool TransferCenter::copyFolderAtPath(const std::string& source, const std::string& destination) {
    ORV_DCHECK_MAIN_THREAD();
    bool whole = true;
    for (const auto& name : orv::listDirectory(source).value_or(std::vector<std::string>{})) {
        const std::string from = source + "/" + name, to = destination + "/" + name;
        std::error_code error;
        // symlink_status looks at the link itself. Following it could lead the copy out of the
        // tree or round in a circle.
        const auto status = fs::symlink_status(from, error);
        if (fs::is_symlink(status)) continue;  // links are not part of a guide
        if (fs::is_directory(status)) {
            // A folder that cannot be made is skipped with its contents; the other entries are
            // still copied, and the result is false.
            if (orv::logFailure(orv::makeDirectories(to), kTransferTag, "copy folder fail " + to)) {
                whole = false;
                continue;
            }
            // The call stands before && so that it runs even after an earlier failure; the other
            // way round, one bad file would leave later folders uncopied.
            whole = copyFolderAtPath(from, to) && whole;
            continue;
        }
        // copy_file cannot replace a folder by a file, so whatever holds the name is removed
        // first. On a clash the source wins.
        orv::removeItemOrLog(to, kTransferTag);
        bool copied = fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
        // A target that is still absent may mean that the destination folder is missing, so the
        // folder is made and the copy tried once more.
        if (!copied && !orv::fileExists(to)) {
            orv::logFailure(orv::makeDirectories(destination), kTransferTag, "cannot make " + destination);
            error.clear();
            copied = fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
        }
        if (copied)
            orv::logDebug(kTransferTag, "copy file success from:" + from + " to " + to);
        else
            orv::logError(kTransferTag, "copy file fail from:" + from + " to " + to + "  " + error.message());
        whole = whole && copied;
    }
    return whole;
}

// ---- migration ------------------------------------------------------------------------------

void TransferCenter::transferWithCompletion(Completion completion) {
    ORV_DCHECK_MAIN_THREAD();
    // Tested and set here, so that a second quick call cannot pass the test as well.
    if (!canTransfer()) {
        // Posted rather than called, so that completion runs after this method has returned here
        // as well. Nothing to move and a transfer already under way both report true.
        orv::RunLoop::main().post([completion] { completion(true, nullptr); });
        return;
    }
    isTransferring_ = true;
    // Keeps the center alive until the posted work has run. shared_from_this needs a center owned
    // by a shared_ptr, as defaultCenter makes it.
    auto self = std::static_pointer_cast<TransferCenter>(shared_from_this());
    orv::RunLoop::main().post([self, completion] { self->transfer2DataCenterStructureWithCompletion(completion); });
}

void TransferCenter::transfer2DataCenterStructureWithCompletion(Completion completion) {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<TransferCenter>(shared_from_this());
    // checkOldData has already replaced the outdated ids it could map, so the request names guides
    // by their current ids.
    store::ListBookModel::managedModelInstance()->requestListByIds(
        downloadBooksIds_, [self, completion](const auto&, const auto& items, const orv::ErrorPtr& error) {
            // A missing item list counts as a failure like an error does. Clearing the flag lets
            // another call in the same run try again.
            if (error || !items) {
                // Without an answer nothing is known about the guides: keep them all, leave
                // the mark unset, and let a later launch try again.
                self->isTransferring_ = false;
                orv::logError(kTransferTag, "迁移请求失败，稍后重试");
                completion(false, error ? error : orv::makeError(kTransferErrorDomain, 1));
                return;
            }
            Ids served;
            // An item that is not a BookItem is left out, so its guide is treated as not served.
            for (const auto& item : *items)
                if (auto book = std::dynamic_pointer_cast<store::BookItem>(item)) served.push_back(book->id());
            self->migrate(served, completion);
        });
}

TransferCenter::Ids TransferCenter::installFinishedHtml(const Ids& finishedHtml, Ids& redo, Outcome&) {
    Ids unpacked;
    for (const auto& id : finishedHtml) {
        // A guide without an archive is taken as unpacked already. A failure is not added to the
        // outcome here, because listRows counts the guide when it lists the redo ids; counting it
        // twice would spoil the totals.
        if (orv::fileExists(htmlBookZipPathById(id)) && !unzipHtmlFile(htmlBookZipPathById(id))) {
            app::VXRClickHelper::event_transfer_error_with_bookId(id, getBookTitle(id), true, std::string("1解压缩失败"));
            orv::logError(kTransferTag, "原结构化攻略解压失败，导致无法迁移的攻略：" + id);
            redo.push_back(id);
            continue;
        }
        unpacked.push_back(id);
    }
    return unpacked;
}

void TransferCenter::listRows(const Ids& ids, const std::string& finish, const std::map<std::string, orv::Json>& records,
                              const char* status, Outcome& outcome) {
    // Opened once for all ids. If that fails the loop still runs, so that each guide is counted
    // and reported as failed.
    auto db = orv::SqliteDatabase::open(store::DataCenter::mainDatabasePath());
    // "1" lists a guide whose files are in place, "3" one that must be updated; here the
    // difference affects the log texts alone.
    const bool installed = finish == "1";
    for (const auto& id : ids) {
        auto it = records.find(id);
        // A guide without a record fails too. The test must come before it->second is read.
        bool ok = db && it != records.end();
        if (ok) {
            const orv::Json& record = it->second;
            // The replace handler substitutes a character for invalid UTF-8, on which dump would
            // otherwise throw and end the migration halfway.
            ok = store::DBHelper::executeInsertOrUpdateTable(
                "t_book_down", id, record.dump(2, ' ', false, orv::Json::error_handler_t::replace),
                {{"title", field(record, "title")}, {"ver", field(record, "ver")}, {"c_finish", finish}}, *db);
        }
        const std::string title = getBookTitle(id);
        if (ok) {
            ++outcome.succeeded;
            app::VXRClickHelper::event_transfer_succeeded_with_bookId(id, title, true, std::string(status));
            orv::logInfo(kTransferTag, (installed ? "已下载导入DB成功：" : "必须更新添加成功：") + id);
        } else {
            ++outcome.failed;
            app::VXRClickHelper::event_transfer_failed_with_BookId(id, title, true, std::string(status));
            orv::logError(kTransferTag, (installed ? "已下载导入DB失败，导致无法迁移的攻略：" : "必须更新添加失败，导致无法迁移的攻略：") + id);
        }
    }
}

void TransferCenter::queueDownloads(const Ids& html, const Ids& pdf, Outcome& outcome) {
    auto model = DownloadBookModel::defaultModel();
    // isHtml goes into the events alone; both kinds are queued by id in the same way.
    auto queue = [&](const std::string& id, bool isHtml) {
        const std::string title = getBookTitle(id);
        if (model->bookDownloadAdd(id)) {
            ++outcome.succeeded;
            app::VXRClickHelper::event_transfer_succeeded_with_bookId(id, title, isHtml, std::string("3下载中迁移"));
            orv::logInfo(kTransferTag, "未下载的作为新下载添加成功：" + id);
        } else {
            ++outcome.failed;
            app::VXRClickHelper::event_transfer_failed_with_BookId(id, title, isHtml, std::string("3下载中迁移"));
            orv::logError(kTransferTag, "未下载的作为新下载添加失败，导致无法迁移的攻略：" + id);
        }
    };
    for (const auto& id : html) queue(id, true);
    for (const auto& id : pdf) queue(id, false);
}

// A served guide takes one of three ways: finished HTML is copied with its files, finished PDFs
// and HTML guides that failed are listed for an update, and unfinished ones are queued as new
// downloads.
void TransferCenter::migrate(const Ids& served, Completion completion) {
    Outcome outcome;
    // All four lists are taken before the first guide is unpacked, listed or queued, so that work
    // on one group cannot change which guides fall into another.
    const Ids finishedHtml = getIdsInIds(getListIdFinishedHtml(), served);
    const Ids finishedPdf = getIdsInIds(getListIdFinishedPdf(), served);
    const Ids unfinishedHtml = getIdsInIds(getListIdUnfinishedHtml(), served);
    const Ids unfinishedPdf = getIdsInIds(getListIdUnfinishedPdf(), served);
    // Guides absent from the answer count as failed, and their files are left as they are.
    for (const auto& id : getIdsNotInIds(downloadBooksIds_, served)) {
        app::VXRClickHelper::event_transfer_ignore_with_bookId(id, getBookTitle(id));
        orv::logInfo(kTransferTag, "无最新结构化数据，导致无法迁移的攻略：" + id);
        ++outcome.failed;
    }

    Ids redo;
    std::map<std::string, orv::Json> installs;
    for (const auto& id : installFinishedHtml(finishedHtml, redo, outcome)) {
        auto db = orv::SqliteDatabase::open(dataBasePath());
        auto book = store::CacheCenter::getBookItem(id);
        // Stays null when no row is found, which the is_object test below relies on.
        orv::Json old;
        if (db) {
            auto rows = db->prepare("SELECT * FROM book where id = ?");
            rows.bindText(1, id);
            if (rows.step()) old = getBookItemDic(rows);
        }
        const auto path = DownloadBookModel::defaultModel()->bookDownloadPath(id);
        // The catalog's record, the old table's row and the target path are all needed; if one is
        // lacking, the guide goes to redo.
        bool copied = book && book->originDict() && old.is_object() && path;
        if (copied) {
            // The catalog's record is the base, but file, ver and size come from the old row,
            // because the files copied are those of the old package.
            orv::Json record = *book->originDict();
            record["id"] = id;
            record["file"] = field(old, "srb_pkg_file");
            record["ver"] = field(old, "srb_pkg_ver");
            record["size"] = field(old, "srb_pkg_size");
            record.erase("catalog_online");
            record["is_transfer"] = "1";
            // The folder is made first; makeDirectories returns an error, hence the negation. A
            // record is kept only after a whole copy, so that no guide is listed as installed with
            // files missing.
            copied = !orv::makeDirectories(*path + "/pkg") && copyFolderAtPath(htmlBookPathById(id), *path + "/pkg");
            if (copied) installs[id] = std::move(record);
        }
        if (!copied) {
            app::VXRClickHelper::event_transfer_error_with_bookId(id, getBookTitle(id), true,
                                                               std::string("2已下载复制目录数据失败"));
            orv::logError(kTransferTag, "复制目录数据失败，导致无法迁移的攻略：" + id);
            redo.push_back(id);
        }
    }
    Ids installIds;
    // The ids come in the map's order, sorted by id. Their rows are written after the copying,
    // when the files they speak of are in place.
    for (const auto& [id, record] : installs) installIds.push_back(id);
    listRows(installIds, "1", installs, "1已下载导入DB", outcome);

    // A finished PDF is not copied but listed with "3", like an HTML guide that failed. A finished
    // HTML guide is therefore in either installs or redo, and is counted by one of the two
    // listRows calls.
    Ids mustUpdate = finishedPdf;
    mustUpdate.insert(mustUpdate.end(), redo.begin(), redo.end());
    std::map<std::string, orv::Json> catalog;
    // A guide without a catalog record is left out of the map, and listRows then counts it as
    // failed.
    for (const auto& id : mustUpdate)
        if (auto book = store::CacheCenter::getBookItem(id); book && book->originDict()) catalog[id] = *book->originDict();
    listRows(mustUpdate, "3", catalog, "2必须更新添加", outcome);

    queueDownloads(unfinishedHtml, unfinishedPdf, outcome);
    // The total is the sum of both counts: five guides, of which one was not served, one was
    // refused and three were installed or queued, give 5 in all, 3 moved and 2 failed.
    orv::logInfo(kTransferTag, "需迁移" + std::to_string(outcome.succeeded + outcome.failed) + "本，成功" +
                           std::to_string(outcome.succeeded) + "本，失败" + std::to_string(outcome.failed) + "本");
    // A failed write is logged by the statement; the next launch then looks again for the
    // earlier version's files.
    (void)store::CacheDB::setValue(std::string("1"), kDataTransferredKey);
    // Here true says that the run has ended, even when single guides failed; those show in the
    // counts. isTransferring_ is not cleared, so canTransfer stays false after this whether or not
    // the mark was written.
    completion(true, nullptr);
}

}  // namespace orv::guides
