#pragma once
// Uploads batches of usage-event records to the collector service, one batch at a time in the
// order they were queued, each as a signed form body:
//   POST <"KSVClickHost">/mobile/event/event_logger.php
//   "r=" + {"data": Base64(compact JSON of the batch), "sign": md5(data + signing key)}
// with every "+" of the body sent as "%2B" (no other escaping). The reply {"data": {"ret": 1}}
// means the batch arrived.
//
// Every exchange hops threads by post and reply: the body is made on the sending queue, the
// transfer starts on the main loop (the HTTP client's home), and its answer comes back to the
// sending queue, where the batch's outcome runs and the next batch starts. No thread waits for
// another, so a main loop that stops with an upload under way blocks nothing: that batch never
// finishes, and its records, already kept in the pending list, go out at the next start.
//
// Thread-safety: upload() and queuedRecords() any thread; outcomes run on the sending queue.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv {
struct HttpResponse;
}

namespace orv::sdk {

class KSVClickUploader {
public:
    struct Outcome {
        bool success = false;
        // The transport's error, else "KSVClick_Error_Domain" code 1 with {"message": the
        // reply's "data"."message"} when it has one; null on success.
        orv::ErrorPtr error;
    };
    // How a batch's upload ended, with the batch.
    using Finished = std::function<void(const Outcome& outcome, const orv::Json& batch)>;

    explicit KSVClickUploader(std::string queueLabel);
    ~KSVClickUploader();

    // Queues a batch (a non-empty array of records); `finished` (may be empty) hears how its
    // upload ended, on the sending queue.
    void upload(orv::Json batch, Finished finished);
    // Queues a batch that `collect` makes on the sending queue when its turn comes (work that
    // need not hold up the caller); an empty one is no batch: `finished` is not called.
    using Collect = std::function<orv::Json()>;
    void uploadCollected(Collect collect, Finished finished);
    // The records of the batches queued or under way, in order (a batch not collected yet has
    // none).
    orv::Json queuedRecords() const;

    // The signed form body of a batch.
    static std::string formBody(const orv::Json& batch, std::string_view signingKey);
    // Lower-case hexadecimal MD5 of the text's bytes up to its first zero byte.
    static std::string md5Digest(std::string_view text);
    // md5Digest of the text followed directly by the key.
    static std::string signature(std::string_view text, std::string_view key);
    // How the collector answered: success only for a JSON object whose "data"."ret" is 1.
    static Outcome outcomeOf(const orv::HttpResponse& response);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orv::sdk
