#pragma once
// The request engine: the one road from the application to its service.
//
// Tasks of data models are merged with an equal queued task (or, for a refresh, supersede
// every other queued or running request of the same data identifier), turned into requests
// by their model, filtered (the application's request filter adds the common parameters),
// signed, and queued on one of two HTTP operation queues (four transfers at a time each;
// queue 1 keeps slow traffic from holding up the lists). Each reply is parsed off the main
// thread (a small one on the network thread, a large one on a worker) and handed to the task's
// model there; the observers of the model's category (or the request's completion block) hear
// the outcome on the main thread.
//
// Errors: domain "KSVErrorDomain" (KSVError.h): 10000 "Ask Who?" with the HTTP status for a
// transport failure, a status other than 200, or a reply the model did not accept; -10001
// "parse json error" for a status-200 reply that is not JSON.
//
// Thread-safety: main thread only (make the first sharedInstance() call there), except
// apiHost()/setApiHost() (any thread). Observers, hooks and completion blocks are called on
// the main thread, after the parse step of their reply has returned.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/WeakReference.h"

namespace orv {
class HttpOperation;
class HttpOperationQueue;
struct HttpResponse;
}  // namespace orv

namespace orv::sdk { class KSVDataObserver; }
namespace orv::sdk { class KSVHttpRequest; }
namespace orv::sdk { class KSVHttpResultHook; }
namespace orv::sdk { class KSVHttpTask; }
namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

// The user-info key under which each transfer carries its KSVHttpRequest.
inline constexpr const char* kKSVRequestUserInfoKey = "KSVRequst";
// The engine's key in the network activity indicator while it has transfers.
inline constexpr const char* kKSVHttpEngineNetworkVisibleKey = "KSVHttpEngineNetworkVisibleKey";

class KSVHttpEngine : public orv::Object {
    ORV_CLASS(KSVHttpEngine, orv::Object)

public:
    using RequestFilter = std::function<void(const std::shared_ptr<KSVHttpRequest>&)>;

    static void setApiHost(const std::string& host);
    static std::string apiHost();
    static void setKSVHttpRequestFilter(RequestFilter filter);
    static const std::shared_ptr<KSVHttpEngine>& sharedInstance();

    KSVHttpEngine();
    ~KSVHttpEngine() override;

    // Queues a request for the task (or merges it into an equal queued task: false, and the
    // task's senders and progress receivers join the queued one). False without a task, a
    // request from its model, or a queue.
    bool addTask(const std::shared_ptr<KSVHttpTask>& task);
    // Filters, signs and queues the request; false when the request or the queue is missing
    // (the filter has run by then).
    bool addRequest(const std::shared_ptr<KSVHttpRequest>& request,
                    const std::shared_ptr<orv::HttpOperationQueue>& queue);
    // On the queue of the request's queueType.
    bool addRequest(const std::shared_ptr<KSVHttpRequest>& request);

    // Observers of a category, held weakly; one reference per observer.
    void addDataObserver(const std::shared_ptr<KSVDataObserver>& observer,
                         const std::string& category);
    void removeDataObserver(const KSVDataObserver* observer, const std::string& category);
    void removeDataObserver(const KSVDataObserver* observer);
    void addGlobalHttpResultHook(const std::shared_ptr<KSVHttpResultHook>& hook);
    void removeGlobalHttpResultHook(const KSVHttpResultHook* hook);

    // Queue 0 or 1; null for any other index.
    std::shared_ptr<orv::HttpOperationQueue> networkQueueForType(int32_t type) const;
    // Cancel through the HTTP client: each transfer fails with status 0 (code 10000).
    void cancelHttpQueue(int32_t index);
    void cancelAllHttpQueue();
    // Cancel without any callback: the first transfer of each queue whose request is this
    // very object / whose request carries this very task.
    void cancelHttpRequest(const KSVHttpRequest* request);
    void cancelTask(const KSVHttpTask* task);
    // Removes the sender from every queued task; a task left without senders is cancelled
    // without callbacks.
    void cancelAllTaskBySender(const void* sender);

    const RequestFilter& requestFilter() const { return requestFilter_; }
    void setRequestFilter(RequestFilter filter) { requestFilter_ = std::move(filter); }

    // Model data is never dropped by the engine; the memory-warning hook stays for callers that forward it.
    void didReceiveMemoryWarning() {}

private:
    void notifyTaskAdded(const std::shared_ptr<KSVHttpTask>& task);
    void mainThreadCallbackForGlobalRequestHook(const std::shared_ptr<KSVJson>& json,
                                                const std::string& raw,
                                                const std::shared_ptr<KSVHttpRequest>& request);
    void mainThreadCallbackForTaskSuccess(const std::shared_ptr<KSVHttpTask>& task);
    void mianThreadCallbackForTaskFail(const std::shared_ptr<KSVHttpTask>& task,
                                       const orv::ErrorPtr& error);
    void tellObservers(const std::shared_ptr<KSVHttpTask>& task, bool success,
                       const orv::ErrorPtr& error);
    void transferEnded(const std::shared_ptr<orv::HttpOperation>& operation, bool finished);
    // Off the main thread: hand the reply to its model and answer what the main thread then
    // tells, in order.
    std::vector<std::function<void()>> threadReqeustSuccessed(
        const std::shared_ptr<KSVHttpRequest>& request, const orv::HttpResponse& response);
    std::vector<std::function<void()>> threadRequestFailed(
        const std::shared_ptr<KSVHttpRequest>& request, const orv::HttpResponse& response);
    void cancelWithoutCallbacks(const std::shared_ptr<orv::HttpOperation>& operation);
    void cancelFirstOfEachQueue(
        const std::function<bool(const std::shared_ptr<orv::HttpOperation>&)>& matches);
    void updateNetworkActivity();

    std::map<std::string, orv::WeakArray<KSVDataObserver>> weakDataObserverDict_;
    orv::WeakArray<KSVHttpResultHook> weakGlobalResultHooks_;
    // Read by the parse threads: only then is a copy of the reply made for the hooks.
    std::atomic<size_t> hookCount_{0};
    std::vector<std::shared_ptr<orv::HttpOperationQueue>> networkQueues_;
    RequestFilter requestFilter_;
};

}  // namespace orv::sdk
