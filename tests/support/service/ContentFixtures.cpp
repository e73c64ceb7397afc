/*
 * Loads the sample content's json files, moves their dates and answers the local service's content
 * paths from them. installContentFixtures reads its four files before registering anything, then
 * gives each list path a handler that ends in answerPage and each one-shot path its reply, and
 * adds handlers for places by ids and for a place's products. The handlers share the loaded
 * content and leave it unchanged: they build replies from copies, whose picture addresses are then
 * pointed at the service. The public helpers let other fixtures read the same content or hand
 * requests back to it.
 */
#include "support/service/ContentFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"

#include "support/service/GuidePackages.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/SamplePages.h"
#include "support/service/SearchFixtures.h"

namespace orv::test {

namespace {

// A file of the content, its dates moved to this year's.
Json readContent(const std::string& name) {
    std::ifstream in(serviceDataDirectory() + "/content/" + name);
    // Parsing with exceptions off turns a missing or broken file into a value that is no object,
    // which the callers test for before they use it.
    Json content = Json::parse(in, nullptr, false);
    moveSampleDates(content);
    return content;
}

// The day the content is written as of.
constexpr int kSampleContentYear = 2014, kSampleContentMonth = 12, kSampleContentDay = 10;

// Also true for empty text, so a caller has to rule that out itself.
bool isSampleNumber(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A date in seconds, moved by whole years (a 29 February that has none in its new year
// becomes the first of March).
int64_t sampleSecondsMoved(int64_t seconds, int years) {
    const time_t at = static_cast<time_t>(seconds);
    std::tm day{};
    if (!gmtime_r(&at, &day)) return seconds;
    // Only the year field changes, in UTC, so that no time zone shifts the day. timegm normalises
    // what results: 29 February 2016 moved by 1 is first 29 February 2017 and comes out as 1 March
    // 2017.
    day.tm_year += years;
    return static_cast<int64_t>(timegm(&day));
}

// The text with the year of its first "yyyy-" moved.
std::string sampleDateTextMoved(const std::string& text, int years) {
    // Five characters are needed, four digits and the dash, so shorter text comes back unchanged.
    // In a date with a quote before it, position 0 fails and position 1 matches: moved by 3,
    // 2014-11-30 becomes 2017-11-30 and the quote stays.
    for (size_t i = 0; i + 5 <= text.size(); ++i) {
        // A digit just before means that these four are the tail of a longer number, as in 12014-,
        // and no year.
        if (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))) continue;
        const std::string year = text.substr(i, 4);
        if (text[i + 4] != '-' || !isSampleNumber(year)) continue;
        return text.substr(0, i) + std::to_string(std::stoi(year) + years) + text.substr(i + 4);
    }
    return text;
}

// Walks arrays and objects to any depth and changes the values in place. A dated key whose value
// is not text is walked like any other, so an object under it is still searched and a plain number
// stays as it is.
void moveSampleDatesBy(Json& json, int years) {
    if (json.is_array()) {
        for (Json& value : json) moveSampleDatesBy(value, years);
        return;
    }
    if (!json.is_object()) return;
    for (auto it = json.begin(); it != json.end(); ++it) {
        Json& value = it.value();
        const bool dated = it.key() == "ctime" || it.key() == "utime" || it.key() == "using_date" || it.key() == "publish_time";
        if (!dated || !value.is_string()) {
            moveSampleDatesBy(value, years);
            continue;
        }
        const std::string text = value.get<std::string>();
        // All digits means seconds, anything else is searched for a year. The test for empty text
        // has to come first, since isSampleNumber accepts it and stoll would throw on it.
        if (!text.empty() && isSampleNumber(text))
            value = std::to_string(sampleSecondsMoved(std::stoll(text), years));
        else
            value = sampleDateTextMoved(text, years);
    }
}

// List models escape their values once before the form encoding does, so the service reads
// them escaped; undo that round. Values sent as they are (favourites) read the same.
std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must follow, so a lone percent sign or one cut short at the end stays.
        // "%2C" becomes a comma, and "%2531" becomes "%31": what has been decoded is not read
        // again, so exactly one round is undone.
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string param(const ServiceRequest& request, const std::string& name) {
    return unescaped(request.param(name));
}


// An item without an id, or with one that is not text, gives empty text. It then matches no id
// from splitContentList, which drops empty parts.
std::string idText(const Json& item) {
    auto it = item.find("id");
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every item of every list of the path whose id is asked for, in the order asked, once.
Json itemsByIds(const Json& lists, const std::vector<std::string>& ids) {
    Json out = Json::array();
    for (const auto& id : ids) {
        bool found = false;
        // Stops at the first list that holds the id, so an item found in several lists is not
        // added once for each. An unknown id adds nothing, and the result can be shorter than the
        // request.
        for (auto list = lists.begin(); list != lists.end() && !found; ++list)
            for (const auto& item : *list)
                if (idText(item) == id) {
                    out.push_back(item);
                    found = true;
                    break;
                }
    }
    return out;
}

// Picks a list, narrows it, cuts the page and then rewrites its addresses. A request by ids of the
// path's "ids_type" is answered first and gets all that is found, without paging or "has_more".
// For the others the narrowing must come before the cut, because "start" and "has_more" count the
// narrowed items.
void answerPage(const Json& listsOfPath, const ServiceRequest& request, ServiceReply& reply,
                const LocalService& service) {
    const Json& lists = listsOfPath["lists"];
    std::string select = listsOfPath.contains("select") ? param(request, listsOfPath["select"].get<std::string>()) : "*";
    if (listsOfPath.contains("ids_type") && request.hasParam("ids") &&
        param(request, "type") == listsOfPath["ids_type"].get<std::string>()) {
        Json found = itemsByIds(lists, splitContentList(param(request, "ids")));
        GuidePackages::applyFileUrls(service, found);
        applyImageUrls(service, found);
        reply.body = contentEnvelope(Json{{"list", std::move(found)}}).dump();
        return;
    }
    // A value without a list of its own falls back to the "*" list; a path without that either
    // answers with an empty page.
    Json list = lists.contains(select) ? lists[select]
                                       : (lists.contains("*") ? lists["*"] : Json::array());
    if (listsOfPath.contains("match")) {
        // Lists narrowed to one owner (a destination's guides): items that name another owner
        // under the matched key are left out.
        const std::string key = listsOfPath["match"].get<std::string>();
        if (request.hasParam(key)) {
            const std::string owner = param(request, key);
            Json narrowed = Json::array();
            for (const auto& item : list)
                if (!item.contains(key) || item.value(key, "") == owner) narrowed.push_back(item);
            list = std::move(narrowed);
        }
    }
    if (request.hasParam("ids")) {
        // Lists narrowed by ids (book groups).
        auto ids = splitContentList(param(request, "ids"));
        Json narrowed = Json::array();
        for (const auto& item : list)
            if (std::find(ids.begin(), ids.end(), idText(item)) != ids.end()) narrowed.push_back(item);
        list = std::move(narrowed);
    }
    const size_t pageSize = listsOfPath.value("page_size", 10);
    // A negative start or text that is no number counts as 0; a start past the end gives an empty
    // page with has_more 0.
    const size_t start = static_cast<size_t>(std::max(0L, std::strtol(param(request, "start").c_str(), nullptr, 10)));
    Json page = Json::array();
    for (size_t i = start; i < list.size() && i < start + pageSize; ++i) page.push_back(list[i]);
    // The content holds no account's favourite flag: its favourites list flags what it lists
    // as it answers, and any other answer leaves each item's flag empty.
    if (listsOfPath.contains("favorites") && select == listsOfPath["favorites"].get<std::string>())
        for (Json& item : page)
            if (item.contains("favorite_status")) item["favorite_status"] = "1";
    const int hasMore = start + pageSize < list.size() ? 1 : 0;
    // Guide books point at the real packages when the service serves them.
    GuidePackages::applyFileUrls(service, page);
    applyImageUrls(service, page);
    reply.body = contentEnvelope(Json{{"has_more", hasMore}, {"list", std::move(page)}}).dump();
}

}  // namespace

// On 1 June 2025 December is not reached yet, so the move is 2025 - 2014 - 1 = 10 years and the
// content's day falls on 10 December 2024; from 10 December 2025 on it is 11. With the clock
// before the content's own day the result is negative and the dates move back.
int sampleContentYearsMoved() {
    const time_t now = static_cast<time_t>(Clock::now());
    std::tm today{};
    if (!gmtime_r(&now, &today)) return 0;
    const int year = today.tm_year + 1900;
    const int month = today.tm_mon + 1;
    const bool dayPassed =
        month > kSampleContentMonth || (month == kSampleContentMonth && today.tm_mday >= kSampleContentDay);
    return year - kSampleContentYear - (dayPassed ? 0 : 1);
}

void moveSampleDates(Json& json) {
    const int years = sampleContentYearsMoved();
    if (years != 0) moveSampleDatesBy(json, years);
}

std::string sampleDay(int daysFromToday, const std::string& pattern) {
    const DateFormatter format(pattern, TimeZone::systemTimeZone(), Locale::withIdentifier("zh_CN"));
    return format.stringFromDate(Clock::now() + daysFromToday * 86400.0);
}

Json contentEnvelope(Json data) { return Json{{"rc", 0}, {"rm", ""}, {"data", std::move(data)}}; }

std::vector<std::string> splitContentList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    // The bound includes text.size(), so the part after the last separator is read too; its cut is
    // the size, and cut + 1 then ends the loop. For "1," the second round finds from equal to cut
    // and adds nothing.
    for (size_t from = 0; from <= text.size();) {
        size_t cut = text.find(separator, from);
        if (cut == std::string::npos) cut = text.size();
        if (cut > from) parts.push_back(text.substr(from, cut - from));
        from = cut + 1;
    }
    return parts;
}

bool installContentFixtures(LocalService& service) {
    auto lists = std::make_shared<const Json>(readContent("lists.json"));
    Json replies = readContent("replies.json");
    Json groups = readContent("poi_groups.json");
    auto products = std::make_shared<const Json>(readContent("poi_products.json"));
    // Tested before anything is registered, so a failed load returns false and leaves the service
    // as it was.
    if (!lists->is_object() || !replies.is_object() || !groups.is_object() || !products->is_object()) return false;

    for (auto it = lists->begin(); it != lists->end(); ++it) {
        const std::string path = it.key();
        // The path is copied because the loop's own is gone when the handler runs. The service is
        // held by reference and must outlive the handler.
        service.on("", path, [lists, path, &service](const ServiceRequest& request, ServiceReply& reply) {
            answerPage((*lists)[path], request, reply, service);
        });
    }
    for (auto it = replies.begin(); it != replies.end(); ++it) service.setReply(it.key(), it.value());

    // The pictures the content names, served by the service itself, which also points the
    // addresses in its replies at them.
    std::vector<std::string> pictures;
    for (const Json* json : std::initializer_list<const Json*>{lists.get(), &replies, &groups, products.get()})
        collectImageUrls(*json, pictures);
    installImageFixtures(service, pictures);
    installSamplePages(service, {lists.get(), &replies, &groups, products.get()});
    service.setReplyFilter([&service](Json& reply) { applyImageUrls(service, reply); });

    // Places by ids: one group per destination of the places asked for, in the order of the
    // groups' file.
    auto groupInfo = std::make_shared<const Json>(groups["groups"]);
    service.on("", "/nb/orvianta/poi_list.php",
               [lists, groupInfo, &service](const ServiceRequest& request, ServiceReply& reply) {
                   Json places = itemsByIds((*lists)["/nb/orvianta/poi.php"]["lists"],
                                            splitContentList(param(request, "ids")));
                   Json out = Json::array();
                   for (const auto& info : *groupInfo) {
                       Json group = info;
                       group["list"] = Json::array();
                       // Places keep the order asked for within their group. A group that gets
                       // none is dropped below, and a place whose mddid fits no group is left out.
                       for (const auto& place : places)
                           if (place.value("mddid", "") == idText(info)) group["list"].push_back(place);
                       if (!group["list"].empty()) out.push_back(std::move(group));
                   }
                   applyImageUrls(service, out);
                   reply.body = contentEnvelope(Json{{"list", std::move(out)}}).dump();
               });
    // A place's own tickets and tours; other places get the common reply (故宫's).
    auto common = std::make_shared<const Json>(replies["/nb/orvianta/poi_product.php"]);
    service.on("", "/nb/orvianta/poi_product.php",
               [products, common, &service](const ServiceRequest& request, ServiceReply& reply) {
                   auto own = products->find(param(request, "poi_id"));
                   // A place's own entry is a bare list and needs the envelope; the common reply
                   // is already a whole answer.
                   Json out = own != products->end() ? contentEnvelope(Json{{"list", *own}}) : *common;
                   applyImageUrls(service, out);
                   reply.body = out.dump();
               });
    installSearchFixtures(service);
    return true;
}

std::string contentParam(const ServiceRequest& request, const std::string& name) { return param(request, name); }

std::vector<ContentRequest> sampleContentRequests() {
    std::vector<ContentRequest> out;
    const Json lists = readContent("lists.json");
    for (auto it = lists.begin(); lists.is_object() && it != lists.end(); ++it) {
        const std::string select = it->value("select", "");
        const Json& byValue = (*it)["lists"];
        for (auto list = byValue.begin(); byValue.is_object() && list != byValue.end(); ++list) {
            // The "*" list is reached without the parameter, and a path that selects by nothing
            // has none to send.
            if (select.empty() || list.key() == "*")
                out.push_back({it.key(), {}});
            else
                out.push_back({it.key(), {{select, list.key()}}});
        }
    }
    const Json replies = readContent("replies.json");
    for (auto it = replies.begin(); replies.is_object() && it != replies.end(); ++it) out.push_back({it.key(), {}});
    return out;
}

Json sampleContentReply(const std::string& path) {
    const Json replies = readContent("replies.json");
    return replies.is_object() && replies.contains(path) ? replies[path] : Json();
}

const Json& sampleContentPath(const std::string& path) {
    // Read on first use, once even when several threads arrive together, and kept until the
    // program ends, so the returned reference stays valid. The dates are moved at that first read
    // and do not follow a later change of the clock.
    static const Json lists = readContent("lists.json");
    static const Json none = Json::object();
    if (!lists.is_object() || !lists.contains(path) || !lists[path].is_object()) return none;
    return lists[path];
}

void answerContentList(const LocalService& service, const std::string& path, const ServiceRequest& request,
                       ServiceReply& reply) {
    const Json& list = sampleContentPath(path);
    if (!list.empty())
        answerPage(list, request, reply, service);
    else
        reply.body = contentEnvelope(Json{{"list", Json::array()}}).dump();
}

}  // namespace orv::test
