/*
 * Serves named files over HTTP and misbehaves on request, so that a download client can be tested
 * against cut, slow, stalled, changed or refused replies. The setters store their settings in Impl
 * under one mutex. For each request, handle copies what applies to it while holding that mutex,
 * then lets go and hands the library a provider that sends the body from the copies. A reply under
 * way therefore keeps its bytes and version, and only release and stop reach into it, through the
 * condition variable. Tests read back the recorded hits and the count of bytes sent.
 */
#include "support/service/RangeFiles.h"

#include "support/service/Deflate.h"
#include "support/service/ListenBacklog.h"
#include "support/service/ServerListening.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace orv::test {

namespace {

// Digits at `pos` as a number (saturated at the largest value); false when there are none.
bool readDecimal(const std::string& text, size_t& pos, uint64_t& out) {
    // `pos` moves past all the digits even when the value saturates, so the caller can go on with
    // the character behind them.
    size_t start = pos;
    out = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        // The test comes before the multiplication, which could wrap. 1844674407370955161 followed
        // by 5 is exactly UINT64_MAX and still fits; followed by 6 it saturates, and further
        // digits leave it there.
        out = out > (UINT64_MAX - digit) / 10 ? UINT64_MAX : out * 10 + digit;
    }
    return pos > start;
}

// "bytes=N-N": a download's probe of one byte.
bool isOneByteProbe(const std::string& range) {
    const std::string unit = "bytes=";
    if (range.compare(0, unit.size(), unit) != 0) return false;
    size_t pos = unit.size();
    uint64_t first = 0, last = 0;
    if (!readDecimal(range, pos, first) || pos >= range.size() || range[pos] != '-') return false;
    ++pos;
    // "bytes=5-5" is a probe; "bytes=0-1", "bytes=0-" and "bytes=5-5,7-7" are not.
    return readDecimal(range, pos, last) && pos == range.size() && first == last;
}

}  // namespace

// Turns a Range header into a start and a length within `size`, or says to ignore it or to refuse
// it. A Part has at least one byte and ends within the file, which the sending code relies on.
RangeAnswer resolveRange(const std::string& header, uint64_t size) {
    const std::string unit = "bytes=";
    // Another unit, a list of ranges or a malformed one: the header is ignored.
    if (header.compare(0, unit.size(), unit) != 0 || header.find(',') != std::string::npos)
        return {};
    size_t pos = unit.size();
    uint64_t first = 0, last = 0;
    bool hasFirst = readDecimal(header, pos, first);
    if (pos >= header.size() || header[pos] != '-') return {};
    ++pos;
    bool hasLast = readDecimal(header, pos, last);
    if (pos != header.size() || (!hasFirst && !hasLast)) return {};
    if (!hasFirst) {  // the last `last` bytes
        if (last == 0 || size == 0) return {RangeAnswer::Unsatisfiable};
        // With a size of 1000, "bytes=-200" gives 200 bytes from 800, and "bytes=-5000" gives the
        // whole 1000 bytes from 0, still as a Part.
        uint64_t n = std::min(last, size);
        return {RangeAnswer::Part, size - n, n};
    }
    // A reversed range is malformed, not out of reach, so this comes before the size check:
    // "bytes=1500-1200" of 1000 bytes is ignored, while "bytes=1500-1600" is unsatisfiable.
    if (hasLast && last < first) return {};
    if (first >= size) return {RangeAnswer::Unsatisfiable};
    // "bytes=900-5000" of 1000 bytes ends at 999 and gives 100 bytes. The check above has shown
    // that size is at least 1, so size - 1 cannot wrap.
    if (!hasLast || last >= size) last = size - 1;
    return {RangeAnswer::Part, first, last - first + 1};
}

struct RangeFiles::Impl {
    // Content comes either from memory (`bytes` and its compressed twin `gz`) or from the disk
    // (`path`); setting one clears the other. A `status` other than 0 replaces the answer to each
    // request, `rangeStatus` to all but one-byte probes.
    struct File {
        std::shared_ptr<const std::string> bytes;
        std::shared_ptr<const std::string> gz;
        std::string path;  // served from the disk when set
        uint64_t size = 0;
        // Goes up with each change of content; the ETag and the Last-Modified date are derived
        // from it.
        int version = 0;
        int status = 0;
        int rangeStatus = 0;
        bool gzip = false;
        // A replacement that waits for a request: the bytes and how many requests to go.
        std::string next;
        int nextAt = 0;
    };
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    // Wakes replies that are stalled or paced; the flags they wait on change under the mutex.
    std::condition_variable released;
    std::map<std::string, File> files;
    std::map<std::string, std::string> redirects;
    std::vector<Hit> hits;
    // Atomic because the server's threads add to it without holding the mutex.
    std::atomic<uint64_t> bodyBytesSent{0};
    // Replies whose body provider still lives (being sent, stalled, or not yet cut off).
    std::atomic<int> repliesUnderWay{0};
    // Counts a reply for as long as the object lives. The provider holds it by shared pointer, so
    // the count falls when the last copy of the provider goes, however the reply ended.
    struct UnderWay {
        explicit UnderWay(Impl& impl) : impl(impl) { ++impl.repliesUnderWay; }
        ~UnderWay() { --impl.repliesUnderWay; }
        Impl& impl;
    };
    bool ignoreRanges = false;
    bool ignoreIfRange = false;
    bool newVersionEachRequest = false;
    bool validators = true;
    std::map<std::string, std::string> replyHeaders;
    std::map<std::string, uint64_t> paces;
    uint64_t cutAfter = 0;
    int cutTimes = 0;
    uint64_t stallAfter = 0;
    bool stalling = false;
    bool stopping = false;

    // Caller holds the mutex.
    static void replace(File& f, std::string bytes) {
        f.path.clear();
        // A new string each time, never an overwrite: replies still being sent hold the old one
        // and finish with consistent bytes.
        f.bytes = std::make_shared<const std::string>(std::move(bytes));
        // Compressed on every replacement, whether gzip is on or not, so that setGzip can be
        // switched at any time.
        f.gz = std::make_shared<const std::string>(gzipBytes(*f.bytes));
        ++f.version;
    }

    static std::string eTagOf(const std::string& name, const File& f) {
        return "\"" + name + "-v" + std::to_string(f.version) + "\"";
    }
    static std::string lastModifiedOf(const File& f) {
        // The day runs from 01 to 09: version 1 gives 02, version 9 gives 01. Dates thus repeat
        // after nine versions, while the ETag does not.
        return "Sat, 0" + std::to_string(1 + f.version % 9) + " Aug 2026 10:00:00 GMT";
    }

    // Takes the mutex itself, so handle unlocks before each call; locking twice on one thread
    // would hang.
    void record(const httplib::Request& req, int status) {
        std::lock_guard lock(mutex);
        hits.push_back({req.path, req.get_header_value("Range"), req.get_header_value("If-Range"), status});
    }

    // Picks the answer in a fixed order: redirect, waiting replacement, error status, validators,
    // range, and last the faults to apply while sending.
    void handle(const httplib::Request& req, httplib::Response& res, const std::string& name) {
        // The ranges are answered here, by the rules above; the library's own handling would
        // read past the end of the file for a range beyond it.
        const_cast<httplib::Request&>(req).ranges.clear();
        std::string range = req.get_header_value("Range");
        std::string ifRange = req.get_header_value("If-Range");
        std::unique_lock lock(mutex);
        for (const auto& [field, value] : replyHeaders) res.set_header(field, value);
        // Redirects come before the file lookup, so the name needs no file, and a redirected
        // request does not count towards a waiting replacement.
        if (auto r = redirects.find(name); r != redirects.end()) {
            res.status = 302;
            res.set_header("Location", "/files/" + r->second);
            lock.unlock();
            record(req, 302);
            return;
        }
        auto it = files.find(name);
        // The countdown happens before the answer: with nextAt 3, two requests get the old bytes
        // and the third gets the new ones. At 0 nothing is waiting and the counter stays put.
        if (it != files.end() && it->second.nextAt > 0 && --it->second.nextAt == 0)
            replace(it->second, std::move(it->second.next));
        // Only the validators change here; the bytes stay the same.
        if (it != files.end() && newVersionEachRequest) ++it->second.version;
        int other = it == files.end() ? 404 : it->second.status;
        // Probes pass so that a client can learn the size first and then meet the error on its
        // real request, with or without a range.
        if (!other && it->second.rangeStatus && !isOneByteProbe(range)) other = it->second.rangeStatus;
        if (other) {
            res.status = other;
            res.set_content("no such file", "text/plain");
            int status = res.status;
            lock.unlock();
            record(req, status);
            return;
        }
        const File& f = it->second;
        std::shared_ptr<const std::string> body;
        std::shared_ptr<int> fd;
        uint64_t size = 0;
        if (!f.path.empty()) {
            int opened = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (opened < 0) {
                res.status = 500;
                lock.unlock();
                record(req, 500);
                return;
            }
            // The library calls the provider after this function has returned, so the descriptor
            // is closed by whichever copy of the pointer goes last.
            fd = std::shared_ptr<int>(new int(opened), [](int* p) {
                ::close(*p);
                delete p;
            });
            size = f.size;
        } else {
            body = f.gzip ? f.gz : f.bytes;
            // For a compressed file the size, and with it any range, counts compressed bytes.
            size = body->size();
        }
        bool gzipped = f.gzip && f.path.empty();
        std::string eTag = eTagOf(name, f), lastModified = lastModifiedOf(f);
        if (validators) {
            res.set_header("ETag", eTag);
            res.set_header("Last-Modified", lastModified);
        }
        if (gzipped) res.set_header("Content-Encoding", "gzip");
        RangeAnswer answer;
        if (!ignoreRanges) answer = resolveRange(range, size);
        // "If-Range" holds an entity tag (strong comparison: a weak one never matches) or a
        // date; with another validator than the file's the range is dropped.
        if (answer.kind != RangeAnswer::Whole && !ifRange.empty() && !ignoreIfRange &&
            (!validators || (ifRange != eTag && ifRange != lastModified)))
            answer = {};
        if (answer.kind == RangeAnswer::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            lock.unlock();
            record(req, 416);
            return;
        }
        bool ranged = answer.kind == RangeAnswer::Part;
        uint64_t first = ranged ? answer.first : 0;
        uint64_t length = ranged ? answer.length : size;
        uint64_t cut = 0;
        // Probes and requests without a range use up none of the cuts.
        if (ranged && cutTimes > 0 && !isOneByteProbe(range)) {
            --cutTimes;
            cut = cutAfter;
        }
        // 0 is a valid stall point, before the first byte, so a separate flag says whether to
        // stall. For `cut`, 0 means no cut.
        uint64_t stallAt = stalling ? stallAfter : 0;
        bool stalls = stalling;
        const uint64_t pace = paces.count(name) ? paces[name] : 0;
        lock.unlock();
        record(req, ranged ? 206 : 200);

        // Every read stays inside the file: what the provider is asked for is checked against
        // the reply's length, which lies within the file's size.
        auto emit = [this, body, fd, first, length](size_t offset, size_t n, httplib::DataSink& sink) {
            // The order of the two tests matters: length - offset cannot wrap once offset is known
            // to be no larger than length.
            if (offset > length || n > length - offset) return false;
            uint64_t at = first + offset;
            bool ok;
            if (body) {
                ok = sink.write(body->data() + at, n);
            } else {
                char block[64 * 1024];
                // The caller asks for at most 64 KiB, the size of the buffer. pread leaves the
                // file position alone, and a short read, as from a file that has shrunk, ends the
                // reply.
                ssize_t got = ::pread(*fd, block, n, static_cast<off_t>(at));
                ok = got == static_cast<ssize_t>(n) && sink.write(block, n);
            }
            if (ok) bodyBytesSent += n;
            return ok;
        };
        auto underWay = std::make_shared<UnderWay>(*this);
        auto provider = [this, emit, cut, stallAt, stalls, pace, underWay](size_t offset, size_t count,
                                                                            httplib::DataSink& sink) mutable {
            size_t sent = 0;
            // Loops until the whole request is sent, shortening each block to honour pace, cut and
            // stall. The cut and stall points are measured from the start of this call.
            while (sent < count) {
                size_t n = std::min<size_t>(count - sent, 64 * 1024);
                if (pace) {
                    // A tenth of a second's worth at a time.
                    n = std::min<size_t>(n, std::max<uint64_t>(pace / 10, 1));
                    std::unique_lock wait(mutex);
                    // Sleeping on the condition variable lets stop() end a slow reply at once.
                    if (released.wait_for(wait, std::chrono::milliseconds(100), [this] { return stopping; })) return false;
                }
                // Shortens the block that would cross the cut. A cut at 100000 sends 65536 bytes,
                // then 34464, and the next round has n = 0 and drops the connection.
                if (cut && sent + n > cut) n = cut > sent ? cut - sent : 0;
                if (stalls && sent + n > stallAt) n = stallAt > sent ? stallAt - sent : 0;
                if (n == 0) {
                    if (cut && sent >= cut) return false;  // drop the connection
                    std::unique_lock wait(mutex);
                    // Waits for release() or stop(). Other replies go on, because the wait gives
                    // up the mutex.
                    released.wait(wait, [this] { return !stalling || stopping; });
                    if (stopping) return false;
                    stalls = false;  // released: the rest of this reply goes out
                    continue;
                }
                if (!emit(offset + sent, n, sink)) return false;
                sent += n;
            }
            return true;
        };
        // The body goes out chunked and without Content-Range, even when a range was asked for.
        if (ignoreRanges) {
            // No length in advance, so the server's own range support stays out of it.
            res.set_chunked_content_provider("application/octet-stream",
                                             [provider, size](size_t offset, httplib::DataSink& sink) mutable {
                                                 // An empty file ends here on the first call, as
                                                 // offset 0 is not below size 0.
                                                 if (offset >= size) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // A single call sends the whole body, hence the
                                                 // fixed offset 0.
                                                 bool ok = provider(0, size, sink);
                                                 if (ok) sink.done();
                                                 return ok;
                                             });
            return;
        }
        if (ranged) {
            res.status = 206;
            // 100 bytes from 900 of 1000 read "bytes 900-999/1000"; the last position is
            // inclusive.
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                std::to_string(first + length - 1) + "/" +
                                                std::to_string(size));
        } else {
            res.status = 200;
        }
        res.set_header("Accept-Ranges", "bytes");
        // Only a whole empty file has length 0, so there is nothing for a provider to send.
        if (length == 0) {
            res.set_content("", "application/octet-stream");
            return;
        }
        res.set_content_provider(length, "application/octet-stream", provider);
    }
};

RangeFiles::RangeFiles() : impl_(std::make_unique<Impl>()) {
    // Every range of several downloads at once gets a thread of its own (the default pool
    // is about the number of cores, which would queue the ninth connection behind the rest).
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // stop() waits for idle kept-alive connections to time out: keep that short.
    impl_->server.set_keep_alive_timeout(1);
    // The pattern takes everything behind "/files/", so a name may contain slashes.
    impl_->server.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        impl_->handle(req, res, req.matches[1]);
    });
    // The library refuses with 416, before any handler, a range whose numbers do not fit its
    // signed offsets ("bytes=0-18446744073709551615"); such a range is ours to answer: a last
    // byte past the end means the end. The library's refusal is a bare 416 (no header yet).
    impl_->server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req,
                                                                                httplib::Response& res) {
        const std::string prefix = "/files/";
        const std::string range = req.get_header_value("Range");
        // Takes over only the library's own refusals. handle sets headers with its 416, so its
        // answers do not come back here. The file's size is not known yet, and UINT64_MAX merely
        // serves to tell a usable range from an ignored one.
        if (res.status != 416 || !res.headers.empty() || req.method != "GET" ||
            req.path.compare(0, prefix.size(), prefix) != 0 || req.path.size() == prefix.size() ||
            resolveRange(range, UINT64_MAX).kind == RangeAnswer::Whole)  // a range we ignore stays refused
            return httplib::Server::HandlerResponse::Unhandled;
        // The refusal has to be cleared first, since handle sets no status of its own when ranges
        // are ignored.
        res.status = 200;
        impl_->handle(req, res, req.path.substr(prefix.size()));
        return httplib::Server::HandlerResponse::Handled;
    }));
}

RangeFiles::~RangeFiles() { stop(); }

// Binds first, so the port is known before the thread starts; a result of 0 or less means no port
// was available. url() needs that port, so call it after this.
bool RangeFiles::start(int port) {
    impl_->port = bindLoopbackPort(impl_->server, port);
    if (impl_->port <= 0) return false;
    raiseListenBacklog(impl_->port);
    return startListening(impl_->server, impl_->thread);
}

void RangeFiles::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set and announced before the server stops: a stalled reply would otherwise keep its
        // thread waiting and stop() could not finish. A second call finds no thread to join, so
        // the destructor may follow an explicit stop.
        impl_->stopping = true;
    }
    impl_->released.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int RangeFiles::port() const { return impl_->port; }

std::string RangeFiles::url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/files/" + name;
}

void RangeFiles::put(const std::string& name, std::string bytes) {
    std::lock_guard lock(impl_->mutex);
    // A new name starts at version 1. An existing one keeps its status and gzip settings.
    Impl::replace(impl_->files[name], std::move(bytes));
}

// `nth` 1 means the very next request. A second call before then replaces the waiting bytes and
// restarts the count; 0 never triggers.
void RangeFiles::replaceAt(const std::string& name, std::string bytes, int nth) {
    std::lock_guard lock(impl_->mutex);
    auto& f = impl_->files[name];
    f.next = std::move(bytes);
    f.nextAt = nth;
}

void RangeFiles::putFile(const std::string& name, const std::string& path) {
    struct stat st {};
    // The size is taken once, here, outside the lock. A path that cannot be read counts as 0
    // bytes, and a later request that fails to open it gets a 500.
    uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    std::lock_guard lock(impl_->mutex);
    auto& f = impl_->files[name];
    f.bytes.reset();
    f.gz.reset();
    f.path = path;
    f.size = size;
    ++f.version;
}

void RangeFiles::setGzip(const std::string& name, bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->files[name].gzip = on;
}

void RangeFiles::setIgnoreRanges(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->ignoreRanges = on;
}

void RangeFiles::setRedirect(const std::string& from, const std::string& to) {
    std::lock_guard lock(impl_->mutex);
    impl_->redirects[from] = to;
}

void RangeFiles::setStatus(const std::string& name, int status) {
    std::lock_guard lock(impl_->mutex);
    impl_->files[name].status = status;
}

void RangeFiles::setRangeStatus(const std::string& name, int status) {
    std::lock_guard lock(impl_->mutex);
    impl_->files[name].rangeStatus = status;
}

// Arms the next `times` ranged requests, probes aside; 0 bytes means no cut even though the count
// still runs down.
void RangeFiles::setCutAfter(uint64_t bytes, int times) {
    std::lock_guard lock(impl_->mutex);
    impl_->cutAfter = bytes;
    impl_->cutTimes = times;
}

void RangeFiles::setPace(const std::string& name, uint64_t bytesPerSecond) {
    std::lock_guard lock(impl_->mutex);
    impl_->paces[name] = bytesPerSecond;
}

// Affects replies that begin from now on; those already being sent took their settings earlier.
void RangeFiles::stall(uint64_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->stalling = true;
    impl_->stallAfter = bytes;
}

// Lets stalled replies send the rest and stops new ones from stalling. The flag changes under the
// mutex, so a reply about to wait cannot miss the wake-up.
void RangeFiles::release() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stalling = false;
    }
    impl_->released.notify_all();
}

void RangeFiles::setNewVersionEachRequest(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->newVersionEachRequest = on;
}

void RangeFiles::setIgnoreIfRange(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->ignoreIfRange = on;
}

void RangeFiles::setValidators(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->validators = on;
}

void RangeFiles::setReplyHeader(const std::string& name, const std::string& value) {
    std::lock_guard lock(impl_->mutex);
    // An empty value takes the header out again instead of sending it empty.
    if (value.empty())
        impl_->replyHeaders.erase(name);
    else
        impl_->replyHeaders[name] = value;
}

// Reads and resets in one atomic step, so bytes counted meanwhile go to the next call and are not
// lost.
uint64_t RangeFiles::takeBodyBytesSent() { return impl_->bodyBytesSent.exchange(0); }

// Polls every 5 ms. The count is checked before the deadline, so 0 seconds still reports true when
// nothing is being sent.
bool RangeFiles::waitUntilNoReplyUnderWay(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (impl_->repliesUnderWay.load() > 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Returns a copy, which stays valid while requests add further hits.
std::vector<RangeFiles::Hit> RangeFiles::hits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->hits;
}

size_t RangeFiles::hitCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->hits.size();
}

void RangeFiles::clearHits() {
    std::lock_guard lock(impl_->mutex);
    impl_->hits.clear();
}

}  // namespace orv::test
