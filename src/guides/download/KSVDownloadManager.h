#pragma once
// A queue of resumable downloads kept per named catalog. Tasks move between seven states only
// through one transition table; at most three run at once and the rest wait. Every task and
// state goes to the catalog's task store, so tasks come back after a restart: finished, failed
// and paused ones as they were, every other one (new, running, waiting) as stopped.
//
// Notifications (default centre, the manager as object, delivered on a later turn of the main
// loop): "ksv_download_state_change_notify" after every change of a task's state except one
// out of "new", and "ksv_download_percent_change_notify" every 0.3 s for each running task.
// Their user info holds the task's index and, because an index goes stale after a delete,
// also the task's id; receivers should resolve by the id.
//
// The store keeps absolute paths, as made under the home folder of their time. A task whose
// temporary file lay under another home than today's (the home folder moved between two
// launches) is read with its paths under today's home, so it resumes there and never writes
// into the old folder; the stored rows stay as they were. A task whose paths lie outside the
// download folder or the home is given paths inside (KSVDownloadConfineItem), said in one log
// line and written back to its row.
//
// Loading: making a manager costs the main thread nothing per task. The store's tasks are read
// on the store's queue, where each row's paths are checked (above) and its resume record is
// read, and the main thread takes them in on a later turn. A question or a change that needs the
// tasks before then (a count, a look-up, a start, a delete) waits for that read and takes them
// in at once; pause(), resume() and resumeFailedForWantOfNetwork() asked before then are done
// once they are in, in the order asked (whenTasksLoaded), each on a turn of its own (or all at
// once before a question that needs the tasks sooner). Nothing the main thread does is
// overwritten by the read: it changes tasks only once they are in.
//
// Thread-safety: main thread only (make the shared managers on the main thread).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "guides/Namespace.h"
#include "guides/download/KSVDownloadDBHelp.h"
#include "guides/download/KSVDownloadItem.h"
#include "guides/download/KSVDownloadTask.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv::guides {

inline constexpr const char* kKSVDownloadStateChangeNotify = "ksv_download_state_change_notify";
inline constexpr const char* kKSVDownloadPercentChangeNotify = "ksv_download_percent_change_notify";
inline constexpr const char* kKSVDownloadNotifyIndexKey = "ksv_download_notify_index_key";
inline constexpr const char* kKSVDownloadNotifyIDKey = "ksv_download_notify_id_key";
// The index that names no task.
inline constexpr uint64_t kKSVDownloadNoIndex = UINT64_MAX;

// Puts a stored item's paths under `home` when its temporary file was made under another
// home ("<old home>/Library/DownloadCache/<name>"): the temporary path and a local path that
// lay under the old home move along; anything else stays. True when the item changed.
bool KSVDownloadRehomeItem(KSVDownloadItem& item, const std::string& home);

// Keeps a stored task's files where the downloader writes: its temporary file directly in
// `cache` (the download folder), its destination inside `home` (links followed). A path
// elsewhere (a task row from another origin, a folder linked out of the home) is set aside:
// the temporary file becomes "<cache>/<id>.download", the destination "<cache>/<id>", and a
// finished task whose destination moved is stopped, so that its download starts over there;
// nothing at the old paths is touched. What was set aside, for the log; "" when nothing.
std::string KSVDownloadConfineItem(KSVDownloadItem& item, const std::string& home, const std::string& cache);

struct KSVDownloadProgress {
    uint64_t totalLength = 0;
    uint64_t downloadLength = 0;
    float percent = 0;
};

class KSVDownloadManager : public KSVDownloadTaskDelegate,
                           public std::enable_shared_from_this<KSVDownloadManager> {
public:
    static std::shared_ptr<KSVDownloadManager> defaultManager();
    static std::shared_ptr<KSVDownloadManager> managerNamedCatalog(const std::string& name);
    // A manager of its own over the catalog's store (the shared ones come from above).
    static std::shared_ptr<KSVDownloadManager> initWithCatalogName(const std::string& name);
    // Has the shared manager's store read its tasks in the background now, for when the
    // manager is made (the launch makes it as the guide layer registers). Main thread.
    static void prefetchDefaultTasks();

    // Entry (current state * 7 + requested): bit 0 stop the task, bit 1 start it, the rest
    // shifted right by 2 is the new state.
    static const std::array<int, 49>& transitionTable();

    ~KSVDownloadManager() override;

    static std::string cachePath();
    // The task store of the catalog's manager ("" for the shared one's).
    static std::string storePath(const std::string& catalogName = {});
    const std::string& catalogName() const { return catalogName_; }

    // Registers (or restarts) a download; the index of its task, or kKSVDownloadNoIndex
    // when `uuid` is not a safe file name.
    uint64_t startDownloadFile(const std::string& url, const std::string& localPath,
                               const std::string& uuid = {});
    // Starts the task behind the running limit. A task that would run whose files cannot be
    // written (its folders on a disk that takes no writes) would only fail, after asking its
    // server: it is not started and keeps its state (a paused one stays paused, to resume once
    // the disk takes writes again; a waiting one waits).
    void startTask(KSVDownloadTask* task);
    // Why a download to `localPath` cannot be written now (the download folder, or the folder
    // of `localPath`, on a disk that takes no writes); null when it can. Said in one line,
    // until a download starts again.
    [[nodiscard]] orv::ErrorPtr writeRefusalFor(const std::string& localPath);
    void stopTask(KSVDownloadTask* task);
    void startByIndex(uint64_t index);
    void stopByIndex(uint64_t index);
    void startAll();
    void stopAll();
    // Whether the store's tasks are in (see Loading above).
    bool tasksLoaded() const { return !loading_; }
    // Runs `then` on the main thread once the store's tasks are in and what was asked before it
    // has run: at once when nothing waits, else on a later turn (or when a question needs the
    // tasks sooner).
    void whenTasksLoaded(std::function<void()> then);

    // Every running task pauses; resume() starts every paused one again behind the running
    // limit, as any start (of five paused tasks three run and two wait).
    void pause();
    void resume();
    // Starts again, behind the running limit as any start, every failed task whose failure
    // was for want of a network: for when the network has come back.
    void resumeFailedForWantOfNetwork();
    void deleteByIndex(uint64_t index, bool ifFinishedDeleteFile);
    void setMaxConcurrentDownloadCount(uint32_t count);
    // What the file of a task may inflate to when the server compressed it (what its owner
    // knows of the file's size); kKSVDownloadMaxInflatedBytes without one.
    using InflatedSizeLimit = std::function<uint64_t(const KSVDownloadItem& item)>;
    void setInflatedSizeLimit(InflatedSizeLimit limit) { inflatedSizeLimit_ = std::move(limit); }
    uint32_t MaxConcurrentDownloadCount() const { return maxConcurrentDownloadCount_; }
    void setTask(KSVDownloadTask* task, int32_t state);

    uint64_t getCount() const;
    KSVDownloadTask* getTaskByIndex(uint64_t index) const;
    std::vector<std::string> getAllUUID() const;
    int32_t getStateByIndex(uint64_t index) const;
    std::string getUUIDByIndex(uint64_t index) const;
    std::string getUrlByIndex(uint64_t index) const;
    std::string getLocalPathByIndex(uint64_t index) const;
    std::shared_ptr<orv::Json> getUserInfoByIndex(uint64_t index) const;
    uint64_t getIndexByUUID(const std::string& uuid) const;
    uint64_t getIndexByUrl(const std::string& url) const;
    std::string getUUIDByUrl(const std::string& url) const;
    KSVDownloadProgress getProgressByIndex(uint64_t index) const;

    const std::vector<KSVDownloadTask*>& group(int32_t state) const;
    size_t curConcurrentDownloadCount() const { return group(KSVDownloadStateRunning).size(); }
    bool isMaxConcurrentDownload() const {
        return curConcurrentDownloadCount() < maxConcurrentDownloadCount_;
    }
    bool hasPercentTimer() const { return timer_ != 0; }

    // KSVDownloadTaskDelegate
    void KSVDownloadTaskFinished(KSVDownloadTask* task) override;
    void KSVDownloadTaskFailed(KSVDownloadTask* task) override;
    uint64_t KSVDownloadTaskMaxInflatedBytes(KSVDownloadTask* task) override;

    explicit KSVDownloadManager(const std::string& name);  // use initWithCatalogName()

private:
    struct Loading;
    // Has the store's tasks read on its queue (then taken in on the main thread).
    void loadTask();
    // Reads and checks the stored tasks, on the store's queue.
    static void prepareTasks(KSVDownloadDBHelp::Items items, Loading& loading);
    // Takes the read tasks in.
    void takeLoadedTasks();
    // Runs the first `count` of what waits for the tasks, in order.
    void runWaiting(size_t count);
    // Runs what waits for the tasks one a turn, so that no turn does all of it.
    void runNextWaiting();
    // The tasks are in and nothing waits for them, or what waited runs now (and what it asks
    // of the manager takes the tasks as they are).
    bool settled() const { return !loading_ && (whenLoaded_.empty() || runningWaiting_); }
    // Before a question or a change: waits for the read of the tasks when it is under way,
    // takes them in and runs what waited for them. The queries are const, the manager never is.
    void ensureLoaded() const;
    // Before the tasks are in (or what waited for them ran), queues `op` behind: true then.
    bool deferredUntilLoaded(void (KSVDownloadManager::*op)());
    // writeRefusalFor the folders of a task's temporary file and of its destination.
    [[nodiscard]] orv::ErrorPtr writeRefusal(const std::string& tempFolder, const std::string& localFolder);
    void insertTask(std::unique_ptr<KSVDownloadTask> task);
    KSVDownloadTask* addTaskWithItem(std::shared_ptr<KSVDownloadItem> item);
    uint64_t indexOf(const KSVDownloadTask* task) const;
    void startWaitingItem();
    void post(const char* name, const KSVDownloadTask* task);
    void postPercent();
    void updateTimer();

    uint32_t maxConcurrentDownloadCount_ = 3;
    std::string catalogName_;
    std::unordered_map<std::string, KSVDownloadTask*> itemDict_;
    // Each task's index in itemAll_, so that a notification or a look-up by id does not walk
    // the list (a launch with thousands of tasks posts one notification each).
    std::unordered_map<const KSVDownloadTask*, uint64_t> positions_;
    std::vector<std::unique_ptr<KSVDownloadTask>> itemAll_;
    std::array<std::vector<KSVDownloadTask*>, 7> itemStateGroups_;
    uint64_t timer_ = 0;
    std::unique_ptr<KSVDownloadDBHelp> db_;
    InflatedSizeLimit inflatedSizeLimit_;
    // The read of the store's tasks until they are taken in; null from then on.
    std::shared_ptr<Loading> loading_;
    // What waits for the tasks, in the order asked; run once they are in.
    std::deque<std::function<void()>> whenLoaded_;
    bool runningWaiting_ = false;
    // Why downloads cannot be written was said (writeRefusalFor), and no download started since.
    bool refusalSaid_ = false;
};

}  // namespace orv::guides
