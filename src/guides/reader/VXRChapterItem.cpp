#include "guides/reader/VXRChapterItem.h"

#include "platform/foundation/JsonValue.h"

#include "guides/book/DownloadBookModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/BookItem.h"

namespace orv::guides {

namespace {

constexpr int32_t kInstalled = 5;
constexpr const char* kCatalogTag = "Catalog";

// A package is outside input, small on the wire and unbounded once unpacked: the reader takes
// no more of it than a real guide holds, so that a hostile one costs a bounded moment.
constexpr uint64_t kMaxPackageInfoBytes = 256 * 1024;
constexpr uint64_t kMaxCatalogFileBytes = 4 * 1024 * 1024;
constexpr size_t kMaxCatalogTitleBytes = 300;     // about a hundred Chinese characters
constexpr size_t kMaxCatalogAddressBytes = 2048;  // a file name, a URL or an icon
constexpr size_t kMaxCatalogNodes = 20000;
constexpr int32_t kMaxCatalogDepth = 16;

// The lenient reading of a catalog text: a missing key, null or a value that is neither a
// text nor a number reads as "". Nothing for a text longer than `limit` bytes.
std::optional<std::string> boundedTextOf(const orv::Json& node, const char* key, size_t limit) {
    if (!node.is_object()) return std::string();
    auto it = node.find(key);
    if (it == node.end() || !(it->is_string() || it->is_number())) return std::string();
    if (it->is_string() && it->get_ref<const std::string&>().size() > limit) return std::nullopt;
    return orv::stringReading(*it).value_or("");
}

// An address (a file, a URL, an icon): one past its bound is refused (""), as a cut one would
// name something else.
std::string textOf(const orv::Json& node, const char* key) {
    return boundedTextOf(node, key, kMaxCatalogAddressBytes).value_or("");
}

// A title: one past its bound is cut, at a character's start.
std::string titleOf(const orv::Json& node, const char* key) {
    if (auto text = boundedTextOf(node, key, kMaxCatalogTitleBytes)) return *text;
    const auto& text = node.find(key)->get_ref<const std::string&>();
    size_t end = kMaxCatalogTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A package file read whole when it is no larger than `limit`; a larger one is refused with a
// line in the log.
std::optional<std::string> readPackageFile(const std::string& path, uint64_t limit) {
    if (orv::fileSize(path).value_or(0) > limit) {
        orv::logWarning(kCatalogTag, path + " is larger than " + std::to_string(limit) + " bytes; not read");
        return std::nullopt;
    }
    return orv::readFile(path, nullptr, limit);
}

bool hasChildren(const orv::Json& node) {
    if (!node.is_object()) return false;
    auto it = node.find("pages");
    return it != node.end() && it->is_array() && !it->empty();
}

// A path joined and then checked against the package folder: a catalog may name files in
// subfolders, never anything beside or above the package ("../", absolute paths, links out).
std::optional<std::string> confinedPath(const std::string& root, const std::string& folder,
                                        const std::string& relative) {
    if (relative.find('\0') != std::string::npos || (!relative.empty() && relative.front() == '/'))
        return std::nullopt;
    std::string joined = relative.empty() ? folder : orv::joinPath(folder, relative);
    if (!orv::isInside(root, joined)) return std::nullopt;
    return joined;
}

}  // namespace

bool VXRIsWebPageUrl(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    const std::string scheme = orv::asciiLowercase(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    std::string rest = url.substr(colon + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

std::string VXRChapterItem::description() const {
    ORV_DCHECK_MAIN_THREAD();
    std::string last;
    if (sections && !sections->empty() && sections->back()) last = sections->back()->description();
    return "title:" + title.value_or("(null)") + ",file:" + file.value_or("(null)") +
           ",pagecount:" + std::to_string(sections ? sections->size() : 0) + " " + last;
}

std::string VXRChapterItemManager::packageFolder(const std::string& bookId) {
    auto folder = DownloadBookModel::defaultModel()->bookDownloadPath(bookId);
    return folder ? orv::joinPath(*folder, "pkg") : std::string();
}

std::string VXRChapterItemManager::onlineBaseUrl(const std::string& bookId) {
    std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMainHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/mobile/catalog/" + bookId + "/";
}

std::optional<orv::Json> VXRChapterItemManager::LocalJsonArrFromBookID(const std::string& bookId,
                                                                       std::string* outPath) {
    std::string root = packageFolder(bookId);
    if (root.empty()) return std::nullopt;
    std::string infoPath = orv::joinPath(root, "info.json");
    if (!orv::fileExists(infoPath)) return std::nullopt;
    auto info = orv::parseJsonContainer(readPackageFile(infoPath, kMaxPackageInfoBytes).value_or(""));
    if (!info) return std::nullopt;
    auto catalogPath = confinedPath(root, root, textOf(*info, "iPhoneHtmlCatalogFile"));
    if (!catalogPath) return std::nullopt;
    auto catalog = orv::parseJsonContainer(readPackageFile(*catalogPath, kMaxCatalogFileBytes).value_or(""));
    if (!catalog) return std::nullopt;
    if (outPath) *outPath = orv::parentDirectory(*catalogPath);
    return *catalog;
}

std::optional<orv::Json> VXRChapterItemManager::onlineCatalog(const orv::Json* catalogOnline) {
    if (!catalogOnline) return std::nullopt;
    if (catalogOnline->is_array()) return *catalogOnline;
    if (catalogOnline->is_object()) {
        auto it = catalogOnline->find("iPhoneHtmlCatalogJson");
        if (it != catalogOnline->end() && it->is_array()) return *it;
    }
    return std::nullopt;
}

void VXRChapterItemManager::loadBookID(const std::string& bookId) {
    ORV_DCHECK_MAIN_THREAD();
    int32_t status = DownloadBookModel::defaultModel()->bookStatus(bookId);
    std::string base;
    auto local = LocalJsonArrFromBookID(bookId, &base);
    // Set before any node is built: the page addresses depend on it.
    isLocal_ = status == kInstalled && local.has_value();
    if (isLocal_) {
        packageRoot_ = packageFolder(bookId);
        loadJsonArr(&*local, base);
        return;
    }
    packageRoot_.clear();
    auto item = orv::store::CacheCenter::getBookItem(bookId);
    auto online = item ? item->catalog_online() : nullptr;
    auto roots = onlineCatalog(online ? online->jsonObj() : nullptr);
    loadJsonArr(roots ? &*roots : nullptr, onlineBaseUrl(bookId));
}

void VXRChapterItemManager::loadJsonArr(const orv::Json* roots, const std::string& pathOrUrl) {
    ORV_DCHECK_MAIN_THREAD();
    if (!roots || !roots->is_array()) return;
    leftOut_ = 0;
    for (const auto& entry : *roots) {
        if (entry.is_null()) continue;
        if (auto chapter = addChapter(entry, pathOrUrl, 0)) pRootChapter_.push_back(chapter);
    }
    if (leftOut_)
        orv::logWarning(kCatalogTag, "a catalog past " + std::to_string(kMaxCatalogNodes) + " entries or " +
                                         std::to_string(kMaxCatalogDepth) + " levels: " +
                                         std::to_string(leftOut_) + " left out");
}

bool VXRChapterItemManager::roomForNode(int32_t deep) {
    if (pAllNode_.size() < kMaxCatalogNodes && deep <= kMaxCatalogDepth) return true;
    ++leftOut_;
    return false;
}

std::string VXRChapterItemManager::pageFile(const orv::Json& page, const std::string& base) const {
    std::string url = textOf(page, "url");
    if (!url.empty()) return VXRIsWebPageUrl(url) ? url : std::string();
    auto bounded = boundedTextOf(page, "file", kMaxCatalogAddressBytes);
    if (!bounded) return {};  // refused, rather than read as no name (the folder itself)
    const std::string& file = *bounded;
    if (!isLocal_) return base + file;
    const std::string& root = packageRoot_.empty() ? base : packageRoot_;
    // A name without a ".." part below a folder found inside stays inside by its letters (links
    // are resolved again when the page loads), so only the base folder pays for resolving.
    if (confirmedBase_ != base && orv::isInside(root, base)) confirmedBase_ = base;
    bool climbs = ("/" + file + "/").find("/../") != std::string::npos;
    if (confirmedBase_ == base && !climbs && !file.empty() && file.front() != '/' &&
        file.find('\0') == std::string::npos)
        return orv::joinPath(base, file);
    return confinedPath(root, base, file).value_or("");
}

std::shared_ptr<VXRChapterItem> VXRChapterItemManager::addChapter(const orv::Json& node,
                                                                  const std::string& basePath,
                                                                  int32_t deep) {
    ORV_DCHECK_MAIN_THREAD();
    if (!roomForNode(deep)) return nullptr;
    auto chapter = std::make_shared<VXRChapterItem>();
    pCatalog_.push_back(chapter);
    pAllNode_.push_back(chapter);
    chapter->title = titleOf(node, "title");
    chapter->deep = deep;
    chapter->imageUrl = textOf(node, "icon");

    std::vector<std::shared_ptr<VXRChapterItem>> children;
    auto pages = node.is_object() ? node.find("pages") : node.end();
    if (node.is_object() && pages != node.end() && pages->is_array()) {
        for (const auto& child : *pages) {
            if (child.is_null()) continue;
            if (hasChildren(child)) {
                if (auto sub = addChapter(child, basePath, deep + 1)) children.push_back(sub);
                continue;
            }
            if (!roomForNode(deep + 1)) continue;
            auto page = std::make_shared<VXRChapterItem>();
            page->imageUrl = textOf(child, "icon");
            page->deep = deep + 1;
            std::string title = titleOf(child, "title");
            if (!title.empty() && title != " ") page->title = title;
            page->file = pageFile(child, basePath);
            children.push_back(page);
            if (page->title) pCatalog_.push_back(page);
            pPages_.push_back(page);
            pAllNode_.push_back(page);
        }
    }
    if (children.empty()) return nullptr;
    for (auto& child : children) child->parentItem = chapter;
    chapter->sections = std::move(children);
    return chapter;
}

}  // namespace orv::guides
