#pragma once
// Image contexts: drawing into a new image with cairo, as the phone's image contexts do
// (UIGraphicsBeginImageContextWithOptions ... UIGraphicsGetImageFromCurrentImageContext).
// Coordinates are points with y down; the pixels are the size times the scale. The image made
// is a PNG image of the context's scale, so views and the renderer treat it as any other.
//
//     orv::UIGraphicsImageContext context(image->size(), false, 0);
//     context.drawImage(*image, orv::Rect{{0, 0}, image->size()}, 0.6);
//     auto dimmed = context.image();
//
// A context of an empty size (or too large to allocate) is invalid: it draws nothing and
// makes no image.
//
// Thread-safety: one context per thread; drawing a view (drawView) main thread only.
#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

struct _cairo;
struct _cairo_surface;

namespace orv {

class UIImage;
class UIView;

class UIGraphicsImageContext {
public:
    // `scale` 0 takes the main screen's. An opaque context starts black, another transparent.
    UIGraphicsImageContext(const Size& size, bool opaque, double scale);
    ~UIGraphicsImageContext();
    UIGraphicsImageContext(const UIGraphicsImageContext&) = delete;
    UIGraphicsImageContext& operator=(const UIGraphicsImageContext&) = delete;

    bool isValid() const { return context_ != nullptr; }
    const Size& size() const { return size_; }
    double scale() const { return scale_; }

    // Later drawing stays inside the ellipse that fills the rectangle.
    void clipToEllipse(const Rect& rect);
    void fillRect(const Rect& rect, const UIColor& color);
    // The image scaled into the rectangle (normal blending) at the alpha; an image that does
    // not decode draws nothing.
    void drawImage(const UIImage& image, const Rect& rect, double alpha = 1);
    // The view's tree as laid out now, its bounds' top left at `origin`.
    void drawView(const UIView& view, const Point& origin);
    // The text wrapped within the rectangle, from its top.
    void drawText(const std::string& text, const Rect& rect, const UIFont& font, const TextDrawStyle& style);

    // What was drawn so far, as an image of the context's scale; null for an invalid context.
    std::shared_ptr<UIImage> image() const;

    // cairo's context, for drawing that the calls above do not cover (null when invalid).
    _cairo* cairoContext() const { return context_; }

private:
    Size size_;
    double scale_ = 1;
    bool opaque_ = false;
    _cairo_surface* surface_ = nullptr;
    _cairo* context_ = nullptr;
};

}  // namespace orv
