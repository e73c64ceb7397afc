// Drawing the view tree with cairo. Each view draws in its superview's bounds space, placed by
// its centre, transform and bounds exactly as hit testing and coordinate conversion place it;
// then, in its own bounds space: the layer's background (with the corner radius), the view's
// content (image, text), drawing-only sublayers and subviews (clipped when the view clips),
// and last the border, over everything, as the layer composites it. A view with an alpha
// below one draws into a group that is then laid down with that alpha.
#include "platform/ui/ScreenRenderer.h"

#include <cairo.h>

#include "platform/ui/ImageSurfaces.h"
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/foundation/FileUtils.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIApplication.h"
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

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void jpegQuiet(j_common_ptr) {}

// libjpeg reports errors by a long jump, so nothing with a destructor lives in this frame.
cairo_surface_t* decodeJpegRaw(const std::string& bytes) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.output_message = jpegQuiet;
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
    jpeg_calc_output_dimensions(&info);
    if (!sizeAllowed(info.output_width, info.output_height)) {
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

SurfacePtr decode(const UIImage& image) {
    const Size& px = image.pixelSize();
    if (!sizeAllowed(static_cast<int64_t>(px.width), static_cast<int64_t>(px.height))) return nullptr;
    // Pixels already decoded are drawn from as they are.
    if (cairo_surface_t* pixels = image.surface()) return SurfacePtr(cairo_surface_reference(pixels));
    const std::string& bytes = image.data();
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) return decodePng(bytes);
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
        return SurfacePtr(decodeJpegRaw(bytes));
    return nullptr;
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

// One drawing pass; images are decoded once per pass.
class Painter {
public:
    explicit Painter(cairo_t* cr) : cr_(cr) {}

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
        const CALayerPresentation p = placed ? *placed : layer.presentation();
        if (p.opacity <= 0) return;
        const Rect& b = p.bounds;
        cairo_save(cr_);
        cairo_translate(cr_, -b.origin.x, -b.origin.y);
        drawLayered(layer, p.backgroundColor, b, p.opacity, view.clipsToBounds() || layer.masksToBounds(), [&] {
            drawContent(view);
            drawSublayers(layer);
            for (const auto& sub : view.subviews()) drawPlaced(*sub);
        });
        cairo_restore(cr_);
    }

private:
    // The layer's look around what it holds: its background, then what it holds (clipped to
    // the rounded rectangle when it clips), then its border on top, all at its opacity.
    template <class Inside>
    void drawLayered(const CALayer& layer, const std::optional<UIColor>& bg, const Rect& rect, double opacity,
                     bool clip, Inside&& inside) {
        if (opacity < 1) cairo_push_group(cr_);
        if (bg && !bg->isClear()) {
            roundedRect(cr_, rect, layer.cornerRadius());
            setColor(cr_, *bg);
            cairo_fill(cr_);
        }
        cairo_save(cr_);
        if (clip) {
            roundedRect(cr_, rect, layer.cornerRadius());
            cairo_clip(cr_);
        }
        inside();
        cairo_restore(cr_);
        strokeBorder(cr_, rect, layer.cornerRadius(), layer.borderWidth(), layer.borderColor());
        if (opacity < 1) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, opacity);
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
            drawLayered(*sublayer, sublayer->backgroundColor(), makeRect(0, 0, f.size.width, f.size.height),
                        sublayer->opacity(),
                        sublayer->masksToBounds(), [&] { drawSublayers(*sublayer); });
            cairo_restore(cr_);
        }
    }

    void drawContent(const UIView& view) {
        if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
            drawImage(imageView->displayedImage(), view.bounds(), view.contentMode());
        } else if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
            drawLabel(*label);
        } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
            drawTextField(*field);
        }
    }

    void drawImage(const std::shared_ptr<UIImage>& image, const Rect& box, UIViewContentMode mode) {
        if (!image) return;
        cairo_surface_t* surface = surfaceOf(image);
        const Size size = image->size();
        if (!surface || size.width <= 0 || size.height <= 0) return;
        const Rect at = placeImage(size, box, mode);
        if (at.size.width <= 0 || at.size.height <= 0) return;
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
        if (const auto& shadow = label.shadowColor(); shadow && !shadow->isClear()) {
            TextDrawStyle shadowStyle = style;
            shadowStyle.color = *shadow;
            shadowStyle.runColors = false;
            const Size& o = label.shadowOffset();
            TextLayout::draw(cr_, label.text(), runs, font, rectOffset(b, o.width, o.height), shadowStyle);
        }
        style.color = label.isHighlighted() && label.highlightedTextColor() ? *label.highlightedTextColor()
                                                                            : label.textColor();
        TextLayout::draw(cr_, label.text(), runs, font, b, style);
    }

    void drawTextField(const UITextField& field) {
        const Rect& b = field.bounds();
        Rect box = b;
        switch (field.borderStyle()) {
            case UITextBorderStyle::None: break;
            case UITextBorderStyle::Line:
            case UITextBorderStyle::Bezel:
                strokeBorder(cr_, b, 0, 1, UIColor::darkGrayColor());
                box = rectInset(b, 4, 0);
                break;
            case UITextBorderStyle::RoundedRect:
                roundedRect(cr_, b, 5);
                setColor(cr_, UIColor::whiteColor());
                cairo_fill(cr_);
                strokeBorder(cr_, b, 5, 1, UIColor::colorWithWhite(0.8, 1));
                box = rectInset(b, 7, 0);
                break;
        }
        TextDrawStyle style;
        style.alignment = static_cast<int32_t>(field.textAlignment());
        style.maxLines = 1;
        style.mode = NSLineBreakMode::ByTruncatingTail;
        std::string text = field.text();
        if (text.empty()) {
            text = field.placeholder();
            style.color = UIColor::colorWithWhite(0.7, 1);
        } else {
            style.color = field.textColor();
            if (field.isSecureTextEntry()) text = bullets(text);
        }
        TextLayout::draw(cr_, text, nullptr, field.font(), box, style);
    }

    // One bullet per character (code point) of a secure entry.
    static std::string bullets(const std::string& text) {
        std::string out;
        for (unsigned char ch : text)
            if ((ch & 0xC0) != 0x80) out += "\u2022";
        return out;
    }

    cairo_surface_t* surfaceOf(const std::shared_ptr<UIImage>& image) {
        auto it = images_.find(image.get());
        if (it == images_.end()) it = images_.emplace(image.get(), Decoded{image, decode(*image)}).first;
        return it->second.surface.get();
    }

    struct Decoded {
        std::shared_ptr<UIImage> image;  // keeps the key's address taken while the pass runs
        SurfacePtr surface;              // null when the bytes do not decode
    };
    cairo_t* cr_;
    std::unordered_map<const UIImage*, Decoded> images_;
};

std::optional<RenderedImage> render(double pointWidth, double pointHeight, double scale,
                                    std::string* error, const std::function<void(cairo_t*)>& draw) {
    if (!(scale > 0) || !(pointWidth > 0) || !(pointHeight > 0)) {
        fail(error, "nothing to draw: empty size or scale");
        return std::nullopt;
    }
    const double w = std::ceil(pointWidth * scale - 1e-9), h = std::ceil(pointHeight * scale - 1e-9);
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

std::optional<std::string> RenderedImage::encodePNG(std::string* error) const {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        fail(error, "empty image");
        return std::nullopt;
    }
    std::vector<uint32_t> copy = pixels;  // cairo wants writable data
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
    auto bytes = encodePNG(error);
    if (!bytes) return false;
    if (ErrorPtr e = writeFileAtomically(path, *bytes)) return fail(error, "cannot write " + path);
    return true;
}

bool imageDataDecodes(const std::string& bytes) {
    auto size = UIImage::pixelSizeOfData(bytes);
    if (!size) return false;
    UIImage image(bytes, *size, 1);
    return decode(image) != nullptr;
}

namespace detail {

_cairo_surface* decodeImageSurface(const UIImage& image) { return decode(image).release(); }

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

// The keyboard over everything while it shows: a plain panel of key caps (it takes no touches;
// typing comes from the driver), so that a screenshot shows what the screen leaves visible.
void drawKeyboard(cairo_t* cr) {
    if (!UIKeyboard::isVisible()) return;
    const Rect panel = UIKeyboard::shownFrame();
    cairo_set_source_rgb(cr, 0xD1 / 255.0, 0xD5 / 255.0, 0xDB / 255.0);
    cairo_rectangle(cr, panel.origin.x, panel.origin.y, panel.size.width, panel.size.height);
    cairo_fill(cr);
    const int keys[] = {10, 9, 7, 3};
    const double gap = 6, rowHeight = (panel.size.height - gap * 5) / 4, keyWidth = (panel.size.width - gap * 11) / 10;
    for (int row = 0; row < 4; ++row) {
        const double y = panel.origin.y + gap + row * (rowHeight + gap);
        if (row == 3) {
            // The bottom row: a key, the space bar, the return key.
            const double space = keyWidth * 5 + gap * 4, side = (panel.size.width - space - gap * 4) / 2;
            const double xs[] = {gap, gap * 2 + side, gap * 3 + side + space};
            const double ws[] = {side, space, side};
            for (int i = 0; i < 3; ++i) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                roundedRect(cr, makeRect(panel.origin.x + xs[i], y, ws[i], rowHeight), 5);
                cairo_fill(cr);
            }
            continue;
        }
        const double width = keys[row] * keyWidth + (keys[row] - 1) * gap;
        const double x0 = panel.origin.x + (panel.size.width - width) / 2;
        for (int k = 0; k < keys[row]; ++k) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            roundedRect(cr, makeRect(x0 + k * (keyWidth + gap), y, keyWidth, rowHeight), 5);
            cairo_fill(cr);
        }
    }
}

}  // namespace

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
    return render(screen.size.width, screen.size.height, scale, error, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        Painter painter(cr);
        for (const auto& w : windows) painter.drawPlaced(*w);
        drawKeyboard(cr);
    });
}

bool saveKeyWindowScreenshot(const std::string& path, double scale, std::string* error) {
    auto image = renderKeyWindowScreen(scale, error);
    return image && image->writePNG(path, error);
}

}  // namespace orv
