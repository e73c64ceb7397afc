/*
 * Sends one signed GET or POST and turns whatever comes back into a call of the completion. The
 * constructor moves the URL's query into the parameter dictionary, startAsynchronous() signs that
 * dictionary in place and hands it to the shared HTTP client, and transport errors, HTTP error
 * statuses, reply bodies and missing credentials all meet in requestDidFinished(). Method and
 * parameters are read during the start, so they must be set before it; the completion is read only
 * when the result arrives. Pending callbacks hold the request weakly, so a shared_ptr elsewhere
 * has to keep it alive.
 */
#include "sdk/login/WZKXAuthHttpRequest.h"

#include <stdexcept>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "sdk/login/WZKAdditions.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/login/WZKXAuthUtils.h"
#include "sdk/utils/QueryAdditions.h"

namespace orv::sdk {

namespace {
constexpr const char* kXAuthTag = "WZKLogin";
constexpr double kTimeoutSeconds = 30;
}  // namespace

orv::ErrorPtr WZKMakeLoginError(int64_t code, const std::string& message) {
    return orv::makeError(kWZKLoginErrorDomain, code, orv::Json{{kWZKErrorMsgKey, message}});
}

orv::Json WZKXAuthHttpRequest::parseDicFromUrlQueryStr(std::string_view query, bool withDecoding) {
    // The SDK's parser keeps everything after the first "=", which the kit needs for values
    // such as Base64 texts; cutting at a second "=" would lose their padding.
    return orv::sdk::parseDicFromUrlQueryStr(query, withDecoding);
}

// Values that are not text are skipped and keys are written unescaped: {"a": "1", "b": "2", "n":
// 3} gives "a=1&b=2". An empty object gives an empty text, not nothing.
std::optional<std::string> WZKXAuthHttpRequest::queryStringOfParameterDic(const orv::Json& dic) {
    if (!dic.is_object()) return std::nullopt;
    std::string text;
    for (const auto& [key, value] : dic.items()) {
        if (!value.is_string()) continue;
        text += key + "=" + wzk_urlEncode(value.get<std::string>()) + "&";
    }
    // Each pair leaves a "&" behind it, so one is dropped at the end; the check is needed because
    // pop_back() on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    return text;
}

std::shared_ptr<WZKXAuthHttpRequest> WZKXAuthHttpRequest::requestWithURL(const std::string& url) {
    if (url.empty()) return nullptr;
    return std::make_shared<WZKXAuthHttpRequest>(url);
}

std::shared_ptr<WZKXAuthHttpRequest> WZKXAuthHttpRequest::requestWithURLString(
    const std::string& url) {
    return requestWithURL(url);
}

WZKXAuthHttpRequest::WZKXAuthHttpRequest(const std::string& url)
    : requestParamerts_(std::make_unique<orv::Json>(orv::Json::object())) {
    // For "/login/connect.php?t=1&origin=wb" the request URL becomes "/login/connect.php" and the
    // parameters {"t": "1", "origin": "wb"}. Without a "?" the position is npos, and substr(0,
    // npos) keeps the whole URL.
    size_t question = url.find('?');
    requestURL_ = url.substr(0, question);
    if (question != std::string::npos) {
        orv::Json parsed = parseDicFromUrlQueryStr(std::string_view(url).substr(question + 1), true);
        // An empty query, as in a URL ending in "?", parses to null; the dictionary then stays the
        // empty object made above.
        if (parsed.is_object()) *requestParamerts_ = std::move(parsed);
    }
}

WZKXAuthHttpRequest::~WZKXAuthHttpRequest() {
    // A request let go takes its transfer with it: nobody is left to hear of it.
    if (transfer_) transfer_->cancel(false);
}

void WZKXAuthHttpRequest::setHTTPMethod(const std::string& method) {
    ORV_DCHECK_MAIN_THREAD();
    // The comparison is exact, so "post" throws as well; the start relies on this when it treats
    // whatever is not "POST" as a GET.
    if (method != "GET" && method != "POST")
        throw std::logic_error("None validate HTTP method: " + method);
    HTTPMethod_ = method;
}

// A value that is not an object is replaced by an empty one, so signing and sending can rely on
// walking key and value pairs.
void WZKXAuthHttpRequest::setRequestParamerts(orv::Json params) {
    ORV_DCHECK_MAIN_THREAD();
    *requestParamerts_ = params.is_object() ? std::move(params) : orv::Json::object();
}

std::shared_ptr<const orv::Json> WZKXAuthHttpRequest::parseJsonData(
    const std::optional<std::string>& data) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!data) return nullptr;
    return orv::parseJsonContainer(*data);
}

void WZKXAuthHttpRequest::requestDidFinished(const std::optional<std::string>& data,
                                             const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    if (!completeBlock_) return;
    std::shared_ptr<const orv::Json> json;
    orv::ErrorPtr failure = error;
    // A transport error skips the parsing and reaches the completion unchanged, with neither data
    // nor JSON beside it.
    if (data && !error) {
        json = parseJsonData(data);
        if (json && json->is_object()) {
            // The reply holds the token secret: only its outcome reaches the log.
            int64_t statusValue = 0;
            // A missing "status", or one that cannot be read as a number, counts as 0 and so as a
            // failure.
            if (auto it = json->find("status"); it != json->end())
                statusValue = orv::longLongReading(*it).value_or(0);
            orv::logDebug(kXAuthTag, "reply status:" + std::to_string(statusValue));
            if (statusValue != 1) {
                std::string info;
                // The service's own "info" text becomes the error message, empty when there is
                // none. The parsed reply is still passed on beside the error, so the completion
                // can look into it.
                if (json->contains("info")) info = stringValueOfObj((*json)["info"]).value_or("");
                failure = WZKMakeLoginError(-1, info);
            }
        } else {
            // A JSON array parses but is not an envelope; it is dropped so that the completion
            // gets null, just as for bytes that do not parse.
            if (json) json.reset();
            failure = WZKMakeLoginError(-1, "parse data error!");
        }
    }
    CompleteBlock block = completeBlock_;  // the block may drop this request
    block(error ? std::nullopt : data, json, failure);
}

void WZKXAuthHttpRequest::startAsynchronous() {
    ORV_DCHECK_MAIN_THREAD();
    // Clears the mark of an earlier cancel(), which would otherwise silence the deferred report of
    // missing credentials below.
    cancelled_ = false;
    std::string consumerKey, consumerSecret;
    WZKLoginManager::getConsumerKey(consumerKey, consumerSecret);
    // A start without client credentials leaves the kit unconfigured: its calls end with an
    // error, later and on the main thread as any failed transfer does, rather than stopping
    // the program in the signer.
    if (consumerKey.empty() || consumerSecret.empty()) {
        if (transfer_) transfer_->cancel(false);
        transfer_.reset();
        std::weak_ptr<WZKXAuthHttpRequest> weakSelf =
            std::static_pointer_cast<WZKXAuthHttpRequest>(shared_from_this());
        // The flag is tested when the block runs, not when it is queued, so a cancel() made in
        // between still suppresses the report.
        orv::dispatchMain([weakSelf] {
            auto self = weakSelf.lock();
            if (self && !self->cancelled_)
                self->requestDidFinished(std::nullopt, WZKMakeLoginError(-1, kWZKNotConfiguredMessage));
        });
        return;
    }
    std::string token, tokenSecret;
    WZKLoginManager::getSignatureToken(token, tokenSecret);
    // Account logins and the default-token request are signed with the client pair alone.
    if (requestURL_ == WZKLoginManager::loginURL()) {
        // An empty token makes the signer leave "oauth_token" out, and the empty secret keeps the
        // token's half out of the signing key.
        token.clear();
        tokenSecret.clear();
    }
    const bool isPost = HTTPMethod_ == "POST";
    // The signer replaces the OAuth fields of an earlier start, so the same request can be started
    // again with a new time stamp and nonce.
    WZKXAuthUtils::signatureAuthParams(*requestParamerts_, requestURL_, isPost, consumerKey,
                                       consumerSecret, token, tokenSecret);

    orv::HttpRequest request;
    request.setServiceTimeout(kTimeoutSeconds);
    if (isPost) {
        request.method = orv::HttpMethod::Post;
        request.url = requestURL_;
        // Numbers and other non-text values go through the same conversion as in the signer, so
        // the form carries the values that were signed.
        for (const auto& [key, value] : requestParamerts_->items())
            request.parameters.emplace_back(key, stringValueOfObj(value).value_or(""));
    } else {
        request.method = orv::HttpMethod::Get;
        request.url = requestURL_ + "?" + queryStringOfParameterDic(*requestParamerts_).value_or("");
        // Checked before the previous transfer is cancelled: a URL refused here leaves that
        // transfer running.
        if (request.url.find(' ') != std::string::npos)
            throw std::logic_error("unvalidated NSURL with url string> " + request.url);
    }
    if (transfer_) transfer_->cancel(false);
    std::weak_ptr<WZKXAuthHttpRequest> weakSelf =
        std::static_pointer_cast<WZKXAuthHttpRequest>(shared_from_this());
    // The request owns its transfer and the transfer's callback refers back to the request; a
    // strong capture could keep both alive in a cycle and the destructor would not get to cancel.
    transfer_ = orv::HttpClient::shared().send(
        std::move(request), [weakSelf](const orv::HttpResponse& response) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The transport error is tested first, since the status means something only once a
            // response has arrived.
            if (response.error) {
                self->requestDidFinished(std::nullopt, response.error);
            } else if (response.status >= 400) {
                self->requestDidFinished(
                    std::nullopt,
                    orv::makeError(orv::kHttpClientErrorDomain, response.status,
                                   orv::Json{{orv::kHttpErrorInfoMessage,
                                              "HTTP status " + std::to_string(response.status)}}));
            } else {
                // A status below 400 says nothing yet about success; the envelope check decides
                // that.
                self->requestDidFinished(response.body, nullptr);
            }
        });
}

void WZKXAuthHttpRequest::cancel() {
    ORV_DCHECK_MAIN_THREAD();
    // The flag matters when there is no transfer to cancel, as after a start without credentials,
    // whose report is still queued on the main thread.
    cancelled_ = true;
    if (transfer_) transfer_->cancel(true);
}

}  // namespace orv::sdk
