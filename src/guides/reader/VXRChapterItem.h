#pragma once
// The catalog of one guide book: a tree of chapters and pages read from the installed
// package ("info.json" names the catalog file) or from the online catalog of the guide's
// book item, plus the flat lists the reader uses (pages in reading order, catalog rows, root
// chapters, every node).
//
// Every address a package can name stays inside that guide's "pkg" folder: the catalog file,
// each page file (both resolved and checked after "." and ".." and links), and a page "url"
// is taken only when it is an http or https URL. A page whose address is refused keeps its
// place in the lists (so catalog rows and pages still line up) with an empty `file`; the
// reader shows it as a page that cannot load.
//
// A package takes no more than a real guide holds: "info.json" up to 256 KB and the catalog
// file up to 4 MB (larger ones are not read, with a line in the log), titles cut to 300 bytes,
// longer addresses refused, and at most 20000 nodes 16 levels deep (the rest left out, with a
// line in the log).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

#include "guides/Namespace.h"
#include "platform/foundation/Object.h"

namespace orv::guides {

class VXRChapterItem : public orv::Object {
    ORV_CLASS(VXRChapterItem, orv::Object)
public:
    using Text = std::optional<std::string>;

    // nil for a hidden page; a chapter keeps its text as read.
    Text title;
    // The page's address: a file path (installed), a URL text (online or "url"); "" for a
    // refused address; nil for a chapter.
    Text file;
    std::string imageUrl;
    // Children of a chapter; nil for a page.
    std::optional<std::vector<std::shared_ptr<VXRChapterItem>>> sections;
    std::weak_ptr<VXRChapterItem> parentItem;
    int32_t deep = 0;

    bool isHideSection() const { return !title.has_value(); }
    bool isChapter() const { return !file.has_value(); }
    std::string description() const;
};

class VXRChapterItemManager : public orv::Object {
    ORV_CLASS(VXRChapterItemManager, orv::Object)
public:
    using Items = std::vector<std::shared_ptr<VXRChapterItem>>;

    std::shared_ptr<VXRChapterItemManager> init() {
        return std::static_pointer_cast<VXRChapterItemManager>(shared_from_this());
    }

    // Fills the lists from the installed package (status 5 and a readable catalog), else
    // from the online catalog of the cached book item. A second call appends.
    void loadBookID(const std::string& bookId);
    // The parsed root array of the installed catalog and its base folder, or nothing.
    static std::optional<orv::Json> LocalJsonArrFromBookID(const std::string& bookId, std::string* outPath);
    // The package folder of a guide ("" for an id that names no folder of ours).
    static std::string packageFolder(const std::string& bookId);
    // "<web host>/mobile/catalog/<id>/".
    static std::string onlineBaseUrl(const std::string& bookId);
    // The root array of a "catalog_online" value: the array itself, or the object's
    // "iPhoneHtmlCatalogJson" array; nothing otherwise.
    static std::optional<orv::Json> onlineCatalog(const orv::Json* catalogOnline);

    void loadJsonArr(const orv::Json* roots, const std::string& pathOrUrl);
    std::shared_ptr<VXRChapterItem> addChapter(const orv::Json& node, const std::string& basePath,
                                               int32_t deep);

    const Items& catalog() const { return pCatalog_; }
    const Items& pages() const { return pPages_; }
    const Items& rootChapter() const { return pRootChapter_; }
    const Items& allNode() const { return pAllNode_; }
    bool isLocal() const { return isLocal_; }
    void setIsLocal(bool on) { isLocal_ = on; }
    // The folder every local page must stay in ("" for an online catalog).
    const std::string& packageRoot() const { return packageRoot_; }
    void setPackageRoot(std::string root) { packageRoot_ = std::move(root); }

private:
    std::string pageFile(const orv::Json& page, const std::string& base) const;
    // Whether another node fits the catalog's bounds (counted and logged once when not).
    bool roomForNode(int32_t deep);

    bool isLocal_ = false;
    std::string packageRoot_;
    mutable std::string confirmedBase_;  // a base folder found inside packageRoot_
    size_t leftOut_ = 0;                 // nodes past the bounds in the load under way
    Items pCatalog_, pPages_, pRootChapter_, pAllNode_;
};

// Whether a page URL may be shown in the reader: http or https only (letters of the scheme in
// any case), with a host.
bool VXRIsWebPageUrl(const std::string& url);

}  // namespace orv::guides
