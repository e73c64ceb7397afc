#pragma once
// Images: their bytes and their size read from the PNG or JPEG header (nothing is decoded),
// or pixels already decoded (a cairo image surface, as the web engine's snapshots come).
// Named images come from the bundle's resources folder and are kept, so one name gives the
// same object every time. A name with "@2x" (or one found through its "@2x" file) has scale
// 2, and its size in points is half its pixel size.
//
// Thread-safety: main thread only (the named-image cache); an image itself is immutable.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

struct _cairo_surface;

namespace orv {

class UIImage : public Object {
    ORV_CLASS(UIImage, Object)
public:
    // "name", "name.png", "name.jpg": the "@2x" file is preferred, then the plain one; a name
    // without an extension tries ".png", then ".jpg". Null when no such file exists or its
    // header is not a PNG or JPEG one.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // Null for bytes that are not a PNG or JPEG image.
    static std::shared_ptr<UIImage> imageWithData(std::string bytes, double scale = 1);
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // An image of these pixels: the cairo image surface is kept (one more reference), never
    // copied or encoded, and must not change afterwards. Null for anything but a non-empty
    // image surface.
    static std::shared_ptr<UIImage> imageWithSurface(_cairo_surface* surface, double scale = 1);
    // Forgets the named images (the platform does so on a memory warning).
    static void clearNamedImageCache();

    // The pixel size of an image's bytes, read from its header; nothing for other data.
    static std::optional<Size> pixelSizeOfData(const std::string& bytes);

    UIImage() = default;
    UIImage(std::string bytes, Size pixelSize, double scale);

    // In points.
    Size size() const { return Size{pixelSize_.width / scale_, pixelSize_.height / scale_}; }
    const Size& pixelSize() const { return pixelSize_; }
    double scale() const { return scale_; }
    // The encoded bytes ("" for an image of pixels).
    const std::string& data() const { return bytes_; }
    // The pixels of an image made from a surface (null for an image of bytes).
    _cairo_surface* surface() const { return surface_.get(); }
    // The name it was loaded by ("" for images from bytes or files).
    const std::string& name() const { return name_; }

    // A copy of this picture (same pixels and name) that stretches only between its caps, in
    // points: drawn filling a box, the corners keep their size, the edge bands stretch along
    // their edge and the middle both ways. Negative caps count as 0; caps that meet or cross
    // leave the picture no middle (the box's middle then stretches the pixel where they meet),
    // and a box smaller than the caps shrinks them in proportion.
    std::shared_ptr<UIImage> resizableImageWithCapInsets(const EdgeInsets& caps) const;
    // The older form: the left and top caps; the right and bottom ones are what is left of the
    // picture but one point, the band that stretches. A cap of 0 stretches that way whole.
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(double left, double top) const;
    const EdgeInsets& capInsets() const { return capInsets_; }
    bool hasCapInsets() const { return capInsets_ != EdgeInsets{}; }

private:
    std::string bytes_;
    std::shared_ptr<_cairo_surface> surface_;
    Size pixelSize_;
    double scale_ = 1;
    std::string name_;
    EdgeInsets capInsets_;
};

}  // namespace orv
