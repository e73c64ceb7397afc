#pragma once
// Geometry values of the platform: points, sizes, rectangles, edge insets and affine
// transforms, with the small helpers that layout code uses. Coordinates are points (doubles),
// y grows downwards as on the phone.
//
// Thread-safety: any thread (plain values and pure functions).
#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <ostream>

namespace orv {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};
// Defined with the dictionary form of these values (Value.cpp).
std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);

inline Point makePoint(double x, double y) { return Point{x, y}; }
inline Size makeSize(double w, double h) { return Size{w, h}; }
inline Rect makeRect(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

// A rectangle with a negative width or height reads as the rectangle it covers.
inline Rect rectStandardize(const Rect& r) {
    Rect s = r;
    if (s.size.width < 0) { s.origin.x += s.size.width; s.size.width = -s.size.width; }
    if (s.size.height < 0) { s.origin.y += s.size.height; s.size.height = -s.size.height; }
    return s;
}
inline double rectGetMinX(const Rect& r) { return rectStandardize(r).origin.x; }
inline double rectGetMinY(const Rect& r) { return rectStandardize(r).origin.y; }
inline double rectGetMaxX(const Rect& r) { Rect s = rectStandardize(r); return s.origin.x + s.size.width; }
inline double rectGetMaxY(const Rect& r) { Rect s = rectStandardize(r); return s.origin.y + s.size.height; }
inline double rectGetMidX(const Rect& r) { return r.origin.x + r.size.width / 2; }
inline double rectGetMidY(const Rect& r) { return r.origin.y + r.size.height / 2; }
inline double rectGetWidth(const Rect& r) { return std::fabs(r.size.width); }
inline double rectGetHeight(const Rect& r) { return std::fabs(r.size.height); }
inline bool rectIsEmpty(const Rect& r) { return r.size.width == 0 || r.size.height == 0; }

// Half-open on the far edges, as on the phone: (x, y) is inside, (x + w, y) is not.
inline bool rectContainsPoint(const Rect& r, const Point& p) {
    Rect s = rectStandardize(r);
    return p.x >= s.origin.x && p.x < s.origin.x + s.size.width && p.y >= s.origin.y &&
           p.y < s.origin.y + s.size.height;
}
// True when the rectangles share an area (touching edges do not count).
inline bool rectIntersectsRect(const Rect& a, const Rect& b) {
    Rect s = rectStandardize(a), t = rectStandardize(b);
    return s.origin.x < t.origin.x + t.size.width && t.origin.x < s.origin.x + s.size.width &&
           s.origin.y < t.origin.y + t.size.height && t.origin.y < s.origin.y + s.size.height;
}
// The common part; a zero rectangle when there is none.
inline Rect rectIntersection(const Rect& a, const Rect& b) {
    if (!rectIntersectsRect(a, b)) return Rect{};
    double x0 = std::max(rectGetMinX(a), rectGetMinX(b)), y0 = std::max(rectGetMinY(a), rectGetMinY(b));
    double x1 = std::min(rectGetMaxX(a), rectGetMaxX(b)), y1 = std::min(rectGetMaxY(a), rectGetMaxY(b));
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}
inline Rect rectUnion(const Rect& a, const Rect& b) {
    double x0 = std::min(rectGetMinX(a), rectGetMinX(b)), y0 = std::min(rectGetMinY(a), rectGetMinY(b));
    double x1 = std::max(rectGetMaxX(a), rectGetMaxX(b)), y1 = std::max(rectGetMaxY(a), rectGetMaxY(b));
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}
inline Rect rectInset(const Rect& r, double dx, double dy) {
    return makeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
inline Rect rectOffset(const Rect& r, double dx, double dy) {
    return makeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

// ---- Edge insets (top, left, bottom, right) --------------------------------------------------
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};
inline EdgeInsets edgeInsetsMake(double top, double left, double bottom, double right) {
    return EdgeInsets{top, left, bottom, right};
}
inline Rect edgeInsetsInsetRect(const Rect& r, const EdgeInsets& in) {
    return makeRect(r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
                    r.size.height - in.top - in.bottom);
}
inline std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
    return os << "{" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << "}";
}

// ---- Affine transforms -----------------------------------------------------------------------
// The 3 x 3 matrix [a b 0; c d 0; tx ty 1] applied to row vectors: x' = a x + c y + tx,
// y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return AffineTransform{}; }
    static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeRotation(double angle) {
        double s = std::sin(angle), co = std::cos(angle);
        return {co, s, -s, co, 0, 0};
    }
    bool isIdentity() const { return *this == AffineTransform{}; }
};
// t1 then t2.
inline AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,   t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline AffineTransform affineTransformScale(const AffineTransform& t, double sx, double sy) {
    return affineTransformConcat(AffineTransform::makeScale(sx, sy), t);
}
inline AffineTransform affineTransformRotate(const AffineTransform& t, double angle) {
    return affineTransformConcat(AffineTransform::makeRotation(angle), t);
}
inline AffineTransform affineTransformTranslate(const AffineTransform& t, double x, double y) {
    return affineTransformConcat(AffineTransform::makeTranslation(x, y), t);
}
// A transform that cannot be inverted comes back unchanged, as on the phone.
inline AffineTransform affineTransformInvert(const AffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    if (det == 0) return t;
    AffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    r.tx = (t.c * t.ty - t.d * t.tx) / det;
    r.ty = (t.b * t.tx - t.a * t.ty) / det;
    return r;
}
inline Point pointApplyAffineTransform(const Point& p, const AffineTransform& t) {
    return Point{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
inline Size sizeApplyAffineTransform(const Size& s, const AffineTransform& t) {
    return Size{t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The smallest rectangle that holds the transformed corners.
inline Rect rectApplyAffineTransform(const Rect& r, const AffineTransform& t) {
    Rect s = rectStandardize(r);
    Point p[4] = {pointApplyAffineTransform(s.origin, t),
                  pointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y}, t),
                  pointApplyAffineTransform({s.origin.x, s.origin.y + s.size.height}, t),
                  pointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y + s.size.height}, t)};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}
inline std::ostream& operator<<(std::ostream& os, const AffineTransform& t) {
    return os << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", "
              << t.ty << "]";
}

}  // namespace orv
