#pragma once
// One resumable file download: a one-byte probe learns the length, the validators and
// whether the server honours ranges; then up to three byte ranges (or one plain request)
// write into a temporary file at their offsets, a resume record beside it says what is
// still missing, and at the end the temporary file becomes the destination (inflated when
// the server compressed it). The probe asks for the first byte the download still needs (the
// file's first, or the first missing one of a resumed download) and that byte is kept, so the
// server sends the file's bytes once and not one more.
//
// Every range asks with "If-Range" and the probe's validator, and a reply of another version
// of the file (200 with the whole new file, or 206 with other validators) is never written:
// the task throws its bytes away and starts over from a new probe, so one saved file never
// mixes two versions. A file too short for the one-byte probe (416) comes in one request.
//
// Thread-safety: main thread only. The bytes of a range are written on the HTTP client's
// network thread straight into the temporary file (so memory stays at one buffer per
// range); everything else, callbacks included, runs on the main thread.
//
// The resume record never claims a byte that is not on the disk: it is built from a snapshot
// of the offsets that pwrite() has already returned for, the temporary file is synced after
// the snapshot whenever the record claims bytes that no earlier sync covered, and only then
// is the record replaced (atomically). A process killed at any moment therefore resumes from
// a record that trails the file, never one that runs ahead. Only a record that claims more
// waits for the disk: one that claims nothing new (the one written as a run begins or stops
// without progress) is replaced without a sync, and no record waits for its folder (a rename
// lost to a crash leaves the earlier record, which claims less).
// A record is trusted only while the temporary file still holds every byte it claims (a file
// cut short, or a record that does not describe the file, starts the download over). A record
// that does not read at all is set aside as "<record>.damaged" (logged) when the task is made.
// The files a task writes (the partial file, the record, an inflated destination) are regular
// files opened without following links: a link, a folder or any other kind of file where the
// partial file goes is set aside as "<path>.damaged" (logged) and the download starts over, so
// no byte is written where a link points.
//
// A block that cannot be written (a full disk) fails the whole task at once, with the
// system's reason: the bytes already written and the record stay, so a later start resumes.
// A range is started again after each of its first two failed transfers and given up after
// the third, however many bytes each of them brought.
//
// Time: the probe may take its time-out in all, from its start, however its bytes trickle; a
// range transfer that stays under a speed floor for a while fails like a silent one (for want
// of a network). A compressed download is inflated on a worker, never on the main thread,
// and only up to the limit the delegate gives (what the file may plausibly inflate to): a
// file that inflates past it fails the task and its bytes are thrown away, so the next start
// fetches it anew. A stop, a clear or the task's end during the inflation drops it unfinished.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "guides/download/KSVDownloadItem.h"
#include "platform/net/HttpRequest.h"

namespace orv {
class HttpOperation;
}

namespace orv::guides {

// A byte range {begin, length}.
struct KSVDownloadRange {
    uint64_t begin = 0;
    uint64_t length = 0;
    bool operator==(const KSVDownloadRange&) const = default;
};

// Sorted, with overlapping and touching ranges joined and empty ones dropped, so that no
// byte is fetched twice and the progress never counts a byte twice.
std::vector<KSVDownloadRange> KSVDownloadMergeRanges(std::vector<KSVDownloadRange> ranges);

// How many bytes one request of a range asks for, of `remaining`: all of a short range, else
// half of it (within limits). Each request ends where the server's reply does, so the
// connection carries the next piece; and the half not yet asked for is what a finished
// sibling can take over without a byte fetched twice.
uint64_t KSVDownloadPieceLength(uint64_t remaining);

// Whether a temporary file of `fileSize` bytes can hold what a record of a `fileLength`-byte
// file claims: every missing range lies inside the file, something is missing, and the file
// reaches at least to the end of the last byte the record counts as written (and not past
// the file's length).
bool KSVDownloadRecordFitsFile(const std::vector<KSVDownloadRange>& missing, uint64_t fileLength,
                               uint64_t fileSize);

// Reads one response's "Content-Range", "ETag", "Last-Modified" and "Location". A plain value:
// any thread.
class KSVDownloadHeadChecker {
public:
    static KSVDownloadHeadChecker checkWithHeadDict(const orv::HttpHeaders& headers);

    int64_t beginOffset = -1;
    int64_t endOffset = -1;
    int64_t fileLength = 0;
    int64_t curLength = 0;
    std::string eTag;
    std::string lastUpdateTime;
    std::string redirectUrl;

    // Whether bytes stored for (eTag, lastUpdate) belong to the file this response describes.
    bool checkNewestByETag(const std::string& storedETag, const std::string& storedLastUpdate) const;
};

class KSVDownloadTaskRequest;

// Told by a range request; main thread.
class KSVDownloadTaskRequestDelegate {
public:
    virtual ~KSVDownloadTaskRequestDelegate() = default;
    // A block of bytes of the range reached the file.
    virtual void taskRequestWrote(KSVDownloadTaskRequest* request) = 0;
    virtual void taskRequestFinished(KSVDownloadTaskRequest* request) = 0;
    virtual void taskRequestFailed(KSVDownloadTaskRequest* request, const std::string& message) = 0;
    // A block could not be written to the file (`message` says why); the range has stopped.
    virtual void taskRequestWriteFailed(KSVDownloadTaskRequest* request, const std::string& message) = 0;
    // The reply belongs to another version of the file than the probe's: nothing of it was
    // written.
    virtual void taskRequestFileChanged(KSVDownloadTaskRequest* request) = 0;
};

// One byte range of a task, written at its offset into the task's open file.
class KSVDownloadTaskRequest : public std::enable_shared_from_this<KSVDownloadTaskRequest> {
public:
    static constexpr uint32_t kFreshBufferSize = 307200;
    static constexpr uint32_t kResumedBufferSize = 102400;
    static constexpr uint64_t kMinPiece = 4 * 1024 * 1024;
    static constexpr uint64_t kMaxPiece = 32 * 1024 * 1024;

    // `wholeBody`: one plain request with no "Range" header, taking the body as it comes.
    KSVDownloadTaskRequest(std::string url, KSVDownloadTaskRequestDelegate* delegate, int fd,
                           uint64_t beginOffset, uint64_t length, uint32_t bufferSize,
                           bool wholeBody = false);
    ~KSVDownloadTaskRequest();

    // The validators of the file version the range belongs to (main thread, before start()):
    // each request carries one in "If-Range", and a reply with others is not taken.
    void setValidators(const std::string& eTag, const std::string& lastUpdate);
    // The speed floor of its transfers (main thread, before start()).
    void setSpeedFloor(uint64_t bytesPerSecond, double seconds);

    void start();
    void start(const std::string& url);
    // Writes the buffered bytes, then ends the transfer.
    void stop();
    // Ends the transfer and drops the buffered bytes.
    void clear();

    bool isRunning() const;
    uint64_t beginOffset() const;
    uint64_t length() const;
    uint64_t unDownloadSize() const;
    // Failed transfers of this range in the current run (bytes arriving do not undo them).
    int32_t retryCount() const;
    uint32_t bufferSize() const;
    bool wholeBody() const { return wholeBody_; }
    // Whether the last transfer failed for want of a network (no connection, or one that broke
    // or went silent), not for what the server answered or the disk refused.
    bool failedForWantOfNetwork() const { return failedForNetwork_; }
    // {beginOffset, length} read together, so that a block written meanwhile on the network
    // thread cannot make the pair describe less than what is still missing.
    KSVDownloadRange remaining() const;
    // Gives up the last `bytes` of the range (split off for another request).
    void shrinkBy(uint64_t bytes);
    // When more than `threshold` bytes are neither written nor buffered, gives up the back
    // half of them (in one step with the network thread) and answers that range; never a byte
    // that the transfer under way asked for, and nothing when less than a buffer would go.
    std::optional<KSVDownloadRange> splitBackHalf(float threshold);

    struct Sink;

private:
    void completed(uint64_t generation, const orv::HttpResponse& response);
    void reportFailure(const std::string& message, const orv::HttpResponse& response);

    std::string url_;
    std::string rangeHeader_;  // as sent by the current transfer, "" in one-request mode
    std::string ifRange_;      // likewise
    KSVDownloadTaskRequestDelegate* delegate_;
    bool wholeBody_;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<orv::HttpOperation> request_;
    uint64_t generation_ = 0;
    bool failedForNetwork_ = false;
    uint64_t floorBytesPerSecond_ = 0;
    double floorSeconds_ = 0;
};

// Whether a transfer's error is the network's: no connection, a broken or silent one.
bool KSVDownloadIsNetworkFailure(const orv::ErrorPtr& error);

class KSVDownloadTask;

// How long the transfers of a task may take.
struct KSVDownloadTimeLimits {
    // The probe in all, from its start.
    double probeSeconds = 40;
    // A range transfer fails when it moves fewer than floorBytesPerSecond a second for
    // floorSeconds (whole seconds) in a row.
    uint64_t floorBytesPerSecond = 1024;
    double floorSeconds = 30;
};

// What a compressed file may inflate to at most, when the delegate names no limit: as much as a
// guide package may unpack to by default.
inline constexpr uint64_t kKSVDownloadMaxInflatedBytes = uint64_t(1) << 30;

// Implemented by the download manager; main thread.
class KSVDownloadTaskDelegate {
public:
    virtual ~KSVDownloadTaskDelegate() = default;
    virtual void KSVDownloadTaskFinished(KSVDownloadTask* task) = 0;
    virtual void KSVDownloadTaskFailed(KSVDownloadTask* task) = 0;
    // The most bytes the task's file may inflate to, asked when a compressed download is in.
    virtual uint64_t KSVDownloadTaskMaxInflatedBytes(KSVDownloadTask*) { return kKSVDownloadMaxInflatedBytes; }
};

// What a resume record says: the validators of the file version its bytes belong to, the file's
// length and the byte ranges still missing. Empty (fileLength 0) when there is none.
struct KSVDownloadRecord {
    std::string eTag;
    std::string lastUpdate;
    uint64_t fileLength = 0;
    std::vector<KSVDownloadRange> missing;
};

// What inflating a gzip file into another came to.
enum class KSVDownloadInflation { Done, TooLarge, Failed, Cancelled };
// Inflates `from` into `to` through "<to>.inflating", stopping with nothing left behind once more
// than `maxBytes` came out (TooLarge), on a read, format or write error (Failed), or when
// `cancelled` is set (Cancelled). Any thread; blocks for as long as it takes.
KSVDownloadInflation KSVDownloadInflateFile(const std::string& from, const std::string& to, uint64_t maxBytes,
                                            const std::atomic<bool>& cancelled);

class KSVDownloadTask : public KSVDownloadTaskRequestDelegate {
public:
    static constexpr int kMaxRedirects = 5;
    // Starts from zero after the file changed on the server, in a row, before the task fails
    // (a server whose validators change with every reply would otherwise loop for ever).
    static constexpr int kMaxChangeRestarts = 3;
    // While bytes arrive the record is rewritten kRecordInterval seconds (loop time) after the
    // last one once at least kRecordStep more bytes are in the file, and kRecordQuietInterval
    // seconds after it for fewer. Each record costs a sync of the temporary file on the main
    // thread, which on a busy disk waits for every byte written since the last one (and holds
    // up the ranges' next pieces meanwhile); a record that trails costs at most those bytes
    // fetched again after a crash. A download that ends within the interval (a small file, or
    // a large one over a fast link) therefore waits for the disk not once.
    static constexpr uint64_t kRecordStep = 2 * 1024 * 1024;
    static constexpr double kRecordInterval = 2;
    static constexpr double kRecordQuietInterval = 5;

    // Reads the resume record beside the item's temporary file.
    explicit KSVDownloadTask(std::shared_ptr<KSVDownloadItem> item);
    // Takes the record as readRecord() read it (elsewhere, earlier): reads no file.
    KSVDownloadTask(std::shared_ptr<KSVDownloadItem> item, KSVDownloadRecord record);
    // The record beside a temporary file ("<tempPath>.plist"): one that does not read is set
    // aside as "<record>.damaged" (logged) and an empty record answered. Any thread.
    static std::string recordPath(const std::string& tempPath) { return tempPath + ".plist"; }
    static KSVDownloadRecord readRecord(const std::string& path);
    ~KSVDownloadTask() override;

    void setDelegate(KSVDownloadTaskDelegate* delegate) { delegate_ = delegate; }
    const std::shared_ptr<KSVDownloadItem>& item() const { return item_; }

    void start();
    void start(const std::string& url);
    // Ends the run and keeps what a later start needs to resume.
    void stop();
    // Ends the run and throws the bytes, the record and the validators away.
    void clear();

    // Why the task last failed ("" before any failure); a failed write gives the system's text.
    const std::string& failureReason() const { return failureReason_; }
    // Whether the task last failed for want of a network (its probe or its ranges could not
    // reach the server), so that it may start again once there is one.
    bool failedForWantOfNetwork() const { return failedForNetwork_; }

    // Syncs the temporary file (when the record claims bytes no sync covered yet) and writes
    // the record of what it durably holds: both on the queue of syncs (orv::afterFileSyncs),
    // in the order of the records, never on the main thread.
    void saveConfigToFile();
    // Waits until the records handed to that queue so far are written. For tests.
    static void waitForRecords();
    // Records take at least this many bytes, so that on a full disk the next one fits in place.
    static constexpr size_t kRecordReserve = 4096;
    // Replaces the record at `path` within its present size (nothing is added to the disk);
    // an error when there is none or it is smaller than `text`.
    [[nodiscard]] static orv::ErrorPtr overwriteInPlace(const std::string& path, std::string text);
    // `text` grown to `size` bytes with blank space that readers skip.
    static std::string paddedRecord(std::string text, size_t size);
    // Reads the record again (readRecord on the configFile()).
    void loadConfigFromFile();
    void removeConfig();
    static uint64_t fileSizeAtPath(const std::string& path);

    uint64_t totalLength() const { return fileLength_; }
    uint64_t downloadLength() const;
    const std::string& configFile() const { return configFile_; }
    // Ranges of the current run (running or waiting to run again).
    size_t requestCount() const { return requests_.size(); }
    const std::vector<KSVDownloadRange>& undownloadingRanges() const { return undownloadingRanges_; }
    bool isIdle() const { return !headRequest_ && requests_.empty() && !inflation_; }

    // For the transfers started from now on.
    void setTimeLimits(const KSVDownloadTimeLimits& limits) { timeLimits_ = limits; }
    const KSVDownloadTimeLimits& timeLimits() const { return timeLimits_; }

    // KSVDownloadTaskRequestDelegate
    void taskRequestWrote(KSVDownloadTaskRequest* request) override;
    void taskRequestFinished(KSVDownloadTaskRequest* request) override;
    void taskRequestFailed(KSVDownloadTaskRequest* request, const std::string& message) override;
    void taskRequestFileChanged(KSVDownloadTaskRequest* request) override;
    void taskRequestWriteFailed(KSVDownloadTaskRequest* request, const std::string& message) override;

private:
    std::shared_ptr<KSVDownloadTaskRequest> makeRequest(uint64_t begin, uint64_t length,
                                                        uint32_t bufferSize, bool wholeBody = false);
    void probeHeaders(uint64_t generation, const orv::HttpResponse& head);
    // The probe's answer is 206 "bytes F-F/N" for the byte F it asked, N known: ranges can be used.
    bool probeRangeHonoured(const orv::HttpResponse& head) const;
    void probeCompleted(uint64_t generation, const orv::HttpResponse& response);
    // The probe's reply: plans the ranges (or the one plain request) and starts them. `byte`:
    // the probe's byte (at probeFirst_) when it came whole.
    void useProbe(const orv::HttpResponse& head, std::optional<char> byte);
    // Tells the delegate; a non-empty `reason` replaces the last one (with `forNetwork`).
    void failTask(const std::string& reason, bool forNetwork = false);
    void complete();
    // Puts the temporary file in place (moved, or inflated on a worker), then tells the delegate.
    void putInPlace();
    void inflated(KSVDownloadInflation result, uint64_t limit);
    // Drops an inflation under way (its worker stops and removes what it wrote).
    void cancelInflation();
    // Starts ranges that stopped with bytes still missing; false when none runs afterwards.
    bool reviveIdleRequests();
    // Writes the record now, or once the interval is over, when enough bytes were written.
    void recordProgress();
    void cancelRecordTimer();
    // On the queue of syncs: syncs the partial file (when a descriptor of it is given, then
    // closed), then writes the record; a failed sync leaves the record as it was.
    static void writeRecord(int partial, std::atomic<bool>& syncFailed, const std::string& path,
                            const std::string& text);
    void closeFile();
    bool openFile();
    void useRecord(KSVDownloadRecord record);
    std::vector<KSVDownloadRange> missingRanges() const;

    std::shared_ptr<KSVDownloadItem> item_;
    KSVDownloadTaskDelegate* delegate_ = nullptr;
    std::shared_ptr<orv::HttpOperation> headRequest_;
    uint64_t probeGeneration_ = 0;
    std::string probeUrl_;
    uint64_t probeFirst_ = 0;  // the byte the probe asks for
    // The probe's reply, when it honoured the range, waiting for its one byte.
    std::optional<orv::HttpResponse> probeHead_;
    // The probe's body as it arrives (network thread): its one byte.
    struct ProbeBody {
        std::mutex mutex;
        std::string bytes;
    };
    std::shared_ptr<ProbeBody> probeBody_;
    bool compressed_ = false;
    std::vector<std::shared_ptr<KSVDownloadTaskRequest>> requests_;
    // The inflation under way on a worker; set when this task no longer wants it.
    std::shared_ptr<std::atomic<bool>> inflation_;
    KSVDownloadTimeLimits timeLimits_;
    int32_t maxThreadNumber_ = 3;
    std::string lastUpdateString_;
    std::string eTag_;
    uint64_t fileLength_ = 0;
    std::string configFile_;
    int fd_ = -1;
    uint32_t retryCount_ = 0;
    int changeRestarts_ = 0;
    std::string failureReason_;
    bool failedForNetwork_ = false;
    bool probeFailedForNetwork_ = false;  // of the probe failure being reported
    std::vector<KSVDownloadRange> undownloadingRanges_;
    // Bytes still missing when the record was last written (or the run began).
    uint64_t missingAtRecord_ = UINT64_MAX;
    double recordedAt_ = 0;
    uint64_t recordTimer_ = 0;
    double recordDue_ = 0;
    // Bytes still missing when the temporary file was last synced, or by the record read at
    // launch (whose writer synced them); UINT64_MAX when unknown.
    uint64_t durableMissing_ = UINT64_MAX;
    // Set on the queue of syncs when a record's sync failed.
    std::shared_ptr<std::atomic<bool>> recordSyncFailed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace orv::guides
