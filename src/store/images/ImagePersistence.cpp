/*
 * Keeps permanent copies of chosen pictures outside the image cache and feeds that choice from the
 * download queue. An address enters the list through addPersistenceImageUrl; its bytes are copied
 * at once from the image cache if it has them, or later when a download of it passes through
 * checkDownloadedImage. List and files are separate states: an address may be listed with no file
 * yet, and the list alone decides whether a later download is copied. mutex_ guards only the list,
 * and the methods that lock it must not be called with it held.
 */
#include "store/images/ImagePersistence.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/ImageCache.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/items/BookItem.h"

namespace orv::store {

namespace {
const char* const kPersistenceTag = "ImagePersistence";
}

// ---- CachedImagePersistenceManager ----------------------------------------------------------

CachedImagePersistenceManager& CachedImagePersistenceManager::sharedInstance() {
    // Allocated once and never deleted, so the manager and its queue stay usable while other
    // static objects are torn down at exit. The static local makes the first call build it exactly
    // once, even when threads race.
    static CachedImagePersistenceManager* shared = new CachedImagePersistenceManager();
    return *shared;
}

void CachedImagePersistenceManager::start() { sharedInstance(); }

// The order of steps matters: urlArrayFilePath_ must be set before the list is loaded from it. The
// folder is registered with the cache even when it could not be made, since each later write tries
// to make it again.
CachedImagePersistenceManager::CachedImagePersistenceManager()
    : ioQueue_(std::make_unique<orv::SerialQueue>("orvianta.image-persistence")) {
    const std::string library = orv::Sandbox::libraryDirectory();
    diskCachePath_ = library + "/managed_image_cache";
    // Without it the pictures are not kept; each write that fails says so again.
    orv::logFailure(orv::makeDirectories(diskCachePath_), kPersistenceTag, "cannot make " + diskCachePath_);
    urlArrayFilePath_ = orv::joinPath(library, kUrlListFileName);
    if (!loadUrlSetFromDisk()) persistencedImageUrls_.clear();
    orv::ImageCache::sharedImageCache().addReadOnlyCachePath(diskCachePath_);
}

// Answers a copy taken under the lock, so a caller can walk it while other threads add or remove
// addresses.
std::vector<std::string> CachedImagePersistenceManager::persistencedImageUrls() const {
    std::lock_guard lock(mutex_);
    return persistencedImageUrls_;
}

bool CachedImagePersistenceManager::loadUrlSetFromDisk() {
    std::lock_guard lock(mutex_);
    // A list already in memory wins over the file; without this check a second call would append
    // every address again. An empty list does not count as held, so then the file is read.
    if (!persistencedImageUrls_.empty()) return true;
    // A damaged list is set aside (logged); the next addition writes a sound one.
    orv::Json list;
    if (orv::readPropertyListStore(urlArrayFilePath_, /*wantArray=*/true, list) != orv::StoreFileState::Read)
        return false;
    // Entries that are not texts are skipped without failing the load: ["a", 5, "b"] gives two
    // addresses and still answers true.
    for (const auto& entry : list)
        if (entry.is_string()) persistencedImageUrls_.push_back(entry.get<std::string>());
    return true;
}

bool CachedImagePersistenceManager::saveUrlSetToDisk() {
    orv::Json list = orv::Json::array();
    {
        // The lock covers only the copying of the list. The file is written after it is released,
        // so a slow disk does not hold up isKept() on other threads.
        std::lock_guard lock(mutex_);
        for (const auto& url : persistencedImageUrls_) list.push_back(url);
    }
    if (auto error = orv::PropertyList::writeJsonFile(urlArrayFilePath_, list)) {
        orv::storeWriteFailed(urlArrayFilePath_, error);
        return false;
    }
    orv::storeWritten(urlArrayFilePath_);
    return true;
}

std::string CachedImagePersistenceManager::imageCachePathForImageUrl(const std::string& url) const {
    auto& cache = orv::ImageCache::sharedImageCache();
    return cache.defaultCachePathForKey(orv::ImageCache::cacheKeyForURL(url));
}

std::string CachedImagePersistenceManager::imageCacheFileNameForUrl(const std::string& url) const {
    return orv::ImageCache::cachedFileNameForKey(orv::ImageCache::cacheKeyForURL(url));
}

// Same file name as in the cache's own folder, because both paths derive it from the same cache
// key; only the folder differs.
std::string CachedImagePersistenceManager::managedImageCachePathForImageUrl(
    const std::string& url) const {
    return orv::joinPath(diskCachePath_, imageCacheFileNameForUrl(url));
}

// Compares the whole text, so two spellings of one address are two different entries. The lock is
// not recursive: callers must have released it.
bool CachedImagePersistenceManager::isKept(const std::string& url) const {
    std::lock_guard lock(mutex_);
    return std::find(persistencedImageUrls_.begin(), persistencedImageUrls_.end(), url) !=
           persistencedImageUrls_.end();
}

bool CachedImagePersistenceManager::addPersistenceImageUrlString(
    const std::optional<std::string>& text) {
    if (!text) return false;
    return addPersistenceImageUrl(*text);
}

bool CachedImagePersistenceManager::addPersistenceImageUrl(const std::string& url) {
    if (url.empty()) return false;
    // True here speaks of the list, not of a file: for an address already listed no copy is
    // attempted, and a missing one waits for the next download.
    if (isKept(url)) return true;
    {
        std::lock_guard lock(mutex_);
        persistencedImageUrls_.push_back(url);
    }
    // A failed write is said by the store's log; the list is written whole at the next change.
    (void)saveUrlSetToDisk();
    const std::string cached = imageCachePathForImageUrl(url);
    std::optional<std::string> bytes;
    // The cache's file comes first, and memory is asked only when there is none. A file that
    // exists but cannot be read ends in false, yet the address stays listed, so a later download
    // can still supply the copy.
    if (orv::fileExists(cached)) {
        bytes = orv::readFile(cached);
        if (!bytes) return false;
    } else if (auto image = orv::ImageCache::sharedImageCache().imageFromMemoryCache(orv::ImageCache::cacheKeyForURL(url))) {
        bytes = image->data();  // fetched a moment ago: the cache's queue has not written it yet
    } else {
        return true;
    }
    const std::string kept = managedImageCachePathForImageUrl(url);
    // The folder is made before each write because it may have vanished since the start. If that
    // fails, the write is skipped and the folder's error is the one reported.
    orv::ErrorPtr error = orv::makeDirectories(diskCachePath_);
    if (!error) error = orv::writeFileAtomically(kept, *bytes);
    // Said once for the folder while its writes keep failing, and again after one succeeded.
    if (error) {
        orv::storeWriteFailed(diskCachePath_, error);
        return false;
    }
    orv::storeWritten(diskCachePath_);
    return true;
}

bool CachedImagePersistenceManager::removePersistenceImageUrlString(
    const std::optional<std::string>& text) {
    if (!text) return false;
    return removePersistenceImageUrl(*text);
}

// The lock ends before the save, which takes it again. The managed file is looked for even when
// the address was not listed, so a leftover copy goes too; with no file the answer is false
// although the address was forgotten.
bool CachedImagePersistenceManager::removePersistenceImageUrl(const std::string& url) {
    bool wasKept;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(persistencedImageUrls_.begin(), persistencedImageUrls_.end(), url);
        wasKept = it != persistencedImageUrls_.end();
        if (wasKept) persistencedImageUrls_.erase(it);
    }
    // Saved at once: a removal kept only in memory would come back at the next start.
    if (wasKept) (void)saveUrlSetToDisk();  // a failure is said by the store's log
    const std::string path = managedImageCachePathForImageUrl(url);
    if (!orv::fileExists(path)) return false;
    return !orv::removeItem(path);
}

// The paths are worked out before queueing, and the job holds its own copies of them plus a share
// of the image. It therefore needs nothing from the manager's state, and the image stays alive
// until it is written.
void CachedImagePersistenceManager::checkDownloadedImage(
    const std::shared_ptr<const orv::Image>& image, const std::string& url) {
    if (!image || !isKept(url)) return;
    const std::string folder = diskCachePath_;
    const std::string target = managedImageCachePathForImageUrl(url);
    // Images stay encoded: the downloaded bytes are the kept copy.
    ioQueue_->async([image, folder, target] {
        // An image without bytes writes nothing, so an earlier good copy is not replaced by an
        // empty file.
        if (image->data().empty()) return;
        orv::ErrorPtr error = orv::makeDirectories(folder);
        if (!error) error = orv::writeFileAtomically(target, image->data());
        if (error) orv::storeWriteFailed(folder, error);
        else orv::storeWritten(folder);
    });
}

void CachedImagePersistenceManager::waitForPendingWrites() {
    // An empty job on a serial queue runs only after those queued before it, so its return means
    // they are finished. Copies queued later are not waited for.
    ioQueue_->sync([] {});
}

// ---- VXRImagePersistenceManager -------------------------------------------------------------

const std::shared_ptr<VXRImagePersistenceManager>& VXRImagePersistenceManager::sharedInstance() {
    return orv::sharedSingleton<VXRImagePersistenceManager>([] {
        auto manager = std::make_shared<VXRImagePersistenceManager>();
        // Called after make_shared and not from a constructor, because weak_from_this() is empty
        // until a shared_ptr owns the object.
        manager->initialize();
        return manager;
    });
}

void VXRImagePersistenceManager::start() {
    sharedInstance();
    CachedImagePersistenceManager::start();
}

void VXRImagePersistenceManager::initialize() {
    std::weak_ptr<VXRImagePersistenceManager> weak = weak_from_this();
    // The callback holds only a weak pointer, so the registration does not keep the manager alive;
    // once it is gone, a notification does nothing.
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(weak.lock()), "kNotify_BookDidAddToDownloadQueue",
        [weak](const orv::Notification& notification) {
            if (auto self = weak.lock()) self->handleAddBookNotification(notification);
        });
    orv::WebImageManager::setWebImageCompletedFilter(
        [](const std::shared_ptr<const orv::Image>& image, const std::string& url,
           const orv::ErrorPtr&, orv::ImageCacheType cacheType, bool) {
            // Only pictures that came from no cache are passed on; a hit in memory or on disk
            // would merely rewrite the same bytes. A failed download may bring a null image, which
            // checkDownloadedImage ignores.
            if (cacheType == orv::ImageCacheType::None)
                CachedImagePersistenceManager::sharedInstance().checkDownloadedImage(image, url);
        });
}

void VXRImagePersistenceManager::handleAddBookNotification(const orv::Notification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Json& info = notification.userInfo();
    std::string bookId;
    if (auto it = info.find("kNotifiyInfo_Str_Bookid"); it != info.end() && it->is_string())
        bookId = it->get<std::string>();
    // Every missing piece ends quietly: without a model or a book, cover stays unset, and
    // addPersistenceImageUrlString answers false for it. A book with no cover text is turned away
    // by the empty check behind it.
    auto model = DownloadBookModelInterface::defaultModel();
    auto book = model ? model->getBookItem(bookId) : nullptr;
    std::optional<std::string> cover;
    if (book) cover = book->stringForKey("cover");
    // A cover that cannot be kept is said by the store's log; the guide downloads all the same.
    (void)CachedImagePersistenceManager::sharedInstance().addPersistenceImageUrlString(cover);
}

}  // namespace orv::store
