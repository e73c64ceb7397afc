/*
 * Recognises PNG and JPEG pictures by their headers, keeps them in memory and on disk, and
 * downloads those held in neither place. A picture only becomes an Image after passing the limits
 * on bytes, side and pixels, whether it came from a file or the network. The cache answers from
 * memory under one mutex and leaves its disk writes to a serial queue, so removals have to reckon
 * with writes still waiting there. The download manager asks memory, then disk, then its list of
 * failed URLs, and only then the network; each outcome that was not cancelled reaches the caller
 * through finish().
 */
#include "platform/kits/ImageCache.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Digest.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/net/HttpClient.h"

namespace orv {

// ---- Image ----------------------------------------------------------------------------------

namespace {

// The caller makes sure that at + bytes lies within d. The cast to unsigned char keeps a byte of
// 0x80 or more from being sign-extended over the higher bits; the bytes 01 02 give 258.
uint32_t bigEndian(std::string_view d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
}

std::optional<Size> pngSize(std::string_view d) {
    static const char sig[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes are the least that holds both sizes: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then width at 16 and height at 20.
    if (d.size() < 24 || d.substr(0, 8) != std::string_view(sig, 8)) return std::nullopt;
    if (d.substr(12, 4) != "IHDR") return std::nullopt;
    return Size{static_cast<double>(bigEndian(d, 16, 4)), static_cast<double>(bigEndian(d, 20, 4))};
}

// Walks the segments from the start marker to the first frame header, which holds the size. Data
// that ends or breaks off the marker pattern before that gives nothing.
std::optional<Size> jpegSize(std::string_view d) {
    if (d.size() < 4 || static_cast<unsigned char>(d[0]) != 0xFF ||
        static_cast<unsigned char>(d[1]) != 0xD8)
        return std::nullopt;
    size_t i = 2;
    while (i + 4 <= d.size()) {
        if (static_cast<unsigned char>(d[i]) != 0xFF) return std::nullopt;
        unsigned char marker = static_cast<unsigned char>(d[i + 1]);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length field, so reading one would take the following
        // bytes for a length.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before data
        uint32_t length = bigEndian(d, i + 2, 2);
        // The length counts its own two bytes, so less than 2 is malformed.
        if (length < 2) return std::nullopt;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions), whose contents would be misread as a size.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                     marker != 0xCC;
        if (frame) {
            // After the marker (2 bytes), length (2) and sample precision (1) come height at i + 5
            // and width at i + 7, so the header must reach i + 9. Height comes first, the reverse
            // of Size.
            if (i + 9 > d.size()) return std::nullopt;
            return Size{static_cast<double>(bigEndian(d, i + 7, 2)),
                        static_cast<double>(bigEndian(d, i + 5, 2))};
        }
        // The length leaves out the two marker bytes. A segment at 2 with length 16 puts the next
        // marker at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

// Looks only at the header, so a size says nothing about whether the pixel data behind it is
// whole. format may be null, and is left as it was when neither kind is recognised.
std::optional<Size> Image::sizeOfImageData(std::string_view data, Format* format) {
    if (auto s = pngSize(data)) {
        if (format) *format = Format::Png;
        return s;
    }
    if (auto s = jpegSize(data)) {
        if (format) *format = Format::Jpeg;
        return s;
    }
    return std::nullopt;
}

namespace {

constexpr const char* kImageCacheTag = "ImageCache";

void logRefusedPicture(const std::string& what) { logWarning(kImageCacheTag, "picture refused: " + what); }

std::string tooManyBytes(uint64_t bytes) {
    return std::to_string(bytes) + " bytes, more than " + std::to_string(kMaxImageBytes);
}

}  // namespace

// Null for data that is neither PNG nor JPEG, without a log line, and for a picture past a limit,
// with one. No pixels are decoded here.
std::shared_ptr<const Image> Image::imageWithData(std::string data) {
    Format format = Format::Png;
    auto size = sizeOfImageData(data, &format);
    if (!size) return nullptr;
    if (data.size() > kMaxImageBytes) {
        logRefusedPicture(tooManyBytes(data.size()));
        return nullptr;
    }
    // The sides are doubles, so the product of two 32-bit PNG sides cannot wrap round to a small
    // number and slip under the limit. The side limits also stop a picture that is very long but
    // thin.
    if (size->width * size->height > kMaxImagePixels || size->width > kMaxImageSide ||
        size->height > kMaxImageSide) {
        logRefusedPicture(std::to_string(int64_t(size->width)) + "x" + std::to_string(int64_t(size->height)) +
                          " pixels, more than " + std::to_string(int64_t(kMaxImagePixels)));
        return nullptr;
    }
    return std::shared_ptr<const Image>(new Image(std::move(data), *size, format));
}

std::shared_ptr<const Image> Image::imageWithContentsOfFile(const std::string& path) {
    // Not read at all past the bound: a padded file would cost its whole size first.
    if (auto bytes = fileSize(path); bytes && *bytes > kMaxImageBytes) {
        logRefusedPicture(path + ": " + tooManyBytes(*bytes));
        return nullptr;
    }
    auto bytes = readFile(path, nullptr, kMaxImageBytes);  // nor past it, should it grow meanwhile
    if (!bytes) return nullptr;
    return imageWithData(std::move(*bytes));
}

// ---- ImageCache -----------------------------------------------------------------------------

ImageCache& ImageCache::sharedImageCache() {
    // Never destroyed, so references to it stay valid for work that still runs while the process
    // exits.
    static ImageCache* cache = new ImageCache(defaultDiskCachePath());
    return *cache;
}

std::string ImageCache::defaultDiskCachePath() {
    return joinPath(Sandbox::cachesDirectory(), "ImageCache");
}

// The folder is made by the first store, not here: the launch seeds it with the images
// supplied with the application only once it exists.
ImageCache::ImageCache(std::string diskCachePath, uint64_t maxMemoryBytes, uint64_t maxDiskBytes)
    : diskCachePath_(std::move(diskCachePath)),
      maxMemoryBytes_(maxMemoryBytes),
      maxDiskBytes_(maxDiskBytes),
      diskQueue_(std::make_unique<SerialQueue>("orvianta.image-cache." + diskCachePath_)) {}

ImageCache::~ImageCache() { diskQueue_.reset(); }  // its writes done before the rest goes

// The order of adding is the order of searching, after the cache's own folder. Adding a path again
// changes nothing.
void ImageCache::addReadOnlyCachePath(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (const auto& p : readOnlyPaths_)
        if (p == path) return;
    readOnlyPaths_.push_back(path);
}

std::string ImageCache::cacheKeyForURL(std::string_view url) { return std::string(url); }

std::string ImageCache::cachedFileNameForKey(std::string_view key) {
    return md5Hex(key);
}

// Matches the form cachedFileNameForKey() gives, 32 lowercase hex digits; uppercase digits do not
// count.
bool ImageCache::isCachedFileName(std::string_view name) {
    return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string ImageCache::defaultCachePathForKey(std::string_view key) const {
    return joinPath(diskCachePath_, cachedFileNameForKey(key));
}

// The caller holds mutex_. An older entry of the key goes first, or its bytes would be counted
// twice and its place in recent_ left behind. Then the least recently used go until the rest fits:
// with a bound of 100, adding 50 to an older 60 and a newer 30 makes 140, and dropping the 60
// leaves 80. The newest stays even when it alone is past the bound.
void ImageCache::rememberLocked(const std::string& key, const std::shared_ptr<const Image>& image) {
    forgetLocked(key);
    recent_.push_front(key);
    memory_.emplace(key, Held{image, recent_.begin()});
    memoryBytes_ += image->data().size();
    while (memoryBytes_ > maxMemoryBytes_ && recent_.size() > 1) forgetLocked(recent_.back());
}

// The caller holds mutex_. Keeps memory_, recent_ and memoryBytes_ in step; an unknown key is
// ignored.
void ImageCache::forgetLocked(const std::string& key) {
    auto it = memory_.find(key);
    if (it == memory_.end()) return;
    memoryBytes_ -= it->second.image->data().size();
    recent_.erase(it->second.recent);
    // Erased by iterator and not by key: key may refer to the string in recent_ that the line
    // above has just destroyed, as it does when rememberLocked() passes recent_.back().
    memory_.erase(it);
}

// The picture can be had from memory as soon as this returns, while its file follows later. A null
// picture or an empty key is ignored.
void ImageCache::storeImage(const std::shared_ptr<const Image>& image, const std::string& key,
                            bool toDisk) {
    if (!image || key.empty()) return;
    {
        std::lock_guard lock(mutex_);
        rememberLocked(key, image);
    }
    if (!toDisk) return;
    // A picture is a cache entry: written off the caller's thread, whole or not at all (the
    // rename), never synced. Memory answers for it until it is on the disk.
    diskQueue_->async([this, image, path = defaultCachePathForKey(key)] {
        // Made before each write, since the folder may not exist yet or may have been removed in
        // between.
        ErrorPtr error = makeDirectories(diskCachePath_);
        if (!error) error = writeFileAtomically(path, image->data(), 0644, FileSync::None);
        // Said once for the folder while its writes keep failing (a full disk fails them all),
        // and again after one succeeded.
        if (error) {
            storeWriteFailed(diskCachePath_, error);
            return;
        }
        storeWritten(diskCachePath_);
        std::lock_guard lock(mutex_);
        // Counted once, then kept up to date by each write until it passes the bound.
        if (diskBytes_) *diskBytes_ += image->data().size();
        // An empty diskBytes_ means the size is unknown, after the start, a removal or a failed
        // clearing. The lower target, 75 for a bound of 100, leaves room so that the next writes
        // need not trim again. mutex_ is held throughout, so memory lookups wait meanwhile.
        if (!diskBytes_ || *diskBytes_ > maxDiskBytes_)
            diskBytes_ = trimFolderToSize(diskCachePath_, maxDiskBytes_, maxDiskBytes_ / 4 * 3);
    });
}

void ImageCache::waitForDiskWrites() {
    // The queue runs its jobs in order, so an empty job that has finished means the writes queued
    // before it have too.
    diskQueue_->sync([] {});
}

std::shared_ptr<const Image> ImageCache::imageFromMemoryCache(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    // A lookup counts as a use and moves the key to the front. splice() relinks the node, so the
    // iterator kept in memory_ stays valid.
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.image;
}

// Reads on the caller's thread. The cache's own folder comes first, so a stored picture wins over
// one of the same key in a read-only folder, and a file that gives no picture is passed over for
// the next folder. What is found is kept in memory.
std::shared_ptr<const Image> ImageCache::imageFromDiskCache(const std::string& key) {
    std::vector<std::string> folders;
    {
        // The paths are copied so that the files are read without holding the lock.
        std::lock_guard lock(mutex_);
        folders.push_back(diskCachePath_);
        folders.insert(folders.end(), readOnlyPaths_.begin(), readOnlyPaths_.end());
    }
    const std::string name = cachedFileNameForKey(key);
    for (const auto& folder : folders) {
        if (auto image = Image::imageWithContentsOfFile(joinPath(folder, name))) {
            std::lock_guard lock(mutex_);
            rememberLocked(key, image);
            return image;
        }
    }
    return nullptr;
}

// Looks in the cache's own folder only: neither a picture in a read-only folder nor one whose
// write is still queued counts.
bool ImageCache::diskImageExistsWithKey(const std::string& key) const {
    return fileExists(defaultCachePathForKey(key));
}

// Copies in the read-only folders stay, so imageFromDiskCache() may still find the key there.
void ImageCache::removeImageForKey(const std::string& key, bool fromDisk) {
    std::lock_guard lock(mutex_);
    forgetLocked(key);
    if (fromDisk) {
        const std::string path = defaultCachePathForKey(key);
        removeOwnFileOrLog(path, kImageCacheTag);
        diskBytes_.reset();
        // And again after the writes queued before, which would bring it back.
        diskQueue_->async([path] { removeOwnFileOrLog(path, kImageCacheTag); });
    }
}

void ImageCache::clearMemory() {
    std::lock_guard lock(mutex_);
    memory_.clear();
    recent_.clear();
    memoryBytes_ = 0;
}

// Leaves memory and the read-only folders alone. The result is that of the first pass; pictures
// stored after this returns are queued behind the second pass and survive it.
ErrorPtr ImageCache::clearDisk() {
    auto clear = [this] {
        std::lock_guard lock(mutex_);
        ErrorPtr failed = removeItem(diskCachePath_);
        if (!logFailure(failed, kImageCacheTag, "cannot clear " + diskCachePath_)) {
            failed = makeDirectories(diskCachePath_);
            logFailure(failed, kImageCacheTag, "cannot make " + diskCachePath_);
        }
        // What is left is measured again when it is asked for.
        if (failed) diskBytes_.reset();
        else diskBytes_ = 0;
        return failed;
    };
    ErrorPtr failed = clear();
    // And again after the writes queued before.
    diskQueue_->async([clear] { (void)clear(); });  // said in the log
    return failed;
}

// ---- WebImageManager ------------------------------------------------------------------------

namespace {
// One filter for all managers, with no lock of its own, unlike the data check below.
WebImageCompletion& completedFilter() {
    static WebImageCompletion* filter = new WebImageCompletion();
    return *filter;
}

struct DataCheck {
    std::mutex mutex;
    WebImageManager::ImageDataCheck check;
};
DataCheck& dataCheck() {
    static DataCheck* check = new DataCheck();
    return *check;
}
}  // namespace

// The flag is what silences the callbacks, also when the transfer is already over and the picture
// is still being checked.
void WebImageOperation::cancel() {
    cancelled_ = true;
    if (auto transfer = transfer_.lock()) transfer->cancel(false);
    transfer_.reset();
}

WebImageManager& WebImageManager::sharedManager() {
    static WebImageManager* manager = new WebImageManager(ImageCache::sharedImageCache());
    return *manager;
}

WebImageManager::WebImageManager(ImageCache& cache) : cache_(cache) {}

void WebImageManager::setWebImageCompletedFilter(WebImageCompletion filter) {
    completedFilter() = std::move(filter);
}

const WebImageCompletion& WebImageManager::webImageCompletedFilter() { return completedFilter(); }

void WebImageManager::setImageDataCheck(ImageDataCheck check) {
    std::lock_guard lock(dataCheck().mutex);
    dataCheck().check = std::move(check);
}

// The filter runs before the caller's completion, and both get the same arguments.
void WebImageManager::finish(const WebImageCompletion& completion,
                             const std::shared_ptr<const Image>& image, const std::string& url,
                             const ErrorPtr& error, ImageCacheType type, WebImageOptions options) {
    // Copy: the filter may replace itself while it runs.
    WebImageCompletion filter = completedFilter();
    if (filter && !(options & WebImageSkipCompletedFilter)) filter(image, url, error, type, true);
    if (completion) completion(image, url, error, type, true);
}

// Empty URLs, cached pictures and known failures are answered before this returns, so the
// completion may run before the caller has the operation. Error codes: 1 no usable picture, 2 a
// status other than 200, 3 an empty URL, 4 a URL that failed before.
std::shared_ptr<WebImageOperation> WebImageManager::downloadWithURL(const std::string& url,
                                                                    WebImageOptions options,
                                                                    WebImageCompletion completion) {
    auto operation = std::make_shared<WebImageOperation>();
    if (url.empty()) {
        finish(completion, nullptr, url, makeError(kWebImageErrorDomain, 3), ImageCacheType::None, options);
        return operation;
    }
    const std::string key = ImageCache::cacheKeyForURL(url);
    if (auto image = cache_.imageFromMemoryCache(key)) {
        finish(completion, image, url, nullptr, ImageCacheType::Memory, options);
        return operation;
    }
    if (auto image = cache_.imageFromDiskCache(key)) {
        finish(completion, image, url, nullptr, ImageCacheType::Disk, options);
        return operation;
    }
    // Asked after the caches, so a picture stored since the failure is still found.
    if (!(options & WebImageRetryFailed) && failedURLs_.count(url)) {
        finish(completion, nullptr, url, makeError(kWebImageErrorDomain, 4), ImageCacheType::None, options);
        return operation;
    }
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = url;
    request.followRedirects = true;
    request.timeoutSeconds = 30;
    // A reply past the bound is stopped as it passes it (network thread), not held whole.
    auto tooLarge = std::make_shared<std::atomic<bool>>(false);
    request.onData = [tooLarge](const HttpResponse& head, std::string_view chunk) {
        // The body does not hold the chunk yet. With a bound of 100 and 90 received, a chunk of 10
        // is taken and one of 11 stops the transfer.
        if (head.body.size() + chunk.size() <= kMaxImageBytes) return true;
        *tooLarge = true;
        return false;
    };
    // The callbacks hold the operation, so that a caller may drop it and still be called back;
    // the operation only looks at its transfer (the HTTP client keeps that until it reports).
    operation->transfer_ = HttpClient::shared().send(
        std::move(request), [this, operation, url, options, completion, tooLarge](const HttpResponse& response) {
            if (operation->cancelled_) return;
            operation->transfer_.reset();
            // Comes before response.error, so a reply stopped for its size is reported as code 1
            // whatever error the transfer ends with.
            if (*tooLarge) {
                logRefusedPicture(url + ": more than " + std::to_string(kMaxImageBytes) + " bytes");
                return downloaded(operation, url, options, completion, nullptr, makeError(kWebImageErrorDomain, 1));
            }
            if (response.error) return downloaded(operation, url, options, completion, nullptr, response.error);
            if (response.status != 200)
                return downloaded(operation, url, options, completion, nullptr,
                                  makeError(kWebImageErrorDomain, 2, Json{{"status", response.status}}));
            auto image = Image::imageWithData(response.body);
            if (!image) return downloaded(operation, url, options, completion, nullptr, makeError(kWebImageErrorDomain, 1));
            ImageDataCheck check;
            {
                // Copied under the lock and run without it, so a slow check does not hold up
                // setImageDataCheck().
                std::lock_guard lock(dataCheck().mutex);
                check = dataCheck().check;
            }
            if (!check) return downloaded(operation, url, options, completion, image, nullptr);
            // Checking a picture takes a while: off the main thread, one picture at a time (a
            // screen of large pictures arriving together would take every worker and its memory
            // at once), then back to store it.
            static auto* checks = new SerialQueue("orv.kits.image-check");  // workers may run it at exit
            checks->async([this, operation, url, options, completion, image, check] {
                const bool shows = check(image->data());
                dispatchMain([this, operation, url, options, completion, image, shows] {
                    // The operation may have been cancelled while its picture was waiting or being
                    // checked.
                    if (operation->cancelled_) return;
                    downloaded(operation, url, options, completion, shows ? image : nullptr,
                               shows ? nullptr : makeError(kWebImageErrorDomain, 1));
                });
            });
        });
    return operation;
}

// The common end of a download that was not cancelled. Success stores the picture and clears the
// URL's failure; a failure of whatever kind marks the URL, so that later downloads without
// WebImageRetryFailed end with code 4. The type is None because the picture came from the network,
// though it is cached by now.
void WebImageManager::downloaded(const std::shared_ptr<WebImageOperation>& operation, const std::string& url,
                                 WebImageOptions options, const WebImageCompletion& completion,
                                 std::shared_ptr<const Image> image, const ErrorPtr& error) {
    if (operation->cancelled_) return;
    if (image) {
        failedURLs_.erase(url);
        cache_.storeImage(image, ImageCache::cacheKeyForURL(url), true);
    } else {
        failedURLs_[url] = true;
    }
    finish(completion, image, url, error, ImageCacheType::None, options);
}

// Tries again even if the URL failed before. The caller gets the transfer, not the operation,
// which the callbacks keep alive.
std::shared_ptr<HttpOperation> WebImageManager::loadImage(const std::string& url,
                                                          WebImageCompletion completion) {
    return downloadWithURL(url, WebImageRetryFailed, std::move(completion))->transfer();
}

}  // namespace orv
