/*
 * Makes error values and turns them into text for callers and logs. The readers look up one key in
 * the error's JSON object and fall back to a neutral value on a missing key or a wrong type, which
 * lets reasonOf() choose between the message and the full description.
 */
#include "platform/foundation/Error.h"

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Log.h"

namespace orv {

std::string Error::infoString(const std::string& key) const {
    if (!userInfo || !userInfo->is_object()) return "";
    auto it = userInfo->find(key);
    if (it == userInfo->end() || !it->is_string()) return "";
    return it->get<std::string>();
}

int64_t Error::infoInt(const std::string& key) const {
    if (!userInfo || !userInfo->is_object()) return 0;
    auto it = userInfo->find(key);
    if (it == userInfo->end() || !it->is_number()) return 0;
    return it->get<int64_t>();
}

// Domain "files", code 2 and a path "a" give: files(2) {"path":"a"}. An empty object adds nothing.
std::string Error::description() const {
    std::string s = domain + "(" + std::to_string(code) + ")";
    if (userInfo && !userInfo->empty()) s += " " + userInfo->dump();
    return s;
}

ErrorPtr makeError(std::string domain, int64_t code) {
    return makeError(std::move(domain), code, Json::object());
}

ErrorPtr makeError(std::string domain, int64_t code, const Json& userInfo) {
    auto e = std::make_shared<Error>();
    e->domain = std::move(domain);
    e->code = code;
    // Anything but an object is replaced by an empty one, so the stored pointer is set either way.
    e->userInfo = std::make_shared<const Json>(userInfo.is_object() ? userInfo : Json::object());
    return e;
}

std::string reasonOf(const ErrorPtr& error) {
    if (!error) return "unknown reason";
    std::string message = error->infoString("message");
    return message.empty() ? error->description() : message;
}

bool logFailure(const ErrorPtr& error, const std::string& tag, const std::string& what) {
    if (!error) return false;
    logWarning(tag, what + ": " + reasonOf(error));
    return true;
}

}  // namespace orv
