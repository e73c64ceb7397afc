#pragma once
// The web-image kit: images held as their encoded bytes, a memory and disk cache under the
// sandbox with extra read-only folders, and web-image loads (memory, then disk, then the
// network through the HTTP client) with the one completed-load filter that image views share.
//
// Images are never decoded: an Image is the file's bytes with the pixel size read from its
// header (PNG or JPEG). Bytes of any other kind are not an image.
//
// Pictures come from outside, so everything here is bounded: a picture of more than
// kMaxImageBytes bytes or kMaxImagePixels pixels is refused with one line in the log (a
// download stops as soon as it passes the bytes), the memory cache keeps at most
// kMaxMemoryCacheBytes of pictures (the least recently used go first) and the cache's folder
// at most kMaxDiskCacheBytes (the oldest files go first).
//
// Thread-safety: Image any thread (immutable). ImageCache any thread (one lock per cache).
// WebImageManager main thread only (it drives the HTTP client and calls back there).
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace orv {

class HttpOperation;
class SerialQueue;

inline constexpr uint64_t kMaxImageBytes = 8 * 1024 * 1024;
inline constexpr double kMaxImagePixels = 4096.0 * 4096.0;
inline constexpr double kMaxImageSide = 16384;
inline constexpr uint64_t kMaxMemoryCacheBytes = 32 * 1024 * 1024;
inline constexpr uint64_t kMaxDiskCacheBytes = 100 * 1024 * 1024;

class Image {
public:
    enum class Format { Png, Jpeg };
    // Null unless the bytes start with a PNG or JPEG header that gives a size, within the
    // bounds above (a picture past them is logged).
    static std::shared_ptr<const Image> imageWithData(std::string data);
    static std::shared_ptr<const Image> imageWithContentsOfFile(const std::string& path);

    const std::string& data() const { return data_; }
    Size size() const { return size_; }
    Format format() const { return format_; }

    // The pixel size of PNG or JPEG bytes, from their header alone.
    static std::optional<Size> sizeOfImageData(std::string_view data, Format* format = nullptr);

private:
    Image(std::string data, Size size, Format format)
        : data_(std::move(data)), size_(size), format_(format) {}
    std::string data_;
    Size size_;
    Format format_;
};

// Where a loaded image came from. None: downloaded from the network.
enum class ImageCacheType { None = 0, Disk = 1, Memory = 2 };

class ImageCache {
public:
    // The shared cache, whose disk folder is defaultDiskCachePath().
    static ImageCache& sharedImageCache();
    // "ImageCache" under Library/Caches of the home folder; made by the first image stored.
    static std::string defaultDiskCachePath();
    // A cache over a disk folder of its own (made by the first image stored), within the
    // given bounds (smaller ones for tests).
    explicit ImageCache(std::string diskCachePath, uint64_t maxMemoryBytes = kMaxMemoryCacheBytes,
                        uint64_t maxDiskBytes = kMaxDiskCacheBytes);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    const std::string& diskCachePath() const { return diskCachePath_; }

    // Folders searched, after the cache's own, when reading from disk; never written.
    void addReadOnlyCachePath(const std::string& path);

    // The cache key of an address: its absolute text.
    static std::string cacheKeyForURL(std::string_view url);
    // The file name of a key: the lower-case MD5 hex of the key's bytes.
    static std::string cachedFileNameForKey(std::string_view key);
    // Whether a file name has that shape (32 lower-case hexadecimal digits).
    static bool isCachedFileName(std::string_view name);
    // The cache's own file for a key.
    std::string defaultCachePathForKey(std::string_view key) const;

    // Keeps the image in memory and, when asked, writes its bytes to the cache's folder: on a
    // queue of the cache's own, in order, whole or not at all (a rename), without a sync: a
    // picture is a cache entry, fetched again should a crash of the system take it. Memory
    // answers for it until it is on the disk.
    void storeImage(const std::shared_ptr<const Image>& image, const std::string& key,
                    bool toDisk = true);
    // Waits until the writes stored so far are on the disk (or failed); the waiting thread may
    // run them itself. Not from the queue. For tests.
    void waitForDiskWrites();
    std::shared_ptr<const Image> imageFromMemoryCache(const std::string& key) const;
    // From the cache's folder, else from the read-only folders in the order they were added;
    // an image found is kept in memory too.
    std::shared_ptr<const Image> imageFromDiskCache(const std::string& key);
    // Whether the cache's own folder holds a file for the key (read-only folders not counted).
    bool diskImageExistsWithKey(const std::string& key) const;

    void removeImageForKey(const std::string& key, bool fromDisk = true);
    void clearMemory();
    // Empties the cache's own folder (read-only folders are left alone), now and again after
    // the writes queued before; the error of emptying it now (a disk that takes no writes),
    // null once it is empty.
    [[nodiscard]] ErrorPtr clearDisk();

private:
    // Caller holds the mutex.
    void rememberLocked(const std::string& key, const std::shared_ptr<const Image>& image);
    void forgetLocked(const std::string& key);

    std::string diskCachePath_;
    uint64_t maxMemoryBytes_;
    uint64_t maxDiskBytes_;
    mutable std::mutex mutex_;
    std::vector<std::string> readOnlyPaths_;
    struct Held {
        std::shared_ptr<const Image> image;
        std::list<std::string>::iterator recent;
    };
    std::unordered_map<std::string, Held> memory_;
    mutable std::list<std::string> recent_;  // keys, most recently used first
    uint64_t memoryBytes_ = 0;
    std::optional<uint64_t> diskBytes_;  // what the folder holds, once counted
    std::unique_ptr<SerialQueue> diskQueue_;  // the folder's writes, in order (last member)
};

// Called after every web-image load: (image or null, address, error or null, cache type,
// finished).
using WebImageCompletion = std::function<void(const std::shared_ptr<const Image>& image,
                                              const std::string& url, const ErrorPtr& error,
                                              ImageCacheType cacheType, bool finished)>;

// Errors of loads: domain "WebImageErrorDomain"; 1 a reply that is not an image, 2 an HTTP
// status other than 200 (userInfo "status"), 3 an empty address, 4 an address that failed
// before (asked without WebImageRetryFailed). Transfer failures keep the HTTP client's error.
inline constexpr const char* kWebImageErrorDomain = "WebImageErrorDomain";

// Options of a load (a bit set).
using WebImageOptions = uint32_t;
// Try again an address whose download failed before, instead of failing it at once.
inline constexpr WebImageOptions WebImageRetryFailed = 1u << 0;
// Leave the completed filter out (the loads of buttons).
inline constexpr WebImageOptions WebImageSkipCompletedFilter = 1u << 1;

// One load in flight. Cancelling it stops its transfer; neither the filter nor the completion
// hears of it afterwards. The transfer holds the load until it has reported (so a caller may
// drop the load), never the other way round: a report that never comes (the process ends
// with the transfer under way) leaves nothing held.
class WebImageOperation {
public:
    // Main thread.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Loads that used the network: the transfer (null for cache hits and once it ended).
    std::shared_ptr<HttpOperation> transfer() const { return transfer_.lock(); }

private:
    friend class WebImageManager;
    bool cancelled_ = false;
    std::weak_ptr<HttpOperation> transfer_;
};

class WebImageManager {
public:
    static WebImageManager& sharedManager();
    // A manager over another cache (tests).
    explicit WebImageManager(ImageCache& cache);

    ImageCache& imageCache() const { return cache_; }

    // Loads the image of an address: from memory, then disk, then the network (a downloaded
    // image that passes the check below is stored in the cache, memory and disk). The
    // completed filter runs first (unless the options leave it out), then `completion`, both
    // on the main thread; cache hits call back before this returns. An address whose download
    // failed fails at once unless the options say WebImageRetryFailed.
    std::shared_ptr<WebImageOperation> downloadWithURL(const std::string& url, WebImageOptions options,
                                                       WebImageCompletion completion);
    // downloadWithURL with WebImageRetryFailed; answers the transfer when the network is used.
    std::shared_ptr<HttpOperation> loadImage(const std::string& url, WebImageCompletion completion);

    // A check that downloaded bytes are a picture that can be shown (the UI layer reads them
    // through), run on a worker, one picture at a time, before the image is stored; without
    // one, a readable header is enough. Set once at start; any thread.
    using ImageDataCheck = std::function<bool(const std::string& bytes)>;
    static void setImageDataCheck(ImageDataCheck check);

    // The one completed-load filter that serves every image view (UIImageView's
    // setWebImageCompletedFilter:); an empty function removes it. Main thread only.
    static void setWebImageCompletedFilter(WebImageCompletion filter);
    static const WebImageCompletion& webImageCompletedFilter();

private:
    void finish(const WebImageCompletion& completion, const std::shared_ptr<const Image>& image,
                const std::string& url, const ErrorPtr& error, ImageCacheType type, WebImageOptions options);
    void downloaded(const std::shared_ptr<WebImageOperation>& operation, const std::string& url,
                    WebImageOptions options, const WebImageCompletion& completion, std::shared_ptr<const Image> image,
                    const ErrorPtr& error);
    ImageCache& cache_;
    // Addresses whose download failed (main thread).
    std::unordered_map<std::string, bool> failedURLs_;
};

}  // namespace orv
