#pragma once
// The base data model: one instance per model class (KSVDataCenter), the JSON kept per data
// identifier, and the hooks the request engine calls: the request of a task, and the reply
// steps on the engine's parse thread.
//
// Subclasses declare themselves with KSV_DATA_MODEL_CLASS(Type, Parent) in place of
// ORV_CLASS, which also gives them the class operations that act for their own class
// (Type::managedModelInstance(), Type::addDataObserver(...)), and are registered with the
// class registry so that the data center can make them by name.
//
// Thread-safety: the containers of a model are written on the parse threads and read on the
// main thread; every access goes through the model's own lock (dataLock()). A reader that
// walks a container that a reply may change (a list being extended) holds the lock meanwhile.
// The lock is recursive, so subclasses may call the base's operations while holding it.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/Object.h"

namespace orv::sdk { class KSVDataObserver; }
namespace orv::sdk { class KSVHttpRequest; }
namespace orv::sdk { class KSVHttpTask; }
namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

// Called by the request engine on its parse thread.
class KSVHttpTaskCallback {
public:
    virtual ~KSVHttpTaskCallback() = default;
    // True when the reply was accepted. `parsedJson` is null when the reply is not JSON.
    virtual bool processSuccRawData(const std::string& rawData,
                                    const std::shared_ptr<KSVJson>& parsedJson,
                                    const std::shared_ptr<KSVHttpTask>& task) = 0;
    virtual void processFailRawData(const std::string& rawData,
                                    const std::shared_ptr<KSVJson>& parsedJson,
                                    const std::shared_ptr<KSVHttpTask>& task) = 0;
};

class KSVDataModel : public orv::Object, public KSVHttpTaskCallback {
    ORV_CLASS(KSVDataModel, orv::Object)

public:
    KSVDataModel();
    ~KSVDataModel() override;

    // ---- class operations, for the class they are named through ---------------------------
    static const std::string& categoryName() { return staticClassName(); }
    static std::shared_ptr<KSVDataModel> managedModelInstance();
    static void addDataObserver(const std::shared_ptr<KSVDataObserver>& observer);
    static void removeDataObserver(const KSVDataObserver* observer);
    // The same for a category given by name.
    static std::shared_ptr<KSVDataModel> managedModelInstanceOfCategory(const std::string& name);
    static void addDataObserverForCategory(const std::shared_ptr<KSVDataObserver>& observer,
                                           const std::string& category);
    static void removeDataObserverForCategory(const KSVDataObserver* observer,
                                              const std::string& category);

    // ---- instance operations -----------------------------------------------------------
    // The JSON kept for the identifier; when none is kept, an empty object is kept first.
    virtual std::shared_ptr<KSVJson> jsonDataForDataId(const std::string& dataId);
    // Forgets the JSON kept for the identifier.
    virtual void cleanDataForDataId(const std::string& dataId);
    // A POST request carrying the task, without a path (subclasses set it).
    virtual std::shared_ptr<KSVHttpRequest> ksvHttpRequestForTask(
        const std::shared_ptr<KSVHttpTask>& task);
    // Keeps the parsed reply as the JSON of the task's identifier; true.
    bool processSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& parsedJson,
                            const std::shared_ptr<KSVHttpTask>& task) override;
    // Nothing.
    void processFailRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& parsedJson,
                            const std::shared_ptr<KSVHttpTask>& task) override;

    // The lock of the model's containers (recursive).
    std::recursive_mutex& dataLock() const { return dataLock_; }

protected:
    // The kept JSON (null when none); callers hold dataLock().
    std::shared_ptr<KSVJson> keptJson(const std::string& dataId) const;
    void keepJson(const std::string& dataId, std::shared_ptr<KSVJson> json);
    std::shared_ptr<KSVJson> keepEmptyJson(const std::string& dataId);

private:
    mutable std::recursive_mutex dataLock_;
    std::unordered_map<std::string, std::shared_ptr<KSVJson>> dataDic_;
};

// In place of ORV_CLASS for data models: the registered name and parent, plus the class
// operations typed for this class.
#define KSV_DATA_MODEL_CLASS(Type, Parent)                                                     \
    ORV_CLASS(Type, Parent)                                                                    \
public:                                                                                        \
    static const std::string& categoryName() { return staticClassName(); }                     \
    static std::shared_ptr<Type> managedModelInstance() {                                      \
        return std::dynamic_pointer_cast<Type>(managedModelInstanceOfCategory(categoryName())); \
    }                                                                                          \
    static void addDataObserver(const std::shared_ptr<KSVDataObserver>& observer) {            \
        addDataObserverForCategory(observer, categoryName());                                  \
    }                                                                                          \
    static void removeDataObserver(const KSVDataObserver* observer) {                          \
        removeDataObserverForCategory(observer, categoryName());                               \
    }

}  // namespace orv::sdk
