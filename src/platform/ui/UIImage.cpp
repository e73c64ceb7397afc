/*
 * Makes images from encoded bytes, files, bundle names or cairo surfaces, learning the size of
 * encoded ones from the header alone. The file and name loaders read the bytes and pass them to
 * imageWithData, which accepts them only if pixelSizeOfData finds a size. Named images are held in
 * one process-wide cache until it is cleared. The cap inset methods leave the image they are
 * called on alone and return a changed copy.
 */
#include "platform/ui/UIImage.h"

#include <cairo.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/foundation/Bundle.h"

namespace orv {

namespace {

// Each byte goes through uint8_t first, because a signed char of 0x80 or more would otherwise
// spread its sign over the upper bits. The caller must have checked that four bytes exist at the
// offset. Bytes 00 00 01 40 give 320.
uint32_t be32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint32_t be16(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 8) | uint32_t(uint8_t(b[at + 1]));
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keyed by the name exactly as asked for, so "logo" and "logo.png" are separate entries even when
// they lead to the same file.
std::unordered_map<std::string, std::shared_ptr<UIImage>>& namedImages() {
    static std::unordered_map<std::string, std::shared_ptr<UIImage>> cache;
    return cache;
}

// Only known image extensions count: "icon.v2" is taken as a whole stem, and so is ".png", which
// has nothing before its dot. The outputs are written only when the result is true.
bool hasExtension(const std::string& name, std::string* stem, std::string* ext) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string e = name.substr(dot + 1);
    if (e != "png" && e != "jpg" && e != "jpeg" && e != "PNG" && e != "JPG") return false;
    *stem = name.substr(0, dot);
    *ext = e;
    return true;
}

}  // namespace

UIImage::UIImage(std::string bytes, Size pixelSize, double scale)
    : bytes_(std::move(bytes)), pixelSize_(pixelSize), scale_(scale > 0 ? scale : 1) {}

std::optional<Size> UIImage::pixelSizeOfData(const std::string& b) {
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    // The 24 bytes cover the signature, the first chunk's length and type, and the two dimensions
    // at offsets 16 and 20.
    if (b.size() >= 24 && b.compare(0, 8, kPng, 8) == 0 && b.compare(12, 4, "IHDR") == 0)
        return Size{double(be32(b, 16)), double(be32(b, 20))};
    if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
        // Walk the JPEG segments up to the first start-of-frame marker.
        size_t at = 2;
        while (at + 4 <= b.size()) {
            if (uint8_t(b[at]) != 0xFF) return std::nullopt;
            uint8_t marker = uint8_t(b[at + 1]);
            // Extra 0xFF bytes may pad the space before a marker, so only one byte is skipped.
            if (marker == 0xFF) { ++at; continue; }
            // These markers stand alone with no length field; reading one would misplace the walk.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            uint32_t length = be16(b, at + 2);
            // The length counts its own two bytes, so a smaller value is malformed.
            if (length < 2) return std::nullopt;
            // C4, C8 and CC lie within the range but do not start a frame, so they carry no
            // dimensions.
            bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
            if (sof) {
                if (at + 9 > b.size()) return std::nullopt;
                // Height is stored before width, hence the swapped offsets.
                return Size{double(be16(b, at + 7)), double(be16(b, at + 5))};
            }
            // The marker's two bytes are not part of the length: a segment at 2 with length 16 is
            // followed by one at 20.
            at += 2 + length;
        }
    }
    return std::nullopt;
}

// Only the header is checked, so bytes with damaged picture data after it still make an image. The
// size is read before the bytes are moved away.
std::shared_ptr<UIImage> UIImage::imageWithData(std::string bytes, double scale) {
    auto size = pixelSizeOfData(bytes);
    if (!size) return nullptr;
    return std::make_shared<UIImage>(std::move(bytes), *size, scale);
}

std::shared_ptr<UIImage> UIImage::imageWithSurface(cairo_surface_t* surface, double scale) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0) return nullptr;
    auto image = std::make_shared<UIImage>(std::string(), Size{double(width), double(height)}, scale);
    // The pixels may still be in the producer's cache: written out once, before they are shared.
    cairo_surface_flush(surface);
    // The image takes its own reference and drops it through the deleter; the caller still owns
    // the one it came with.
    image->surface_ = std::shared_ptr<cairo_surface_t>(cairo_surface_reference(surface), cairo_surface_destroy);
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    bool retina = path.find("@2x.") != std::string::npos;
    return imageWithData(std::move(*bytes), retina ? 2 : 1);
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& cache = namedImages();
    // Only successes are cached, so a name that was not found is searched for again on the next
    // call.
    if (auto it = cache.find(name); it != cache.end()) return it->second;

    std::string stem = name, ext;
    std::vector<std::string> exts;
    if (hasExtension(name, &stem, &ext)) exts = {ext};
    else exts = {"png", "jpg"};
    const Bundle& bundle = Bundle::mainBundle();
    std::shared_ptr<UIImage> image;
    for (const std::string& e : exts) {
        bool stemIsRetina = stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
        std::vector<std::pair<std::string, double>> candidates;
        if (!stemIsRetina) candidates.emplace_back(stem + "@2x", 2);
        candidates.emplace_back(stem, stemIsRetina ? 2 : 1);
        for (const auto& [file, scale] : candidates) {
            // pathForResource refuses names that lead out of the resources folder.
            std::string path = bundle.pathForResource(file, e);
            if (path.empty()) continue;
            auto bytes = readFile(path);
            if (!bytes) continue;
            image = imageWithData(std::move(*bytes), scale);
            if (image) break;
        }
        if (image) break;
    }
    if (!image) return nullptr;
    image->name_ = name;
    cache.emplace(name, image);
    return image;
}

// Drops only the cache's references: images still held elsewhere live on, and asking for their
// name again loads a new object.
void UIImage::clearNamedImageCache() { namedImages().clear(); }

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const EdgeInsets& caps) const {
    // Copying shares a surface but duplicates encoded bytes. The source may be the cached object,
    // so its caps must not be changed in place.
    auto copy = std::make_shared<UIImage>(*this);
    copy->capInsets_ = EdgeInsets{std::max(0.0, caps.top), std::max(0.0, caps.left), std::max(0.0, caps.bottom),
                                  std::max(0.0, caps.right)};
    return copy;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(double left, double top) const {
    const Size points = size();
    // A picture 21 points wide with a left cap of 10 gets a right cap of 10, leaving one point to
    // stretch. A left cap as wide as the picture gives 0 rather than a negative cap.
    const double right = left > 0 ? std::max(0.0, points.width - left - 1) : 0;
    const double bottom = top > 0 ? std::max(0.0, points.height - top - 1) : 0;
    return resizableImageWithCapInsets(EdgeInsets{top, left, bottom, right});
}

}  // namespace orv
