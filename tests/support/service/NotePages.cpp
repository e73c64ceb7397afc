/*
 * Serves HTML pages for travel notes and sales, and rewrites the JSON of the note and sale list
 * paths to agree with them. installNotePages first wraps the list handlers through takeOver, then
 * registers the pages; installNotesOfTheDay adds one more wrapper that dates the recommended
 * notes. Each wrapper fetches the handler already on the path and calls it for what it does not
 * answer itself, so the order of installing decides which one sees a request first. Booking orders
 * are built per request since they carry dates; the other page text is fixed at install.
 */
#include "support/service/NotePages.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "support/service/ContentFixtures.h"
#include "support/service/DiscoveryFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/SamplePages.h"

namespace orv::test {

namespace {

// __TITLE__ and __BODY__ are filled once, when installNotePages registers the page; the title goes
// into both the head and the heading.
const char kNotePage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>__TITLE__</title>
<style>
body { margin: 0; font-family: sans-serif; color: #333; background: #fff; }
h1 { font-size: 20px; margin: 0; padding: 12px; }
p { font-size: 15px; line-height: 24px; padding: 0 12px; margin: 8px 0; }
img { display: block; width: 296px; height: 160px; margin: 8px 12px; background: #FBD497; }
a { display: block; height: 40px; line-height: 40px; padding: 0 12px; color: #F39C11; text-decoration: none; }
</style></head>
<body>
<h1>__TITLE__</h1>
__BODY__
</body></html>
)HTML";

// Each note's own text and links: the first leads to the second, the second back to the first.
const char kSnowNoteBody[] = R"HTML(<p>清晨推开窗，屋檐上积着一层薄雪。沿着护城河走到午门，游人还不多，红墙在雪光里格外安静。</p>
<img src="/img/note/30001_b.jpg" alt="故宫">
<p>从太和殿一路向北，走到御花园时太阳出来了，雪开始从松枝上落下。</p>
<a id="next" href="/h5/note/31002.html">下一篇：长城脚下的三天两夜</a>
<a id="native" href="orvianta://travelnote?Id=31002">在应用里看下一篇</a>
<a id="poi" href="orvianta://poi?POIID=5024">景点：故宫</a>)HTML";

const char kWallNoteBody[] = R"HTML(<p>第一天住进慕田峪脚下的农家院，晚饭是柴锅炖鱼。夜里很静，能看见山脊上城墙的轮廓。</p>
<img src="/img/note/30002.jpg" alt="长城">
<p>第二天一早登城，从十四号敌楼走到箭扣方向，人越走越少，只剩风声和自己的脚步。</p>
<a id="previous" href="/h5/note/31001.html">上一篇：雪后故宫，一个人的紫禁城</a>
<a id="native" href="orvianta://travelnote?Id=31001">在应用里看上一篇</a>
<a id="poi" href="orvianta://poi?POIID=5040">景点：慕田峪长城</a>)HTML";

const char kCommentPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>评论</title></head>
<body style="margin:0;font-family:sans-serif">
<p style="padding:0 12px;color:#999">共 2 条评论</p>
<p class="comment" style="padding:12px">小鹿乱撞：雪后的故宫真美！</p>
<p class="comment" style="padding:12px">山川记：下次下雪也要去。</p>
</body></html>
)HTML";

// The booking block stays hidden until orvBuy shows it and changes the title. addSaleBooking hands
// that function's name out in "js_buy", so rename both together. __ORDER__ is the one placeholder
// left open at install and filled for each request.
const char kSalePage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>__TITLE__</title>
<script>
function orvBuy() {
  document.title = '预订中';
  var booking = document.getElementById('booking');
  booking.style.display = 'block';
  booking.scrollIntoView();
}
</script>
<style>
body { margin: 0; font-family: sans-serif; color: #333; }
h1 { font-size: 18px; padding: 12px; margin: 0; }
.price { color: #F39C11; font-size: 24px; padding: 0 12px; }
img { display: block; width: 296px; height: 150px; margin: 8px 12px; background: #FBD497; }
a { display: block; padding: 12px; color: #F39C11; }
#booking { display: none; margin: 12px; padding: 12px; border: 1px solid #F39C11; border-radius: 6px; }
#booking h2 { font-size: 17px; margin: 0 0 8px; }
#booking p { font-size: 15px; margin: 6px 0; }
</style></head>
<body>
<h1>__TITLE__</h1>
<img src="__PICTURE__" alt="">
<div class="price">¥__PRICE__ 起</div>
<a id="more" href="__MORE__">更多特价</a>
<div id="booking">__ORDER__</div>
</body></html>
)HTML";

// What booking a bookable sale orders, from the day it is asked: its dates, its travellers and
// its price, alike on its page's booking form and on its booking page. Empty for a sale that
// cannot be booked.
std::string saleOrderHtml(const Json& sale) {
    const std::string id = sale.value("id", "");
    const int price = std::atoi(sale.value("price_current", "0").c_str());
    auto line = [](const std::string& text) { return "<p>" + text + "</p>"; };
    // The price is per traveller here: 1500 gives a total of 3000 for the two. Days 14 to 17 make
    // four days, counting both ends.
    if (id == kSaleByScript)  // four days with the flights there and back, priced for each traveller
        return "<h2>填写订单</h2>" + line("出发日期：" + sampleDay(14)) + line("返程日期：" + sampleDay(17)) +
               line("出行人数：2 成人（¥" + std::to_string(price) + "/人）") + line("合计：¥" + std::to_string(2 * price));
    // The price covers the room for the whole stay, so the total is not multiplied; days 14 to 17
    // are three nights.
    if (id == kSaleByUrl)  // one room for three nights
        return "<h2>填写订单</h2>" + line("入住日期：" + sampleDay(14)) + line("离店日期：" + sampleDay(17) + "（共 3 晚）") +
               line("入住人数：2 成人，1 间") + line("合计：¥" + std::to_string(price));
    return "";
}

// The two notes of these pages, as the content lists them (one record wherever a note is
// given: its pictures, its day and its counts), with their pages and the first one's comment
// page on this service. The second has a cover only, no big picture or banner.
Json notes(const LocalService& service) {
    const Json& lists = sampleContentPath("/nb/orvianta/travelnote.php");
    Json out = Json::array();
    // The first entry with the id wins, since later ones find the note no longer null. An id that
    // no list holds is skipped, so the result can be shorter than two.
    for (const std::string id : {kNoteWithComments, kNoteCoverOnly}) {
        Json note;
        for (const Json& list : lists.value("lists", Json::object()))
            for (const Json& item : list)
                if (note.is_null() && item.value("id", "") == id) note = item;
        if (note.is_null()) continue;
        applyImageUrls(service, note);
        note["url"] = service.url(notePagePath(id));
        note["url_comment"] = id == kNoteWithComments ? service.url(noteCommentPagePath(id)) : "";
        // Left blank here; replaceListedNotes puts in the state of the list entry it replaces.
        note["favorite_status"] = "";
        out.push_back(std::move(note));
    }
    return out;
}

// The sales these pages book, as the discovery lists give them.
Json bookedSales(const LocalService& service) { return discoverySales(service, false); }

// A note of these pages is the same in every list as on its own: a list's entry of it becomes
// the note, with the list's favourite state.
void replaceListedNotes(const LocalService& service, ServiceReply& reply) {
    // Parses without exceptions: a body that is not JSON gives a discarded value, fails is_object
    // and is left untouched.
    Json answer = Json::parse(reply.body, nullptr, false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object() ||
        !answer["data"].contains("list") || !answer["data"]["list"].is_array())
        return;
    bool replaced = false;
    const Json own = notes(service);
    for (Json& entry : answer["data"]["list"])
        for (const Json& note : own) {
            if (!entry.is_object() || entry.value("id", "") != note.value("id", "")) continue;
            Json whole = note;
            // The note's own fields win, fields found only in the entry are kept, and
            // favorite_status comes from the entry if it has one. An entry with its own title and
            // a distance, say, gets the note's title and keeps the distance.
            for (auto field = entry.begin(); field != entry.end(); ++field)
                if (!whole.contains(field.key()) || field.key() == "favorite_status") whole[field.key()] = field.value();
            entry = std::move(whole);
            replaced = true;
        }
    if (replaced) reply.body = answer.dump();
}

// The items-by-ids request when every id asked for is one of these items; else the handler
// installed before (a search, say), or the content's, with these notes in place of the lists'
// entries of them.
void takeOver(LocalService& service, const std::string& path, Json (*items)(const LocalService&)) {
    // Fetched before the new handler takes its place, so that the new one can pass requests on to
    // it. It may be empty, which is tested before the call.
    ServiceHandler before = service.handlerFor("", path);
    service.on("", path, [&service, path, items, before](const ServiceRequest& request, ServiceReply& reply) {
        if (request.param("type") == "2") {
            Json all = items(service);
            applyImageUrls(service, all);
            Json found = Json::array();
            // The added comma ends the last id like the others: "31001,31002," yields 31001 at
            // comma 5 and 31002 at comma 11. Empty ids give one empty id, which has to match an
            // item like any other. The answer keeps the order asked for, repeats included.
            std::string ids = request.param("ids") + ",";
            for (size_t from = 0, comma; (comma = ids.find(',', from)) != std::string::npos; from = comma + 1) {
                const std::string id = ids.substr(from, comma - from);
                auto it = std::find_if(all.begin(), all.end(), [&](const Json& item) { return item["id"] == id; });
                if (it == all.end()) {
                    // One unknown id gives up the whole lookup, even after earlier matches; null
                    // then fails is_array below and the request falls through to the earlier
                    // handler.
                    found = nullptr;
                    break;
                }
                found.push_back(*it);
            }
            if (found.is_array() && !found.empty()) {
                reply.body = Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", found}}}}.dump();
                return;
            }
        }
        if (before)
            before(request, reply);
        else
            answerContentList(service, path, request, reply);
        // Runs on the sale path as well, where it changes an entry only if its id is that of a
        // note.
        replaceListedNotes(service, reply);
    });
}

void page(LocalService& service, const std::string& path, const std::string& html) {
    service.setVerifySignature(path, false);
    service.on("GET", path, [html](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = html;
    });
}

// The pages of the lists' other notes on the mobile site, each with its own text (the content's
// notes.json), its writer and day, a letter to its writer and a like the page thanks for.
void installListedNotePages(LocalService& service) {
    // A missing or malformed file ends in a discarded value, and the check below then installs no
    // pages.
    std::ifstream in(serviceDataDirectory() + "/content/notes.json");
    const Json texts = Json::parse(in, nullptr, false);
    const Json& lists = sampleContentPath("/nb/orvianta/travelnote.php");
    if (!texts.is_object() || !lists.contains("lists")) return;
    std::set<std::string> done;
    const DateFormatter day("yyyy-MM-dd");
    for (const Json& list : lists["lists"])
        for (const Json& note : list) {
            const std::string id = note.value("id", "");
            // A note may stand in several lists; the set lets its page be installed once. The text
            // test comes first, so ids without a text never enter the set.
            if (!texts.contains(id) || !done.insert(id).second) continue;
            // A note with a text needs a "user" object, as reading a missing key of a const Json
            // is undefined; its ctime must be text that stod can read, or stod throws.
            std::string body = "<p class=\"heading\">" + note["user"].value("name", "") + " · " +
                               day.stringFromDate(std::stod(note.value("ctime", "0"))) + "</p>";
            for (const Json& paragraph : texts[id]) body += "<p>" + paragraph.get<std::string>() + "</p>";
            body += "<a id=\"mail\" href=\"mailto:u" + note["user"].value("id", "") +
                    "@example.com?subject=%E6%B8%B8%E8%AE%B0\">写信给作者</a>"
                    "<a id=\"like\" href=\"#\" onclick=\"alert('谢谢你的赞！'); return false;\">赞一下</a>";
            // The address is rewritten for this service, then the base URL is cut off by length to
            // leave the path to register. This holds only while the rewritten address begins with
            // baseUrl().
            Json address = note.value("url", "");
            applySamplePageUrl(service, address);
            page(service, address.get<std::string>().substr(service.baseUrl().size()),
                 sampleArticleHtml(note.value("title", ""), note.value("mddname", "") + " · 游记", body));
        }
}

}  // namespace

// The note bodies above spell these note paths out, so a change of their form here must be made
// there too.
std::string notePagePath(const std::string& noteId) { return "/h5/note/" + noteId + ".html"; }
std::string noteCommentPagePath(const std::string& noteId) { return "/h5/note/" + noteId + "/comment.html"; }
std::string salePagePath(const std::string& saleId) { return "/h5/sale/" + saleId + ".html"; }
std::string saleBuyPagePath(const std::string& saleId) { return "/h5/sale/" + saleId + "/buy.html"; }
std::string saleMorePagePath(const std::string& saleId) { return "/h5/sale/" + saleId + "/more.html"; }

void addSaleBooking(const LocalService& service, Json& sale) {
    const std::string id = sale.value("id", "");
    if (id == kSaleByScript || id == kSaleByUrl) sale["js_buy"] = "orvBuy()";
    if (id == kSaleByUrl) sale["url_buy"] = service.url(saleBuyPagePath(kSaleByUrl));
}

void installNotePages(LocalService& service) {
    takeOver(service, "/nb/orvianta/travelnote.php", notes);
    takeOver(service, "/nb/orvianta/sale.php", bookedSales);
    for (const Json& note : notes(service)) {
        const std::string id = note["id"];
        // The title goes in before the body, so text inserted from a body is not searched for
        // __TITLE__.
        const std::string html = replacedEverywhere(kNotePage, "__TITLE__", note["title"].get<std::string>());
        page(service, notePagePath(id), replacedEverywhere(html, "__BODY__", id == kNoteCoverOnly ? kWallNoteBody : kSnowNoteBody));
        page(service, noteCommentPagePath(id), kCommentPage);
    }
    installListedNotePages(service);
    const Json sales = discoverySales(service, false);
    std::vector<std::string> pictures;
    collectImageUrls(sales, pictures);
    installImageFixtures(service, pictures);
    for (const Json& sale : sales) {
        const std::string id = sale["id"];
        // A copy is rewritten for the page; the sale that the handlers keep stays as it came.
        Json picture = sale.value("img", "");
        applyImageUrls(service, picture);
        std::string html = replacedEverywhere(kSalePage, "__TITLE__", sale["title"].get<std::string>());
        html = replacedEverywhere(html, "__PRICE__", sale.value("price_current", ""));
        html = replacedEverywhere(html, "__PICTURE__", picture.get<std::string>());
        html = replacedEverywhere(html, "__MORE__", saleMorePagePath(id));
        // The booking's days are counted from the day it is asked.
        service.setVerifySignature(salePagePath(id), false);
        // The handler owns copies of the page and the sale, as the locals end with the loop while
        // the handler lives on in the service.
        service.on("GET", salePagePath(id), [html, sale](const ServiceRequest&, ServiceReply& reply) {
            reply.contentType = "text/html; charset=utf-8";
            reply.body = replacedEverywhere(html, "__ORDER__", saleOrderHtml(sale));
        });
        service.setVerifySignature(saleBuyPagePath(id), false);
        // Installed for each sale, bookable or not; for one that cannot be booked the order part
        // is empty.
        service.on("GET", saleBuyPagePath(id), [sale](const ServiceRequest&, ServiceReply& reply) {
            reply.contentType = "text/html; charset=utf-8";
            reply.body = sampleArticleHtml("预订：" + sale.value("title", ""), "填写订单", saleOrderHtml(sale));
        });
        // The other sales, each leading to its page.
        std::string others;
        // Links to every sale but this one, by path alone, so they resolve against the service
        // that gave the page.
        for (const Json& other : sales)
            if (other.value("id", "") != id)
                others += "<a href=\"" + salePagePath(other.value("id", "")) + "\">[" + other.value("title_prefix", "") + "]" +
                          other.value("title", "") + "　¥" + other.value("price_current", "") + " 起</a>";
        page(service, saleMorePagePath(id), sampleArticleHtml("更多特价", "特价", others));
    }
}

void installNotesOfTheDay(LocalService& service) {
    const std::string path = "/nb/orvianta/travelnote.php";
    // Whatever is on the path now, takeOver's handler included, writes the answer first; the code
    // below only adds dates to it.
    ServiceHandler before = service.handlerFor("", path);
    service.on("", path, [&service, path, before](const ServiceRequest& request, ServiceReply& reply) {
        if (before)
            before(request, reply);
        else
            answerContentList(service, path, request, reply);
        if (contentParam(request, "type") != "4") return;
        Json answer = Json::parse(reply.body, nullptr, false);
        if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object() ||
            !answer["data"].contains("list") || !answer["data"]["list"].is_array())
            return;
        // Text that is no number, or a negative one, becomes 0.
        const long start = std::max(0L, std::strtol(contentParam(request, "start").c_str(), nullptr, 10));
        long day = start;
        // Days go on from the page's offset: with start 10 the first note is dated 10 days back
        // and the next 11, so a second page continues the first. Each day is taken as 86400
        // seconds.
        for (Json& note : answer["data"]["list"])
            note["using_date"] = std::to_string(static_cast<int64_t>(Clock::now()) - 86400 * day++);
        reply.body = answer.dump();
    });
}

}  // namespace orv::test
