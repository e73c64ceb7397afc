#include "guides/book/DownloadBookModel.h"

#include <atomic>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/JsonValue.h"

#include "app/NetStatusManager.h"
#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/Value.h"
#include "sdk/patch/ZipUnpacker.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"
#include "store/models/ListModels.h"

namespace orv::guides {

namespace {

constexpr const char* kTag = "DownloadBookModel";
constexpr const char* kTable = "t_book_down";
constexpr size_t kVisitedLimit = 10;

std::unique_ptr<orv::SqliteDatabase> openMainDatabase(orv::ErrorPtr* error = nullptr) {
    return orv::SqliteDatabase::open(DataCenter::mainDatabasePath(), error);
}

// The package URL the catalog cache gives for a guide; "" when it has none.
std::string catalogPackageUrl(const std::string& bookId) {
    auto item = CacheCenter::getBookItem(bookId);
    return item ? item->file() : std::string();
}

std::string packageZipPath(const std::string& folder) { return orv::joinPath(folder, "pkg.zip"); }

// The most bytes a guide package may unpack to (the setting), and so the most any of its files
// may have.
uint64_t packageCeiling() {
    return static_cast<uint64_t>(orv::Bundle::mainBundle().positiveInteger(
        orv::info_keys::kBookPackageMaxUnpackedBytes, int64_t{1} << 30));
}

// What a guide's package, sent compressed, may inflate to: its declared size ("size" of the
// catalog's copy or the listed one, the larger) with half again and a megabyte to spare for
// a size rounded or a little out of date, and never more than the ceiling.
uint64_t packageInflatedLimit(const std::string& bookId, const std::shared_ptr<BookItem>& listed) {
    uint64_t declared = 0;
    for (const auto& item : {CacheCenter::getBookItem(bookId), listed})
        if (item) declared = std::max<uint64_t>(declared, static_cast<uint64_t>(std::max<int64_t>(0, orv::longLongValue(item->size()))));
    const uint64_t ceiling = packageCeiling();
    if (declared == 0 || declared > ceiling) return ceiling;
    return std::min(ceiling, declared + declared / 2 + (uint64_t(1) << 20));
}
std::string packageFolderPath(const std::string& folder) { return orv::joinPath(folder, "pkg"); }

// Where packages are unpacked before they replace a guide's "pkg" folder.
std::string unzipStagingRoot() { return orv::joinPath(orv::Sandbox::temporaryDirectory(), "book_unzip"); }
// Where what a killed process left in the staging area waits for its removal.
std::string unzipDiscardRoot() { return orv::joinPath(orv::Sandbox::temporaryDirectory(), "book_unzip.discarded"); }

// Nothing of this process unpacks yet: whatever waits in the staging area was left by one
// that was killed. A half-unpacked guide may be thousands of files, so it is only moved aside
// here and removed on a worker (with whatever an earlier launch moved aside and did not get
// to remove). An empty staging folder stays: removing it is a disk write for nothing.
void discardLeftoverUnpacks() {
    const std::string staging = unzipStagingRoot();
    const std::string discard = unzipDiscardRoot();
    auto left = orv::listDirectory(staging);
    if (left && !left->empty()) {
        orv::ErrorPtr error = orv::makeDirectories(discard);
        if (!error) error = orv::moveItem(staging, orv::joinPath(discard, orv::uuidString()));
        if (error) orv::removeItemOrLog(staging, kTag);
    }
    if (orv::fileExists(discard))
        orv::dispatchGlobal([discard] { orv::removeItemOrLog(discard, kTag); });
}

// userInfo key of an install error that is the disk's, not the package's.
constexpr const char* kDiskFailureKey = "diskFailure";

std::vector<std::string> idsOf(const std::vector<std::shared_ptr<BookItem>>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item->id());
    return ids;
}

}  // namespace

// ---- shared instance -------------------------------------------------------------------------

std::shared_ptr<DownloadBookModel> DownloadBookModel::defaultModel() {
    // Made and set up whole before anyone is handed it (a static is published only once its
    // initialiser has returned, which nothing in the set-up calls back into).
    static const std::shared_ptr<DownloadBookModel> model = [] {
        auto made = std::make_shared<DownloadBookModel>();
        made->init();
        return made;
    }();
    // Then, once, what the model does as it starts: finishing interrupted installs posts
    // notifications whose receivers may ask for the model again, and get it whole. What concerns
    // the guides' downloads waits until the manager has its tasks in (read off the main thread).
    static std::atomic<bool> recovered{false};
    if (!recovered.exchange(true)) {
        discardLeftoverUnpacks();
        std::weak_ptr<DownloadBookModel> weak = model;
        KSVDownloadManager::defaultManager()->whenTasksLoaded([weak] {
            if (auto loaded = weak.lock()) loaded->recoverInterruptedBooks();
        });
    }
    return model;
}

DownloadBookModel::DownloadBookModel() = default;

DownloadBookModel::~DownloadBookModel() { orv::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<void> DownloadBookModel::self() {
    return std::static_pointer_cast<DownloadBookModel>(shared_from_this());
}

void DownloadBookModel::init() {
    auto manager = KSVDownloadManager::defaultManager();
    std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
    manager->setInflatedSizeLimit([weak](const KSVDownloadItem& item) {
        auto model = weak.lock();
        return packageInflatedLimit(item.uuid, model ? model->getBookItem(item.uuid) : nullptr);
    });
    manager->resume();
    auto& center = orv::NotificationCenter::defaultCenter();
    orv::WeakReference target(weak.lock());
    center.addObserver(target, kKSVDownloadStateChangeNotify, [weak](const orv::Notification& n) {
        if (auto model = weak.lock()) model->handlerNotificationDownloadChanged(n);
    });
    center.addObserver(target, kKSVDownloadPercentChangeNotify, [weak](const orv::Notification& n) {
        if (auto model = weak.lock()) model->handlerNotificationPercentChanged(n);
    });
    // Downloads that failed for want of a network start again when it comes back, as the
    // launch resumes paused ones: by themselves on Wi-Fi (on cellular data the user decides).
    // Observed by a token of its own: stopListenNetWorkAndAutoRun() removes only the model's
    // own observation of the same notification.
    networkWatch_ = std::make_shared<int>(0);
    center.addObserver(orv::WeakReference(networkWatch_), kReachabilityChangedNotification,
                       [weak](const orv::Notification&) {
                           if (auto model = weak.lock()) model->resumeDownloadsFailedForWantOfNetwork();
                       });
}

void DownloadBookModel::resumeDownloadsFailedForWantOfNetwork() {
    ORV_DCHECK_MAIN_THREAD();
    if (Reachability::deviceNetworkStatus() != ReachableViaWiFi) return;
    KSVDownloadManager::defaultManager()->resumeFailedForWantOfNetwork();
}

void DownloadBookModel::recoverInterruptedBooks() {
    auto manager = KSVDownloadManager::defaultManager();
    // The guides left in the pipeline (c_finish 2) or by a failed install (4), read at once:
    // what is done below for one guide changes no other guide's row, and an installed guide
    // is not read at all.
    for (const auto& [bookId, finish] : listedWithFinish({2, 4})) {
        auto folder = bookDownloadPath(bookId);
        if (!folder) continue;
        uint64_t index = manager->getIndexByUUID(bookId);
        int32_t state = manager->getStateByIndex(index);
        if (finish == 4) {
            // An install that failed for the disk kept its package: there may be room now.
            // One that fails again says why and stays kept for the next check.
            (void)installKeptPackage(bookId, index);
            continue;
        }
        if (state == KSVDownloadStateRunning || state == KSVDownloadStateWaiting) continue;
        if (installKeptPackage(bookId, index)) continue;
        if (index != kKSVDownloadNoIndex && state != KSVDownloadStateFinish) continue;  // paused
        // The task is lost (an unreadable store), or finished with its package gone: the user
        // started this download, so it is queued again; without a package URL it cannot be,
        // and the guide goes back to not downloaded rather than wait for ever.
        // One that cannot be written now waits for a disk that takes writes, as it is.
        orv::ErrorPtr refused;
        if (bookDownloadStart(bookId, &refused) || refused) continue;
        orv::logWarning(kTag, "guide " + bookId + " had no download and cannot get one; taken off the list");
        bookDownloadRemove(bookId);
        postStatusChanged(bookId);
    }
}

bool DownloadBookModel::installKeptPackage(const std::string& bookId, uint64_t index) {
    auto folder = bookDownloadPath(bookId);
    // A package only ever arrives whole (the download is renamed into place).
    if (!folder || !orv::fileExists(packageZipPath(*folder))) return false;
    auto manager = KSVDownloadManager::defaultManager();
    auto* task = manager->getTaskByIndex(index);
    if (!task || task->item()->state == KSVDownloadStateFinish) {
        startInstallBook(bookId);
        return true;
    }
    int32_t state = task->item()->state;
    if (task->item()->uuid != bookId) return false;  // another guide's, found by the URL
    if (state == KSVDownloadStateRunning || state == KSVDownloadStateWaiting ||
        orv::fileExists(task->item()->tempPath))
        return false;  // a download of its own is under way
    // The download ended, but the process was killed before its end reached the task store:
    // finish the task, and the list installs the package as it does for any finished one.
    task->removeConfig();
    if (state == KSVDownloadStateNew) manager->stopTask(task);  // "new" posts no change
    manager->setTask(task, KSVDownloadStateFinish);
    return true;
}

bool DownloadBookModel::isValidBookId(const std::string& bookId) { return KSVDownloadIsSafeID(bookId); }

// ---- queue operations ------------------------------------------------------------------------

bool DownloadBookModel::bookDownloadAdd(const std::string& bookId, orv::ErrorPtr* why) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isValidBookId(bookId)) return false;
    if (bookFinishStatus(bookId) != 0) return true;
    auto item = CacheCenter::getBookItem(bookId);
    // Without a package URL the download could only fail; keep the guide off the list.
    if (!item || item->file().empty() || !item->originDict()) return false;
    std::string json = item->originDict()->dump(2, ' ', false, orv::Json::error_handler_t::replace);
    orv::ErrorPtr failure;
    auto db = openMainDatabase(&failure);
    if (!db) {
        if (why) *why = failure;
        return false;
    }
    bool written = DBHelper::executeInsertOrUpdateTable(
        kTable, bookId, json, {{"title", item->title()}, {"ver", item->ver()}, {"c_finish", "2"}}, *db);
    if (!written && why) *why = db->lastError();
    db.reset();
    if (!written) return false;
    bookDownloadStart(bookId);
    orv::NotificationCenter::defaultCenter().post(kNotifyBookDidAddToDownloadQueue, nullptr,
                                                  orv::Json{{kNotifyInfoBookIdKey, bookId}});
    postStatusChanged(bookId);
    return true;
}

bool DownloadBookModel::bookDownloadStart(const std::string& bookId) { return bookDownloadStart(bookId, nullptr); }

bool DownloadBookModel::bookDownloadStart(const std::string& bookId, orv::ErrorPtr* why) {
    ORV_DCHECK_MAIN_THREAD();
    auto folder = bookDownloadPath(bookId);
    if (!folder) return false;
    std::string zip = packageZipPath(*folder);
    auto manager = KSVDownloadManager::defaultManager();
    // Neither a download nor an install can be written there (the manager says so once):
    // the guide stays as it is until the disk takes writes again.
    if (orv::ErrorPtr refused = manager->writeRefusalFor(zip)) {
        if (why) *why = refused;
        return false;
    }
    // A folder that cannot be made fails the download's first write, which says so again.
    orv::logFailure(orv::makeDirectories(*folder), kTag, "cannot make " + *folder);
    std::string url = catalogPackageUrl(bookId);
    // Without the catalog's row (a cache refilled since), the URL the guide's own row kept
    // when it was added: a guide whose task is lost still comes back.
    if (url.empty())
        if (auto listed = getBookItem(bookId)) url = listed->file();
    // By the guide's id first: the catalog may name the package by another URL by now (a
    // moved host), and the package already here needs no URL at all.
    uint64_t index = manager->getIndexByUUID(bookId);
    if (index == kKSVDownloadNoIndex && !url.empty()) index = manager->getIndexByUrl(url);
    if (installKeptPackage(bookId, index)) return true;
    // A task without a URL would only fail; the caller hears NO instead.
    if (url.empty()) return false;
    if (index != kKSVDownloadNoIndex && manager->getStateByIndex(index) == KSVDownloadStateFinish)
        manager->deleteByIndex(index, true);
    return manager->startDownloadFile(url, zip, bookId) != kKSVDownloadNoIndex;
}

bool DownloadBookModel::bookDownloadPause(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isValidBookId(bookId)) return false;
    auto manager = KSVDownloadManager::defaultManager();
    manager->stopByIndex(manager->getIndexByUUID(bookId));
    return true;
}

bool DownloadBookModel::bookDownloadRemove(const std::string& bookId, orv::ErrorPtr* why) {
    ORV_DCHECK_MAIN_THREAD();
    auto folder = bookDownloadPath(bookId);
    if (!folder) return false;
    auto db = openMainDatabase();
    orv::ErrorPtr rowError;
    auto deleteRow = [&] {
        if (!db) return false;
        if (DBHelper::executeDeleteTable(kTable, DBColumnValues{{"c_id", bookId}}, *db)) return true;
        rowError = db->lastError();
        return false;
    };
    bool deleted = deleteRow();
    const orv::StorageFault fault = orv::storageFaultOf(rowError);
    if (!deleted && fault == orv::StorageFault::ReadOnly) {
        // A disk that takes no writes keeps the guide as it is, listed, with its download and
        // its files: nothing of it changes, so the list says no more than the truth.
        if (why) *why = rowError;
        return false;
    }
    auto manager = KSVDownloadManager::defaultManager();
    manager->deleteByIndex(manager->getIndexByUUID(bookId), false);
    // An unzip still running for the guide must not bring the folder back.
    installs_.erase(bookId);
    orv::ErrorPtr folderError;
    if (orv::fileExists(*folder)) {
        folderError = orv::removeItem(*folder);
        orv::logFailure(folderError, kTag, "cannot remove " + *folder);
    }
    if (!deleted && fault == orv::StorageFault::Full) {
        // The catalog's log had no room for the deletion: a person removes a guide to make
        // room, and its files, just freed, make it.
        rowError = nullptr;
        deleted = deleteRow();
    }
    if (why) *why = deleted ? folderError : rowError;
    return deleted && !folderError;
}

bool DownloadBookModel::bookDownloadUpdate(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    // Only a guide that can be added again is removed: otherwise the update would leave the
    // user with nothing.
    if (!isValidBookId(bookId) || catalogPackageUrl(bookId).empty()) return false;
    if (!bookDownloadRemove(bookId)) return false;
    return bookDownloadAdd(bookId);
}

int64_t DownloadBookModel::bookDownloadUpdateAll() {
    ORV_DCHECK_MAIN_THREAD();
    int64_t updated = 0;
    for (const auto& item : bookDownloadCheckUpdateLocal())
        if (bookDownloadUpdate(item->id())) ++updated;
    return updated;
}

// ---- queries ---------------------------------------------------------------------------------

int32_t DownloadBookModel::statusOfFinish(const std::string& bookId, int32_t finish) {
    switch (finish) {
        case 1: return BookStatusInstalled;
        case 3: return BookStatusMustUpdate;
        case 4: return BookStatusFailed;
        case 2:
            switch (bookDownloadStatus(bookId)) {
                case BookDownloadStatusFinish: return BookStatusInstalling;
                case BookDownloadStatusRunning: return BookStatusDownloading;
                case BookDownloadStatusStopped: return BookStatusPaused;
                case BookDownloadStatusError: return BookStatusFailed;
                default: return BookStatusWaiting;  // waiting, or queued without a task
            }
        default: return BookStatusNone;
    }
}

bool DownloadBookModel::readsFinishOf(const std::string& bookId) { return isValidBookId(bookId); }

int32_t DownloadBookModel::bookDownloadStatus(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    auto manager = KSVDownloadManager::defaultManager();
    uint64_t index = manager->getIndexByUUID(bookId);
    if (index == kKSVDownloadNoIndex) return BookDownloadStatusNoTask;
    switch (manager->getStateByIndex(index)) {
        case KSVDownloadStateRunning: return BookDownloadStatusRunning;
        case KSVDownloadStateError: return BookDownloadStatusError;
        case KSVDownloadStateWaiting: return BookDownloadStatusWaiting;
        case KSVDownloadStateFinish: return BookDownloadStatusFinish;
        default: return BookDownloadStatusStopped;  // new, stop, pause
    }
}

float DownloadBookModel::bookDownloadPercent(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    auto manager = KSVDownloadManager::defaultManager();
    return manager->getProgressByIndex(manager->getIndexByUUID(bookId)).percent;
}

std::optional<std::string> DownloadBookModel::bookDownloadPath(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isValidBookId(bookId)) return std::nullopt;
    return orv::joinPath(orv::joinPath(DataCenter::workshopPath(), "down/book_pkg"), bookId);
}

int64_t DownloadBookModel::bookDownloadCountTotal() {
    ORV_DCHECK_MAIN_THREAD();
    auto db = openMainDatabase();
    return db ? DBHelper::executeCountTable(kTable, {}, *db) : 0;
}

std::vector<std::shared_ptr<BookItem>> DownloadBookModel::getListDownloadByKeyword(const std::string& keyword) {
    ORV_DCHECK_MAIN_THREAD();
    auto all = getListDownload();
    if (keyword.empty()) return all;
    std::vector<std::shared_ptr<BookItem>> out;
    for (const auto& item : all) {
        std::string title = item->title();
        if (title.empty() || title.find(keyword) != std::string::npos) out.push_back(item);
    }
    return out;
}

void DownloadBookModel::bookDownloadCheckUpdateOnlineCompletion(
    std::function<void(const std::vector<std::shared_ptr<BookItem>>&)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    auto ids = idsOf(bookDownloadCheckUpdateLocal());
    std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
    // Whatever the answer (or none), the caller gets the records as they now stand.
    auto report = [weak, completion] {
        auto model = weak.lock();
        if (model && completion) completion(model->bookDownloadCheckUpdateLocal());
    };
    auto books = ListBookModel::managedModelInstance();
    if (books)
        books->requestListByIds(
            ids, [report](const std::shared_ptr<KSVJson>&, const std::optional<ItemArray>&, const orv::ErrorPtr&) {
                report();
            });
    else
        report();
}

// ---- visited list ----------------------------------------------------------------------------

void DownloadBookModel::visitBookId(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    if (bookId.empty()) return;
    orv::Json visited = CacheDB::valueArrayForKey(kListBookIdVisitedKey).value_or(orv::Json::array());
    orv::Json updated = orv::Json::array({bookId});
    for (const auto& id : visited)
        if (!(id.is_string() && id.get<std::string>() == bookId) && updated.size() < kVisitedLimit)
            updated.push_back(id);
    CacheDB::setValueArray(updated, kListBookIdVisitedKey);
}

std::optional<std::vector<std::shared_ptr<BookItem>>> DownloadBookModel::getListVisited() {
    ORV_DCHECK_MAIN_THREAD();
    auto visited = CacheDB::valueArrayForKey(kListBookIdVisitedKey);
    if (!visited || visited->empty()) return std::nullopt;
    std::vector<std::shared_ptr<BookItem>> out;
    for (const auto& id : *visited) {
        if (!id.is_string()) continue;
        if (auto item = CacheCenter::getBookItem(id.get<std::string>())) out.push_back(item);
    }
    return out;
}

// ---- daily refresh ---------------------------------------------------------------------------

void DownloadBookModel::refreshAllDownloadListItem() {
    ORV_DCHECK_MAIN_THREAD();
    const std::string today = orv::DateFormatter("yyyyMMdd").stringFromDate(orv::Clock::now());
    if (orv::UserDefaults::standardUserDefaults().stringForKey(kUserBookModelLastUpdateKey) == today) return;
    if (dailyRefreshAsking_) return;  // the day's ask is under way
    auto markDone = [today] {
        auto& defaults = orv::UserDefaults::standardUserDefaults();
        defaults.setString(today, kUserBookModelLastUpdateKey);
        defaults.synchronize();
    };
    // Without the catalog's model there is nothing to reload: the day is done.
    if (!ListBookModel::managedModelInstance()) return markDone();
    // The day is done only once the catalog holds the reply: without one, or when its write
    // fails (a full disk), the next call asks again.
    dailyRefreshAsking_ = true;
    std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
    // The listed ids as the rows keep them, no record parsed (a row whose record is damaged
    // is asked for too, which only brings its catalog copy), read on a worker: the launch asks
    // this before its first frame, whatever the length of the list. The request is made when
    // they are back.
    orv::dispatchGlobal([weak, markDone] {
        auto ids = getListDownloadRowIds();
        orv::dispatchMain([weak, markDone, ids = std::move(ids)] {
            auto model = weak.lock();
            if (!model) return;
            auto books = ListBookModel::managedModelInstance();
            if (ids.empty()) {  // nothing to reload: the day is done
                model->dailyRefreshAsking_ = false;
                return markDone();
            }
            auto request = books->requestListByIds(ids, nullptr, [weak, markDone](bool stored) {
                if (auto asker = weak.lock()) asker->dailyRefreshAsking_ = false;
                if (stored) markDone();
            });
            if (!request) model->dailyRefreshAsking_ = false;
        });
    });
}

// ---- network reaction ------------------------------------------------------------------------

void DownloadBookModel::startListenNetWorkAndAutoRun() {
    ORV_DCHECK_MAIN_THREAD();
    stopListenNetWorkAndAutoRun();
    std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(weak.lock()), kReachabilityChangedNotification,
        [weak](const orv::Notification& n) {
            if (auto model = weak.lock()) model->networkStateChange(n);
        });
}

void DownloadBookModel::stopListenNetWorkAndAutoRun() {
    ORV_DCHECK_MAIN_THREAD();
    orv::NotificationCenter::defaultCenter().removeObserver(this, kReachabilityChangedNotification);
}

void DownloadBookModel::networkStateChange(const orv::Notification&) {
    ORV_DCHECK_MAIN_THREAD();
    auto manager = KSVDownloadManager::defaultManager();
    switch (Reachability::deviceNetworkStatus()) {
        case NotReachable: manager->pause(); break;
        case ReachableViaWiFi: manager->resume(); break;
        default: break;  // cellular only: the user decides
    }
}

// ---- policy ----------------------------------------------------------------------------------

int64_t DownloadBookModel::bookDownloadPolicy() {
    ORV_DCHECK_MAIN_THREAD();
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(kBookDownloadPolicyKey).is_null()) return 2;
    return defaults.integerForKey(kBookDownloadPolicyKey);
}

void DownloadBookModel::setBookDownloadPolicy(int64_t policy) {
    ORV_DCHECK_MAIN_THREAD();
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setInteger(policy, kBookDownloadPolicyKey);
    defaults.synchronize();
}

// ---- install and status plumbing -------------------------------------------------------------

bool DownloadBookModel::updateDBWithBookId(const std::string& bookId, int32_t finishStatus) {
    ORV_DCHECK_MAIN_THREAD();
    auto db = openMainDatabase();
    if (!db) return false;
    return DBHelper::executeUpdateTable(kTable, bookId, DBColumnValues{{"c_finish", std::to_string(finishStatus)}}, *db);
}

void DownloadBookModel::updateBook(const std::string& bookId, int32_t finishStatus) {
    ORV_DCHECK_MAIN_THREAD();
    // A failed write is logged by the statement; the screens read the state the catalog holds.
    (void)updateDBWithBookId(bookId, finishStatus);
    postStatusChanged(bookId);
}

void DownloadBookModel::postStatusChanged(const std::string& bookId) {
    orv::NotificationCenter::defaultCenter().post(kNotificationBookStatusChanged, self(),
                                                  orv::Json{{kNotificationBookIdKey, bookId}});
}

void DownloadBookModel::startInstallBook(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    auto folder = bookDownloadPath(bookId);
    if (!folder) return;
    std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
    std::string zip = packageZipPath(*folder);
    unZipBook(bookId, [weak, bookId, zip](bool success, const orv::ErrorPtr& error) {
        auto model = weak.lock();
        if (!model) return;
        // A package the disk had no room for is sound: it installs once there is room, without
        // a second download. One that is itself at fault goes, so the next start fetches it anew.
        bool keep = !success && error->infoInt(kDiskFailureKey) != 0;
        if (!success)
            orv::logError(kTag, "install of guide " + bookId + " failed: " + error->infoString("reason") +
                                    (keep ? " (the package is kept)" : " (the package is dropped)"));
        model->updateBook(bookId, success ? 1 : 4);
        if (!keep) orv::removeOwnFileOrLog(zip, kTag);
    });
    updateBook(bookId, 2);
}

void DownloadBookModel::unZipBook(const std::string& bookId,
                                  std::function<void(bool, const orv::ErrorPtr&)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    auto folder = bookDownloadPath(bookId);
    if (!folder) return;
    uint64_t token = ++installSerial_;
    installs_[bookId] = token;
    std::string zip = packageZipPath(*folder);
    std::string target = packageFolderPath(*folder);
    // Unpacked outside the guide's folder, so that a removal meanwhile finds nothing of it
    // there and the folder is not made again behind its back.
    std::string staging = orv::joinPath(unzipStagingRoot(), bookId + "-" + orv::uuidString());
    // A package may not unpack to more than the setting allows (nor to more than the disk
    // holds): a small package of one huge entry is refused before anything is written.
    UnpackLimits limits{packageCeiling()};
    std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
    orv::dispatchGlobal([weak, bookId, token, zip, target, staging, limits, completion] {
        orv::ErrorPtr error;
        std::string unpacked = orv::joinPath(staging, "pkg");
        orv::logFailure(orv::makeDirectories(staging), kTag, "cannot make " + staging);
        auto result = unpackZipArchive(zip, unpacked, limits);
        if (!result) {
            bool unopened = result.failure == UnpackFailure::Unreadable ||
                            result.failure == UnpackFailure::NotZip;
            bool disk = result.failure == UnpackFailure::NoSpace ||
                        result.failure == UnpackFailure::WriteFailed;
            error = orv::makeError(kUserModelErrorDomain, unopened ? 1 : 2,
                                   orv::Json{{"path", zip}, {"reason", result.reason}, {kDiskFailureKey, disk ? 1 : 0}});
        }
        orv::dispatchMain([weak, bookId, token, target, staging, unpacked, error, completion] {
            auto model = weak.lock();
            bool current = false;
            if (model) {
                auto wanted = model->installs_.find(bookId);
                current = wanted != model->installs_.end() && wanted->second == token &&
                          model->bookFinishStatus(bookId) != 0;
                if (current) model->installs_.erase(wanted);
            }
            if (!current) {
                orv::removeItemOrLog(staging, kTag);
                return;
            }
            orv::ErrorPtr failure = error;
            if (!failure) {
                orv::removeItemOrLog(target, kTag);
                if (auto moved = orv::moveItem(unpacked, target))
                    failure = orv::makeError(kUserModelErrorDomain, 2,
                                             orv::Json{{"path", target},
                                                       {"reason", "cannot put the guide in place: " + moved->description()},
                                                       {kDiskFailureKey, 1}});
            }
            orv::removeItemOrLog(staging, kTag);
            if (completion) completion(!failure, failure);
        });
    });
}

// ---- the download manager's notifications ----------------------------------------------------

std::optional<std::string> DownloadBookModel::bookIdOfNotification(const orv::Notification& notification) {
    auto bookId = taskIdOfNotification(notification);
    // A guide taken off the list meanwhile is not heard.
    if (!bookId || bookFinishStatus(*bookId) == 0) return std::nullopt;
    return bookId;
}

std::optional<std::string> DownloadBookModel::taskIdOfNotification(const orv::Notification& notification) {
    auto manager = KSVDownloadManager::defaultManager();
    if (notification.object().get() != static_cast<void*>(manager.get())) return std::nullopt;
    // The index may name another task by now (a delete moves later tasks up): go by the id.
    const auto& info = notification.userInfo();
    auto id = info.find(kKSVDownloadNotifyIDKey);
    if (id == info.end() || !id->is_string()) return std::nullopt;
    std::string bookId = id->get<std::string>();
    if (manager->getIndexByUUID(bookId) == kKSVDownloadNoIndex) return std::nullopt;
    return bookId;
}

void DownloadBookModel::handlerNotificationDownloadChanged(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    auto bookId = taskIdOfNotification(notification);
    if (!bookId) return;
    auto manager = KSVDownloadManager::defaultManager();
    if (manager->getStateByIndex(manager->getIndexByUUID(*bookId)) == KSVDownloadStateFinish) {
        // A guide taken off the list meanwhile is not installed.
        if (bookFinishStatus(*bookId) != 0) startInstallBook(*bookId);
        return;
    }
    // Any other state: the guide is in the download pipeline (c_finish 2) and its rows redraw.
    // A failed download shows as failed (its row offers to download again) rather than as
    // paused without a word; one that failed for want of a network starts again by itself when
    // the network comes back, and the activation's check tries every failed one again as it
    // goes on with the paused ones (the service may have been down). The changes that arrive
    // in one go (a launch or an activation resumes every paused download, each posting its
    // change) are taken together on the next turn, with one read of the catalog for all of
    // them rather than one each.
    if (statusChanges_.empty()) {
        std::weak_ptr<DownloadBookModel> weak = std::static_pointer_cast<DownloadBookModel>(shared_from_this());
        orv::dispatchMain([weak] {
            if (auto model = weak.lock()) model->writeStatusChanges();
        });
    }
    statusChanges_.push_back(*bookId);
}

void DownloadBookModel::writeStatusChanges() {
    ORV_DCHECK_MAIN_THREAD();
    const std::vector<std::string> changed = std::move(statusChanges_);
    statusChanges_.clear();
    auto manager = KSVDownloadManager::defaultManager();
    // Each guide once, as its task stands now: a task gone meanwhile (the guide removed) takes
    // nothing, and a finished one is installed by the notification of its finish.
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const auto& id : changed) {
        uint64_t index = manager->getIndexByUUID(id);
        if (index == kKSVDownloadNoIndex || manager->getStateByIndex(index) == KSVDownloadStateFinish) continue;
        if (seen.insert(id).second) ids.push_back(id);
    }
    if (ids.empty()) return;
    std::unordered_map<std::string, int32_t> finish;
    for (const auto& row : finishOfListed(ids)) finish[row.bookId] = row.finish;
    // Only a row not in the pipeline yet is written (a guide whose install failed, downloading
    // again); a guide taken off the list meanwhile gets no more status writes.
    std::vector<std::string> listed, behind;
    for (const auto& id : ids) {
        auto row = finish.find(id);
        if (row == finish.end() || row->second == 0) continue;
        listed.push_back(id);
        if (row->second != 2) behind.push_back(id);
    }
    if (!behind.empty())
        if (auto db = openMainDatabase()) {
            orv::SqliteTransaction transaction(*db);
            bool written = true;
            for (const auto& id : behind)
                written = DBHelper::executeUpdateTable(kTable, id, DBColumnValues{{"c_finish", "2"}}, *db) && written;
            if (!transaction.commit() || !written)
                orv::logWarning(kTag, "cannot mark " + std::to_string(behind.size()) + " guides as downloading");
        }
    for (const auto& id : listed) postStatusChanged(id);
}

void DownloadBookModel::handlerNotificationPercentChanged(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    auto bookId = bookIdOfNotification(notification);
    if (!bookId) return;
    orv::NotificationCenter::defaultCenter().post(kNotificationBookPrecentChanged, self(),
                                                  orv::Json{{kNotificationBookIdKey, *bookId}});
}

}  // namespace orv::guides
