/*
 * Turns a user name and password into an engine task, and that task into the POST request that
 * signs the user in. The two methods meet in the task's arguments: the first writes them
 * URL-escaped, the second copies them under the names the service expects.
 */
#include "sdk/login/KSVLoginModel.h"

#include "platform/foundation/JsonValue.h"

#include "sdk/engine/KSVDataIdentifier.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/QueryAdditions.h"

namespace orv::sdk {

std::shared_ptr<KSVHttpTask> KSVLoginModel::taskWithUserName(const std::shared_ptr<void>& sender,
                                                             const std::string& username,
                                                             const std::string& password) {
    auto task = KSVHttpTask::taskWithSender(sender, KSVDataIdentifier::identifierOfCategory(categoryName()));
    // The escaping happens once, here; ksvHttpRequestForTask() passes the texts on as they are. A
    // second round would turn the "%" of an escaped character into "%25".
    task->setArgsDic(orv::Json{{"username", urlEncode(username)}, {"password", urlEncode(password)}});
    return task;
}

std::shared_ptr<KSVHttpRequest> KSVLoginModel::ksvHttpRequestForTask(
    const std::shared_ptr<KSVHttpTask>& task) {
    auto request = KSVDataModel::ksvHttpRequestForTask(task);
    orv::Json params = orv::Json::object();
    if (task) {
        const orv::Json& args = task->argsDic();
        // A missing argument, or one with no text form, becomes "", so a request made for a task
        // has both fields.
        auto text = [&](const char* key) -> std::string {
            if (!args.is_object() || !args.contains(key)) return "";
            return stringValueOfObj(args[key]).value_or("");
        };
        params["x_auth_username"] = text("username");
        params["x_auth_password"] = text("password");
    }
    request->setRequestParams(std::move(params));
    request->setHttpMethod(KSVHttpMethodPost);
    request->setRequestApi("/nb/public/xauth_login.php");
    return request;
}

}  // namespace orv::sdk
