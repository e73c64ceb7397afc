/*
 * Draws sample pictures with cairo from nothing but their path, encodes them as PNG or JPEG, and
 * serves them through the local service. The folder and suffix of a path settle its pixel size,
 * its extension settles drawing and encoding, and a hash of the path without its size suffix seeds
 * colours and shapes. collectImageUrls gathers addresses from JSON, installImageFixtures registers
 * a GET route for each, and applyImageUrls rewrites the same addresses to those routes. An address
 * that is rewritten but was not installed has no picture handler.
 */
#include "support/service/ImageFixtures.h"

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "support/service/LocalService.h"
#include "support/service/SamplePages.h"

namespace orv::test {

namespace {

struct Kind {
    const char* folder;
    int width, height;  // pixels
    // Zero also switches the suffix off: "u/5_s.jpg" keeps its folder's 120 x 120, while
    // "poi/5_s.jpg" becomes 160 x 160.
    int smallSide;      // the "_s" variant: a square of this side (0: none)
};

// What each folder of the sample host holds, in the size it is shown at 2x.
const Kind kKinds[] = {
    {"note", 212, 140, 0}, {"mdd", 640, 360, 0}, {"poi", 640, 400, 160}, {"pi", 640, 480, 160},
    {"c", 640, 480, 160},  {"book", 180, 240, 0}, {"sale", 200, 150, 0}, {"theme", 600, 300, 0},
    {"ads", 608, 242, 0},  {"u", 120, 120, 0},    {"weather", 60, 60, 0}, {"badge", 40, 40, 0},
    {"sp", 120, 60, 0},    {"app", 114, 114, 0},  {"group", 60, 60, 0},  {"top", 120, 120, 0},
    {"icon", 60, 60, 0},   {"rec", 300, 300, 0},
};

bool endsWith(const std::string& s, const std::string& tail) {
    // The length is tested first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// FNV-1a over the bytes, wrapping modulo 2^32. Unlike std::hash, it gives the same seed on each
// platform and run, so the drawings stay the same.
uint32_t hashOf(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// A colour of the path's own hue, at a lightness.
void hue(cairo_t* cr, uint32_t seed, double lightness, double shift = 0) {
    // The angle is wrapped and cut into six sectors, so h lies in [0, 6) and the default case
    // below is sector 5. Seed 350 with shift 25 gives 375, wrapped to 15 degrees, so h = 0.25 and
    // x = 0.55 * 0.25 = 0.1375.
    const double h = std::fmod((seed % 360) + shift, 360.0) / 60.0;
    const double c = 0.55, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    // Centres the strongest and weakest channel on the lightness: at 0.55, m is 0.275 and the
    // example above becomes (0.825, 0.4125, 0.275). The clamp matters only for lightness below
    // 0.275 or above 0.725.
    const double m = lightness - c / 2;
    cairo_set_source_rgb(cr, std::clamp(r + m, 0.0, 1.0), std::clamp(g + m, 0.0, 1.0), std::clamp(b + m, 0.0, 1.0));
}

// A landscape: sky, sun, two ridges and water, in the path's colours.
void drawPhoto(cairo_t* cr, int w, int h, uint32_t seed) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.55, 0.75, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.85, 0.70);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 0.99, 0.80, 0.35);
    // The seed moves the sun between 0.20 and 0.79 of the width. Filling also clears the path, so
    // the next shape starts afresh.
    cairo_arc(cr, w * (0.2 + (seed % 60) / 100.0), h * 0.3, std::min(w, h) * 0.11, 0, 2 * M_PI);
    cairo_fill(cr);
    for (int ridge = 0; ridge < 2; ++ridge) {
        // The lighter, higher ridge comes first so that the darker one, its hue turned by 25
        // degrees, overlaps it as the nearer one.
        hue(cr, seed, ridge == 0 ? 0.55 : 0.38, ridge * 25.0);
        const double base = h * (ridge == 0 ? 0.62 : 0.75);
        cairo_move_to(cr, 0, h);
        cairo_line_to(cr, 0, base);
        for (int i = 0; i <= 6; ++i) {
            const double x = w * i / 6.0;
            // Takes three seed bits per point, as a height from 0 to 1. The shift runs from 0 to 6
            // for the first ridge and 7 to 13 for the second, well within the 32 bits.
            const double peak = ((seed >> (i + ridge * 7)) & 7) / 7.0;
            // Odd points are summits, and even ones are held to 0.35 of the height so that valleys
            // lie between them. With h = 400, base 248 and peak 1, a summit rises 136 pixels to y
            // = 112, since y grows downwards.
            cairo_line_to(cr, x, base - h * (0.12 + 0.22 * peak) * (i % 2 == 1 ? 1 : 0.35));
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Painted last and slightly transparent, so the feet of the ridges show through the water.
    cairo_set_source_rgba(cr, 0.30, 0.55, 0.75, 0.85);
    cairo_rectangle(cr, 0, h * 0.86, w, h * 0.14);
    cairo_fill(cr);
}

// A round badge on a transparent ground.
void drawIcon(cairo_t* cr, int w, int h, uint32_t seed) {
    // Stays under half the shorter side, leaving a clear rim: a 60 x 60 icon gets a radius of 27
    // and a white centre of 12.15.
    const double r = std::min(w, h) * 0.45;
    hue(cr, seed, 0.55);
    cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, w / 2.0, h / 2.0, r * 0.45, 0, 2 * M_PI);
    cairo_fill(cr);
}


// Expects a surface with 32-bit pixels, as sampleImageBytes creates for JPEG, and feeds it to
// libjpeg row by row.
std::string jpegOf(cairo_surface_t* surface) {
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size zero, libjpeg allocates the output itself and grows it as
    // needed. The caller then owns it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above and also set a quality, so the
    // explicit quality must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        // Rows are found by the stride, which may be wider than the pixels of a row.
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < w; ++x) {
            // Each pixel is one native 32-bit word with red in bits 16 to 23, so shifting works in
            // either byte order: 0x00F0A040 gives F0, A0, 40.
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(pixels[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(pixels[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last bytes; only then do `out` and `size` describe the whole picture.
    // Destroying the compressor leaves that buffer alone, so it is copied and freed below.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// A path without a slash is returned whole, which matches no folder in the table and so gets the
// fallback size.
std::string folderOf(const std::string& path) { return path.substr(0, path.find('/')); }

// What a picture shows: its path without the size it is drawn at. A note's cover, banner and
// big picture ("note/30001.jpg", "note/30001_banner.jpg", "note/30001_b.jpg") are one picture,
// as a photo and its square ("_s") are: one scene at every size.
std::string pictureSubjectOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    const std::string stem = path.substr(0, dot), extension = dot == std::string::npos ? "" : path.substr(dot);
    // At most one suffix is removed, in whatever folder, and the extension stays:
    // "note/30001_banner.jpg" becomes "note/30001.jpg", and "x_b_s.jpg" becomes "x_b.jpg".
    for (const std::string suffix : {"_banner", "_b", "_s"})
        if (endsWith(stem, suffix)) return stem.substr(0, stem.size() - suffix.size()) + extension;
    return path;
}

std::string servedPath(const std::string& path) { return "/img/" + path; }

}  // namespace

std::string pngOf(cairo_surface_t* surface) {
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo hands over the file in several pieces, in order. The lambda captures nothing,
            // as a C callback requires, and reaches the string through the closure pointer.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

Size sampleImagePixelSize(const std::string& path) {
    const std::string folder = folderOf(path);
    for (const Kind& kind : kKinds) {
        if (folder != kind.folder) continue;
        const bool small = kind.smallSide > 0 && (endsWith(path, "_s.jpg") || endsWith(path, "_s.png"));
        if (small) return Size{static_cast<double>(kind.smallSide), static_cast<double>(kind.smallSide)};
        if (folder == "note" && endsWith(path, "_b.jpg")) return Size{640, 400};
        if (folder == "note" && endsWith(path, "_banner.jpg")) return Size{640, 240};
        return Size{static_cast<double>(kind.width), static_cast<double>(kind.height)};
    }
    return Size{320, 200};
}

std::string sampleImageBytes(const std::string& path) {
    const Size size = sampleImagePixelSize(path);
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    const bool png = endsWith(path, ".png");
    // PNG badges need the alpha channel for their transparent ground; JPEG has none. A path that
    // does not end in ".png" becomes a JPEG, and the served content type follows the same test.
    cairo_surface_t* surface = cairo_image_surface_create(png ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    if (png) drawIcon(cr, w, h, hashOf(pictureSubjectOf(path)));
    else drawPhoto(cr, w, h, hashOf(pictureSubjectOf(path)));
    cairo_destroy(cr);
    std::string bytes = png ? pngOf(surface) : jpegOf(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// Walks arrays and object values, not keys. It appends to `out` without clearing it and keeps
// duplicates, which installImageFixtures tolerates because a second registration replaces the
// first.
void collectImageUrls(const Json& json, std::vector<std::string>& out) {
    if (json.is_string()) {
        const std::string& text = json.get_ref<const std::string&>();
        if (text.rfind(kSampleImageHost, 0) == 0) out.push_back(text);
    } else if (json.is_structured()) {
        for (const auto& value : json) collectImageUrls(value, out);
    }
}

// The service's base URL is read at the time of the call, so its port must be settled by then.
void applyImageUrls(const LocalService& service, Json& json) {
    if (json.is_string()) {
        const std::string& text = json.get_ref<const std::string&>();
        if (text.rfind(kSampleImageHost, 0) == 0)
            json = service.url(servedPath(text.substr(std::strlen(kSampleImageHost))));
        else
            applySamplePageUrl(service, json);
    } else if (json.is_structured()) {
        for (auto& value : json) applyImageUrls(service, value);
    }
}

void installImageFixtures(LocalService& service, const std::vector<std::string>& addresses) {
    struct Drawn {
        std::mutex mutex;
        std::map<std::string, std::string> bytes;
    };
    // The handlers share this cache and keep it alive after the function returns.
    auto drawn = std::make_shared<Drawn>();
    for (const std::string& address : addresses) {
        if (address.rfind(kSampleImageHost, 0) != 0) continue;
        const std::string path = address.substr(std::strlen(kSampleImageHost));
        service.setVerifySignature(servedPath(path), false);
        service.on("GET", servedPath(path), [drawn, path](const ServiceRequest&, ServiceReply& reply) {
            std::string bytes;
            {
                // Drawing happens under the lock, so simultaneous requests for a new picture draw
                // it once and the later ones wait.
                std::lock_guard lock(drawn->mutex);
                auto it = drawn->bytes.find(path);
                if (it == drawn->bytes.end()) it = drawn->bytes.emplace(path, sampleImageBytes(path)).first;
                // Copied rather than moved, because the cached bytes must serve later requests.
                bytes = it->second;
            }
            reply.body = std::move(bytes);
            reply.contentType = endsWith(path, ".png") ? "image/png" : "image/jpeg";
        });
    }
}

}  // namespace orv::test
