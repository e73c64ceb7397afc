/*
 * Moves one transfer through its states on the main thread: start() takes it from Queued to
 * Running and hands it to the HttpClient, then complete() or cancel() settles it, whichever comes
 * first. Both store the end state and the response before the operation leaves its queue, and
 * reportEnd() tells the request's completion and after it the queue's handler. deliverProgress()
 * and deliverHeaders() drop what arrives once the state is no longer Running.
 */
#include "platform/net/HttpOperation.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpOperationQueue.h"

namespace orv {

std::shared_ptr<HttpOperation> HttpOperation::create(HttpRequest request) {
    return std::make_shared<HttpOperation>(std::move(request));
}

HttpOperation::HttpOperation(HttpRequest request) : request_(std::move(request)) {
    progressMode_ = static_cast<int>(request_.progressMode);
}

HttpOperation::~HttpOperation() = default;

bool HttpOperation::isDone() const {
    ORV_DCHECK_MAIN_THREAD();
    return state_ == State::Finished || state_ == State::Failed || state_ == State::Cancelled;
}

void HttpOperation::setDownloadProgressDelegate(std::weak_ptr<HttpProgressDelegate> delegate) {
    ORV_DCHECK_MAIN_THREAD();
    request_.downloadProgress = std::move(delegate);
}

void HttpOperation::setUploadProgressDelegate(std::weak_ptr<HttpProgressDelegate> delegate) {
    ORV_DCHECK_MAIN_THREAD();
    request_.uploadProgress = std::move(delegate);
}

std::shared_ptr<HttpProgressDelegate> HttpOperation::downloadProgressDelegate() const {
    ORV_DCHECK_MAIN_THREAD();
    return request_.downloadProgress.lock();
}

std::shared_ptr<HttpProgressDelegate> HttpOperation::uploadProgressDelegate() const {
    ORV_DCHECK_MAIN_THREAD();
    return request_.uploadProgress.lock();
}

void HttpOperation::setProgressMode(HttpProgressMode mode) {
    ORV_DCHECK_MAIN_THREAD();
    request_.progressMode = mode;
    // The mode is kept twice: request_ belongs to the main thread, the atomic copy is the one
    // shared with the network thread.
    progressMode_ = static_cast<int>(mode);
}

HttpProgressMode HttpOperation::progressMode() const {
    ORV_DCHECK_MAIN_THREAD();
    return request_.progressMode;
}

void HttpOperation::start() {
    // Only a Queued transfer starts, so it reaches the client at most once and not after cancel().
    if (state_ != State::Queued) return;
    state_ = State::Running;
    tellProgress(0, 0);
    HttpClient::shared().start(shared_from_this());
}

void HttpOperation::cancel(bool withCallbacks) {
    ORV_DCHECK_MAIN_THREAD();
    if (isDone()) return;
    // The queue may hold the last other reference and drops it in operationDidEnd().
    auto self = shared_from_this();
    bool wasRunning = state_ == State::Running;
    {
        // Waits for a sink call under way to return, which is why a sink that waits for the main
        // thread would deadlock here.
        std::lock_guard<std::mutex> lock(sinkMutex_);
        cancelled_ = true;
    }
    state_ = State::Cancelled;
    response_ = HttpResponse{};
    response_.error = makeHttpError(HttpErrorCode::Cancelled, "the transfer was cancelled");
    if (wasRunning) HttpClient::shared().abort(self);
    // This may start the next waiting transfer at once, before the cancelled one has been
    // reported.
    if (auto queue = queue_.lock()) queue->operationDidEnd(self);
    // Reported in a later turn so that a caller cancelling many transfers in a loop is not
    // re-entered from inside that loop.
    if (withCallbacks) dispatchMain([self] { self->reportEnd(); });
}

void HttpOperation::complete(HttpResponse response) {
    // A transfer cancelled while its outcome was on its way has been reported (or silenced)
    // already.
    if (state_ != State::Running) return;
    auto self = shared_from_this();
    state_ = response.error ? State::Failed : State::Finished;
    response_ = std::move(response);
    // A 404 is told 1 as well, since it carries no client error; a failed transfer leaves its
    // receivers at their last value.
    if (!response_.error) tellProgress(1, 1);
    if (!response_.error && response_.status >= 200 && response_.status < 300) HttpClient::shared().transferSucceeded();
    // The slot is freed before the completion runs, so the completion finds this transfer gone
    // from the queue and perhaps the next one running.
    if (auto queue = queue_.lock()) queue->operationDidEnd(self);
    reportEnd();
}

void HttpOperation::reportEnd() {
    auto self = shared_from_this();
    if (request_.completion) {
        auto completion = request_.completion;
        completion(response_);
    }
    // Locked only now, so if the completion released the last reference to the queue, no handler
    // is called.
    if (auto queue = queue_.lock()) queue->reportEnd(self);
}

void HttpOperation::deliverProgress() {
    // Cleared ahead of the early return and of reading the counters, so that the flag does not
    // stay set when nothing is told.
    progressPending_ = false;
    if (state_ != State::Running || request_.progressMode != HttpProgressMode::Accurate) return;
    // 50 of 200 bytes gives 0.25 and 250 of 200 is capped at 1; a total of 0 gives -1, which is
    // skipped below.
    auto fraction = [](int64_t now, int64_t total) {
        return total > 0 ? std::min(1.0, static_cast<double>(now) / static_cast<double>(total))
                         : -1.0;
    };
    double down = fraction(downloadNow_, downloadTotal_);
    double up = fraction(uploadNow_, uploadTotal_);
    // An unknown total gives no fraction to tell.
    if (down >= 0)
        if (auto d = downloadProgressDelegate()) d->setProgress(down);
    if (up >= 0)
        if (auto u = uploadProgressDelegate()) u->setProgress(up);
}

void HttpOperation::deliverHeaders(const HttpResponse& head) {
    if (state_ != State::Running || !request_.onResponseHeaders) return;
    auto handler = request_.onResponseHeaders;
    handler(head);
}

void HttpOperation::tellProgress(double download, double upload) {
    if (auto d = downloadProgressDelegate()) d->setProgress(download);
    if (auto u = uploadProgressDelegate()) u->setProgress(upload);
}

}  // namespace orv
