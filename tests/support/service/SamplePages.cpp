/*
 * Turns the sample-host addresses found in JSON documents into small HTML pages that the local
 * service answers itself. installSamplePages walks the documents, gathers one entry per distinct
 * address through collectSamplePages, then registers a GET handler with ready-made HTML for each
 * entry. applySamplePageUrl does the other half and points an address in a reply at the service.
 * Both take the path from samplePagePath and the host table, so a rewritten link and its handler
 * meet only while they share that mapping.
 */
#include "support/service/SamplePages.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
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

// Hosts are matched by plain prefix, so the closing slash of an address matters: without it a
// longer host name with the same beginning would match too. The served path ends in a slash
// because the rest of the address is appended as it stands.
const SamplePageHost kSamplePageHosts[] = {
    {"http://m.orvianta.test/", "/m/", "Orvianta 移动版"},
    {"http://hotel.orvianta.test/", "/hotel/", "酒店预订"},
    {"http://apps.orvianta.test/", "/apps/", "应用推荐"},
};

bool samplePageStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The result points into the static table and stays valid for the whole run; null means the text
// belongs to no sample host.
const SamplePageHost* samplePageHostOf(const std::string& text) {
    for (const SamplePageHost& host : kSamplePageHosts)
        if (samplePageStartsWith(text, host.address)) return &host;
    return nullptr;
}

// The service's path of an address on a sample host (its query left off).
std::string samplePagePath(const SamplePageHost& host, const std::string& address) {
    std::string rest = address.substr(std::string(host.address).size());
    // From "note/5?from=list" this keeps "note/5", which under "/m/" becomes "/m/note/5". With
    // neither mark present the search gives npos and the whole rest stays.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return host.served + rest;
}

// An absent key and a value that is not a string both give "", so a number is not converted.
std::string samplePageText(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What a sample page shows: the title of the item that names it; for a travel note's comment
// page ("url_comment") also the note's number of comments.
struct SamplePage {
    std::string title;
    bool comments = false;
    long commentCount = 0;
};

// Every address on a sample host with the item that names it (the first item met wins).
void collectSamplePages(const Json& json, std::map<std::string, SamplePage>& pages) {
    if (json.is_object()) {
        SamplePage page;
        // The first key with a non-empty text wins, and it is settled before the members are
        // walked, so each address in this object gets the same title.
        for (const char* key : {"title", "name", "channel", "from"})
            if (page.title.empty()) page.title = samplePageText(json, key);
        for (auto it = json.begin(); it != json.end(); ++it) {
            const Json& value = it.value();
            if (value.is_string() && isSamplePageUrl(value.get_ref<const std::string&>())) {
                SamplePage named = page;
                if (it.key() == "url_comment") {
                    named.comments = true;
                    // A missing or non-numeric text parses as 0, which later selects the empty
                    // state.
                    named.commentCount = std::strtol(samplePageText(json, "num_comment").c_str(), nullptr, 10);
                }
                pages.emplace(value.get<std::string>(), named);
            } else {
                // Nested objects choose their own title and inherit none from here. Values that
                // are neither containers nor sample addresses match no branch below and end the
                // recursion.
                collectSamplePages(value, pages);
            }
        }
    } else if (json.is_array()) {
        for (const auto& value : json) collectSamplePages(value, pages);
    } else if (json.is_string() && isSamplePageUrl(json.get_ref<const std::string&>())) {
        // A bare address in an array has no item to name it; its empty title makes samplePageHtml
        // fall back to the host's heading.
        pages.emplace(json.get<std::string>(), SamplePage{});
    }
}

// A note's comment page: its first comments and their number, or the empty state of a note
// that has none yet. Never the note itself.
std::string sampleCommentPageHtml(const SamplePage& page) {
    static const char* const kSampleComments[] = {
        "背包阿楠：照片拍得真好，收藏了！",
        "小鹿乱撞：下个月也要去，谢谢攻略。",
        "走走停停：请问住在哪里比较方便？",
    };
    std::string body;
    if (page.commentCount <= 0) {
        body = "<p id=\"empty\" style=\"font-size:15px;color:#999;text-align:center;padding:60px 12px\">"
               "还没有评论，快来抢沙发吧</p>";
    } else {
        body = "<p style=\"font-size:13px;color:#999;padding:0 12px\">共 " + std::to_string(page.commentCount) +
               " 条评论</p>";
        // A count of 2 shows two comments; a count of 128 shows the three there are, while the
        // line above still says 128.
        const long shown = std::min<long>(page.commentCount, std::size(kSampleComments));
        for (long i = 0; i < shown; ++i)
            body += "<p class=\"comment\" style=\"font-size:15px;padding:8px 12px;margin:0;"
                    "border-bottom:1px solid #eee\">" + std::string(kSampleComments[i]) + "</p>";
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>评论</title></head>"
           "<body style=\"margin:0;font-family:sans-serif;color:#333\">"
           "<h1 style=\"font-size:17px;padding:12px;margin:0\">《" + page.title + "》的评论</h1>" + body +
           "</body></html>";
}

std::string samplePageHtml(const SamplePageHost& host, const std::string& title) {
    return sampleArticleHtml(title.empty() ? host.heading : title, host.heading, "");
}

}  // namespace

std::string sampleArticleHtml(const std::string& title, const std::string& heading, const std::string& body) {
    // The sample content's texts are plain text of ours: nothing in them needs escaping.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" + title + "</title>"
           "<style>body{margin:0;font-family:sans-serif;color:#333}h1{font-size:20px;padding:12px;margin:0}"
           "h2{font-size:16px;padding:0 12px;margin:12px 0 4px}p{font-size:15px;line-height:24px;padding:0 12px;margin:6px 0}"
           "p.heading{font-size:14px;color:#F39C11}a{display:block;padding:10px 12px;color:#F39C11;text-decoration:none}"
           "img{display:block;width:296px;height:160px;margin:8px 12px;background:#FBD497}</style></head><body>"
           "<h1>" + title + "</h1><p class=\"heading\">" + heading + "</p>" + body + "</body></html>";
}

bool isSamplePageUrl(const std::string& text) { return samplePageHostOf(text) != nullptr; }

bool applySamplePageUrl(const LocalService& service, Json& text) {
    if (!text.is_string()) return false;
    const std::string& address = text.get_ref<const std::string&>();
    const SamplePageHost* host = samplePageHostOf(address);
    if (!host) return false;
    std::string query;
    if (const size_t at = address.find_first_of("?#"); at != std::string::npos) query = address.substr(at);
    // The address refers to the string inside this very value, so the new URL is built completely
    // before the assignment replaces it; do not read the address afterwards. The query goes back
    // on here, since samplePagePath drops it.
    text = service.url(samplePagePath(*host, address) + query);
    return true;
}

void installSamplePages(LocalService& service, const std::vector<const Json*>& documents) {
    std::map<std::string, SamplePage> pages;
    for (const Json* json : documents)
        if (json) collectSamplePages(*json, pages);
    for (const auto& [address, page] : pages) {
        // Never null here: collectSamplePages stores only addresses that isSamplePageUrl accepted.
        const SamplePageHost& host = *samplePageHostOf(address);
        const std::string path = samplePagePath(host, address);
        service.setVerifySignature(path, false);
        std::string html = page.comments ? sampleCommentPageHtml(page) : samplePageHtml(host, page.title);
        // The handler owns its HTML, because the map of pages is gone once this function returns.
        service.on("GET", path, [html = std::move(html)](const ServiceRequest&, ServiceReply& reply) {
            reply.contentType = "text/html; charset=utf-8";
            reply.body = html;
        });
    }
}

}  // namespace orv::test
