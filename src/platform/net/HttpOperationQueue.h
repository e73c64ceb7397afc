#pragma once
// A queue of transfers of which at most maxConcurrentOperationCount() run at a time; the
// rest wait in the order they were added. A failed transfer never cancels the others.
//
// Thread-safety: main thread only. Handlers are called on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpOperation.h"

namespace orv {

class HttpOperationQueue : public std::enable_shared_from_this<HttpOperationQueue> {
public:
    using Handler = std::function<void(const std::shared_ptr<HttpOperation>&)>;

    static std::shared_ptr<HttpOperationQueue> create(int maxConcurrent = 4);

    // Queues a transfer for the request and answers it (it may start at once).
    std::shared_ptr<HttpOperation> add(HttpRequest request);
    // Queues a transfer made by HttpOperation::create(); false when it was queued or started
    // before.
    bool addOperation(const std::shared_ptr<HttpOperation>& operation);

    // Queued and running transfers, in the order they were added.
    const std::vector<std::shared_ptr<HttpOperation>>& operations() const { return operations_; }
    size_t operationCount() const { return operations_.size(); }

    // Cancels every queued and running transfer (see HttpOperation::cancel).
    void cancelAllOperations(bool withCallbacks = true);

    int maxConcurrentOperationCount() const { return maxConcurrent_; }
    void setMaxConcurrentOperationCount(int count);

    // Called for every transfer that finished (any HTTP status) / failed (no reply, time-out,
    // cancelled with callbacks), after the transfer's own completion.
    void setFinishHandler(Handler handler) { onFinish_ = std::move(handler); }
    void setFailHandler(Handler handler) { onFail_ = std::move(handler); }

    explicit HttpOperationQueue(int maxConcurrent);  // use create()

private:
    friend class HttpOperation;
    void operationDidEnd(const std::shared_ptr<HttpOperation>& operation);
    void reportEnd(const std::shared_ptr<HttpOperation>& operation);
    void startWaiting();

    int maxConcurrent_;
    bool cancellingAll_ = false;
    std::vector<std::shared_ptr<HttpOperation>> operations_;
    Handler onFinish_, onFail_;
};

}  // namespace orv
