#pragma once
// Brings guides kept by older versions of the application into the guide download list.
//
// Older versions kept their guides under "<home>/Library/Private" (version 4.0 under
// "Library/Caches/Private"): PDF guides in "files/<id>.pdf", HTML guides in
// "htmlfiles/<id>/" (possibly still as the archive "<id>.zip" in that folder), and their
// records in the SQLite table "book" of "orvianta/newdata". Preparing (at creation) brings
// that tree into one state: the seed tree when there is none, the 4.0 tree merged in, the
// unfinished downloads of 4.1 turned into empty PDF files, the missing columns added, PDF
// guides moved to their current ids through the mapping database among the resources.
//
// Migrating asks the service for the current records of every guide found, then lists
// finished HTML guides as installed (their folders copied into the package layout), finished
// PDF guides and HTML guides that cannot be unpacked or copied as must-update, and queues
// unfinished guides as new downloads; guides the service no longer offers are dropped. The
// mark "DataTransferred" = "1" in the key-value cache ends it for good - but only after an
// answer from the service: a failed request is reported and leaves the mark unset, so that a
// later launch tries again. A partial PDF guide whose file could not be emptied is recorded
// as unfinished all the same and queued as a new download (a file that could not be moved to
// its current id is listed under that id); the download then reports what the disk refuses.
// A 4.1 download whose empty file could not be made keeps its record for a later launch. A
// second call while one runs finds the guard already set (it is tested and set on the main
// thread) and reports success at once without migrating again.
//
// Guide ids come from file names of the old tree and from the mapping database; only ids
// the download list takes as folder names are used. Old archives go through the checked
// unpacker. Every SQL value is bound.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv { class SqliteDatabase; class SqliteStatement; }

namespace orv::guides {

inline constexpr const char* kDataTransferredKey = "DataTransferred";
inline constexpr const char* kTransferErrorDomain = "TransferCenter";

class TransferCenter : public orv::Object {
    ORV_CLASS(TransferCenter, orv::Object)
public:
    using Ids = std::vector<std::string>;
    using Completion = std::function<void(bool success, const orv::ErrorPtr& error)>;

    // Made once per process; making it runs the preparation.
    static std::shared_ptr<TransferCenter> defaultCenter();
    // A fresh center over the current home (the preparation runs now).
    TransferCenter();

    bool canTransfer();
    // The completion always runs, on the main thread, after this call has returned.
    void transferWithCompletion(Completion completion);

    // ---- paths --------------------------------------------------------------------------
    static std::string privateDir();
    static std::string dataBasePath();
    static std::string pdfBookDir();
    static std::string taskDir();
    static std::string htmlBookDir();
    static std::string htmlBookPathById(const std::string& id);
    static std::string htmlBookZipPathById(const std::string& id);
    static std::string pdfBookPathById(const std::string& id);
    static std::string taskPath41(const std::string& id);

    static orv::Json getTaskDic(const std::string& path);
    // Unpacks the archive into its own folder (kept content stays), then deletes it.
    bool unzipHtmlFile(const std::string& zipPath);
    [[nodiscard]] bool addSkipBackupAttributeToItemAtURL(const std::string& path);
    // Merges the source folder into the destination: files replace files of the same name.
    // False when any entry could not be copied.
    [[nodiscard]] bool copyFolderAtPath(const std::string& source, const std::string& destination);
    void cleanUnusedData();
    // A row of the mapping database by current id / by old id.
    std::optional<orv::Json> mapdataDataNew(const std::string& id);
    std::optional<orv::Json> mapdataData(const std::string& oid);

    void createResDir();
    void transDataFrom40();
    void transDataFrom41();
    void changeDataStruct();
    void buildDownloadBooks();
    void checkOldData();

    Ids listIdsPdf();
    Ids listIdsHtml();
    Ids getListIdFinishedPdf();
    Ids getListIdUnfinishedPdf();
    Ids getListIdFinishedHtml();
    Ids getListIdUnfinishedHtml();
    std::string getBookTitle(const std::string& id);
    Ids getListIdInDownloadBookModel();
    static Ids getIdsInIds(const Ids& ids, const Ids& others);
    static Ids getIdsNotInIds(const Ids& ids, const Ids& others);

    void transfer2DataCenterStructureWithCompletion(Completion completion);

    const Ids& downloadBooksIds() const { return downloadBooksIds_; }
    const std::map<std::string, orv::Json>& booksCenter() const { return booksCenter_; }
    bool isTransferring() const { return isTransferring_; }

    // The old table's row as a record (getBookItemDic), and a mapping row (getMapBookDic):
    // columns read as texts; a NULL ends the record.
    static orv::Json getBookItemDic(const orv::SqliteStatement& row);
    static orv::Json getMapBookDic(const orv::SqliteStatement& row);

private:
    struct Outcome {
        int succeeded = 0;
        int failed = 0;
    };
    Ids finishedIds();
    Ids notInDownloadList(const Ids& ids);
    void fillBooksCenter(orv::SqliteDatabase& db, const std::string& sql, const std::optional<std::string>& id);
    void migrate(const Ids& served, Completion completion);
    Ids installFinishedHtml(const Ids& finishedHtml, Ids& redo, Outcome& outcome);
    void listRows(const Ids& ids, const std::string& finish, const std::map<std::string, orv::Json>& records,
                  const char* status, Outcome& outcome);
    void queueDownloads(const Ids& html, const Ids& pdf, Outcome& outcome);

    std::map<std::string, orv::Json> booksCenter_;
    Ids downloadBooksIds_;
    bool isTransferring_ = false;
    // Old id -> current id of the PDF guides whose file could not be moved to its current
    // name: listed under the current id.
    std::map<std::string, std::string> pdfUnderOldId_;
};

}  // namespace orv::guides
