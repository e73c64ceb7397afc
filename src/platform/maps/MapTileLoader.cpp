/*
 * Answers a tile request from memory, then the disk, then the network. A tile read from disk
 * enters memory; a fetched one is written to disk and then enters memory, and both pass the same
 * size and decoding checks. An entry in waiting_ marks a key as in flight and gathers its
 * callbacks, while failedAt_ holds back a repeat after a failure. Each memory entry holds an
 * iterator into order_, so the map, the list and the byte total must change together.
 */
#include "platform/maps/MapTileLoader.h"

#include <atomic>
#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"

namespace orv {

namespace {

constexpr const char* kTag = "MapTiles";

std::shared_ptr<MapTileLoader>& sharedSlot() {
    static std::shared_ptr<MapTileLoader> loader;
    return loader;
}

// A short stable name for a template (FNV-1a, 64 bits): the folder of its tiles.
std::string digestOf(const std::string& text) {
    // The result names a folder that outlives the process, so changing the hash would leave tiles
    // already on disk unfound.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement is not itself searched. An
    // empty `what` would match without end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Why bytes are no tile: "" for a picture 256 or 512 pixels square within the bytes.
std::string tileRefusal(const std::string& bytes) {
    if (bytes.size() > MapTileLoader::kMaxTileBytes)
        return std::to_string(bytes.size()) + " bytes, more than " + std::to_string(MapTileLoader::kMaxTileBytes);
    auto size = UIImage::pixelSizeOfData(bytes);
    // Bytes whose size cannot be read pass here with no reason given; decodedTile turns them away
    // when they do not decode.
    if (size && !(size->width == size->height && (size->width == 256 || size->width == 512)))
        return std::to_string(int64_t(size->width)) + "x" + std::to_string(int64_t(size->height)) +
               " pixels, not 256 or 512 square";
    return {};
}

void logRefusedTile(const MapTileKey& key, const std::string& why) {
    logWarning(kTag, "tile " + key.text() + " refused: " + why);
}

// Tiles are drawn at 2x on a 1x scheme: the image keeps its pixel size as points. A tile
// refused by its size is logged (and `refused` set); bytes that do not decode are not.
std::shared_ptr<UIImage> decodedTile(const MapTileKey& key, std::string bytes, bool* refused = nullptr) {
    // The size is checked before decoding, so a picture of huge dimensions costs no decoding work.
    if (std::string why = tileRefusal(bytes); !why.empty()) {
        logRefusedTile(key, why);
        if (refused) *refused = true;
        return nullptr;
    }
    if (!imageDataDecodes(bytes)) return nullptr;
    return UIImage::imageWithData(std::move(bytes), 1);
}

}  // namespace

std::string MapTileKey::text() const {
    ORV_DCHECK_MAIN_THREAD();
    return std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
}

const std::shared_ptr<MapTileLoader>& MapTileLoader::shared() {
    auto& loader = sharedSlot();
    if (!loader) loader = std::make_shared<MapTileLoader>(Bundle::mainBundle().infoString(kMapTileURLTemplateKey));
    return loader;
}

void MapTileLoader::setShared(std::shared_ptr<MapTileLoader> loader) { sharedSlot() = std::move(loader); }

MapTileLoader::MapTileLoader(std::string urlTemplate, std::string cacheFolder, uint64_t maxDiskBytes)
    : template_(std::move(urlTemplate)), folder_(std::move(cacheFolder)), maxDiskBytes_(maxDiskBytes) {
    if (folder_.empty()) folder_ = joinPath(joinPath(Sandbox::cachesDirectory(), "MapTiles"), digestOf(template_));
}

bool MapTileLoader::isValidKey(const MapTileKey& key) {
    // The limit on z also keeps the shift below defined. Zoom 3 gives n = 8, so x and y run from 0
    // to 7.
    if (key.z < 0 || key.z > 22) return false;
    const int64_t n = int64_t{1} << key.z;
    return key.x >= 0 && key.y >= 0 && key.x < n && key.y < n;
}

std::string MapTileLoader::urlForTile(const MapTileKey& key) const {
    ORV_DCHECK_MAIN_THREAD();
    if (template_.empty() || !isValidKey(key)) return "";
    std::string url = template_;
    replaceAll(url, "{z}", std::to_string(key.z));
    replaceAll(url, "{x}", std::to_string(key.x));
    replaceAll(url, "{y}", std::to_string(key.y));
    return url;
}

std::string MapTileLoader::pathForTile(const MapTileKey& key) const {
    // Every part is a number checked by isValidKey, so the path stays inside the folder.
    return joinPath(folder_, std::to_string(key.z) + "/" + std::to_string(key.x) + "/" + std::to_string(key.y) + ".png");
}

void MapTileLoader::forget(
    std::map<MapTileKey, std::pair<std::shared_ptr<UIImage>, std::list<MapTileKey>::iterator>>::iterator it) {
    // The byte count and the list iterator are both read from the map entry, so that entry is
    // erased last.
    memoryBytes_ -= it->second.first->data().size();
    order_.erase(it->second.second);
    memory_.erase(it);
}

void MapTileLoader::remember(const MapTileKey& key, const std::shared_ptr<UIImage>& image) {
    // An older entry goes first: emplace would not replace it, and its bytes and its place in
    // order_ would be counted twice.
    if (auto it = memory_.find(key); it != memory_.end()) forget(it);
    order_.push_front(key);
    memory_.emplace(key, std::make_pair(image, order_.begin()));
    memoryBytes_ += image->data().size();
    // Evicts from the least recently used end until both bounds hold, but keeps the newest tile
    // whatever its size. With tiles of 1 MiB, 32 fit and the 33rd pushes one out.
    while (memory_.size() > kMemoryTiles || (memoryBytes_ > kMemoryTileBytes && memory_.size() > 1))
        forget(memory_.find(order_.back()));
}

void MapTileLoader::keptOnDisk(uint64_t bytes) {
    // Counted once, then kept up to date by each write until it passes the bound.
    if (diskBytes_) *diskBytes_ += bytes;
    // The first write has no count yet, so it takes this path too. The lower target, 48 MiB for a
    // bound of 64 MiB, leaves room for many writes before the folder is gone through again.
    if (!diskBytes_ || *diskBytes_ > maxDiskBytes_) diskBytes_ = trimFolderToSize(folder_, maxDiskBytes_, maxDiskBytes_ / 4 * 3);
}

std::shared_ptr<UIImage> MapTileLoader::cachedTileImage(const MapTileKey& key) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    // splice moves the list node without invalidating iterators, so the one stored in memory_
    // stays good.
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
}

void MapTileLoader::clearMemory() {
    ORV_DCHECK_MAIN_THREAD();
    memory_.clear();
    order_.clear();
    memoryBytes_ = 0;
}

std::shared_ptr<UIImage> MapTileLoader::tileImage(const MapTileKey& key, Loaded loaded) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isValidKey(key)) return nullptr;
    if (auto image = cachedTileImage(key)) return image;
    const std::string path = pathForTile(key);
    // A missing file counts as size 0 and falls through to readFile. After either removal below,
    // control goes on to the fetch.
    if (const uint64_t size = fileSize(path).value_or(0); size > kMaxTileBytes) {
        // Not read at all: removed and fetched again, as a damaged one is.
        logRefusedTile(key, std::to_string(size) + " bytes on the disk, more than " + std::to_string(kMaxTileBytes));
        removeOwnFileOrLog(path, kTag);
    } else if (auto bytes = readFile(path)) {
        if (auto image = decodedTile(key, std::move(*bytes))) {
            remember(key, image);
            return image;
        }
        removeOwnFileOrLog(path, kTag);  // a damaged file is fetched again
    }
    // Joins the fetch under way. Every such call adds its callback, so a caller that asks three
    // times is called back three times.
    if (auto waiting = waiting_.find(key); waiting != waiting_.end()) {
        if (loaded) waiting->second.push_back(std::move(loaded));
        return nullptr;
    }
    // `loaded` is dropped here and not called later. After a failure at second 100, a request at
    // 114 returns null and one at 115 fetches again.
    if (auto failed = failedAt_.find(key);
        failed != failedAt_.end() && RunLoop::main().now() - failed->second < kRetryAfterSeconds)
        return nullptr;
    const std::string url = urlForTile(key);
    // Must come before the waiting_ entry is made, or the key would count as in flight with no
    // reply to end it.
    if (url.empty()) return nullptr;
    // Creates the entry even without a callback, since its presence is what stops a second fetch.
    auto& list = waiting_[key];
    if (loaded) list.push_back(std::move(loaded));
    ++fetchesStarted_;
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 30;
    // A reply past the bound is stopped as it passes it (network thread), not held whole.
    auto tooLarge = std::make_shared<std::atomic<bool>>(false);
    request.onData = [tooLarge](const HttpResponse& head, std::string_view chunk) {
        if (head.body.size() + chunk.size() <= kMaxTileBytes) return true;
        *tooLarge = true;
        return false;
    };
    std::weak_ptr<int> alive = alive_;
    HttpClient::shared().send(std::move(request), [this, alive, key, path, tooLarge](const HttpResponse& response) {
        // Comes before any use of `this`, which may dangle once the loader is destroyed.
        if (alive.expired()) return;
        std::shared_ptr<UIImage> image;
        // Starting from the flag gives a stopped reply its own log line and skips the general
        // failure message further down.
        bool refused = *tooLarge;
        if (refused) logRefusedTile(key, "more than " + std::to_string(kMaxTileBytes) + " bytes");
        else if (!response.error && response.status == 200) image = decodedTile(key, response.body, &refused);
        if (image) {
            // A failure to store does not fail the tile: it still enters memory and reaches the
            // callbacks. Only a completed write adds to the disk count.
            if (auto error = makeDirectories(parentDirectory(path)); !error) {
                if (auto failed = writeFileAtomically(path, image->data()))
                    logWarning(kTag, "tile " + key.text() + " not kept on disk: " + failed->description());
                else
                    keptOnDisk(image->data().size());
            }
            remember(key, image);
            failedAt_.erase(key);
        } else {
            if (!refused)
                logWarning(kTag, "tile " + key.text() + " failed (status " + std::to_string(response.status) + ")");
            // Refused tiles wait out the retry time as well. The time is set before the callbacks
            // run, so one that asks again at once does not start another fetch.
            failedAt_[key] = RunLoop::main().now();
        }
        finished(key, image);
    });
    return nullptr;
}

void MapTileLoader::finished(const MapTileKey& key, const std::shared_ptr<UIImage>& image) {
    auto it = waiting_.find(key);
    if (it == waiting_.end()) return;
    // The callbacks are moved out and the entry erased before any of them runs, because a callback
    // may call tileImage and change waiting_.
    auto callbacks = std::move(it->second);
    waiting_.erase(it);
    for (auto& callback : callbacks) callback(key, image);
}

}  // namespace orv
