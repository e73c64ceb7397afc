#pragma once
// The model registry: one data model instance per model class, created by class name
// through the class registry on first request and kept for the life of the process.
//
// Thread-safety: any thread. Screens ask on the main thread while the request engine looks
// models up on its parse threads; one lock guards the lookup-or-create step.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace orv::sdk { class KSVDataModel; }

namespace orv::sdk {

class KSVDataCenter : public orv::Object {
    ORV_CLASS(KSVDataCenter, orv::Object)

public:
    static const std::shared_ptr<KSVDataCenter>& sharedInstance();

    // The model of the category (a registered class name deriving from KSVDataModel).
    // Programming errors, thrown as std::logic_error: an empty name ("class name should not
    // empty!!") and a name without such a class ("Class '<name>' not found!!").
    std::shared_ptr<KSVDataModel> dataModelForCategory(const std::string& category);
    // Drops the kept instance; a later request creates a new one.
    void removeDataModelForCategory(const std::string& category);
    std::vector<std::string> allManagedDataCategories() const;

private:
    // Recursive: a model's constructor may itself reach for another model.
    mutable std::recursive_mutex mutex_;
    std::map<std::string, std::shared_ptr<KSVDataModel>> managedDataModels_;
};

}  // namespace orv::sdk
