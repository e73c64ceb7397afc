#include "guides/download/KSVDownloadDBHelp.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/ThreadCheck.h"

#include "platform/foundation/JsonValue.h"

namespace orv::guides {

struct KSVDownloadReadAhead {
    std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> items;  // filled on the queue
};

bool KSVDownloadIsSafeID(const std::string& uuid) {
    if (uuid.empty()) return false;
    for (unsigned char c : uuid) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

namespace {

orv::SerialQueue& storeQueue() {
    static orv::SerialQueue queue("download.store");
    return queue;
}

// Files this process has queued work for (main thread only): a file that is neither on the
// disk nor among them holds no task, and reading it need not wait for the queue.
std::set<std::string>& queuedPaths() {
    static std::set<std::string> paths;
    return paths;
}

// Reads made ahead by prefetchAllItems, by file, until a helper for the file takes one; a
// write asked for meanwhile drops it, as the read no longer holds once the write lands (main
// thread only; each read itself is filled on the queue).
struct Prefetch {
    bool fresh = false;
    std::shared_ptr<KSVDownloadReadAhead> read;
};
std::map<std::string, Prefetch>& prefetches() {
    static std::map<std::string, Prefetch> started;
    return started;
}

struct QueuedWrite {
    const char* what;
    std::function<bool(orv::SqliteDatabase&)> write;
};

// Writes waiting for the store queue, by file. Main thread adds, the queue takes.
struct PendingWrites {
    std::mutex mutex;
    std::map<std::string, std::vector<QueuedWrite>> byPath;
};
PendingWrites& pendingWrites() {
    static PendingWrites* const pending = new PendingWrites();
    return *pending;
}

void logWriteFailed(const std::string& path, const char* what, const orv::ErrorPtr& reason) {
    orv::storeWriteFailed(path, orv::makeError("download", 0, orv::Json{{"message", std::string(what) + " failed: " +
                                                            orv::reasonOf(reason)}}));
}

// Runs every write waiting for the file in one transaction: the writes of one turn (a task's
// insert and its start) wait for the disk once, not each on its own. A failed write is
// logged with the file's name (the caller has long gone on); the others still land.
void writeQueued(const std::string& path) {
    std::vector<QueuedWrite> writes;
    {
        auto& pending = pendingWrites();
        std::lock_guard lock(pending.mutex);
        auto found = pending.byPath.find(path);
        if (found == pending.byPath.end()) return;
        writes = std::move(found->second);
        pending.byPath.erase(found);
    }
    orv::ErrorPtr error;
    auto db = orv::SqliteDatabase::open(path, &error);
    if (!db) {
        for (const auto& w : writes) logWriteFailed(path, w.what, error);
        return;
    }
    bool failed = false;
    orv::SqliteTransaction transaction(*db);
    for (const auto& w : writes) {
        if (w.write(*db)) continue;
        failed = true;
        logWriteFailed(path, w.what, db->lastError());
    }
    if (transaction.active() && !transaction.commit()) {
        logWriteFailed(path, writes.front().what, db->lastError());
        return;
    }
    if (!failed) orv::storeWritten(path);
}

// Queues one write of the file: opened, written and closed on the store queue, together with
// the writes queued after it before the queue comes to them.
void queueWrite(const std::string& path, const char* what,
                std::function<bool(orv::SqliteDatabase&)> write) {
    queuedPaths().insert(path);
    prefetches().erase(path);
    bool first;
    {
        auto& pending = pendingWrites();
        std::lock_guard lock(pending.mutex);
        auto& writes = pending.byPath[path];
        first = writes.empty();
        writes.push_back({what, std::move(write)});
    }
    if (first) storeQueue().async([path] { writeQueued(path); });
}

// The store's two tables, made when missing (a first launch on a full disk leaves an empty
// file, which gets them at the next open).
const std::vector<orv::SqliteStoreLayout::Table>& storeTables() {
    static const std::vector<orv::SqliteStoreLayout::Table> tables = {
        {"DownloadTasks",
         "CREATE TABLE DownloadTasks(ID text,URL text,LocalPath text,TempPath text,State smallint,PRIMARY KEY (ID))"},
        {"UserInfo", "CREATE TABLE UserInfo(ID text,KeyName text,strValue text,intValue text)"},
    };
    return tables;
}

bool createTables(orv::SqliteDatabase& db) { return orv::makeMissingTables(db, storeTables()); }

// The file, healed when it cannot be read back or holds tables of another layout: rebuilt
// with its tasks where they can be kept, else set aside, made anew and given back the tasks
// that still read in it.
std::unique_ptr<orv::SqliteDatabase> openStore(const std::string& path) {
    orv::SqliteStoreLayout layout;
    layout.tables = storeTables();
    layout.kept = {{"DownloadTasks", ""}, {"UserInfo", ""}};
    return orv::openSqliteStore(path, layout);
}

std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> readAllItems(orv::SqliteDatabase& db) {
    auto items = std::make_unique<std::vector<std::shared_ptr<KSVDownloadItem>>>();
    std::map<std::string, std::shared_ptr<KSVDownloadItem>> byId;
    auto st = db.prepare("select * from DownloadTasks");
    while (st.valid() && st.step()) {
        auto item = std::make_shared<KSVDownloadItem>();
        item->tempPath = st.text("TempPath").value_or("");
        item->localPath = st.text("LocalPath").value_or("");
        item->state = static_cast<int32_t>(st.integer("State"));
        item->url = st.text("URL").value_or("");
        item->uuid = st.text("ID").value_or("");
        items->push_back(item);
        byId[item->uuid] = item;
    }
    // The created table has no "Value" column; the text value is what a row carries.
    auto info = db.prepare("select * from UserInfo");
    while (info.valid() && info.step()) {
        auto it = byId.find(info.text("ID").value_or(""));
        if (it == byId.end()) continue;
        auto& item = it->second;
        if (!item->userInfo) item->userInfo = std::make_shared<orv::Json>(orv::Json::object());
        auto value = info.text("strValue");
        (*item->userInfo)[info.text("KeyName").value_or("")] =
            value ? orv::Json(*value) : orv::Json(nullptr);
    }
    return items;
}

std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> readAllItems(const std::string& path) {
    auto db = orv::SqliteDatabase::open(path);
    return db ? readAllItems(*db) : nullptr;
}

}  // namespace

// Whether the file exists is asked on the queue too, behind a creation still queued there.
void KSVDownloadDBHelp::prefetchAllItems(const std::string& path) {
    ORV_DCHECK_MAIN_THREAD();
    if (prefetches().count(path)) return;
    Prefetch started;
    started.fresh = !orv::fileExists(path) && !queuedPaths().count(path);
    started.read = std::make_shared<KSVDownloadReadAhead>();
    queuedPaths().insert(path);
    // Read with the handle that made the file, rather than opened once more.
    storeQueue().async([path, read = started.read, fresh = started.fresh] {
        auto db = openStore(path);
        if (fresh) return;
        read->items = db ? readAllItems(*db) : readAllItems(path);
    });
    prefetches().emplace(path, std::move(started));
}

KSVDownloadDBHelp::KSVDownloadDBHelp(std::string path) : path_(std::move(path)) {
    prefetchAllItems(path_);
    auto started = prefetches().find(path_);
    fresh_ = started->second.fresh;
    readAhead_ = std::move(started->second.read);
    prefetches().erase(started);
}

void KSVDownloadDBHelp::waitForWrites() {
    ORV_DCHECK_MAIN_THREAD();
    storeQueue().sync([] {});
}

void KSVDownloadDBHelp::createDB() {
    ORV_DCHECK_MAIN_THREAD();
    wrote();
    queueWrite(path_, "creation", createTables);
}

// Values are bound, never placed into the statement text: ids and paths come from URLs.
void KSVDownloadDBHelp::addItem(const KSVDownloadItem& item) {
    ORV_DCHECK_MAIN_THREAD();
    wrote();
    queueWrite(path_, "insert", [item](orv::SqliteDatabase& db) {
        auto st = db.prepare(
            "insert into DownloadTasks(ID,URL,LocalPath,TempPath,State) values(?,?,?,?,?)");
        st.bindText(1, item.uuid).bindText(2, item.url).bindText(3, item.localPath)
            .bindText(4, item.tempPath).bindInt(5, item.state);
        return st.execute();
    });
    printAll();
}

void KSVDownloadDBHelp::updateState(int32_t state, const std::string& uuid) {
    ORV_DCHECK_MAIN_THREAD();
    wrote();
    queueWrite(path_, "update", [state, uuid](orv::SqliteDatabase& db) {
        auto st = db.prepare("update DownloadTasks set state=? where ID=?");
        st.bindInt(1, state).bindText(2, uuid);
        return st.execute();
    });
    printAll();
}

void KSVDownloadDBHelp::updatePaths(const KSVDownloadItem& item) {
    ORV_DCHECK_MAIN_THREAD();
    wrote();
    queueWrite(path_, "update", [uuid = item.uuid, local = item.localPath, temp = item.tempPath](orv::SqliteDatabase& db) {
        auto st = db.prepare("update DownloadTasks set LocalPath=?, TempPath=? where ID=?");
        st.bindText(1, local).bindText(2, temp).bindText(3, uuid);
        return st.execute();
    });
}

void KSVDownloadDBHelp::removeByID(const std::string& uuid) {
    ORV_DCHECK_MAIN_THREAD();
    wrote();
    queueWrite(path_, "delete", [uuid](orv::SqliteDatabase& db) {
        auto st = db.prepare("delete from DownloadTasks where ID=?");
        st.bindText(1, uuid);
        return st.execute();
    });
    printAll();
}

void KSVDownloadDBHelp::getAllItemsThen(std::function<void(Items)> then) {
    ORV_DCHECK_MAIN_THREAD();
    storeQueue().async([path = path_, fresh = fresh_, ahead = std::move(readAhead_), then = std::move(then)] {
        if (fresh) return then(std::make_unique<std::vector<std::shared_ptr<KSVDownloadItem>>>());
        // Nothing was written since the read made ahead: what the queue read then still holds.
        then(ahead ? std::move(ahead->items) : readAllItems(path));
    });
}

KSVDownloadDBHelp::Items KSVDownloadDBHelp::getAllItems() {
    ORV_DCHECK_MAIN_THREAD();
    if (fresh_) return std::make_unique<std::vector<std::shared_ptr<KSVDownloadItem>>>();
    std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> items;
    if (auto ahead = std::move(readAhead_)) {
        // Nothing was written since it was read: what the queue read then still holds.
        storeQueue().sync([&] { items = std::move(ahead->items); });
        return items;
    }
    storeQueue().sync([&] { items = readAllItems(path_); });
    return items;
}

}  // namespace orv::guides
