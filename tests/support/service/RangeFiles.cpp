#include "support/service/RangeFiles.h"

#include "support/service/Deflate.h"
#include "support/service/ListenBacklog.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace orv::test {

struct RangeFiles::Impl {
    struct File {
        std::shared_ptr<const std::string> bytes;
        std::shared_ptr<const std::string> gz;
        std::string path;  // served from the disk when set
        uint64_t size = 0;
        int version = 0;
        int status = 0;
        int rangeStatus = 0;
        bool gzip = false;
    };
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, File> files;
    std::map<std::string, std::string> redirects;
    std::vector<Hit> hits;
    bool ignoreRanges = false;
    bool validators = true;
    std::map<std::string, std::string> replyHeaders;
    uint64_t cutAfter = 0;
    int cutTimes = 0;
    uint64_t stallAfter = 0;
    bool stalling = false;
    bool stopping = false;

    void record(const std::string& path, const std::string& range, int status) {
        std::lock_guard lock(mutex);
        hits.push_back({path, range, status});
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        std::string name = req.matches[1];
        std::string range = req.get_header_value("Range");
        std::unique_lock lock(mutex);
        for (const auto& [field, value] : replyHeaders) res.set_header(field, value);
        if (auto r = redirects.find(name); r != redirects.end()) {
            res.status = 302;
            res.set_header("Location", "/files/" + r->second);
            lock.unlock();
            record(req.path, range, 302);
            return;
        }
        auto it = files.find(name);
        int other = it == files.end() ? 404 : it->second.status;
        if (!other && it->second.rangeStatus && range != "bytes=1-1") other = it->second.rangeStatus;
        if (other) {
            res.status = other;
            res.set_content("no such file", "text/plain");
            int status = res.status;
            lock.unlock();
            record(req.path, range, status);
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
                record(req.path, range, 500);
                return;
            }
            fd = std::shared_ptr<int>(new int(opened), [](int* p) {
                ::close(*p);
                delete p;
            });
            size = f.size;
        } else {
            body = f.gzip ? f.gz : f.bytes;
            size = body->size();
        }
        bool gzipped = f.gzip && f.path.empty();
        if (validators) {
            res.set_header("ETag", "\"" + name + "-v" + std::to_string(f.version) + "\"");
            res.set_header("Last-Modified",
                           "Sat, 0" + std::to_string(1 + f.version % 9) + " Aug 2026 10:00:00 GMT");
        }
        if (gzipped) res.set_header("Content-Encoding", "gzip");
        bool ranged = !range.empty() && !ignoreRanges;
        uint64_t cut = 0;
        if (ranged && cutTimes > 0 && range != "bytes=1-1") {
            --cutTimes;
            cut = cutAfter;
        }
        uint64_t stallAt = stalling ? stallAfter : 0;
        bool stalls = stalling;
        lock.unlock();
        record(req.path, range, ranged ? 206 : 200);

        auto emit = [body, fd](size_t offset, size_t n, httplib::DataSink& sink) {
            if (body) return sink.write(body->data() + offset, n);
            char block[64 * 1024];
            ssize_t got = ::pread(*fd, block, n, static_cast<off_t>(offset));
            return got == static_cast<ssize_t>(n) && sink.write(block, n);
        };
        auto provider = [this, emit, cut, stallAt, stalls](size_t offset, size_t length,
                                                            httplib::DataSink& sink) mutable {
            size_t sent = 0;
            while (sent < length) {
                size_t n = std::min<size_t>(length - sent, 64 * 1024);
                if (cut && sent + n > cut) n = cut > sent ? cut - sent : 0;
                if (stalls && sent + n > stallAt) n = stallAt > sent ? stallAt - sent : 0;
                if (n == 0) {
                    if (cut && sent >= cut) return false;  // drop the connection
                    std::unique_lock wait(mutex);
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
        if (ignoreRanges) {
            // No length in advance, so the server's own range support stays out of it.
            res.set_chunked_content_provider("application/octet-stream",
                                             [provider, size](size_t offset, httplib::DataSink& sink) mutable {
                                                 if (offset >= size) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 bool ok = provider(0, size, sink);
                                                 if (ok) sink.done();
                                                 return ok;
                                             });
            return;
        }
        res.set_content_provider(size, "application/octet-stream", provider);
    }
};

RangeFiles::RangeFiles() : impl_(std::make_unique<Impl>()) {
    // Every range of several downloads at once gets a thread of its own (the default pool
    // is about the number of cores, which would queue the ninth connection behind the rest).
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    impl_->server.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        impl_->handle(req, res);
    });
}

RangeFiles::~RangeFiles() { stop(); }

bool RangeFiles::start() {
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) return false;
    raiseListenBacklog(impl_->port);
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    return true;
}

void RangeFiles::stop() {
    {
        std::lock_guard lock(impl_->mutex);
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
    auto& f = impl_->files[name];
    f.path.clear();
    f.bytes = std::make_shared<const std::string>(std::move(bytes));
    f.gz = std::make_shared<const std::string>(gzipBytes(*f.bytes));
    ++f.version;
}

void RangeFiles::putFile(const std::string& name, const std::string& path) {
    struct stat st {};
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

void RangeFiles::setCutAfter(uint64_t bytes, int times) {
    std::lock_guard lock(impl_->mutex);
    impl_->cutAfter = bytes;
    impl_->cutTimes = times;
}

void RangeFiles::stall(uint64_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->stalling = true;
    impl_->stallAfter = bytes;
}

void RangeFiles::release() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stalling = false;
    }
    impl_->released.notify_all();
}

void RangeFiles::setValidators(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->validators = on;
}

void RangeFiles::setReplyHeader(const std::string& name, const std::string& value) {
    std::lock_guard lock(impl_->mutex);
    if (value.empty())
        impl_->replyHeaders.erase(name);
    else
        impl_->replyHeaders[name] = value;
}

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
