/*
 * Answers destination requests with full, tiled destinations for the sample ones, serves the
 * article pages some tiles open, and gives five-day forecasts by destination.
 * installDestinationFixtures lays its handler over the one already on the path: ids that are all
 * sample destinations are answered at once, other requests go to the earlier handler or the shared
 * content, and the body that comes back is then completed. In either case the place tiles are
 * checked against the place lists last. Destinations are built afresh on each call, so a handler
 * may change its copies freely.
 */
#include "support/service/DestinationFixtures.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/PlaceListFixtures.h"
#include "support/service/SamplePages.h"

namespace orv::test {

namespace {

// Keeps the five keys of a tile together. served reads "url" as text without a default, so a tile
// must carry one, even if empty.
Json module(const std::string& title, const std::string& prefix, const std::string& subtitle, const std::string& url,
            const std::string& img) {
    return Json{{"title", title}, {"subtitle_prefix", prefix}, {"subtitle", subtitle}, {"url", url}, {"img", img}};
}

std::string icon(const std::string& name) { return std::string(kSampleImageHost) + "icon/" + name + ".png"; }
std::string picture(const std::string& id) { return std::string(kSampleImageHost) + "mdd/" + id + ".jpg"; }

// A page of the mobile site about one destination ("route": its itinerary).
std::string destinationPage(const std::string& id, const std::string& page) {
    // Tiles and the installed pages both take their address from here; a tile opens its page only
    // while the two agree.
    return "http://m.orvianta.test/mdd/" + id + "/" + page;
}

Json subDestination(const std::string& id, const std::string& name) {
    // tileDestinations cuts the id back out of this link, from after "Id=" to the next "&", so the
    // id must stay there with another parameter after it.
    return module(name, "", "", "orvianta://mdd?Id=" + id + "&title=" + name, picture(id));
}

Json beijing() {
    // Ends in an open poiType, to which each tile below adds its number. countPlaceTiles reads
    // MddID and poiType back out of the finished link.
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
                      module("行程推荐", "", "3日经典游", destinationPage(kSampleCityId, "route"), icon("route")),
                      module("交通", "", "机场、火车站与地铁", destinationPage(kSampleCityId, "transport"), ""),
                      module("节庆", "2", "个节日", destinationPage(kSampleCityId, "festivals"), "")})},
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
         Json::array({module("签证", "", "单次旅游签证", destinationPage(kSampleCountryId, "visa"), ""),
                      module("游记", "3", "篇游记", "orvianta://notes?MddID=10183&MddName=日本", "")})},
        {"modules_mdd", Json::array({subDestination("10198", "东京"), subDestination("10222", "京都"),
                                     subDestination("10199", "大阪"), subDestination("10185", "北海道")})},
    };
}

// A country or region that the search tab's built-in hot list names: its picture and its
// cities of the content as its sub-destinations.
Json region(const std::string& id, const std::string& name, const std::string& parentId,
            const std::string& parentName, const std::string& wantGo,
            const std::vector<std::pair<std::string, std::string>>& cities) {
    // One tile per city, and "num_mdd" is taken from the same vector, so the number and the tiles
    // agree. The other two module arrays are empty but present, because served walks all three by
    // key.
    Json tiles = Json::array();
    for (const auto& [cityId, cityName] : cities) tiles.push_back(subDestination(cityId, cityName));
    return Json{{"id", id},
                {"name", name},
                {"p_mddid", parentId},
                {"p_mddname", parentName},
                {"num_want_go", wantGo},
                {"num_mdd", std::to_string(cities.size())},
                {"img", picture(id)},
                {"modules_poi", Json::array()},
                {"modules_else", Json::array()},
                {"modules_mdd", std::move(tiles)}};
}

// The destinations that only a tile names (a sample destination's places nearby), as plain
// destinations of their own, so that every tile opens.
Json tileDestinations() {
    // Takes each tile of each sample destination, even one for a city that the lists may hold too,
    // and names the destination it was found on as its parent. The handler adds such an entry to a
    // reply only when its id is not listed there yet.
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
    for (const Json& parent : sampleDestinations())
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
    // Only an address that starts with "/" gets the service put before it; application links and
    // full addresses pass through this loop unchanged. The item came by value, so the caller's
    // destination is not touched.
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
    // Tiles are collected anew instead of erased while walking. A tile whose link is no place list
    // is kept without a check.
    Json kept = Json::array();
    for (Json& tile : destination["modules_poi"]) {
        const std::string url = tile.is_object() ? tile.value("url", "") : "";
        if (url.rfind("orvianta://pois?", 0) == 0) {
            const size_t places = samplePlaceCount(linkParam(url, "MddID"), linkParam(url, "poiType"));
            if (places == 0) continue;
            const std::string subtitle = tile.value("subtitle", "");
            // Length of the number the subtitle starts with; min turns "not found" into the whole
            // length when there are only digits. With 8 places "13个景点" has number 2 and becomes
            // "8个景点", while a subtitle that starts with no digit stays as it is.
            const size_t number = std::min(subtitle.find_first_not_of("0123456789"), subtitle.size());
            if (number > 0) tile["subtitle"] = std::to_string(places) + subtitle.substr(number);
        }
        kept.push_back(std::move(tile));
    }
    destination["modules_poi"] = std::move(kept);
}

// Every destination of a reply's list as above.
void countPlaceTilesOfReply(ServiceReply& reply) {
    // A body that does not parse, or that has no list under "data", is left exactly as it was.
    Json answer = Json::parse(reply.body, nullptr, false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object() ||
        !answer["data"].contains("list") || !answer["data"]["list"].is_array())
        return;
    for (Json& entry : answer["data"]["list"]) countPlaceTiles(entry);
    reply.body = answer.dump();
}

// The served path of a page of the mobile site ("http://m.orvianta.test/mdd/..." -> "/m/mdd/...").
std::string servedPagePath(const LocalService& service, const std::string& address) {
    Json url = address;
    // Lets the same rewriting that replies go through decide the path, so the page is registered
    // where a rewritten link will point. The address must be one that this turns into an address
    // of the service, since the base is cut off by its length alone.
    applySamplePageUrl(service, url);
    const std::string served = url.get<std::string>();
    return served.substr(service.baseUrl().size());
}

void articlePage(LocalService& service, const std::string& address, const std::string& html) {
    const std::string path = servedPagePath(service, address);
    service.setVerifySignature(path, false);
    // The html is copied into the handler, as the caller's string is a temporary. The page answers
    // GET only.
    service.on("GET", path, [html](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = html;
    });
}

std::string paragraphs(const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string body;
    // A section with an empty heading gives just its paragraph.
    for (const auto& [heading, text] : sections) body += (heading.empty() ? "" : "<h2>" + heading + "</h2>") + "<p>" + text + "</p>";
    return body;
}

// The pages the destinations' tiles open, each about what its tile says: the itineraries
// ("route", from the content's routes), and 北京's transport and festivals and 日本's visa.
void installDestinationPages(LocalService& service) {
    std::ifstream in(serviceDataDirectory() + "/content/routes.json");
    const Json routes = Json::parse(in, nullptr, false);
    // emplace keeps the first name seen for an id, so the content's lists come before the sample
    // destinations added after them.
    std::map<std::string, std::string> names;  // every destination the content names
    const Json& lists = sampleContentPath("/nb/orvianta/mdd.php");
    if (lists.contains("lists"))
        for (const Json& list : lists["lists"])
            for (const Json& mdd : list) names.emplace(mdd.value("id", ""), mdd.value("name", ""));
    for (const Json& mdd : sampleDestinations()) names.emplace(mdd.value("id", ""), mdd.value("name", ""));
    // A routes file that did not parse gives no itineraries, but the fixed pages below are
    // installed all the same.
    for (auto it = routes.begin(); routes.is_object() && it != routes.end(); ++it) {
        const Json& route = it.value();
        std::vector<std::pair<std::string, std::string>> steps;
        // Steps are numbered from 1 in the file's order and take the route's own unit, or "天"
        // without one: the second step is headed "第2天".
        int n = 0;
        for (const Json& step : route["steps"])
            steps.push_back({"第" + std::to_string(++n) + route.value("step", "天"), step.get<std::string>()});
        const std::string name = names[it.key()];
        articlePage(service, destinationPage(it.key(), "route"),
                    sampleArticleHtml(name + " · " + route.value("subtitle", ""), "行程推荐", paragraphs(steps)));
    }
    articlePage(service, destinationPage(kSampleCityId, "transport"),
                sampleArticleHtml("北京交通：机场、火车站与地铁", "交通",
                                  paragraphs({{"机场", "首都国际机场有机场快轨直达东直门，约半小时；大兴国际机场坐大兴机场线到草桥，约二十分钟。"},
                                              {"火车站", "北京站、北京西站、北京南站和北京北站都通地铁：去上海的高铁多从北京南站出发，去西安、广州的多从北京西站出发。"},
                                              {"地铁", "地铁二十多条线路覆盖城区和主要景点，票价三元起，用手机扫码即可进站；早晚高峰尽量避开一号线和四号线。"}})));
    articlePage(service, destinationPage(kSampleCityId, "festivals"),
                sampleArticleHtml("北京的2个节日", "节庆",
                                  paragraphs({{"春节庙会", "正月初一到初五，地坛、龙潭湖等公园办庙会：有舞狮、民俗表演和各地小吃，糖葫芦和面茶是必尝的。"},
                                              {"香山红叶节", "每年十月中旬到十一月初，香山的黄栌红遍山坡；工作日早上去人少，可以坐索道上香炉峰看漫山红叶。"}})));
    articlePage(service, destinationPage(kSampleCountryId, "visa"),
                sampleArticleHtml("日本单次旅游签证", "签证",
                                  paragraphs({{"办理", "通过有资质的旅行社递交，通常需要护照、照片、申请表、在职证明和资产证明，约一周出签。"},
                                              {"停留", "单次签证有效期三个月，可在日本停留十五天，入境一次。"}})));
}

}  // namespace

// Builds the whole set again on each call and hands over ownership. Loops over it in the handler
// and in tileDestinations rely on each id being in it once.
Json sampleDestinations() {
    return Json::array({beijing(), japan(), region("10083", "泰国", "10000", "亚洲", "6083", {{"11045", "曼谷"}, {"10300", "清迈"}}),
                        region("10184", "韩国", "10000", "亚洲", "5184", {{"10754", "首尔"}}),
                        region("12684", "台湾", "10001", "中国", "6684", {{"12938", "台北"}})});
}

namespace {

// The weather of a destination's next days in the sample content's season: its coldest and
// warmest of the first day and how the days go.
struct SampleClimate {
    const char* id;
    int low, high;
    const char* days;  // one of kWeatherDays
};

// Each row has five days, as many as the drift table in the weather handler, and uses only words
// that kWeathers holds. A sixth day would read past the drift, and an unknown word would make at()
// throw while answering.
const std::map<std::string, std::vector<const char*>> kWeatherDays = {
    {"north", {"晴", "多云", "晴", "阴", "晴"}},     {"snow", {"小雪", "阴", "小雪", "多云", "晴"}},
    {"south", {"多云", "阴", "小雨", "多云", "晴"}}, {"overcast", {"阴", "阴", "多云", "小雨", "阴"}},
    {"sunny", {"晴", "晴", "多云", "晴", "晴"}},     {"tropical", {"晴", "多云", "阵雨", "晴", "多云"}},
    {"rain", {"小雨", "阴", "小雨", "多云", "阴"}},
};
// Each weather's type (one the destination screen has an icon for) and picture.
struct SampleWeather {
    int code;
    const char* picture;
};
// Words may share a type and still have pictures of their own, as 小雨 and 阵雨 do with type 5.
const std::map<std::string, SampleWeather> kWeathers = {
    {"晴", {1, "weather/0.png"}},  {"多云", {2, "weather/1.png"}}, {"阴", {3, "weather/2.png"}},
    {"小雪", {4, "weather/14.png"}}, {"小雨", {5, "weather/7.png"}}, {"阵雨", {5, "weather/3.png"}},
};

// The ids are all five characters long, which the length test in climateOf relies on. The last
// field must be a key of kWeatherDays.
const SampleClimate kClimates[] = {
    {"10065", -8, 2, "north"},     {"10198", 3, 11, "sunny"},    {"10183", 3, 11, "sunny"},
    {"10199", 3, 11, "south"},     {"10185", -7, 0, "snow"},     {"10222", 2, 10, "sunny"},
    {"10099", 3, 9, "south"},      {"10208", -4, 5, "north"},    {"10035", 4, 10, "overcast"},
    {"10156", 3, 10, "south"},     {"10684", 0, 14, "sunny"},    {"10487", 4, 16, "sunny"},
    {"10132", 11, 18, "south"},    {"10444", 7, 14, "south"},    {"10030", 20, 27, "tropical"},
    {"10133", -3, 5, "north"},     {"10186", -9, 7, "sunny"},    {"10190", 2, 9, "south"},
    {"10207", 7, 11, "overcast"},  {"10461", 1, 8, "south"},     {"10189", 15, 20, "south"},
    {"10097", 14, 19, "south"},    {"12938", 14, 20, "rain"},    {"10754", -6, 3, "north"},
    {"11045", 23, 32, "tropical"}, {"10300", 15, 29, "sunny"},   {"10057", 3, 8, "rain"},
    {"10171", 5, 14, "south"},     {"10093", 24, 30, "tropical"}, {"10460", 24, 31, "tropical"},
    {"10163", 4, 9, "rain"},       {"10560", -2, 6, "north"},    {"11233", 18, 26, "sunny"},
    {"10083", 22, 33, "sunny"},    {"10184", -5, 4, "north"},    {"12684", 16, 22, "rain"},
};

// A destination's climate: its own, its city's for a part of a city ("10065001" is in 北京),
// else none.
const SampleClimate* climateOf(const std::string& mddid) {
    // "10065001" is longer than five characters and starts with "10065", so it takes that row's -8
    // to 2. An id of five characters has to match exactly, and the first row that fits wins.
    for (const SampleClimate& climate : kClimates)
        if (mddid == climate.id || (mddid.size() > 5 && mddid.rfind(climate.id, 0) == 0)) return &climate;
    return nullptr;
}


}  // namespace

void installDestinationWeather(LocalService& service) {
    std::vector<std::string> pictures;
    // Pictures are installed for the whole table at once, since a later request may name any of
    // them.
    for (const auto& [desc, weather] : kWeathers) pictures.push_back(std::string(kSampleImageHost) + weather.picture);
    installImageFixtures(service, pictures);
    // Each answer is dated from the day it is asked, in the destination's own weather.
    service.on("", "/nb/public/weather.php", [&service](const ServiceRequest& request, ServiceReply& reply) {
        Json list = Json::array();
        // A destination without a climate skips the loop and still gets a success, with an empty
        // list.
        if (const SampleClimate* climate = climateOf(contentParam(request, "mddid"))) {
            // Added to both the low and the high of the first day, so their distance stays the
            // same. For 10065 the lows run -8, -7, -9, -8, -6 and the highs 2, 3, 1, 2, 4.
            const int drift[] = {0, 1, -1, 0, 2};
            int day = 0;
            for (const char* desc : kWeatherDays.at(climate->days)) {
                const SampleWeather& weather = kWeathers.at(desc);
                // Date and weekday come from the same offset, so they name the same day; 0 is the
                // day of the request.
                list.push_back(Json{{"date", sampleDay(day)},
                                    {"week", sampleDay(day, "EEE")},
                                    {"low", std::to_string(climate->low + drift[day])},
                                    {"high", std::to_string(climate->high + drift[day])},
                                    {"desc", desc},
                                    {"img", std::string(kSampleImageHost) + weather.picture},
                                    {"status_code", std::to_string(weather.code)}});
                ++day;
            }
        }
        Json answer = contentEnvelope(Json{{"list", std::move(list)}});
        applyImageUrls(service, answer);
        reply.body = answer.dump();
    });
}

void installDestinationFixtures(LocalService& service) {
    installDestinationPages(service);
    std::vector<std::string> pictures;
    collectImageUrls(sampleDestinations(), pictures);
    collectImageUrls(tileDestinations(), pictures);
    installImageFixtures(service, pictures);
    const std::string path = "/nb/orvianta/mdd.php";
    // Other requests of the path (searches, lists) go to the handler installed before, if any.
    ServiceHandler before = service.handlerFor("", path);
    // Kept as a handler of its own so that its early returns still lead back to the wrapper
    // registered at the end.
    const ServiceHandler destinations = [&service, path, before](const ServiceRequest& request, ServiceReply& reply) {
        const Json all = sampleDestinations();
        // The answer ends here only if every id asked for is a sample destination. "10065,10183"
        // finds two of two and returns; "10065,10099" finds one of two, so the partial result is
        // dropped and the whole request goes on to the lists.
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
        // Without an earlier handler the shared content answers directly, so the steps below have
        // a reply to work on in both cases.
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
                        // Compared with the list as it has grown so far, so an id asked for twice
                        // is added once.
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
                // The sample destination's own fields win; the list's entry only supplies keys it
                // lacks. A "name" in both comes from the sample, while a "favorite_status" is
                // carried over from the entry.
                for (auto field = entry.begin(); field != entry.end(); ++field)
                    if (!whole.contains(field.key())) whole[field.key()] = field.value();
                entry = std::move(whole);
                replaced = true;
            }
        }
        // The body is written again only if an entry changed; otherwise the earlier answer goes
        // out as it was.
        if (replaced) reply.body = answer.dump();
    };
    service.on("", path, [destinations](const ServiceRequest& request, ServiceReply& reply) {
        // The count has to come last, over both the early answer and the completed one, because
        // either may bring in whole destinations with their place tiles.
        destinations(request, reply);
        countPlaceTilesOfReply(reply);
    });
}

}  // namespace orv::test
