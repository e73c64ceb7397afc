#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpOperationQueue.h"

#include <algorithm>

namespace orv {

std::shared_ptr<HttpOperationQueue> HttpOperationQueue::create(int maxConcurrent) {
    return std::make_shared<HttpOperationQueue>(maxConcurrent);
}

HttpOperationQueue::HttpOperationQueue(int maxConcurrent)
    : maxConcurrent_(std::max(1, maxConcurrent)) {}

std::shared_ptr<HttpOperation> HttpOperationQueue::add(HttpRequest request) {
    ORV_DCHECK_MAIN_THREAD();
    auto operation = HttpOperation::create(std::move(request));
    addOperation(operation);
    return operation;
}

bool HttpOperationQueue::addOperation(const std::shared_ptr<HttpOperation>& operation) {
    ORV_DCHECK_MAIN_THREAD();
    if (!operation || operation->state() != HttpOperation::State::Queued ||
        !operation->queue_.expired() ||
        std::find(operations_.begin(), operations_.end(), operation) != operations_.end())
        return false;
    operation->queue_ = weak_from_this();
    operations_.push_back(operation);
    startWaiting();
    return true;
}

void HttpOperationQueue::cancelAllOperations(bool withCallbacks) {
    ORV_DCHECK_MAIN_THREAD();
    // Cancelling a running transfer frees a slot; nothing may start in it meanwhile.
    cancellingAll_ = true;
    auto all = operations_;
    for (const auto& operation : all) operation->cancel(withCallbacks);
    cancellingAll_ = false;
    startWaiting();
}

void HttpOperationQueue::setMaxConcurrentOperationCount(int count) {
    ORV_DCHECK_MAIN_THREAD();
    maxConcurrent_ = std::max(1, count);
    startWaiting();
}

void HttpOperationQueue::operationDidEnd(const std::shared_ptr<HttpOperation>& operation) {
    auto it = std::find(operations_.begin(), operations_.end(), operation);
    if (it == operations_.end()) return;
    // Keep the queue alive while it starts the next one, whoever held it.
    auto self = shared_from_this();
    operations_.erase(it);
    startWaiting();
}

void HttpOperationQueue::reportEnd(const std::shared_ptr<HttpOperation>& operation) {
    const Handler& handler = operation->response().error ? onFail_ : onFinish_;
    if (handler) {
        auto copy = handler;
        copy(operation);
    }
}

void HttpOperationQueue::startWaiting() {
    if (cancellingAll_) return;
    int running = 0;
    for (const auto& op : operations_)
        if (op->state() == HttpOperation::State::Running) ++running;
    // Starting may end a transfer at once (a request that cannot be built reports later, in
    // its own turn), so walk a copy.
    auto waiting = operations_;
    for (const auto& op : waiting) {
        if (running >= maxConcurrent_) break;
        if (op->state() != HttpOperation::State::Queued) continue;
        op->start();
        ++running;
    }
}

}  // namespace orv
