#include "sdk/engine/KSVHttpRequest.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpTask.h"

namespace orv::sdk {

KSVHttpRequest::KSVHttpRequest() : requestParams_(std::make_unique<orv::Json>(orv::Json::object())) {}
KSVHttpRequest::~KSVHttpRequest() = default;

std::shared_ptr<KSVHttpRequest> KSVHttpRequest::dataRequest() {
    return std::make_shared<KSVHttpRequest>();
}

const std::string& KSVHttpRequest::requestUrl() {
    // The host has no "/" at its end and the paths start with one, so service URLs carry two
    // slashes after the host ("http://h//nb/x.php"): the service checks signatures over this
    // very text.
    if (requestUrl_.empty()) requestUrl_ = KSVHttpEngine::apiHost() + "/" + requestApi_;
    return requestUrl_;
}

void KSVHttpRequest::setRequestParams(orv::Json params) {
    *requestParams_ = params.is_object() ? std::move(params) : orv::Json::object();
}

void KSVHttpRequest::cancel() {
    cancelled_ = true;
    KSVHttpEngine::sharedInstance()->cancelHttpRequest(this);
}

std::string KSVHttpRequest::description() {
    std::string headers = "{";
    for (const auto& [name, value] : headerParams_) headers += "\n    " + name + ": " + value;
    headers += headers.size() > 1 ? "\n}" : "}";
    // Parameters may carry passwords and tokens; the description is meant for logs.
    return " KSVHttpRequest>>\n " + requestUrl() + " \n args:" +
           orv::redactSecrets(requestParams_->dump(4)) + " \n headers:" + headers;
}

bool KSVHttpRequest::isEqual(KSVHttpRequest& other) {
    if (other.className() != className() &&
        !orv::ClassRegistry::isSubclassOf(other.className(), className()))
        return false;
    if (requestUrl() != other.requestUrl()) return false;
    if (task_ == other.task_) return true;
    return task_ && other.task_ && task_->isEqual(*other.task_);
}

}  // namespace orv::sdk
