/*
 * Answers place lists, places by id and favourite changes from one fixed table and one set of
 * favourites per user. Installation turns the table into JSON once, reads any kept favourites back
 * and registers three handlers, which share a State and take its lock before touching the
 * favourites. Replies are built from copies of the stored places, so the favourite flags and
 * picture addresses of one request never reach the next. A handler names its user by the request's
 * token, and an empty uid means nobody is signed in.
 */
#include "support/service/PlaceListFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/FavoriteFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/KeptFiles.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"

namespace orv::test {

namespace {

constexpr const char* kListPath = "/nb/orvianta/poi.php";
constexpr const char* kFavoritePath = "/nb/orvianta/favorite.php";
constexpr const char* kGroupsPath = "/nb/orvianta/poi_list.php";

// One row of the table. Fields without a value hold "" and not null, since placeJson reads the
// first character of the badge and the comment to see whether there is one. A row's position
// matters too: it sets the order in the lists and the badge's colour format.
struct Place {
    const char* id;
    const char* name;
    const char* type;
    const char* mddid;
    const char* area;
    const char* address;
    const char* rank;
    const char* lat;
    const char* lng;
    const char* price;
    int reservation;
    const char* comments;
    const char* notes;
    const char* tags;  // blank-separated
    const char* star;
    const char* grade;
    const char* badge;  // title; its colour alternates with and without "0x"
    const char* comment;
};

// In the order the service ranks them.
const Place kPlaces[] = {
    // 北京: 13 sights (two pages), 2 foods, 2 hotels, 1 shop.
    {"5024", "故宫博物院", "3", "10065", "东城区", "北京市东城区景山前街4号", "4.8", "39.9163", "116.3972", "60", 1, "25", "2",
     "世界遗产 古建筑", "", "", "必游", "早上八点半开门就进去了，人还不多，太和殿前的广场空旷得让人一下子安静下来。"},
    {"5025", "八达岭长城", "3", "10065", "延庆区", "北京市延庆区G6京藏高速58号出口", "4.6", "40.3597", "116.0200", "40", 1, "6",
     "3", "世界遗产 长城", "", "", "必游", ""},
    {"5031", "天坛公园", "3", "10065", "东城区", "北京市东城区天坛路甲1号", "4.7", "39.8822", "116.4066", "15", 1, "6", "0",
     "世界遗产 园林", "", "", "", "祈年殿比想象中还要壮观，早上有很多老人在练太极。"},
    {"5032", "颐和园", "3", "10065", "海淀区", "北京市海淀区新建宫门路19号", "4.7", "39.9999", "116.2755", "30", 0, "0", "7",
     "园林 湖泊", "", "", "", ""},
    {"5033", "圆明园", "3", "10065", "", "北京市海淀区清华西路28号", "4.3", "40.0080", "116.2984", "10", 1, "0", "0", "遗址", "",
     "", "", ""},
    {"5034", "天安门广场", "3", "10065", "", "", "4.5", "39.9055", "116.3976", "0", 1, "6", "35", "广场 升旗", "", "", "", ""},
    {"5035", "景山公园", "3", "10065", "东城区", "北京市西城区景山西街44号", "4.4", "39.9255", "116.3970", "2", 0, "6", "4",
     "园林 观景", "", "", "", ""},
    {"5036", "北海公园", "3", "10065", "西城区", "北京市西城区文津街1号", "4.4", "39.9256", "116.3889", "10", 0, "6", "6",
     "园林 湖泊", "", "", "", ""},
    {"5037", "雍和宫", "3", "10065", "东城区", "北京市东城区雍和宫大街12号", "4.5", "39.9475", "116.4172", "25", 0, "6", "5",
     "寺庙", "", "", "", ""},
    {"5038", "恭王府", "3", "10065", "西城区", "北京市西城区前海西街17号", "4.3", "39.9373", "116.3862", "40", 0, "6", "2",
     "王府 古建筑", "", "", "", ""},
    {"5039", "798艺术区", "3", "10065", "朝阳区", "北京市朝阳区酒仙桥路4号", "4.2", "39.9841", "116.4958", "0", 0, "6", "8",
     "艺术 展览", "", "", "", ""},
    {"5040", "慕田峪长城", "3", "10065", "怀柔区", "北京市怀柔区渤海镇慕田峪村", "4.6", "40.4319", "116.5704", "45", 0, "6",
     "3", "长城", "", "", "", ""},
    {"5041", "明十三陵", "3", "10065", "昌平区", "北京市昌平区十三陵镇", "4.1", "40.2522", "116.2203", "45", 0, "6", "1",
     "陵墓 世界遗产", "", "", "", ""},
    {"5026", "全聚德(前门店)", "1", "10065", "前门", "北京市东城区前门大街30号", "4.1", "39.8990", "116.3977", "180", 0, "6",
     "4", "烤鸭 老字号", "", "", "人气", "烤鸭皮脆肉嫩，配上甜面酱和葱丝，一口下去很满足。"},
    {"5042", "南门涮肉", "1", "10065", "西城区", "北京市西城区天桥南大街", "4.3", "39.8841", "116.3925", "90", 0, "6", "0",
     "涮肉", "", "", "", ""},
    {"5027", "北京饭店", "2", "10065", "王府井", "北京市东城区东长安街33号", "4.5", "39.9087", "116.4106", "1280", 1, "6", "5",
     "", "5", "豪华型", "人气", ""},
    {"5043", "北京胡同小院", "2", "10065", "", "北京市东城区东四十条", "4.0", "39.9371", "116.4221", "0", 1, "6", "0", "", "",
     "经济型", "", ""},
    {"5028", "南锣鼓巷", "4", "10065", "东城区", "北京市东城区南锣鼓巷", "4.2", "39.9370", "116.4030", "0", 0, "6", "6",
     "胡同 小吃", "", "", "", ""},
    // 上海
    {"6101", "外滩", "3", "10099", "黄浦区", "上海市黄浦区中山东一路", "4.7", "31.2400", "121.4900", "0", 0, "6", "25",
     "夜景 建筑", "", "", "必游", ""},
    {"6102", "豫园", "3", "10099", "黄浦区", "上海市黄浦区安仁街218号", "4.4", "31.2272", "121.4921", "40", 1, "6", "26", "园林",
     "", "", "", ""},
    {"6103", "南翔馒头店", "1", "10099", "黄浦区", "上海市黄浦区豫园路85号", "4.0", "31.2275", "121.4915", "60", 0, "6", "27",
     "小笼包", "", "", "", ""},
    // 西安
    {"7201", "兵马俑", "3", "10208", "临潼区", "西安市临潼区秦陵北路", "4.8", "34.3853", "109.2786", "150", 1, "6", "9",
     "世界遗产", "", "", "必游", ""},
    {"7202", "回民街", "1", "10208", "莲湖区", "西安市莲湖区北院门", "4.3", "34.2640", "108.9400", "50", 0, "6", "10", "小吃",
     "", "", "", ""},
    {"7204", "西安钟楼饭店", "2", "10208", "碑林区", "西安市碑林区南大街110号", "4.2", "34.2600", "108.9430", "520", 1, "6",
     "12", "", "4", "", "", ""},
    // 东京: 6 sights.
    {"8301", "浅草寺", "3", "10198", "台东区", "东京都台东区浅草2-3-1", "4.6", "35.7148", "139.7967", "0", 0, "6", "3",
     "寺庙 古建筑", "", "", "必游", ""},
    {"8302", "东京塔", "3", "10198", "港区", "东京都港区芝公园4-2-8", "4.5", "35.6586", "139.7454", "60", 1, "6", "2",
     "观景 夜景", "", "", "", ""},
    {"8303", "明治神宫", "3", "10198", "涩谷区", "东京都涩谷区代代木神园町1-1", "4.5", "35.6764", "139.6993", "0", 0, "6", "1",
     "神社 森林", "", "", "", ""},
    {"8304", "上野公园", "3", "10198", "台东区", "东京都台东区上野公园", "4.4", "35.7156", "139.7745", "0", 0, "6", "1",
     "公园 樱花", "", "", "", ""},
    {"8305", "东京晴空塔", "3", "10198", "墨田区", "东京都墨田区押上1-1-2", "4.5", "35.7101", "139.8107", "105", 1, "6", "2",
     "观景", "", "", "", ""},
    {"8306", "新宿御苑", "3", "10198", "新宿区", "东京都新宿区内藤町11", "4.4", "35.6852", "139.7101", "25", 0, "6", "0",
     "园林 樱花", "", "", "", ""},
};

// The sample user's favourites at start, in the order the service lists them (latest first).
// Every other account (one registered today among them) starts with none.
const char* const kStartFavorites[] = {"5024", "5026", "5025", "5027", "6101"};

// Any id not named here counts as 西安, so a new destination in the table needs a branch of its own.
const char* mddName(const std::string& mddid) {
    if (mddid == "10065") return "北京";
    if (mddid == "10099") return "上海";
    if (mddid == "10198") return "东京";
    return "西安";
}

// Builds the JSON of one row. `index` is the row's position in kPlaces and must be the same
// wherever the row is built, or the badge colour would differ between the lists and samplePlace.
Json placeJson(const Place& p, size_t index) {
    Json tags = Json::array();
    // Tag ids count up from the array's size before each push, so "世界遗产 古建筑" gives "t0" and "t1".
    for (const auto& word : splitContentList(p.tags, ' '))
        tags.push_back(Json{{"id", "t" + std::to_string(tags.size())}, {"name", word}});
    const std::string id = p.id;
    Json place = {{"id", id},
                  {"name", p.name},
                  {"type_id", p.type},
                  {"mddid", p.mddid},
                  {"mddname", mddName(p.mddid)},
                  {"area_name", p.area},
                  {"region_name", ""},
                  {"address", p.address},
                  {"rank", p.rank},
                  {"lat", p.lat},
                  {"lng", p.lng},
                  {"price_low", p.price},
                  {"reservation", p.reservation},
                  {"num_comment", p.comments},
                  {"num_travelnote", p.notes},
                  {"img", std::string(kSampleImageHost) + "poi/" + id + ".jpg"},
                  {"img_thumbnail", std::string(kSampleImageHost) + "poi/" + id + "_s.jpg"},
                  {"tags", std::move(tags)},
                  {"hotel_star", p.star},
                  {"hotel_grade", p.grade},
                  {"favorite_status", ""}};
    // 圆明园 has no area of its own, only the region it lies in.
    if (id == "5033") place["region_name"] = "海淀区";
    // An empty badge leaves the key out altogether. Row 0 gets "0xff8a00" and row 1 "ff8a00", so a
    // client meets both spellings of the colour.
    if (*p.badge)
        place["badge"] = {{"title", p.badge},
                          {"img", std::string(kSampleImageHost) + "badge/" + p.type + ".png"},
                          {"color", index % 2 ? "ff8a00" : "0xff8a00"}};
    // Here too the key is missing, not empty, when the row has no comment.
    if (*p.comment)
        place["comment_first"] = {{"id", "c" + id}, {"comment", p.comment}, {"user", {{"id", "88001"}, {"name", "背包阿楠"}}}};
    return place;
}

constexpr const char* kFavoritesWhat = "favourite places";

// What the handlers share. The places are filled during installation and only read afterwards; the
// favourites change with requests, so the lock is held around every use of them.
struct State {
    std::mutex lock;
    Json places = Json::array();
    // uid -> favourite ids, latest first.
    KeptLists favorites;
    std::string favoritesFile;  // "": the favourites are not kept

    // Finds a place by a linear search, null for an unknown id. The pointer refers into `places`,
    // so copy the place before changing anything in it.
    const Json* place(const std::string& id) const {
        for (const auto& p : places)
            if (p["id"] == id) return &p;
        return nullptr;
    }
    // The user's list, created at first use; the caller holds the lock. The start favourites are
    // given only when the uid has no entry yet, so a sample user who has removed them all keeps an
    // empty list and does not get them back.
    std::vector<std::string>& favoritesOf(const std::string& uid) {
        auto it = favorites.find(uid);
        if (it == favorites.end())
            it = favorites
                     .emplace(uid, uid == kFixtureUid
                                       ? std::vector<std::string>(std::begin(kStartFavorites), std::end(kStartFavorites))
                                       : std::vector<std::string>())
                     .first;
        return it->second;
    }
};

// Filters by destination and type, cuts out one page and adds what depends on the asker. The table
// order survives the filter, so pages follow the service's ranking.
void answerByKind(State& state, const LocalService& service, const ServiceRequest& request, ServiceReply& reply) {
    const std::string mddid = request.param("mddid"), type = request.param("type_id"), uid = signedInUidOf(request);
    std::lock_guard lock(state.lock);
    // Null stands for an anonymous request, which is different from a signed-in user with an empty
    // list. The pointer refers into the shared favourites and is good only while the lock is held.
    const std::vector<std::string>* kept = uid.empty() ? nullptr : &state.favoritesOf(uid);
    Json list = Json::array();
    for (const auto& p : state.places)
        if (p["mddid"] == mddid && p["type_id"] == type) list.push_back(p);
    // A missing or non-numeric "start" reads as 0, and a negative one is raised to 0 before the
    // cast, which would otherwise make it a huge index.
    const size_t start = static_cast<size_t>(std::max(0L, std::strtol(request.param("start").c_str(), nullptr, 10)));
    Json page = Json::array();
    // With the 13 sights of 北京, start 0 gives ten places and has_more 1 (10 < 13); start 10 gives
    // the last three and has_more 0 (20 < 13 fails). A start past the end gives an empty page.
    for (size_t i = start; i < list.size() && i < start + kPlaceListPageSize; ++i) page.push_back(list[i]);
    flagFavorites(page, kept);
    applyImageUrls(service, page);
    const int hasMore = start + kPlaceListPageSize < list.size() ? 1 : 0;
    reply.body = contentEnvelope(Json{{"has_more", hasMore}, {"list", std::move(page)}}).dump();
}

// Lists the user's places in the stored order, latest first. Ids that match no place are passed
// over, so a kept list may be longer than the answer.
void answerFavorites(State& state, const LocalService& service, const ServiceRequest& request, ServiceReply& reply) {
    const std::string uid = signedInUidOf(request);
    std::lock_guard lock(state.lock);
    Json list = Json::array();
    if (!uid.empty())
        for (const auto& id : state.favoritesOf(uid))
            if (const Json* p = state.place(id)) {
                Json kept = *p;
                // Being in this list is what makes a place a favourite, so the flag is set
                // directly, with no lookup.
                kept["favorite_status"] = "1";
                list.push_back(std::move(kept));
            }
    applyImageUrls(service, list);
    reply.body = contentEnvelope(Json{{"has_more", 0}, {"list", std::move(list)}}).dump();
}

// Places by ids: the detailed copies of the sample content first, else the places of the
// by-kind lists, so that every place a list names opens.
void answerByIds(State& state, const LocalService& service, const ServiceRequest& request, ServiceReply& reply) {
    // The sample content answers first, and its reply is then taken apart and rebuilt with the
    // missing places filled in. This runs before the lock is taken.
    answerContentList(service, kListPath, request, reply);
    Json answer = Json::parse(reply.body, nullptr, false);
    // Parsing without exceptions yields a discarded value for bad text, which is not an object. In
    // that case, or when there is no list, the first reply stands as it is.
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].contains("list")) return;
    const Json detailed = answer["data"]["list"];
    Json list = Json::array();
    std::lock_guard lock(state.lock);
    // Walking the requested ids, and not the detailed list, keeps the order asked for. An id asked
    // for twice appears twice, and an id found in neither source is left out.
    for (const auto& id : splitContentList(contentParam(request, "ids"))) {
        auto it = std::find_if(detailed.begin(), detailed.end(), [&](const Json& p) { return p.value("id", "") == id; });
        if (it != detailed.end()) {
            list.push_back(*it);
        } else if (const Json* p = state.place(id)) {
            // A copy, because the picture addresses are rewritten for this service and the stored
            // place must keep the original ones.
            Json copy = *p;
            applyImageUrls(service, copy);
            list.push_back(std::move(copy));
        }
    }
    // A place's favourite flag is the asking account's: none for nobody (the default token),
    // whatever list the place was found in.
    const std::string uid = signedInUidOf(request);
    flagFavorites(list, uid.empty() ? nullptr : &state.favoritesOf(uid));
    answer["data"]["list"] = std::move(list);
    reply.body = answer.dump();
}

// Adds or removes the listed places for the signed-in user and writes the favourites out before
// replying.
void answerFavoriteChange(State& state, const ServiceRequest& request, ServiceReply& reply) {
    const std::string uid = signedInUidOf(request);
    if (uid.empty()) {
        reply.body = Json{{"rc", 1}, {"rm", "请先登录"}, {"data", Json::object()}}.dump();
        return;
    }
    std::lock_guard lock(state.lock);
    auto& kept = state.favoritesOf(uid);
    const bool add = request.param("act") == "1";
    for (const auto& id : splitContentList(request.param("ids"), ',')) {
        // Removing first serves both actions and prevents duplicates: adding a place again moves
        // it to the front. With 5024, 5026 kept, adding "5026,5031" gives 5026, 5024 and then
        // 5031, 5026, 5024.
        kept.erase(std::remove(kept.begin(), kept.end(), id), kept.end());
        // Only ids with a place in the table are added, while removal takes any id. An "act" other
        // than "1" removes.
        if (add && state.place(id)) kept.insert(kept.begin(), id);
    }
    // Written while the lock is still held, so two changes at once cannot store their lists in the
    // wrong order.
    keepLists(state.favoritesFile, state.favorites, kFavoritesWhat);
    reply.body = contentEnvelope(Json::object()).dump();
}

}  // namespace

// Counts in the table itself, so it works without an installed service.
size_t samplePlaceCount(const std::string& mddid, const std::string& typeId) {
    return static_cast<size_t>(std::count_if(std::begin(kPlaces), std::end(kPlaces), [&](const Place& p) {
        return p.mddid == mddid && p.type == typeId;
    }));
}

// Looks in the sample content first and in the table second, the same precedence as answerByIds,
// so a test compares against the version the service would send.
Json samplePlace(const std::string& id) {
    const Json lists = sampleContentPath(kListPath).value("lists", Json::object());
    for (auto list = lists.begin(); list != lists.end(); ++list)
        for (const Json& item : *list)
            if (item.is_object() && item.value("id", "") == id) return item;
    for (size_t i = 0; i < std::size(kPlaces); ++i)
        if (kPlaces[i].id == id) return placeJson(kPlaces[i], i);
    return nullptr;
}

void installPlaceListFixtures(LocalService& service, const std::string& favoritesFile) {
    // The handlers share ownership of the state, so it lives on after this function returns.
    auto state = std::make_shared<State>();
    state->favoritesFile = favoritesFile;
    state->favorites = readKeptLists(favoritesFile, kFavoritesWhat);
    for (size_t i = 0; i < std::size(kPlaces); ++i) state->places.push_back(placeJson(kPlaces[i], i));
    // The pictures named by the places are gathered from the finished JSON and installed as well,
    // so a new row in the table brings its pictures along.
    std::vector<std::string> pictures;
    collectImageUrls(state->places, pictures);
    installImageFixtures(service, pictures);

    // One path serves several kinds of list, told apart by "type". Types not handled here go to
    // the sample content, whose handler this one replaces.
    service.on("", kListPath, [state, &service](const ServiceRequest& request, ServiceReply& reply) {
        const std::string type = request.param("type");
        if (type == "2")
            answerByKind(*state, service, request, reply);
        else if (type == "0")
            answerFavorites(*state, service, request, reply);
        else if (type == "1")
            answerByIds(*state, service, request, reply);
        else
            answerContentList(service, kListPath, request, reply);
    });
    // Places by ids in groups by destination: each place's flag is the asking account's.
    ServiceHandler groups = service.handlerFor("", kGroupsPath);
    // Wraps the handler fetched just above. It has to be fetched before this registration, since a
    // lookup afterwards would find the wrapper itself.
    service.on("", kGroupsPath, [state, groups](const ServiceRequest& request, ServiceReply& reply) {
        // With no earlier handler on the path there is nothing to flag, and the reply stays
        // untouched.
        if (!groups) return;
        groups(request, reply);
        Json answer = Json::parse(reply.body, nullptr, false);
        // Any other shape, such as an error reply, passes through unchanged.
        if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object() ||
            !answer["data"].contains("list") || !answer["data"]["list"].is_array())
            return;
        const std::string uid = signedInUidOf(request);
        std::lock_guard lock(state->lock);
        for (Json& group : answer["data"]["list"])
            if (group.is_object() && group.contains("list"))
                flagFavorites(group["list"], uid.empty() ? nullptr : &state->favoritesOf(uid));
        reply.body = answer.dump();
    });
    // Type "3" changes the favourite places; any other type is acknowledged with an empty "data"
    // and changes nothing here.
    service.on("", kFavoritePath, [state](const ServiceRequest& request, ServiceReply& reply) {
        if (request.param("type") == "3")
            answerFavoriteChange(*state, request, reply);
        else
            reply.body = contentEnvelope(Json::object()).dump();
    });
}

}  // namespace orv::test
