#include "platform/net/HttpClient.h"

#include "platform/net/CurlLibrary.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <sys/eventfd.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unordered_map>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv {

namespace {
using SteadyClock = std::chrono::steady_clock;

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What a header line is trimmed of: its line end and the blanks around its parts.
constexpr std::string_view kHeaderBlanks = " \t\r\n";

// Replies up to this size are handed to their background step on the network thread itself.
constexpr size_t kReplyWorkedHereBytes = 64 * 1024;
// Curl handles kept for the next transfers once theirs ended.
constexpr size_t kKeptEasyHandles = 8;
}  // namespace

// One transfer as the network thread sees it. Built on the main thread from the operation's
// request, then owned by the network thread alone; the operation's request is never read there.
struct HttpTransfer {
    std::shared_ptr<HttpOperation> op;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    std::string postBody;

    HttpResponse response;
    bool headDone = false;
    bool followRedirects = false;
    int maxRedirects = 0;
    int redirectsSeen = 0;
    bool wantsHead = false;
    bool bufferBody = true;
    uint64_t maxBufferedBodyBytes = 0;
    bool sinkRefused = false;
    bool bodyTooLarge = false;
    std::function<bool(const HttpResponse&, std::string_view)> onData;
    std::function<void(const HttpResponse&)> onReplyInBackground;

    std::chrono::nanoseconds timeout{0};
    SteadyClock::time_point lastActivity;
    curl_off_t lastDown = -1, lastUp = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~HttpTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headerList) curl_slist_free_all(headerList);
    }

    void touch() { lastActivity = SteadyClock::now(); }

    // Hands the outcome to the operation on the main thread, with the caller's reference: the
    // operation's request may hold the last reference to a screen, which must go on the main
    // thread, so the caller keeps no other reference. A cancelled operation only goes there.
    static void deliver(std::shared_ptr<HttpOperation> op, std::shared_ptr<HttpResponse> response) {
        if (op->cancelled_) {
            dispatchMain([op = std::move(op)] {});
            return;
        }
        dispatchMain([op = std::move(op), response = std::move(response)] {
            op->complete(std::move(*response));
        });
    }

    // ---- callbacks on the network thread ------------------------------------------------
    static size_t onHeader(char* buffer, size_t size, size_t count, void* userData) {
        auto* t = static_cast<HttpTransfer*>(userData);
        size_t n = size * count;
        if (t->op->cancelled_) return 0;
        t->touch();
        std::string_view line(buffer, n);
        if (line.substr(0, 5) == "HTTP/") {
            // Each reply of a redirect chain (and each 1xx) starts a new head.
            t->response.headers.clear();
            t->response.status = 0;
            t->headDone = false;
            auto space = line.find(' ');
            if (space != std::string_view::npos)
                t->response.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
            return n;
        }
        std::string_view content = trimmed(line, kHeaderBlanks);
        if (content.empty()) {
            t->headEnded();
            return n;
        }
        if (t->headDone) return n;  // trailers
        auto colon = content.find(':');
        if (colon != std::string_view::npos)
            t->response.headers.add(std::string(trimmed(content.substr(0, colon), kHeaderBlanks)),
                                     std::string(trimmed(content.substr(colon + 1), kHeaderBlanks)));
        return n;
    }

    void headEnded() {
        int status = response.status;
        if (status >= 100 && status < 200) return;
        if (followRedirects && isRedirectStatus(status) && response.headers.has("Location") &&
            redirectsSeen < maxRedirects) {
            ++redirectsSeen;
            return;
        }
        headDone = true;
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            response.effectiveUrl = effective;
        if (wantsHead) {
            auto head = std::make_shared<HttpResponse>();
            head->status = response.status;
            head->headers = response.headers;
            head->effectiveUrl = response.effectiveUrl;
            auto operation = op;
            dispatchMain([operation, head] { operation->deliverHeaders(*head); });
        }
    }

    static size_t onBody(char* data, size_t size, size_t count, void* userData) {
        auto* t = static_cast<HttpTransfer*>(userData);
        size_t n = size * count;
        if (t->op->cancelled_) return 0;
        t->touch();
        if (t->onData) {
            std::lock_guard<std::mutex> lock(t->op->sinkMutex_);
            if (t->op->cancelled_) return 0;
            if (!t->onData(t->response, std::string_view(data, n))) {
                t->sinkRefused = true;
                return 0;
            }
        }
        if (t->bufferBody) {
            std::string& body = t->response.body;
            if (body.size() + n > t->maxBufferedBodyBytes) {
                // Refused as it passes the limit: what came goes at once.
                t->bodyTooLarge = true;
                std::string().swap(body);
                return 0;
            }
            // Grown by doubling, but never past the limit: the buffer of a long reply holds at
            // most the limit, not twice it.
            if (body.size() + n > body.capacity())
                body.reserve(static_cast<size_t>(std::min<uint64_t>(
                    t->maxBufferedBodyBytes, std::max<uint64_t>(body.size() + n, uint64_t(body.capacity()) * 2))));
            body.append(data, n);
        }
        return n;
    }

    static int onProgress(void* userData, curl_off_t downTotal, curl_off_t downNow,
                          curl_off_t upTotal, curl_off_t upNow) {
        auto* t = static_cast<HttpTransfer*>(userData);
        HttpOperation& op = *t->op;
        if (op.cancelled_) return 1;
        if (downNow == t->lastDown && upNow == t->lastUp) return 0;
        t->lastDown = downNow;
        t->lastUp = upNow;
        t->touch();
        op.downloadNow_ = downNow;
        op.downloadTotal_ = downTotal;
        op.uploadNow_ = upNow;
        op.uploadTotal_ = upTotal;
        // At most one report on its way to the main loop; it reads the latest figures.
        if (op.progressMode_ == static_cast<int>(HttpProgressMode::Accurate) &&
            !op.progressPending_.exchange(true)) {
            auto operation = t->op;
            dispatchMain([operation] { operation->deliverProgress(); });
        }
        return 0;
    }
};

namespace {

// Test runs set ORVIANTA_LOOPBACK_ONLY: every transfer must stay on this machine, so a
// setting that still names a real host fails at once instead of reaching out.
bool loopbackOnly() {
    static const bool on = [] {
        const char* v = std::getenv("ORVIANTA_LOOPBACK_ONLY");
        return v && *v && std::string(v) != "0";
    }();
    return on;
}

// "127." counts only for a numeric address: a name such as "127.0.0.1.example.com" would be
// looked up on the network.
bool isLoopbackName(std::string_view host) {
    auto numeric = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    return host == "localhost" || host == "[::1]" || host == "::1" ||
           (host.substr(0, 4) == "127." && std::all_of(host.begin(), host.end(), numeric));
}

// True when the URL is a plain "http[s]://host[:port]..." whose host is a loopback name; false
// when it is not that plain (user info, upper case, IPv6 ...) or names another host: curl's
// parser then decides, which costs more than the rest of a request's set-up.
bool isPlainLoopbackUrl(std::string_view url) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (url.substr(0, scheme.size()) != scheme) continue;
        std::string_view rest = url.substr(scheme.size());
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        std::string_view host = authority.substr(0, authority.find(':'));
        std::string_view port =
            host.size() < authority.size() ? authority.substr(host.size() + 1) : "";
        auto hostChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        };
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (host.empty() || !std::all_of(host.begin(), host.end(), hostChar)) return false;
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), digit)) return false;
        return isLoopbackName(host);
    }
    return false;
}

bool isLoopbackHost(const std::string& url) {
    if (isPlainLoopbackUrl(url)) return true;
    CURLU* u = curl_url();
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
            ok = isLoopbackName(host);
            curl_free(host);
        }
    }
    curl_url_cleanup(u);
    return ok;
}

// The same rule for every connection curl opens (redirects included).
curl_socket_t openLoopbackSocket(void*, curlsocktype, struct curl_sockaddr* address) {
    bool loopback = false;
    if (address->family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    if (!loopback) return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

// Builds the curl handle for a request; "" on success, else why it cannot be sent.
std::string configure(HttpTransfer& t, const HttpRequest& r) {
    CURL* easy = t.easy;
    std::string url = r.url;
    bool post = r.method == HttpMethod::Post;
    if (!post && !r.parameters.empty()) {
        url += url.find('?') == std::string::npos ? '?' : '&';
        url += formEncode(r.parameters);
    }
    if (url.empty()) return "the request has no URL";
    if (loopbackOnly()) {
        if (!isLoopbackHost(url)) return "only loopback addresses may be reached in this run";
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Outside input may name a URL: only web transfers, never files or other schemes.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, r.maxRedirects)));
    if (r.acceptCompressed) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, r.acceptCompressed ? 1L : 0L);
    long timeoutMs = std::max(1L, static_cast<long>(r.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    t.timeout = std::chrono::milliseconds(timeoutMs);
    // The silence above is timed here (checkTimeouts); the whole transfer and its speed are
    // timed by curl, whose clocks start with the transfer.
    if (r.totalTimeoutSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(r.totalTimeoutSeconds * 1000.0)));
    if (r.lowSpeedBytesPerSecond > 0 && r.lowSpeedSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                         static_cast<long>(std::min<uint64_t>(r.lowSpeedBytesPerSecond, LONG_MAX)));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(r.lowSpeedSeconds + 0.5)));
    }

    bool hasContentType = r.headers.has("Content-Type");
    if (post) {
        if (!r.parts.empty()) {
            t.mime = curl_mime_init(easy);
            for (const auto& [key, value] : r.parameters) {
                curl_mimepart* part = curl_mime_addpart(t.mime);
                curl_mime_name(part, key.c_str());
                curl_mime_data(part, value.data(), value.size());
            }
            for (const auto& p : r.parts) {
                curl_mimepart* part = curl_mime_addpart(t.mime);
                curl_mime_name(part, p.name.c_str());
                if (!p.filePath.empty()) {
                    if (access(p.filePath.c_str(), R_OK) != 0)
                        return "cannot read the file of the part \"" + p.name + "\"";
                    curl_mime_filedata(part, p.filePath.c_str());
                } else {
                    curl_mime_data(part, p.data.data(), p.data.size());
                }
                if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
                if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
            }
            curl_easy_setopt(easy, CURLOPT_MIMEPOST, t.mime);
        } else {
            if (!r.parameters.empty() || r.body.empty()) {
                t.postBody = formEncode(r.parameters);
                if (!hasContentType)
                    t.headerList = curl_slist_append(
                        t.headerList,
                        "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
            } else {
                t.postBody = r.body;
            }
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.postBody.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.postBody.data());
        }
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    for (const auto& [name, value] : r.headers) {
        // "Name;" is curl's way to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body.
    if (!r.headers.has("Expect")) t.headerList = curl_slist_append(t.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);

    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // Streamed bodies are large downloads: bigger reads mean fewer socket calls and fewer
    // sink calls on the one network thread that serves every transfer.
    if (t.onData) curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    return {};
}

[[nodiscard]] ErrorPtr errorFor(CURLcode code, const HttpTransfer& t) {
    std::string message = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
    HttpErrorCode kind = HttpErrorCode::ConnectionFailure;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: kind = HttpErrorCode::TimedOut; break;
    case CURLE_TOO_MANY_REDIRECTS: kind = HttpErrorCode::TooManyRedirects; break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE: kind = HttpErrorCode::InvalidRequest; break;
    case CURLE_WRITE_ERROR:
        if (t.sinkRefused) {
            kind = HttpErrorCode::Aborted;
            message = "the body sink refused the data";
        } else if (t.bodyTooLarge) {
            kind = HttpErrorCode::Aborted;
            message = "the reply is longer than " + std::to_string(t.maxBufferedBodyBytes) + " bytes";
        }
        break;
    default: break;
    }
    return makeHttpError(kind, message);
}

}  // namespace

struct HttpClient::Impl {
    struct Command {
        std::unique_ptr<HttpTransfer> start;  // set: start it; null: abort `op`
        std::shared_ptr<HttpOperation> op;
    };

    CURLM* multi = nullptr;
    // Wakes the network thread from its poll: an eventfd costs less than curl's own socket
    // pair, on the way of every request.
    int wakeFd = -1;
    std::thread thread;
    std::mutex mutex;
    std::vector<Command> commands;
    bool stopping = false;
    bool stopped = false;
    std::atomic<size_t> active{0};
    // Handles of ended transfers, reset, for the next ones: a fresh handle costs its set-up
    // and its buffers on every request. Any thread, under `keptMutex`.
    std::mutex keptMutex;
    std::vector<CURL*> keptHandles;
    // Network thread only.
    std::unordered_map<HttpOperation*, std::unique_ptr<HttpTransfer>> transfers;
    std::vector<std::shared_ptr<HttpOperation>> unfinished;

    // Requests made while the library still loads, in their order (main thread only).
    std::vector<std::shared_ptr<HttpOperation>> waitingForLibrary;

    // Loading the library sets OpenSSL and curl up (CurlLibrary.cpp); only the handle is ours.
    void setUpLibrary() { multi = curl_multi_init(); }

    void push(Command command) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Commands already waiting have woken the thread, which has not taken them yet.
            wake = commands.empty();
            commands.push_back(std::move(command));
        }
        if (wake) wakeUp();
    }

    void wakeUp() const {
        if (wakeFd < 0) {
            curl_multi_wakeup(multi);
            return;
        }
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
    }

    // Waits for a socket of a transfer, a wake-up or the time-out.
    void poll(int milliseconds) const {
        curl_waitfd wake{wakeFd, CURL_WAIT_POLLIN, 0};
        curl_multi_poll(multi, wakeFd < 0 ? nullptr : &wake, wakeFd < 0 ? 0 : 1, milliseconds,
                        nullptr);
        if (wake.revents) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t drained = read(wakeFd, &count, sizeof count);
        }
    }

    CURL* takeHandle() {
        {
            std::lock_guard<std::mutex> lock(keptMutex);
            if (!keptHandles.empty()) {
                CURL* easy = keptHandles.back();
                keptHandles.pop_back();
                return easy;
            }
        }
        return curl_easy_init();
    }

    // Takes the handle from a transfer that left the multi handle. Only handles of buffered
    // replies are kept: a streamed body is a large download, next to which a fresh handle
    // costs nothing.
    void keepHandle(HttpTransfer& t) {
        if (!t.easy || t.onData) return;
        curl_easy_reset(t.easy);
        std::lock_guard<std::mutex> lock(keptMutex);
        if (keptHandles.size() >= kKeptEasyHandles) return;
        keptHandles.push_back(t.easy);
        t.easy = nullptr;
    }

    void run() {
        for (;;) {
            std::vector<Command> todo;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                todo.swap(commands);
            }
            for (auto& command : todo) {
                if (command.start) {
                    HttpTransfer* t = command.start.get();
                    t->touch();
                    transfers[t->op.get()] = std::move(command.start);
                    curl_multi_add_handle(multi, t->easy);
                } else {
                    auto it = transfers.find(command.op.get());
                    if (it != transfers.end()) drop(it);
                    // The caller may have let go of the cancelled operation already.
                    dispatchMain([op = std::move(command.op)] {});
                }
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                HttpTransfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                if (t) finish(t, msg->data.result);
            }
            checkTimeouts();
            poll(waitMilliseconds());
        }
        // Transfers still under way as the process ends are kept, not torn down here: their
        // callbacks may hold objects whose clean-up belongs to the main thread.
        for (auto it = transfers.begin(); it != transfers.end();) {
            unfinished.push_back(it->second->op);
            it = drop(it);
        }
    }

    int waitMilliseconds() const {
        auto now = SteadyClock::now();
        auto wait = std::chrono::milliseconds(1000);
        for (const auto& [_, t] : transfers) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                t->lastActivity + t->timeout - now);
            wait = std::min(wait, std::max(left + std::chrono::milliseconds(1),
                                           std::chrono::milliseconds(1)));
        }
        return static_cast<int>(wait.count());
    }

    // Our own time-out: the longest stretch in which no byte moved, like the platform's,
    // rather than curl's limit on the whole transfer (which would cut long downloads).
    void checkTimeouts() {
        auto now = SteadyClock::now();
        std::vector<HttpTransfer*> late;
        for (const auto& [_, t] : transfers)
            if (now - t->lastActivity > t->timeout) late.push_back(t.get());
        for (HttpTransfer* t : late) {
            std::snprintf(t->errorBuffer, sizeof t->errorBuffer,
                          "no data moved for %.3f seconds",
                          std::chrono::duration<double>(t->timeout).count());
            finish(t, CURLE_OPERATION_TIMEDOUT);
        }
    }

    void finish(HttpTransfer* t, CURLcode code) {
        long status = 0;
        if (curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status)
            t->response.status = static_cast<int>(status);
        char* effective = nullptr;
        if (curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective)
            t->response.effectiveUrl = effective;
        if (code != CURLE_OK) t->response.error = errorFor(code, *t);
        auto response = std::make_shared<HttpResponse>(std::move(t->response));
        auto op = t->op;
        auto hook = code == CURLE_OK ? std::move(t->onReplyInBackground) : nullptr;
        // The transfer lets go of the operation before its answer is posted, so that the
        // network thread never holds the last reference once the main thread has the answer.
        // Still counted as under way until then: whoever sees no transfer under way and then
        // runs the main loop's work hears every answer.
        ++active;
        drop(transfers.find(op.get()));
        if (hook && !op->cancelled_ && response->body.size() <= kReplyWorkedHereBytes) {
            // A small reply is worked on here and goes straight to the main thread: a worker
            // would cost one more wake-up than the work itself.
            hook(*response);
            hook = nullptr;
            HttpTransfer::deliver(std::move(op), std::move(response));
            --active;
        } else if (hook && !op->cancelled_) {
            // A large one goes to a worker, so that other transfers need not wait for it.
            dispatchGlobal([this, op = std::move(op), response = std::move(response),
                            hook = std::move(hook)]() mutable {
                if (!op->cancelled_) hook(*response);
                hook = nullptr;
                HttpTransfer::deliver(std::move(op), std::move(response));
                --active;
            });
        } else {
            hook = nullptr;
            HttpTransfer::deliver(std::move(op), std::move(response));
            --active;
        }
    }

    using TransferMap = std::unordered_map<HttpOperation*, std::unique_ptr<HttpTransfer>>;
    // The count drops once the network thread no longer holds the transfer.
    TransferMap::iterator drop(TransferMap::iterator it) {
        curl_multi_remove_handle(multi, it->second->easy);
        keepHandle(*it->second);
        auto next = transfers.erase(it);
        --active;
        return next;
    }
};

HttpClient& HttpClient::shared() {
    static HttpClient* client = [] {
        // The main loop must outlive the network thread, which posts to it: make sure it
        // exists before the exit handler below is registered, so that it is destroyed after.
        RunLoop::main();
        auto* made = new HttpClient();
        std::atexit([] { HttpClient::shared().shutdown(); });
        return made;
    }();
    return *client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without the eventfd the thread is woken through curl's multi handle: it must exist first.
    if (impl_->wakeFd < 0) impl_->setUpLibrary();
    impl_->thread = std::thread([impl = impl_.get()] {
        // The library may still be loading (the program starts that as it starts): this thread
        // waits for it, not the one that made the client.
        if (!impl->multi) impl->setUpLibrary();
        impl->run();
    });
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::shutdown() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopped) return;
        impl_->stopping = true;
        impl_->stopped = true;
    }
    impl_->wakeUp();
    if (impl_->thread.joinable()) impl_->thread.join();
    {
        std::lock_guard<std::mutex> lock(impl_->keptMutex);
        for (CURL* easy : impl_->keptHandles) curl_easy_cleanup(easy);
        impl_->keptHandles.clear();
    }
    curl_multi_cleanup(impl_->multi);
    impl_->multi = nullptr;
    if (impl_->wakeFd >= 0) close(impl_->wakeFd);
}

std::shared_ptr<HttpOperation> HttpClient::send(
    HttpRequest request, std::function<void(const HttpResponse&)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    if (completion) request.completion = std::move(completion);
    auto op = HttpOperation::create(std::move(request));
    op->start();
    return op;
}

size_t HttpClient::activeTransferCount() const { return impl_->active.load(); }

void HttpClient::whenATransferSucceeds(std::function<void()> then) {
    ORV_DCHECK_MAIN_THREAD();
    if (then) successWaiters_.push_back(std::move(then));
}

void HttpClient::transferSucceeded() {
    ORV_DCHECK_MAIN_THREAD();
    if (successWaiters_.empty()) return;
    // Taken first: a block may wait for the next success again.
    auto waiting = std::move(successWaiters_);
    successWaiters_.clear();
    for (auto& then : waiting) then();
}

void HttpClient::start(const std::shared_ptr<HttpOperation>& operation) {
    if (!net::curlLibraryReady() || !impl_->waitingForLibrary.empty()) {
        // Made while the network library still loads: the request waits for it behind those
        // made before, counted as under way, and the main thread goes on (it would wait for
        // the whole load here).
        ++impl_->active;
        impl_->waitingForLibrary.push_back(operation);
        if (impl_->waitingForLibrary.size() == 1) {
            net::whenCurlLibraryReady([this] {
                auto waiting = std::move(impl_->waitingForLibrary);
                impl_->waitingForLibrary.clear();
                for (auto& op : waiting) {
                    --impl_->active;
                    if (!op->isCancelled()) start(op);
                }
            });
        }
        return;
    }
    auto t = std::make_unique<HttpTransfer>();
    t->op = operation;
    const HttpRequest& r = operation->request();
    t->followRedirects = r.followRedirects;
    t->maxRedirects = std::max(0, r.maxRedirects);
    t->wantsHead = static_cast<bool>(r.onResponseHeaders);
    t->bufferBody = r.bufferBody;
    t->maxBufferedBodyBytes = r.maxBufferedBodyBytes;
    t->onData = r.onData;
    t->onReplyInBackground = r.onReplyInBackground;
    t->easy = impl_->takeHandle();
    std::string problem = t->easy                            ? configure(*t, r)
                          : !net::curlUnavailableReason().empty() ? net::curlUnavailableReason()
                                                                  : "cannot make a transfer";
    if (!problem.empty()) {
        auto response = std::make_shared<HttpResponse>();
        response->error = makeHttpError(HttpErrorCode::InvalidRequest, problem);
        HttpTransfer::deliver(std::move(t->op), std::move(response));
        return;
    }
    ++impl_->active;
    impl_->push({std::move(t), nullptr});
}

void HttpClient::abort(const std::shared_ptr<HttpOperation>& operation) {
    impl_->push({nullptr, operation});
}

}  // namespace orv
