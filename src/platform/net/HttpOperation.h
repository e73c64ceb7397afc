#pragma once
// One transfer: its request, its state, and once it has ended its response. Made by an
// HttpOperationQueue (queued transfers) or by HttpClient::send() (one-shot transfers).
//
// Thread-safety: main thread only, except where a member says otherwise. The network thread
// never touches the request, the user info or the response held here.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/net/HttpRequest.h"

namespace orv {

class HttpClient;
class HttpOperationQueue;
struct HttpTransfer;

class HttpOperation : public std::enable_shared_from_this<HttpOperation> {
public:
    enum class State { Queued, Running, Finished, Failed, Cancelled };

    // A transfer not yet started; add it to a queue (HttpOperationQueue::addOperation).
    static std::shared_ptr<HttpOperation> create(HttpRequest request);

    const HttpRequest& request() const { return request_; }
    HttpUserInfo& userInfo() { return request_.userInfo; }
    const HttpUserInfo& userInfo() const { return request_.userInfo; }

    State state() const { return state_; }
    // Finished, failed or cancelled.
    bool isDone() const;
    // The outcome; empty until the transfer has ended. A cancelled transfer has status 0 and
    // the Cancelled error.
    const HttpResponse& response() const { return response_; }

    // Stops the transfer, queued or running. With callbacks, the completion and the queue's
    // failure handler hear a Cancelled error in a later turn of the main loop; without, nothing
    // more is heard of it. Either way it leaves its queue at once. No effect once ended.
    void cancel(bool withCallbacks = true);

    // Progress receivers and mode may change while the transfer runs (a request that joins a
    // running one hands over its receivers).
    void setDownloadProgressDelegate(std::weak_ptr<HttpProgressDelegate> delegate);
    void setUploadProgressDelegate(std::weak_ptr<HttpProgressDelegate> delegate);
    std::shared_ptr<HttpProgressDelegate> downloadProgressDelegate() const;
    std::shared_ptr<HttpProgressDelegate> uploadProgressDelegate() const;
    void setProgressMode(HttpProgressMode mode);
    HttpProgressMode progressMode() const;

    // Any thread: true once cancel() was called.
    bool isCancelled() const { return cancelled_.load(); }

    explicit HttpOperation(HttpRequest request);  // use create()
    ~HttpOperation();

private:
    friend class HttpClient;
    friend class HttpOperationQueue;
    friend struct HttpTransfer;
    void start();
    // Main thread: the network thread's outcome (dropped when cancelled meanwhile).
    void complete(HttpResponse response);
    void reportEnd();
    void deliverProgress();
    void deliverHeaders(const HttpResponse& head);
    void tellProgress(double download, double upload);

    HttpRequest request_;
    State state_ = State::Queued;
    HttpResponse response_;
    std::weak_ptr<HttpOperationQueue> queue_;

    // Shared with the network thread.
    std::atomic<bool> cancelled_{false};
    std::atomic<int> progressMode_{0};
    std::atomic<bool> progressPending_{false};
    std::atomic<int64_t> downloadNow_{0}, downloadTotal_{0}, uploadNow_{0}, uploadTotal_{0};
    // Held by the network thread while the body sink runs, and by cancel() while it marks
    // the transfer cancelled, so that no sink call outlives cancel().
    std::mutex sinkMutex_;
};

}  // namespace orv
