/*
 * Keeps the downloads of one catalog and moves them between the states new, stop, running, error,
 * pause, waiting and finish. Stored tasks are read and checked on the store's queue, then taken in
 * on the main thread; queries that come earlier wait for them, while pause and resume queue up in
 * whenLoaded_. setTask carries out state changes by a table: it starts or stops the transfer,
 * regroups the task, posts a notification and writes the row. A transfer reports its end through
 * the delegate methods, which lead back to setTask, and the slot it frees goes to a waiting task.
 * itemAll_ owns the tasks; itemDict_, positions_ and itemStateGroups_ hold plain pointers to them
 * and must stay in step with it.
 */
#include "guides/download/KSVDownloadManager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/Value.h"

#include "platform/foundation/JsonValue.h"

namespace orv::guides {

namespace {

constexpr const char* kManagerTag = "download";
constexpr double kPercentInterval = 0.3;

// A path that ends in "/" gives an empty name, which KSVDownloadConfineItem turns down; a path
// without a slash is its own name.
std::string lastPathComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Reads the old home folder off the temporary path and swaps it for the current one. With home
// "/new", a temporary "/old/Library/DownloadCache/a.download" gives the old home "/old" and
// becomes "/new/Library/DownloadCache/a.download"; a destination under "/old" follows. False, with
// nothing changed, when the temporary is not directly in such a cache folder or the home is the
// same.
bool KSVDownloadRehomeItem(KSVDownloadItem& item, const std::string& home) {
    static const std::string kCacheTail = "/Library/DownloadCache";
    std::string folder = orv::parentDirectory(item.tempPath);
    if (folder.size() <= kCacheTail.size() ||
        folder.compare(folder.size() - kCacheTail.size(), kCacheTail.size(), kCacheTail) != 0)
        return false;
    std::string oldHome = folder.substr(0, folder.size() - kCacheTail.size());
    if (oldHome == home) return false;
    // The "/" after the prefix is checked so that "/older/x" is not taken for a path under "/old".
    // A destination outside the old home stays as it is, though the function still returns true.
    auto rehome = [&](std::string& path) {
        if (path.size() > oldHome.size() && path.compare(0, oldHome.size(), oldHome) == 0 &&
            path[oldHome.size()] == '/')
            path = home + path.substr(oldHome.size());
    };
    rehome(item.tempPath);
    rehome(item.localPath);
    return true;
}

// Gives the item paths under this home: the temporary must lie directly in the cache folder, the
// destination anywhere inside home. A path that fails is replaced by one made from the id, so the
// id must have passed KSVDownloadIsSafeID before. For id "7" these are "7.download" and "7" in the
// cache folder. The text returned says what was replaced and is empty when nothing was.
std::string KSVDownloadConfineItem(KSVDownloadItem& item, const std::string& home, const std::string& cache) {
    auto plainName = [](const std::string& path) {
        const std::string name = lastPathComponent(path);
        return !name.empty() && name != "." && name != ".." && path.find('\0') == std::string::npos;
    };
    std::string said;
    if (orv::parentDirectory(item.tempPath) != cache || !plainName(item.tempPath)) {
        said = "its temporary file " + item.tempPath + " lies outside " + cache;
        item.tempPath = orv::joinPath(cache, item.uuid + ".download");
    }
    if (!plainName(item.localPath) || !orv::isInside(home, orv::parentDirectory(item.localPath))) {
        said += (said.empty() ? "its destination " : ", its destination ") + item.localPath + " lies outside " + home;
        item.localPath = orv::joinPath(cache, item.uuid);
        // Finish is a state the transition table never leaves, so a finished task whose
        // destination was replaced would never fetch its file again; as stopped it can be started.
        if (item.state == KSVDownloadStateFinish) item.state = KSVDownloadStateStop;
    }
    return said;
}

// Row is the current state, column the requested one, both in KSVDownloadState order. An entry
// holds the next state times 4, plus 2 when the transfer is to be started, plus 1 when it is to be
// stopped. Running (2) asked to pause (4) reads entry 2*7+4 = 18, which is 17: next state 4, stop
// the transfer. Entries that name the row's own state ignore the request, as a waiting task does
// when asked to pause; the finish row ignores every request.
const std::array<int, 49>& KSVDownloadManager::transitionTable() {
    static const std::array<int, 49> table = {
        0,  4,  10, 12, 16, 20, 24,   // new
        4,  4,  10, 12, 4,  20, 24,   // stop
        8,  5,  8,  12, 17, 21, 24,   // running
        12, 4,  10, 12, 12, 20, 24,   // error
        16, 4,  10, 12, 16, 20, 24,   // pause
        20, 4,  10, 12, 20, 20, 24,   // waiting
        24, 24, 24, 24, 24, 24, 24,   // finish
    };
    return table;
}

std::shared_ptr<KSVDownloadManager> KSVDownloadManager::defaultManager() {
    static std::shared_ptr<KSVDownloadManager> manager = initWithCatalogName({});
    return manager;
}

// Each name gets one manager, kept for the life of the process, so that two managers do not write
// the same store file. The reference into the map stays valid while the manager is made, as
// std::map does not move its elements.
std::shared_ptr<KSVDownloadManager> KSVDownloadManager::managerNamedCatalog(const std::string& name) {
    if (name.empty()) return defaultManager();
    static std::map<std::string, std::shared_ptr<KSVDownloadManager>> managers;
    auto& manager = managers[name];
    if (!manager) manager = initWithCatalogName(name);
    return manager;
}

std::shared_ptr<KSVDownloadManager> KSVDownloadManager::initWithCatalogName(const std::string& name) {
    ORV_DCHECK_MAIN_THREAD();
    auto manager = std::make_shared<KSVDownloadManager>(name);
    // Kept out of the constructor because loadTask takes weak_from_this(), which is still empty
    // while the object is being constructed.
    manager->loadTask();
    return manager;
}

// An empty name and "Default" give the same file, "Default_download.sqlite". Asking for the path
// also makes the cache folder, through cachePath.
std::string KSVDownloadManager::storePath(const std::string& catalogName) {
    const std::string name = catalogName.empty() ? std::string("Default") : catalogName;
    return orv::joinPath(cachePath(), name + "_download.sqlite");
}

void KSVDownloadManager::prefetchDefaultTasks() {
    ORV_DCHECK_MAIN_THREAD();
    // The helper finds a read made ahead by its path, so this must be the very path the default
    // manager's constructor builds.
    KSVDownloadDBHelp::prefetchAllItems(storePath());
}

KSVDownloadManager::KSVDownloadManager(const std::string& name) {
    // Only the name as passed is looked at: the default manager passes an empty one and is not
    // reported. The message is all that happens; the manager is made under the given name anyway.
    if (orv::asciiLowercase(name) == "default") orv::logError(kManagerTag, "error 不要重复使用此catalogname");
    catalogName_ = name.empty() ? "Default" : name;
    db_ = std::make_unique<KSVDownloadDBHelp>(storePath(catalogName_));
}

KSVDownloadManager::~KSVDownloadManager() {
    if (timer_) orv::RunLoop::main().cancel(timer_);
}

namespace {
// Where the temporaries and the task store go, made or not.
std::string downloadCacheFolder() { return orv::joinPath(orv::Sandbox::libraryDirectory(), "DownloadCache"); }
}  // namespace

std::string KSVDownloadManager::cachePath() {
    std::string path = downloadCacheFolder();
    if (!orv::isDirectory(path)) orv::logFailure(orv::makeDirectories(path), kManagerTag, "cannot make " + path);
    return path;
}

// The stored tasks as the store's queue read them, until the main thread takes them in.
struct KSVDownloadManager::Loading {
    // One stored row made ready on the store's queue, its progress record already read from disk,
    // so that the main thread only has to build the task. The two flags carry the row updates over
    // to takeLoadedTasks, which asks for them on the main thread.
    struct Task {
        std::shared_ptr<KSVDownloadItem> item;
        KSVDownloadRecord record;
        bool pathsMoved = false;  // its row is to get the paths it was given
        bool stateReset = false;  // its row is to get the state it comes back with
    };
    std::mutex mutex;
    std::vector<Task> tasks;
};

// Starts the read and returns at once. The result comes in by one of two ways: the main-thread
// turn queued here, or ensureLoaded when a caller needs the tasks sooner. Whichever is first
// resets loading_, and by that the later turn sees that it has nothing to do.
void KSVDownloadManager::loadTask() {
    auto loading = std::make_shared<Loading>();
    loading_ = loading;
    std::weak_ptr<KSVDownloadManager> weak = weak_from_this();
    db_->getAllItemsThen([weak, loading](KSVDownloadDBHelp::Items items) {
        prepareTasks(std::move(items), *loading);
        orv::dispatchMain([weak, loading] {
            auto self = weak.lock();
            if (!self || self->loading_ != loading) return;  // taken in already
            self->takeLoadedTasks();
            self->runNextWaiting();
        });
    });
}

// Runs on the store's queue, so it works on the items and `loading` alone and touches no manager.
// A store that could not be opened (null items) leaves the list empty. Rows with an unfit id are
// dropped, and of rows with the same id the first is kept.
void KSVDownloadManager::prepareTasks(KSVDownloadDBHelp::Items items, Loading& loading) {
    if (!items) return;
    const std::string home = orv::Sandbox::homeDirectory();
    const std::string cache = cachePath();
    std::vector<Loading::Task> tasks;
    std::unordered_set<std::string> seen;
    bool rehomed = false;
    for (auto& item : *items) {
        if (!KSVDownloadIsSafeID(item->uuid) || !seen.insert(item->uuid).second) continue;
        Loading::Task task;
        // Rehoming has to come before the confining below, which would otherwise find the old
        // home's paths outside and make the download start over. It does not set pathsMoved by
        // itself: such a row keeps its old paths and is rehomed again at the next load.
        if (KSVDownloadRehomeItem(*item, home) && !rehomed) {
            rehomed = true;
            orv::logInfo(kManagerTag, "tasks made under another home folder are read under " + home);
        }
        // A row that names files elsewhere is never followed there: nothing outside is written.
        if (auto moved = KSVDownloadConfineItem(*item, home, cache); !moved.empty()) {
            orv::logWarning(kManagerTag, "task " + item->uuid + ": " + moved + "; set aside, the download starts over in " +
                                             cache);
            task.pathsMoved = true;
        }
        // A task is "new" only between its creation and its start, in one turn; stored so, it
        // was started and killed before the start's write reached the store (the writes are
        // queued). Like a running one it comes back stopped, so that a later start is heard.
        if (item->state < 0 || item->state > 6 || item->state == KSVDownloadStateNew ||
            item->state == KSVDownloadStateRunning || item->state == KSVDownloadStateWaiting) {
            // States outside 0 to 6 must not get through either, since setTask uses the state as a
            // table row: 9 would read from entry 63 of 49. Pause, error and finish are kept, so
            // resume() still finds the tasks paused in an earlier run.
            item->state = KSVDownloadStateStop;
            task.stateReset = true;
        }
        // Read after the paths are settled, because the record's place is derived from the
        // temporary path.
        task.record = KSVDownloadTask::readRecord(KSVDownloadTask::recordPath(item->tempPath));
        task.item = std::move(item);
        tasks.push_back(std::move(task));
    }
    std::lock_guard lock(loading.mutex);
    loading.tasks = std::move(tasks);
}

// Turns the prepared rows into tasks without going through setTask: they enter the list in the
// state they come back with, and no notification is posted. Needs loading_ to be set.
void KSVDownloadManager::takeLoadedTasks() {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<Loading::Task> tasks;
    {
        std::lock_guard lock(loading_->mutex);
        tasks = std::move(loading_->tasks);
    }
    // Let go after the block above has released the lock, as the mutex lives in this object, and
    // before the tasks are inserted, so that the list counts as loaded from here on.
    loading_.reset();
    for (auto& loaded : tasks) {
        auto task = std::make_unique<KSVDownloadTask>(loaded.item, std::move(loaded.record));
        task->setDelegate(this);
        insertTask(std::move(task));
        if (loaded.pathsMoved) db_->updatePaths(*loaded.item);
        if (loaded.stateReset) db_->updateState(loaded.item->state, loaded.item->uuid);
    }
}

// Runs up to `count` pieces of waiting work in the order they were asked for; SIZE_MAX stands for
// the whole queue. Each is taken off the queue before it runs, so it cannot run twice if it leads
// back here.
void KSVDownloadManager::runWaiting(size_t count) {
    while (count-- > 0 && !whenLoaded_.empty()) {
        auto then = std::move(whenLoaded_.front());
        whenLoaded_.pop_front();
        // What it asks of the manager takes the tasks as they are: the work queued after it
        // stays behind it.
        runningWaiting_ = true;
        then();
        runningWaiting_ = false;
    }
}

// Works the queue off one piece per main-thread turn, so that other main-thread work gets in
// between. If a piece is still running when the turn comes, the turn only queues the next one. The
// chain ends when the queue is empty, also when ensureLoaded emptied it meanwhile.
void KSVDownloadManager::runNextWaiting() {
    if (whenLoaded_.empty()) return;
    std::weak_ptr<KSVDownloadManager> weak = weak_from_this();
    orv::dispatchMain([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->runningWaiting_) self->runWaiting(1);
        self->runNextWaiting();
    });
}

// Called before the list is used. It blocks the main thread until the store's queue has done the
// read, takes the tasks in, then runs the waiting work, so that a query made after an early
// resume() sees its effect. Const because the getters are; the load they set off changes the
// manager all the same.
void KSVDownloadManager::ensureLoaded() const {
    if (settled()) return;
    ORV_DCHECK_MAIN_THREAD();
    auto* self = const_cast<KSVDownloadManager*>(this);
    if (loading_) {
        // The read is the store queue's, behind the writes asked for before it.
        KSVDownloadDBHelp::waitForWrites();
        self->takeLoadedTasks();
    }
    if (!runningWaiting_) self->runWaiting(SIZE_MAX);
}

// Runs `then` at once when the tasks are in and nothing waits, else behind the work already
// waiting. A caller must be ready for both.
void KSVDownloadManager::whenTasksLoaded(std::function<void()> then) {
    ORV_DCHECK_MAIN_THREAD();
    if (settled())
        then();
    else
        whenLoaded_.push_back(std::move(then));
}

// True means the operation was put in the queue and the caller has to return; it is called again
// from runWaiting. This spares pause and resume the wait that ensureLoaded would cost.
bool KSVDownloadManager::deferredUntilLoaded(void (KSVDownloadManager::*op)()) {
    if (settled()) return false;
    // Run by this manager itself, so while it lives.
    whenLoaded_.push_back([this, op] { (this->*op)(); });
    return true;
}

// Enters the task in all four containers. Its position is the size of itemAll_ before the push:
// with three tasks listed, the new one gets index 3. Nothing is started or stored here.
void KSVDownloadManager::insertTask(std::unique_ptr<KSVDownloadTask> task) {
    auto* raw = task.get();
    itemDict_[raw->item()->uuid] = raw;
    positions_[raw] = itemAll_.size();
    itemStateGroups_[raw->item()->state].push_back(raw);
    itemAll_.push_back(std::move(task));
}

KSVDownloadTask* KSVDownloadManager::addTaskWithItem(std::shared_ptr<KSVDownloadItem> item) {
    auto task = std::make_unique<KSVDownloadTask>(item);
    task->setDelegate(this);
    auto* raw = task.get();
    insertTask(std::move(task));
    setTask(raw, item->state);
    return raw;
}

// Starts the task with this id, or makes one and starts it; an empty id gets a generated one. The
// index comes back even if the task did not start, because it waits, is finished already or its
// files cannot be written. kKSVDownloadNoIndex means the id was refused.
uint64_t KSVDownloadManager::startDownloadFile(const std::string& url, const std::string& localPath,
                                               const std::string& uuid) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    std::string id = uuid.empty() ? orv::uuidString() : uuid;
    if (!KSVDownloadIsSafeID(id)) {
        orv::logWarning(kManagerTag, "refused a download id that is no plain name");
        return kKSVDownloadNoIndex;
    }
    auto found = itemDict_.find(id);
    if (found != itemDict_.end()) {
        auto* task = found->second;
        task->item()->url = url;
        if (localPath != task->item()->localPath) {
            // A file that cannot follow is fetched again at its new place.
            orv::logFailure(orv::moveItem(task->item()->localPath, localPath), kManagerTag,
                            "cannot move " + task->item()->localPath);
            task->item()->localPath = localPath;
        }
        startTask(task);
        return indexOf(task);
    }
    auto item = std::make_shared<KSVDownloadItem>();
    item->uuid = id;
    item->url = url;
    item->localPath = localPath;
    // The generated part keeps apart downloads whose destinations have the same file name, such as
    // two packages both called "pkg.zip" in different folders.
    item->tempPath = orv::joinPath(
        cachePath(), lastPathComponent(localPath) + "-" + orv::uuidString() + ".download");
    item->state = KSVDownloadStateNew;
    addTaskWithItem(item);
    db_->addItem(*item);
    uint64_t index = itemAll_.size() - 1;
    // The row was asked for as new just before; this start asks for its running or waiting state.
    // When the start is refused for the disk, the task stays listed as new, and a later load
    // brings it back as stopped.
    startByIndex(index);
    return index;
}

// Runs the task when a slot is free, else lets it wait. By its use here, a true
// isMaxConcurrentDownload means there is room. When the files cannot be written the task keeps its
// state, so a waiting one stays first in line.
void KSVDownloadManager::startTask(KSVDownloadTask* task) {
    ORV_DCHECK_MAIN_THREAD();
    if (!task || task->item()->state == KSVDownloadStateRunning) return;
    // Only a task that would run now is asked: one that waits writes nothing until it runs.
    const bool runs = isMaxConcurrentDownload();
    if (runs) {
        if (writeRefusal(orv::parentDirectory(task->item()->tempPath), orv::parentDirectory(task->item()->localPath)))
            return;
        // A start that gets through ends the silence, so the next refusal is logged again.
        refusalSaid_ = false;
    }
    setTask(task, runs ? KSVDownloadStateRunning : KSVDownloadStateWaiting);
}

orv::ErrorPtr KSVDownloadManager::writeRefusalFor(const std::string& localPath) {
    ORV_DCHECK_MAIN_THREAD();
    // The temporaries' folder as it is: one not made yet is judged by the folder it goes in.
    return writeRefusal(downloadCacheFolder(), orv::parentDirectory(localPath));
}

// Null when both folders take writes, else the error of the first that does not, the temporary
// folder being asked first. The warning is logged once for a run of refusals, as starting many
// tasks on a full disk would repeat it for each.
orv::ErrorPtr KSVDownloadManager::writeRefusal(const std::string& tempFolder, const std::string& localFolder) {
    orv::ErrorPtr refused = orv::writeRefusalAt(tempFolder);
    if (!refused) refused = orv::writeRefusalAt(localFolder);
    if (refused && !refusalSaid_) {
        refusalSaid_ = true;
        orv::logWarning(kManagerTag, "downloads wait, since their files cannot be written: " + orv::reasonOf(refused) +
                                         " (" + refused->infoString("path") + ")");
    }
    return refused;
}

void KSVDownloadManager::stopTask(KSVDownloadTask* task) {
    ORV_DCHECK_MAIN_THREAD();
    setTask(task, KSVDownloadStateStop);
}
void KSVDownloadManager::startByIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    startTask(getTaskByIndex(index));
}
void KSVDownloadManager::stopByIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    stopTask(getTaskByIndex(index));
}

void KSVDownloadManager::startAll() {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    std::vector<KSVDownloadTask*> all;
    for (auto& t : itemAll_) all.push_back(t.get());
    for (auto* t : all) startTask(t);
}

void KSVDownloadManager::stopAll() {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    std::vector<KSVDownloadTask*> all;
    for (auto& t : itemAll_) all.push_back(t.get());
    // Stopping a running task frees its slot, which may start a waiting one for a moment. Waiting
    // tasks earlier in the list are stopped by then, and a later one is stopped when its turn
    // comes: with A running and B waiting, stopping A can start B, and the next step stops B.
    for (auto* t : all) stopTask(t);
}

void KSVDownloadManager::pause() {
    ORV_DCHECK_MAIN_THREAD();
    if (deferredUntilLoaded(&KSVDownloadManager::pause)) return;
    // A copy, since setTask takes the tasks out of the very group this loop walks.
    auto running = group(KSVDownloadStateRunning);
    for (auto* t : running) setTask(t, KSVDownloadStatePause);
}

// Every paused task starts again as any start does: running while fewer than the limit run,
// else waiting for a slot. However many were paused, no more than the limit transfer at once
// (each running download holds its partial file and its connections open).
void KSVDownloadManager::resume() {
    ORV_DCHECK_MAIN_THREAD();
    if (deferredUntilLoaded(&KSVDownloadManager::resume)) return;
    // Tasks in the stop state are in another group and stay stopped.
    auto paused = group(KSVDownloadStatePause);
    for (auto* t : paused) startTask(t);
}

void KSVDownloadManager::resumeFailedForWantOfNetwork() {
    ORV_DCHECK_MAIN_THREAD();
    if (deferredUntilLoaded(&KSVDownloadManager::resumeFailedForWantOfNetwork)) return;
    auto failed = group(KSVDownloadStateError);
    for (auto* t : failed)
        if (t->failedForWantOfNetwork()) startTask(t);
}

// Removes the task from store, list and lookups and deletes its temporary file; the destination
// file goes too when the flag is set, whatever the state. Indexes behind it move down by one, so
// an index a caller kept may now mean another task. No state change is posted.
void KSVDownloadManager::deleteByIndex(uint64_t index, bool ifFinishedDeleteFile) {
    ORV_DCHECK_MAIN_THREAD();
    auto* task = getTaskByIndex(index);
    if (!task) return;
    // This shared pointer keeps the record readable after the task is destroyed below.
    auto item = task->item();
    bool wasRunning = item->state == KSVDownloadStateRunning;
    db_->removeByID(item->uuid);
    task->clear();
    auto& g = itemStateGroups_[item->state];
    std::erase(g, task);
    itemDict_.erase(item->uuid);
    positions_.erase(task);
    itemAll_.erase(itemAll_.begin() + static_cast<std::ptrdiff_t>(index));  // destroys the task
    // With four tasks and index 1 deleted, the tasks at 2 and 3 become 1 and 2.
    for (size_t i = index; i < itemAll_.size(); ++i) positions_[itemAll_[i].get()] = i;
    if (orv::fileExists(item->tempPath))
        orv::removeOwnFileOrLog(item->tempPath, kManagerTag);
    if (ifFinishedDeleteFile && orv::fileExists(item->localPath))
        orv::removeOwnFileOrLog(item->localPath, kManagerTag);
    // The freed running slot goes to the first waiting task.
    if (wasRunning) startWaitingItem();
    updateTimer();
}

void KSVDownloadManager::setMaxConcurrentDownloadCount(uint32_t count) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    // Set before the loop: each task moved to waiting frees a slot, and against the old limit
    // startWaitingItem would fill it again. The task that began running last is moved first.
    maxConcurrentDownloadCount_ = count;
    while (group(KSVDownloadStateRunning).size() > count)
        setTask(group(KSVDownloadStateRunning).back(), KSVDownloadStateWaiting);
}

// Carries out one request for a state; a null task or a state outside 0 to 6 is ignored. The
// transfer is stopped or started before the state is changed, and no table entry asks for both.
void KSVDownloadManager::setTask(KSVDownloadTask* task, int32_t requested) {
    ORV_DCHECK_MAIN_THREAD();
    if (!task || requested < 0 || requested > 6) return;
    int32_t current = task->item()->state;
    int entry = transitionTable()[current * 7 + requested];
    if (entry & 1) task->stop();
    if (entry & 2) task->start();
    int32_t next = entry >> 2;
    if (next != current) {
        task->item()->state = next;
        std::erase(itemStateGroups_[current], task);
        itemStateGroups_[next].push_back(task);
        // Leaving the new state is not announced, so the first start of a fresh download posts no
        // state change; its caller learns of it from startDownloadFile.
        if (current != KSVDownloadStateNew) post(kKSVDownloadStateChangeNotify, task);
        // Comes after the regrouping, so that the task no longer counts as running when the slot
        // is given away. This leads back into setTask for the waiting task.
        if (current == KSVDownloadStateRunning) startWaitingItem();
        updateTimer();
    }
    db_->updateState(next, task->item()->uuid);
}

// Starts at most one task per call, the one that has waited longest, as tasks join the end of the
// group.
void KSVDownloadManager::startWaitingItem() {
    const auto& waiting = group(KSVDownloadStateWaiting);
    if (!waiting.empty() && isMaxConcurrentDownload()) startTask(waiting.front());
}

// Keeps the repeating timer alive exactly while a task runs; a timer_ of 0 means there is none.
// The timer holds the manager weakly, so it does not keep it alive.
void KSVDownloadManager::updateTimer() {
    auto& loop = orv::RunLoop::main();
    if (!group(KSVDownloadStateRunning).empty()) {
        if (timer_) return;
        std::weak_ptr<KSVDownloadManager> weak = weak_from_this();
        timer_ = loop.scheduleRepeating(kPercentInterval, [weak] {
            orv::dispatchMain([weak] {
                if (auto self = weak.lock()) self->postPercent();
            });
        }, this);
    } else if (timer_) {
        loop.cancel(timer_);
        timer_ = 0;
    }
}

void KSVDownloadManager::postPercent() {
    if (group(KSVDownloadStateRunning).empty()) {
        orv::logError(kManagerTag, "error function postPercent self.itemRunning.count can not be 0 ");
        updateTimer();
        return;
    }
    for (auto* task : group(KSVDownloadStateRunning)) post(kKSVDownloadPercentChangeNotify, task);
}

// The notification goes out on a later main-thread turn with the index and id of this moment. A
// deletion in between can make the index stale, while the id still names the task. The captured
// pointer keeps the manager alive until the post is done.
void KSVDownloadManager::post(const char* name, const KSVDownloadTask* task) {
    orv::Json info = {{kKSVDownloadNotifyIndexKey, indexOf(task)},
                      {kKSVDownloadNotifyIDKey, task->item()->uuid}};
    std::shared_ptr<void> self = shared_from_this();
    std::string notification = name;
    orv::dispatchMain([self, notification, info] {
        orv::NotificationCenter::defaultCenter().post(notification, self, info);
    });
}

uint64_t KSVDownloadManager::indexOf(const KSVDownloadTask* task) const {
    auto found = positions_.find(task);
    return found == positions_.end() ? kKSVDownloadNoIndex : found->second;
}

uint64_t KSVDownloadManager::getCount() const {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    return itemAll_.size();
}

// The list returned is the live one, not a copy: a caller that changes states while walking it
// must copy it first.
const std::vector<KSVDownloadTask*>& KSVDownloadManager::group(int32_t state) const {
    ORV_DCHECK_MAIN_THREAD();
    // The stored tasks come back neither running nor waiting, and every start takes them in
    // first: until they are in, none runs or waits, and those groups need not wait for them.
    if (state != KSVDownloadStateRunning && state != KSVDownloadStateWaiting) ensureLoaded();
    return itemStateGroups_[state];
}

KSVDownloadTask* KSVDownloadManager::getTaskByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    return index < itemAll_.size() ? itemAll_[index].get() : nullptr;
}

std::vector<std::string> KSVDownloadManager::getAllUUID() const {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    std::vector<std::string> ids;
    for (auto& t : itemAll_) ids.push_back(t->item()->uuid);
    return ids;
}

// An index outside the list gives 0, the same value as the new state.
int32_t KSVDownloadManager::getStateByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    auto* t = getTaskByIndex(index);
    return t ? t->item()->state : 0;
}

std::string KSVDownloadManager::getUUIDByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    auto* t = getTaskByIndex(index);
    return t ? t->item()->uuid : std::string();
}

std::string KSVDownloadManager::getUrlByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    auto* t = getTaskByIndex(index);
    return t ? t->item()->url : std::string();
}

std::string KSVDownloadManager::getLocalPathByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    auto* t = getTaskByIndex(index);
    return t ? t->item()->localPath : std::string();
}

std::shared_ptr<orv::Json> KSVDownloadManager::getUserInfoByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    auto* t = getTaskByIndex(index);
    return t ? t->item()->userInfo : nullptr;
}

uint64_t KSVDownloadManager::getIndexByUUID(const std::string& uuid) const {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    auto it = itemDict_.find(uuid);
    return it == itemDict_.end() ? kKSVDownloadNoIndex : indexOf(it->second);
}

// Walks the list in order, so the earliest task wins when several share an address.
uint64_t KSVDownloadManager::getIndexByUrl(const std::string& url) const {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    for (size_t i = 0; i < itemAll_.size(); ++i)
        if (itemAll_[i]->item()->url == url) return i;
    return kKSVDownloadNoIndex;
}

std::string KSVDownloadManager::getUUIDByUrl(const std::string& url) const {
    ORV_DCHECK_MAIN_THREAD();
    return getUUIDByIndex(getIndexByUrl(url));
}

KSVDownloadProgress KSVDownloadManager::getProgressByIndex(uint64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    KSVDownloadProgress p;
    auto* t = getTaskByIndex(index);
    if (!t) return p;
    p.downloadLength = t->downloadLength();
    uint64_t total = t->totalLength();
    // A total of 0 or UINT64_MAX is taken as not known, and total and percent keep their defaults.
    // The percent is a fraction: 50 of 200 bytes give 0.25. A slight excess up to 1.01 is passed
    // on, while 300 of 200, being 1.5, is reported as 0.
    if (total != 0 && total != UINT64_MAX) {
        p.totalLength = total;
        p.percent = static_cast<float>(static_cast<double>(p.downloadLength) / static_cast<double>(total));
        if (p.percent > 1.01f) p.percent = 0;
    }
    return p;
}

void KSVDownloadManager::KSVDownloadTaskFinished(KSVDownloadTask* task) {
    ORV_DCHECK_MAIN_THREAD();
    setTask(task, KSVDownloadStateFinish);
}

// From running, the table only records the error and does not call stop() on the task. The freed
// slot goes to the next waiting task, as it does after a finish.
void KSVDownloadManager::KSVDownloadTaskFailed(KSVDownloadTask* task) {
    ORV_DCHECK_MAIN_THREAD();
    setTask(task, KSVDownloadStateError);
}

// The limit set for this manager, if there is one, decides per item; else the general constant
// holds.
uint64_t KSVDownloadManager::KSVDownloadTaskMaxInflatedBytes(KSVDownloadTask* task) {
    ORV_DCHECK_MAIN_THREAD();
    return inflatedSizeLimit_ ? inflatedSizeLimit_(*task->item()) : kKSVDownloadMaxInflatedBytes;
}

}  // namespace orv::guides
