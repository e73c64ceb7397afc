// Drawing the view tree with cairo. Each view draws in its superview's bounds space, placed by
// its centre, transform and bounds exactly as hit testing and coordinate conversion place it;
// then, in its own bounds space: the layer's background (with the corner radius), the view's
// content (image, text), drawing-only sublayers and subviews (clipped when the view clips),
// and last the border, over everything, as the layer composites it. A view with an alpha
// below one draws into a group that is then laid down with that alpha.
#include "platform/ui/ScreenRenderer.h"

#include <sys/mman.h>

#include <cairo.h>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/ImageSurfaces.h"
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <csetjmp>
#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/HeapPreparation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

// Beyond this many pixels a side an image is refused rather than allocated without bound
// (a screen, or an image from the network that claims an absurd size).
constexpr int64_t kMaxRenderPixelsPerSide = 16384;
constexpr int64_t kMaxImagePixels = 64ll * 1024 * 1024;
// A decoded picture costs four bytes a pixel for as long as a drawing pass holds it: beyond
// this many (64 MB) a picture is not decoded (the image cache refuses such pictures anyway).
constexpr int64_t kMaxDecodedPixels = 4096ll * 4096;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

bool sizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxRenderPixelsPerSide && height <= kMaxRenderPixelsPerSide &&
           width * height <= kMaxImagePixels;
}

// A side of a frame of `points` at `scale`, in whole pixels.
double framePixels(double points, double scale) { return std::ceil(points * scale - 1e-9); }

bool decodedSizeAllowed(int64_t width, int64_t height) {
    return sizeAllowed(width, height) && width * height <= kMaxDecodedPixels;
}

bool isJpegData(const std::string& bytes) {
    return bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8;
}

bool isPngData(const std::string& bytes) {
    return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// A PNG picture stored row after row (not interlaced: its header's last byte is 0), which can
// be read one row at a time.
bool isSequentialPngData(const std::string& bytes) {
    return isPngData(bytes) && bytes.size() > 28 && bytes.compare(12, 4, "IHDR") == 0 && bytes[28] == 0;
}

// Pictures decoded at a reduced size: JPEG ones (libjpeg reduces as it decodes) and PNG ones
// read row by row (each pixel the mean of the block it stands for).
bool isReducibleData(const std::string& bytes) { return isJpegData(bytes) || isSequentialPngData(bytes); }

// The largest of libjpeg's reductions (1/2, 1/4, 1/8) that still gives at least the pixels a
// picture is drawn at: a large photo shown small decodes at a fraction of its time and memory.
int jpegReductionFor(const Size& pixels, double drawnWidth, double drawnHeight) {
    for (int reduction : {8, 4, 2})
        if (std::ceil(pixels.width / reduction) >= drawnWidth && std::ceil(pixels.height / reduction) >= drawnHeight)
            return reduction;
    return 1;
}

// ---- Decoding ------------------------------------------------------------------------------

SurfacePtr decodePng(const std::string& bytes) {
    struct Reader {
        const std::string* bytes;
        size_t at = 0;
    } reader{&bytes};
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

// ---- PNG row by row -------------------------------------------------------------------------

struct PngSource {
    const std::string* bytes;
    size_t at;
};

void pngRead(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes->size() - source->at < length) png_error(png, "truncated");
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}
[[noreturn]] void pngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

// As cairo premultiplies a PNG's colours by their alpha, so that a reduced picture matches
// the whole one.
inline uint32_t pngPremultiplied(uint32_t alpha, uint32_t colour) {
    const uint32_t t = alpha * colour + 0x80;
    return ((t >> 8) + t) >> 8;
}

// Reads a PNG picture's rows one at a time. With `out`, a sequential picture is decoded into a
// new surface with each side divided by `reduction` (rounded up), each pixel the mean of the
// block it stands for, so that no more than a row of the whole picture is ever held; without,
// every row of any PNG picture is read and checked into one row's room and no pixels are
// made. libpng reports errors by a long jump, so nothing with a destructor lives in this frame.
bool readPngRows(const std::string& bytes, int reduction, cairo_surface_t** out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{&bytes, 0};
    cairo_surface_t* volatile surface = nullptr;
    unsigned char* volatile row = nullptr;
    uint32_t* volatile sums = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(row);
        std::free(sums);
        if (surface) cairo_surface_destroy(surface);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!sizeAllowed(width, height)) png_error(png, "too large");
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // RGBA, 8 bits each
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
    row = static_cast<unsigned char*>(std::malloc(size_t(width) * 4));
    if (!row) png_error(png, "no memory");
    if (!out) {
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    } else {
        if (passes != 1 || reduction < 1) png_error(png, "not sequential");
        const uint32_t r = uint32_t(reduction);
        const uint32_t outWidth = (width + r - 1) / r, outHeight = (height + r - 1) / r;
        if (!decodedSizeAllowed(outWidth, outHeight)) png_error(png, "too large");
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(outWidth), int(outHeight));
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) png_error(png, "no surface");
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const size_t stride = size_t(cairo_image_surface_get_stride(surface));
        // Premultiplied sums of the block row under way: alpha, red, green, blue per column.
        sums = static_cast<uint32_t*>(std::calloc(size_t(outWidth) * 4, sizeof(uint32_t)));
        if (!sums) png_error(png, "no memory");
        uint32_t rowsSummed = 0;
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(png, row, nullptr);
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned char* p = row + size_t(x) * 4;
                uint32_t* sum = sums + size_t(x / r) * 4;
                sum[0] += p[3];
                sum[1] += pngPremultiplied(p[3], p[0]);
                sum[2] += pngPremultiplied(p[3], p[1]);
                sum[3] += pngPremultiplied(p[3], p[2]);
            }
            if (++rowsSummed < r && y + 1 < height) continue;
            auto* pixels = reinterpret_cast<uint32_t*>(data + size_t(y / r) * stride);
            for (uint32_t ox = 0; ox < outWidth; ++ox) {
                uint32_t* sum = sums + size_t(ox) * 4;
                const uint32_t count = std::min(r, width - ox * r) * rowsSummed;
                const uint32_t half = count / 2;
                pixels[ox] = ((sum[0] + half) / count) << 24 | ((sum[1] + half) / count) << 16 |
                             ((sum[2] + half) / count) << 8 | ((sum[3] + half) / count);
                sum[0] = sum[1] = sum[2] = sum[3] = 0;
            }
            rowsSummed = 0;
        }
        cairo_surface_mark_dirty(surface);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(row);
    std::free(sums);
    if (out) *out = surface;
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool wholeOnly = false;  // bytes that end before the picture does are an error
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void jpegQuiet(j_common_ptr) {}
// libjpeg only warns of bytes that end early, and decodes the rest of the picture grey.
void jpegWarning(j_common_ptr info, int level) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && error->wholeOnly && info->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(info);
}

// libjpeg reports errors by a long jump, so nothing with a destructor lives in this frame.
// `reduction` (1, 2, 4 or 8) divides each side as libjpeg decodes. `wholeOnly`: bytes cut
// short give nothing (otherwise the part they hold, the rest grey).
cairo_surface_t* decodeJpegRaw(const std::string& bytes, int reduction, bool wholeOnly = false) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.output_message = jpegQuiet;
    error.manager.emit_message = jpegWarning;
    error.wholeOnly = wholeOnly;
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // cairo's RGB24 pixel is one native 32-bit word 0x00RRGGBB.
    if (cmyk) info.out_color_space = JCS_CMYK;
    else if constexpr (std::endian::native == std::endian::little) info.out_color_space = JCS_EXT_BGRX;
    else info.out_color_space = JCS_EXT_XRGB;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(reduction);
    jpeg_calc_output_dimensions(&info);
    if (!decodedSizeAllowed(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        unsigned char* row = data + static_cast<size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
        if (!cmyk) continue;
        // Adobe's CMYK JPEGs store the inks inverted: the colour is (c * k, m * k, y * k).
        auto* pixels = reinterpret_cast<uint32_t*>(row);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            const unsigned char* p = row + x * 4;
            const uint32_t k = p[3];
            const uint32_t r = p[0] * k / 255, g = p[1] * k / 255, b = p[2] * k / 255;
            pixels[x] = (r << 16) | (g << 8) | b;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::atomic<unsigned long> gPicturesDecoded{0};

// The size a picture decodes to: a JPEG's header size reduced as libjpeg reduces it (each side
// rounded up); any other picture decodes whole.
Size decodedPixelSize(const UIImage& image, int reduction) {
    const Size& px = image.pixelSize();
    if (reduction <= 1 || !isReducibleData(image.data())) return px;
    return Size{std::ceil(px.width / reduction), std::ceil(px.height / reduction)};
}

// `reduction` applies to JPEG pictures only (a PNG decodes whole).
SurfacePtr decode(const UIImage& image, int reduction = 1) {
    // Pixels already decoded are drawn from as they are.
    if (cairo_surface_t* pixels = image.surface()) return SurfacePtr(cairo_surface_reference(pixels));
    gPicturesDecoded.fetch_add(1, std::memory_order_relaxed);
    const Size size = decodedPixelSize(image, reduction);
    if (!decodedSizeAllowed(static_cast<int64_t>(size.width), static_cast<int64_t>(size.height))) return nullptr;
    const std::string& bytes = image.data();
    if (isJpegData(bytes)) return SurfacePtr(decodeJpegRaw(bytes, reduction));
    if (!isPngData(bytes)) return nullptr;
    if (reduction <= 1 || !isSequentialPngData(bytes)) return decodePng(bytes);
    cairo_surface_t* reduced = nullptr;
    if (!readPngRows(bytes, reduction, &reduced)) return nullptr;
    return SurfacePtr(reduced);
}

// How much a picture drawn at `drawn` device pixels is reduced as it decodes.
int reductionFor(const UIImage& image, double drawnWidth, double drawnHeight) {
    if (!isReducibleData(image.data()) || !(drawnWidth > 0) || !(drawnHeight > 0)) return 1;
    return jpegReductionFor(image.pixelSize(), drawnWidth, drawnHeight);
}

// ---- Drawing -------------------------------------------------------------------------------

void setColor(cairo_t* cr, const UIColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
    const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    radius = std::clamp(radius, 0.0, std::max(0.0, std::min(w, h) / 2));
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The border lies inside the bounds, as the layer draws it.
void strokeBorder(cairo_t* cr, const Rect& r, double radius, double width, const UIColor& color) {
    if (width <= 0 || color.isClear()) return;
    const double half = std::min(width, std::min(r.size.width, r.size.height)) / 2;
    roundedRect(cr, rectInset(r, half, half), std::max(0.0, radius - half));
    cairo_set_line_width(cr, half * 2);
    setColor(cr, color);
    cairo_stroke(cr);
}

// Blurs 8-bit coverage in place, as a Gaussian of deviation `sigma` pixels is approached by
// three box blurs each way.
void blurCoverage(unsigned char* data, int width, int height, int stride, double sigma) {
    if (!data || width <= 0 || height <= 0 || !(sigma > 0)) return;
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<int> line(static_cast<size_t>(std::max(width, height)));
    // One box pass along a line of `n` samples `step` bytes apart; beyond the ends is empty.
    auto pass = [&](unsigned char* first, int n, int step) {
        for (int i = 0; i < n; ++i) line[size_t(i)] = first[ptrdiff_t(i) * step];
        int sum = 0;
        for (int i = 0; i <= radius && i < n; ++i) sum += line[size_t(i)];
        const int size = 2 * radius + 1;
        for (int i = 0; i < n; ++i) {
            first[ptrdiff_t(i) * step] = static_cast<unsigned char>((sum + size / 2) / size);
            if (i + radius + 1 < n) sum += line[size_t(i + radius + 1)];
            if (i - radius >= 0) sum -= line[size_t(i - radius)];
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) pass(data + ptrdiff_t(y) * stride, width, 1);
        for (int x = 0; x < width; ++x) pass(data + x, height, stride);
    }
}

// Where the image goes within the box for the content mode.
Rect placeImage(const Size& image, const Rect& box, UIViewContentMode mode) {
    const double bw = box.size.width, bh = box.size.height;
    double w = image.width, h = image.height;
    switch (mode) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw:
            return box;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            const double sx = bw / w, sy = bh / h;
            const double s = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            w *= s;
            h *= s;
            break;
        }
        default: break;
    }
    // Which edge the image keeps to, across and down: -1 the left or top, 0 the middle, 1 the
    // right or bottom.
    int across = 0, down = 0;
    switch (mode) {
        case UIViewContentMode::Top: down = -1; break;
        case UIViewContentMode::Bottom: down = 1; break;
        case UIViewContentMode::Left: across = -1; break;
        case UIViewContentMode::Right: across = 1; break;
        case UIViewContentMode::TopLeft: across = -1; down = -1; break;
        case UIViewContentMode::TopRight: across = 1; down = -1; break;
        case UIViewContentMode::BottomLeft: across = -1; down = 1; break;
        case UIViewContentMode::BottomRight: across = 1; down = 1; break;
        default: break;
    }
    const double x = box.origin.x + (bw - w) * (across + 1) / 2;
    const double y = box.origin.y + (bh - h) * (down + 1) / 2;
    return makeRect(x, y, w, h);
}

// A disabled button with no look of its own for the disabled state (another title colour,
// image or background than its normal one) draws faint, as the phone's do, so that it does not
// pass for one that works.
double stateOpacityOf(const UIView& view) {
    constexpr double kDisabledButtonOpacity = 0.4;
    const auto* button = dynamic_cast<const UIButton*>(&view);
    if (!button || button->isEnabled()) return 1;
    const bool ownLook =
        button->titleColorForState(UIControlStateDisabled) != button->titleColorForState(UIControlStateNormal) ||
        button->imageForState(UIControlStateDisabled) != button->imageForState(UIControlStateNormal) ||
        button->backgroundImageForState(UIControlStateDisabled) != button->backgroundImageForState(UIControlStateNormal);
    return ownLook ? 1 : kDisabledButtonOpacity;
}

using DecodedImage = std::pair<std::shared_ptr<UIImage>, SurfacePtr>;
// By picture and the reduction it was decoded at.
using DecodedImageKey = std::pair<const UIImage*, int>;
struct DecodedImageKeyHash {
    size_t operator()(const DecodedImageKey& key) const {
        return std::hash<const UIImage*>()(key.first) ^ (static_cast<size_t>(key.second) << 1);
    }
};
using DecodedImages = std::unordered_map<DecodedImageKey, DecodedImage, DecodedImageKeyHash>;

// Decoded pictures kept between frames and screens, most recently used first, within a budget
// of pixel bytes: a screen opened again, or an icon shown on many screens, is not decoded
// again. Entries hold their picture weakly, so a picture that is gone is never matched by
// another one made at its address.
class RecentDecodes {
public:
    static constexpr size_t kBudgetBytes = 24u << 20;
    static constexpr size_t kMaxEntries = 512;

    static RecentDecodes& shared() {
        static auto* cache = new RecentDecodes();  // never destroyed: frames may be drawn at exit
        return *cache;
    }

    // A new reference to the decoded pixels, or null when they are not here. Pixels a worker
    // is decoding for the frame (decodeAhead) are waited for; a decoding no worker has begun
    // yet is taken back (the caller decodes), so that busy workers never hold a frame up.
    std::optional<SurfacePtr> find(const std::shared_ptr<UIImage>& image, int reduction) {
        std::unique_lock lock(mutex_);
        const DecodedImageKey key{image.get(), reduction};
        if (auto ahead = ahead_.find(key); ahead != ahead_.end() && ahead->second.image == image) {
            if (ahead->second.begun)
                decoded_.wait(lock, [&] { return !ahead_.count(key); });
            else
                ahead_.erase(ahead);
        }
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        if (it->second->image.lock() != image) {
            dropLocked(it->second);
            return std::nullopt;
        }
        entries_.splice(entries_.begin(), entries_, it->second);
        cairo_surface_t* pixels = it->second->surface.get();
        return SurfacePtr(pixels ? cairo_surface_reference(pixels) : nullptr);
    }

    void keep(const std::shared_ptr<UIImage>& image, int reduction, cairo_surface_t* pixels) {
        std::lock_guard lock(mutex_);
        keepLocked(image, reduction, pixels);
    }

    // Starts decoding the picture on a worker for a frame about to draw it, unless its pixels
    // are here or on their way: the frame draws what comes before it meanwhile, and takes back
    // the pictures the worker has not begun. Only pictures that are kept once decoded (the
    // frame finds them here), a few at a time.
    void decodeAhead(const std::shared_ptr<UIImage>& image, int reduction) {
        const Size size = decodedPixelSize(*image, reduction);
        const double bytes = size.width * size.height * 4;
        if (!(bytes > 0) || bytes > double(kBudgetBytes / 4)) return;
        const DecodedImageKey key{image.get(), reduction};
        {
            std::lock_guard lock(mutex_);
            if (ahead_.size() >= kMaxAhead || ahead_.count(key)) return;
            if (auto it = index_.find(key); it != index_.end() && it->second->image.lock() == image) return;
            ahead_.emplace(key, Ahead{image, false});
        }
        // One at a time, beside the frame's own thread: more would take that thread's core.
        static auto* queue = new SerialQueue("orv.ui.decode-ahead");  // workers may run it at exit
        queue->async([this, image, reduction, key]() mutable {
            // The picture is let go of on the main thread, where pictures live.
            auto release = [&image] { dispatchMain([held = std::move(image)] {}); };
            {
                std::lock_guard lock(mutex_);
                auto ahead = ahead_.find(key);
                if (ahead == ahead_.end() || ahead->second.image != image) return release();  // taken back
                ahead->second.begun = true;
            }
            SurfacePtr pixels = decode(*image, reduction);
            {
                std::lock_guard lock(mutex_);
                keepLocked(image, reduction, pixels.get());
                // Still listed: a decoding under way is waited for, never taken back.
                if (auto ahead = ahead_.find(key); ahead != ahead_.end()) {
                    std::shared_ptr<UIImage> held = std::move(ahead->second.image);
                    ahead_.erase(ahead);
                }  // `image` still holds the picture
            }
            decoded_.notify_all();
            release();
        });
    }

private:
    static constexpr size_t kMaxAhead = 16;
    struct Ahead {
        std::shared_ptr<UIImage> image;  // held until its pixels are kept
        bool begun;                      // a worker decodes it now
    };

    void keepLocked(const std::shared_ptr<UIImage>& image, int reduction, cairo_surface_t* pixels) {
        const size_t bytes = pixels ? size_t(cairo_image_surface_get_stride(pixels)) *
                                          size_t(std::max(0, cairo_image_surface_get_height(pixels)))
                                    : 0;
        if (bytes > kBudgetBytes / 4) return;  // one big picture would push out everything else
        const DecodedImageKey key{image.get(), reduction};
        if (auto old = index_.find(key); old != index_.end()) dropLocked(old->second);
        entries_.push_front(Entry{key, image, SurfacePtr(pixels ? cairo_surface_reference(pixels) : nullptr), bytes});
        index_[key] = entries_.begin();
        bytes_ += bytes;
        while (!entries_.empty() && (bytes_ > kBudgetBytes || entries_.size() > kMaxEntries))
            dropLocked(std::prev(entries_.end()));
    }

    struct Entry {
        DecodedImageKey key;
        std::weak_ptr<UIImage> image;
        SurfacePtr surface;  // null: the picture could not (or may not) be decoded
        size_t bytes;
    };
    void dropLocked(std::list<Entry>::iterator entry) {
        bytes_ -= entry->bytes;
        index_.erase(entry->key);
        entries_.erase(entry);
    }

    std::mutex mutex_;
    std::condition_variable decoded_;
    // Pictures on their way to a worker or being decoded there.
    std::unordered_map<DecodedImageKey, Ahead, DecodedImageKeyHash> ahead_;
    std::list<Entry> entries_;
    std::unordered_map<DecodedImageKey, std::list<Entry>::iterator, DecodedImageKeyHash> index_;
    size_t bytes_ = 0;
};

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int32_t right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return PixelRect{};
    return PixelRect{left, top, right - left, bottom - top};
}

// The pixels a view draws of itself may change: a change shows in that rectangle only.
struct DrawnView {
    PixelRect box;       // where its own drawing lands on the screen (may be empty: clipped away)
    std::string print;   // everything its pixels depend on, byte for byte
};

// What one walk of the screen found: each view drawn, by its address, and the images it held
// (kept alive until the next walk, so that no new image can take an old one's address).
struct DrawnScreen {
    std::unordered_map<const void*, DrawnView> views;
    std::vector<std::shared_ptr<UIImage>> images;
};

template <class T>
void appendBytes(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void appendColor(std::string& out, const std::optional<UIColor>& c) {
    appendBytes(out, c.has_value());
    if (c) appendBytes(out, *c);
}
void appendText(std::string& out, const std::string& text) {
    appendBytes(out, text.size());
    out += text;
}
void appendFont(std::string& out, const UIFont& font) {
    appendText(out, font.fontName);
    appendBytes(out, font.pointSize);
    appendBytes(out, font.bold);
}
// How far a text's shadow spreads past its glyphs for a blur radius: about as far again as the
// radius, as on the phone (none without a blur).
double shadowSpread(double blur) { return blur > 0 ? std::ceil(blur * 1.5) : 0; }

void appendRect(std::string& out, const Rect& r) {
    appendBytes(out, r.origin.x);
    appendBytes(out, r.origin.y);
    appendBytes(out, r.size.width);
    appendBytes(out, r.size.height);
}

// One pass over view trees. It either draws them (all of it, or only the views whose own
// drawing meets `damage`) or records what each view would draw (DrawnScreen), placing every
// view by the same steps either way, so that the record never disagrees with the pixels.
class Painter {
public:
    explicit Painter(cairo_t* cr) : cr_(cr) {}

    // Drawing only the views whose own pixels meet the region (the rest would change nothing).
    void limitTo(const cairo_region_t* damage) { damage_ = damage; }
    // Records instead of drawing; `clip` is the screen's pixel rectangle.
    void recordInto(DrawnScreen* screen, PixelRect clip) {
        record_ = screen;
        clips_.assign(1, Clip{clip, ExactBox{double(clip.x), double(clip.y), double(clip.x) + clip.width,
                                             double(clip.y) + clip.height}});
    }
    // Starts decoding, on workers, the pictures that drawing the windows now would decode
    // (`screen`: the frame's pixel rectangle), so that the frame draws other views meanwhile
    // and takes each picture as it comes (RecentDecodes::find).
    void decodeAheadOf(const std::vector<std::shared_ptr<UIWindow>>& windows, PixelRect screen) {
        DrawnScreen scratch;
        recordInto(&scratch, screen);
        aheadOnly_ = true;
        drawWindows(windows);
        aheadOnly_ = false;
        record_ = nullptr;
        clips_.clear();
    }
    // Decoded images kept across passes (the caller drops those no longer shown).
    void shareImages(DecodedImages* images) {
        sharedImages_ = images;
    }

    // Draws the windows back to front, each as drawPlaced does.
    void drawWindows(const std::vector<std::shared_ptr<UIWindow>>& windows) {
        for (size_t i = 0; i < windows.size(); ++i) {
            path_.push_back(uint32_t(i));
            drawPlaced(*windows[i]);
            path_.pop_back();
        }
    }

    // Places the view in its superview's bounds space, then draws it, as the screen shows it
    // now: the layer's presentation (its animations played to the run loop's time).
    void drawPlaced(const UIView& view) {
        if (view.isHidden()) return;
        const CALayer& layer = *view.layer();
        const CALayerPresentation p = layer.presentation();
        if (p.opacity <= 0) return;
        AffineTransform m;
        if (CATransform3DIsAffine(p.transform) && layer.anchorPointZ() == 0) {
            m = CATransform3DGetAffineTransform(p.transform);
        } else if (!CATransform3DProjectedAffine(p.transform, p.bounds.size, layer.anchorPointZ(), &m)) {
            return;  // behind the eye or edge on
        }
        const double det = m.a * m.d - m.b * m.c;
        if (std::fabs(det) < 1e-12) return;  // flattened to nothing (cairo refuses such a matrix)
        if (det < 0 && !layer.isDoubleSided() && !CATransform3DIsAffine(p.transform)) return;  // faces away
        cairo_save(cr_);
        cairo_translate(cr_, p.position.x, p.position.y);
        cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
        cairo_transform(cr_, &cm);
        cairo_translate(cr_, -p.bounds.size.width / 2, -p.bounds.size.height / 2);
        drawBody(view, &p);
        cairo_restore(cr_);
    }

    // Draws the view with the current origin at its top left corner.
    void drawBody(const UIView& view, const CALayerPresentation* placed = nullptr) {
        if (view.isHidden()) return;
        const CALayer& layer = *view.layer();
        CALayerPresentation p = placed ? *placed : layer.presentation();
        p.opacity *= stateOpacityOf(view);
        if (p.opacity <= 0) return;
        const Rect& b = p.bounds;
        cairo_save(cr_);
        cairo_translate(cr_, -b.origin.x, -b.origin.y);
        const bool clip = view.clipsToBounds() || layer.masksToBounds();
        bool own = true;
        if (record_) {
            if (!aheadOnly_) recordView(view, layer, p, clip);
            decodeAheadFor(view);
            own = false;
        } else if (damage_) {
            const PixelRect box = deviceBox(ownExtent(view, layer, b));
            const cairo_rectangle_int_t r{box.x, box.y, box.width, box.height};
            own = box.width > 0 && cairo_region_contains_rectangle(damage_, &r) != CAIRO_REGION_OVERLAP_OUT;
        }
        // A group covers the clip's whole extent unless it is told where its drawing can land.
        std::optional<Rect> reach;
        if (!record_ && p.opacity < 1) {
            if (clip) reach = b;
            else reach = treeExtent(view, layer, b, 0);
        }
        drawLayered(layer, own ? p.backgroundColor : std::nullopt, b, p.opacity, clip, own, reach, [&] {
            if (own) {
                drawContent(view);
                drawSublayers(layer);
            }
            const auto& subviews = view.subviews();
            for (size_t i = 0; i < subviews.size(); ++i) {
                path_.push_back(uint32_t(i));
                drawPlaced(*subviews[i]);
                path_.pop_back();
            }
        });
        cairo_restore(cr_);
    }

    // The keyboard's panel as one more drawn thing of the screen.
    void recordKeyboard() {
        if (!record_) return;
        DrawnView drawn;
        appendBytes(drawn.print, UIKeyboard::isVisible());
        if (UIKeyboard::isVisible()) {
            const Rect panel = UIKeyboard::shownFrame();
            appendRect(drawn.print, panel);
            appendText(drawn.print, UIKeyboard::returnKeyLabel());  // the return key's cap
            appendBytes(drawn.print, UIKeyboard::plane());
            appendBytes(drawn.print, UIKeyboard::isShifted());
            drawn.box = clipped(deviceBox(panel));
        }
        record_->views[&kKeyboardKey] = std::move(drawn);
    }

private:
    static constexpr char kKeyboardKey = 0;
    // Antialiased edges and filtered pictures spill a little past their geometry.
    static constexpr int kBleedPixels = 2;

    // The layer's look around what it holds: its background, then what it holds (clipped to
    // the rounded rectangle when it clips), then its border on top, all at its opacity.
    // `own` off: only what it holds (its own look lies outside what is drawn now).
    // `reach`: where everything drawn here lands, when known (the group is made only that big).
    template <class Inside>
    void drawLayered(const CALayer& layer, const std::optional<UIColor>& bg, const Rect& rect, double opacity,
                     bool clip, bool own, const std::optional<Rect>& reach, Inside&& inside) {
        const size_t contextSize = context_.size();
        const bool grouped = opacity < 1 && !record_;
        if (record_ && opacity < 1) {
            context_ += 'o';
            appendBytes(context_, opacity);
        }
        if (grouped && reach) {
            cairo_save(cr_);
            // Whole pixels around it (with the bleed): a clip on pixel edges costs nothing to
            // what is drawn inside, and never meets an antialiased edge.
            const PixelRect box = deviceBox(*reach);
            cairo_matrix_t m;
            cairo_get_matrix(cr_, &m);
            cairo_identity_matrix(cr_);
            cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
            cairo_set_matrix(cr_, &m);
            cairo_clip(cr_);
        }
        if (grouped) cairo_push_group(cr_);
        if (bg && !bg->isClear()) {
            roundedRect(cr_, rect, layer.cornerRadius());
            setColor(cr_, *bg);
            cairo_fill(cr_);
        }
        cairo_save(cr_);
        if (clip) pushClip(rect, layer.cornerRadius());
        inside();
        if (clip && record_) clips_.pop_back();
        cairo_restore(cr_);
        if (own) strokeBorder(cr_, rect, layer.cornerRadius(), layer.borderWidth(), layer.borderColor());
        if (grouped) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, opacity);
        }
        if (grouped && reach) cairo_restore(cr_);
        context_.resize(contextSize);
    }

    void pushClip(const Rect& rect, double radius) {
        if (!record_) {
            roundedRect(cr_, rect, radius);
            cairo_clip(cr_);
            return;
        }
        // What the views inside show depends on the clip's shape and place as well.
        context_ += 'c';
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        appendBytes(context_, m);
        appendRect(context_, rect);
        appendBytes(context_, radius);
        const ExactBox box = exactDeviceBox(rect);
        const ExactBox& outer = clips_.back().exact;
        clips_.push_back(Clip{clipped(deviceBox(rect)),
                              ExactBox{std::max(box.left, outer.left), std::max(box.top, outer.top),
                                       std::min(box.right, outer.right), std::min(box.bottom, outer.bottom)}});
    }

    // Where a rectangle of the current space lands in device pixels, not rounded.
    struct ExactBox {
        double left, top, right, bottom;
    };
    // A recording pass's clip: the pixels it covers (rounded out, as the drawing clips) and
    // where it lies exactly (what a picture must reach to be drawn at all).
    struct Clip {
        PixelRect pixels;
        ExactBox exact;
    };
    ExactBox exactDeviceBox(const Rect& r) const {
        double xs[4] = {r.origin.x, r.origin.x + r.size.width, r.origin.x, r.origin.x + r.size.width};
        double ys[4] = {r.origin.y, r.origin.y, r.origin.y + r.size.height, r.origin.y + r.size.height};
        ExactBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(cr_, &xs[i], &ys[i]);
            box.left = std::min(box.left, xs[i]);
            box.right = std::max(box.right, xs[i]);
            box.top = std::min(box.top, ys[i]);
            box.bottom = std::max(box.bottom, ys[i]);
        }
        return box;
    }

    // The reduction a picture placed at `at` (current space) decodes at: by the device pixels
    // it covers, its sides whatever turns the transform makes.
    int reductionAt(const UIImage& image, const Rect& at) const {
        double wx = at.size.width, wy = 0, hx = 0, hy = at.size.height;
        cairo_user_to_device_distance(cr_, &wx, &wy);
        cairo_user_to_device_distance(cr_, &hx, &hy);
        return reductionFor(image, std::hypot(wx, wy), std::hypot(hx, hy));
    }

    // In a recording pass: an image view's picture that drawing it would decode (drawImage's
    // steps), handed to the workers.
    void decodeAheadFor(const UIView& view) {
        const auto* imageView = dynamic_cast<const UIImageView*>(&view);
        if (!imageView) return;
        std::shared_ptr<UIImage> image = imageView->displayedImage();
        if (!image || image->surface() || imageView->imageRepeats()) return;
        const Size size = image->size();
        if (size.width <= 0 || size.height <= 0) return;
        const Rect at = placeImage(size, view.bounds(), view.contentMode());
        if (at.size.width <= 0 || at.size.height <= 0) return;
        const ExactBox box = exactDeviceBox(at);
        const ExactBox& clip = clips_.back().exact;
        if (!(box.left < clip.right && box.right > clip.left && box.top < clip.bottom && box.bottom > clip.top))
            return;  // wholly outside what shows: drawing it decodes nothing either
        const int reduction = reductionAt(*image, at);
        const auto& images = sharedImages_ ? *sharedImages_ : images_;
        if (images.count(DecodedImageKey{image.get(), reduction})) return;
        RecentDecodes::shared().decodeAhead(image, reduction);
    }

    // Where the view's own drawing can land, in its bounds space: the bounds (background,
    // border, texts), a picture placed beyond them, a text's shadow, its drawing-only layers.
    Rect ownExtent(const UIView& view, const CALayer& layer, const Rect& bounds) const {
        Rect extent = bounds;
        if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
            if (auto image = imageView->displayedImage(); image && !imageView->imageRepeats())
                extent = rectUnion(extent, placeImage(image->size(), view.bounds(), view.contentMode()));
        } else if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
            // The shadow, and as far again as its blur spreads.
            const Size& o = label->shadowOffset();
            const double spread = shadowSpread(label->shadowBlur());
            extent = rectUnion(extent, rectInset(rectOffset(bounds, o.width, o.height), -spread, -spread));
        }
        addSublayerExtents(layer, Point{0, 0}, &extent);
        return extent;
    }
    // Where the view and everything inside it can draw, in its bounds space: its own extent
    // and its subviews' (placed as drawPlaced places them). Null when that cannot be told
    // cheaply (a 3D transform, a very deep tree): the group then covers the clip.
    std::optional<Rect> treeExtent(const UIView& view, const CALayer& layer, const Rect& bounds, int depth) const {
        if (depth > 32) return std::nullopt;
        Rect extent = ownExtent(view, layer, bounds);
        for (const auto& sub : view.subviews()) {
            if (sub->isHidden()) continue;
            const CALayer& subLayer = *sub->layer();
            const CALayerPresentation sp = subLayer.presentation();
            if (sp.opacity <= 0) continue;
            if (!CATransform3DIsAffine(sp.transform) || subLayer.anchorPointZ() != 0) return std::nullopt;
            std::optional<Rect> inner;
            if (sub->clipsToBounds() || subLayer.masksToBounds()) inner = ownExtent(*sub, subLayer, sp.bounds);
            else inner = treeExtent(*sub, subLayer, sp.bounds, depth + 1);
            if (!inner) return std::nullopt;
            // A point x of the subview's bounds space lands at position + m * (x - origin - size / 2).
            const AffineTransform m = CATransform3DGetAffineTransform(sp.transform);
            const double left = inner->origin.x - sp.bounds.origin.x - sp.bounds.size.width / 2;
            const double top = inner->origin.y - sp.bounds.origin.y - sp.bounds.size.height / 2;
            const double xs[2] = {left, left + inner->size.width}, ys[2] = {top, top + inner->size.height};
            double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
            for (double x : xs)
                for (double y : ys) {
                    const double px = sp.position.x + m.a * x + m.c * y + m.tx;
                    const double py = sp.position.y + m.b * x + m.d * y + m.ty;
                    minX = std::min(minX, px), maxX = std::max(maxX, px);
                    minY = std::min(minY, py), maxY = std::max(maxY, py);
                }
            if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
                return std::nullopt;
            extent = rectUnion(extent, makeRect(minX, minY, maxX - minX, maxY - minY));
        }
        return extent;
    }
    static void addSublayerExtents(const CALayer& layer, Point origin, Rect* extent) {
        for (const auto& sublayer : layer.sublayers()) {
            if (sublayer->delegateView()) continue;
            const Rect f = rectOffset(sublayer->frame(), origin.x, origin.y);
            *extent = rectUnion(*extent, f);
            addSublayerExtents(*sublayer, f.origin, extent);
        }
    }

    // The pixels a rectangle of the current space covers, rounded out, with the bleed.
    PixelRect deviceBox(const Rect& r) const {
        const ExactBox exact = exactDeviceBox(r);
        constexpr double kLimit = 1 << 24;  // keeps far-off views within int
        const double left = std::clamp(std::floor(exact.left) - kBleedPixels, -kLimit, kLimit);
        const double top = std::clamp(std::floor(exact.top) - kBleedPixels, -kLimit, kLimit);
        const double right = std::clamp(std::ceil(exact.right) + kBleedPixels, -kLimit, kLimit);
        const double bottom = std::clamp(std::ceil(exact.bottom) + kBleedPixels, -kLimit, kLimit);
        if (!(right > left && bottom > top)) return PixelRect{};
        return PixelRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
    }
    PixelRect clipped(const PixelRect& box) const { return clips_.empty() ? box : intersect(box, clips_.back().pixels); }

    void recordView(const UIView& view, const CALayer& layer, const CALayerPresentation& p, bool clip) {
        DrawnView drawn;
        std::string& out = drawn.print;
        for (uint32_t i : path_) appendBytes(out, i);  // the paint order among the others
        appendText(out, context_);
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        appendBytes(out, m);
        appendRect(out, p.bounds);
        appendRect(out, view.bounds());  // contents are drawn in the model's bounds
        appendBytes(out, p.opacity);
        appendColor(out, p.backgroundColor);
        appendBytes(out, clip);
        appendLayerLook(out, layer);
        appendSublayers(out, layer);
        appendContent(out, view);
        drawn.box = clipped(deviceBox(ownExtent(view, layer, p.bounds)));
        appendBytes(out, drawn.box);
        record_->views[&view] = std::move(drawn);
    }
    static void appendLayerLook(std::string& out, const CALayer& layer) {
        appendBytes(out, layer.cornerRadius());
        appendBytes(out, layer.borderWidth());
        appendBytes(out, layer.borderColor());
    }
    static void appendSublayers(std::string& out, const CALayer& layer) {
        for (const auto& sublayer : layer.sublayers()) {
            if (sublayer->delegateView()) continue;
            appendRect(out, sublayer->frame());
            appendBytes(out, sublayer->opacity());
            appendColor(out, sublayer->backgroundColor());
            appendBytes(out, sublayer->masksToBounds());
            appendLayerLook(out, *sublayer);
            out += '(';
            appendSublayers(out, *sublayer);
            out += ')';
        }
    }
    // What drawContent reads.
    void appendContent(std::string& out, const UIView& view) {
        if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
            auto image = imageView->displayedImage();
            appendBytes(out, static_cast<const void*>(image.get()));
            appendBytes(out, view.contentMode());
            appendBytes(out, imageView->imageRepeats());
            if (image) record_->images.push_back(std::move(image));
        } else if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
            out += 'L';
            appendText(out, label->text());
            appendBytes(out, label->attributedText().has_value());
            if (const auto& runs = label->attributedText())
                for (const AttributedRun& run : runs->runs()) {
                    appendText(out, run.text);
                    appendBytes(out, run.font.has_value());
                    if (run.font) appendFont(out, *run.font);
                    appendColor(out, run.color);
                }
            appendFont(out, label->displayedFont());
            appendBytes(out, label->textAlignment());
            appendBytes(out, label->numberOfLines());
            appendBytes(out, label->lineBreakMode());
            appendBytes(out, label->verticalAlignment());
            appendColor(out, label->shadowColor());
            appendBytes(out, label->shadowOffset());
            appendBytes(out, label->shadowBlur());
            if (const auto& runs = label->attributedText()) appendBytes(out, runs->lineSpacing());
            appendBytes(out, label->isHighlighted());
            appendColor(out, label->highlightedTextColor());
            appendBytes(out, label->textColor());
        } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
            out += 'F';
            appendBytes(out, field->borderStyle());
            appendBytes(out, field->textAlignment());
            appendText(out, field->text());
            appendText(out, field->placeholder());
            appendBytes(out, field->textColor());
            appendBytes(out, field->placeholderColor());
            appendBytes(out, field->isSecureTextEntry());
            appendFont(out, field->font());
            appendBytes(out, field->isEditing());
            appendBytes(out, field->hasSelection());
            appendBytes(out, field->isMultiline());
            appendRect(out, field->textRectForBounds(field->bounds()));  // a left view moves the text
        }
    }

    // Drawing-only layers (those of subviews are drawn with their views), each in its
    // superlayer's space.
    void drawSublayers(const CALayer& layer) {
        for (const auto& sublayer : layer.sublayers()) {
            if (sublayer->delegateView() || sublayer->opacity() <= 0) continue;
            const Rect f = sublayer->frame();
            cairo_save(cr_);
            cairo_translate(cr_, f.origin.x, f.origin.y);
            const Rect rect = makeRect(0, 0, f.size.width, f.size.height);
            std::optional<Rect> reach;
            if (sublayer->masksToBounds() || sublayer->sublayers().empty()) reach = rect;
            drawLayered(*sublayer, sublayer->backgroundColor(), rect, sublayer->opacity(), sublayer->masksToBounds(),
                        true, reach, [&] { drawSublayers(*sublayer); });
            cairo_restore(cr_);
        }
    }

    void drawContent(const UIView& view) {
        if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
            if (imageView->imageRepeats()) drawPattern(imageView->displayedImage(), view.bounds());
            else drawImage(imageView->displayedImage(), view.bounds(), view.contentMode());
        } else if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
            drawLabel(*label);
        } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
            drawTextField(*field);
        }
    }

    // Whether nothing drawn within `r` (user space) can show: it lies wholly outside the clip.
    bool outsideClip(const Rect& r) const {
        double left, top, right, bottom;
        cairo_clip_extents(cr_, &left, &top, &right, &bottom);
        return r.origin.x >= right || r.origin.y >= bottom || r.origin.x + r.size.width <= left ||
               r.origin.y + r.size.height <= top;
    }

    void drawImage(const std::shared_ptr<UIImage>& image, const Rect& box, UIViewContentMode mode) {
        if (!image) return;
        const Size size = image->size();
        if (size.width <= 0 || size.height <= 0) return;
        const Rect at = placeImage(size, box, mode);
        if (at.size.width <= 0 || at.size.height <= 0) return;
        // The picture is drawn clipped to where it is placed: wholly outside what shows (a
        // banner's other pages, cells below the screen), it costs no decoding.
        if (outsideClip(at)) return;
        if (image->hasCapInsets() && mode == UIViewContentMode::ScaleToFill) return drawStretched(image, at);
        cairo_surface_t* surface = surfaceOf(image, reductionAt(*image, at));
        if (!surface) return;
        cairo_save(cr_);
        cairo_rectangle(cr_, at.origin.x, at.origin.y, at.size.width, at.size.height);
        cairo_clip(cr_);
        cairo_translate(cr_, at.origin.x, at.origin.y);
        cairo_scale(cr_, at.size.width / cairo_image_surface_get_width(surface),
                    at.size.height / cairo_image_surface_get_height(surface));
        cairo_set_source_surface(cr_, surface, 0, 0);
        // Padding keeps the image's edges sharp where it is scaled.
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    // A picture repeated at its own size in points from the box's top left, across the box.
    void drawPattern(const std::shared_ptr<UIImage>& image, const Rect& box) {
        if (!image) return;
        const Size size = image->size();
        if (size.width <= 0 || size.height <= 0 || box.size.width <= 0 || box.size.height <= 0) return;
        if (outsideClip(box)) return;
        cairo_surface_t* surface = surfaceOf(image, 1);
        if (!surface) return;
        cairo_save(cr_);
        cairo_rectangle(cr_, box.origin.x, box.origin.y, box.size.width, box.size.height);
        cairo_clip(cr_);
        cairo_translate(cr_, box.origin.x, box.origin.y);
        cairo_scale(cr_, size.width / cairo_image_surface_get_width(surface),
                    size.height / cairo_image_surface_get_height(surface));
        cairo_set_source_surface(cr_, surface, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    // A picture with caps filling `at`: nine parts, each drawn from a copy of its own rectangle
    // of the pixels (so that no neighbour's pixels bleed in where it is scaled), the corners at
    // their size in points.
    void drawStretched(const std::shared_ptr<UIImage>& image, const Rect& at) {
        cairo_surface_t* surface = surfaceOf(image, 1);
        if (!surface) return;
        const double pw = cairo_image_surface_get_width(surface), ph = cairo_image_surface_get_height(surface);
        const Size points = image->size();
        const EdgeInsets& caps = image->capInsets();
        // Caps in points, no wider than the picture, then no wider than the box.
        auto fit = [](double a, double b, double limit) {
            const double scale = a + b > limit && a + b > 0 ? limit / (a + b) : 1;
            return std::pair{a * scale, b * scale};
        };
        auto [left, right] = fit(caps.left, caps.right, points.width);
        auto [top, bottom] = fit(caps.top, caps.bottom, points.height);
        auto [dLeft, dRight] = fit(left, right, at.size.width);
        auto [dTop, dBottom] = fit(top, bottom, at.size.height);
        const double sx = pw / points.width, sy = ph / points.height;
        const double srcX[] = {0, std::round(left * sx), pw - std::round(right * sx), pw};
        const double srcY[] = {0, std::round(top * sy), ph - std::round(bottom * sy), ph};
        const double dstX[] = {at.origin.x, at.origin.x + dLeft, at.origin.x + at.size.width - dRight,
                               at.origin.x + at.size.width};
        const double dstY[] = {at.origin.y, at.origin.y + dTop, at.origin.y + at.size.height - dBottom,
                               at.origin.y + at.size.height};
        // Caps that meet leave the picture no middle: the box's middle then stretches the one
        // pixel where they meet, so that the box is filled without a gap.
        auto band = [](const double* src, int index, double limit) {
            double from = src[index], size = src[index + 1] - src[index];
            if (index == 1 && size <= 0 && limit >= 1) from = std::clamp(src[1], 0.0, limit - 1), size = 1;
            return std::pair{from, size};
        };
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const auto [sx, sw] = band(srcX, column, pw);
                const auto [sy, sh] = band(srcY, row, ph);
                const double dw = dstX[column + 1] - dstX[column], dh = dstY[row + 1] - dstY[row];
                if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
                SurfacePtr part(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(sw), int(sh)));
                cairo_t* copy = cairo_create(part.get());
                cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_surface(copy, surface, -sx, -sy);
                cairo_paint(copy);
                cairo_destroy(copy);
                cairo_save(cr_);
                cairo_rectangle(cr_, dstX[column], dstY[row], dw, dh);
                cairo_clip(cr_);
                cairo_translate(cr_, dstX[column], dstY[row]);
                cairo_scale(cr_, dw / sw, dh / sh);
                cairo_set_source_surface(cr_, part.get(), 0, 0);
                cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
                cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
                cairo_paint(cr_);
                cairo_restore(cr_);
            }
        }
    }

    void drawLabel(const UILabel& label) {
        if (label.text().empty()) return;
        const AttributedString* runs = label.attributedText() ? &*label.attributedText() : nullptr;
        const UIFont font = label.displayedFont();
        TextDrawStyle style;
        style.alignment = static_cast<int32_t>(label.textAlignment());
        style.maxLines = label.numberOfLines();
        style.mode = label.lineBreakMode();
        Rect b = label.bounds();
        if (label.verticalAlignment() == 1 || label.verticalAlignment() == 2) {
            // Drawn in the band the label's text rectangle gives, across the whole width.
            const Rect text = label.textRectForBounds(b, label.numberOfLines());
            b.origin.y = text.origin.y;
            b.size.height = text.size.height;
        }
        // Text is drawn clipped to a box of some size: wholly outside what shows, it is not
        // laid out at all.
        auto hidden = [this](const Rect& box) { return box.size.width > 0 && box.size.height > 0 && outsideClip(box); };
        if (const auto& shadow = label.shadowColor(); shadow && !shadow->isClear()) {
            TextDrawStyle shadowStyle = style;
            shadowStyle.color = *shadow;
            shadowStyle.runColors = false;
            const Size& o = label.shadowOffset();
            const Rect shadowBox = rectOffset(b, o.width, o.height);
            if (label.shadowBlur() > 0) drawBlurredShadow(label, runs, font, shadowBox, shadowStyle);
            else if (!hidden(shadowBox)) TextLayout::draw(cr_, label.text(), runs, font, shadowBox, shadowStyle);
        }
        if (hidden(b)) return;
        style.color = label.isHighlighted() && label.highlightedTextColor() ? *label.highlightedTextColor()
                                                                            : label.textColor();
        TextLayout::draw(cr_, label.text(), runs, font, b, style);
    }

    // A text's shadow softened by its blur: the text's coverage drawn alone, blurred, and
    // painted in the shadow's colour through it. The blur's radius is in points; as on the
    // phone it spreads about as far again as the radius.
    void drawBlurredShadow(const UILabel& label, const AttributedString* runs, const UIFont& font, const Rect& box,
                           TextDrawStyle style) {
        const double blur = label.shadowBlur();
        const Rect reach = rectInset(box, -shadowSpread(blur), -shadowSpread(blur));
        if (outsideClip(reach)) return;
        const UIColor color = style.color;
        style.color = UIColor::blackColor();
        cairo_save(cr_);
        cairo_rectangle(cr_, reach.origin.x, reach.origin.y, reach.size.width, reach.size.height);
        cairo_clip(cr_);
        cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
        TextLayout::draw(cr_, label.text(), runs, font, box, style);
        cairo_pattern_t* coverage = cairo_pop_group(cr_);
        cairo_surface_t* surface = nullptr;
        if (cairo_pattern_get_surface(coverage, &surface) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
            cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8) {
            double dx = blur, dy = 0;
            cairo_user_to_device_distance(cr_, &dx, &dy);
            cairo_surface_flush(surface);
            blurCoverage(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                         cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                         std::hypot(dx, dy) / 2);
            cairo_surface_mark_dirty(surface);
        }
        setColor(cr_, color);
        cairo_mask(cr_, coverage);
        cairo_pattern_destroy(coverage);
        cairo_restore(cr_);
    }

    // A multi-line field: the text (or the placeholder) wraps from the top of its box; while
    // editing it rises to keep the caret's line in view, and the caret follows its end.
    void drawTextView(const UITextField& field, const Rect& box) {
        const bool editing = field.isEditing(), empty = field.text().empty();
        TextDrawStyle style;
        style.alignment = static_cast<int32_t>(field.textAlignment());
        style.color = empty ? field.placeholderColor() : field.textColor();
        const std::string text = empty ? field.placeholder() : field.displayedText();
        Rect textBox = box;
        if (editing) {
            textBox.size.width -= UITextField::kCaretWidth;
            // The placeholder starts beside the caret, not under it.
            if (empty) {
                textBox.origin.x += UITextField::kCaretWidth + 1;
                textBox.size.width -= UITextField::kCaretWidth + 1;
            }
            textBox.origin.y -= field.editingTextOffset();
        }
        textBox.size.height = TextLayout::measure(text, field.font(), textBox.size.width).size.height;
        cairo_save(cr_);
        cairo_rectangle(cr_, box.origin.x, box.origin.y, box.size.width, box.size.height);
        cairo_clip(cr_);
        if (editing && field.hasSelection()) {
            setColor(cr_, UIColor::colorWithRGB(0xB4D5FE));
            cairo_rectangle(cr_, textBox.origin.x, textBox.origin.y, textBox.size.width, textBox.size.height);
            cairo_fill(cr_);
        }
        TextLayout::draw(cr_, text, nullptr, field.font(), textBox, style);
        if (editing && !field.hasSelection()) {
            const Rect caret = field.caretRect();
            setColor(cr_, UIColor::colorWithRGB(0x1E7CF2));
            cairo_rectangle(cr_, caret.origin.x, caret.origin.y, caret.size.width, caret.size.height);
            cairo_fill(cr_);
        }
        cairo_restore(cr_);
    }

    void drawTextField(const UITextField& field) {
        const Rect& b = field.bounds();
        switch (field.borderStyle()) {
            case UITextBorderStyle::None: break;
            case UITextBorderStyle::Line:
            case UITextBorderStyle::Bezel:
                strokeBorder(cr_, b, 0, 1, UIColor::darkGrayColor());
                break;
            case UITextBorderStyle::RoundedRect:
                roundedRect(cr_, b, 5);
                setColor(cr_, UIColor::whiteColor());
                cairo_fill(cr_);
                strokeBorder(cr_, b, 5, 1, UIColor::colorWithWhite(0.8, 1));
                break;
        }
        const Rect box = field.textRectForBounds(b);
        if (field.isMultiline()) return drawTextView(field, box);
        TextDrawStyle style;
        style.alignment = static_cast<int32_t>(field.textAlignment());
        style.maxLines = 1;
        style.mode = NSLineBreakMode::ByTruncatingTail;
        std::string text = field.text();
        if (text.empty()) {
            text = field.placeholder();
            style.color = field.placeholderColor();
        } else {
            style.color = field.textColor();
            text = field.displayedText();
        }
        if (!field.isEditing()) {
            TextLayout::draw(cr_, text, nullptr, field.font(), box, style);
            return;
        }
        // Editing: the whole text, slid left when it is wider than the field, so that the
        // characters being typed show beside the caret.
        const Rect caret = field.caretRect();
        Rect textBox = box;
        textBox.size.width -= UITextField::kCaretWidth;
        if (field.text().empty()) {
            // The placeholder starts beside the caret, not under it.
            if (caret.origin.x <= textBox.origin.x) {
                textBox.origin.x += UITextField::kCaretWidth + 1;
                textBox.size.width -= UITextField::kCaretWidth + 1;
            }
        } else {
            style.mode = NSLineBreakMode::ByClipping;
            if (const double offset = field.editingTextOffset(); offset > 0) {
                textBox.origin.x -= offset;
                textBox.size.width += offset;
                style.alignment = static_cast<int32_t>(NSTextAlignment::Left);
            }
        }
        cairo_save(cr_);
        cairo_rectangle(cr_, box.origin.x, box.origin.y, box.size.width, box.size.height);
        cairo_clip(cr_);
        if (field.hasSelection()) {
            const double left = std::max(box.origin.x, caret.origin.x - TextLayout::measure(text, field.font(), 0, 1).size.width);
            setColor(cr_, UIColor::colorWithRGB(0xB4D5FE));
            cairo_rectangle(cr_, left, caret.origin.y, caret.origin.x - left, caret.size.height);
            cairo_fill(cr_);
        }
        TextLayout::draw(cr_, text, nullptr, field.font(), textBox, style);
        if (!field.hasSelection()) {
            setColor(cr_, UIColor::colorWithRGB(0x1E7CF2));
            cairo_rectangle(cr_, caret.origin.x, caret.origin.y, caret.size.width, caret.size.height);
            cairo_fill(cr_);
        }
        cairo_restore(cr_);
    }

    cairo_surface_t* surfaceOf(const std::shared_ptr<UIImage>& image, int reduction) {
        auto& images = sharedImages_ ? *sharedImages_ : images_;
        const DecodedImageKey key{image.get(), reduction};
        auto it = images.find(key);
        if (it == images.end()) {
            // Pixels the picture holds already are drawn from as they are.
            std::optional<SurfacePtr> pixels;
            if (!image->surface()) pixels = RecentDecodes::shared().find(image, reduction);
            if (!pixels) {
                pixels = decode(*image, reduction);
                if (!image->surface()) RecentDecodes::shared().keep(image, reduction, pixels->get());
            }
            it = images.emplace(key, DecodedImage{image, std::move(*pixels)}).first;
        }
        return it->second.second.get();
    }

    cairo_t* cr_;
    // The image keeps the key's address taken while it is held; a null surface: no decoding.
    DecodedImages images_;
    DecodedImages* sharedImages_ = nullptr;
    const cairo_region_t* damage_ = nullptr;
    DrawnScreen* record_ = nullptr;
    // Recording: the index path of the view drawn (the paint order), what its ancestors do to
    // its pixels (group opacities, clips), and the clip's pixel rectangle.
    std::vector<uint32_t> path_;
    std::string context_;
    std::vector<Clip> clips_;
    bool aheadOnly_ = false;            // decodeAheadOf: the pass records nothing
};

std::optional<RenderedImage> render(double pointWidth, double pointHeight, double scale,
                                    std::string* error, const std::function<void(cairo_t*)>& draw) {
    if (!(scale > 0) || !(pointWidth > 0) || !(pointHeight > 0)) {
        fail(error, "nothing to draw: empty size or scale");
        return std::nullopt;
    }
    const double w = framePixels(pointWidth, scale), h = framePixels(pointHeight, scale);
    if (!(w <= kMaxRenderPixelsPerSide && h <= kMaxRenderPixelsPerSide && w * h <= kMaxImagePixels)) {
        fail(error, "image too large to draw");
        return std::nullopt;
    }
    // cairo draws straight into the image's pixels (an ARGB32 row of whole words needs no
    // padding), so a frame costs one buffer.
    RenderedImage image;
    image.width = static_cast<int32_t>(w);
    image.height = static_cast<int32_t>(h);
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    SurfacePtr surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.width * 4));
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    draw(cr.get());
    const cairo_status_t status = cairo_status(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        fail(error, cairo_status_to_string(status));
        return std::nullopt;
    }
    return image;
}

}  // namespace

namespace {
constexpr size_t kFramePageBytes = size_t(2) << 20;
size_t framePagesFor(size_t bytes) { return (bytes + kFramePageBytes - 1) & ~(kFramePageBytes - 1); }

// The block kept for the next frame, and its size.
struct SpareFramePixels {
    std::mutex mutex;
    void* block = nullptr;
    size_t size = 0;
};

SpareFramePixels& spareFramePixels() {
    static auto* spare = new SpareFramePixels();  // never destroyed: frames may be freed at exit
    return *spare;
}

void* mapFramePages(size_t size) {
    // Mapped a page larger and cut to a 2 MB boundary: the system's large pages need one.
    void* mapped = mmap(nullptr, size + kFramePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kFramePageBytes - 1) & ~uintptr_t(kFramePageBytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + size + kFramePageBytes;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only advice: without large pages the block is an ordinary mapping.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}
}  // namespace

void* allocateFramePixels(size_t bytes) {
    if (bytes < kFramePageBytes) return ::operator new(bytes);
    const size_t size = framePagesFor(bytes);
    {
        SpareFramePixels& spare = spareFramePixels();
        std::lock_guard lock(spare.mutex);
        if (spare.block && spare.size == size) {
            void* block = spare.block;
            spare.block = nullptr;
            return block;
        }
    }
    void* block = mapFramePages(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void freeFramePixels(void* pixels, size_t bytes) noexcept {
    if (!pixels) return;
    if (bytes < kFramePageBytes) return ::operator delete(pixels);
    const size_t size = framePagesFor(bytes);
    void* dropped = pixels;
    size_t droppedSize = size;
    {
        SpareFramePixels& spare = spareFramePixels();
        std::lock_guard lock(spare.mutex);
        // The newest block is kept: it has the size of the frames drawn now.
        std::swap(spare.block, dropped);
        std::swap(spare.size, droppedSize);
    }
    if (dropped) munmap(dropped, droppedSize);
}

void prepareFramePixelsInBackground(double pointWidth, double pointHeight, double scale) {
    const double w = framePixels(pointWidth, scale), h = framePixels(pointHeight, scale);
    if (!(scale > 0) || !sizeAllowed(int64_t(w), int64_t(h))) return;
    const size_t bytes = size_t(w) * size_t(h) * sizeof(uint32_t);
    if (bytes < kFramePageBytes) return;
    dispatchGlobal([size = framePagesFor(bytes)] {
        void* block = mapFramePages(size);
        if (!block) return;
        // Only a hint as well: without it the frame faults its pages in as it draws.
        populatePages(block, size);
        {
            SpareFramePixels& spare = spareFramePixels();
            std::lock_guard lock(spare.mutex);
            if (!spare.block) {
                spare.block = block;
                spare.size = size;
                return;
            }
        }
        munmap(block, size);  // a frame was drawn first and left its own
    });
}

std::optional<std::string> RenderedImage::encodePNG(std::string* error) const {
    ORV_DCHECK_MAIN_THREAD();
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        fail(error, "empty image");
        return std::nullopt;
    }
    std::vector<uint32_t> copy(pixels.begin(), pixels.end());  // cairo wants writable data
    SurfacePtr surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4));
    std::string bytes;
    cairo_status_t status = cairo_surface_write_to_png_stream(
        surface.get(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    if (status != CAIRO_STATUS_SUCCESS) {
        fail(error, cairo_status_to_string(status));
        return std::nullopt;
    }
    return bytes;
}

bool RenderedImage::writePNG(const std::string& path, std::string* error) const {
    ORV_DCHECK_MAIN_THREAD();
    auto bytes = encodePNG(error);
    if (!bytes) return false;
    if (ErrorPtr e = writeFileAtomically(path, *bytes)) return fail(error, "cannot write " + path);
    return true;
}

bool imageDataDecodes(const std::string& bytes) {
    auto size = UIImage::pixelSizeOfData(bytes);
    if (!size) return false;
    // Every row is read and checked; no more pixels are made than the smallest reduction of a
    // JPEG picture, none for a PNG one. Not a decoding for the screen (not counted).
    if (isJpegData(bytes)) {
        SurfacePtr pixels(decodeJpegRaw(bytes, 8, /*wholeOnly=*/true));
        return pixels != nullptr;
    }
    return isPngData(bytes) && readPngRows(bytes, 1, nullptr);
}

namespace detail {

_cairo_surface* decodeImageSurface(const UIImage& image) { return decode(image).release(); }

unsigned long picturesDecoded() { return gPicturesDecoded.load(std::memory_order_relaxed); }

int decodeReduction(const UIImage& image, double drawnPixelWidth, double drawnPixelHeight) {
    return reductionFor(image, drawnPixelWidth, drawnPixelHeight);
}

void drawViewTree(_cairo* context, const UIView& root) { Painter(context).drawBody(root); }

}  // namespace detail

std::optional<RenderedImage> renderView(const UIView& root, double scale, std::string* error) {
    const Rect& b = root.bounds();
    return render(b.size.width, b.size.height, scale, error,
                  [&](cairo_t* cr) { Painter(cr).drawBody(root); });
}

bool renderViewToPNG(const UIView& root, const std::string& path, double scale, std::string* error) {
    auto image = renderView(root, scale, error);
    return image && image->writePNG(path, error);
}

namespace {

// The keyboard over everything while it shows: its panel and labelled key caps (the keys
// type through UIKeyboard::pressAt), so that a screenshot shows what the screen leaves visible.
void drawKeyboard(cairo_t* cr) {
    if (!UIKeyboard::isVisible()) return;
    const Rect panel = UIKeyboard::shownFrame();
    cairo_set_source_rgb(cr, 0xD1 / 255.0, 0xD5 / 255.0, 0xDB / 255.0);
    cairo_rectangle(cr, panel.origin.x, panel.origin.y, panel.size.width, panel.size.height);
    cairo_fill(cr);
    TextDrawStyle style;
    style.alignment = 1;
    style.maxLines = 1;
    style.mode = NSLineBreakMode::ByClipping;
    for (const UIKeyboard::Key& key : UIKeyboard::keys()) {
        const bool letter = key.kind == UIKeyboard::Key::Kind::Letter;
        const bool shiftOn = key.kind == UIKeyboard::Key::Kind::Shift && UIKeyboard::isShifted();
        // The function keys are the darker ones, as on the phone (the shift key turns light
        // while it holds).
        if (letter || shiftOn || key.kind == UIKeyboard::Key::Kind::Space) cairo_set_source_rgb(cr, 1, 1, 1);
        else cairo_set_source_rgb(cr, 0xAD / 255.0, 0xB3 / 255.0, 0xBC / 255.0);
        roundedRect(cr, key.frame, 5);
        cairo_fill(cr);
        const std::string label = key.kind == UIKeyboard::Key::Kind::Return ? UIKeyboard::returnKeyLabel() : key.label;
        TextLayout::draw(cr, label, nullptr, UIFont::systemFontOfSize(letter ? 20 : 14), key.frame, style);
    }
}

}  // namespace

namespace {

struct FirstScreen {
    bool drawn = false;
    std::vector<std::function<void()>> waiting;
};

FirstScreen& firstScreen() {
    static auto* state = new FirstScreen();  // main thread only; never destroyed
    return *state;
}

void firstScreenDrawn() {
    FirstScreen& first = firstScreen();
    if (first.drawn) return;
    first.drawn = true;
    for (auto& then : std::exchange(first.waiting, {}))
        if (then) then();
}

}  // namespace

void afterFirstScreenDrawn(std::function<void()> then) {
    FirstScreen& first = firstScreen();
    if (first.drawn) {
        if (then) then();
        return;
    }
    first.waiting.push_back(std::move(then));
}

std::optional<RenderedImage> renderKeyWindowScreen(double scale, std::string* error) {
    const auto& app = UIApplication::sharedApplication();
    if (!app->keyWindow()) {
        fail(error, "no key window");
        return std::nullopt;
    }
    const std::vector<std::shared_ptr<UIWindow>> windows = app->windows();
    // The screen shows the state after the pending layout pass, as the next frame would.
    for (const auto& w : windows) w->layoutIfNeeded();
    const Rect screen = UIScreen::mainScreen().bounds();
    auto image = render(screen.size.width, screen.size.height, scale, error, [&](cairo_t* cr) {
        cairo_surface_t* target = cairo_get_target(cr);
        Painter painter(cr);
        painter.decodeAheadOf(windows, PixelRect{0, 0, cairo_image_surface_get_width(target),
                                                 cairo_image_surface_get_height(target)});
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        painter.drawWindows(windows);
        drawKeyboard(cr);
    });
    if (image) firstScreenDrawn();
    return image;
}

bool saveKeyWindowScreenshot(const std::string& path, double scale, std::string* error) {
    auto image = renderKeyWindowScreen(scale, error);
    return image && image->writePNG(path, error);
}

// ---- ScreenCompositor ------------------------------------------------------------------------

struct ScreenCompositor::State {
    double scale;
    std::optional<RenderedImage> image;
    DrawnScreen drawn;
    // Decoded pictures of the views shown, kept from frame to frame.
    DecodedImages images;
    uint64_t rendered = 0;
};

ScreenCompositor::ScreenCompositor(double scale) : state_(std::make_unique<State>()) { state_->scale = scale; }
ScreenCompositor::~ScreenCompositor() = default;
const RenderedImage* ScreenCompositor::frame() const {
    ORV_DCHECK_MAIN_THREAD();
    return state_->image ? &*state_->image : nullptr;
}
uint64_t ScreenCompositor::framesRendered() const {
    ORV_DCHECK_MAIN_THREAD();
    return state_->rendered;
}
void ScreenCompositor::invalidate() {
    ORV_DCHECK_MAIN_THREAD();
    state_->image.reset();
}

namespace {

struct RegionDeleter {
    void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDeleter>;

void addDamage(cairo_region_t* region, const PixelRect& box) {
    if (box.width <= 0 || box.height <= 0) return;
    const cairo_rectangle_int_t r{box.x, box.y, box.width, box.height};
    cairo_region_union_rectangle(region, &r);
}

// The pixels that differ between two walks: a view's old and new place where what it draws
// changed, the place of each view that came or went.
void addChanges(cairo_region_t* region, const DrawnScreen& before, const DrawnScreen& after) {
    for (const auto& [key, view] : after.views) {
        auto old = before.views.find(key);
        if (old == before.views.end()) {
            addDamage(region, view.box);
        } else if (old->second.print != view.print) {
            addDamage(region, old->second.box);
            addDamage(region, view.box);
        }
    }
    for (const auto& [key, view] : before.views)
        if (!after.views.count(key)) addDamage(region, view.box);
}

}  // namespace

std::vector<PixelRect> ScreenCompositor::update(std::string* error) {
    ORV_DCHECK_MAIN_THREAD();
    State& s = *state_;
    const auto& app = UIApplication::sharedApplication();
    if (!app->keyWindow()) {
        fail(error, "no key window");
        return {};
    }
    const std::vector<std::shared_ptr<UIWindow>> windows = app->windows();
    for (const auto& w : windows) w->layoutIfNeeded();
    const Rect screen = UIScreen::mainScreen().bounds();
    const double w = framePixels(screen.size.width, s.scale), h = framePixels(screen.size.height, s.scale);
    if (!(s.scale > 0) || !sizeAllowed(int64_t(w), int64_t(h))) {
        fail(error, "nothing to draw: empty or too large a screen");
        return {};
    }
    const PixelRect all{0, 0, int32_t(w), int32_t(h)};

    // The walk: no pixels, only where each view would draw and what.
    DrawnScreen now;
    {
        SurfacePtr nothing(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
        ContextPtr cr(cairo_create(nothing.get()));
        cairo_scale(cr.get(), s.scale, s.scale);
        Painter walk(cr.get());
        walk.recordInto(&now, all);
        walk.drawWindows(windows);
        walk.recordKeyboard();
    }
    const bool whole = !s.image || s.image->width != all.width || s.image->height != all.height;
    RegionPtr damage(cairo_region_create());
    if (whole) addDamage(damage.get(), all);
    else addChanges(damage.get(), s.drawn, now);
    const cairo_rectangle_int_t screenRect{0, 0, all.width, all.height};
    cairo_region_intersect_rectangle(damage.get(), &screenRect);
    s.drawn = std::move(now);
    if (cairo_region_is_empty(damage.get())) return {};

    if (whole) {
        s.image.emplace();
        s.image->width = all.width;
        s.image->height = all.height;
        s.image->pixels.assign(size_t(all.width) * size_t(all.height), 0);
    }
    RenderedImage& image = *s.image;
    SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, image.width, image.height,
                                                           image.width * 4));
    ContextPtr cr(cairo_create(surface.get()));
    std::vector<PixelRect> drawn;
    for (int i = 0, n = cairo_region_num_rectangles(damage.get()); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(damage.get(), i, &r);
        cairo_rectangle(cr.get(), r.x, r.y, r.width, r.height);
        drawn.push_back(PixelRect{r.x, r.y, r.width, r.height});
    }
    cairo_clip(cr.get());
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), s.scale, s.scale);
    {
        Painter painter(cr.get());
        painter.shareImages(&s.images);
        if (!whole) painter.limitTo(damage.get());
        painter.drawWindows(windows);
    }
    drawKeyboard(cr.get());
    const cairo_status_t status = cairo_status(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    // Pictures no longer shown are let go.
    std::unordered_set<const UIImage*> shown;
    for (const auto& held : s.drawn.images) shown.insert(held.get());
    std::erase_if(s.images, [&](const auto& entry) { return !shown.count(entry.first.first); });
    if (status != CAIRO_STATUS_SUCCESS) {
        fail(error, cairo_status_to_string(status));
        s.image.reset();  // half drawn: the next update draws it all
        return {};
    }
    ++s.rendered;
    if (whole) firstScreenDrawn();
    return drawn;
}

}  // namespace orv
