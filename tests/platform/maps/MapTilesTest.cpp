#include <gtest/gtest.h>

#include <filesystem>

#include "MapTestSupport.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/ScreenRenderer.h"
#include "support/StoreDamage.h"
#include "support/service/LocalService.h"
#include "support/service/MapFixtures.h"
#include "platform/foundation/Sandbox.h"

using namespace orv;
using mapstest::MapTest;

namespace {

constexpr uint32_t kLand = 0xF2EFE9;      // the service's land colour
constexpr uint32_t kNoTileYet = 0xEEEAE2;  // the map's own colour under missing tiles

// A PNG signature and header that claim a size: all a tile's size check reads.
std::string tileHeader(uint32_t w, uint32_t h) {
    std::string d("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d += static_cast<char>((v >> s) & 0xFF);
    return d + std::string("\x08\x06\0\0\0", 5);
}

// The bytes of the regular files below a folder.
uint64_t bytesBelow(const std::string& folder) {
    uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) total += entry.file_size();
    return total;
}

class MapTilesTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        orv::test::installMapFixtures(service_);
        ASSERT_TRUE(service_.start());
    }
    std::string tileTemplate() const {
        return service_.url(test::kMapTilePath) + "?z={z}&x={x}&y={y}";
    }
    // A map over open land (no roads below zoom 8) at zoom 5.
    std::shared_ptr<MKMapView> landMap(const std::shared_ptr<MapTileLoader>& loader) {
        auto map = showMap();
        map->setCenterCoordinate({0.021, 0.027});
        map->setZoomLevel(5);
        map->setTileLoader(loader);
        return map;
    }
    // Inside one tile (the centre lies where four meet).
    static uint32_t centrePixel(const MKMapView& map) {
        auto image = renderView(map, 1);
        return image ? image->rgbAt(100, 100) : 0;
    }
    // Whether a row across the map crosses the grid of tiles not loaded: pixels darker than
    // both the map's own colour and the service's land.
    static bool showsGrid(const MKMapView& map) {
        auto image = renderView(map, 1);
        if (!image) return false;
        for (int32_t x = 0; x < image->width; ++x)
            if (RenderedImage::redOf(image->pixel(x, 100)) < 0xE6) return true;
        return false;
    }
    test::LocalService service_;
};

}  // namespace

TEST(MapTileLoaderTest, FillsTheTemplateOnlyForTilesInsideTheSquare) {
    MapTileLoader loader("https://tiles.example/{z}/{x}/{y}.png?style={z}", "/tmp/unused");
    struct Row {
        MapTileKey key;
        std::string url;
    } rows[] = {
        {{0, 0, 0}, "https://tiles.example/0/0/0.png?style=0"},
        {{12, 3372, 1552}, "https://tiles.example/12/3372/1552.png?style=12"},
        {{1, 2, 0}, ""},
        {{1, 0, -1}, ""},
        {{-1, 0, 0}, ""},
        {{23, 0, 0}, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(loader.urlForTile(r.key), r.url) << r.key.text();
    EXPECT_EQ(MapTileLoader("").urlForTile({0, 0, 0}), "");
}

TEST_F(MapTilesTest, TilesComeFromTheServiceOnceAndThenFromDisk) {
    auto loader = std::make_shared<MapTileLoader>(tileTemplate());
    auto map = landMap(loader);
    ASSERT_GT(map->tileViewCount(), 0u);
    EXPECT_EQ(centrePixel(*map), kNoTileYet);
    EXPECT_TRUE(showsGrid(*map));
    ASSERT_TRUE(spin([&] { return map->loadedTileViewCount() == map->tileViewCount(); }));
    EXPECT_EQ(centrePixel(*map), kLand);
    EXPECT_FALSE(showsGrid(*map));
    const size_t fetched = service_.requestCount(test::kMapTilePath);
    EXPECT_EQ(fetched, loader->fetchesStarted());
    EXPECT_EQ(fetched, map->tileViewCount());
    const MapTileKey centre{5, 16, 15};
    EXPECT_EQ(readFile(joinPath(loader->cacheFolder(), "5/16/15.png")), test::mapTileBytes(5, 16, 15));

    // Panning back and forth over the same tiles asks for nothing more.
    map->setCenterCoordinate({0.5, 0.5});
    map->setCenterCoordinate({0.021, 0.027});
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(service_.requestCount(test::kMapTilePath), fetched);

    // Another map of the same template, with the service gone: the disk serves every tile.
    service_.stop();
    auto second = std::make_shared<MapTileLoader>(tileTemplate());
    EXPECT_EQ(second->cacheFolder(), loader->cacheFolder());
    auto again = landMap(second);
    EXPECT_EQ(again->loadedTileViewCount(), again->tileViewCount());
    EXPECT_EQ(second->fetchesStarted(), 0u);
    EXPECT_EQ(centrePixel(*again), kLand);
    EXPECT_TRUE(second->cachedTileImage(centre));

    // Tiles that cannot come keep the grid: the map does not pass for empty land.
    auto none = std::make_shared<MapTileLoader>(tileTemplate(), joinPath(Sandbox::cachesDirectory(), "none"));
    auto offline = landMap(none);
    ASSERT_TRUE(spin([&] { return none->fetchesStarted() > 0 && none->inFlight() == 0; }));
    EXPECT_EQ(offline->loadedTileViewCount(), 0u);
    EXPECT_TRUE(showsGrid(*offline));
}

TEST_F(MapTilesTest, ABadTileIsNotKeptAndIsAskedForAgainOnlyAfterAWhile) {
    struct Row {
        const char* what;
        std::function<void(test::LocalService&)> misbehave;
        size_t refusals = 0;  // log lines that refuse the tile
    } rows[] = {
        {"status 500", [](test::LocalService& s) { s.setStatus(test::kMapTilePath, 500); }},
        {"not an image", [](test::LocalService& s) { s.setRawBody(test::kMapTilePath, "\x89PNG\r\n\x1a\n garbage"); }},
        {"cut short", [](test::LocalService& s) { s.setCloseConnection(test::kMapTilePath); }},
        // Not a tile's shape or size: refused before a pixel is decoded, with one line each.
        {"8192 x 8192", [](test::LocalService& s) { s.setRawBody(test::kMapTilePath, tileHeader(8192, 8192)); }, 1},
        {"100 x 100", [](test::LocalService& s) { s.setRawBody(test::kMapTilePath, tileHeader(100, 100)); }, 1},
        {"padded past the bytes",
         [](test::LocalService& s) {
             s.setRawBody(test::kMapTilePath, tileHeader(256, 256) + std::string(MapTileLoader::kMaxTileBytes, '\0'));
         },
         1},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        service_.clearBehaviours(test::kMapTilePath);
        service_.setVerifySignature(test::kMapTilePath, false);
        row.misbehave(service_);
        auto loader = std::make_shared<MapTileLoader>(tileTemplate(), joinPath(Sandbox::cachesDirectory(), "t" + std::to_string(round++)));
        const MapTileKey key{3, 6, 3};
        int heard = 0;
        std::shared_ptr<UIImage> got = std::make_shared<UIImage>();
        orv::test::LogCapture log;
        EXPECT_FALSE(loader->tileImage(key, [&](const MapTileKey&, const std::shared_ptr<UIImage>& image) {
            ++heard;
            got = image;
        }));
        EXPECT_FALSE(loader->tileImage(key));  // in flight: no second request
        ASSERT_TRUE(spin([&] { return heard == 1; }));
        EXPECT_FALSE(got);
        EXPECT_EQ(log.linesWith({"3/6/3", "refused"}).size(), row.refusals) << orv::test::joinLines(log.lines());
        EXPECT_FALSE(fileExists(joinPath(loader->cacheFolder(), "3/6/3.png")));
        EXPECT_EQ(loader->fetchesStarted(), 1u);

        // Asked again at once: nothing is sent; after the pause it is fetched, and now it is good.
        service_.clearBehaviours(test::kMapTilePath);
        service_.setVerifySignature(test::kMapTilePath, false);
        EXPECT_FALSE(loader->tileImage(key));
        EXPECT_EQ(loader->fetchesStarted(), 1u);
        // A hair past the pause: the virtual clock counts seconds in a double from the machine's
        // uptime, where a difference of exactly the pause can come out a hair short.
        RunLoop::main().advance(MapTileLoader::kRetryAfterSeconds + 1e-6);
        EXPECT_FALSE(loader->tileImage(key));
        EXPECT_EQ(loader->fetchesStarted(), 2u);
        ASSERT_TRUE(spin([&] { return loader->inFlight() == 0; }));
        EXPECT_TRUE(loader->tileImage(key));
    }
}

// A map left still fills in once its tiles can come: tiles that failed are asked for again after
// the loader's pause, without the map being moved, also those that failed after the first.
TEST_F(MapTilesTest, AStillMapAsksForItsFailedTilesAgainAfterThePause) {
    service_.setStatus(test::kMapTilePath, 500);
    auto loader = std::make_shared<MapTileLoader>(tileTemplate(), joinPath(Sandbox::cachesDirectory(), "still"));
    auto map = landMap(loader);
    auto settled = [&] {
        const bool done = spin([&] { return loader->inFlight() == 0; });
        RunLoop::main().runUntilIdle();
        return done;
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(map->loadedTileViewCount(), 0u);
    EXPECT_TRUE(showsGrid(*map));

    // Zoomed in a while later: its tiles fail too, and are still in their pause when the first
    // failures' is over.
    RunLoop::main().advance(MapTileLoader::kRetryAfterSeconds / 2);
    map->setZoomLevel(6);
    ASSERT_TRUE(settled());
    const size_t failed = loader->fetchesStarted();
    service_.clearBehaviours(test::kMapTilePath);
    service_.setVerifySignature(test::kMapTilePath, false);
    RunLoop::main().advance(MapTileLoader::kRetryAfterSeconds / 2 + 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(loader->fetchesStarted(), failed) << "still in their pause";
    RunLoop::main().advance(MapTileLoader::kRetryAfterSeconds);
    ASSERT_TRUE(spin([&] { return map->loadedTileViewCount() == map->tileViewCount(); }));
    EXPECT_EQ(loader->fetchesStarted(), failed + map->tileViewCount());
    EXPECT_FALSE(showsGrid(*map));
}

// Offline, a zoom not seen before has no picture to show: a line says that the map needs the
// network there, and goes where the tiles are kept from an earlier visit, and once the network
// brings the tiles.
TEST_F(MapTilesTest, OfflineAZoomNotSeenBeforeSaysThatTheMapNeedsTheNetwork) {
    auto loader = std::make_shared<MapTileLoader>(tileTemplate(), joinPath(Sandbox::cachesDirectory(), "offline"));
    auto map = landMap(loader);
    EXPECT_EQ(map->needsNetworkNote(), nullptr) << "nothing failed while the tiles come";
    ASSERT_TRUE(spin([&] { return map->loadedTileViewCount() == map->tileViewCount(); }));
    EXPECT_EQ(map->needsNetworkNote(), nullptr);

    // The network goes: every transfer is cut off.
    service_.setCloseConnection(test::kMapTilePath);
    map->setZoomLevel(7);
    ASSERT_TRUE(spin([&] { return map->needsNetworkNote() != nullptr; }));
    // The line shows at the first failure; the pauses below count from the last one.
    ASSERT_TRUE(spin([&] { return loader->inFlight() == 0; }));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(map->needsNetworkNote()->text(), MKMapView::kNeedsNetworkNote);
    EXPECT_EQ(map->needsNetworkNote()->superview().get(), map.get());
    EXPECT_EQ(map->loadedTileViewCount(), 0u);
    EXPECT_TRUE(showsGrid(*map));

    // Back at the zoom seen before, its tiles are kept: nothing to say. At the new zoom again,
    // its tiles are still in their pause and the line is there at once.
    map->setZoomLevel(5);
    EXPECT_EQ(map->loadedTileViewCount(), map->tileViewCount());
    EXPECT_EQ(map->needsNetworkNote(), nullptr);
    map->setZoomLevel(7);
    EXPECT_NE(map->needsNetworkNote(), nullptr);

    // The network back: the map asks again after the pause, the tiles come and the line goes.
    service_.clearBehaviours(test::kMapTilePath);
    service_.setVerifySignature(test::kMapTilePath, false);
    RunLoop::main().advance(MapTileLoader::kRetryAfterSeconds + 1);
    ASSERT_TRUE(spin([&] { return map->loadedTileViewCount() == map->tileViewCount(); }));
    EXPECT_EQ(map->needsNetworkNote(), nullptr);
    EXPECT_FALSE(showsGrid(*map));
}

// The tile folder stays within its bytes (the oldest tiles go), and a file on the disk past a
// tile's bytes is not read: it is removed and the tile fetched again.
TEST_F(MapTilesTest, TheDiskKeepsTilesWithinItsBoundsAndDropsOversizedFiles) {
    const uint64_t oneTile = test::mapTileBytes(5, 16, 15).size();
    auto loader = std::make_shared<MapTileLoader>(tileTemplate(), "", 3 * oneTile);
    auto map = landMap(loader);
    ASSERT_GE(map->tileViewCount(), 4u);  // more than the folder keeps
    ASSERT_TRUE(spin([&] { return map->loadedTileViewCount() == map->tileViewCount(); }));
    EXPECT_LE(bytesBelow(loader->cacheFolder()), 3 * oneTile);

    const std::string path = joinPath(loader->cacheFolder(), "3/6/3.png");
    ASSERT_FALSE(makeDirectories(parentDirectory(path)));
    ASSERT_FALSE(writeFileAtomically(path, tileHeader(256, 256) + std::string(MapTileLoader::kMaxTileBytes, '\0')));
    orv::test::LogCapture log;
    EXPECT_FALSE(loader->tileImage({3, 6, 3}));
    EXPECT_EQ(log.linesWith({"3/6/3", "refused"}).size(), 1u) << orv::test::joinLines(log.lines());
    ASSERT_TRUE(spin([&] { return loader->inFlight() == 0; }));
    EXPECT_TRUE(loader->tileImage({3, 6, 3}));
    EXPECT_EQ(readFile(path), test::mapTileBytes(3, 6, 3));
}
