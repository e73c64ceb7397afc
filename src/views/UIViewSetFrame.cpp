/*
 * Reads and writes single parts of a view's geometry through a few private helpers. Frame setters
 * go through changeFrame, which alters one part of the frame and writes the whole back; centre
 * setters and the anchor setters other than setLeftTop go through moveCenter, after turning the
 * anchor into a centre with half the frame's size. Null views are handled in these helpers, so the
 * functions built on them carry no check of their own.
 */
#include "views/UIViewSetFrame.h"

namespace orv::views {

using orv::Point;
using orv::Rect;
using orv::Size;

namespace {

Rect frameOf(ViewArg v) { return v.get() ? v.get()->frame() : Rect{}; }
Size boundsSizeOf(ViewArg v) { return v.get() ? v.get()->bounds().size : Size{}; }
Point centerOf(ViewArg v) { return v.get() ? v.get()->center() : Point{}; }

// The change works on a copy of the frame, and setFrame then runs once with the result, even if
// the value is the same as before. For a null view the change is not called at all.
template <class Change>
void changeFrame(ViewArg v, Change&& change) {
    if (!v.get()) return;
    Rect f = v.get()->frame();
    change(f);
    v.get()->setFrame(f);
}

void moveCenter(ViewArg v, const Point& c) {
    if (v.get()) v.get()->setCenter(c);
}

}  // namespace

void setFrameX(ViewArg v, double x) { changeFrame(v, [&](Rect& f) { f.origin.x = x; }); }
double frameX(ViewArg v) { return frameOf(v).origin.x; }
void setFrameY(ViewArg v, double y) { changeFrame(v, [&](Rect& f) { f.origin.y = y; }); }
double frameY(ViewArg v) { return frameOf(v).origin.y; }
void setFrameWidth(ViewArg v, double w) { changeFrame(v, [&](Rect& f) { f.size.width = w; }); }
double frameWidth(ViewArg v) { return frameOf(v).size.width; }
void setFrameHeight(ViewArg v, double h) { changeFrame(v, [&](Rect& f) { f.size.height = h; }); }
double frameHeight(ViewArg v) { return frameOf(v).size.height; }
void setFrameOrigin(ViewArg v, const Point& p) { changeFrame(v, [&](Rect& f) { f.origin = p; }); }
Point frameOrigin(ViewArg v) { return frameOf(v).origin; }
void setFrameSize(ViewArg v, const Size& s) { changeFrame(v, [&](Rect& f) { f.size = s; }); }
Size frameSize(ViewArg v) { return frameOf(v).size; }
double frameXAndWidth(ViewArg v) {
    const Rect f = frameOf(v);
    return f.origin.x + f.size.width;
}
double frameYAndHeight(ViewArg v) {
    const Rect f = frameOf(v);
    return f.origin.y + f.size.height;
}
Point boundsCenter(ViewArg v) {
    const Size s = boundsSizeOf(v);
    // Uses the size alone, in the view's own coordinates: a bounds origin other than 0, as in a
    // scrolled scroll view, is not added.
    return Point{s.width / 2, s.height / 2};
}
double boundsCenterX(ViewArg v) { return boundsSizeOf(v).width / 2; }
double boundsCenterY(ViewArg v) { return boundsSizeOf(v).height / 2; }
double centerX(ViewArg v) { return centerOf(v).x; }
// The other coordinate is read back from the view so that it stays. For a null view it reads as 0,
// and moveCenter then drops the write.
void setCenterX(ViewArg v, double x) { moveCenter(v, Point{x, centerOf(v).y}); }
double centerY(ViewArg v) { return centerOf(v).y; }
void setCenterY(ViewArg v, double y) { moveCenter(v, Point{centerOf(v).x, y}); }
void setFrameXAndWidth(ViewArg v, double right) {
    // Moving the right edge of a view 100 wide to 300 gives x = 200.
    changeFrame(v, [&](Rect& f) { f.origin.x = right - f.size.width; });
}
void setFrameYAndHeight(ViewArg v, double bottom) {
    changeFrame(v, [&](Rect& f) { f.origin.y = bottom - f.size.height; });
}
double boundsWidth(ViewArg v) { return boundsSizeOf(v).width; }
double boundsHeight(ViewArg v) { return boundsSizeOf(v).height; }

Point leftTop(ViewArg v) { return frameOrigin(v); }
void setLeftTop(ViewArg v, const Point& p) { setFrameOrigin(v, p); }
Point leftCenter(ViewArg v) { return Point{frameX(v), centerY(v)}; }
// For the point (10, 50) and a width of 80 the centre becomes (50, 50), which puts the left edge
// at 10. This counts on the centre being the middle of the frame.
void setLeftCenter(ViewArg v, const Point& p) { moveCenter(v, Point{p.x + frameWidth(v) / 2, p.y}); }
Point leftBottom(ViewArg v) { return Point{frameX(v), centerY(v) + frameHeight(v) / 2}; }
void setLeftBottom(ViewArg v, const Point& p) {
    // Half a size is added when the anchor is a left or top edge and subtracted when it is a right
    // or bottom one: (0, 480) on a 100 x 40 view gives the centre (50, 460).
    moveCenter(v, Point{p.x + frameWidth(v) / 2, p.y - frameHeight(v) / 2});
}
Point topCenter(ViewArg v) { return Point{centerX(v), frameY(v)}; }
void setTopCenter(ViewArg v, const Point& p) { moveCenter(v, Point{p.x, p.y + frameHeight(v) / 2}); }
Point bottomCenter(ViewArg v) { return Point{centerX(v), frameYAndHeight(v)}; }
void setBottomCenter(ViewArg v, const Point& p) { moveCenter(v, Point{p.x, p.y - frameHeight(v) / 2}); }
Point rightTop(ViewArg v) { return Point{frameXAndWidth(v), frameY(v)}; }
void setRightTop(ViewArg v, const Point& p) {
    moveCenter(v, Point{p.x - frameWidth(v) / 2, p.y + frameHeight(v) / 2});
}
Point rightCenter(ViewArg v) { return Point{frameXAndWidth(v), centerY(v)}; }
void setRightCenter(ViewArg v, const Point& p) { moveCenter(v, Point{p.x - frameWidth(v) / 2, p.y}); }
Point rightBottom(ViewArg v) { return Point{frameXAndWidth(v), frameYAndHeight(v)}; }
void setRightBottom(ViewArg v, const Point& p) {
    // Both halves are subtracted: (300, 480) on an 80 x 40 view gives the centre (260, 460).
    moveCenter(v, Point{p.x - frameWidth(v) / 2, p.y - frameHeight(v) / 2});
}

}  // namespace orv::views
