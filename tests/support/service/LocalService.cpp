/*
 * Runs an HTTP server on the loopback address that answers with canned JSON or registered
 * handlers, and can be told to misbehave per route. A request is parsed, its OAuth signature
 * checked if wanted, recorded, then perhaps held or delayed before its answer is put together and
 * sent. Settings, holds and the request record share one mutex, and one condition variable wakes
 * the waiting requests on release or stop. Paths pass through routeOf on both the setting and the
 * request side, so they meet under the same key.
 */
#include "support/service/LocalService.h"

#include "support/service/ListenBacklog.h"
#include "support/service/ServerListening.h"

#include <httplib.h>
#include "platform/foundation/InstallLayout.h"
#include "platform/foundation/JsonValue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <strings.h>
#include <thread>

#include "support/service/OAuthCheck.h"

namespace orv::test {

namespace {

// HTTP header names ignore case. Comparing the lengths first keeps a mere prefix from matching.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// What a test has asked of one route. The settings are independent and can be combined; an empty
// optional leaves the normal answer alone, and handle() applies rc, then rawBody, then status, so
// the later ones win.
struct Behaviour {
    std::optional<int> status;
    std::optional<std::pair<std::string, std::string>> rawBody;  // body, content type
    std::optional<std::pair<int64_t, std::string>> rc;           // rc, rm
    double delaySeconds = 0;
    bool closeConnection = false;
    double trickleSeconds = 0;  // between two bytes of the body
    // The default is beyond any body, so a trickle runs to its end unless a limit is set.
    size_t trickleBytes = SIZE_MAX;  // how many bytes of the body trickle before it goes silent
    std::optional<bool> verify;
};

// A held request has its ticket in `waiting`. Releasing moves the ticket to `released`, where it
// stays until the request's own thread wakes and takes it out.
struct Hold {
    bool holding = false;
    std::deque<uint64_t> waiting;  // tickets, oldest first
    std::set<uint64_t> released;
};

Json envelope(int64_t rc, const std::string& rm) {
    return Json{{"rc", rc}, {"rm", rm}, {"data", Json::object()}};
}

}  // namespace

// Gives the first match, and an empty text for a missing header as for an empty one.
std::string ServiceRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (sameText(key, name)) return value;
    return {};
}

bool ServiceRequest::hasParam(const std::string& name) const {
    for (const auto& p : params)
        if (p.first == name) return true;
    return false;
}

// The first value wins when a name repeats. Missing and empty look alike here, so hasParam tells
// them apart.
std::string ServiceRequest::param(const std::string& name) const {
    for (const auto& p : params)
        if (p.first == name) return p.second;
    return {};
}

// The pointer leads into this request's own list, so it lasts only as long as the request and its
// files stay unchanged.
const ServiceRequest::File* ServiceRequest::file(const std::string& name) const {
    for (const auto& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

struct LocalService::Impl {
    // Guards `stopping`, the settings, the holds and the record. The server, its thread and the
    // port are handled outside it by reservePort(), start() and stop(), which therefore belong to
    // one controlling thread.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int port = 0;
    bool portReserved = false;  // reservePort() named `port`; start() listens there

    std::map<std::string, Json> replies;
    std::map<std::pair<std::string, std::string>, ServiceHandler> handlers;  // (method, route)
    std::map<std::string, Behaviour> behaviours;
    std::function<void(Json&)> replyFilter;
    std::map<std::string, Hold> holds;
    // Shared by all routes and never reset, so a ticket names one request.
    uint64_t nextTicket = 1;
    std::map<std::string, std::string> consumers, tokens;
    bool verifyAll = true;
    std::vector<ServiceRequest> record;

    ServiceRequest read(const httplib::Request& req) const {
        ServiceRequest r;
        r.method = req.method;
        r.target = req.target.empty() ? req.path : req.target;
        // Without a query this is npos, and the substr below then takes the whole target. The path
        // stays undecoded, as check() needs it for the signature.
        size_t question = r.target.find('?');
        r.path = r.target.substr(0, question);
        r.route = routeOf(r.path);
        for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
        r.body = req.body;
        std::string contentType = r.header("Content-Type");
        if (req.is_multipart_form_data()) {
            for (const auto& [name, part] : req.files) {
                // A part without a file name is an ordinary form field, so it joins the
                // parameters; the others become files.
                if (part.filename.empty())
                    r.params.emplace_back(name, part.content);
                else
                    r.files.push_back({name, part.filename, part.content_type, part.content});
            }
        } else if (r.method == "POST") {
            // A POST takes its parameters from a form body only. Any other body stays in `body`,
            // and a query on a POST target is not read into the parameters.
            if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0)
                r.params = parseFormText(r.body);
        } else if (question != std::string::npos) {
            r.params = parseFormText(std::string_view(r.target).substr(question + 1));
        }
        return r;
    }

    // Rebuilds the base text from what arrived: the URL as sent (scheme, the Host header,
    // the path without query) and every parameter but the signature.
    void check(ServiceRequest& r) const {
        r.signatureChecked = true;
        Pairs params;
        std::optional<std::string> signature;
        for (const auto& p : r.params) {
            if (p.first == "oauth_signature")
                signature = p.second;
            else
                params.push_back(p);
        }
        auto refuse = [&](std::string why) { r.signatureProblem = std::move(why); };
        // Each refusal leaves signatureValid unset and notes its reason, which handle() turns into
        // a 401.
        if (!signature) return refuse("no oauth_signature");
        if (r.param("oauth_signature_method") != "HMAC-SHA1")
            return refuse("oauth_signature_method is not HMAC-SHA1");
        auto consumer = consumers.find(r.param("oauth_consumer_key"));
        if (consumer == consumers.end()) return refuse("unknown oauth_consumer_key");
        // Stays empty for a request without a token, which is then signed with the consumer secret
        // alone.
        std::string tokenSecret;
        if (r.hasParam("oauth_token")) {
            auto token = tokens.find(r.param("oauth_token"));
            if (token == tokens.end()) return refuse("unknown oauth_token");
            tokenSecret = token->second;
        }
        std::string url = "http://" + r.header("Host") + r.path;
        std::string base = oauthBaseText(r.method, url, params);
        // The base text in the message lets a test compare it with the client's. handle() cuts the
        // reply at the ";", so the full text is found only in the recorded request.
        if (oauthSignature(base, consumer->second, tokenSecret) != *signature)
            return refuse("signature mismatch; base text: " + base);
        r.signatureValid = true;
    }

    // Blocks a request while its route is held. The caller's lock must be owned; waiting gives it
    // up, so other requests and the test's calls go on meanwhile.
    void waitIfHeld(const std::string& route, std::unique_lock<std::mutex>& lock) {
        Hold& h = holds[route];
        if (!h.holding) return;
        uint64_t ticket = nextTicket++;
        h.waiting.push_back(ticket);
        changed.wait(lock, [&] {
            Hold& now = holds[route];
            // Going by ticket lets releaseOne() free a single request: with 1, 2 and 3 waiting, it
            // frees 1 while 2 and 3 sleep on. It also lets a released request through when the
            // route is held again before its thread wakes.
            return stopping || !now.holding || now.released.count(ticket) > 0;
        });
        Hold& now = holds[route];
        now.released.erase(ticket);
        // Releasing has already taken the ticket off this queue, so the loop finds it only when
        // stop() ended the wait.
        for (auto it = now.waiting.begin(); it != now.waiting.end(); ++it)
            if (*it == ticket) {
                now.waiting.erase(it);
                break;
            }
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        ServiceRequest request = read(req);
        Behaviour behaviour;
        ServiceHandler handler;
        std::optional<Json> reply;
        std::function<void(Json&)> filter;
        {
            std::unique_lock<std::mutex> lock(mutex);
            auto b = behaviours.find(request.route);
            // Copied before the wait, so changing a behaviour does not affect requests already
            // held or delayed.
            if (b != behaviours.end()) behaviour = b->second;
            if (behaviour.verify.value_or(verifyAll)) check(request);
            // Recorded after the check, so the record carries its outcome, and before the wait, so
            // a test can see a request that is still held.
            record.push_back(request);
            waitIfHeld(request.route, lock);
            // The delay begins once a hold has ended, and stop() cuts it short.
            if (behaviour.delaySeconds > 0)
                changed.wait_for(lock, std::chrono::duration<double>(behaviour.delaySeconds),
                                 [&] { return stopping; });
            // Handler, canned reply and filter are looked up after the wait, so a reply set while
            // a request is held is the one it gets. A handler for the exact method goes before one
            // registered with an empty method.
            auto h = handlers.find({request.method, request.route});
            if (h == handlers.end()) h = handlers.find({"", request.route});
            if (h != handlers.end()) handler = h->second;
            auto f = replies.find(request.route);
            if (f != replies.end()) reply = f->second;
            filter = replyFilter;
        }
        // Filter and handler run without the mutex, so they may call back into the service, whose
        // methods take it. The filter sees canned replies only, on this request's copy.
        if (reply && filter) filter(*reply);

        ServiceReply out;
        // A failed signature wins over handler, rc, raw body and status. Trickling and early
        // closing still apply to the 401 below.
        if (request.signatureChecked && !request.signatureValid) {
            out.status = 401;
            out.body = envelope(401, "signature check failed: " +
                                         request.signatureProblem.substr(
                                             0, request.signatureProblem.find(';')))
                           .dump();
        } else {
            // A handler goes before a canned reply for the same route.
            if (handler) {
                handler(request, out);
            } else if (reply) {
                out.body = reply->dump();
            } else {
                out.status = 404;
                out.body = envelope(404, "no reply for " + request.route).dump();
            }
            if (behaviour.rc) {
                // Keeps the canned reply's other fields, such as its data, and overwrites only the
                // code and message. A handler has still run, but its body is replaced and its
                // status becomes 200.
                Json e = reply && reply->is_object() ? *reply : envelope(0, "");
                e["rc"] = behaviour.rc->first;
                e["rm"] = behaviour.rc->second;
                out.status = 200;
                out.body = e.dump();
                out.contentType = "application/json; charset=utf-8";
            }
            if (behaviour.rawBody) {
                out.body = behaviour.rawBody->first;
                out.contentType = behaviour.rawBody->second;
            }
            if (behaviour.status) out.status = *behaviour.status;
        }
        // HTTP allows no body with these two statuses.
        if (out.status == 204 || out.status == 304) out.body.clear();

        res.status = out.status;
        for (const auto& [key, value] : out.headers) res.set_header(key.c_str(), value);
        if (behaviour.trickleSeconds > 0 && !out.body.empty()) {
            // The head at once, then the body a byte at a time, up to the bytes that go before
            // a silence; stop() lets it go.
            auto body = std::make_shared<std::string>(out.body);
            const auto pause = std::chrono::duration<double>(behaviour.trickleSeconds);
            const size_t silentAfter = behaviour.trickleBytes;
            res.set_content_provider(
                body->size(), out.contentType,
                [this, body, pause, silentAfter](size_t offset, size_t, httplib::DataSink& sink) {
                    // With a limit of 3, bytes 0 to 2 are sent, then the call at offset 3 waits
                    // for stop(). The announced length is still the whole body, so the client
                    // keeps expecting more.
                    if (offset >= silentAfter) {
                        std::unique_lock<std::mutex> lock(mutex);
                        changed.wait(lock, [this] { return stopping; });
                        return false;
                    }
                    if (offset >= body->size() || !sink.write(body->data() + offset, 1)) return false;
                    std::unique_lock<std::mutex> lock(mutex);
                    // The wait yields true when stopping, and the negation then ends the transfer.
                    // The pause follows each byte, so 10 bytes at 0.5 seconds take about 5
                    // seconds.
                    return !changed.wait_for(lock, pause, [this] { return stopping; });
                });
        } else if (behaviour.closeConnection) {
            // The head promises more than is sent; half the body goes, then the connection.
            auto body = std::make_shared<std::string>(out.body);
            res.set_content_provider(
                body->size() + 1, out.contentType,
                [body](size_t, size_t, httplib::DataSink& sink) {
                    if (body->size() / 2) sink.write(body->data(), body->size() / 2);
                    return false;
                });
        } else {
            res.set_content(out.body, out.contentType.c_str());
        }
    }
};

const std::string& serviceDataDirectory() {
    // Worked out once, at the first call. The string is never deleted, so the reference stays
    // valid while other static objects are destroyed at exit.
    static const std::string* directory =
        new std::string(install_layout::installedOr(install_layout::kServiceData, ORV_SERVICE_DATA_DIR));
    return *directory;
}

// The installed fixtures are loaded first, so a later setReply() or loadFixtures() replaces their
// entries.
LocalService::LocalService() : impl_(std::make_unique<Impl>()) { loadFixtures(serviceDataDirectory()); }

// The server's threads use Impl through a raw pointer, so they must have ended before it is
// destroyed.
LocalService::~LocalService() { stop(); }

// Settles the port ahead of start(), so that url() can already name it.
bool LocalService::reservePort(int port) {
    const int held = holdLoopbackPort(port);
    if (held <= 0) return false;
    impl_->port = held;
    impl_->portReserved = true;
    return true;
}

bool LocalService::start(int port) {
    // An explicit port overrides a reservation. The flag is cleared next, so a reservation serves
    // one start only.
    if (port == 0 && impl_->portReserved) port = impl_->port;
    impl_->portReserved = false;
    stop();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Must follow stop(), which leaves the flag set; otherwise holds, delays and trickles
        // would end at once after a restart.
        impl_->stopping = false;
    }
    auto server = std::make_unique<httplib::Server>();
    // Held replies occupy threads; leave room for the transfers that go on meanwhile.
    server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection, answered with "Connection: close": a client never reuses a
    // connection the service is about to drop (which read as an empty reply on a busy
    // machine), and stop() never waits for a kept-alive connection. The time-out only bounds
    // the wait for a connection's first request.
    server->set_keep_alive_max_count(1);
    server->set_keep_alive_timeout(5);
    Impl* impl = impl_.get();
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    const int bound = bindLoopbackPort(*server, port);
    if (bound <= 0) return false;
    // Needs a socket that already listens, hence after binding. A failure only leaves the shorter
    // backlog, so the start goes on.
    raiseListenBacklog(bound);
    impl_->port = bound;
    // Ownership moves into Impl before listening begins, so that stop() can reach the server; the
    // plain pointer still names it here.
    httplib::Server* raw = server.get();
    impl_->server = std::move(server);
    return startListening(*raw, impl_->listener);
}

void LocalService::stop() {
    // Makes repeated calls harmless, including the ones from start() and the destructor.
    if (!impl_->server) return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Set under the mutex, or a request that has just tested the flag and is about to sleep
        // could miss the wake-up.
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    // The order matters: waiting requests are woken first so that their threads can finish, then
    // the listener is joined, and only then is the server destroyed. The port number is kept, so
    // baseUrl() still gives the old address.
    impl_->server->stop();
    if (impl_->listener.joinable()) impl_->listener.join();
    impl_->server.reset();
}

int LocalService::port() const { return impl_->port; }

std::string LocalService::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string LocalService::url(const std::string& path) const { return baseUrl() + path; }

// Each .json file holds one object of path to reply. A file that is damaged or no object makes the
// result false, but the others still load. Directory order is unspecified, so a path should not
// appear in two files of one folder.
bool LocalService::loadFixtures(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        Json all = Json::parse(in, nullptr, false);
        if (!all.is_object()) {
            ok = false;
            continue;
        }
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (auto it = all.begin(); it != all.end(); ++it)
            impl_->replies[routeOf(it.key())] = it.value();
    }
    return ok;
}

void LocalService::setReply(const std::string& path, const Json& reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->replies[routeOf(path)] = reply;
}

// An empty method serves requests of either kind that have no handler of their own. A second
// registration for the same pair replaces the first.
void LocalService::on(const std::string& method, const std::string& path,
                      ServiceHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->handlers[{method, routeOf(path)}] = std::move(handler);
}

// Returns a copy that a caller can wrap and register again. It looks for the exact method only,
// without handle()'s fallback to the empty one, and gives an empty function when nothing is found.
ServiceHandler LocalService::handlerFor(const std::string& method, const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto found = impl_->handlers.find({method, routeOf(path)});
    return found == impl_->handlers.end() ? ServiceHandler() : found->second;
}

// An empty function turns filtering off.
void LocalService::setReplyFilter(std::function<void(Json&)> filter) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->replyFilter = std::move(filter);
}

void LocalService::setStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].status = status;
}

void LocalService::setRawBody(const std::string& path, std::string body,
                              std::string contentType) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].rawBody = {std::move(body), std::move(contentType)};
}

void LocalService::setRc(const std::string& path, int64_t rc, std::string rm) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].rc = {rc, std::move(rm)};
}

void LocalService::setDelay(const std::string& path, double seconds) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].delaySeconds = seconds;
}

void LocalService::setCloseConnection(const std::string& path, bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].closeConnection = on;
}

void LocalService::setTrickle(const std::string& path, double secondsPerByte, size_t silentAfterBytes) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].trickleSeconds = secondsPerByte;
    impl_->behaviours[routeOf(path)].trickleBytes = silentAfterBytes;
}

// Overrides the service-wide setting for this route, in either direction.
void LocalService::setVerifySignature(const std::string& path, bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours[routeOf(path)].verify = on;
}

// Drops the route's signature setting along with the rest, so setVerifySignatures() decides again.
// Holds are kept apart and stay.
void LocalService::clearBehaviours(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->behaviours.erase(routeOf(path));
}

// Catches requests that arrive from now on; those already past the wait are not affected.
void LocalService::hold(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->holds[routeOf(path)].holding = true;
}

void LocalService::release(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        Hold& h = impl_->holds[routeOf(path)];
        h.holding = false;
        // Marked one by one, so that a hold() right after does not catch them again.
        h.released.insert(h.waiting.begin(), h.waiting.end());
        h.waiting.clear();
    }
    impl_->changed.notify_all();
}

// Lets the longest-waiting request go while the route stays held. With nobody waiting it does
// nothing, and no release is saved up for a later request.
void LocalService::releaseOne(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        Hold& h = impl_->holds[routeOf(path)];
        if (h.waiting.empty()) return;
        h.released.insert(h.waiting.front());
        h.waiting.pop_front();
    }
    impl_->changed.notify_all();
}

// Counts tickets still queued, so a released request drops out at once, even before its thread has
// woken.
size_t LocalService::heldCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->holds.find(routeOf(path));
    return it == impl_->holds.end() ? 0 : it->second.waiting.size();
}

void LocalService::addConsumer(const std::string& key, const std::string& secret) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->consumers[key] = secret;
}

void LocalService::addToken(const std::string& token, const std::string& secret) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->tokens[token] = secret;
}

void LocalService::setVerifySignatures(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->verifyAll = on;
}

// Returns a copy, which later requests do not change. Held requests are included.
std::vector<ServiceRequest> LocalService::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->record;
}

std::vector<ServiceRequest> LocalService::requests(const std::string& path) const {
    std::string route = routeOf(path);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<ServiceRequest> out;
    for (const auto& r : impl_->record)
        if (r.route == route) out.push_back(r);
    return out;
}

size_t LocalService::requestCount(const std::string& path) const {
    std::string route = routeOf(path);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    size_t n = 0;
    for (const auto& r : impl_->record)
        if (r.route == route) ++n;
    return n;
}

// Searches from the newest back. Without a match the result is an empty request, so use
// requestCount() to tell whether one came.
ServiceRequest LocalService::lastRequest(const std::string& path) const {
    std::string route = routeOf(path);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto it = impl_->record.rbegin(); it != impl_->record.rend(); ++it)
        if (it->route == route) return *it;
    return {};
}

void LocalService::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->record.clear();
}

// Collapses runs of slashes, so "/a//b" becomes "/a/b"; a single trailing slash stays and makes a
// different route. A query is not removed here, while read() cuts it off beforehand, so routes are
// to be named without one.
std::string LocalService::routeOf(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (!(c == '/' && !out.empty() && out.back() == '/')) out.push_back(c);
    return out;
}

std::string replacedEverywhere(std::string text, const std::string& from, const std::string& to) {
    // Goes on behind the inserted text, so a replacement that contains `from` is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace orv::test
