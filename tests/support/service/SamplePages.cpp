#include "support/service/SamplePages.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/foundation/JsonValue.h"

#include "support/service/LocalService.h"

namespace orv::test {

namespace {

struct SamplePageHost {
    const char* address;  // as the content names it
    const char* served;   // the service's own path for it
    const char* heading;  // the line under the page's title
};

const SamplePageHost kSamplePageHosts[] = {
    {"http://m.orvianta.test/", "/m/", "Orvianta 移动版"},
    {"http://hotel.orvianta.test/", "/hotel/", "酒店预订"},
    {"http://apps.orvianta.test/", "/apps/", "应用推荐"},
};

bool samplePageStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

const SamplePageHost* samplePageHostOf(const std::string& text) {
    for (const SamplePageHost& host : kSamplePageHosts)
        if (samplePageStartsWith(text, host.address)) return &host;
    return nullptr;
}

// The service's path of an address on a sample host (its query left off).
std::string samplePagePath(const SamplePageHost& host, const std::string& address) {
    std::string rest = address.substr(std::string(host.address).size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    return host.served + rest;
}

std::string samplePageText(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every address on a sample host with the title of the item that names it (the first title
// met wins).
void collectSamplePages(const Json& json, std::map<std::string, std::string>& pages) {
    if (json.is_object()) {
        std::string title;
        for (const char* key : {"title", "name", "channel", "from"})
            if (title.empty()) title = samplePageText(json, key);
        for (const auto& value : json) {
            if (value.is_string() && isSamplePageUrl(value.get_ref<const std::string&>()))
                pages.emplace(value.get<std::string>(), title);
            else
                collectSamplePages(value, pages);
        }
    } else if (json.is_array()) {
        for (const auto& value : json) collectSamplePages(value, pages);
    } else if (json.is_string() && isSamplePageUrl(json.get_ref<const std::string&>())) {
        pages.emplace(json.get<std::string>(), "");
    }
}

std::string samplePageHtml(const SamplePageHost& host, const std::string& title) {
    // The sample content's titles are plain text of ours: nothing in them needs escaping.
    const std::string shown = title.empty() ? host.heading : title;
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" + shown + "</title></head>"
           "<body style=\"margin:0;font-family:sans-serif;color:#333\">"
           "<h1 style=\"font-size:20px;padding:12px;margin:0\">" + shown + "</h1>"
           "<p style=\"font-size:14px;color:#F39C11;padding:0 12px\">" + host.heading + "</p>"
           "</body></html>";
}

}  // namespace

bool isSamplePageUrl(const std::string& text) { return samplePageHostOf(text) != nullptr; }

bool applySamplePageUrl(const LocalService& service, Json& text) {
    if (!text.is_string()) return false;
    const std::string& address = text.get_ref<const std::string&>();
    const SamplePageHost* host = samplePageHostOf(address);
    if (!host) return false;
    std::string query;
    if (const size_t at = address.find_first_of("?#"); at != std::string::npos) query = address.substr(at);
    text = service.url(samplePagePath(*host, address) + query);
    return true;
}

void installSamplePages(LocalService& service, const std::vector<const Json*>& documents) {
    std::map<std::string, std::string> pages;
    for (const Json* json : documents)
        if (json) collectSamplePages(*json, pages);
    for (const auto& [address, title] : pages) {
        const SamplePageHost& host = *samplePageHostOf(address);
        const std::string path = samplePagePath(host, address);
        service.setVerifySignature(path, false);
        service.on("GET", path, [html = samplePageHtml(host, title)](const ServiceRequest&, ServiceReply& reply) {
            reply.contentType = "text/html; charset=utf-8";
            reply.body = html;
        });
    }
}

}  // namespace orv::test
