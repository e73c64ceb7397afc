#pragma once
// Files over loopback HTTP for download tests: "/files/<name>" answers one byte range
// ("bytes=first-last", "bytes=first-", "bytes=-suffix") as RFC 7233 says: the last byte is
// clamped to the file's end, a range that starts past it (or an empty suffix, or any range of
// an empty file) is answered 416 with "Content-Range: bytes */N", and a header of several
// ranges is ignored (200, the whole file); one that the HTTP library cannot parse (blanks, a
// backward range) it refuses with 416 before it reaches us, but one whose numbers are only too
// large for it is answered here by the rules above. "If-Range" with another validator than
// the file's also gets the whole file. Replies carry "ETag" and "Last-Modified". The server
// can be told to ignore ranges or "If-Range", to redirect, to gzip a body, to cut a transfer
// after N bytes, to stall, or to answer another status. Replacing a file gives it new
// validators.
//
// Thread-safety: every member may be called from any thread; requests are answered on the
// server's own threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::test {

class RangeFiles {
public:
    struct Hit {
        std::string path;
        std::string range;    // the "Range" header, "" when none
        std::string ifRange;  // the "If-Range" header, "" when none
        int status = 0;
    };

    RangeFiles();
    ~RangeFiles();

    bool start(int port = 0);  // 127.0.0.1:port (0: a free port)
    void stop();   // lets stalled replies go
    int port() const;
    std::string url(const std::string& name) const;  // http://127.0.0.1:<port>/files/<name>

    // Sets (or replaces, with new validators) a file.
    void put(const std::string& name, std::string bytes);
    // Replaces the file with `bytes` (new validators) right before its `nth` request from now
    // on (1: the next one) is answered; replies already under way keep the old bytes.
    void replaceAt(const std::string& name, std::string bytes, int nth);
    // Serves the file at `path` from the disk, read in blocks as it is sent (for files too
    // large to hold twice in memory). No gzip for such a file.
    void putFile(const std::string& name, const std::string& path);
    // Gzips the file on the wire ("Content-Encoding: gzip"; ranges count compressed bytes).
    void setGzip(const std::string& name, bool on);
    // Full body with 200 and no length in advance, whatever "Range" says.
    void setIgnoreRanges(bool on);
    // Answers `from` with 302 and a relative "Location" to `to`.
    void setRedirect(const std::string& from, const std::string& to);
    // Answers every request of the file with this status (0: normal again).
    void setStatus(const std::string& name, int status);
    // The same for every request but a one-byte probe ("bytes=N-N").
    void setRangeStatus(const std::string& name, int status);
    // The next `times` ranged replies (a one-byte probe "bytes=N-N" aside) close after
    // `bytes` body bytes.
    void setCutAfter(uint64_t bytes, int times);
    // The file's bodies go out at about this many bytes a second per reply (0: at once), so
    // that a person can watch a download.
    void setPace(const std::string& name, uint64_t bytesPerSecond);
    // Replies with a body wait after the first `bytes` until release() (or stop()).
    void stall(uint64_t bytes);
    void release();
    // Every request finds the file in a new version (new validators, the same bytes), as from
    // servers behind one name whose validators differ.
    void setNewVersionEachRequest(bool on);
    // Serves the range whatever "If-Range" says, as servers without support for it do.
    void setIgnoreIfRange(bool on);
    // Leaves out "ETag" and "Last-Modified".
    void setValidators(bool on);
    // Adds this header field to every reply ("" as value removes it again).
    void setReplyHeader(const std::string& name, const std::string& value);

    // Body bytes handed to the connections since the last call (a benchmark's bytes on the
    // wire, cut transfers included).
    uint64_t takeBodyBytesSent();
    // Waits until every reply body has gone out whole or been cut off (a connection the client
    // closed is noticed by the next write), so that bytes counted from then on are of later
    // requests; false after `seconds`.
    bool waitUntilNoReplyUnderWay(double seconds);

    std::vector<Hit> hits() const;
    size_t hitCount() const;
    void clearHits();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// What a "Range" header asks of a file of `size` bytes: the whole file (no header, or one to
// be ignored), one part of it, or nothing it has.
struct RangeAnswer {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    uint64_t first = 0;
    uint64_t length = 0;
    bool operator==(const RangeAnswer&) const = default;
};
RangeAnswer resolveRange(const std::string& header, uint64_t size);

// Gzip of `bytes` (test data).
std::string gzipBytes(const std::string& bytes);

}  // namespace orv::test
