// The map panned across 100 tile positions (a 10 x 10 walk over the sample area at zoom 14,
// one tile apart) with every tile already in the loader's memory: each iteration is one frame,
// the map moved to the next position and drawn at 2x as the screen would show it. The tiles
// come once from the local service before timing.
#include <benchmark/benchmark.h>

#include "BenchHome.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/maps/MKMapView.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIWindow.h"
#include "support/service/LocalService.h"
#include "support/service/MapFixtures.h"

namespace {

constexpr int kSide = 10;  // 10 x 10 positions
constexpr double kZoom = 14;

std::vector<orv::CLLocationCoordinate2D> positions() {
    // One tile of zoom 14 is 360 / 2^14 degrees of longitude wide.
    const double step = 360.0 / (1 << 14);
    std::vector<orv::CLLocationCoordinate2D> out;
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col)
            out.push_back({39.95 - row * step * 0.77, 116.33 + (row % 2 ? kSide - 1 - col : col) * step});
    return out;
}

void BM_MapPanFrameWarmCache(benchmark::State& state) {
    orv::test::LocalService service;
    orv::test::installMapFixtures(service);
    if (!service.start()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    auto loader = std::make_shared<orv::MapTileLoader>(service.url(orv::test::kMapTilePath) + "?z={z}&x={x}&y={y}");
    auto window = std::make_shared<orv::UIWindow>(orv::makeRect(0, 0, 320, 568));
    auto map = std::make_shared<orv::MKMapView>(orv::makeRect(0, 0, 320, 568));
    window->addSubview(map);
    window->makeKeyAndVisible();
    map->layoutIfNeeded();
    map->setZoomLevel(kZoom);
    map->setTileLoader(loader);
    const auto walk = positions();
    // Warm: every position's tiles fetched and held.
    for (const auto& p : walk) {
        map->setCenterCoordinate(p);
        orv::RunLoop::main().runUntil([&] { return map->loadedTileViewCount() == map->tileViewCount(); }, 30);
    }
    const size_t fetched = loader->fetchesStarted();
    size_t i = 0;
    for (auto _ : state) {
        map->setCenterCoordinate(walk[i++ % walk.size()]);
        auto frame = orv::renderView(*map, 2);
        benchmark::DoNotOptimize(frame);
    }
    if (loader->fetchesStarted() != fetched) state.SkipWithError("a tile was fetched while timing: the cache was not warm");
    state.counters["tiles_per_frame"] = static_cast<double>(map->tileViewCount());
    state.counters["frames"] = static_cast<double>(state.iterations());
    window->setHidden(true);
    service.stop();
}
BENCHMARK(BM_MapPanFrameWarmCache)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::runInTemporaryHome(argc, argv, ORV_BENCH_RESOURCES_DIR, [] {
        orv::RunLoop::main();
    });
}
