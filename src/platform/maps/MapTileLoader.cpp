#include "platform/maps/MapTileLoader.h"

#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"

namespace orv {

namespace {

constexpr const char* kTag = "[MapTiles]";

std::shared_ptr<MapTileLoader>& sharedSlot() {
    static std::shared_ptr<MapTileLoader> loader;
    return loader;
}

// A short stable name for a template (FNV-1a, 64 bits): the folder of its tiles.
std::string digestOf(const std::string& text) {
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
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Tiles are drawn at 2x on a 1x scheme: the image keeps its pixel size as points.
std::shared_ptr<UIImage> decodedTile(std::string bytes) {
    if (!imageDataDecodes(bytes)) return nullptr;
    return UIImage::imageWithData(std::move(bytes), 1);
}

}  // namespace

std::string MapTileKey::text() const {
    return std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
}

const std::shared_ptr<MapTileLoader>& MapTileLoader::shared() {
    auto& loader = sharedSlot();
    if (!loader) loader = std::make_shared<MapTileLoader>(Bundle::mainBundle().infoString(kMapTileURLTemplateKey));
    return loader;
}

void MapTileLoader::setShared(std::shared_ptr<MapTileLoader> loader) { sharedSlot() = std::move(loader); }

MapTileLoader::MapTileLoader(std::string urlTemplate, std::string cacheFolder)
    : template_(std::move(urlTemplate)), folder_(std::move(cacheFolder)) {
    if (folder_.empty()) folder_ = joinPath(joinPath(Sandbox::cachesDirectory(), "MapTiles"), digestOf(template_));
}

bool MapTileLoader::isValidKey(const MapTileKey& key) {
    if (key.z < 0 || key.z > 22) return false;
    const int64_t n = int64_t{1} << key.z;
    return key.x >= 0 && key.y >= 0 && key.x < n && key.y < n;
}

std::string MapTileLoader::urlForTile(const MapTileKey& key) const {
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

void MapTileLoader::remember(const MapTileKey& key, const std::shared_ptr<UIImage>& image) {
    if (auto it = memory_.find(key); it != memory_.end()) {
        order_.erase(it->second.second);
        memory_.erase(it);
    }
    order_.push_front(key);
    memory_.emplace(key, std::make_pair(image, order_.begin()));
    while (memory_.size() > kMemoryTiles) {
        memory_.erase(order_.back());
        order_.pop_back();
    }
}

std::shared_ptr<UIImage> MapTileLoader::cachedTileImage(const MapTileKey& key) {
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
}

void MapTileLoader::clearMemory() {
    memory_.clear();
    order_.clear();
}

std::shared_ptr<UIImage> MapTileLoader::tileImage(const MapTileKey& key, Loaded loaded) {
    if (!isValidKey(key)) return nullptr;
    if (auto image = cachedTileImage(key)) return image;
    const std::string path = pathForTile(key);
    if (auto bytes = readFile(path)) {
        if (auto image = decodedTile(std::move(*bytes))) {
            remember(key, image);
            return image;
        }
        removeItem(path);  // a damaged file is fetched again
    }
    if (auto waiting = waiting_.find(key); waiting != waiting_.end()) {
        if (loaded) waiting->second.push_back(std::move(loaded));
        return nullptr;
    }
    if (auto failed = failedAt_.find(key);
        failed != failedAt_.end() && RunLoop::main().now() - failed->second < kRetryAfterSeconds)
        return nullptr;
    const std::string url = urlForTile(key);
    if (url.empty()) return nullptr;
    auto& list = waiting_[key];
    if (loaded) list.push_back(std::move(loaded));
    ++fetchesStarted_;
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 30;
    std::weak_ptr<int> alive = alive_;
    HttpClient::shared().send(std::move(request), [this, alive, key, path](const HttpResponse& response) {
        if (alive.expired()) return;
        std::shared_ptr<UIImage> image;
        if (!response.error && response.status == 200) image = decodedTile(response.body);
        if (image) {
            if (auto error = makeDirectories(parentDirectory(path)); !error) {
                if (auto failed = writeFileAtomically(path, image->data()))
                    logWarning(kTag, "tile " + key.text() + " not kept on disk: " + failed->description());
            }
            remember(key, image);
            failedAt_.erase(key);
        } else {
            logWarning(kTag, "tile " + key.text() + " failed (status " + std::to_string(response.status) + ")");
            failedAt_[key] = RunLoop::main().now();
        }
        finished(key, image);
    });
    return nullptr;
}

void MapTileLoader::finished(const MapTileKey& key, const std::shared_ptr<UIImage>& image) {
    auto it = waiting_.find(key);
    if (it == waiting_.end()) return;
    auto callbacks = std::move(it->second);
    waiting_.erase(it);
    for (auto& callback : callbacks) callback(key, image);
}

}  // namespace orv
