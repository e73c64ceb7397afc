#include "guides/download/KSVDownloadTask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpOperation.h"

namespace orv::guides {

namespace {

constexpr const char* kTaskTag = "download";
constexpr float kSplitThreshold = 1228800.0f;  // four times the fresh buffer

bool readNumber(const std::string& text, size_t& pos, int64_t& out) {
    size_t start = pos;
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    out = value;
    return true;
}

void skipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
}

bool skipText(const std::string& text, size_t& pos, std::string_view word) {
    skipBlanks(text, pos);
    if (text.compare(pos, word.size(), word) != 0) return false;
    pos += word.size();
    skipBlanks(text, pos);
    return true;
}

std::string rangeHeader(uint64_t first, uint64_t last) {
    char text[64];
    std::snprintf(text, sizeof text, "bytes=%" PRIu64 "-%" PRIu64, first, last);
    return text;
}

uint64_t bytesInRanges(const std::vector<KSVDownloadRange>& ranges) {
    uint64_t total = 0;
    for (const auto& r : ranges) total += r.length;
    return total;
}

bool writeAll(int fd, const char* data, size_t size, uint64_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Header fields as one JSON object for the usage events. Credentials never leave the device:
// the values of "Cookie", "Set-Cookie" and "Authorization" are emptied (the keys stay, so a
// reader still sees that they were sent). Repeated fields are joined by ", ".
std::string headersJson(const orv::HttpHeaders& headers) {
    orv::Json out = orv::Json::object();
    for (const auto& [name, value] : headers) {
        bool secret = orv::caseInsensitiveEquals(name, "Cookie") ||
                      orv::caseInsensitiveEquals(name, "Set-Cookie") ||
                      orv::caseInsensitiveEquals(name, "Authorization");
        std::string shown = secret ? std::string() : value;
        if (out.contains(name)) {
            if (!secret) out[name] = out[name].get<std::string>() + ", " + shown;
        } else {
            out[name] = shown;
        }
    }
    return out.dump();
}

// Opens a file of the download for writing, made when missing: never through a link, and only
// a regular file (a FIFO or a device in its place is refused too). -1 with errno otherwise.
int openPlainFile(const std::string& path, int flags) { return orv::openRegularFileNoFollow(path, flags, 0644); }

}  // namespace

// ---- inflation ----------------------------------------------------------------------------

KSVDownloadInflation KSVDownloadInflateFile(const std::string& from, const std::string& to, uint64_t maxBytes,
                                            const std::atomic<bool>& cancelled) {
    gzFile in = gzopen(from.c_str(), "rb");
    if (!in) return KSVDownloadInflation::Failed;
    const std::string partial = to + ".inflating";
    int fd = openPlainFile(partial, O_WRONLY | O_TRUNC);
    if (fd < 0) {
        gzclose(in);
        return KSVDownloadInflation::Failed;
    }
    std::vector<char> buffer(256 * 1024);
    uint64_t written = 0;
    auto result = KSVDownloadInflation::Done;
    for (;;) {
        if (cancelled.load()) {
            result = KSVDownloadInflation::Cancelled;
            break;
        }
        int n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = KSVDownloadInflation::Failed;
            break;
        }
        if (n == 0) break;
        if (static_cast<uint64_t>(n) > maxBytes - written) {
            result = KSVDownloadInflation::TooLarge;
            break;
        }
        if (!writeAll(fd, buffer.data(), static_cast<size_t>(n), written)) {
            result = KSVDownloadInflation::Failed;
            break;
        }
        written += static_cast<uint64_t>(n);
    }
    if (gzclose(in) != Z_OK && result == KSVDownloadInflation::Done) result = KSVDownloadInflation::Failed;
    struct stat mine {};
    bool known = ::fstat(fd, &mine) == 0;
    if (::close(fd) != 0 && result == KSVDownloadInflation::Done) result = KSVDownloadInflation::Failed;
    if (result == KSVDownloadInflation::Done && !cancelled.load()) {
        if (!orv::moveItem(partial, to)) return result;
        result = KSVDownloadInflation::Failed;
    } else if (result == KSVDownloadInflation::Done) {
        result = KSVDownloadInflation::Cancelled;
    }
    // Only the file this call wrote: another inflation may have begun at the same place since.
    struct stat there {};
    if (known && ::lstat(partial.c_str(), &there) == 0 && there.st_dev == mine.st_dev && there.st_ino == mine.st_ino)
        orv::removeOwnFileOrLog(partial, kTaskTag);
    return result;
}

// ---- ranges -------------------------------------------------------------------------------

std::vector<KSVDownloadRange> KSVDownloadMergeRanges(std::vector<KSVDownloadRange> ranges) {
    std::erase_if(ranges, [](const KSVDownloadRange& r) { return r.length == 0; });
    std::sort(ranges.begin(), ranges.end(),
              [](const auto& a, const auto& b) { return a.begin < b.begin; });
    std::vector<KSVDownloadRange> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.begin <= merged.back().begin + merged.back().length) {
            auto& last = merged.back();
            uint64_t end = std::max(last.begin + last.length, r.begin + r.length);
            last.length = end - last.begin;
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

bool KSVDownloadRecordFitsFile(const std::vector<KSVDownloadRange>& missing, uint64_t fileLength,
                               uint64_t fileSize) {
    if (fileLength == 0 || fileSize > fileLength) return false;
    for (const auto& r : missing)
        if (r.begin > fileLength || r.length > fileLength - r.begin) return false;
    auto merged = KSVDownloadMergeRanges(missing);
    if (merged.empty()) return false;
    // Merged ranges neither overlap nor touch, so the byte before the last one was written.
    const auto& last = merged.back();
    uint64_t writtenEnd = last.begin + last.length == fileLength ? last.begin : fileLength;
    return fileSize >= writtenEnd;
}

uint64_t KSVDownloadPieceLength(uint64_t remaining) {
    constexpr uint64_t kMin = KSVDownloadTaskRequest::kMinPiece;
    constexpr uint64_t kMax = KSVDownloadTaskRequest::kMaxPiece;
    uint64_t half = remaining / 2 + remaining % 2;
    return std::min(remaining, std::clamp(half, kMin, kMax));
}

// ---- head checker --------------------------------------------------------------------------

KSVDownloadHeadChecker KSVDownloadHeadChecker::checkWithHeadDict(const orv::HttpHeaders& headers) {
    KSVDownloadHeadChecker c;
    std::string range = headers.value("Content-Range");
    size_t pos = 0;
    int64_t n = 0;
    if (skipText(range, pos, "bytes") && readNumber(range, pos, n)) {
        c.beginOffset = n;
        if (skipText(range, pos, "-") && readNumber(range, pos, n)) {
            c.endOffset = n;
            if (skipText(range, pos, "/") && readNumber(range, pos, n)) c.fileLength = n;
        }
    }
    if (c.beginOffset >= 0 && c.endOffset >= 0) c.curLength = c.endOffset + 1 - c.beginOffset;
    c.eTag = headers.value("ETag");
    c.lastUpdateTime = headers.value("Last-Modified");
    c.redirectUrl = headers.value("Location");
    return c;
}

bool KSVDownloadHeadChecker::checkNewestByETag(const std::string& E, const std::string& L) const {
    const std::string& e = eTag;
    const std::string& l = lastUpdateTime;
    if (e.empty() != E.empty()) return false;
    if (l.empty() != L.empty()) return false;
    if (!e.empty() && e != E) return false;
    if (l.empty() || L.empty()) return true;
    return l == L;
}

bool KSVDownloadIsNetworkFailure(const orv::ErrorPtr& error) {
    return error && error->domain == orv::kHttpClientErrorDomain &&
           (error->code == static_cast<int64_t>(orv::HttpErrorCode::ConnectionFailure) ||
            error->code == static_cast<int64_t>(orv::HttpErrorCode::TimedOut));
}

// ---- range request -------------------------------------------------------------------------

// What the network thread and the main thread share about one range.
struct KSVDownloadTaskRequest::Sink {
    std::mutex mutex;
    int fd = -1;
    uint64_t begin = 0;
    uint64_t length = 0;  // bytes not yet written; unused for a whole body
    uint32_t bufferSize = KSVDownloadTaskRequest::kResumedBufferSize;
    bool whole = false;
    std::string data;
    int32_t failures = 0;
    // The version of the file the bytes belong to (the probe's).
    std::string eTag;
    std::string lastUpdate;
    // Per transfer:
    uint64_t pieceEnd = 0;  // the file offset after the last byte this transfer asked for
    bool checked = false;
    bool exact = false;     // the reply ends where the piece does
    bool complete = false;  // every byte of the piece is here
    bool changed = false;  // the reply is of another version of the file
    bool writeFailed = false;  // the disk refused a block
    std::string failure;
    orv::HttpHeaders head;  // of the reply that was checked
    std::function<void()> wrote;  // posts to the main thread

    // Caller holds the mutex.
    bool flush() {
        if (data.empty()) return true;
        if (!writeAll(fd, data.data(), data.size(), begin)) {
            // The disk's failure, not the server's: asking again would only fail the same way,
            // as fast as the server can send.
            failure = std::string("write failed: ") + std::strerror(errno);
            writeFailed = true;
            return false;
        }
        begin += data.size();
        length = (whole || length <= data.size()) ? 0 : length - data.size();
        data.clear();
        if (wrote) wrote();
        return true;
    }

    // A reply is taken only when it is exactly the range that was asked for; anything
    // else (an error page, the whole file, another range) must not reach the file.
    bool accept(const orv::HttpResponse& head) {
        auto c = KSVDownloadHeadChecker::checkWithHeadDict(head.headers);
        if (whole) {
            if (head.status == 200) return true;
            if (head.status == 206 && c.beginOffset == 0) return true;
        } else if ((head.status == 200 || head.status == 206) &&
                   !c.checkNewestByETag(eTag, lastUpdate)) {
            // Bytes of two versions must never meet in one file. A server that honours
            // "If-Range" answers 200 with the whole new file; one that ignores it, 206 with
            // the new validators.
            changed = true;
            failure = "the file changed on the server";
            return false;
        } else if (head.status == 206) {
            auto piece = static_cast<int64_t>(pieceEnd - begin);
            if (c.beginOffset == static_cast<int64_t>(begin) && c.curLength >= piece) {
                exact = c.curLength == piece;
                return true;
            }
        }
        char text[128];
        std::snprintf(text, sizeof text, "预期开始:%lld 长度:%lld ", static_cast<long long>(begin),
                      static_cast<long long>(length));
        failure = text;
        return false;
    }

    bool take(const orv::HttpResponse& head, std::string_view chunk) {
        std::lock_guard lock(mutex);
        if (!checked) {
            checked = true;
            this->head = head.headers;
            if (!accept(head)) return false;
        }
        if (!failure.empty() || complete) return false;
        if (whole) {
            data.append(chunk);
            if (data.size() > bufferSize) return flush();
            return true;
        }
        uint64_t want = std::min(length, pieceEnd - begin);
        uint64_t room = want > data.size() ? want - data.size() : 0;
        data.append(chunk.substr(0, static_cast<size_t>(std::min<uint64_t>(room, chunk.size()))));
        if (data.size() >= want) {
            // The piece is here. A reply that ends with it leaves its connection open for the
            // next piece; one that would send more is closed at once.
            if (!flush()) return false;
            complete = true;
            return exact;
        }
        if (data.size() > bufferSize) return flush();
        return true;
    }
};

KSVDownloadTaskRequest::KSVDownloadTaskRequest(std::string url,
                                               KSVDownloadTaskRequestDelegate* delegate, int fd,
                                               uint64_t beginOffset, uint64_t length,
                                               uint32_t bufferSize, bool wholeBody)
    : url_(std::move(url)), delegate_(delegate), wholeBody_(wholeBody),
      sink_(std::make_shared<Sink>()) {
    sink_->fd = fd;
    sink_->begin = beginOffset;
    sink_->length = length;
    sink_->bufferSize = bufferSize;
    sink_->whole = wholeBody;
}

KSVDownloadTaskRequest::~KSVDownloadTaskRequest() { clear(); }

void KSVDownloadTaskRequest::setValidators(const std::string& eTag, const std::string& lastUpdate) {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    sink_->eTag = eTag;
    sink_->lastUpdate = lastUpdate;
}

void KSVDownloadTaskRequest::setSpeedFloor(uint64_t bytesPerSecond, double seconds) {
    ORV_DCHECK_MAIN_THREAD();
    floorBytesPerSecond_ = bytesPerSecond;
    floorSeconds_ = seconds;
}

void KSVDownloadTaskRequest::start() {
    ORV_DCHECK_MAIN_THREAD();
    start(url_);
}

void KSVDownloadTaskRequest::start(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    if (request_) request_->cancel(false);
    request_.reset();
    uint64_t generation = ++generation_;
    {
        std::lock_guard lock(sink_->mutex);
        sink_->data.clear();
        sink_->checked = false;
        sink_->exact = false;
        sink_->complete = false;
        sink_->changed = false;
        sink_->writeFailed = false;
        sink_->failure.clear();
        sink_->head.clear();
        std::weak_ptr<KSVDownloadTaskRequest> weak = weak_from_this();
        sink_->wrote = [weak, generation] {
            orv::dispatchMain([weak, generation] {
                auto self = weak.lock();
                if (self && self->generation_ == generation && self->delegate_)
                    self->delegate_->taskRequestWrote(self.get());
            });
        };
    }
    orv::HttpRequest r;
    r.url = url;
    r.acceptCompressed = false;
    r.followRedirects = true;
    r.maxRedirects = KSVDownloadTask::kMaxRedirects;
    r.bufferBody = false;
    // A server that trickles fails the transfer like one that is silent, not never.
    r.lowSpeedBytesPerSecond = floorBytesPerSecond_;
    r.lowSpeedSeconds = floorSeconds_;
    rangeHeader_.clear();
    if (!wholeBody_) {
        std::lock_guard lock(sink_->mutex);
        sink_->pieceEnd = sink_->begin + KSVDownloadPieceLength(sink_->length);
        rangeHeader_ = rangeHeader(sink_->begin, sink_->pieceEnd - 1);
        r.headers.set("Range", rangeHeader_);
        // A weak entity tag may not stand in "If-Range"; the date then does.
        bool weak = sink_->eTag.rfind("W/", 0) == 0;
        ifRange_ = !sink_->eTag.empty() && !weak ? sink_->eTag : sink_->lastUpdate;
        if (!ifRange_.empty()) r.headers.set("If-Range", ifRange_);
    }
    auto sink = sink_;
    r.onData = [sink](const orv::HttpResponse& head, std::string_view chunk) {
        return sink->take(head, chunk);
    };
    std::weak_ptr<KSVDownloadTaskRequest> weak = weak_from_this();
    request_ = orv::HttpClient::shared().send(std::move(r), [weak, generation](const orv::HttpResponse& response) {
        if (auto self = weak.lock()) self->completed(generation, response);
    });
}

void KSVDownloadTaskRequest::completed(uint64_t generation, const orv::HttpResponse& response) {
    if (generation != generation_ || !request_) return;
    std::string failure;
    bool finished = false;
    bool endedEarly = false;
    bool nextPiece = false;
    bool changed = false;
    bool writeFailed = false;
    failedForNetwork_ = false;
    {
        std::lock_guard lock(sink_->mutex);
        if (!sink_->failure.empty()) {
            failure = sink_->failure;
        } else if (sink_->complete) {
            finished = sink_->length == 0;
            nextPiece = !finished;
        } else if (response.error) {
            // What did arrive is sound: keep it so the range resumes from its first missing byte.
            failure = sink_->flush() ? response.error->description() : sink_->failure;
            failedForNetwork_ = sink_->failure.empty() && KSVDownloadIsNetworkFailure(response.error);
        } else if (!sink_->checked && !sink_->accept(response)) {
            failure = sink_->failure;  // an empty reply of the wrong kind
        } else if (!sink_->flush()) {
            failure = sink_->failure;
        } else if (sink_->whole || sink_->length == 0) {
            finished = true;
        } else {
            endedEarly = true;
        }
        changed = sink_->changed;
        writeFailed = sink_->writeFailed;
        // Counted whatever arrived before: a server that sends a little and then fails would
        // otherwise be asked again for ever.
        if (!changed && !writeFailed && !finished && !nextPiece) ++sink_->failures;
    }
    request_.reset();
    if (changed) {
        orv::logWarning(kTaskTag, "the file changed on the server: " + url_);
        if (delegate_) delegate_->taskRequestFileChanged(this);
    } else if (writeFailed) {
        reportFailure(failure, response);
        if (delegate_) delegate_->taskRequestWriteFailed(this, failure);
    } else if (finished) {
        if (delegate_) delegate_->taskRequestFinished(this);
    } else if (nextPiece) {
        start();
    } else if (endedEarly && retryCount() < 3) {
        start();  // the server ended early: ask again from the first unwritten byte
    } else {
        if (endedEarly) failure = "ended early";
        orv::logWarning(kTaskTag, "range failed: " + failure);
        reportFailure(failure, response);
        if (delegate_) delegate_->taskRequestFailed(this, failure);
    }
}

void KSVDownloadTaskRequest::reportFailure(const std::string& message,
                                           const orv::HttpResponse& response) {
    orv::HttpHeaders sent;
    if (!rangeHeader_.empty()) sent.set("Range", rangeHeader_);
    if (!rangeHeader_.empty() && !ifRange_.empty()) sent.set("If-Range", ifRange_);
    orv::HttpHeaders received = response.headers;
    if (received.empty()) {
        std::lock_guard lock(sink_->mutex);
        received = sink_->head;
    }
    VXRClickHelper::eventDownloadTaskRequestError(
        message, response.effectiveUrl.empty() ? url_ : response.effectiveUrl, headersJson(sent),
        headersJson(received));
}

void KSVDownloadTaskRequest::stop() {
    ORV_DCHECK_MAIN_THREAD();
    if (request_) request_->cancel(false);
    request_.reset();
    ++generation_;
    std::lock_guard lock(sink_->mutex);
    sink_->wrote = nullptr;
    sink_->flush();
}

void KSVDownloadTaskRequest::clear() {
    ORV_DCHECK_MAIN_THREAD();
    if (request_) request_->cancel(false);
    request_.reset();
    ++generation_;
    std::lock_guard lock(sink_->mutex);
    sink_->wrote = nullptr;
    sink_->data.clear();
}

bool KSVDownloadTaskRequest::isRunning() const {
    ORV_DCHECK_MAIN_THREAD();
    return request_ != nullptr;
}

uint64_t KSVDownloadTaskRequest::beginOffset() const {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    return sink_->begin;
}

uint64_t KSVDownloadTaskRequest::length() const {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    return sink_->length;
}

uint64_t KSVDownloadTaskRequest::unDownloadSize() const {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    return sink_->length >= sink_->data.size() ? sink_->length - sink_->data.size() : 0;
}

int32_t KSVDownloadTaskRequest::retryCount() const {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    return sink_->failures;
}

uint32_t KSVDownloadTaskRequest::bufferSize() const {
    ORV_DCHECK_MAIN_THREAD();
    return sink_->bufferSize;
}

KSVDownloadRange KSVDownloadTaskRequest::remaining() const {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    return {sink_->begin, sink_->length};
}

void KSVDownloadTaskRequest::shrinkBy(uint64_t bytes) {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    sink_->length -= std::min(bytes, sink_->length);
}

std::optional<KSVDownloadRange> KSVDownloadTaskRequest::splitBackHalf(float threshold) {
    ORV_DCHECK_MAIN_THREAD();
    std::lock_guard lock(sink_->mutex);
    if (sink_->whole || sink_->length <= sink_->data.size()) return std::nullopt;
    float left = static_cast<float>(sink_->length - sink_->data.size());
    if (left <= threshold) return std::nullopt;
    // Never more than what is neither written nor buffered, whatever the float rounded to.
    auto half = std::min(static_cast<uint64_t>(left * 0.5f), sink_->length - sink_->data.size());
    // Nor any byte the transfer under way asked for: the server sends it all the same, and a
    // connection closed before it would throw away what is on its way.
    uint64_t end = sink_->begin + sink_->length;
    uint64_t asked = request_ ? std::max(sink_->pieceEnd, sink_->begin) : sink_->begin;
    half = std::min(half, end > asked ? end - asked : 0);
    if (half < kFreshBufferSize) return std::nullopt;
    sink_->length -= half;
    return KSVDownloadRange{end - half, half};
}

// ---- task ----------------------------------------------------------------------------------

KSVDownloadTask::KSVDownloadTask(std::shared_ptr<KSVDownloadItem> item)
    : item_(std::move(item)), configFile_(recordPath(item_->tempPath)) {
    loadConfigFromFile();
}

KSVDownloadTask::KSVDownloadTask(std::shared_ptr<KSVDownloadItem> item, KSVDownloadRecord record)
    : item_(std::move(item)), configFile_(recordPath(item_->tempPath)) {
    useRecord(std::move(record));
}

KSVDownloadTask::~KSVDownloadTask() {
    cancelInflation();
    cancelRecordTimer();
    for (auto& r : requests_) r->clear();
    requests_.clear();
    if (headRequest_) headRequest_->cancel(false);
    closeFile();
}

void KSVDownloadTask::start() {
    ORV_DCHECK_MAIN_THREAD();
    start(item_->url);
}

void KSVDownloadTask::start(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    if (headRequest_ || !requests_.empty() || inflation_) return;
    failureReason_.clear();
    failedForNetwork_ = false;
    uint64_t generation = ++probeGeneration_;
    probeUrl_ = url;
    orv::HttpRequest r;
    r.url = url;
    r.acceptCompressed = false;
    r.followRedirects = true;
    r.maxRedirects = kMaxRedirects;
    r.timeoutSeconds = timeLimits_.probeSeconds;
    r.totalTimeoutSeconds = timeLimits_.probeSeconds;
    r.bufferBody = false;
    // The first byte still needed: the first missing one of a record that fits its file, else
    // the file's first (the download starts over).
    const auto missing = KSVDownloadMergeRanges(undownloadingRanges_);
    const bool resumable = fileLength_ != 0 && !missing.empty() && orv::fileExists(item_->tempPath) &&
                           KSVDownloadRecordFitsFile(undownloadingRanges_, fileLength_, fileSizeAtPath(item_->tempPath));
    probeFirst_ = resumable ? missing.front().begin : 0;
    probeHead_.reset();
    probeBody_ = std::make_shared<ProbeBody>();
    r.headers.set("Range", rangeHeader(probeFirst_, probeFirst_));
    r.onResponseHeaders = [this, generation](const orv::HttpResponse& head) {
        probeHeaders(generation, head);
    };
    // Only the one byte asked for is taken (it joins the file); any other body (a server
    // ignoring ranges would send the whole file) is stopped at once.
    r.onData = [body = probeBody_](const orv::HttpResponse& head, std::string_view chunk) {
        if (head.status != 206) return false;
        std::lock_guard lock(body->mutex);
        body->bytes.append(chunk);
        return body->bytes.size() <= 1;
    };
    headRequest_ = orv::HttpClient::shared().send(std::move(r), [this, generation](const orv::HttpResponse& response) {
        probeCompleted(generation, response);
    });
}

void KSVDownloadTask::probeCompleted(uint64_t generation, const orv::HttpResponse& response) {
    if (generation != probeGeneration_ || !headRequest_) return;
    // A reply whose headers were not handed over on their own is judged here.
    if (!probeHead_ && response.status != 0) probeHeaders(generation, response);
    if (generation != probeGeneration_) return;
    if (probeHead_) {
        // The range was honoured: its byte, when it came whole, is the file's.
        ++probeGeneration_;
        const orv::HttpResponse head = std::move(*probeHead_);
        probeHead_.reset();
        std::optional<char> byte;
        {
            std::lock_guard lock(probeBody_->mutex);
            if (!response.error && probeBody_->bytes.size() == 1) byte = probeBody_->bytes[0];
        }
        useProbe(head, byte);
        return;
    }
    // No usable headers arrived: the connection failed.
    if (retryCount_ > 2) {
        std::string error = response.error ? response.error->description() : std::string("no reply");
        orv::logWarning(kTaskTag, "probe failed: " + error);
        orv::HttpHeaders sent;
        sent.set("Range", rangeHeader(probeFirst_, probeFirst_));
        VXRClickHelper::eventDownloadTaskError(
            error, "itemurl:" + item_->url + " requesturl:" + probeUrl_, headersJson(sent),
            headersJson(response.headers));
        headRequest_.reset();
        probeFailedForNetwork_ = KSVDownloadIsNetworkFailure(response.error);
        taskRequestFailed(nullptr, "probe failed: " + error);
        return;
    }
    ++retryCount_;
    stop();
    start();
}

bool KSVDownloadTask::probeRangeHonoured(const orv::HttpResponse& head) const {
    auto checker = KSVDownloadHeadChecker::checkWithHeadDict(head.headers);
    const auto first = static_cast<int64_t>(probeFirst_);
    return head.status == 206 && checker.fileLength > 0 && checker.beginOffset == first && checker.endOffset == first;
}

void KSVDownloadTask::probeHeaders(uint64_t generation, const orv::HttpResponse& head) {
    if (generation != probeGeneration_ || !headRequest_ || probeHead_) return;
    if (probeRangeHonoured(head)) {
        // Ranges: the byte is on its way (it came with the headers, as a rule); the plan waits
        // for it at the probe's end, so that it is not asked for again.
        probeHead_ = head;
        return;
    }
    headRequest_->cancel(false);
    ++probeGeneration_;  // the probe is done; its completion is not awaited
    useProbe(head, std::nullopt);
}

void KSVDownloadTask::useProbe(const orv::HttpResponse& head, std::optional<char> byte) {
    auto checker = KSVDownloadHeadChecker::checkWithHeadDict(head.headers);

    // 206 "bytes F-F/N" (F the byte asked for): ranges; 200, a 206 without a total, or 416 (a
    // file too short for the probe's byte): one plain request; any other status is no file at
    // all and must not be saved as one.
    bool useRanges = probeRangeHonoured(head);
    if (!useRanges && head.status != 200 && head.status != 206 && head.status != 416) {
        orv::logWarning(kTaskTag, "probe answered " + std::to_string(head.status));
        headRequest_.reset();
        taskRequestFailed(nullptr, "status " + std::to_string(head.status));
        return;
    }
    if (!useRanges) {
        maxThreadNumber_ = 1;
        orv::logInfo(kTaskTag, "max thread = 1");
    }
    compressed_ = !head.headers.value("Content-Encoding").empty() &&
                  head.headers.value("Content-Encoding") != "identity";

    // Only a regular file takes the bytes. A folder where the partial file goes would fail every
    // start, for good, and a link would have them written wherever it points (outside the home,
    // for one): either is damage, set aside like a store's, and the download starts over.
    if (const std::string odd = orv::otherThanARegularFile(item_->tempPath, false); !odd.empty()) {
        closeFile();
        // One that cannot be set aside is logged, and the start then fails with the file's error.
        (void)orv::setDamagedStoreAside(item_->tempPath, odd, "the download starts over");
        undownloadingRanges_.clear();
    }
    // Stored bytes count only for the same file: same validators and the same length.
    bool valid = checker.checkNewestByETag(eTag_, lastUpdateString_) &&
                 fileLength_ == static_cast<uint64_t>(checker.fileLength);
    // The ranges in memory come from the record read at launch or from this process's last
    // run (kept also when its record could not be written, a full disk): either way they say
    // what the file holds, checked against its size.
    bool reuse = useRanges && valid && orv::fileExists(item_->tempPath) &&
                 KSVDownloadRecordFitsFile(undownloadingRanges_, fileLength_,
                                           fileSizeAtPath(item_->tempPath));
    if (!reuse && useRanges && valid && !undownloadingRanges_.empty())
        orv::logWarning(kTaskTag, "the partial file does not hold what its record says; starting over: " +
                                  item_->tempPath);
    if (!reuse) {
        closeFile();
        orv::removeOwnFileOrLog(item_->tempPath, kTaskTag);
        removeConfig();
        undownloadingRanges_.clear();
    }
    eTag_ = checker.eTag;
    lastUpdateString_ = checker.lastUpdateTime;
    fileLength_ = useRanges ? static_cast<uint64_t>(checker.fileLength) : 0;
    if (!reuse) durableMissing_ = fileLength_;  // an empty file: no byte to sync
    if (!openFile()) {
        std::string reason = std::string("cannot open the temporary file: ") + std::strerror(errno);
        orv::logWarning(kTaskTag, reason + " (" + item_->tempPath + ")");
        headRequest_.reset();
        taskRequestFailed(nullptr, reason);
        return;
    }
    requests_.clear();
    // The probe's byte is the file's: written at its place, it is asked for no more. It is the
    // first byte of a fresh download, or the first of the record's first missing range.
    uint64_t fresh = 0;  // where the ranges of a fresh download begin
    if (useRanges && byte) {
        auto pending = KSVDownloadMergeRanges(undownloadingRanges_);
        const bool fitsFresh = !reuse && probeFirst_ == 0;
        const bool fitsRecord = reuse && !pending.empty() && pending.front().begin == probeFirst_;
        if ((fitsFresh || fitsRecord) && writeAll(fd_, &*byte, 1, probeFirst_)) {
            if (fitsFresh) {
                fresh = 1;
            } else {
                pending.front().begin += 1;
                pending.front().length -= 1;
                undownloadingRanges_ = KSVDownloadMergeRanges(std::move(pending));
                if (undownloadingRanges_.empty()) fresh = fileLength_;  // that byte was the last
            }
        }
    }
    if (!useRanges) {
        requests_.push_back(makeRequest(0, 0, KSVDownloadTaskRequest::kFreshBufferSize, true));
    } else if (!undownloadingRanges_.empty()) {
        for (const auto& range : KSVDownloadMergeRanges(undownloadingRanges_))
            requests_.push_back(
                makeRequest(range.begin, range.length, KSVDownloadTaskRequest::kResumedBufferSize));
        undownloadingRanges_.clear();
    } else if (fresh < fileLength_) {
        // Never more ranges than bytes: a range of none would ask for "bytes=0-(2^64-1)".
        const uint64_t left = fileLength_ - fresh;
        int64_t count = std::min<int64_t>(maxThreadNumber_, static_cast<int64_t>(left));
        int64_t chunk = static_cast<int64_t>(left) / count;
        uint64_t given = fresh;
        for (int64_t i = 0; i < count; ++i) {
            uint64_t length = i + 1 == count ? fileLength_ - given : static_cast<uint64_t>(chunk);
            requests_.push_back(makeRequest(given, length, KSVDownloadTaskRequest::kFreshBufferSize));
            given += length;
        }
    }
    if (requests_.empty()) {
        // The probe's byte was all that was missing (a file of one byte, or one byte left).
        complete();
        return;
    }
    // A record before the first block: there is one to overwrite in place should the blocks
    // fill the disk before the next.
    saveConfigToFile();
    auto started = requests_;
    for (auto& r : started) r->start();
}

std::shared_ptr<KSVDownloadTaskRequest> KSVDownloadTask::makeRequest(uint64_t begin, uint64_t length,
                                                                      uint32_t bufferSize,
                                                                      bool wholeBody) {
    auto r = std::make_shared<KSVDownloadTaskRequest>(item_->url, this, fd_, begin, length,
                                                      bufferSize, wholeBody);
    r->setValidators(eTag_, lastUpdateString_);
    r->setSpeedFloor(timeLimits_.floorBytesPerSecond, timeLimits_.floorSeconds);
    return r;
}

bool KSVDownloadTask::openFile() {
    if (fd_ >= 0) return true;
    fd_ = openPlainFile(item_->tempPath, O_RDWR);
    return fd_ >= 0;
}

void KSVDownloadTask::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void KSVDownloadTask::recordProgress() {
    uint64_t missing = bytesInRanges(missingRanges());
    bool recorded = missingAtRecord_ != UINT64_MAX;
    if (recorded && missing >= missingAtRecord_) return;  // nothing new since the last record
    bool stepped = !recorded || missingAtRecord_ - missing >= kRecordStep;
    double due = recordedAt_ + (stepped ? kRecordInterval : kRecordQuietInterval);
    double now = orv::RunLoop::main().now();
    if (now >= due) {
        cancelRecordTimer();
        saveConfigToFile();
        return;
    }
    if (recordTimer_ && recordDue_ <= due) return;  // a record is due sooner
    cancelRecordTimer();
    // Also when no further block comes (a stalled server): the bytes are recorded all the same.
    recordDue_ = due;
    recordTimer_ = orv::RunLoop::main().postDelayed(due - now, [this] {
        recordTimer_ = 0;
        if (!requests_.empty()) saveConfigToFile();
    }, this);
}

void KSVDownloadTask::cancelRecordTimer() {
    if (recordTimer_) orv::RunLoop::main().cancel(recordTimer_);
    recordTimer_ = 0;
}

void KSVDownloadTask::taskRequestWrote(KSVDownloadTaskRequest*) {
    ORV_DCHECK_MAIN_THREAD();
    recordProgress();
    for (auto& r : std::vector(requests_))
        if (!r->isRunning() && (r->wholeBody() || r->unDownloadSize() > 0) && r->retryCount() < 3)
            r->start();
}

void KSVDownloadTask::taskRequestFinished(KSVDownloadTaskRequest* request) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = request->shared_from_this();
    std::erase_if(requests_, [request](const auto& r) { return r.get() == request; });
    if (fileLength_ != 0) {
        std::optional<KSVDownloadRange> next;
        if (!undownloadingRanges_.empty()) {
            next = undownloadingRanges_.front();
            undownloadingRanges_.erase(undownloadingRanges_.begin());
        } else {
            for (auto& r : requests_)
                if ((next = r->splitBackHalf(kSplitThreshold))) break;
        }
        if (next && next->length != 0) {
            auto r = makeRequest(next->begin, next->length, KSVDownloadTaskRequest::kFreshBufferSize);
            requests_.push_back(r);
            r->start();
        }
    }
    if (requests_.empty()) {
        complete();
        return;
    }
    if (!reviveIdleRequests()) {
        stop();
        failTask({});  // the last range failure says why
    }
}

void KSVDownloadTask::complete() {
    cancelRecordTimer();
    changeRestarts_ = 0;
    closeFile();
    putInPlace();
}

void KSVDownloadTask::putInPlace() {
    if (compressed_) {
        // Inflating may take long and write much: on a worker, and only up to what the file
        // may plausibly inflate to (a small body of zeros could otherwise fill the disk).
        uint64_t limit = delegate_ ? delegate_->KSVDownloadTaskMaxInflatedBytes(this) : kKSVDownloadMaxInflatedBytes;
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        inflation_ = cancelled;
        orv::dispatchGlobal([this, cancelled, limit, from = item_->tempPath, to = item_->localPath] {
            auto result = KSVDownloadInflateFile(from, to, limit, *cancelled);
            // Both on the main thread: a task that let the inflation go may be gone by now.
            orv::dispatchMain([this, cancelled, result, limit] {
                if (cancelled->load()) return;
                inflation_.reset();
                inflated(result, limit);
            });
        });
        return;
    }
    orv::removeOwnFileOrLog(item_->localPath, kTaskTag);
    inflated(orv::moveItem(item_->tempPath, item_->localPath) ? KSVDownloadInflation::Failed
                                                              : KSVDownloadInflation::Done,
             0);
}

void KSVDownloadTask::inflated(KSVDownloadInflation result, uint64_t limit) {
    if (result == KSVDownloadInflation::TooLarge) {
        // Not a file this task should keep: its bytes go, and a new start fetches it anew.
        std::string reason = "the download inflates to more than " + std::to_string(limit) + " bytes";
        orv::logWarning(kTaskTag, reason + ": " + item_->url);
        clear();
        failTask(reason);
        return;
    }
    if (result != KSVDownloadInflation::Done) {
        // Keep the temporary file: the bytes are good, only the last step failed.
        orv::logWarning(kTaskTag, "cannot put the download in place: " + item_->localPath);
        failTask("cannot put the download in place");
        return;
    }
    if (compressed_) orv::removeOwnFileOrLog(item_->tempPath, kTaskTag);
    removeConfig();
    if (delegate_) delegate_->KSVDownloadTaskFinished(this);
}

void KSVDownloadTask::cancelInflation() {
    if (inflation_) inflation_->store(true);
    inflation_.reset();
}

void KSVDownloadTask::taskRequestFailed(KSVDownloadTaskRequest* request, const std::string& message) {
    ORV_DCHECK_MAIN_THREAD();
    const bool network = request ? request->failedForWantOfNetwork() : probeFailedForNetwork_;
    probeFailedForNetwork_ = false;
    failureReason_ = message;
    failedForNetwork_ = network;
    if (fileLength_ == 0) {
        clear();
        failTask(message, network);
        return;
    }
    saveConfigToFile();
    if (request && requests_.size() == 1 && request->retryCount() < 3) {
        request->start();
        return;
    }
    for (auto& r : requests_)
        if (r->isRunning()) return;  // a sibling's next write starts the failed one again
    if (!reviveIdleRequests()) {
        stop();
        failTask(message, network);
    }
}

void KSVDownloadTask::taskRequestWriteFailed(KSVDownloadTaskRequest*, const std::string& message) {
    ORV_DCHECK_MAIN_THREAD();
    orv::logWarning(kTaskTag, "cannot write the download, stopping it: " + message + " (" +
                              item_->tempPath + ")");
    // What is on the disk and the record stay: a start once there is room resumes.
    stop();
    failTask(message);
}

void KSVDownloadTask::taskRequestFileChanged(KSVDownloadTaskRequest*) {
    ORV_DCHECK_MAIN_THREAD();
    // What was written belongs to the old version: throw it all away and probe again.
    clear();
    if (++changeRestarts_ > kMaxChangeRestarts) {
        orv::logWarning(kTaskTag, "the file keeps changing on the server: " + item_->url);
        failTask("the file keeps changing on the server");
        return;
    }
    maxThreadNumber_ = 3;
    start();
}

bool KSVDownloadTask::reviveIdleRequests() {
    bool running = false;
    for (auto& r : std::vector(requests_)) {
        if (!r->isRunning() && r->unDownloadSize() > 0 && r->retryCount() < 3) r->start();
        running = running || r->isRunning();
    }
    return running;
}

void KSVDownloadTask::failTask(const std::string& reason, bool forNetwork) {
    if (!reason.empty()) {
        failureReason_ = reason;
        failedForNetwork_ = forNetwork;
    }
    if (delegate_) delegate_->KSVDownloadTaskFailed(this);
}

std::vector<KSVDownloadRange> KSVDownloadTask::missingRanges() const {
    std::vector<KSVDownloadRange> ranges;
    for (const auto& r : requests_)
        if (!r->wholeBody()) ranges.push_back(r->remaining());
    ranges.insert(ranges.end(), undownloadingRanges_.begin(), undownloadingRanges_.end());
    return KSVDownloadMergeRanges(std::move(ranges));
}

void KSVDownloadTask::stop() {
    ORV_DCHECK_MAIN_THREAD();
    cancelInflation();
    cancelRecordTimer();
    changeRestarts_ = 0;
    if (headRequest_) headRequest_->cancel(false);
    headRequest_.reset();
    ++probeGeneration_;
    if (fileLength_ == 0) {
        clear();
        return;
    }
    for (auto& r : requests_) r->stop();
    undownloadingRanges_ = missingRanges();
    requests_.clear();
    saveConfigToFile();
    closeFile();
}

void KSVDownloadTask::clear() {
    ORV_DCHECK_MAIN_THREAD();
    cancelInflation();
    cancelRecordTimer();
    for (auto& r : requests_) r->clear();
    requests_.clear();
    undownloadingRanges_.clear();
    if (headRequest_) headRequest_->cancel(false);
    headRequest_.reset();
    ++probeGeneration_;
    closeFile();
    eTag_.clear();
    lastUpdateString_.clear();
    fileLength_ = 0;
    durableMissing_ = UINT64_MAX;
    orv::removeOwnFileOrLog(item_->tempPath, kTaskTag);
    removeConfig();
}

uint64_t KSVDownloadTask::downloadLength() const {
    ORV_DCHECK_MAIN_THREAD();
    if (fileLength_ == 0) return 0;
    uint64_t missing = 0;
    for (const auto& r : requests_) missing += r->unDownloadSize();
    for (const auto& r : undownloadingRanges_) missing += r.length;
    return missing > fileLength_ ? 0 : fileLength_ - missing;
}

void KSVDownloadTask::saveConfigToFile() {
    ORV_DCHECK_MAIN_THREAD();
    // A sync that failed on the queue left its bytes unclaimed: the next record syncs again.
    if (recordSyncFailed_->exchange(false)) durableMissing_ = UINT64_MAX;
    // The snapshot comes first: every byte it counts as written was handed to pwrite() before
    // the sync below began, so the sync makes all of it durable before the record says so.
    auto ranges = missingRanges();
    if (ranges.empty() || fileLength_ == 0) return;
    uint64_t missing = bytesInRanges(ranges);
    // Claims that an earlier sync already covers need no new one (a run's first record, a stop
    // with no block since the last record).
    bool claimsMore = missing < durableMissing_;
    // The main thread never waits for the disk: the sync and the record's write go to the
    // queue of syncs, in the order of the records, with a descriptor of the partial file as it
    // is now (a later removal or move of it changes nothing of what this record claims).
    int partial = -1;
    if (claimsMore) {
        partial = fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)
                           // Closed since its last bytes were written: those may still wait in
                           // the page cache.
                           : ::open(item_->tempPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (partial < 0) {
            orv::logWarning(kTaskTag, std::string("cannot sync the temporary file; the record stays as it was: ") +
                                      std::strerror(errno));
            return;
        }
        durableMissing_ = missing;
    }
    orv::Plist dict;
    if (!lastUpdateString_.empty()) dict.set("lastUpdate", orv::Plist::string(lastUpdateString_));
    if (!eTag_.empty()) dict.set("etag", orv::Plist::string(eTag_));
    dict.set("fileLength", orv::Plist::integer(static_cast<int64_t>(fileLength_)));
    orv::Plist list = orv::Plist::array();
    for (const auto& r : ranges) {
        list.append(orv::Plist::integer(static_cast<int64_t>(r.begin)));
        list.append(orv::Plist::integer(static_cast<int64_t>(r.length)));
    }
    dict.set("ranges", std::move(list));
    // Written with room to spare: an atomic write needs room for a second copy, so on a full
    // disk the next record replaces this one in place, within the blocks it already has.
    std::string text = paddedRecord(orv::PropertyList::serialize(dict), kRecordReserve);
    missingAtRecord_ = missing;
    recordedAt_ = orv::RunLoop::main().now();
    orv::afterFileSyncs([partial, failed = recordSyncFailed_, path = configFile_, text = std::move(text)] {
        writeRecord(partial, *failed, path, text);
    });
}

void KSVDownloadTask::writeRecord(int partial, std::atomic<bool>& syncFailed, const std::string& path,
                                  const std::string& text) {
    if (partial >= 0) {
        const bool synced = orv::syncFile(partial, orv::FileSyncKind::Data);
        const int code = errno;
        ::close(partial);
        if (!synced) {
            syncFailed = true;
            orv::logWarning(kTaskTag, std::string("cannot sync the temporary file; the record stays as it was: ") +
                                      std::strerror(code));
            return;
        }
    }
    auto error = orv::writeFileAtomically(path, text, 0644, partial >= 0 ? orv::FileSync::Content : orv::FileSync::None);
    if (error && (error->code == ENOSPC || error->code == EDQUOT)) error = overwriteInPlace(path, text);
    // The earlier record stays: it trails the file, which costs bytes fetched again.
    if (error) orv::logWarning(kTaskTag, "cannot write the resume record: " + error->description());
}

void KSVDownloadTask::waitForRecords() { orv::waitForFileSyncs(); }

std::string KSVDownloadTask::paddedRecord(std::string text, size_t size) {
    // Blank lines before the root element: a record cut short still reads as damaged.
    size_t root = text.find("<plist");
    if (text.size() < size && root != std::string::npos) text.insert(root, size - text.size(), '\n');
    return text;
}

orv::ErrorPtr KSVDownloadTask::overwriteInPlace(const std::string& path, std::string text) {
    auto failed = [&path](int code) {
        return orv::makeError(orv::kFileErrorDomain, code,
                              orv::Json{{"path", path}, {"message", std::strerror(code)}});
    };
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < text.size()) {
        ::close(fd);
        return failed(ENOSPC);  // no record, or one too small to hold this one
    }
    // The same size as before, so no block is added.
    text = paddedRecord(std::move(text), static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int code = n < 0 ? errno : EIO;
            ::close(fd);
            return failed(code);
        }
        done += static_cast<size_t>(n);
    }
    int code = orv::syncFile(fd, orv::FileSyncKind::Data) ? 0 : errno;
    ::close(fd);
    return code ? failed(code) : nullptr;
}

void KSVDownloadTask::loadConfigFromFile() {
    ORV_DCHECK_MAIN_THREAD();
    useRecord(readRecord(configFile_));
}

KSVDownloadRecord KSVDownloadTask::readRecord(const std::string& path) {
    // A record that does not read (a write cut short, a folder in its place) is set aside and
    // logged like any other store: the download starts over, and its next record is written
    // where the damaged one was.
    orv::Plist dict;
    auto state = orv::readStoreFile(path, [&dict](const std::string& bytes) -> orv::ErrorPtr {
        auto read = orv::PropertyList::parse(bytes);
        if (read.error) return read.error;
        if (!read.value.is(orv::Plist::Type::Dictionary))
            return orv::makeError(orv::kPlistErrorDomain, 0, orv::Json{{"message", "its root is no dictionary"}});
        dict = std::move(read.value);
        return nullptr;
    });
    KSVDownloadRecord record;
    if (state != orv::StoreFileState::Read) return record;
    if (auto* v = dict.find("lastUpdate")) record.lastUpdate = v->stringValue();
    if (auto* v = dict.find("etag")) record.eTag = v->stringValue();
    if (auto* v = dict.find("fileLength")) record.fileLength = static_cast<uint64_t>(v->integerValue());
    if (auto* v = dict.find("ranges")) {
        const auto& list = v->arrayValue();
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            record.missing.push_back({static_cast<uint64_t>(list[i].integerValue()),
                                      static_cast<uint64_t>(list[i + 1].integerValue())});
    }
    return record;
}

void KSVDownloadTask::useRecord(KSVDownloadRecord record) {
    eTag_ = std::move(record.eTag);
    lastUpdateString_ = std::move(record.lastUpdate);
    fileLength_ = record.fileLength;
    undownloadingRanges_ = std::move(record.missing);
    // Its writer synced what it claims before writing it.
    durableMissing_ = undownloadingRanges_.empty() ? UINT64_MAX
                                                   : bytesInRanges(KSVDownloadMergeRanges(undownloadingRanges_));
}

void KSVDownloadTask::removeConfig() {
    ORV_DCHECK_MAIN_THREAD();
    // Now, and again after the records queued before, which would bring it back.
    orv::removeOwnFileOrLog(configFile_, kTaskTag);
    orv::afterFileSyncs([path = configFile_] { orv::removeOwnFileOrLog(path, kTaskTag); });
}

uint64_t KSVDownloadTask::fileSizeAtPath(const std::string& path) {
    return orv::fileSize(path).value_or(0);
}

}  // namespace orv::guides
