#pragma once
#include "store/Namespace.h"
// What the lower layers (the content store, the app frame's launch, life-cycle handlers and
// usage events) ask of the guide download list, which lives in a higher layer (guides).
// The guide layer installs its model with setDefaultModel() at start-up; until then a
// stand-in answers from the download table of the catalog (t_book_down) alone: no downloader
// stands behind it, so a guide in the download pipeline reads as waiting and starting or
// pausing changes nothing.
//
// The stand-in reads the catalog through the calling thread's kept reading connection
// (CacheCenter::readerDatabase()): a guide's status costs its statement, not an opening of
// the file.
//
// Thread-safety: defaultModel() and setDefaultModel() any thread; the model's own calls are
// main thread only, as the guide download list is.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orv { class SqliteDatabase; }
namespace orv::store { class BookItem; }

namespace orv::store {

// Posted on the main thread when a guide that was not listed is queued; the user info holds
// the guide id under kNotifyInfoBookIdKey.
inline constexpr const char* kNotifyBookDidAddToDownloadQueue = "kNotify_BookDidAddToDownloadQueue";
inline constexpr const char* kNotifyInfoBookIdKey = "kNotifiyInfo_Str_Bookid";

class DownloadBookModelInterface {
public:
    virtual ~DownloadBookModelInterface() = default;
    // getBookItem: the BookItem of the download list for the identifier (the last matching
    // row), null for an empty identifier or a guide that is not listed.
    virtual std::shared_ptr<BookItem> getBookItem(const std::string& bookId) = 0;
    // bookStatus: 0 not listed, 1 downloading, 2 waiting, 3 paused, 4 downloaded (being
    // installed), 5 installed, 6 must be updated, 7 failed.
    virtual int32_t bookStatus(const std::string& bookId) = 0;
    // getListDownload: every listed guide, newest first; empty when none is.
    virtual std::vector<std::shared_ptr<BookItem>> getListDownload() = 0;
    // bookDownloadCheckUpdateLocal: the listed guides that need an update, by local data.
    virtual std::vector<std::shared_ptr<BookItem>> bookDownloadCheckUpdateLocal() = 0;
    // bookDownloadNeedUpdate:
    virtual bool bookDownloadNeedUpdate(const std::string& bookId) = 0;
    // refreshAllDownloadListItem: reloads the listed guides from the service, at most once
    // per calendar day.
    virtual void refreshAllDownloadListItem() = 0;
    // bookDownloadStart: (re)starts a listed guide's package download; a paused guide goes
    // on, a downloaded one is installed.
    virtual bool bookDownloadStart(const std::string& bookId) = 0;
    // bookDownloadPause: stops the guide's download.
    virtual bool bookDownloadPause(const std::string& bookId) = 0;
    // bookDownloadUpdateAll: downloads afresh every listed guide that needs an update; the
    // number that succeeded.
    virtual int64_t bookDownloadUpdateAll() = 0;

    // What the launch, the life-cycle handlers and the mine tab ask of the whole list, without
    // an item of every guide. The defaults answer from getListDownload and bookStatus; the
    // stand-in reads what each needs in one statement.
    // countListDownload: how many guides getListDownload answers.
    virtual int64_t countListDownload();
    // countListDownloadThen: that count, handed to `counted` on the main thread. The default
    // counts at once; the stand-in counts on a worker, so that a launch does not read every
    // record before its first frame.
    virtual void countListDownloadThen(std::function<void(int64_t)> counted);
    // getListDownloadIds: the ids of those guides, in its order.
    virtual std::vector<std::string> getListDownloadIds();
    // queuedBookStatuses: the guides in the download pipeline, in list order, each with its
    // bookStatus: 1 to 4 (downloading, waiting, paused, downloaded), or 7 when its download
    // failed. An installed guide's record is not read, and one whose install failed has left
    // the pipeline. The default, which knows only the statuses, answers every listed guide
    // whose status is one of those.
    struct QueuedBook {
        std::string bookId;
        int32_t status = 0;
    };
    virtual std::vector<QueuedBook> queuedBookStatuses();

    // The installed model, else the stand-in.
    static std::shared_ptr<DownloadBookModelInterface> defaultModel();
    // Null goes back to the stand-in.
    static void setDefaultModel(std::shared_ptr<DownloadBookModelInterface> model);
};

// The stand-in: reads t_book_down; a guide needs an update when its row says it must be
// updated or the catalog's "ver" minus the listed "ver" exceeds the catalog's
// "num_skip_version" (missing values count as 0). The guide layer's model builds on it for
// these reads of the download table and adds the downloader behind them.
class DownloadBookModelStandIn : public DownloadBookModelInterface {
public:
    std::shared_ptr<BookItem> getBookItem(const std::string& bookId) override;
    int32_t bookStatus(const std::string& bookId) override;
    std::vector<std::shared_ptr<BookItem>> getListDownload() override;
    std::vector<std::shared_ptr<BookItem>> bookDownloadCheckUpdateLocal() override;
    bool bookDownloadNeedUpdate(const std::string& bookId) override;
    void refreshAllDownloadListItem() override {}
    bool bookDownloadStart(const std::string&) override { return true; }
    bool bookDownloadPause(const std::string&) override { return true; }
    int64_t bookDownloadUpdateAll() override { return 0; }
    int64_t countListDownload() override;
    void countListDownloadThen(std::function<void(int64_t)> counted) override;
    std::vector<std::string> getListDownloadIds() override;
    std::vector<QueuedBook> queuedBookStatuses() override;
    // bookFinishStatus: c_finish of the guide's row; 0 without one.
    virtual int32_t bookFinishStatus(const std::string& bookId);
    // The ids of the guides getListDownload answers whose c_finish is one of `finish`, in its
    // order, each with its c_finish: one statement, which reads no other guide's record.
    struct IdWithFinish {
        std::string bookId;
        int32_t finish = 0;
    };
    std::vector<IdWithFinish> listedWithFinish(const std::vector<int32_t>& finish);
    // The listed guides among `ids` (ids refused as bookFinishStatus refuses them left out),
    // each with its c_finish as bookFinishStatus reads it, in no given order: one statement
    // however many are asked.
    std::vector<IdWithFinish> finishOfListed(const std::vector<std::string>& ids);
    // The guides of `books` (null ones skipped) for which bookDownloadNeedUpdate answers YES,
    // in their order: the download table is read once for all of them rather than twice per
    // guide.
    std::vector<std::shared_ptr<BookItem>> booksNeedingUpdate(const std::vector<std::shared_ptr<BookItem>>& books);
    // The listed guides of the ids, one per id in their order (null for one not listed or
    // whose record is no JSON object), each read as getBookItem reads it, through one opening
    // of the list.
    std::vector<std::shared_ptr<BookItem>> getBookItems(const std::vector<std::string>& ids);
    // The ids of `ids` for which bookDownloadNeedUpdate answers YES, in their order, from the
    // same one reading of the table as booksNeedingUpdate.
    std::vector<std::string> idsNeedingUpdate(const std::vector<std::string>& ids);
    // What a list screen needs before its first frame, in one statement that reads each
    // record once: the ids of the guides getListDownload answers, in its order, without making
    // an item of any (a list that shows a screenful needs only those rows' items, getBookItems),
    // and, in the same order, those of them idsNeedingUpdate answers.
    struct ListedIds {
        std::vector<std::string> ids;
        std::vector<std::string> needingUpdate;
    };
    ListedIds getListDownloadIdsNeedingUpdate();
    // Its two halves. What the statement reads, before any status is asked: each listed
    // guide's id in the list's order, its c_finish, and whether the catalog holds a version far
    // enough past its copy. Any thread (through that thread's reader; no model is asked), so
    // that a screen can have a long list checked off the main thread.
    // A list that does not read whole (a damaged page of the catalog) gives the guides that
    // still read, in its order, none of them taken as one with a newer version, and says so in
    // `unread`.
    struct ListedVersions {
        std::vector<std::string> ids;
        std::vector<int32_t> finish;
        std::vector<bool> newer;
        bool unread = false;
    };
    static ListedVersions readListedVersions();
    // The ids and those of them that need an update, from such a reading: the statuses are
    // asked here (main thread, as the model's).
    ListedIds listedIdsOf(const ListedVersions& versions);
    // The ids of every row of the list in the list's order, read from the rows' columns alone,
    // no record parsed: a row whose record is no JSON object is among them, which
    // getListDownloadIdsNeedingUpdate leaves out. Any thread (through that thread's reader).
    // A list that does not read whole gives the ids that still read, and sets `unread`.
    static std::vector<std::string> getListDownloadRowIds(bool* unread = nullptr);
    // The ids' titles as their items would give them (empty when a record has none), in one
    // statement: a title index over the whole list makes no item.
    std::vector<std::string> titlesOf(const std::vector<std::string>& ids);

protected:
    // Whether the guide's row is read for its c_finish: any id but the empty one here; the
    // guide layer's model refuses more.
    virtual bool readsFinishOf(const std::string& bookId) { return !bookId.empty(); }
    // bookStatus of a guide whose c_finish is known already.
    virtual int32_t statusOfFinish(const std::string& bookId, int32_t finish);

private:
    // The rows of the download table by c_id: the c_finish of each, as bookFinishStatus
    // answers it, and whether the catalog holds a version far enough past the listed copy's,
    // as newerInCatalog answers it.
    struct ListedRows {
        std::unordered_map<std::string, int32_t> finish;
        std::unordered_map<std::string, bool> newer;
    };
    static ListedRows rowsIn(orv::SqliteDatabase& db);
    bool needsUpdate(const std::string& id, const ListedRows& rows);
    // needsUpdate for a row whose c_finish and catalog comparison are at hand.
    bool needsUpdate(const std::string& id, int32_t finish, bool newer);
    std::vector<std::shared_ptr<BookItem>> needingUpdate(const std::vector<std::shared_ptr<BookItem>>& books,
                                                         const ListedRows& rows);
};

}  // namespace orv::store
