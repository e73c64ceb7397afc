/*
 * Builds a zip for each sample guide in memory, from generated pages, a catalog and two hand-made
 * pictures, and serves the zips from a file server of its own. install() drives it all: it needs a
 * listening service, starts the file server, builds and serves each package, registers the online
 * guide's pages, and last publishes the table of names, URLs and sizes that applyFileUrls reads on
 * the service's threads. That table is shared by all instances and guarded by its own lock. The
 * destructor goes the other way, withdrawing the table before the server stops and the folder is
 * removed.
 */
#include "support/service/GuidePackages.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "support/service/LocalService.h"
#include "support/service/WebPages.h"

namespace orv::test {

namespace {

uint32_t crcOf(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// ---- pictures --------------------------------------------------------------------------------

void pngChunk(std::string& out, const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    // PNG counts only the data in a chunk's length, but its CRC covers the type as well, hence the
    // separate `body`. Both numbers go out with the high byte first: a length of 300 is written 00
    // 00 01 2C.
    uint32_t n = static_cast<uint32_t>(data.size());
    out += static_cast<char>(n >> 24);
    out += static_cast<char>(n >> 16);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
    out += body;
    uint32_t crc = crcOf(body);
    out += static_cast<char>(crc >> 24);
    out += static_cast<char>(crc >> 16);
    out += static_cast<char>(crc >> 8);
    out += static_cast<char>(crc);
}

// A small RGB picture in the accent orange with a darker diagonal.
std::string pngImage(int size) {
    std::string ihdr;
    for (int v : {size, size}) {
        ihdr += static_cast<char>(v >> 24);
        ihdr += static_cast<char>(v >> 16);
        ihdr += static_cast<char>(v >> 8);
        ihdr += static_cast<char>(v);
    }
    // The explicit length keeps the zero bytes, at which a plain literal would end. With the two
    // four-byte sides this makes the 13 bytes of an IHDR.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    // Each row is one filter byte and three bytes a pixel, so a size of 8 gives 8 * 25 = 200
    // bytes.
    std::string raw;
    for (int y = 0; y < size; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < size; ++x) raw += x == y ? std::string("\x80\x40\x00", 3) : std::string("\xF3\x9C\x11", 3);
    }
    // compressBound gives the worst case for the buffer; compress2 then sets `length` to the bytes
    // really written, and the resize below cuts off the rest.
    uLongf length = compressBound(raw.size());
    std::string idat(length, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
              raw.size(), Z_BEST_COMPRESSION);
    idat.resize(length);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "IDAT", idat);
    pngChunk(png, "IEND", "");
    return png;
}

// A one-pixel grey baseline JPEG: one quantisation table, one-code DC and AC tables, and a
// scan of a zero DC difference followed by end-of-block.
std::string jpegImage() {
    std::string j("\xFF\xD8", 2);
    j += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    j += std::string("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00", 13);
    for (char tableClass : {'\x00', '\x10'}) {
        // A segment's length counts its own two bytes: 2 + 1 for the class, 16 code counts and 1
        // symbol make 20, or 0x14. The counts hold a single code, one bit long, so that code is
        // the bit 0.
        j += std::string("\xFF\xC4\x00\x14", 4);
        j += tableClass;
        j += '\x01';
        j += std::string(15, '\0');
        j += '\0';
    }
    j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // The bits are 0 for the DC difference, 0 for end-of-block, and six ones that pad the byte.
    j += '\x3F';
    j += std::string("\xFF\xD9", 2);
    return j;
}

// ---- the sample guides -----------------------------------------------------------------------

struct SampleGuide {
    const char* id;
    const char* title;
    const char* ver;
};

// The guide books of the sample content (data/content/lists.json).
const std::vector<SampleGuide>& sampleGuides() {
    // Id and version make the served name, "101_3.2.zip" for the first. applyFileUrls looks up the
    // last part of a content item's "file" by that name, so a version changed here must change
    // there too.
    static const std::vector<SampleGuide> guides = {
        {"101", "北京", "3.2"}, {"102", "上海", "2.8"}, {"103", "西安", "2.1"},
        {"104", "东京", "4.0"}, {"105", "曼谷", "3.5"}, {"106", "丽江", "1.9"},
        {"107", "北京·胡同", "1.2"}, {"108", "北京周边", "2.0"}};
    return guides;
}

// One page of a guide: its heading, its text, an optional picture (shown full screen through an
// "image" link) and a row of links (other pages of the guide, places, phone numbers).
std::string page(const std::string& title, const std::string& heading, const std::string& body,
                 const std::string& image, const std::string& links) {
    // All arguments go into the HTML as they are. Callers must pass `image` already
    // percent-encoded and `links` as finished markup.
    std::string picture;
    if (!image.empty())
        picture = "<p><a href=\"ksvsrb://image?id=pic&url=" + image + "\"><img id=\"pic\" src=\"" + image +
                  "\" alt=\"" + heading + "\" width=\"120\" height=\"80\"></a></p>\n";
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" + title + " · " + heading +
           "</title>\n<style>body{font-family:sans-serif;margin:12px;color:#606060}h1{color:#F39C11;font-size:22px}"
           "a{display:block;margin:10px 0;padding:8px;background:#f4f4f4;color:#333;text-decoration:none}</style>"
           "</head>\n<body>\n<h1>" + heading + "</h1>\n<p>" + body + "</p>\n" + picture + links +
           "</body></html>\n";
}

std::string link(const std::string& id, const std::string& href, const std::string& text) {
    return "<a id=\"" + id + "\" href=\"" + href + "\">" + text + "</a>\n";
}

// The pages of the guide read online (data/content/lists.json names it with its catalog under
// "catalog_online"), as the maker's mobile site serves them.
void installOnlinePages(LocalService& service) {
    const std::string title = "成都";
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"overview.html", page(title, "概览", "成都在线攻略：天府之国的慢生活，茶馆、熊猫与川剧。", "",
                               link("to-food", "food.html", "去看：美食"))},
        {"food.html", page(title, "美食", "火锅、串串与担担面：老字号和夜宵一条街。", "",
                           link("tel", "ksvsrb://tel?c_code=86&a_code=028&num=86612345&ext=", "订座电话 028-86612345"))},
        {"transport.html", page(title, "交通", "双流机场到市区：地铁10号线、机场大巴与出租车。", "", "")},
    };
    for (const auto& [file, html] : pages) {
        const std::string path = std::string(kOnlineGuidePath) + kOnlineGuideId + "/" + file;
        // The pages link to each other by plain relative names such as "food.html", which carry no
        // signature to check.
        service.setVerifySignature(path, false);
        // The handler keeps its own copy of the HTML, since `pages` ends with this function.
        service.on("GET", path, [html](const ServiceRequest&, ServiceReply& reply) {
            reply.contentType = "text/html; charset=utf-8";
            reply.body = html;
        });
    }
}

}  // namespace

GuidePackage GuidePackages::buildPackage(const std::string& bookId, const std::string& title,
                                         const std::string& ver, const std::string& website) {
    GuidePackage package{bookId, title, ver, bookId + "_" + ver + ".zip", {}, {}};
    // Page and picture names with blanks, "#" and "?", as the maker's packages have them; the
    // links escape them, the catalog names them as they are. Each chapter holds one page with
    // the hidden title " ", so that catalog rows and pages line up.
    const std::string overview = "概览 overview.html";
    const std::string sights = "景点.html";
    const std::string food = "美食#小吃.html";
    const std::string transport = "交通?问答.html";
    const std::string tips = "贴士.html";
    auto chapter = [](const std::string& title, const std::string& file) {
        return Json{{"title", title}, {"pages", Json::array({Json{{"title", " "}, {"file", file}}})}};
    };
    // Catalog files are relative to "data/", where the entries below put them. A page's name thus
    // appears in its entry, here, and percent-encoded in the links to it; the "#" must be %23
    // there, or a browser would take the rest as a fragment.
    Json catalog = Json::array({chapter("概览", overview), chapter("必游景点", "pages/" + sights),
                                chapter("美食 #小吃", food), chapter("交通？常见问题", transport),
                                chapter("实用贴士", tips)});
    Json info = {{"id", bookId}, {"title", title}, {"ver", ver}, {"iPhoneHtmlCatalogFile", "data/catalog.json"}};
    package.entries = {
        {"info.json", info.dump(2)},
        {"data/catalog.json", catalog.dump(2)},
        {"data/" + overview,
         page(title, "概览", title + "攻略 " + ver + " 版：城市概况、最佳旅行时间与行前准备。", "images/cover%201.png",
              link("to-food", "%E7%BE%8E%E9%A3%9F%23%E5%B0%8F%E5%90%83.html", "去看：美食 #小吃") +
                  link("to-sights", "pages/%E6%99%AF%E7%82%B9.html", "去看：必游景点"))},
        {"data/pages/" + sights,
         page(title, "必游景点", "故宫、长城与胡同：开放时间、门票与游览路线。", "",
              link("poi", "ksvsrb://poi?poiid=5024", "景点：故宫") +
                  link("back", "../%E6%A6%82%E8%A7%88%20overview.html", "回到概览"))},
        {"data/" + food, page(title, "美食 #小吃", "街头小吃、老字号餐馆和夜市推荐。", "images/map%232.jpg",
                              link("tel", "ksvsrb://tel?c_code=86&a_code=010&num=65131892&ext=", "订座电话 010-65131892"))},
        {"data/" + transport,
         page(title, "交通？常见问题", "机场到市区怎么走？地铁、公交和出租车的票价与线路。", "",
              link("call", "tel:12306", "铁路客服 12306") + link("web", website, "官方网站"))},
        {"data/" + tips, page(title, "实用贴士", "天气、货币、电压与紧急电话：出发前最后检查一遍。", "", "")},
        {"data/images/cover 1.png", pngImage(8)},
        {"data/images/map#2.jpg", jpegImage()},
    };
    package.bytes = zipArchive(package.entries);
    return package;
}

std::string GuidePackages::firstEntryNotInstalled(const std::string& guideFolder,
                                                  const std::vector<ZipFileEntry>& entries) {
    // Files in the folder beyond the given entries go unnoticed.
    for (const auto& entry : entries)
        if (readFile(joinPath(joinPath(guideFolder, "pkg"), entry.name)) != entry.content) return entry.name;
    return {};
}

GuidePackages::GuidePackages() = default;

GuidePackages::~GuidePackages() {
    {
        // Untied first, so that applyFileUrls stops handing out URLs of a server about to stop.
        // When install() gave up early, service_ is still null and nothing is erased.
        std::lock_guard guard(ties().lock);
        ties().byService.erase(service_);
    }
    files_.stop();
    if (!folder_.empty()) logFailure(removeItem(folder_), "GuidePackages", "cannot remove " + folder_);
}

std::shared_ptr<GuidePackages> GuidePackages::install(LocalService& service, int filesPort) {
    // The pages name the service's home page: before it listens it has no address to name.
    if (service.port() == 0) return nullptr;
    auto packages = std::make_shared<GuidePackages>();
    // A requested port that cannot be had falls back to a free one; with 0 a second try would ask
    // for the same thing.
    if (!packages->files_.start(filesPort) && (filesPort == 0 || !packages->files_.start())) return nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvianta-guides-XXXXXX";
    // mkdtemp writes the real name over the X's in `pattern`. If it fails, folder_ stays empty and
    // the zips are served without being written to disk.
    if (mkdtemp(pattern.data())) packages->folder_ = pattern;
    // Filled privately and published whole at the end, so the service's threads see either no
    // packages or all of them.
    Served served;
    for (const auto& guide : sampleGuides()) {
        auto package = buildPackage(guide.id, guide.title, guide.ver, service.url(kWebHomePage));
        if (!packages->folder_.empty())
            logFailure(writeFileAtomically(joinPath(packages->folder_, package.fileName), package.bytes),
                       "GuidePackages", "cannot write " + package.fileName);
        packages->files_.put(package.fileName, package.bytes);
        // Has to come before the move below, which takes the package's name and bytes away.
        served[package.fileName] = {packages->files_.url(package.fileName), package.bytes.size()};
        packages->packages_.push_back(std::move(package));
    }
    installOnlinePages(service);
    packages->service_ = &service;
    std::lock_guard guard(ties().lock);
    ties().byService[&service] = std::move(served);
    return packages;
}

const GuidePackage* GuidePackages::package(const std::string& bookId) const {
    // The pointer leads into packages_, which does not change after install(), so it holds as long
    // as this object does.
    for (const auto& p : packages_)
        if (p.bookId == bookId) return &p;
    return nullptr;
}

std::string GuidePackages::url(const std::string& bookId) const {
    auto* p = package(bookId);
    return p ? files_.url(p->fileName) : std::string();
}

}  // namespace orv::test
