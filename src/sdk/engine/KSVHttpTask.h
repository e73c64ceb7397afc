#pragma once
// A task of the request engine: the arguments of the request (values URL-escaped by the
// list models), the senders on whose behalf it runs (held weakly), and optional progress
// receivers handed to its transfer.
//
// Thread-safety: main thread only, except the base's item list and user data.
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/WeakReference.h"
#include "sdk/engine/KSVTask.h"

namespace orv {
class HttpProgressDelegate;
}

namespace orv::sdk {

class KSVHttpTask : public KSVTask {
    ORV_CLASS(KSVHttpTask, KSVTask)

public:
    KSVHttpTask();
    ~KSVHttpTask() override;

    // A refresh task with empty arguments and no senders.
    static std::shared_ptr<KSVHttpTask> task();
    static std::shared_ptr<KSVHttpTask> taskWithSender(const std::shared_ptr<void>& sender,
                                                       std::shared_ptr<KSVDataIdentifier> identifier,
                                                       int32_t requestType = KSVDataRequestRefresh);

    // A JSON object, empty after creation.
    orv::Json& argsDic() { return *argsDic_; }
    const orv::Json& argsDic() const { return *argsDic_; }
    void setArgsDic(orv::Json args);

    // The senders, held weakly; compared by the address they were made for.
    const orv::WeakSet<void>& senders() const { return senders_; }
    void addSender(const std::shared_ptr<void>& sender) { senders_.addWeakObject(sender); }
    void removeSender(const void* sender) { senders_.removeWeakObject(sender); }

    std::shared_ptr<orv::HttpProgressDelegate> downloadProgressDelegate() const {
        return downloadProgressDelegate_.lock();
    }
    void setDownloadProgressDelegate(std::weak_ptr<orv::HttpProgressDelegate> delegate) {
        downloadProgressDelegate_ = std::move(delegate);
    }
    std::shared_ptr<orv::HttpProgressDelegate> uploadProgressDelegate() const {
        return uploadProgressDelegate_.lock();
    }
    void setUploadProgressDelegate(std::weak_ptr<orv::HttpProgressDelegate> delegate) {
        uploadProgressDelegate_ = std::move(delegate);
    }

    // Adds the task to the shared engine; true when a request was queued for it.
    bool addToEngine();
    // Stops the task's transfer without any callback.
    void cancel() override;
    // "KSVHttpTask for <identifier> \n args:<arguments>"
    std::string description() const;
    // An equal identifier, the same request type and arguments equal as dictionaries (same
    // keys, equal values; the order does not count).
    bool isEqual(const KSVTask& other) const override;

private:
    std::unique_ptr<orv::Json> argsDic_;
    orv::WeakSet<void> senders_;
    std::weak_ptr<orv::HttpProgressDelegate> downloadProgressDelegate_;
    std::weak_ptr<orv::HttpProgressDelegate> uploadProgressDelegate_;
};

}  // namespace orv::sdk
