#pragma once
// One HTTP call of the request engine: service path or full URL, method, parameters (values
// URL-escaped by their writers), file parts, header fields, time-out, queue, and either the
// task it serves or a completion block.
//
// Thread-safety: built and handed over on the main thread; once queued, the engine only
// reads it (also from its parse thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "platform/net/HttpRequest.h"

namespace orv::sdk { class KSVHttpTask; }
namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

enum KSVHttpMethod : int32_t {
    KSVHttpMethodGet = 0,   // parameters in the query
    KSVHttpMethodPost = 1,  // parameters in the form body
};

class KSVHttpRequest : public orv::Object {
    ORV_CLASS(KSVHttpRequest, orv::Object)

public:
    // Main thread: (raw reply bytes, parsed reply or null, error or null).
    using CompleteCallback = std::function<void(const std::string& raw,
                                                const std::shared_ptr<KSVJson>& json,
                                                const orv::ErrorPtr& error)>;
    using Parts = std::vector<std::pair<std::string, std::string>>;

    KSVHttpRequest();
    ~KSVHttpRequest() override;

    static std::shared_ptr<KSVHttpRequest> dataRequest();

    // The full URL; when none was set, the API host, "/" and the service path (two slashes
    // after the host, as signed and sent), built on the first read and kept from then on.
    const std::string& requestUrl();
    void setRequestUrl(std::string url) { requestUrl_ = std::move(url); }
    const std::string& requestApi() const { return requestApi_; }
    void setRequestApi(std::string api) { requestApi_ = std::move(api); }
    double timeOutSeconds() const { return timeOutSeconds_; }
    void setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }

    // A JSON object of parameter texts, empty after creation.
    orv::Json& requestParams() { return *requestParams_; }
    const orv::Json& requestParams() const { return *requestParams_; }
    void setRequestParams(orv::Json params);
    // Part name -> bytes, sent as file parts of a POST ("file", "application/octet-stream").
    Parts& dataParams() { return dataParams_; }
    const Parts& dataParams() const { return dataParams_; }
    // Part name -> path or "file://" URL of an image file, sent as a file part of a POST with
    // its last path component as file name and "image/<extension>" as type.
    Parts& imageParams() { return imageParams_; }
    const Parts& imageParams() const { return imageParams_; }
    orv::HttpHeaders& headerParams() { return headerParams_; }
    const orv::HttpHeaders& headerParams() const { return headerParams_; }

    // Used only when the request carries no task.
    const CompleteCallback& requestCompleteCallback() const { return requestCompleteCallback_; }
    void setRequestCompleteCallback(CompleteCallback callback) {
        requestCompleteCallback_ = std::move(callback);
    }
    const std::shared_ptr<KSVHttpTask>& task() const { return task_; }
    void setTask(std::shared_ptr<KSVHttpTask> task) { task_ = std::move(task); }
    int32_t httpMethod() const { return httpMethod_; }
    void setHttpMethod(int32_t method) { httpMethod_ = method; }
    // 0 or 1: the engine's network queue.
    int32_t queueType() const { return queueType_; }
    void setQueueType(int32_t type) { queueType_ = type; }
    bool isBackGroud() const { return isBackGroud_; }
    void setIsBackGroud(bool on) { isBackGroud_ = on; }
    // Set by the engine as it signs: whether the signed-in user's token signed it (a refusal
    // of it is then a refused session).
    bool signedAsUser() const { return signedAsUser_; }
    void setSignedAsUser(bool on) { signedAsUser_ = on; }

    // Cancels this very request in the engine; no callback follows. A request not yet handed
    // to the engine is marked: its owner hands it on no more.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // " KSVHttpRequest>>\n <url> \n args:<parameters> \n headers:<headers>"
    std::string description();
    // Another request of this class (or a subclass) with the same URL and the same task
    // object or an equal task.
    bool isEqual(KSVHttpRequest& other);

private:
    std::string requestUrl_;
    std::string requestApi_;
    double timeOutSeconds_ = 30;
    std::unique_ptr<orv::Json> requestParams_;
    Parts dataParams_;
    Parts imageParams_;
    orv::HttpHeaders headerParams_;
    CompleteCallback requestCompleteCallback_;
    std::shared_ptr<KSVHttpTask> task_;
    int32_t httpMethod_ = KSVHttpMethodGet;
    int32_t queueType_ = 0;
    bool isBackGroud_ = false;
    bool signedAsUser_ = false;
    bool cancelled_ = false;
};

}  // namespace orv::sdk
