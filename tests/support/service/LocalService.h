#pragma once
// The local service: a real HTTP server on 127.0.0.1 that answers the service's paths from
// fixture replies (the envelope {"rc", "rm", "data"}), records every request it receives,
// checks each request's OAuth signature (401 when it does not match), and can be told per
// path to misbehave: another status, a body that is not JSON, an "rc" other than 0, a delay,
// a reply held until the test lets it go, a connection closed in the middle of the reply, or a
// body that trickles a byte at a time.
//
// Paths are compared after runs of "/" are folded into one, so "//nb/notify/get.php" (as
// service URLs are written) and "/nb/notify/get.php" name the same path. The signature,
// however, is checked against the URL exactly as it arrived.
//
// Thread-safety: every member may be called from any thread; handlers run on the server's
// own threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

// The folder of the sample content: an installed tree's beside the program, else the source
// tree's.
const std::string& serviceDataDirectory();

// `text` with every `from` in it replaced by `to` (a page template's placeholders).
std::string replacedEverywhere(std::string text, const std::string& from, const std::string& to);

struct ServiceRequest {
    struct File {
        std::string name, fileName, contentType, content;
    };
    std::string method;
    std::string target;  // path and query as they arrived
    std::string path;    // the path as it arrived, without query
    std::string route;   // the path with runs of "/" folded
    std::vector<std::pair<std::string, std::string>> headers;
    // The query (GET) or the form (POST), with one round of escaping undone; the fields of a
    // multipart body as they came.
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<File> files;  // multipart parts with a file name
    std::string body;         // the raw body
    bool signatureChecked = false;
    bool signatureValid = false;
    std::string signatureProblem;  // why it was refused

    std::string header(const std::string& name) const;  // "" when missing; any case
    bool hasParam(const std::string& name) const;
    std::string param(const std::string& name) const;  // "" when missing
    const File* file(const std::string& name) const;
};

struct ServiceReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

using ServiceHandler = std::function<void(const ServiceRequest&, ServiceReply&)>;

class LocalService {
public:
    LocalService();  // loads the fixture replies of the source tree
    ~LocalService();

    // Listens on 127.0.0.1 at `port` (0: a free port chosen by the system, or the port
    // reserved before).
    bool start(int port = 0);
    // Holds 127.0.0.1:`port` (0: a free port) for this service without listening: port(),
    // baseUrl() and url() name it from now on, a connection to it is refused, and start()
    // listens there. For the replies that name the service's address (a guide's pages), made
    // before anyone can connect. False when the port is another process's.
    bool reservePort(int port = 0);
    // Lets held replies go and stops; waits for the server's threads.
    void stop();
    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    std::string url(const std::string& path) const;

    // ---- replies ----------------------------------------------------------------------
    // Reads every "*.json" file of `dir` holding {"<path>": <reply>, ...}.
    bool loadFixtures(const std::string& dir);
    // The JSON reply of a path (an envelope, normally).
    void setReply(const std::string& path, const Json& reply);
    // Runs on each fixture reply (setReply, loadFixtures) as it is sent, on a copy; the stored
    // reply stays as it was. One filter for all paths; an empty function removes it.
    void setReplyFilter(std::function<void(Json& reply)> filter);
    // A handler for a method ("" for any) and a path; it runs after the signature check and
    // the hold and delay behaviours, in place of the fixture reply.
    void on(const std::string& method, const std::string& path, ServiceHandler handler);
    // The handler `on` set for that method and path; empty when none. A fixture that answers
    // some requests of a path hands the others on to it.
    ServiceHandler handlerFor(const std::string& method, const std::string& path) const;

    // ---- behaviours per path (until clearBehaviours) ---------------------------------
    void setStatus(const std::string& path, int status);
    void setRawBody(const std::string& path, std::string body,
                    std::string contentType = "text/plain; charset=utf-8");
    // Answers the path's envelope with this "rc" and "rm".
    void setRc(const std::string& path, int64_t rc, std::string rm = {});
    void setDelay(const std::string& path, double seconds);
    // Closes the connection after the status line, the headers and part of the body.
    void setCloseConnection(const std::string& path, bool on = true);
    // Sends the status line and the headers at once, then the body one byte every
    // `secondsPerByte` (0: at once again), so that something always moves but the reply
    // takes its body's length in such pauses. After `silentAfterBytes` of the body nothing
    // more is sent, until stop().
    void setTrickle(const std::string& path, double secondsPerByte, size_t silentAfterBytes = SIZE_MAX);
    void setVerifySignature(const std::string& path, bool on);
    void clearBehaviours(const std::string& path);

    // Held replies wait until released (or until stop()).
    void hold(const std::string& path);
    void release(const std::string& path);     // lets all go and stops holding
    void releaseOne(const std::string& path);  // lets the oldest waiting one go
    size_t heldCount(const std::string& path) const;

    // ---- signatures --------------------------------------------------------------------
    // Consumer keys and tokens accepted, with their secrets.
    void addConsumer(const std::string& key, const std::string& secret);
    void addToken(const std::string& token, const std::string& secret);
    // Checking is on unless turned off here (all paths) or per path.
    void setVerifySignatures(bool on);

    // ---- record ------------------------------------------------------------------------
    std::vector<ServiceRequest> requests() const;
    std::vector<ServiceRequest> requests(const std::string& path) const;
    size_t requestCount(const std::string& path) const;
    // The last request of the path; an empty request when there was none.
    ServiceRequest lastRequest(const std::string& path) const;
    void clearRequests();

    // Folds runs of "/" into one.
    static std::string routeOf(const std::string& path);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::test
