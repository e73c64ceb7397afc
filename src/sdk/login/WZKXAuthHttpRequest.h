#pragma once
// One call of the login kit to its web interface: a form POST (or a GET) signed with the
// kit's own signing, answered by the kit's envelope {"status", "info", "data"}.
//
// Use: make it with requestWithURLString(), keep it in a strong field, set the method, the
// parameters and the completion (holding the owner weakly), startAsynchronous(); drop it once
// its completion ran or a newer request replaced it. A request that its owner let go reports
// nothing.
//
// Errors: domain "WZKLoginError", code -1, user info {"errorMsg": text} for a reply that is
// not the kit's JSON object or whose "status" is not 1, and for a call made while the kit has
// no client credentials (a start without them): nothing is sent then. Transfer failures pass through as the
// HTTP client's errors (domain "HttpClientErrorDomain"; an HTTP status of 400 or more is
// reported with that status as the code); they carry no "errorMsg".
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv {
class HttpOperation;
}

namespace orv::sdk {

inline constexpr const char* kWZKLoginErrorDomain = "WZKLoginError";
inline constexpr const char* kWZKErrorMsgKey = "errorMsg";
inline constexpr const char* kWZKNotConfiguredMessage = "the login kit has no client credentials";

// An error of the kit's domain with the message under "errorMsg".
[[nodiscard]] orv::ErrorPtr WZKMakeLoginError(int64_t code, const std::string& message);

class WZKXAuthHttpRequest : public orv::Object {
    ORV_CLASS(WZKXAuthHttpRequest, orv::Object)

public:
    // (reply bytes or nothing, parsed reply or null, error or null), once, on the main thread.
    using CompleteBlock = std::function<void(const std::optional<std::string>& data,
                                             const std::shared_ptr<const orv::Json>& json,
                                             const orv::ErrorPtr& error)>;

    // The pairs of "a=1&b=2"; null for an empty text. Each pair splits at its first "=", so a
    // value may hold "=" itself; pieces without "=" are skipped; keys are never unescaped.
    static orv::Json parseDicFromUrlQueryStr(std::string_view query, bool withDecoding);
    // key "=" escaped value joined by "&", in the dictionary's order, for text values only;
    // nothing for a value that is not an object.
    static std::optional<std::string> queryStringOfParameterDic(const orv::Json& dic);
    // Null for an empty URL.
    static std::shared_ptr<WZKXAuthHttpRequest> requestWithURL(const std::string& url);
    static std::shared_ptr<WZKXAuthHttpRequest> requestWithURLString(const std::string& url);

    // The query of the URL (decoded) becomes the parameters; the method is "GET".
    explicit WZKXAuthHttpRequest(const std::string& url);
    ~WZKXAuthHttpRequest() override;

    // The JSON value of the bytes; null for bytes that are not JSON.
    std::shared_ptr<const orv::Json> parseJsonData(const std::optional<std::string>& data) const;
    // Checks the reply against the kit's envelope, then calls the completion.
    void requestDidFinished(const std::optional<std::string>& data, const orv::ErrorPtr& error);
    // Signs the parameters (in place) and starts the transfer; returns at once. Without client
    // credentials nothing is signed or sent: the completion later gets the kit's error.
    void startAsynchronous();
    void cancel();

    const std::string& requestURL() const { return requestURL_; }
    const std::string& HTTPMethod() const { return HTTPMethod_; }
    // Only "GET" and "POST": anything else is a programming error (std::logic_error
    // "None validate HTTP method: <text>") and leaves the method as it was.
    void setHTTPMethod(const std::string& method);
    const CompleteBlock& xauthRequestDidCompleteBlock() const { return completeBlock_; }
    void setXauthRequestDidCompleteBlock(CompleteBlock block) { completeBlock_ = std::move(block); }
    orv::Json& requestParamerts() { return *requestParamerts_; }
    const orv::Json& requestParamerts() const { return *requestParamerts_; }
    void setRequestParamerts(orv::Json params);

private:
    std::string requestURL_;
    std::shared_ptr<orv::HttpOperation> transfer_;
    bool cancelled_ = false;
    std::string HTTPMethod_ = "GET";
    CompleteBlock completeBlock_;
    std::unique_ptr<orv::Json> requestParamerts_;
};

}  // namespace orv::sdk
