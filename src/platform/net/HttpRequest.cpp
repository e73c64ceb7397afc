/*
 * Works on the plain values that describe a transfer: header fields, form parts, form text and
 * client errors. Header fields sit in one vector searched from the front, which keeps their order
 * and allows repeated names, and lookups go through sameName(). Form text is built by
 * formEncode(), which passes each key and value through formEscape().
 */
#include "platform/net/HttpRequest.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <ostream>
#include <strings.h>

#include "platform/foundation/TextUtils.h"

namespace orv {

namespace {
// Comparing the sizes first keeps "Accept" from matching "Accept-Encoding" and bounds the read for
// both strings.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

// With 30 seconds the idle limit is 30 and the whole transfer gets 300; with 0 the total becomes
// 0, which means no total limit.
void HttpRequest::setServiceTimeout(double seconds) {
    timeoutSeconds = seconds;
    totalTimeoutSeconds = seconds * kWholeTransferTimeoutFactor;
}

void HttpHeaders::set(const std::string& name, const std::string& value) {
    auto first = std::find_if(fields_.begin(), fields_.end(),
                              [&](const Field& f) { return sameName(f.first, name); });
    if (first == fields_.end()) {
        fields_.emplace_back(name, value);
        return;
    }
    // Only the value changes, so the name keeps its first spelling: setting "a" to 9 in A:1, B:2,
    // a:3 leaves A:9, B:2.
    first->second = value;
    fields_.erase(std::remove_if(first + 1, fields_.end(),
                                 [&](const Field& f) { return sameName(f.first, name); }),
                  fields_.end());
}

void HttpHeaders::add(const std::string& name, const std::string& value) {
    fields_.emplace_back(name, value);
}

void HttpHeaders::remove(const std::string& name) {
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                                 [&](const Field& f) { return sameName(f.first, name); }),
                  fields_.end());
}

bool HttpHeaders::has(const std::string& name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const Field& f) { return sameName(f.first, name); });
}

// A field with an empty value also answers ""; has() tells the two cases apart.
std::string HttpHeaders::value(const std::string& name) const {
    for (const auto& f : fields_)
        if (sameName(f.first, name)) return f.second;
    return {};
}

HttpFormPart HttpFormPart::field(std::string name, std::string value) {
    HttpFormPart p;
    p.name = std::move(name);
    p.data = std::move(value);
    return p;
}

HttpFormPart HttpFormPart::bytes(std::string name, std::string data, std::string fileName,
                                 std::string contentType) {
    HttpFormPart p;
    p.name = std::move(name);
    p.data = std::move(data);
    p.fileName = std::move(fileName);
    p.contentType = std::move(contentType);
    return p;
}

HttpFormPart HttpFormPart::file(std::string name, std::string path, std::string fileName,
                                std::string contentType) {
    // Only the path is stored and data stays empty; the file is not opened here.
    HttpFormPart p = bytes(std::move(name), {}, std::move(fileName), std::move(contentType));
    p.filePath = std::move(path);
    return p;
}

std::string formEscape(std::string_view text) {
    // Form bodies escape "~" too.
    return percentEncoded(text, [](unsigned char c) { return c != '~' && isUrlUnreserved(c); });
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Even an empty pair writes "=", so out is empty only before the first pair. The pairs a,
        // 1 and b, x&y give a=1&b=x%26y.
        if (!out.empty()) out.push_back('&');
        out += formEscape(key);
        out.push_back('=');
        out += formEscape(value);
    }
    return out;
}

// The code is stored as its number, so TimedOut becomes 2 in the client's error domain.
ErrorPtr makeHttpError(HttpErrorCode code, const std::string& message) {
    return makeError(kHttpClientErrorDomain, static_cast<int64_t>(code),
                     Json{{kHttpErrorInfoMessage, message}});
}

std::ostream& operator<<(std::ostream& os, const HttpResponse& response) {
    // Prints the header count and body size, not their contents.
    os << "HttpResponse{status " << response.status << ", " << response.headers.size()
       << " headers, " << response.body.size() << " body bytes";
    if (response.error) os << ", error " << response.error->description();
    return os << "}";
}

}  // namespace orv
