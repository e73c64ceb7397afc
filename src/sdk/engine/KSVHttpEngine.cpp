/*
 * Turns tasks and bare requests into signed HTTP transfers and brings their replies back to a
 * model or a completion block. addTask gets a request from the task's model and compares it with
 * the queued work; addRequest then filters, signs and queues it. A reply is claimed once through
 * KSVReplyInBackground: either the parse step prepares the main thread's steps and transferEnded
 * runs them, or transferEnded claims it and sends the parsing to a worker. Observers, hooks,
 * queues and the filter are main-thread state; of the engine's fields the parse step reads only
 * hookCount_.
 */
#include "sdk/engine/KSVHttpEngine.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpOperation.h"
#include "platform/net/HttpOperationQueue.h"
#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVDataModel.h"
#include "sdk/engine/KSVDataObserver.h"
#include "sdk/engine/KSVError.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVXAuthUtils.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/UIApplicationShowNetwork.h"

namespace orv::sdk {

namespace {

// Given to each of the two queues, so up to 8 transfers can run at once in all.
constexpr int kQueueWidth = 4;

// The host string with the lock that guards it, because setApiHost and apiHost may be called from
// any thread. Both hold the lock for the whole copy.
struct ApiHost {
    std::mutex mutex;
    std::string host;
};
// Allocated once and never deleted, so the host can still be read while other statics are being
// destroyed at exit.
ApiHost& apiHostStore() {
    static ApiHost* store = new ApiHost();
    return *store;
}

// What the parse step made of a reply, kept with its transfer until the main thread hears of
// it. `owner` says who took the reply: the parse step (1), as the transfer finished, or the main
// thread (2), for a transfer that failed or was cancelled first.
struct KSVReplyInBackground {
    // Leaves 0 once, by compare-and-exchange, and never changes again. Whoever loses the exchange
    // must not hand the reply to the model, which is what keeps a model from processing one reply
    // twice.
    std::atomic<int> owner{0};
    std::vector<std::function<void()>> steps;  // for the main thread, in order

    KSVReplyInBackground() = default;
    KSVReplyInBackground(const KSVReplyInBackground&) = delete;
    KSVReplyInBackground& operator=(const KSVReplyInBackground&) = delete;
    // Steps that never ran may hold the last reference to a screen (a completion that keeps
    // its page until it answers): they go on the main thread, wherever the transfer ends.
    ~KSVReplyInBackground() {
        if (steps.empty() || orv::RunLoop::isMainThread()) return;
        // The steps move into the posted closure and are cleared inside it, so what they captured
        // is released on the main thread even if the closure itself is destroyed elsewhere.
        orv::dispatchMain([unrun = std::move(steps)]() mutable { unrun.clear(); });
    }
};
constexpr const char* kKSVReplyUserInfoKey = "KSVReplyInBackground";

// Null for an operation that carries no request under the key; callers skip such an operation.
std::shared_ptr<KSVHttpRequest> requestOf(const std::shared_ptr<orv::HttpOperation>& operation) {
    return orv::userInfoObject<KSVHttpRequest>(operation->userInfo(), kKSVRequestUserInfoKey);
}

// Null also for a request that was queued without a task, so bare requests are never merged,
// superseded or cancelled by task or sender.
std::shared_ptr<KSVHttpTask> taskOf(const std::shared_ptr<orv::HttpOperation>& operation) {
    auto request = requestOf(operation);
    return request ? request->task() : nullptr;
}

// Finds the model by the category of the task's data identifier. A task reaching the parse step
// without an identifier, or whose category has no model, throws, as there is nobody to hand the
// reply to.
std::shared_ptr<KSVDataModel> modelOfTask(const KSVHttpTask& task) {
    std::shared_ptr<KSVDataModel> model;
    if (task.dataIdentifier())
        model = KSVDataCenter::sharedInstance()->dataModelForCategory(
            task.dataIdentifier()->dataCategoryName());
    if (!model) throw std::logic_error("threadRequestFinished >> dataProvider is nil");
    return model;
}

// "file:///a/b.png" or "/a/b.png" -> the path; any other URL -> "" (skipped).
std::string filePathOf(const std::string& location) {
    constexpr std::string_view scheme = "file://";
    if (location.rfind(scheme, 0) == 0) return location.substr(scheme.size());
    if (location.find("://") != std::string::npos) return "";
    return location;
}

// Adds the in-memory data first, then the image files. Parts are kept apart from http.parameters,
// so they are not among the pairs that addRequest signs.
void addFileParts(const KSVHttpRequest& request, orv::HttpRequest& http) {
    for (const auto& [name, bytes] : request.dataParams())
        http.parts.push_back(orv::HttpFormPart::bytes(name, bytes, "file", "application/octet-stream"));
    for (const auto& [name, location] : request.imageParams()) {
        std::string path = filePathOf(location);
        if (path.empty()) continue;
        // For "/a/b.png" the name is "b.png", the extension "png" and the type "image/png". A path
        // without a slash is its own name: find_last_of gives npos, and npos + 1 wraps to 0.
        std::string fileName = path.substr(path.find_last_of('/') + 1);
        auto dot = fileName.find_last_of('.');
        std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
        http.parts.push_back(orv::HttpFormPart::file(name, path, fileName, "image/" + extension));
    }
}

}  // namespace

void KSVHttpEngine::setApiHost(const std::string& host) {
    std::lock_guard lock(apiHostStore().mutex);
    apiHostStore().host = host;
}

std::string KSVHttpEngine::apiHost() {
    std::lock_guard lock(apiHostStore().mutex);
    return apiHostStore().host;
}

// Replaces the filter set before; an empty function turns filtering off, as addRequest tests it
// before the call. Main thread only, since the filter itself has no lock.
void KSVHttpEngine::setKSVHttpRequestFilter(RequestFilter filter) {
    sharedInstance()->setRequestFilter(std::move(filter));
}

const std::shared_ptr<KSVHttpEngine>& KSVHttpEngine::sharedInstance() {
    return orv::sharedSingleton<KSVHttpEngine>();
}

// Makes the two queues whose positions, 0 and 1, are the queueType values that networkQueueForType
// accepts. The handlers hold a bare `this`: the engine owns the queues, and the destructor takes
// the handlers out again.
KSVHttpEngine::KSVHttpEngine() {
    for (int i = 0; i < 2; ++i) {
        auto queue = orv::HttpOperationQueue::create(kQueueWidth);
        queue->setFinishHandler([this](const auto& operation) { transferEnded(operation, true); });
        queue->setFailHandler([this](const auto& operation) { transferEnded(operation, false); });
        networkQueues_.push_back(std::move(queue));
    }
}

KSVHttpEngine::~KSVHttpEngine() {
    for (auto& queue : networkQueues_) {
        // The handlers go before the cancelling, so that no ending transfer can call transferEnded
        // on an engine that is being destroyed.
        queue->setFinishHandler(nullptr);
        queue->setFailHandler(nullptr);
        queue->cancelAllOperations(false);
    }
}

// ---- adding --------------------------------------------------------------------------------

bool KSVHttpEngine::addTask(const std::shared_ptr<KSVHttpTask>& task) {
    ORV_DCHECK_MAIN_THREAD();
    if (!task || !task->dataIdentifier()) return false;
    auto model = KSVDataCenter::sharedInstance()->dataModelForCategory(
        task->dataIdentifier()->dataCategoryName());
    auto request = model ? model->ksvHttpRequestForTask(task) : nullptr;
    if (!request) return false;
    auto queue = networkQueueForType(request->queueType());
    if (!queue) return false;

    // The model may have put a task of its own on the request. That one is compared with the
    // queue, because it is the one the transfer will carry.
    const auto& newTask = request->task() ? request->task() : task;
    bool merged = false;
    // Only the queue this request would join is searched; a transfer of the same identifier on the
    // other queue is neither merged nor superseded.
    const auto operations = queue->operations();  // cancelling changes the queue's list
    for (const auto& operation : operations) {
        auto queued = taskOf(operation);
        if (!queued) continue;
        // Equality is tested before the refresh rule, so a second equal refresh joins the first
        // one instead of cancelling it.
        if (newTask->isEqual(*queued)) {
            for (const auto& sender : newTask->senders())
                if (auto alive = sender.nonretainedObjectValue()) queued->addSender(alive);
            auto download = newTask->downloadProgressDelegate();
            auto upload = newTask->uploadProgressDelegate();
            // Receivers given with the new task replace those of the running transfer; one that is
            // missing leaves the present one in place. Accurate mode is switched on here because
            // the transfer may have been queued without any receiver.
            if (download || upload) {
                if (download) operation->setDownloadProgressDelegate(download);
                if (upload) operation->setUploadProgressDelegate(upload);
                operation->setProgressMode(orv::HttpProgressMode::Accurate);
            }
            // The loop goes on after a merge: a refresh that joined an equal one must still cancel
            // the other requests of its identifier further down the queue.
            merged = true;
        } else if (newTask->dataRequestType() == KSVDataRequestRefresh &&
                   queued->dataIdentifier() &&
                   queued->dataIdentifier()->isEqual(*newTask->dataIdentifier())) {
            // A refresh supersedes every other request of the same identifier.
            cancelWithoutCallbacks(operation);
        }
    }
    if (merged) return false;
    if (!addRequest(request)) return false;
    // Reached only when a new transfer was queued; a merged task gives the observers no such
    // notice.
    notifyTaskAdded(task);
    return true;
}

bool KSVHttpEngine::addRequest(const std::shared_ptr<KSVHttpRequest>& request) {
    ORV_DCHECK_MAIN_THREAD();
    return addRequest(request, request ? networkQueueForType(request->queueType()) : nullptr);
}

bool KSVHttpEngine::addRequest(const std::shared_ptr<KSVHttpRequest>& request,
                               const std::shared_ptr<orv::HttpOperationQueue>& queue) {
    ORV_DCHECK_MAIN_THREAD();
    // Runs before the parameters are read below, so whatever the filter adds to the request is
    // signed and sent with it.
    if (request && requestFilter_) requestFilter_(request);
    if (!request || !queue) return false;

    auto params = KSVXAuthUtils::pairsOfParams(request->requestParams());
    std::string token, tokenSecret;
    WZKLoginManager::getSignatureToken(token, tokenSecret);
    // A sign-in with account credentials is signed with the client credentials alone.
    if (request->requestParams().contains("x_auth_username")) {
        // With the token empty, signedAsUser becomes false below. A 401 to a sign-in is then
        // reported as a plain request failure with status 401 and not as a refused session.
        token.clear();
        tokenSecret.clear();
    }
    // Remembers whether the signature used the token of the signed-in user. threadRequestFailed
    // needs this once the reply is in, when the login state may already have changed.
    request->setSignedAsUser(!token.empty() && token == WZKLoginManager::xauthInfo().userXAuthToken);
    const bool post = request->httpMethod() == KSVHttpMethodPost;
    const auto& env = KSVSdkEnvironment::sharedInstance();
    KSVXAuthUtils::signatureAuthPairs(params, request->requestUrl(), post,
                                      env->consumerKey().value_or(""),
                                      env->consumerSecret().value_or(""), token, tokenSecret);

    orv::HttpRequest http;
    http.method = post ? orv::HttpMethod::Post : orv::HttpMethod::Get;
    http.url = request->requestUrl();
    // Keys and values go on the wire escaped once more than they are held, for GET as for
    // POST, because that is what the signature's base text covers.
    http.parameters = std::move(params);
    if (post) addFileParts(*request, http);
    for (const auto& [name, value] : request->headerParams()) http.headers.set(name, value);
    // The request's time-out is the time without a byte: a long reply that keeps coming over
    // a slow network loads.
    http.setServiceTimeout(request->timeOutSeconds());
    http.followRedirects = true;
    if (const auto& task = request->task()) {
        auto download = task->downloadProgressDelegate();
        auto upload = task->uploadProgressDelegate();
        if (download || upload) {
            // Accurate progress is asked for only when somebody listens; otherwise the transfer
            // keeps its default mode.
            http.progressMode = orv::HttpProgressMode::Accurate;
            http.downloadProgress = download;
            http.uploadProgress = upload;
        }
    }
    http.userInfo[kKSVRequestUserInfoKey] = request;
    // The reply is parsed and handed to the model off the main thread as soon as it is in (on
    // the network thread for a small reply, else on a worker), rather than after a turn
    // through the main loop; the main thread then only tells the outcome.
    auto reply = std::make_shared<KSVReplyInBackground>();
    // Held by the transfer's user info as well as by the closure below, so that transferEnded
    // finds the very object the parse step has filled.
    http.userInfo[kKSVReplyUserInfoKey] = reply;
    // Weak, because the engine owns the queue, the queue its transfers and each transfer this
    // closure: a strong reference would be a cycle for as long as the transfer lives.
    std::weak_ptr<KSVHttpEngine> weak = std::static_pointer_cast<KSVHttpEngine>(shared_from_this());
    http.onReplyInBackground = [weak, request, reply](const orv::HttpResponse& response) {
        auto self = weak.lock();
        int unclaimed = 0;
        // If the engine is gone the reply stays unclaimed. If the main thread has already put 2
        // there, the exchange fails and the model is not touched from here.
        if (!self || !reply->owner.compare_exchange_strong(unclaimed, 1)) return;
        reply->steps = response.status == 200 ? self->threadReqeustSuccessed(request, response)
                                              : self->threadRequestFailed(request, response);
    };
    queue->add(std::move(http));
    // After the add, so that the new operation is counted.
    updateNetworkActivity();
    return true;
}

void KSVHttpEngine::notifyTaskAdded(const std::shared_ptr<KSVHttpTask>& task) {
    // Always a later turn of the main loop, so the notice follows addTask's answer.
    auto self = std::static_pointer_cast<KSVHttpEngine>(shared_from_this());
    orv::dispatchMain([self, task] {
        auto found = self->weakDataObserverDict_.find(task->dataIdentifier()->dataCategoryName());
        if (found == self->weakDataObserverDict_.end()) return;
        // Looked up when the turn runs, not when it is posted: observers that registered in
        // between are told too. The copy lets them register or leave during the calls.
        const auto observers = found->second;
        for (const auto& reference : observers)
            if (auto observer = reference.nonretainedObjectValue<KSVDataObserver>())
                observer->taskDidAddedToEngine(task);
    });
}

// ---- observers and hooks ---------------------------------------------------------------------

void KSVHttpEngine::addDataObserver(const std::shared_ptr<KSVDataObserver>& observer,
                                    const std::string& category) {
    ORV_DCHECK_MAIN_THREAD();
    if (!observer) return;
    // Makes the category's list on first use. It stays in the map when its last observer leaves,
    // and an empty list simply tells nobody.
    auto& observers = weakDataObserverDict_[category];
    if (!observers.containsWeakObject(observer)) observers.addWeakObject(observer);
}

// The pointer serves only to find the reference. The lookup uses find, so removing from an unknown
// category does not create it.
void KSVHttpEngine::removeDataObserver(const KSVDataObserver* observer,
                                       const std::string& category) {
    ORV_DCHECK_MAIN_THREAD();
    auto found = weakDataObserverDict_.find(category);
    if (found != weakDataObserverDict_.end()) found->second.removeWeakObject(observer);
}

void KSVHttpEngine::removeDataObserver(const KSVDataObserver* observer) {
    ORV_DCHECK_MAIN_THREAD();
    for (auto& entry : weakDataObserverDict_) entry.second.removeWeakObject(observer);
}

void KSVHttpEngine::addGlobalHttpResultHook(const std::shared_ptr<KSVHttpResultHook>& hook) {
    ORV_DCHECK_MAIN_THREAD();
    if (!hook) return;
    weakGlobalResultHooks_.addWeakObject(hook);
    // The weak list belongs to the main thread, so the parse threads cannot ask it. Each change of
    // the list must publish the new count here, or replies would be parsed without a step for the
    // hooks.
    hookCount_ = weakGlobalResultHooks_.count();
}

void KSVHttpEngine::removeGlobalHttpResultHook(const KSVHttpResultHook* hook) {
    ORV_DCHECK_MAIN_THREAD();
    weakGlobalResultHooks_.removeWeakObject(hook);
    hookCount_ = weakGlobalResultHooks_.count();
}

// Calls each living hook with either the tree or the raw text, never both. The hooks share one
// copy of the tree, so a change made by one is seen by the next.
void KSVHttpEngine::mainThreadCallbackForGlobalRequestHook(
    const std::shared_ptr<KSVJson>& json, const std::string& raw,
    const std::shared_ptr<KSVHttpRequest>& request) {
    const auto hooks = weakGlobalResultHooks_;
    for (const auto& reference : hooks) {
        auto hook = reference.nonretainedObjectValue<KSVHttpResultHook>();
        if (!hook) continue;
        if (hook->respondsToGlobalJsonResultHook())
            hook->globalJsonResultHook(json, request);
        else
            hook->globalRawResultHook(raw, request);
    }
}

void KSVHttpEngine::mainThreadCallbackForTaskSuccess(const std::shared_ptr<KSVHttpTask>& task) {
    tellObservers(task, true, nullptr);
}

void KSVHttpEngine::mianThreadCallbackForTaskFail(const std::shared_ptr<KSVHttpTask>& task,
                                                  const orv::ErrorPtr& error) {
    tellObservers(task, false, error);
}

// Tells the living observers of the task's category. As the loop runs over a copy, an observer
// removed during the round is still told in it while it lives, and one added during the round is
// not.
void KSVHttpEngine::tellObservers(const std::shared_ptr<KSVHttpTask>& task, bool success,
                                  const orv::ErrorPtr& error) {
    const auto& identifier = task->dataIdentifier();
    auto found = weakDataObserverDict_.find(identifier->dataCategoryName());
    if (found == weakDataObserverDict_.end()) return;
    // A copy: observers may register or leave while they are told.
    const auto observers = found->second;
    std::shared_ptr<KSVDataModel> model;
    KSVItemArray items;
    bool modelRead = false;
    for (const auto& reference : observers) {
        auto observer = reference.nonretainedObjectValue<KSVDataObserver>();
        if (!observer) continue;
        if (!observer->respondsToRequestFinishedWithModel()) {
            observer->requestFinishedForTask(task, success, error);
            continue;
        }
        // The model and items are read at the first observer that wants them, and not at all if
        // none does. Later observers of the same round get the same values.
        if (!modelRead) {
            model = task->relativeDataModel();
            items = task->itemArrayData();
            modelRead = true;
        }
        observer->requestFinishedForTask(task, model, identifier->dataId(),
                                         task->dataRequestType(), items, success, error);
    }
}

// ---- transfers -------------------------------------------------------------------------------

void KSVHttpEngine::transferEnded(const std::shared_ptr<orv::HttpOperation>& operation,
                                  bool finished) {
    // Comes before the early returns, so the indicator is brought up to date for every transfer
    // that ends, even one without a request.
    updateNetworkActivity();
    auto request = requestOf(operation);
    if (!request) return;
    if (auto reply = orv::userInfoObject<KSVReplyInBackground>(operation->userInfo(), kKSVReplyUserInfoKey)) {
        int unclaimed = 0;
        // Failure means the parse step holds the reply, and its steps are what is left to run.
        // Success marks the reply as the main thread's, and the code below has it processed on a
        // worker.
        if (!reply->owner.compare_exchange_strong(unclaimed, 2)) {
            if (!operation->response().error) {
                // The parse step is done with it: its answer is posted after the steps are made.
                // Taken out, so that what they hold goes here as they have run.
                const auto steps = std::move(reply->steps);
                reply->steps.clear();
                for (const auto& step : steps) step();
            } else if (const auto& task = request->task()) {
                // Cancelled while the parse step had the reply: only the cancellation is told.
                mianThreadCallbackForTaskFail(task, KSVMakeRequestFailedError(0));
            }
            return;
        }
    }
    // A strong reference this time: the worker and the steps it posts need the engine after this
    // call has returned.
    auto self = std::static_pointer_cast<KSVHttpEngine>(shared_from_this());
    orv::HttpResponse response = operation->response();
    // Each reply is parsed and handed to its model away from the main thread.
    if (finished && response.status == 200) {
        orv::dispatchGlobal([self, request, response = std::move(response)] {
            for (auto& step : self->threadReqeustSuccessed(request, response)) orv::dispatchMain(std::move(step));
        });
    } else {
        if (response.error)
            orv::logWarning("KSVSDK", "request failed: " + request->requestUrl() + " " +
                                          response.error->description());
        orv::dispatchGlobal([self, request, response = std::move(response)] {
            for (auto& step : self->threadRequestFailed(request, response)) orv::dispatchMain(std::move(step));
        });
    }
}

// Hands a status-200 reply to its model, or leaves it to the completion block, and returns the
// calls still to be made on the main thread. The model works right here, so its data is in place
// before an observer hears of it.
std::vector<std::function<void()>> KSVHttpEngine::threadReqeustSuccessed(
    const std::shared_ptr<KSVHttpRequest>& request, const orv::HttpResponse& response) {
    std::vector<std::function<void()>> steps;
    auto self = std::static_pointer_cast<KSVHttpEngine>(shared_from_this());
    auto json = KSVJson::jsonWithData(std::string_view(response.body));
    // No copy is made without hooks. A hook added after this test does not hear of this reply, and
    // a reply that is not JSON, or that failed, does not reach the hooks at all.
    if (json && hookCount_.load() > 0) {
        // The hooks read on the main thread while the model may keep changing the reply's
        // tree here; they get a copy of their own.
        auto copy = json->copy();
        // Added first, so the hooks run before the observers or the completion block of the same
        // reply.
        steps.push_back([self, copy, raw = response.body, request] {
            self->mainThreadCallbackForGlobalRequestHook(copy, raw, request);
        });
    }
    if (const auto& task = request->task()) {
        auto model = modelOfTask(*task);
        // The model is asked even when json is null, and its answer decides. If it says no, a body
        // such as "<html>" gives code -10001, while valid JSON it does not accept gives 10000 with
        // status 200.
        if (model->processSuccRawData(response.body, json, task)) {
            steps.push_back([self, task] { self->mainThreadCallbackForTaskSuccess(task); });
        } else {
            auto error = json ? KSVMakeRequestFailedError(200) : KSVMakeParseJsonError();
            steps.push_back([self, task, error] { self->mianThreadCallbackForTaskFail(task, error); });
        }
    } else if (auto callback = request->requestCompleteCallback()) {
        auto error = json ? nullptr : KSVMakeParseJsonError();
        steps.push_back([callback, raw = response.body, json, error] { callback(raw, json, error); });
    }
    return steps;
}

// Counterpart for failed transfers: the model still receives the body, with json null if it does
// not parse, before the failure is told. A 401 to a request signed with the user's token gives the
// session error; a 401 to one signed with the client credentials alone gives "Ask Who?" with
// status 401.
std::vector<std::function<void()>> KSVHttpEngine::threadRequestFailed(
    const std::shared_ptr<KSVHttpRequest>& request, const orv::HttpResponse& response) {
    std::vector<std::function<void()>> steps;
    auto self = std::static_pointer_cast<KSVHttpEngine>(shared_from_this());
    auto json = KSVJson::jsonWithData(std::string_view(response.body));
    // A refusal of the user's token is no network failure: it says so, and how to get out.
    auto error = response.status == 401 && request->signedAsUser() ? KSVMakeSessionRefusedError()
                                                                   : KSVMakeRequestFailedError(response.status);
    if (const auto& task = request->task()) {
        modelOfTask(*task)->processFailRawData(response.body, json, task);
        steps.push_back([self, task, error] { self->mianThreadCallbackForTaskFail(task, error); });
    } else if (auto callback = request->requestCompleteCallback()) {
        steps.push_back([callback, raw = response.body, json, error] { callback(raw, json, error); });
    }
    return steps;
}

// ---- queues and cancelling -------------------------------------------------------------------

std::shared_ptr<orv::HttpOperationQueue> KSVHttpEngine::networkQueueForType(int32_t type) const {
    ORV_DCHECK_MAIN_THREAD();
    // With two queues, 0 and 1 pass while -1 and 2 give null. The negative test must come before
    // the cast to size_t.
    if (type < 0 || type >= static_cast<int32_t>(networkQueues_.size())) return nullptr;
    return networkQueues_[static_cast<size_t>(type)];
}

void KSVHttpEngine::cancelHttpQueue(int32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // True asks for the fail callbacks, so these transfers still come through transferEnded and
    // their observers hear of the failure.
    if (auto queue = networkQueueForType(index)) queue->cancelAllOperations(true);
    updateNetworkActivity();
}

void KSVHttpEngine::cancelAllHttpQueue() {
    ORV_DCHECK_MAIN_THREAD();
    for (int32_t i = 0; i < static_cast<int32_t>(networkQueues_.size()); ++i) cancelHttpQueue(i);
}

void KSVHttpEngine::cancelWithoutCallbacks(const std::shared_ptr<orv::HttpOperation>& operation) {
    // False keeps the finish and fail handlers silent. transferEnded therefore does not run for
    // this transfer, and the indicator has to be updated here.
    operation->cancel(false);
    updateNetworkActivity();
}

void KSVHttpEngine::cancelFirstOfEachQueue(
    const std::function<bool(const std::shared_ptr<orv::HttpOperation>&)>& matches) {
    for (const auto& queue : networkQueues_) {
        // A copy, since cancelling changes the queue's own list. The break leaves only the inner
        // loop, so one call cancels at most one transfer in each queue.
        const auto operations = queue->operations();
        for (const auto& operation : operations) {
            if (matches(operation)) {
                cancelWithoutCallbacks(operation);
                break;
            }
        }
    }
}

void KSVHttpEngine::cancelHttpRequest(const KSVHttpRequest* request) {
    ORV_DCHECK_MAIN_THREAD();
    if (request)
        cancelFirstOfEachQueue([&](const auto& operation) { return requestOf(operation).get() == request; });
}

// Matches by address, not with isEqual. A task that addTask merged into another one is carried by
// no transfer, so it is not found here; cancelAllTaskBySender is the way to withdraw its senders.
void KSVHttpEngine::cancelTask(const KSVHttpTask* task) {
    ORV_DCHECK_MAIN_THREAD();
    if (task)
        cancelFirstOfEachQueue([&](const auto& operation) { return taskOf(operation).get() == task; });
}

void KSVHttpEngine::cancelAllTaskBySender(const void* sender) {
    ORV_DCHECK_MAIN_THREAD();
    if (!sender) return;
    for (const auto& queue : networkQueues_) {
        const auto operations = queue->operations();
        for (const auto& operation : operations) {
            auto task = taskOf(operation);
            if (!task) continue;
            bool named = false;
            for (const auto& reference : task->senders())
                named = named || reference.originalObjectValue() == sender;
            // A task that never named this sender is left alone, even if it has no senders at all.
            if (!named) continue;
            // Done after the loop over the senders, as it changes that list. With senders A and B,
            // cancelling A keeps the transfer running for B; cancelling B as well then ends it.
            task->removeSender(sender);
            if (task->senders().empty()) cancelWithoutCallbacks(operation);
        }
    }
}

// Works the state out afresh from both queues instead of counting starts and ends, so a repeated
// call does no harm. Waiting operations count as busy too, since they are not done.
void KSVHttpEngine::updateNetworkActivity() {
    bool busy = false;
    for (const auto& queue : networkQueues_)
        for (const auto& operation : queue->operations()) busy = busy || !operation->isDone();
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(busy,
                                                                 kKSVHttpEngineNetworkVisibleKey);
}

}  // namespace orv::sdk
