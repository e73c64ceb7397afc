#pragma once
// Raster map tiles of the standard scheme ({z}/{x}/{y}, 256 pixels square, Web Mercator),
// fetched through the HTTP client from a URL template and kept on disk and in memory.
//
// The template comes from the bundle setting "MapTileURLTemplate" (any tile server of that
// scheme; `orvianta --service` points it at the local service). A tile is read from memory,
// else from the disk folder, else fetched once (requests for a tile in flight wait for it);
// only a reply of status 200 whose bytes decode as an image is kept. A failed tile is asked
// for again only after kRetryAfterSeconds, so that a map drawn over and over does not hammer
// a server that is down. The disk folder is Library/Caches/MapTiles/<template digest>/, so
// that tiles of another server are never mixed in.
//
// A tile is a small square picture: one that is not 256 or 512 pixels square, or holds more
// than kMaxTileBytes, is refused with one line in the log (a fetch stops as soon as it passes
// the bytes; a file on the disk is removed). Memory keeps at most kMemoryTiles tiles and
// kMemoryTileBytes bytes, the disk folder at most kMaxDiskTileBytes (the oldest files go).
//
// Thread-safety: main thread only (the HTTP client calls back there).
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orv {

class UIImage;

struct MapTileKey {
    int32_t z = 0;
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const MapTileKey&) const = default;
    auto operator<=>(const MapTileKey&) const = default;
    std::string text() const;  // "z/x/y"
};

inline constexpr const char* kMapTileURLTemplateKey = "MapTileURLTemplate";

class MapTileLoader {
public:
    static constexpr double kRetryAfterSeconds = 15;
    static constexpr size_t kMemoryTiles = 256;
    static constexpr uint64_t kMaxTileBytes = 1024 * 1024;
    static constexpr uint64_t kMemoryTileBytes = 32 * 1024 * 1024;
    static constexpr uint64_t kMaxDiskTileBytes = 64 * 1024 * 1024;

    // The loader of the bundle's template (made on first use).
    static const std::shared_ptr<MapTileLoader>& shared();
    // Replaces the shared loader (tests); null makes a new one from the bundle on next use.
    static void setShared(std::shared_ptr<MapTileLoader> loader);

    // "" as cacheFolder: Library/Caches/MapTiles/<digest of the template>. The disk bound may
    // be given smaller (tests).
    explicit MapTileLoader(std::string urlTemplate, std::string cacheFolder = "",
                           uint64_t maxDiskBytes = kMaxDiskTileBytes);

    const std::string& urlTemplate() const { return template_; }
    const std::string& cacheFolder() const { return folder_; }
    // The template filled in; "" for a key outside its zoom's square or an empty template.
    std::string urlForTile(const MapTileKey& key) const;
    static bool isValidKey(const MapTileKey& key);

    using Loaded = std::function<void(const MapTileKey&, const std::shared_ptr<UIImage>&)>;
    // The tile when memory or disk holds it; else null, and a fetch starts (unless one runs or
    // the tile failed a moment ago) whose end calls `loaded` (with null on failure).
    std::shared_ptr<UIImage> tileImage(const MapTileKey& key, Loaded loaded = {});
    // Memory only: never reads the disk or fetches (drawing loops that must not block).
    std::shared_ptr<UIImage> cachedTileImage(const MapTileKey& key);

    // Whether the tile's last fetch failed (and none has brought it since).
    bool lastFetchFailed(const MapTileKey& key) const { return failedAt_.count(key) > 0; }

    size_t fetchesStarted() const { return fetchesStarted_; }
    size_t inFlight() const { return waiting_.size(); }
    // Forgets the tiles held in memory (the disk keeps them).
    void clearMemory();

private:
    std::string pathForTile(const MapTileKey& key) const;
    void remember(const MapTileKey& key, const std::shared_ptr<UIImage>& image);
    void finished(const MapTileKey& key, const std::shared_ptr<UIImage>& image);
    void forget(std::map<MapTileKey, std::pair<std::shared_ptr<UIImage>, std::list<MapTileKey>::iterator>>::iterator it);
    void keptOnDisk(uint64_t bytes);

    std::string template_;
    std::string folder_;
    std::list<MapTileKey> order_;  // most recent first
    std::map<MapTileKey, std::pair<std::shared_ptr<UIImage>, std::list<MapTileKey>::iterator>> memory_;
    std::map<MapTileKey, std::vector<Loaded>> waiting_;
    std::map<MapTileKey, double> failedAt_;
    size_t fetchesStarted_ = 0;
    uint64_t memoryBytes_ = 0;
    uint64_t maxDiskBytes_;
    std::optional<uint64_t> diskBytes_;  // what the folder holds, once counted
    // Replies that arrive after the loader is gone find this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orv
