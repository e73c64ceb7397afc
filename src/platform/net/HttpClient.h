#pragma once
// The HTTP client: one network thread that drives every transfer of the process (queued or
// one-shot) and reports back on the main thread through the main run loop.
//
// No cookie store: cookies are neither kept nor sent. Redirects are followed only when a
// request asks for it. Loopback addresses never go through a proxy.
//
// Thread-safety: shared() any thread (make the first call on the main thread); send() main
// thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/HttpOperation.h"

namespace orv {

class HttpClient {
public:
    static HttpClient& shared();

    // Starts a transfer outside any queue; `completion` (main thread) hears how it ended,
    // unless the transfer is cancelled without callbacks.
    std::shared_ptr<HttpOperation> send(HttpRequest request,
                                        std::function<void(const HttpResponse&)> completion);

    // Main thread: `then` runs once, on the main thread, when the next transfer of the process
    // gets a successful reply (a 2xx status), before that transfer's own completion.
    void whenATransferSucceeds(std::function<void()> then);

    // Transfers handed to the network thread and not yet ended there (diagnostics). A transfer
    // that ends counts until its answer is posted to the main loop.
    size_t activeTransferCount() const;

    struct Impl;
    ~HttpClient();

private:
    friend class HttpOperation;
    void transferSucceeded();  // main thread: runs the waiting whenATransferSucceeds() blocks
    std::vector<std::function<void()>> successWaiters_;  // main thread only
    HttpClient();
    void start(const std::shared_ptr<HttpOperation>& operation);
    void abort(const std::shared_ptr<HttpOperation>& operation);
    void shutdown();

    std::unique_ptr<Impl> impl_;
};

}  // namespace orv
