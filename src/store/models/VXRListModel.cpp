/*
 * Turns a set of list parameters into a data identifier and, from it, into page requests, so that
 * each identifier has its own items, persistent copy and paging position. Refresh and get-more
 * both add a task to the engine through one helper; the HTTP request made from that task later
 * gets its API name and start offset here. Requests by ids go to the engine without a task and
 * answer through callbacks. The free functions at the end put the same list questions to a task's
 * model. A concrete list supplies its API name and item class, without which the naming operations
 * throw.
 */
#include "store/models/VXRListModel.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/service/KSVServiceUtils.h"
#include "sdk/utils/DictionaryExtending.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVJson.h"

namespace orv::store {

// The code is 0 although this is a failure: success is told by a null error pointer, not by the
// code.
orv::ErrorPtr VXRArgumentError(const std::string& message) {
    return orv::makeError("参数错误", 0, orv::Json{{"msg", message}});
}

// The ids "3" and "7" give "3,7"; no ids give an empty string.
std::string VXRJoinIds(const std::vector<std::string>& ids) {
    std::string joined;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) joined += ',';
        joined += ids[i];
    }
    return joined;
}

std::string VXRListModel::requestApi() {
    throw VXRNotImplemented("[" + className() + "]requestApi:");
}

std::string VXRListModel::classOfItem() {
    throw VXRNotImplemented("[" + className() + "]classOfItem:");
}

// One item class serves the whole model, so the identifier is ignored.
std::string VXRListModel::classOfModelItemForDataId(const std::string&) { return classOfItem(); }

// Null parameters on a class named ListFooModel give "ListFooModel_0". The class name and the
// parameter text are both part of the key, so a change to either leaves copies stored before it
// unread.
std::optional<std::string> VXRListModel::keyOfPersistentCacheForDataId(const std::string& dataId) {
    return className() + "_" + dataId;
}

std::string VXRListModel::dataIdOfParams(const orv::Json& params) {
    // Null and plain values share the list "0"; an empty object passes this test and goes by its
    // own JSON text.
    if (!params.is_object() && !params.is_array()) return "0";
    auto text = KSVJson(params).stringJson();
    return text ? *text : "0";
}

orv::Json VXRListModel::dictWithValueUrlEncoded(const orv::Json& params) {
    orv::Json out = orv::Json::object();
    if (!params.is_object()) return out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.value().is_string())
            out[it.key()] = urlEncode(it.value().get_ref<const std::string&>());
        else
            setURLStringValue(out, it.value(), it.key());
    }
    return out;
}

std::shared_ptr<KSVHttpTask> VXRListModel::requestPage(const orv::Json& params,
                                                       int32_t requestType) {
    auto task = KSVHttpTask::task();
    // The identifier is made from the parameters before URL encoding, as in requestGetMore's
    // status lookup; encoded ones could name a different list.
    task->setDataIdentifier(
        KSVDataIdentifier::identifierOfCategory(className(), dataIdOfParams(params)));
    task->setDataRequestType(requestType);
    task->setArgsDic(dictWithValueUrlEncoded(params));
    // Null tells the caller that the engine did not take the task.
    if (!KSVHttpEngine::sharedInstance()->addTask(task)) return nullptr;
    return task;
}

std::shared_ptr<KSVHttpTask> VXRListModel::requestRefresh(const orv::Json& params) {
    return requestPage(params, KSVDataRequestRefresh);
}

std::shared_ptr<KSVHttpTask> VXRListModel::requestGetMore(const orv::Json& params) {
    // After a failed first page the items held are no page of this load (a copy, or pages
    // another screen fetched earlier): a next page counted from them would skip every entry
    // the list has not shown. The list asks for its first page again instead, so that it
    // starts at the newest entry and pages on from there.
    if (dataStatusForDataId(dataIdOfParams(params))->statusType() == KSVDataStatusRefreshFailed)
        return requestPage(params, KSVDataRequestRefresh);
    return requestPage(params, KSVDataRequestGetMore);
}

// A refresh starts at 0. A get-more with 40 items held and 2 repeats dropped starts at 42, since
// the service counts the dropped entries too.
std::shared_ptr<KSVHttpRequest> VXRListModel::ksvHttpRequestForTask(
    const std::shared_ptr<KSVHttpTask>& task) {
    auto request = KSVDataModel::ksvHttpRequestForTask(task);
    request->setRequestApi(requestApi());
    orv::Json params = task->argsDic();
    if (!params.is_object()) params = orv::Json::object();
    uint32_t start = 0;
    if (task->dataRequestType() == KSVDataRequestGetMore && task->dataIdentifier())
        start = pagingOffsetForDataId(task->dataIdentifier()->dataId());
    // Set after the task's arguments are copied, so it replaces a "start" the caller passed, and
    // the task's own arguments stay as they were.
    params["start"] = std::to_string(start);
    request->setRequestParams(std::move(params));
    return request;
}

std::shared_ptr<KSVHttpRequest> VXRListModel::requestListByIdsWithType(
    const std::vector<std::string>& ids, const std::string& typeCode, IdsReplyStep onReply,
    ListCompletion completion) {
    // The completion runs before this method returns, and no request is made.
    if (ids.empty()) {
        if (completion) completion(nullptr, std::nullopt, VXRArgumentError());
        return nullptr;
    }
    auto request = KSVHttpRequest::dataRequest();
    request->setHttpMethod(KSVHttpMethodPost);
    request->setRequestApi(requestApi());
    request->requestParams()["type"] = typeCode;
    setURLStringValue(request->requestParams(), VXRJoinIds(ids), "ids");
    // A reply names no more items than were asked for, and never more than a list holds.
    const size_t bound = std::max(ids.size(), maxCountOfListData());
    // The callback captures values and the class name instead of the model, so it does not itself
    // need the model to be alive when the reply comes.
    request->setRequestCompleteCallback(
        [onReply = std::move(onReply), completion = std::move(completion), bound, what = className()](
            const std::string&, const std::shared_ptr<KSVJson>& json, const orv::ErrorPtr& transport) {
            // A transport error takes precedence; the reply is searched for a service error when
            // there is none.
            orv::ErrorPtr error = transport ? transport : KSVServiceUtils::parseKSVServiceError(json);
            std::shared_ptr<KSVJson> list;
            if (json)
                if (auto data = json->jsonForKey("data")) list = boundedListJson(data->jsonForKey("list"), bound, what);
            // Runs on failure too, with a null list when the reply has no data, and before the
            // completion, which receives the items made here.
            std::optional<ItemArray> items = onReply ? onReply(list, error) : std::nullopt;
            if (completion) completion(json, items, error);
        });
    if (!KSVHttpEngine::sharedInstance()->addRequest(request)) return nullptr;
    return request;
}

namespace {
// Null when the task has no model or one of another kind; the functions below then answer nothing
// or false.
std::shared_ptr<VXRBaseModel> baseModelOf(const KSVHttpTask& task) {
    return std::dynamic_pointer_cast<VXRBaseModel>(task.relativeDataModel());
}
}  // namespace

// Nothing means there is no model or identifier to ask; an empty array means the model holds no
// items.
std::optional<ItemArray> relativeListModelItemForDataId(const KSVHttpTask& task) {
    auto model = baseModelOf(task);
    if (!model || !task.dataIdentifier()) return std::nullopt;
    return model->listModelItemForDataId(task.dataIdentifier()->dataId());
}

// False can mean that the list is still fresh or that there is no model to ask.
bool relativeModelNeedRefresh(const KSVHttpTask& task) {
    auto model = baseModelOf(task);
    return model && task.dataIdentifier() &&
           model->needRefreshForDataId(task.dataIdentifier()->dataId());
}

bool relativeModelCanGetMore(const KSVHttpTask& task) {
    auto model = baseModelOf(task);
    return model && task.dataIdentifier() &&
           model->canGetMoreForDataId(task.dataIdentifier()->dataId());
}

}  // namespace orv::store
