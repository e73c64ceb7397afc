/*
 * Draws into a cairo image surface held in memory and hands the result back as a PNG-backed image.
 * The constructor either sets up both the surface and its context or leaves both null, and the
 * drawing calls and image() test the context first, so a refused size turns them into no-ops. The
 * context is scaled once at creation, so callers work in points while the surface holds pixels.
 * Clips made by clipToEllipse stay in force for later calls, whereas drawImage and drawView save
 * and restore the state around their own changes.
 */
#include "platform/ui/UIGraphics.h"

#include <cairo.h>

#include <cmath>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/ImageSurfaces.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {
// As the renderer: beyond this a context is refused rather than allocated without bound.
constexpr double kMaxPixelsPerSide = 16384;
constexpr double kMaxPixels = 64.0 * 1024 * 1024;
}  // namespace

UIGraphicsImageContext::UIGraphicsImageContext(const Size& size, bool opaque, double scale)
    : size_(size), scale_(scale > 0 ? scale : UIScreen::mainScreen().scale()), opaque_(opaque) {
    // A part pixel rounds up, so 10.25 points at scale 2 need 21 pixels. The small subtraction
    // absorbs floating-point noise: a product of 200.0000000001 gives 200, not 201.
    const double w = std::ceil(size.width * scale_ - 1e-9), h = std::ceil(size.height * scale_ - 1e-9);
    // Written as a negated "all good" test so that a NaN size, which fails every comparison, is
    // refused too, before the casts to int. Both limits matter: 16384 by 16384 passes per side but
    // exceeds the pixel total, while 8192 by 8192 just fits.
    if (!(w >= 1 && h >= 1 && w <= kMaxPixelsPerSide && h <= kMaxPixelsPerSide && w * h <= kMaxPixels))
        return;
    surface_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                          static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        // cairo reports failure through an error surface rather than null, so it is released here,
        // and the pointer is cleared to keep the destructor from releasing it again.
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    context_ = cairo_create(surface_);
    cairo_scale(context_, scale_, scale_);
}

UIGraphicsImageContext::~UIGraphicsImageContext() {
    if (context_) cairo_destroy(context_);
    if (surface_) cairo_surface_destroy(surface_);
}

void UIGraphicsImageContext::clipToEllipse(const Rect& rect) {
    if (!context_ || rect.size.width <= 0 || rect.size.height <= 0) return;
    // The ellipse is a unit circle drawn under a temporary translation and scale. cairo's restore
    // brings back the matrix but keeps the path, so the clip is applied after it; clipping before
    // the restore would undo the clip at once. Successive clips intersect.
    cairo_save(context_);
    cairo_translate(context_, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    cairo_scale(context_, rect.size.width / 2, rect.size.height / 2);
    cairo_new_path(context_);
    cairo_arc(context_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(context_);
    cairo_clip(context_);
}

void UIGraphicsImageContext::fillRect(const Rect& rect, const UIColor& color) {
    if (!context_) return;
    cairo_rectangle(context_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_source_rgba(context_, color.red, color.green, color.blue, color.alpha);
    cairo_fill(context_);
}

void UIGraphicsImageContext::drawImage(const UIImage& image, const Rect& rect, double alpha) {
    if (!context_ || rect.size.width <= 0 || rect.size.height <= 0 || alpha <= 0) return;
    cairo_surface_t* source = detail::decodeImageSurface(image);
    if (!source) return;
    const int pw = cairo_image_surface_get_width(source), ph = cairo_image_surface_get_height(source);
    if (pw > 0 && ph > 0) {
        cairo_save(context_);
        cairo_rectangle(context_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        // The clip is set while units are still points. It also bounds the paint below, which
        // would otherwise smear the padded edge pixels over the whole context.
        cairo_clip(context_);
        cairo_translate(context_, rect.origin.x, rect.origin.y);
        // From here one unit is one source pixel: an image 100 pixels wide in a 50 point rectangle
        // gets a factor of 0.5, whatever the image's own scale.
        cairo_scale(context_, rect.size.width / pw, rect.size.height / ph);
        cairo_set_source_surface(context_, source, 0, 0);
        // Padding repeats the border pixels, so filtering at the edges does not blend in
        // transparency from outside the image.
        cairo_pattern_set_extend(cairo_get_source(context_), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(context_), CAIRO_FILTER_GOOD);
        cairo_set_operator(context_, CAIRO_OPERATOR_OVER);
        if (alpha >= 1) cairo_paint(context_);
        else cairo_paint_with_alpha(context_, alpha);
        cairo_restore(context_);
    }
    cairo_surface_destroy(source);
}

void UIGraphicsImageContext::drawView(const UIView& view, const Point& origin) {
    ORV_DCHECK_MAIN_THREAD();
    if (!context_) return;
    cairo_save(context_);
    cairo_translate(context_, origin.x, origin.y);
    detail::drawViewTree(context_, view);
    cairo_restore(context_);
}

void UIGraphicsImageContext::drawText(const std::string& text, const Rect& rect, const UIFont& font,
                                      const TextDrawStyle& style) {
    if (!context_ || text.empty() || rect.size.width <= 0 || rect.size.height <= 0) return;
    // TextLayout centres its lines in the box: a box as tall as the text keeps them at the top.
    const TextMeasurement m =
        TextLayout::measure(text, font, rect.size.width, style.maxLines, rect.size.height, style.mode);
    Rect box = rect;
    // With a 100 point rectangle and 40 points of text, the box is 40 high and starts at the
    // rectangle's top.
    box.size.height = std::min(rect.size.height, m.size.height);
    TextLayout::draw(context_, text, nullptr, font, box, style);
}

std::shared_ptr<UIImage> UIGraphicsImageContext::image() const {
    if (!context_) return nullptr;
    // Pending drawing must reach the pixels before they are read. The encoded bytes are a
    // snapshot, so the context can be drawn on further without changing images already made.
    cairo_surface_flush(surface_);
    std::string bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface_,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // cairo delivers the PNG in pieces, which are appended in order.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    if (status != CAIRO_STATUS_SUCCESS) return nullptr;
    return UIImage::imageWithData(std::move(bytes), scale_);
}

}  // namespace orv
