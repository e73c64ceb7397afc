#pragma once
// Kept images: covers of guides queued for download stay readable offline. The image cache
// may drop any file; CachedImagePersistenceManager keeps permanent copies of chosen addresses
// in Library/managed_image_cache (named as the image cache names its own files) and registers
// that folder with the cache as a read-only folder. The chosen addresses are kept in
// Library/managed_image_ulrs.plist (a list of texts), rewritten whole at every change.
// VXRImagePersistenceManager chooses them: the cover of every guide queued for download, and
// every image freshly downloaded for a kept address.
//
// Thread-safety: VXRImagePersistenceManager main thread only. CachedImagePersistenceManager any
// thread: its list of addresses is under its lock, and copies of downloaded images are written
// on its own serial queue, one at a time in the order of the downloads.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/RunLoop.h"

namespace orv {
class Image;
class Notification;
}  // namespace orv

namespace orv::store {

class CachedImagePersistenceManager {
public:
    static CachedImagePersistenceManager& sharedInstance();
    static void start();
    CachedImagePersistenceManager();
    // The list of kept pictures' URLs, in the library folder.
    static constexpr const char* kUrlListFileName = "managed_image_ulrs.plist";

    const std::string& persistencImgDir() const { return diskCachePath_; }
    const std::string& imgUrlSetFilePath() const { return urlArrayFilePath_; }
    std::vector<std::string> persistencedImageUrls() const;

    // Reads the list file unless a list is already held; whether a list is held afterwards.
    bool loadUrlSetFromDisk();
    [[nodiscard]] bool saveUrlSetToDisk();

    std::string imageCachePathForImageUrl(const std::string& url) const;
    std::string imageCacheFileNameForUrl(const std::string& url) const;
    std::string managedImageCachePathForImageUrl(const std::string& url) const;

    // False for no address or an empty one; true when already kept. Otherwise keeps it,
    // saves the list, and copies the image cache's file when it has one (answering whether
    // the copy worked); without a file, true (the copy is made at the next download).
    [[nodiscard]] bool addPersistenceImageUrlString(const std::optional<std::string>& text);
    [[nodiscard]] bool addPersistenceImageUrl(const std::string& url);
    // Forgets the address, saves the list (so it stays forgotten after a restart) and deletes
    // the managed file; answers whether the file was deleted.
    [[nodiscard]] bool removePersistenceImageUrlString(const std::optional<std::string>& text);
    [[nodiscard]] bool removePersistenceImageUrl(const std::string& url);
    // For a kept address: writes the image's bytes to the managed folder on the serial queue
    // (replacing an older copy). Other addresses: nothing.
    void checkDownloadedImage(const std::shared_ptr<const orv::Image>& image,
                              const std::string& url);
    // Waits until the queued copies are written (launch shutdown, tests).
    void waitForPendingWrites();

private:
    bool isKept(const std::string& url) const;

    std::unique_ptr<orv::SerialQueue> ioQueue_;
    mutable std::mutex mutex_;
    std::vector<std::string> persistencedImageUrls_;
    std::string diskCachePath_;
    std::string urlArrayFilePath_;
};

class VXRImagePersistenceManager : public std::enable_shared_from_this<VXRImagePersistenceManager> {
public:
    static const std::shared_ptr<VXRImagePersistenceManager>& sharedInstance();
    // Makes the shared instance (which observes the download queue and installs the image
    // views' completed filter), then the kept-image manager. Once at launch.
    static void start();

    // The cover of the book the notification names ("kNotifiyInfo_Str_Bookid"), as the guide
    // download list holds it, becomes a kept address.
    void handleAddBookNotification(const orv::Notification& notification);

private:
    void initialize();
};

}  // namespace orv::store
