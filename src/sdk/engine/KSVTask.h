#pragma once
// A task names data of a data model: which identifier, refresh (0) or get-more (1), the items
// the model parsed from the reply, and data of the caller's own.
//
// Thread-safety: the task is made and added on the main thread; the model attaches the parsed
// items on the engine's parse thread before the observers are told on the main thread, so the
// item list and the user data are guarded by a lock of the task.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Object.h"
#include "sdk/engine/KSVDataIdentifier.h"

namespace orv::sdk { class KSVDataModel; }
namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

// The parsed items of one reply (items of the content store are Objects).
using KSVItemArray = std::vector<std::shared_ptr<orv::Object>>;

enum KSVDataRequestType : int32_t {
    KSVDataRequestRefresh = 0,
    KSVDataRequestGetMore = 1,
};

class KSVTask : public orv::Object {
    ORV_CLASS(KSVTask, orv::Object)

public:
    KSVTask() = default;

    const std::shared_ptr<KSVDataIdentifier>& dataIdentifier() const { return dataIdentifier_; }
    void setDataIdentifier(std::shared_ptr<KSVDataIdentifier> identifier) {
        dataIdentifier_ = std::move(identifier);
    }
    int32_t dataRequestType() const { return dataRequestType_; }
    void setDataRequestType(int32_t type) { dataRequestType_ = type; }
    KSVItemArray itemArrayData() const;
    void setItemArrayData(KSVItemArray items);
    std::shared_ptr<void> userData() const;
    void setUserData(std::shared_ptr<void> data);

    // The model of the task's category (null without an identifier).
    std::shared_ptr<KSVDataModel> relativeDataModel() const;
    // The list JSON of the task's data identifier in a service model; null for other models.
    std::shared_ptr<KSVJson> relativeModelJson() const;

    // Nothing in this base.
    virtual void cancel() {}
    // An equal identifier and the same request type.
    virtual bool isEqual(const KSVTask& other) const;

private:
    std::shared_ptr<KSVDataIdentifier> dataIdentifier_;
    int32_t dataRequestType_ = KSVDataRequestRefresh;
    mutable std::mutex mutex_;
    KSVItemArray itemArrayData_;
    std::shared_ptr<void> userData_;
};

}  // namespace orv::sdk
