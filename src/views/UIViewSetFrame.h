#pragma once
// UIView(setFrame): single values and anchor points of a view's frame and bounds, read and
// written directly, so that layout code says "the right edge moves to 300" in one call.
//
// A setter changes only what it names and keeps the rest of the frame. Every operation takes
// a view or a pointer to one; a null view reads as zero and ignores writes.
//
// Thread-safety: main thread only (views).
#include <memory>
#include <type_traits>

#include "views/Namespace.h"
#include "platform/ui/UIView.h"

namespace orv::views {

// A view argument: a reference, a pointer or a shared pointer to any view (null allowed).
class ViewArg {
public:
    ViewArg(orv::UIView* view) : view_(view) {}  // NOLINT: implicit on purpose
    ViewArg(const orv::UIView* view) : view_(const_cast<orv::UIView*>(view)) {}  // NOLINT
    ViewArg(orv::UIView& view) : view_(&view) {}  // NOLINT
    ViewArg(const orv::UIView& view) : view_(const_cast<orv::UIView*>(&view)) {}  // NOLINT
    template <class T, class = std::enable_if_t<std::is_base_of_v<orv::UIView, T>>>
    ViewArg(const std::shared_ptr<T>& view) : view_(view.get()) {}  // NOLINT
    orv::UIView* get() const { return view_; }

private:
    orv::UIView* view_;
};

void setFrameX(ViewArg view, double x);
double frameX(ViewArg view);
void setFrameY(ViewArg view, double y);
double frameY(ViewArg view);
void setFrameWidth(ViewArg view, double width);
double frameWidth(ViewArg view);
void setFrameHeight(ViewArg view, double height);
double frameHeight(ViewArg view);
void setFrameOrigin(ViewArg view, const orv::Point& origin);
orv::Point frameOrigin(ViewArg view);
void setFrameSize(ViewArg view, const orv::Size& size);
orv::Size frameSize(ViewArg view);
// The right edge (x + width) and the bottom edge (y + height).
double frameXAndWidth(ViewArg view);
double frameYAndHeight(ViewArg view);
orv::Point boundsCenter(ViewArg view);
double boundsCenterX(ViewArg view);
double boundsCenterY(ViewArg view);
double centerX(ViewArg view);
void setCenterX(ViewArg view, double x);
double centerY(ViewArg view);
void setCenterY(ViewArg view, double y);
// Moves the right (bottom) edge to the value; the width (height) stays.
void setFrameXAndWidth(ViewArg view, double right);
void setFrameYAndHeight(ViewArg view, double bottom);
double boundsWidth(ViewArg view);
double boundsHeight(ViewArg view);

// Anchors: the frame's corners and edge middles; a setter moves the view (its size stays).
orv::Point leftTop(ViewArg view);
void setLeftTop(ViewArg view, const orv::Point& p);
orv::Point leftCenter(ViewArg view);
void setLeftCenter(ViewArg view, const orv::Point& p);
orv::Point leftBottom(ViewArg view);
void setLeftBottom(ViewArg view, const orv::Point& p);
orv::Point topCenter(ViewArg view);
void setTopCenter(ViewArg view, const orv::Point& p);
orv::Point bottomCenter(ViewArg view);
void setBottomCenter(ViewArg view, const orv::Point& p);
orv::Point rightTop(ViewArg view);
void setRightTop(ViewArg view, const orv::Point& p);
orv::Point rightCenter(ViewArg view);
void setRightCenter(ViewArg view, const orv::Point& p);
orv::Point rightBottom(ViewArg view);
void setRightBottom(ViewArg view, const orv::Point& p);

}  // namespace orv::views
