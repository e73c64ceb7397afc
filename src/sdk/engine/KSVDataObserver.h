#pragma once
// Observers of a model category and global result hooks of the request engine. Every
// operation is optional (a default body that does nothing); where the engine chooses between
// two operations, the observer says which one it answers.
//
// Thread-safety: the engine calls these on the main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "sdk/engine/KSVTask.h"

namespace orv::sdk { class KSVDataModel; }
namespace orv::sdk { class KSVHttpRequest; }
namespace orv::sdk { class KSVHttpTask; }
namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

class KSVDataObserver {
public:
    virtual ~KSVDataObserver() = default;

    // Whether this observer answers the long form below. The engine calls the long form when
    // it does, else the short one.
    virtual bool respondsToRequestFinishedWithModel() const { return true; }

    // The outcome of a task of the category: the model, the data identifier text, the request
    // type, the items parsed from this reply, success, and the error on failure.
    virtual void requestFinishedForTask(const std::shared_ptr<KSVHttpTask>& task,
                                        const std::shared_ptr<KSVDataModel>& model,
                                        const std::string& dataId, int32_t requestType,
                                        const KSVItemArray& itemArray, bool success,
                                        const orv::ErrorPtr& error) {}
    virtual void requestFinishedForTask(const std::shared_ptr<KSVHttpTask>& task, bool success,
                                        const orv::ErrorPtr& error) {}
    // A task of the category was queued (told in a later turn of the main loop).
    virtual void taskDidAddedToEngine(const std::shared_ptr<KSVHttpTask>& task) {}
};

// Told of every reply that arrived with status 200 and parsed as JSON, with or without task.
class KSVHttpResultHook {
public:
    virtual ~KSVHttpResultHook() = default;

    // Whether this hook answers the JSON form; the engine calls the raw form otherwise.
    virtual bool respondsToGlobalJsonResultHook() const { return true; }

    virtual void globalJsonResultHook(const std::shared_ptr<KSVJson>& json,
                                      const std::shared_ptr<KSVHttpRequest>& request) {}
    virtual void globalRawResultHook(const std::string& raw,
                                     const std::shared_ptr<KSVHttpRequest>& request) {}
};

}  // namespace orv::sdk
