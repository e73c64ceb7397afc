/*
 * Serves the comments and photos of one sample place from tables held here, and those of other
 * places from the shared sample content. Installing builds both lists once, gathers the picture
 * addresses they name and installs pictures for them, then registers one handler per path; the
 * handlers share the finished lists and only read them. A request is routed by its poi_id: the
 * sample place goes straight to paging, while another place first gets a list cut to its promised
 * count and then the same paging. Visitor counts have a handler of their own, which needs neither
 * list.
 */
#include "support/service/CommentFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/PlaceListFixtures.h"

namespace orv::test {

namespace {

constexpr const char* kCommentPath = "/nb/orvianta/poi_comment.php";
constexpr const char* kPhotoPath = "/nb/orvianta/poi_image.php";
constexpr const char* kViewedPath = "/nb/orvianta/poi_viewed.php";

struct Author {
    const char* id;
    const char* name;
    const char* province;
    // False makes userJson send an empty logo text instead of an address.
    bool logo;
};

const Author kAuthors[] = {
    {"88001", "背包阿楠", "北京", true},  {"88002", "小鹿乱撞", "上海", true}, {"88003", "行走的胖子", "四川", false},
    {"88004", "慢游的猫", "云南", true},  {"88005", "北漂小周", "河北", true}, {"88006", "山川记", "陕西", true},
};

struct Comment {
    const char* text;
    const char* ctime;  // as the service sends it
    const char* rank;
    // Number of thumbnails; comments() numbers them from 1, so 2 gives the suffixes _1 and _2.
    int photos;
    int origins;  // full-size entries (below `photos` for a short list)
    // Empty together with noteName for a comment taken from no travel note; both keys are still
    // sent.
    const char* noteId;
    const char* noteName;
};

// Newest first, as the service lists them.
const Comment kComments[] = {
    {"早上八点半开门就进去了，人还不多，太和殿前的广场空旷得让人一下子安静下来。", "2014-12-01 09:12:00", "5", 2, 2, "31001",
     "雪后故宫，一个人的紫禁城"},
    {"周一闭馆，千万别白跑一趟！", "\"2014-11-30 18:40:21\"", "4", 0, 0, "", ""},
    {"珍宝馆和钟表馆要另外买票，但非常值得，钟表馆上午十一点和下午两点有表演。", "2014-11-29 15:03:10", "5", 5, 5, "", ""},
    {"人太多了，节假日建议避开。", " 2014-11-28 12:00:00 ", "3", 0, 0, "", ""},
    {"御花园的古柏很有味道，秋天来颜色最好看。", "2014-11-27 10:30:00", "4", 3, 1, "", ""},
    {"讲解器租一个，听故事更有意思，四十块钱，押金一百。", "2014-11-26 14:20:00", "4", 0, 0, "", ""},
    {"从神武门出来可以直接上景山公园，俯瞰整个紫禁城，傍晚的光线最好。", "2014-11-25 17:45:00", "5", 3, 3, "", ""},
    {"午门排队安检大概二十分钟，记得带身份证。", "2014-11-24 08:50:00", "4", 0, 0, "", ""},
    {"雪后的故宫太美了，红墙白雪，怎么拍都好看。", "\n2014-11-23 11:11:11\n", "5", 4, 4, "31001", "雪后故宫，一个人的紫禁城"},
    {"建议至少留出半天时间，一天更好，中轴线走完再去东西六宫。", "2014-11-22 16:00:00", "4", 0, 0, "", ""},
    {"角楼拍日落是绝佳机位，护城河边人少景美。", "2014-11-21 16:40:00", "5", 1, 1, "", ""},
    {"里面吃饭不方便，自己带点水和零食。", "2014-11-20 13:05:00", "3", 0, 0, "", ""},
    {"网上提前买票，现场不卖票了，旺季每天限流八万人。", "2014-11-19 09:30:00", "4", 0, 0, "", ""},
    {"东六宫的展览换得很勤，每次来都有新东西看。", "2014-11-18 10:10:00", "5", 2, 2, "", ""},
    {"带老人来的话推荐走西线，台阶少一些。", "2014-11-17 11:20:00", "4", 0, 0, "", ""},
    {"文创店的胶带和日历很可爱，忍不住买了一堆。", "2014-11-16 15:15:00", "5", 1, 1, "", ""},
    {"九龙壁比想象中小，但琉璃的颜色很漂亮。", "2014-11-15 14:00:00", "4", 1, 1, "", ""},
    {"冬天风大，穿厚一点，广场上没有遮挡。", "2014-11-14 10:45:00", "3", 0, 0, "", ""},
    {"第二次来了，这次专门看了石鼓馆，很安静。", "2014-11-13 13:30:00", "4", 0, 0, "", ""},
    {"小朋友很喜欢屋脊上的小兽，一路数过去。", "2014-11-12 12:12:00", "5", 2, 2, "", ""},
    {"太和殿正在修缮，有点可惜。", "2014-11-11 11:21:00", "3", 0, 0, "", ""},
    {"人很多，建议提前网上购票。", "2014-11-10 10:20:00", "4", 0, 0, "", ""},
    {"养心殿的陈设很有生活气息。", "2014-11-09 09:09:00", "4", 0, 0, "", ""},
    {"出口在神武门，打车的人很多，可以走到景山前街再打。", "2014-11-08 18:18:00", "4", 0, 0, "", ""},
    {"值得一来再来的地方。", "2014-11-07 08:08:00", "5", 1, 1, "", ""},
};
// Ties the table to the count in the header, so a row added or dropped without changing the
// constant stops the build.
static_assert(sizeof(kComments) / sizeof(kComments[0]) == kCommentedPlaceComments);

const char* const kPhotoNames[] = {"太和殿", "雪中的角楼", "御花园的古柏", "九龙壁",   "午门",     "中和殿",
                                   "保和殿", "乾清宫",     "神武门",       "护城河", "东六宫", "景山远眺"};
// photos() indexes this table up to kCommentedPlacePhotos, so a shorter table would be read past
// its end.
static_assert(sizeof(kPhotoNames) / sizeof(kPhotoNames[0]) == kCommentedPlacePhotos);

Json userJson(const Author& author) {
    return Json{{"id", author.id},
                {"name", author.name},
                {"province", author.province},
                {"logo", author.logo ? std::string(kSampleImageHost) + "u/" + author.id + ".jpg" : ""}};
}

// Ids count up from 71001 in table order and the authors repeat every six rows. The fifth row
// (index 4) becomes comment 71005 by author 88005; with photos 3 and origins 1 it gets the
// thumbnails 71005_1_s.jpg to 71005_3_s.jpg but only 71005_1.jpg in full size.
Json comments() {
    Json list = Json::array();
    int index = 0;
    for (const Comment& c : kComments) {
        const std::string id = std::to_string(71001 + index);
        Json thumbs = Json::array(), origins = Json::array();
        for (int i = 1; i <= c.photos; ++i) {
            const std::string base = std::string(kSampleImageHost) + "c/" + id + "_" + std::to_string(i);
            thumbs.push_back(base + "_s.jpg");
            if (i <= c.origins) origins.push_back(base + ".jpg");
        }
        list.push_back(Json{{"id", id},
                            {"comment", c.text},
                            {"ctime", c.ctime},
                            {"rank", c.rank},
                            {"poi_id", kCommentedPlace},
                            {"price", "60"},
                            {"user", userJson(kAuthors[index % 6])},
                            {"images", thumbs},
                            {"images_origin", origins},
                            {"travelnote_name", c.noteName},
                            {"travelnote_id", c.noteId}});
        ++index;
    }
    // Runs on the finished list because it finds dates by their key; the quotes, blanks and line
    // breaks around a ctime stay.
    moveSampleDates(list);
    return list;
}

Json photos() {
    Json list = Json::array();
    for (int i = 0; i < kCommentedPlacePhotos; ++i) {
        const std::string base = std::string(kSampleImageHost) + "pi/" + kCommentedPlace + "_g" + std::to_string(i);
        list.push_back(Json{{"url_preview", base + "_s.jpg"},
                            {"url_origin", base + ".jpg"},
                            {"user", userJson(kAuthors[i % 6])},
                            {"comment", kPhotoNames[i]}});
    }
    return list;
}

// One page of the list from "start" on, with "has_more", its pictures pointed at the service.
void answerPage(const LocalService& service, const Json& list, size_t pageSize, const ServiceRequest& request,
                ServiceReply& reply) {
    // Text that is no number gives 0 and max lifts a negative one to 0, so the cast to an unsigned
    // size cannot wrap to a huge start.
    const size_t start = static_cast<size_t>(std::max(0L, std::strtol(request.param("start").c_str(), nullptr, 10)));
    Json page = Json::array();
    for (size_t i = start; i < list.size() && i < start + pageSize; ++i) page.push_back(list[i]);
    // Changes the page's copies; the shared list keeps its sample addresses.
    applyImageUrls(service, page);
    // With 25 items and pages of 10, start 10 gives 1 (20 < 25) and start 20 gives the last five
    // items and 0 (30 is not below 25).
    const int hasMore = start + pageSize < list.size() ? 1 : 0;
    reply.body = Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", hasMore}, {"list", std::move(page)}}}}.dump();
}

// Another place's comments or photos: as many of the content's common ones as the place says
// it has ("count": its number of them), none for a place without, or one the service does not
// know.
void answerCommon(const LocalService& service, const std::string& path, const std::string& place,
                  const std::string& count, const ServiceRequest& request, ServiceReply& reply) {
    const Json& content = sampleContentPath(path);
    const Json common = content.contains("lists") ? content["lists"].value("*", Json::array()) : Json::array();
    const Json about = samplePlace(place);
    // The count is stored as text. An unknown place or a missing field gives 0 and so an empty
    // list; a count above the number of common items yields just those there are.
    const long promised = about.is_object() ? std::strtol(about.value(count, "0").c_str(), nullptr, 10) : 0;
    Json own = Json::array();
    for (size_t i = 0; i < common.size() && static_cast<long>(i) < promised; ++i) {
        Json item = common[i];
        if (item.contains("poi_id")) item["poi_id"] = place;
        own.push_back(std::move(item));
    }
    answerPage(service, own, static_cast<size_t>(content.value("page_size", 10)), request, reply);
}

}  // namespace

void installCommentFixtures(LocalService& service) {
    // Built at installation, which also fixes the dates, and held by shared_ptr so that the
    // handler keeps the list after this function returns. The service is captured by reference and
    // must outlive its handlers.
    auto commentList = std::make_shared<const Json>(comments());
    auto photoList = std::make_shared<const Json>(photos());
    std::vector<std::string> pictures;
    collectImageUrls(*commentList, pictures);
    collectImageUrls(*photoList, pictures);
    installImageFixtures(service, pictures);

    service.on("", kCommentPath, [commentList, &service](const ServiceRequest& request, ServiceReply& reply) {
        const std::string place = request.param("poi_id");
        if (place == kCommentedPlace)
            answerPage(service, *commentList, kCommentPageSize, request, reply);
        else
            answerCommon(service, kCommentPath, place, "num_comment", request, reply);
    });
    service.on("", kPhotoPath, [photoList, &service](const ServiceRequest& request, ServiceReply& reply) {
        const std::string place = request.param("poi_id");
        if (place == kCommentedPlace)
            answerPage(service, *photoList, kCommentedPlacePhotos, request, reply);
        else
            answerCommon(service, kPhotoPath, place, "num_photo", request, reply);
    });
}

void installPlaceVisitors(LocalService& service) {
    // Read once here and copied into the handler, because sampleContentReply reads the file again
    // on each call.
    const Json viewed = sampleContentReply(kViewedPath);
    service.on("", kViewedPath, [viewed](const ServiceRequest& request, ServiceReply& reply) {
        const std::string place = contentParam(request, "poi_id");
        Json answer = viewed;
        if (place != kCommentedPlace) {
            const Json about = samplePlace(place);
            const long comments = about.is_object() ? std::strtol(about.value("num_comment", "0").c_str(), nullptr, 10) : 0;
            // Worked out from the id and the comment count alone, so repeated requests agree. A
            // place 5025 with 2 comments would get 180 + 311 * 2 + 7 * 78 = 1348, as 5025 % 97 is
            // 78.
            const long total = about.is_object() ? 180 + 311 * comments + 7 * (std::strtol(place.c_str(), nullptr, 10) % 97) : 0;
            answer = contentEnvelope(Json{{"total", std::to_string(total)}});
        }
        reply.body = answer.dump();
    });
}

}  // namespace orv::test
