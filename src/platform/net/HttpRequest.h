#pragma once
// What one HTTP transfer asks for and what it got back. Plain values: build an HttpRequest,
// hand it to an HttpOperationQueue or to HttpClient::send(), read the HttpResponse on the
// main thread.
//
// Thread-safety: the types here are values with no locking of their own; a request belongs to
// the thread that builds it until it is handed over, a response to the main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"

namespace orv {

struct HttpResponse;

// Errors of the client itself (no connection, time-out, cancellation ...). A reply with any
// HTTP status, 404 and 500 included, is not an error: the transfer finished.
inline constexpr const char* kHttpClientErrorDomain = "HttpClientErrorDomain";
enum class HttpErrorCode : int64_t {
    ConnectionFailure = 1,  // could not connect, or the connection broke mid-transfer
    TimedOut = 2,           // nothing moved for longer than the time-out, the whole transfer
                            // took longer than its total, or it stayed under its speed floor
    Cancelled = 3,          // cancel(true)
    InvalidRequest = 4,     // the request could not be built (bad URL, unreadable file part)
    Aborted = 5,            // the body sink refused a chunk, or a kept body passed its limit
    TooManyRedirects = 6,
};
// The user-info key of an error's readable text.
inline constexpr const char* kHttpErrorInfoMessage = "message";

enum class HttpMethod { Get, Post };

// Coarse progress tells the receivers 0 when the transfer starts and 1 when it finishes;
// accurate progress also tells them the fraction of bytes moved in between.
enum class HttpProgressMode { Coarse, Accurate };

// A receiver of progress, held weakly by the transfer. Main thread only.
class HttpProgressDelegate {
public:
    virtual ~HttpProgressDelegate() = default;
    // `progress` runs from 0 to 1.
    virtual void setProgress(double progress) = 0;
};

// Header fields in the order they were set; names compare without case.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // Replaces every field of that name by one field (at the place of the first).
    void set(const std::string& name, const std::string& value);
    // Appends a field, keeping earlier ones of the same name.
    void add(const std::string& name, const std::string& value);
    void remove(const std::string& name);
    bool has(const std::string& name) const;
    // The first field of that name, "" when there is none.
    std::string value(const std::string& name) const;
    void clear() { fields_.clear(); }

    bool empty() const { return fields_.empty(); }
    size_t size() const { return fields_.size(); }
    std::vector<Field>::const_iterator begin() const { return fields_.begin(); }
    std::vector<Field>::const_iterator end() const { return fields_.end(); }

private:
    std::vector<Field> fields_;
};

// One part of a multipart form body. A part with no file name is a plain field.
struct HttpFormPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;      // the part's bytes, unless filePath is set
    std::string filePath;  // read when the transfer is sent (a missing file fails the transfer)

    static HttpFormPart field(std::string name, std::string value);
    static HttpFormPart bytes(std::string name, std::string data, std::string fileName,
                              std::string contentType);
    static HttpFormPart file(std::string name, std::string path, std::string fileName,
                             std::string contentType);
};

// Values the caller keeps with a transfer (the request engine keeps its own request object
// there). Never read by the client.
using HttpUserInfo = std::map<std::string, std::any>;

// The shared pointer kept under `key` when it holds a T, else null.
template <class T>
std::shared_ptr<T> userInfoObject(const HttpUserInfo& info, const std::string& key) {
    auto it = info.find(key);
    if (it == info.end()) return nullptr;
    if (auto* p = std::any_cast<std::shared_ptr<T>>(&it->second)) return *p;
    return nullptr;
}

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;

    // GET: appended to the URL as the query; POST: the form fields. Keys and values are sent
    // escaped once more by formEscape() (multipart fields go as they are).
    std::vector<std::pair<std::string, std::string>> parameters;
    // POST only: any part makes the body multipart form data (parameters become its fields).
    std::vector<HttpFormPart> parts;
    // POST only, used when there are neither parameters nor parts: the body as it is; its
    // type comes from the "Content-Type" header.
    std::string body;

    // Longest time without any byte moving (connecting included) before the transfer fails.
    double timeoutSeconds = 60;
    // Longest time the whole transfer may take, from its start on the network thread, however
    // steadily bytes come (0: no such limit). A server that trickles its head or body a byte
    // at a time fails it (TimedOut) all the same.
    double totalTimeoutSeconds = 0;
    // A floor on the speed: a transfer whose bytes move slower than lowSpeedBytesPerSecond
    // for lowSpeedSeconds (whole seconds, at least 1) in a row fails (TimedOut). 0 turns it
    // off. For long downloads, which no total time-out fits.
    uint64_t lowSpeedBytesPerSecond = 0;
    double lowSpeedSeconds = 0;
    // A service call's time-out as the platforms count one: `seconds` without a byte moving
    // (connecting included) fail the transfer, and a reply whose bytes keep coming loads
    // however long it takes, up to a far longer bound on the whole transfer
    // (kWholeTransferTimeoutFactor times `seconds`), which ends a server that trickles for ever.
    static constexpr double kWholeTransferTimeoutFactor = 10;
    void setServiceTimeout(double seconds);
    bool followRedirects = false;
    int maxRedirects = 5;
    // Asks for a gzip or deflate body and hands it on decoded. When off, a compressed body
    // (the server may send one anyway) arrives as it is; see "Content-Encoding".
    bool acceptCompressed = true;

    HttpProgressMode progressMode = HttpProgressMode::Coarse;
    std::weak_ptr<HttpProgressDelegate> downloadProgress;
    std::weak_ptr<HttpProgressDelegate> uploadProgress;

    HttpUserInfo userInfo;

    // Main thread: the status line and headers of the final reply (after redirects that
    // were followed), before its body.
    std::function<void(const HttpResponse& head)> onResponseHeaders;
    // NETWORK THREAD: each chunk of the body as it arrives, with the reply's head. Answer
    // false to stop the transfer (it fails with Aborted). Once cancel() has returned the sink
    // is not called again; it must not wait for the main thread.
    std::function<bool(const HttpResponse& head, std::string_view chunk)> onData;
    // When false the body is not kept in the response (a sink takes it): constant memory.
    bool bufferBody = true;
    // The longest body kept in the response, decoded: a longer one fails the transfer
    // (Aborted) as it passes the limit, whatever the server announced or how small its
    // compressed form was, and its response keeps no body (what came is thrown away, so a
    // refused reply costs no more memory than the limit). The service's replies are a few
    // hundred kilobytes at most.
    uint64_t maxBufferedBodyBytes = uint64_t(32) << 20;

    // Main thread: called once when the transfer finished or failed (also for cancel(true)),
    // before the queue's own handlers.
    std::function<void(const HttpResponse&)> completion;
    // A BACKGROUND THREAD (the network thread for a reply of up to 64 KB, else a worker):
    // called once with the reply of a transfer that finished (any status, no client error)
    // before the reply goes on to the main thread, so that work on the reply (parsing it) need
    // not pass through the main loop first. Keep it short, and never wait for the main
    // thread. Not called for a transfer cancelled before its reply came in.
    std::function<void(const HttpResponse&)> onReplyInBackground;
};

struct HttpResponse {
    int status = 0;  // 0 when no reply arrived
    HttpHeaders headers;
    std::string body;
    std::string effectiveUrl;  // after redirects
    ErrorPtr error;            // null when the transfer finished (whatever the status)
};

std::ostream& operator<<(std::ostream& os, const HttpResponse& response);

// Percent-escapes UTF-8 text for a form body or a query: everything but ASCII letters,
// digits, "-", "." and "_" becomes %XX (upper-case hex).
std::string formEscape(std::string_view text);
// key=value pairs joined by "&", each key and value escaped with formEscape().
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& pairs);

[[nodiscard]] ErrorPtr makeHttpError(HttpErrorCode code, const std::string& message);

}  // namespace orv
