#pragma once
// The paged list model: turns a parameter dictionary into a data identifier and into refresh
// and get-more tasks for the request engine, builds the request of such a task (a POST to
// the model's service path with the paging offset "start"), and keeps a persistent copy of
// each list under "<Class>_<dataId>". Each concrete model names its service path and its item
// class; the list model catalogue is in ListModels.h.
//
// Also the task additions for holders of a task (relativeListModelItemForDataId() ...), and
// the items-by-ids request shared by several models.
//
// Thread-safety: tasks, requests and reads on the main thread; replies are stored on the
// engine's parse thread under the model's lock (see VXRBaseModel).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Namespace.h"
#include "store/models/VXRBaseModel.h"

namespace orv::sdk { class KSVHttpRequest; }

namespace orv::store {

class VXRListModel : public VXRBaseModel {
    KSV_DATA_MODEL_CLASS(VXRListModel, VXRBaseModel)

public:
    // Main thread: (parsed reply or null, items or nothing, error or null).
    using ListCompletion = std::function<void(const std::shared_ptr<KSVJson>& json,
                                              const std::optional<ItemArray>& items,
                                              const orv::ErrorPtr& error)>;

    // The service path; throws VXRNotImplemented unless a subclass supplies it.
    virtual std::string requestApi();
    // The registered item class; throws VXRNotImplemented unless a subclass supplies it.
    virtual std::string classOfItem();

    std::string classOfModelItemForDataId(const std::string& dataId) override;
    std::optional<std::string> keyOfPersistentCacheForDataId(const std::string& dataId) override;
    bool bSupportPersistentCache() override { return true; }

    // The compact JSON text of the parameters (insertion order kept, so equal parameter sets
    // built the same way give the same text in every run); "0" for no parameters.
    static std::string dataIdOfParams(const orv::Json& params);
    // The same keys, each value URL-escaped; an empty object for no parameters.
    static orv::Json dictWithValueUrlEncoded(const orv::Json& params);

    // A task handed to the engine (type 0 / 1); null when the engine did not take it (an
    // equal task is already queued). A next page asked after the first page failed is that
    // first page again (a refresh task): a failed load never moves the list's paging on.
    std::shared_ptr<KSVHttpTask> requestRefresh(const orv::Json& params) override;
    std::shared_ptr<KSVHttpTask> requestGetMore(const orv::Json& params) override;
    // A POST to requestApi() with the task's arguments and "start": the number of items held
    // for a get-more, "0" otherwise.
    std::shared_ptr<KSVHttpRequest> ksvHttpRequestForTask(
        const std::shared_ptr<KSVHttpTask>& task) override;

protected:
    // The items-by-ids request: refuses an empty id list at once (domain "参数错误", code 0,
    // "msg" "参数错误"); else POSTs {type: typeCode, ids: the ids joined by "," escaped} to
    // requestApi(). `onReply` runs on the main thread with the reply's "data"."list" and the
    // transport or service error; it answers the items handed to the completion.
    using IdsReplyStep = std::function<std::optional<ItemArray>(
        const std::shared_ptr<KSVJson>& list, const orv::ErrorPtr& error)>;
    std::shared_ptr<KSVHttpRequest> requestListByIdsWithType(const std::vector<std::string>& ids,
                                                             const std::string& typeCode,
                                                             IdsReplyStep onReply,
                                                             ListCompletion completion);

private:
    std::shared_ptr<KSVHttpTask> requestPage(const orv::Json& params, int32_t requestType);
};

// The argument error of the store's requests: domain "参数错误", code 0, {"msg": message}.
[[nodiscard]] orv::ErrorPtr VXRArgumentError(const std::string& message = "参数错误");
// "a,b,c"
std::string VXRJoinIds(const std::vector<std::string>& ids);

// Task additions: the list of the task's model for its identifier; nothing / false when that
// model is not a VXRBaseModel.
std::optional<ItemArray> relativeListModelItemForDataId(const KSVHttpTask& task);
bool relativeModelNeedRefresh(const KSVHttpTask& task);
bool relativeModelCanGetMore(const KSVHttpTask& task);

}  // namespace orv::store
