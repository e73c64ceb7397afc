#include "support/service/DestinationFixtures.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/PlaceListFixtures.h"

namespace orv::test {

namespace {

Json module(const std::string& title, const std::string& prefix, const std::string& subtitle, const std::string& url,
            const std::string& img) {
    return Json{{"title", title}, {"subtitle_prefix", prefix}, {"subtitle", subtitle}, {"url", url}, {"img", img}};
}

std::string icon(const std::string& name) { return std::string(kSampleImageHost) + "icon/" + name + ".png"; }
std::string picture(const std::string& id) { return std::string(kSampleImageHost) + "mdd/" + id + ".jpg"; }

Json subDestination(const std::string& id, const std::string& name) {
    return module(name, "", "", "orvianta://mdd?Id=" + id + "&title=" + name, picture(id));
}

Json beijing() {
    const std::string pois = "orvianta://pois?MddID=10065&MddName=北京&poiType=";
    return Json{
        {"id", kSampleCityId},
        {"name", "北京"},
        {"p_mddid", "10001"},
        {"p_mddname", "中国"},
        {"num_want_go", "2065"},
        {"num_mdd", "6"},
        {"img", picture(kSampleCityId)},
        {"modules_poi", Json::array({module("景点", "", "", pois + "3", icon("poi_sight")),
                                     module("美食", "", "", pois + "1", icon("poi_food")),
                                     module("住宿", "", "", pois + "2", icon("poi_hotel")),
                                     module("购物", "", "", pois + "4", icon("poi_shopping"))})},
        {"modules_else",
         Json::array({module("攻略", "", "离线攻略随身带", "orvianta://mddbooks?MddId=10065&title=北京", icon("guide")),
                      module("游记", "12", "篇游记", "orvianta://notes?MddID=10065&MddName=北京", ""),
                      module("行程推荐", "", "3日经典游", "/h5/site.html", icon("route")),
                      module("交通", "", "机场、火车站与地铁", "/h5/site.html", ""),
                      module("节庆", "2", "个节日", "/h5/site.html", "")})},
        {"modules_mdd", Json::array({subDestination("10065001", "故宫周边"), subDestination("10065002", "三里屯"),
                                     subDestination("10065003", "什刹海"), subDestination("10065004", "颐和园"),
                                     subDestination("10065005", "八达岭")})},
    };
}

Json japan() {
    return Json{
        {"id", kSampleCountryId},
        {"name", "日本"},
        {"p_mddid", "10000"},
        {"p_mddname", "亚洲"},
        {"num_want_go", "8812"},
        {"num_mdd", "4"},
        {"img", picture(kSampleCountryId)},
        {"modules_poi", Json::array()},
        {"modules_else",
         Json::array({module("攻略", "", "日本全境", "orvianta://mddbooks?MddId=10183&title=日本", icon("guide")),
                      module("签证", "", "单次旅游签证", "/h5/site.html", ""),
                      module("游记", "3", "篇游记", "orvianta://notes?MddID=10183&MddName=日本", "")})},
        {"modules_mdd", Json::array({subDestination("10083", "东京"), subDestination("10222", "京都"),
                                     subDestination("10184", "大阪"), subDestination("10185", "北海道")})},
    };
}

// The destinations that only a tile names (a sample destination's places nearby), as plain
// destinations of their own, so that every tile opens.
Json tileDestinations() {
    Json out = Json::array();
    auto add = [&out](const std::string& id, const std::string& name, const std::string& parentId,
                      const std::string& parentName) {
        out.push_back(Json{{"id", id},
                           {"name", name},
                           {"p_mddid", parentId},
                           {"p_mddname", parentName},
                           {"num_want_go", "0"},
                           {"num_mdd", "0"},
                           {"img", picture(id)},
                           {"modules_poi", Json::array()},
                           {"modules_else", Json::array()},
                           {"modules_mdd", Json::array()}});
    };
    for (const Json& parent : Json::array({beijing(), japan()}))
        for (const Json& tile : parent["modules_mdd"]) {
            const std::string url = tile.value("url", "");
            const size_t at = url.find("Id=");
            add(url.substr(at + 3, url.find('&', at) - at - 3), tile.value("title", ""), parent.value("id", ""),
                parent.value("name", ""));
        }
    return out;
}

// A sample destination as served: pictures on the service, and tiles that lead to pages of the
// site leading to the service's own pages.
Json served(const LocalService& service, Json item) {
    applyImageUrls(service, item);
    for (const char* key : {"modules_poi", "modules_else", "modules_mdd"})
        for (Json& tile : item[key])
            if (tile["url"].get<std::string>().rfind("/", 0) == 0)
                tile["url"] = service.url(tile["url"].get<std::string>());
    return item;
}

// The value of `name` in the query of a link ("" when it has none).
std::string linkParam(const std::string& url, const std::string& name) {
    const size_t query = url.find('?');
    if (query == std::string::npos) return "";
    for (const std::string& pair : splitContentList(url.substr(query + 1), '&'))
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    return "";
}

// A destination's place tiles promise what the service's place lists hold: a tile whose list
// holds no place is left out, and one that counts its places ("13个景点") counts that list.
void countPlaceTiles(Json& destination) {
    if (!destination.is_object() || !destination.contains("modules_poi") || !destination["modules_poi"].is_array())
        return;
    Json kept = Json::array();
    for (Json& tile : destination["modules_poi"]) {
        const std::string url = tile.is_object() ? tile.value("url", "") : "";
        if (url.rfind("orvianta://pois?", 0) == 0) {
            const size_t places = samplePlaceCount(linkParam(url, "MddID"), linkParam(url, "poiType"));
            if (places == 0) continue;
            const std::string subtitle = tile.value("subtitle", "");
            const size_t number = std::min(subtitle.find_first_not_of("0123456789"), subtitle.size());
            if (number > 0) tile["subtitle"] = std::to_string(places) + subtitle.substr(number);
        }
        kept.push_back(std::move(tile));
    }
    destination["modules_poi"] = std::move(kept);
}

// Every destination of a reply's list as above.
void countPlaceTilesOfReply(ServiceReply& reply) {
    Json answer = Json::parse(reply.body, nullptr, false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object() ||
        !answer["data"].contains("list") || !answer["data"]["list"].is_array())
        return;
    for (Json& entry : answer["data"]["list"]) countPlaceTiles(entry);
    reply.body = answer.dump();
}

}  // namespace

Json sampleDestinations() { return Json::array({beijing(), japan()}); }

void installDestinationWeather(LocalService& service) {
    // Read once; each answer is dated from the day it is asked.
    auto sample = std::make_shared<const Json>(sampleContentReply("/nb/public/weather.php"));
    service.on("", "/nb/public/weather.php", [&service, sample](const ServiceRequest&, ServiceReply& reply) {
        Json answer = *sample;
        if (answer.is_object() && answer.contains("data") && answer["data"].contains("list")) {
            int day = 0;
            for (Json& entry : answer["data"]["list"]) {
                entry["date"] = sampleDay(day);
                entry["week"] = sampleDay(day, "EEE");
                ++day;
            }
        }
        applyImageUrls(service, answer);
        reply.body = answer.dump();
    });
}

void installDestinationFixtures(LocalService& service) {
    std::vector<std::string> pictures;
    collectImageUrls(sampleDestinations(), pictures);
    collectImageUrls(tileDestinations(), pictures);
    installImageFixtures(service, pictures);
    const std::string path = "/nb/orvianta/mdd.php";
    // Other requests of the path (searches, lists) go to the handler installed before, if any.
    ServiceHandler before = service.handlerFor("", path);
    const ServiceHandler destinations = [&service, path, before](const ServiceRequest& request, ServiceReply& reply) {
        const Json all = sampleDestinations();
        if (request.param("type") == "7") {
            Json found = Json::array();
            const std::vector<std::string> ids = splitContentList(request.param("ids"), ',');
            for (const std::string& id : ids)
                for (const Json& item : all)
                    if (item.value("id", "") == id) found.push_back(served(service, item));
            // Ids of other destinations too: the lists find them all (below).
            if (!found.empty() && found.size() == ids.size()) {
                reply.body = Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", found}}}}.dump();
                return;
            }
        }
        if (before)
            before(request, reply);
        else
            answerContentList(service, path, request, reply);
        if (request.param("type") == "7") {
            // Asked for by id, a destination only a tile names is found too.
            Json answer = Json::parse(reply.body, nullptr, false);
            if (answer.is_object() && answer.contains("data") && answer["data"].is_object() &&
                answer["data"].contains("list") && answer["data"]["list"].is_array()) {
                Json& list = answer["data"]["list"];
                for (const auto& id : splitContentList(contentParam(request, "ids")))
                    for (const Json& tile : tileDestinations()) {
                        if (tile["id"] != id) continue;
                        bool listed = false;
                        for (const Json& entry : list) listed = listed || (entry.is_object() && entry.value("id", "") == id);
                        if (!listed) list.push_back(served(service, tile));
                    }
                reply.body = answer.dump();
            }
        }
        // A destination is the same in every list as on its own (the client keeps one copy of
        // it by id): the lists' entries of the sample destinations become the whole
        // destinations, with what the list adds (the favourite state).
        Json answer = Json::parse(reply.body, nullptr, false);
        if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object() ||
            !answer["data"].contains("list") || !answer["data"]["list"].is_array())
            return;
        bool replaced = false;
        for (Json& entry : answer["data"]["list"]) {
            for (const Json& item : all) {
                if (!entry.is_object() || !entry.contains("id") || entry["id"] != item["id"]) continue;
                Json whole = served(service, item);
                for (auto field = entry.begin(); field != entry.end(); ++field)
                    if (!whole.contains(field.key())) whole[field.key()] = field.value();
                entry = std::move(whole);
                replaced = true;
            }
        }
        if (replaced) reply.body = answer.dump();
    };
    service.on("", path, [destinations](const ServiceRequest& request, ServiceReply& reply) {
        destinations(request, reply);
        countPlaceTilesOfReply(reply);
    });
}

}  // namespace orv::test
