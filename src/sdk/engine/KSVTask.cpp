/*
 * Keeps a task's parsed items and user data behind one lock, finds the data model that its
 * identifier belongs to, and compares tasks by what they ask for. The items and user data play no
 * part in the comparison, so a finished task can still equal a fresh one.
 */
#include "sdk/engine/KSVTask.h"

#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVDataModel.h"
#include "sdk/service/KSVServiceModel.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

KSVItemArray KSVTask::itemArrayData() const {
    std::lock_guard lock(mutex_);
    return itemArrayData_;
}

void KSVTask::setItemArrayData(KSVItemArray items) {
    std::lock_guard lock(mutex_);
    itemArrayData_ = std::move(items);
}

std::shared_ptr<void> KSVTask::userData() const {
    std::lock_guard lock(mutex_);
    return userData_;
}

void KSVTask::setUserData(std::shared_ptr<void> data) {
    std::lock_guard lock(mutex_);
    userData_ = std::move(data);
}

std::shared_ptr<KSVDataModel> KSVTask::relativeDataModel() const {
    if (!dataIdentifier_) return nullptr;
    return KSVDataCenter::sharedInstance()->dataModelForCategory(
        dataIdentifier_->dataCategoryName());
}

std::shared_ptr<KSVJson> KSVTask::relativeModelJson() const {
    // The cast yields null for a missing identifier, a missing model and a model of another kind
    // alike. Past the check dataIdentifier_ is therefore known to be set.
    auto model = std::dynamic_pointer_cast<KSVServiceModel>(relativeDataModel());
    if (!model) return nullptr;
    return model->listJsonForDataId(dataIdentifier_->dataId());
}

bool KSVTask::isEqual(const KSVTask& other) const {
    if (dataRequestType_ != other.dataRequestType_) return false;
    if (!dataIdentifier_ || !other.dataIdentifier_)
        return !dataIdentifier_ && !other.dataIdentifier_;
    return dataIdentifier_->isEqual(*other.dataIdentifier_);
}

}  // namespace orv::sdk
