#pragma once
// The user's list of offline guides: the rows of t_book_down in the main catalog database,
// one package per guide fetched by the default download manager (task id = guide id) into
// "<home>/Library/workshop/down/book_pkg/<id>/pkg.zip" and unzipped into ".../<id>/pkg".
// From the row and the task it derives the status code every guide row draws, and re-posts
// the manager's notifications per guide.
//
// Guide ids come from URLs, pushes and service replies and become folder names, so only ids
// of ASCII letters, digits, "_" and "-" are taken: any other id is refused before a path is
// built (NO, no path, status 0).
//
// Notifications, default centre, main thread:
//   "kNotification_BookStatus_Changed"  object the model, {"BookId": id}: after each c_finish
//                                       write and after a guide was added
//   "kNotification_BookPrecent_Changed" object the model, {"BookId": id}: for each percent
//                                       notification of the guide's task
//   "kNotify_BookDidAddToDownloadQueue" no object, {"kNotifiyInfo_Str_Bookid": id}: a guide
//                                       that was not listed has been queued
//
// Thread-safety: main thread only. The unzip runs on a global queue and hands its end back
// to the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "store/db/DownloadBookModelInterface.h"

namespace orv {
class Notification;
}

namespace orv::store { class BookItem; }

namespace orv::guides {

inline constexpr const char* kNotificationBookStatusChanged = "kNotification_BookStatus_Changed";
inline constexpr const char* kNotificationBookPrecentChanged = "kNotification_BookPrecent_Changed";
inline constexpr const char* kNotificationBookIdKey = "BookId";
inline constexpr const char* kUserBookModelLastUpdateKey = "USER_BOOK_MODEL_LAST_UPDATE_KEY";
inline constexpr const char* kBookDownloadPolicyKey = "BookDownloadPolicyKey";
inline constexpr const char* kListBookIdVisitedKey = "ListBookId_Visited";
// The error domain of a failed install: code 1 the package cannot be opened, 2 it did not
// unpack.
inline constexpr const char* kUserModelErrorDomain = "UserModel";

// bookStatus codes.
enum BookStatus : int32_t {
    BookStatusNone = 0,
    BookStatusDownloading = 1,
    BookStatusWaiting = 2,
    BookStatusPaused = 3,
    BookStatusInstalling = 4,
    BookStatusInstalled = 5,
    BookStatusMustUpdate = 6,
    BookStatusFailed = 7,
};

// bookDownloadStatus codes.
enum BookDownloadStatus : int32_t {
    BookDownloadStatusNoTask = 100,
    BookDownloadStatusFinish = 101,
    BookDownloadStatusRunning = 102,
    BookDownloadStatusWaiting = 103,
    BookDownloadStatusStopped = 104,
    BookDownloadStatusError = 105,
};

// Orv::Object comes first, so that the model's address is the same through either base.
class DownloadBookModel : public orv::Object, public DownloadBookModelStandIn {
    ORV_CLASS(DownloadBookModel, orv::Object)

public:
    // The shared model, made whole on first use (which asks the default download manager to
    // resume and starts listening to it and to network changes), then finishing what an
    // earlier run left in the download pipeline once the manager has its tasks in (read off
    // the main thread, so on a later turn); main thread.
    static std::shared_ptr<DownloadBookModel> defaultModel();

    // Whether an id may name a guide (and so a folder).
    static bool isValidBookId(const std::string& bookId);

    // ---- queue operations ------------------------------------------------------------------
    // Lists the guide and starts its download. YES also for a guide already listed (nothing
    // else is done then); NO for a guide the catalog cache lacks or has no package URL for.
    // `why` gets the error of a row that could not be written.
    bool bookDownloadAdd(const std::string& bookId, orv::ErrorPtr* why = nullptr);
    // (Re)starts the package download of a listed guide. A package that is already here (a
    // finished download, or one kept by an install that failed for the disk) is installed
    // instead, whatever its task's state or the catalog say. NO when the catalog gives no
    // package URL (no task is made), and NO with `why` set when the guide's files cannot be
    // written now (KSVDownloadManager::writeRefusalFor): nothing of the guide changes then.
    bool bookDownloadStart(const std::string& bookId) override;
    bool bookDownloadStart(const std::string& bookId, orv::ErrorPtr* why);
    bool bookDownloadPause(const std::string& bookId) override;
    // Takes the guide off the list and the device: row, task (with its temporary file) and
    // folder. Posts nothing. On a full disk, where the row's deletion finds no room, the task
    // and the folder go first and the row's deletion is tried again in the room they leave; on
    // a disk that takes no writes nothing of the guide changes. `why` gets the failure's error
    // (null for an id that names no guide).
    bool bookDownloadRemove(const std::string& bookId, orv::ErrorPtr* why = nullptr);
    // A fresh download of the catalog's current version: NO, with the guide left as it is,
    // when it could not be added again.
    bool bookDownloadUpdate(const std::string& bookId);
    // Updates every guide of bookDownloadCheckUpdateLocal; the number that succeeded.
    int64_t bookDownloadUpdateAll() override;

    // ---- queries ---------------------------------------------------------------------------
    // getBookItem, getListDownload, bookDownloadNeedUpdate, booksNeedingUpdate and
    // bookDownloadCheckUpdateLocal read the download table as the stand-in does, with this
    // model's statuses: bookStatus from c_finish, and for a queued guide from its download
    // task; bookFinishStatus is 0 also for a refused id.
    int32_t bookDownloadStatus(const std::string& bookId);
    float bookDownloadPercent(const std::string& bookId);
    // The guide's package folder; nothing for an empty or refused id.
    std::optional<std::string> bookDownloadPath(const std::string& bookId);
    int64_t bookDownloadCountTotal();
    // The whole list for an empty keyword, else the guides whose title holds it
    // (case-sensitive) and those without a title.
    std::vector<std::shared_ptr<BookItem>> getListDownloadByKeyword(const std::string& keyword);
    // Reloads the guides that need an update from the service, then answers the local check.
    void bookDownloadCheckUpdateOnlineCompletion(
        std::function<void(const std::vector<std::shared_ptr<BookItem>>&)> completion);

    // ---- visited list ("ListBookId_Visited", newest first, at most 10) --------------------
    void visitBookId(const std::string& bookId);
    // The catalog copies of the visited guides it holds; nothing when the list is empty.
    std::optional<std::vector<std::shared_ptr<BookItem>>> getListVisited();

    // Reloads the listed guides into the catalog cache, at most once per calendar day: the day
    // counts as done once the reply is in the catalog (a failed ask or write is asked again at
    // the next call), or at once when no guide is listed. One ask at a time. The list's ids
    // are read on a worker and the request is made on the main thread when they are back.
    void refreshAllDownloadListItem() override;
    // Whether such a refresh is under way (its ids being read, or its reply awaited).
    bool dailyRefreshPending() const { return dailyRefreshAsking_; }

    // ---- network reaction -----------------------------------------------------------------
    void startListenNetWorkAndAutoRun();
    void stopListenNetWorkAndAutoRun();
    // No network: every running download pauses; Wi-Fi: paused ones run again.
    void networkStateChange(const orv::Notification& notification);
    // On Wi-Fi, the downloads that failed for want of a network start again (on cellular data
    // the user starts them). The model runs it at every change of the network, from its
    // making on.
    void resumeDownloadsFailedForWantOfNetwork();

    // ---- policy (stored only) -------------------------------------------------------------
    int64_t bookDownloadPolicy();
    void setBookDownloadPolicy(int64_t policy);

    // ---- install and status plumbing ------------------------------------------------------
    [[nodiscard]] bool updateDBWithBookId(const std::string& bookId, int32_t finishStatus);
    // The write, then "kNotification_BookStatus_Changed".
    void updateBook(const std::string& bookId, int32_t finishStatus);
    // Installs the package. When the unzip fails the row gets c_finish 4; the package is
    // deleted unless the failure was the disk's (no room, a failed write), so that it installs
    // on a later start without a second download.
    void startInstallBook(const std::string& bookId);
    // Unzips the guide's package on a global queue into a staging folder; on the main thread
    // the staging folder then replaces the guide's "pkg" folder and `completion` runs. That
    // happens only while the unzip is still wanted: when the guide was removed (or its
    // install started again) meanwhile, the end is dropped, nothing is moved and
    // `completion` is not called.
    void unZipBook(const std::string& bookId,
                   std::function<void(bool, const orv::ErrorPtr&)> completion);

    void handlerNotificationDownloadChanged(const orv::Notification& notification);
    void handlerNotificationPercentChanged(const orv::Notification& notification);

    DownloadBookModel();  // use defaultModel()
    ~DownloadBookModel() override;

protected:
    bool readsFinishOf(const std::string& bookId) override;
    int32_t statusOfFinish(const std::string& bookId, int32_t finish) override;

private:
    void init();
    // Run once after the model is made, which is at launch, as soon as the download manager has
    // its tasks in (it resumes the paused ones first). A kill, a full disk or a damaged
    // task store can leave guides in the download pipeline that nothing moves on: a package
    // that arrived but was not installed (also one an install kept for lack of room) is
    // installed; a guide whose task is lost, or finished without its package, is queued
    // again, or taken off the list when its package URL is unknown. (What killed unzips left
    // in their staging area is cleared as the model is made.)
    void recoverInterruptedBooks();
    // The guide id a notification of the default manager names, or nothing (another
    // manager's, a task that is gone, or a guide no longer listed).
    std::optional<std::string> bookIdOfNotification(const orv::Notification& notification);
    // The same without the look at the list (no read of the catalog).
    std::optional<std::string> taskIdOfNotification(const orv::Notification& notification);
    // Marks the guides of statusChanges_ as downloading where their rows say otherwise and
    // posts their status changes: one read of the catalog, and one write when any is behind.
    void writeStatusChanges();
    void postStatusChanged(const std::string& bookId);
    // Installs the guide's package when it is here and no download of it is under way; the
    // task at `index` (if any) is taken as finished. False when there is nothing to install.
    [[nodiscard]] bool installKeptPackage(const std::string& bookId, uint64_t index);
    std::shared_ptr<void> self();

    // The running install of each guide; a removal or a newer install makes an older end
    // unwanted.
    std::map<std::string, uint64_t> installs_;
    uint64_t installSerial_ = 0;
    // The observer of network changes for resumeDownloadsFailedForWantOfNetwork().
    std::shared_ptr<int> networkWatch_;
    // refreshAllDownloadListItem() asked the service and waits for the reply.
    bool dailyRefreshAsking_ = false;
    // The guides whose task changed state (other than to finished) since writeStatusChanges()
    // was last queued, in the order heard.
    std::vector<std::string> statusChanges_;
};

}  // namespace orv::guides
