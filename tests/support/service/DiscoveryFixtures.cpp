/*
 * Answers the requests for discovery ads, recommendation groups, topics and sales, and serves a
 * web page for each listed topic. Each list is built anew by its own function; the request
 * handlers pass it to one shared routine that picks the items asked for, treats their pictures and
 * wraps the result. Ids tie the data together: group items link to topics and sales by id, and a
 * topic's id also forms its picture name, page path and key of page entries. The handlers hold
 * nothing but a reference to the service, which must outlive them.
 */
#include "support/service/DiscoveryFixtures.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/RunLoop.h"
#include "support/service/ContentFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/NotePages.h"
#include "support/service/WebPages.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

namespace {

// Both the "url" of a topic and the handler of its page take the path from here, so the two cannot
// drift apart.
std::string topicPagePath(const std::string& id) { return "/h5/discovery/topic/" + id + ".html"; }

// A day `daysAgo` days before today on the application's clock, as the service dates an item.
std::string daysAgo(int days) { return std::to_string(static_cast<int64_t>(Clock::now()) - 86400LL * days); }

// What each topic's page goes through: the places its subtitle promises, one line each.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kTopicEntries = {
    {kDiscoveryTopicId,
     {{"1. 哈尔滨", "冰雪大世界的冰雕夜里亮起彩灯，中央大街上吃一根马迭尔冰棍。"},
      {"2. 雪乡", "黑龙江的山村，屋顶的积雪厚得像棉花糖，傍晚红灯笼一盏盏亮起。"},
      {"3. 长白山", "坐雪地车上北坡看天池，山下泡一回露天温泉。"},
      {"4. 北京故宫", "雪后的红墙金瓦最动人，下雪第二天一早进宫人最少。"},
      {"5. 新疆禾木", "图瓦人的木屋冒着炊烟，清晨的雾凇挂满白桦林。"},
      {"6. 北海道小樽", "运河边的旧仓库和煤气灯，二月有雪灯之路。"},
      {"7. 白川乡", "合掌造的茅草屋顶覆着厚雪，冬季夜里有点灯。"},
      {"8. 瑞士采尔马特", "不通汽车的小镇，抬头就是马特洪峰，滑雪季从十一月开始。"},
      {"9. 芬兰罗瓦涅米", "北极圈上的圣诞老人村，运气好能看见极光。"},
      {"10. 加拿大班夫", "落基山里的小镇，冰封的露易丝湖上可以滑冰。"}}},
    {"4102",
     {{"羊肉泡馍", "馍要自己掰成黄豆大小，越碎越入味。"},
      {"肉夹馍", "腊汁肉剁碎夹进白吉馍，外脆里软。"},
      {"凉皮", "擀面皮筋道，调上辣油和醋，夏天最爽口。"},
      {"甑糕", "糯米和红枣蒸成，清早在回民街的小摊上买一块。"}}},
    {"4103",
     {{"涠洲岛", "广西北海外的火山岛，骑电动车一圈看火山口和天主教堂。"},
      {"东极岛", "浙江舟山最东边的小岛，看中国最早的日出。"},
      {"南麂岛", "温州外海的贝藻王国，沙滩细白，游人不多。"}}},
    {"4104",
     {{"杭州西湖", "湖边步道平缓，累了就坐船，走走停停一整天。"},
      {"厦门鼓浪屿", "岛上不通汽车，慢慢逛老别墅和小巷。"},
      {"桂林阳朔", "坐船游漓江，不用爬山也能看遍山水。"}}},
};

// A topic's page: its title, subtitle, description and picture, then what it goes through.
std::string topicPage(const Json& topic, const LocalService& service) {
    // Held as a Json because applyImageUrls changes the value in place; the local hides the
    // function of the same name. A topic without "img" starts from an empty string.
    Json discoveryPicture = topic.value("img", "");
    applyImageUrls(service, discoveryPicture);
    std::string entries;
    // A topic without entries still gets its page, just with nothing after the description. The
    // texts enter the markup as they stand, so new ones must already be valid HTML.
    if (auto it = kTopicEntries.find(topic.value("id", "")); it != kTopicEntries.end())
        for (const auto& [name, text] : it->second)
            entries += "<h3 style=\"font-size:15px;padding:0 12px;margin:12px 0 2px\">" + name +
                       "</h3><p style=\"font-size:14px;line-height:1.6;padding:0 12px;margin:0\">" + text + "</p>";
    // Fields are read with an empty default, so a missing one leaves an empty element instead of
    // throwing.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + topic.value("title", "") +
           "</title></head><body style=\"margin:0;font-family:sans-serif;color:#444\">"
           "<img src=\"" + discoveryPicture.get<std::string>() + "\" style=\"width:100%\">"
           "<h1 style=\"font-size:20px;padding:0 12px\">" + topic.value("title", "") + "</h1>"
           "<h2 style=\"font-size:15px;color:#F39C11;padding:0 12px\">" + topic.value("subtitle", "") + "</h2>"
           "<p style=\"font-size:14px;line-height:1.6;padding:0 12px\">" + topic.value("description", "") + "</p>" +
           entries + "</body></html>";
}

// The address is on the sample picture host, not on the service, so it can be built before the
// port is known.
std::string discoveryPicture(const std::string& path) { return std::string(kSampleImageHost) + path; }

Json member(const std::string& id, const std::string& title, const std::string& subtitle, const std::string& url) {
    return Json{{"id", id}, {"title", title}, {"subtitle", subtitle}, {"img", discoveryPicture("rec/" + id + ".jpg")}, {"url", url}};
}

Json group(const std::string& id, const std::string& title, const std::string& subtitle, Json items) {
    return Json{{"id", id}, {"title", title}, {"subtitle", subtitle}, {"items", std::move(items)}};
}

// The page address comes from service.url, so a topic built before the service listens does not
// carry the final port; build it when answering.
Json topic(const LocalService& service, const std::string& id, const std::string& title, const std::string& subtitle,
           const std::string& description, const std::string& published) {
    return Json{{"id", id},
                {"title", title},
                {"subtitle", subtitle},
                {"description", description},
                {"img", discoveryPicture("theme/" + id + ".jpg")},
                {"publish_time", published},
                {"url", service.url(topicPagePath(id))}};
}

// Every value is text, numbers included, and an empty string stands for a price, discount or
// follower count that the sale lacks. "favorite_status" starts empty and is set only in the
// favourites list.
Json sale(const std::string& id, const std::string& type, const std::string& prefix, const std::string& title,
          const std::string& origin, const std::string& current, const std::string& discount,
          const std::string& followers, const std::string& url) {
    return Json{{"id", id},
                {"type", type},
                {"title_prefix", prefix},
                {"title", title},
                {"img", discoveryPicture("sale/" + id + ".jpg")},
                {"price_origin", origin},
                {"price_current", current},
                {"discount", discount},
                {"num_follow", followers},
                {"url", url},
                {"favorite_status", ""}};
}

// One page of a list (10 items from "start"), or the items asked for by "ids" (type "2").
void answer(const LocalService& service, const ServiceRequest& request, ServiceReply& reply, const Json& list) {
    // Items are copied into a new array, so the caller's list stays untouched. Asked for by id,
    // they come in the order of the ids, an unknown id adds nothing, and "has_more" stays 0.
    Json page = Json::array();
    bool more = false;
    if (request.param("type") == "2") {
        // The list models escape the commas between the ids once more than the form does.
        std::string ids = request.param("ids");
        // Turns "4102%2C77" into "4102,77" before the split. Each pass shortens the text by two
        // characters, so the loop ends.
        for (size_t at; (at = ids.find("%2C")) != std::string::npos;) ids.replace(at, 3, ",");
        for (const auto& id : splitContentList(ids))
            for (const auto& item : list)
                if (item.value("id", "") == id) page.push_back(item);
    } else {
        // A missing or non-numeric "start" parses as 0 and a negative one is raised to 0, as the
        // conversion to size_t would otherwise make it huge.
        const size_t start = static_cast<size_t>(std::max(0L, std::strtol(request.param("start").c_str(), nullptr, 10)));
        // With five sales, start 0 gives all five and start 3 gives the last two; a start past the
        // end gives an empty list. More is reported only when an item lies beyond the ten, so a
        // list of exactly ten reports none.
        for (size_t i = start; i < list.size() && i < start + 10; ++i) page.push_back(list[i]);
        more = start + 10 < list.size();
    }
    // Done after the selection, so only the pictures of the items sent are treated.
    applyImageUrls(service, page);
    reply.body = contentEnvelope(Json{{"has_more", more ? 1 : 0}, {"list", std::move(page)}}).dump();
}

}  // namespace

// The first two ads open screens of the application; only the third needs the service, for the
// address of a web page.
Json discoveryAds(const LocalService& service) {
    return Json::array({
        Json{{"id", "801"}, {"title", "冬游北京，故宫雪景限时看"}, {"img", discoveryPicture("ads/snow.jpg")},
             {"url", std::string("orvianta://topic?TopicId=") + kDiscoveryTopicId}},
        Json{{"id", "802"}, {"title", "北京：帝都的四季"}, {"img", discoveryPicture("ads/beijing.jpg")},
             {"url", "orvianta://mdd?Id=10065&title=北京"}},
        Json{{"id", "803"}, {"title", "年末特价，说走就走"}, {"img", discoveryPicture("ads/sale.jpg")},
             {"url", service.url(kWebSitePage)}},
    });
}

// Needs no service, since every link uses the application's own scheme. The linked topic and sale
// ids have to exist in discoveryTopics and discoverySales, or the tile opens something the lists
// cannot supply.
Json discoveryGroups() {
    const std::string mdd = "orvianta://mdd?Id=";
    return Json::array({
        group("11", "本周推荐", "编辑精选的游记与专题",
              Json::array({member("5001", "雪后故宫，一个人的紫禁城", "游记 · 背包阿楠",
                                  std::string("orvianta://travelnote?Id=") + kNoteWithComments),
                           member("5002", "冬季赏雪好去处", "专题 · 十个银装素裹的目的地",
                                  std::string("orvianta://topic?TopicId=") + kDiscoveryTopicId),
                           member("5003", "北京4日自由行", "特价 · 含往返机票",
                                  std::string("orvianta://sale?Id=") + kSaleByScript),
                           member("5004", "长城脚下的三天两夜", "游记 · 小鹿乱撞",
                                  std::string("orvianta://travelnote?Id=") + kNoteCoverOnly),
                           member("5005", "舌尖上的古城", "专题 · 西安小吃全指南", "orvianta://topic?TopicId=4102")})),
        group("12", "热门目的地", "大家都在去",
              Json::array({member("5011", "北京", "帝都的四季", mdd + "10065&title=北京"),
                           member("5012", "日本", "樱花与温泉", mdd + "10183&title=日本"),
                           member("5013", "东京", "不眠的都市", mdd + "10198&title=东京"),
                           member("5014", "三亚", "椰风海韵", mdd + "10030&title=三亚"),
                           member("5015", "丽江", "古城慢时光", mdd + "10684&title=丽江"),
                           member("5016", "西安", "十三朝古都", mdd + "10208&title=西安")})),
        group("13", "特价精选", "限时优惠，手慢无",
              Json::array({member("5021", "三亚亚龙湾5星酒店3晚", "酒店 · ￥2580",
                                  std::string("orvianta://sale?Id=") + kSaleByUrl),
                           member("5022", "日本单次旅游签证", "签证 · ￥299",
                                  std::string("orvianta://sale?Id=") + kSaleNotBookable),
                           member("5023", "上海—曼谷往返特价机票", "机票 · ￥1180", "orvianta://sale?Id=9104"),
                           member("5024", "东京迪士尼乐园一日票", "门票 · ￥468", "orvianta://sale?Id=9105")})),
    });
}

// Listed newest first, 2, 9, 16 and 23 days old; the dates are counted from the clock at each
// call. The last topic has an empty description. A new topic also needs its entries in
// kTopicEntries to fill its page.
Json discoveryTopics(const LocalService& service) {
    return Json::array({
        topic(service, kDiscoveryTopicId, "冬季赏雪好去处", "十个银装素裹的目的地",
              "从哈尔滨的冰雪大世界到北海道的小樽运河，这个冬天，去看一场真正的雪。我们挑选了十个最适合赏雪的目的地，"
              "每一处写下最值得做的一件事。",
              daysAgo(2)),
        topic(service, "4102", "舌尖上的古城", "西安小吃全指南", "一条回民街，半部西北美食史。", daysAgo(9)),
        topic(service, "4103", "海岛度假清单", "人少景美的小众海岛", "避开人潮，找一片自己的沙滩。", daysAgo(16)),
        topic(service, "4104", "带着爸妈去旅行", "轻松不累的路线", "", daysAgo(23)),
    });
}

// The discount is typed in, not computed, and gives the price in tenths of the original: 1999 of
// 2999 is 0.667, hence "6.7折". Keep it in step when changing a price.
Json discoverySales(const LocalService& service, bool favorites) {
    Json sales = Json::array({
        sale(kSaleByScript, "plane_hotel", "机+酒", "北京4日自由行 含往返机票", "2999", "1999", "6.7折", "128",
             service.url(salePagePath(kSaleByScript))),
        sale(kSaleByUrl, "hotel", "酒店", "三亚亚龙湾5星酒店3晚", "3580", "2580", "7.2折", "35",
             service.url(salePagePath(kSaleByUrl))),
        sale(kSaleNotBookable, "visa", "签证", "日本单次旅游签证", "", "299", "", "1024",
             service.url(salePagePath(kSaleNotBookable))),
        sale("9104", "plane", "机票", "上海—曼谷往返特价机票", "2400", "1180", "4.9折", "", service.url(salePagePath("9104"))),
        sale("9105", "ticket", "门票", "东京迪士尼乐园一日票", "560", "468", "", "76", service.url(salePagePath("9105"))),
    });
    // The discovery lists answer the sale requests too: their sales book as their pages do.
    for (auto& item : sales) addSaleBooking(service, item);
    // The favourites are the first two sales by position, so reordering the list changes them.
    // They are copied after the booking data was added and so carry it too; only these copies are
    // marked "1".
    if (!favorites) return sales;
    Json kept = Json::array({sales[0], sales[1]});
    for (auto& item : kept) item["favorite_status"] = "1";
    return kept;
}

// Topics that no list shows, reached by their id from a link: the site's topic page links to
// its own topic.
Json unlistedTopics(const LocalService& service) {
    // The helper also gives this topic an address under the discovery pages, where no handler is
    // installed for it, so the next step replaces that address.
    Json autumn = topic(service, "77", "秋天的北京", "红叶、胡同与秋日的天空", "香山的红叶和胡同里的银杏，北京最好的季节。",
                        daysAgo(40));
    autumn["url"] = service.url(kWebTopicPage);
    return Json::array({std::move(autumn)});
}

// Builds every list once just to gather its pictures, then installs the handlers. The full sales
// list covers the favourites as well, as they are a part of it.
void installDiscoveryFixtures(LocalService& service) {
    std::vector<std::string> pictures;
    for (const Json& json : {discoveryAds(service), discoveryGroups(), discoveryTopics(service),
                             unlistedTopics(service), discoverySales(service, false)})
        collectImageUrls(json, pictures);
    // A new list must join the loop above for its pictures to be handed on here.
    installImageFixtures(service, pictures);
    // The lists are made at each request: their page addresses name the service's port, which
    // is only known once it listens.
    service.on("", "/nb/public/ads.php", [&service](const ServiceRequest& request, ServiceReply& reply) {
        answer(service, request, reply, discoveryAds(service));
    });
    service.on("", "/nb/orvianta/recommend_group.php", [&service](const ServiceRequest& request, ServiceReply& reply) {
        answer(service, request, reply, discoveryGroups());
    });
    // Here the topics supply only their ids, which do not depend on the port, so the paths can be
    // registered before the service listens.
    for (const Json& topic : discoveryTopics(service)) {
        const std::string path = topicPagePath(topic.value("id", ""));
        service.setVerifySignature(path, false);
        // The id is captured by value because the loop's topic is gone when a request arrives. The
        // topic is then built again, giving the page its current data.
        service.on("GET", path, [&service, id = topic.value("id", "")](const ServiceRequest&, ServiceReply& reply) {
            for (const Json& each : discoveryTopics(service))
                if (each.value("id", "") == id) reply.body = topicPage(each, service);
            reply.contentType = "text/html; charset=utf-8";
        });
    }
    service.on("", "/nb/orvianta/theme.php", [&service](const ServiceRequest& request, ServiceReply& reply) {
        // In the plain list the unlisted topic stays out; with type "2", ids "4102,77" return both
        // topics, as the list is extended before the ids are matched.
        Json topics = discoveryTopics(service);
        // Asked for by id, the topics no list shows are found too.
        if (request.param("type") == "2")
            for (Json& unlisted : unlistedTopics(service)) topics.push_back(std::move(unlisted));
        answer(service, request, reply, topics);
    });
    service.on("", "/nb/orvianta/sale.php", [&service](const ServiceRequest& request, ServiceReply& reply) {
        // Type "0" asks for the favourites, which are paged like any list; type "2" looks the ids
        // up in the full list, where "favorite_status" is empty.
        answer(service, request, reply, discoverySales(service, request.param("type") == "0"));
    });
}

}  // namespace orv::test
