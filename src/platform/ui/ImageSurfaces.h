#pragma once
// Internal to the UI library: the renderer's image decoding and view drawing, shared with the
// image contexts (UIGraphics.cpp). cairo types are declared, not included.
// Thread-safety: decodeImageSurface any thread; drawViewTree main thread only.

struct _cairo;
struct _cairo_surface;

namespace orv {
class UIImage;
class UIView;
namespace detail {

// A new cairo image surface with the image's pixels (the caller destroys it); null when the
// bytes do not decode or the image is too large to draw.
_cairo_surface* decodeImageSurface(const UIImage& image);

// What each side of the image is divided by as the renderer decodes it to draw it over
// `drawnPixelWidth` x `drawnPixelHeight` device pixels: for a JPEG picture, or a PNG one that
// is not interlaced, the largest of the reductions 2, 4 and 8 that still covers them, else 1.
int decodeReduction(const UIImage& image, double drawnPixelWidth, double drawnPixelHeight);

// How many pictures the renderer has decoded from their bytes in this process.
unsigned long picturesDecoded();

// Draws `root` and its subtree, as laid out now, with the context's origin at the root's
// bounds origin (as renderView does).
void drawViewTree(_cairo* context, const UIView& root);

}  // namespace detail
}  // namespace orv
