/*
 * Connects a model class to the data center and the request engine, and keeps the replies. The
 * static operations only forward, with a category name as the key. On the instance side a reply
 * comes in through processSuccRawData, is stored in dataDic_ under the task's data identifier, and
 * is read back through jsonDataForDataId. The public entry points take dataLock_ before they use
 * the keep helpers, which do not lock themselves.
 */
#include "sdk/engine/KSVDataModel.h"

#include "platform/foundation/JsonValue.h"

#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

KSVDataModel::KSVDataModel() { dataDic_.reserve(7); }
KSVDataModel::~KSVDataModel() = default;

// Being static, this sees KSVDataModel's own categoryName(); a subclass gets its own name here
// only through the versions that KSV_DATA_MODEL_CLASS declares.
std::shared_ptr<KSVDataModel> KSVDataModel::managedModelInstance() {
    return managedModelInstanceOfCategory(categoryName());
}

void KSVDataModel::addDataObserver(const std::shared_ptr<KSVDataObserver>& observer) {
    addDataObserverForCategory(observer, categoryName());
}

void KSVDataModel::removeDataObserver(const KSVDataObserver* observer) {
    removeDataObserverForCategory(observer, categoryName());
}

// Creates the model on first use; an empty or unknown name throws std::logic_error from the data
// center.
std::shared_ptr<KSVDataModel> KSVDataModel::managedModelInstanceOfCategory(
    const std::string& name) {
    return KSVDataCenter::sharedInstance()->dataModelForCategory(name);
}

void KSVDataModel::addDataObserverForCategory(const std::shared_ptr<KSVDataObserver>& observer,
                                              const std::string& category) {
    KSVHttpEngine::sharedInstance()->addDataObserver(observer, category);
}

void KSVDataModel::removeDataObserverForCategory(const KSVDataObserver* observer,
                                                 const std::string& category) {
    KSVHttpEngine::sharedInstance()->removeDataObserver(observer, category);
}

std::shared_ptr<KSVJson> KSVDataModel::keptJson(const std::string& dataId) const {
    auto found = dataDic_.find(dataId);
    return found == dataDic_.end() ? nullptr : found->second;
}

// Null removes the entry instead of being stored, so a reply that is not JSON also drops what an
// earlier reply left under this identifier.
void KSVDataModel::keepJson(const std::string& dataId, std::shared_ptr<KSVJson> json) {
    if (json)
        dataDic_[dataId] = std::move(json);
    else
        dataDic_.erase(dataId);
}

std::shared_ptr<KSVJson> KSVDataModel::keepEmptyJson(const std::string& dataId) {
    auto json = KSVJson::jsonWithObject(orv::Json::object());
    dataDic_[dataId] = json;
    return json;
}

// Lookup and insertion share one lock; otherwise a reply stored between them would be overwritten
// by the empty object. Repeated calls return the same object until a reply replaces it or it is
// cleaned.
std::shared_ptr<KSVJson> KSVDataModel::jsonDataForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock_);
    if (auto kept = keptJson(dataId)) return kept;
    return keepEmptyJson(dataId);
}

// Holders of the old pointer keep their object; the next jsonDataForDataId starts again from an
// empty one.
void KSVDataModel::cleanDataForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock_);
    dataDic_.erase(dataId);
}

std::shared_ptr<KSVHttpRequest> KSVDataModel::ksvHttpRequestForTask(
    const std::shared_ptr<KSVHttpTask>& task) {
    auto request = KSVHttpRequest::dataRequest();
    request->setTask(task);
    request->setHttpMethod(KSVHttpMethodPost);
    return request;
}

bool KSVDataModel::processSuccRawData(const std::string& rawData,
                                      const std::shared_ptr<KSVJson>& parsedJson,
                                      const std::shared_ptr<KSVHttpTask>& task) {
    // Without an identifier there is no key to store under, yet the reply still counts as
    // accepted.
    if (!task || !task->dataIdentifier()) return true;
    std::lock_guard lock(dataLock_);
    keepJson(task->dataIdentifier()->dataId(), parsedJson);
    return true;
}

void KSVDataModel::processFailRawData(const std::string& rawData,
                                      const std::shared_ptr<KSVJson>& parsedJson,
                                      const std::shared_ptr<KSVHttpTask>& task) {}

}  // namespace orv::sdk
