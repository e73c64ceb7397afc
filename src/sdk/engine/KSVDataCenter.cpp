/*
 * Looks models up by class name in one map and falls back to the class registry when a name is
 * missing. A model enters the map only once it has been built, so a request that throws leaves no
 * entry behind. Lookup, removal and listing all take the same mutex.
 */
#include "sdk/engine/KSVDataCenter.h"

#include <stdexcept>

#include "platform/foundation/ClassRegistry.h"
#include "sdk/engine/KSVDataModel.h"

namespace orv::sdk {

const std::shared_ptr<KSVDataCenter>& KSVDataCenter::sharedInstance() {
    return orv::sharedSingleton<KSVDataCenter>();
}

std::shared_ptr<KSVDataModel> KSVDataCenter::dataModelForCategory(const std::string& category) {
    if (category.empty()) throw std::logic_error("class name should not empty!!");
    std::lock_guard lock(mutex_);
    auto found = managedDataModels_.find(category);
    if (found != managedDataModels_.end()) return found->second;
    std::shared_ptr<KSVDataModel> model;
    if (orv::ClassRegistry::isSubclassOf(category, KSVDataModel::staticClassName()))
        model = orv::ClassRegistry::create<KSVDataModel>(category);
    if (!model) throw std::logic_error("Class '" + category + "' not found!!");
    // Inserted after construction, by key and not through `found`: the model's constructor may
    // have re-entered here and added other categories to the map.
    managedDataModels_.emplace(category, model);
    return model;
}

void KSVDataCenter::removeDataModelForCategory(const std::string& category) {
    // Declared before the lock because locals are destroyed in reverse order: the mutex is
    // released first, then this reference.
    std::shared_ptr<KSVDataModel> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto found = managedDataModels_.find(category);
    if (found == managedDataModels_.end()) return;
    dropped = std::move(found->second);
    managedDataModels_.erase(found);
}

// A copy of the names in the map's ascending order; later changes to the registry do not show in
// it.
std::vector<std::string> KSVDataCenter::allManagedDataCategories() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(managedDataModels_.size());
    for (const auto& entry : managedDataModels_) names.push_back(entry.first);
    return names;
}

}  // namespace orv::sdk
