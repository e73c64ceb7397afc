#pragma once
// Real guide packages for the local service: one zip per sample guide book (HTML pages with
// Chinese text, a PNG and a JPEG picture, the catalog, and "info.json" naming it), with entry
// names holding blanks, "#" and "?"; and the pages of the sample guide read online. They are
// built once the service listens, written into a temporary folder and served by a ranged file
// server (byte ranges, "ETag", "Last-Modified"); the sample content's book items then carry
// their package URL under "file" and its byte count under "size".
//
// Thread-safety: install() and the destructor any thread; applyFileUrls() runs on the
// service's threads; the rest is read-only after install().
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Json.h"
#include "support/service/RangeFiles.h"
#include "support/service/ZipArchive.h"

namespace orv::test {

class LocalService;

// The guide of the sample content that has no package and is read online: its item carries
// its catalog under "catalog_online", and its pages are served at this path + id + "/" + file.
inline constexpr const char* kOnlineGuideId = "201";
inline constexpr const char* kOnlineGuidePath = "/mobile/catalog/";

struct GuidePackage {
    std::string bookId;
    std::string title;
    std::string ver;
    std::string fileName;  // "<id>_<ver>.zip", the name it is served under
    std::string bytes;
    std::vector<ZipFileEntry> entries;
};

class GuidePackages {
public:
    // Builds and serves the packages of the sample guides and ties them to `service`, and
    // serves the online guide's pages on `service`, which must already listen (the packages'
    // pages name its home page). The packages are served on 127.0.0.1:filesPort, or a free
    // port when that is 0 or taken. Null when the service does not listen yet or the file
    // server cannot start.
    static std::shared_ptr<GuidePackages> install(LocalService& service, int filesPort = 0);
    // The package of one guide (its pages name the guide and its version). The "官方网站" link
    // of its transport page leads to `website` (install() gives the service's home page). A
    // web engine refuses some ports outright (9, "discard", among them) without asking the
    // page's delegate, so a link must name a port a browser would open.
    static GuidePackage buildPackage(const std::string& bookId, const std::string& title,
                                     const std::string& ver, const std::string& website = "http://127.0.0.1/");
    // For the content replies of `service`: every object of `items` (and of its "books"
    // lists) whose "file" names a package served for that service gets the package's URL and
    // size. Leaves everything as it is when no packages are tied to the service.
    //
    // Written here, not in GuidePackages.cpp, so that the content fixtures do not pull the
    // package builder and its file server (and their zlib) into every program that serves
    // the sample content.
    static void applyFileUrls(const LocalService& service, Json& items);
    // The first of a package's entries that the guide's folder (unpacked into its "pkg"
    // folder) does not hold byte for byte; "" when it holds them all.
    static std::string firstEntryNotInstalled(const std::string& guideFolder,
                                              const std::vector<ZipFileEntry>& entries);

    // Served package file name -> (URL, size), per service.
    using Served = std::map<std::string, std::pair<std::string, size_t>>;
    struct Ties {
        std::mutex lock;
        std::map<const LocalService*, Served> byService;
    };
    static Ties& ties() {
        static auto* t = new Ties();
        return *t;
    }

    ~GuidePackages();  // stops serving and unties the service
    GuidePackages(const GuidePackages&) = delete;
    GuidePackages& operator=(const GuidePackages&) = delete;

    RangeFiles& files() { return files_; }
    const std::vector<GuidePackage>& packages() const { return packages_; }
    // Null for a guide without a package.
    const GuidePackage* package(const std::string& bookId) const;
    // "" for a guide without a package.
    std::string url(const std::string& bookId) const;
    // The folder the zips were written to.
    const std::string& folder() const { return folder_; }

    GuidePackages();  // use install()

private:
    const LocalService* service_ = nullptr;
    RangeFiles files_;
    std::vector<GuidePackage> packages_;
    std::string folder_;
};

inline void GuidePackages::applyFileUrls(const LocalService& service, Json& items) {
    auto lastComponent = [](const std::string& url) {
        auto slash = url.rfind('/');
        return slash == std::string::npos ? url : url.substr(slash + 1);
    };
    std::lock_guard guard(ties().lock);
    auto tied = ties().byService.find(&service);
    if (tied == ties().byService.end()) return;
    const Served& served = tied->second;
    std::function<void(Json&)> rewrite = [&](Json& value) {
        if (value.is_array()) {
            for (auto& element : value) rewrite(element);
            return;
        }
        if (!value.is_object()) return;
        auto file = value.find("file");
        if (file != value.end() && file->is_string()) {
            auto hit = served.find(lastComponent(file->get<std::string>()));
            if (hit != served.end()) {
                *file = hit->second.first;
                value["size"] = std::to_string(hit->second.second);
            }
        }
        auto books = value.find("books");
        if (books != value.end()) rewrite(*books);
    };
    rewrite(items);
}

}  // namespace orv::test
