/*
 * Draws map tiles with cairo and answers two GET paths of the local service, one for tiles and one
 * for shifted coordinates. A tile request passes the parameter checks to mapTileBytes, which looks
 * in a process-wide cache and calls drawTile on a miss. TileFrame turns longitude and latitude
 * into pixels of one tile, so scenery given in degrees fits together across neighbouring tiles and
 * zooms. A refused tile is an empty string, which the handler turns into a 404.
 */
#include "support/service/MapFixtures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>

#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"

namespace orv::test {

namespace {

constexpr int kTile = 256;

// Web Mercator of the whole world in [0, 1] on both axes.
double worldX(double longitude) { return (longitude + 180) / 360; }
// The result grows from north to south: latitude 0 gives s = 0 and so 0.5, northern latitudes give
// less. At a pole the logarithm is not finite, so pass only latitudes short of 90.
double worldY(double latitude) {
    const double s = std::sin(latitude * std::numbers::pi / 180);
    return 0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi);
}

// One tile's place in a world picture 256 * 2^z pixels wide (512 at zoom 1). px and py subtract
// the tile's corner, so points off the tile come out below 0 or above 256 and cairo clips them.
struct TileFrame {
    int z;
    long long x, y;
    double scale() const { return kTile * std::exp2(z); }
    double px(double longitude) const { return worldX(longitude) * scale() - double(x) * kTile; }
    double py(double latitude) const { return worldY(latitude) * scale() - double(y) * kTile; }
    // Pixels per degree of latitude / longitude here (for sizes given in degrees).
    double pixelsPerDegreeLongitude() const { return scale() / 360; }
};

void setRGB(cairo_t* cr, unsigned rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Roads every `step` degrees, across the tile, `width` pixels wide.
void drawGrid(cairo_t* cr, const TileFrame& f, double step, double width, unsigned colour) {
    // The tile's edges in degrees, found by inverting worldX and worldY. Rows count southwards, so
    // row y gives the top latitude and row y + 1 the bottom.
    const double lngLeft = double(f.x) * kTile / f.scale() * 360 - 180;
    const double lngRight = double(f.x + 1) * kTile / f.scale() * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * double(f.y) * kTile / f.scale());
    const double latTop = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    const double n2 = std::numbers::pi * (1 - 2 * double(f.y + 1) * kTile / f.scale());
    const double latBottom = std::atan(std::sinh(n2)) * 180 / std::numbers::pi;
    setRGB(cr, colour);
    cairo_set_line_width(cr, width);
    // Starting at a multiple of the step, not at the tile's edge, makes roads meet across tiles: a
    // left edge of 116.37 with step 0.05 starts at 116.35. The extra step at the end catches a
    // road just outside whose width reaches in.
    for (double lng = std::floor(lngLeft / step) * step; lng <= lngRight + step; lng += step) {
        cairo_move_to(cr, f.px(lng), -2);
        cairo_line_to(cr, f.px(lng), kTile + 2);
    }
    for (double lat = std::floor(latBottom / step) * step; lat <= latTop + step; lat += step) {
        cairo_move_to(cr, -2, f.py(lat));
        cairo_line_to(cr, kTile + 2, f.py(lat));
    }
    cairo_stroke(cr);
}

std::string drawTile(int z, long long x, long long y) {
    const TileFrame f{z, x, y};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kTile, kTile);
    cairo_t* cr = cairo_create(surface);
    setRGB(cr, 0xF2EFE9);  // land
    cairo_paint(cr);

    // A park around the palace, water to its north-west and a river across the south.
    setRGB(cr, 0xC8E6B4);
    cairo_rectangle(cr, f.px(116.3890), f.py(39.9245), f.px(116.4055) - f.px(116.3890), f.py(39.9080) - f.py(39.9245));
    cairo_fill(cr);
    setRGB(cr, 0xA9CCEB);
    const double lakeRadius = 0.012 * f.pixelsPerDegreeLongitude();
    cairo_arc(cr, f.px(116.3800), f.py(39.9380), lakeRadius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // The width follows the zoom but stays at least 3 pixels: 0.004 degrees is about 2.9 pixels at
    // zoom 10 and about 5.8 at zoom 11.
    cairo_set_line_width(cr, std::max(3.0, 0.004 * f.pixelsPerDegreeLongitude()));
    cairo_move_to(cr, f.px(116.20), f.py(39.860));
    for (double lng = 116.20; lng <= 116.62; lng += 0.01)
        cairo_line_to(cr, f.px(lng), f.py(39.860 + 0.006 * std::sin((lng - 116.2) * 40)));
    cairo_stroke(cr);

    // Streets only where they are far enough apart to read; main roads from zoom 8.
    if (z >= 13) drawGrid(cr, f, 0.01, z >= 15 ? 4 : 2, 0xFFFFFF);
    if (z >= 8) drawGrid(cr, f, 0.05, z >= 11 ? 5 : 2, 0xF7D58B);

    // A ring road around the old city.
    if (z >= 9) {
        setRGB(cr, 0xF0B35A);
        cairo_set_line_width(cr, z >= 12 ? 6 : 3);
        cairo_rectangle(cr, f.px(116.355), f.py(39.950), f.px(116.440) - f.px(116.355), f.py(39.870) - f.py(39.950));
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    std::string bytes = pngOf(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

bool readNumber(const std::string& text, long long& out) {
    // Digits only, so signs and spaces are refused, and at most 12 of them, so stoll cannot
    // overflow or throw.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoll(text);
    return true;
}

}  // namespace

std::string mapTileBytes(int z, long long x, long long y) {
    if (z < 0 || z > 20) return "";
    const long long n = 1ll << z;
    if (x < 0 || y < 0 || x >= n || y >= n) return "";
    static std::mutex mutex;
    static std::map<std::tuple<int, long long, long long>, std::string> drawn;
    // Held while drawing too, so a tile asked for twice at once is drawn once; the string is
    // copied out before the lock is released.
    std::lock_guard lock(mutex);
    auto key = std::make_tuple(z, x, y);
    auto it = drawn.find(key);
    if (it == drawn.end()) it = drawn.emplace(key, drawTile(z, x, y)).first;
    return it->second;
}

void installMapFixtures(LocalService& service) {
    service.setVerifySignature(kMapTilePath, false);
    service.on("GET", kMapTilePath, [](const ServiceRequest& request, ServiceReply& reply) {
        long long z = 0, x = 0, y = 0;
        std::string bytes;
        // The zoom is checked before it is narrowed to int, as 4294967296 passes readNumber and
        // would become zoom 0.
        if (readNumber(request.param("z"), z) && readNumber(request.param("x"), x) && readNumber(request.param("y"), y) &&
            z <= 20)
            bytes = mapTileBytes(int(z), x, y);
        if (bytes.empty()) {
            reply.status = 404;
            reply.contentType = "text/plain; charset=utf-8";
            reply.body = "no such tile";
            return;
        }
        reply.contentType = "image/png";
        reply.headers.emplace_back("Cache-Control", "max-age=86400");
        reply.body = std::move(bytes);
    });
    service.setVerifySignature(kMapOffsetPath, false);
    service.on("GET", kMapOffsetPath, [](const ServiceRequest& request, ServiceReply& reply) {
        reply.contentType = "text/plain; charset=utf-8";
        char* end = nullptr;
        const std::string latText = request.param("lat"), lonText = request.param("lon");
        const double lat = std::strtod(latText.c_str(), &end);
        // strtod must have stopped at the terminator, which refuses "39.9x"; empty text needs its
        // own test because there it stops at the terminator too.
        const bool latOk = !latText.empty() && end && *end == '\0';
        const double lon = std::strtod(lonText.c_str(), &end);
        const bool lonOk = !lonText.empty() && end && *end == '\0';
        if (!latOk || !lonOk) {
            reply.status = 400;
            reply.body = "bad coordinate";
            return;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.6f,%.6f", lat + kMapOffsetLatitudeShift, lon + kMapOffsetLongitudeShift);
        reply.body = text;
    });
}

}  // namespace orv::test
