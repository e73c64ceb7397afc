/*
 * Builds, joins, blends and projects 4x4 transforms that act on row vectors: translation sits in
 * the fourth row and perspective in the fourth column. Blending splits both ends into translation,
 * scale, rotation and perspective, mixes each part and builds one matrix again, or mixes raw
 * entries when an end cannot be split. Projection divides by the fourth coordinate and can reduce
 * a transform to a flat affine map. No state is kept between calls. Several loops walk a matrix as
 * sixteen doubles from m11, so the struct's fields must stay contiguous and in row order.
 */
#include "platform/ui/CATransform3D.h"

#include <array>
#include <cmath>

namespace orv {

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

struct Quaternion {
    double x = 0, y = 0, z = 0, w = 1;
};

// Rows of the linear part.
Mat3 linearPart(const CATransform3D& t) {
    return Mat3{{{t.m11, t.m12, t.m13}, {t.m21, t.m22, t.m23}, {t.m31, t.m32, t.m33}}};
}

double det3(const Mat3& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Solves a * p = u (a by rows, p and u columns); false when a is singular.
bool solve3(const Mat3& a, const std::array<double, 3>& u, std::array<double, 3>& p) {
    // Cramer's rule: each unknown is the determinant with its column replaced by u, over d. The
    // threshold is absolute, so a uniform scale of 0.00001 (determinant 1e-15) counts as singular.
    // On false, p is left as it was.
    const double d = det3(a);
    if (std::fabs(d) < 1e-12) return false;
    for (int k = 0; k < 3; ++k) {
        Mat3 m = a;
        for (int r = 0; r < 3; ++r) m[r][k] = u[r];
        p[k] = det3(m) / d;
    }
    return true;
}

// The parts a transform is blended by.
struct Parts {
    std::array<double, 3> translation{};
    std::array<double, 3> scale{1, 1, 1};
    Quaternion rotation;
    // The vector p for which the scaled and rotated 3x3 part times p gives m14, m24, m34.
    std::array<double, 3> perspective{};
};

// Our row matrices are the transposes of the usual column rotation matrices; the quaternion
// is that of the column matrix.
Quaternion quaternionOfRows(const Mat3& r) {
    // Column matrix c[i][j] = r[j][i].
    auto c = [&](int i, int j) { return r[j][i]; };
    Quaternion q;
    // Each branch divides by a component that is well away from zero, which the trace and the
    // diagonal pick out. A quarter turn about z has trace 1, so s is 2.83 and w and z both come
    // out as 0.707. A half turn about x has trace -1 and w = 0, so it must go through the x
    // branch, where s is 4 and x is 1.
    const double trace = c(0, 0) + c(1, 1) + c(2, 2);
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        q.w = 0.25 * s;
        q.x = (c(2, 1) - c(1, 2)) / s;
        q.y = (c(0, 2) - c(2, 0)) / s;
        q.z = (c(1, 0) - c(0, 1)) / s;
    } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
        double s = std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2)) * 2;
        q.w = (c(2, 1) - c(1, 2)) / s;
        q.x = 0.25 * s;
        q.y = (c(0, 1) + c(1, 0)) / s;
        q.z = (c(0, 2) + c(2, 0)) / s;
    } else if (c(1, 1) > c(2, 2)) {
        double s = std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2)) * 2;
        q.w = (c(0, 2) - c(2, 0)) / s;
        q.x = (c(0, 1) + c(1, 0)) / s;
        q.y = 0.25 * s;
        q.z = (c(1, 2) + c(2, 1)) / s;
    } else {
        double s = std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1)) * 2;
        q.w = (c(1, 0) - c(0, 1)) / s;
        q.x = (c(0, 2) + c(2, 0)) / s;
        q.y = (c(1, 2) + c(2, 1)) / s;
        q.z = 0.25 * s;
    }
    return q;
}

CATransform3D rotationOf(const Quaternion& q) {
    // The vector part's length is the sine of half the angle, so atan2 with w recovers the half
    // angle. With no vector part there is no axis to divide by, and the result is no turn.
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (n < 1e-12) return CATransform3D{};
    const double angle = 2 * std::atan2(n, q.w);
    return CATransform3DMakeRotation(angle, q.x / n, q.y / n, q.z / n);
}

// On false, parts may already be partly filled, so the caller must discard it.
bool decompose(CATransform3D t, Parts& parts) {
    if (std::fabs(t.m44) < 1e-12) return false;
    if (t.m44 != 1) {
        double* m = &t.m11;
        const double k = t.m44;
        for (int i = 0; i < 16; ++i) m[i] /= k;
    }
    Mat3 a = linearPart(t);
    std::array<double, 3> p{};
    if (t.m14 != 0 || t.m24 != 0 || t.m34 != 0) {
        // Solved before the rows are normalised, because recompose multiplies p by rows that
        // already carry the scale.
        if (!solve3(a, {t.m14, t.m24, t.m34}, p)) return false;
    }
    parts.perspective = p;
    parts.translation = {t.m41, t.m42, t.m43};
    for (int i = 0; i < 3; ++i) {
        double len = std::sqrt(a[i][0] * a[i][0] + a[i][1] * a[i][1] + a[i][2] * a[i][2]);
        // A row of no length has no direction to take a rotation from; a scale of 0 on one axis
        // ends here.
        if (len < 1e-12) return false;
        parts.scale[i] = len;
        for (int j = 0; j < 3; ++j) a[i][j] /= len;
    }
    if (det3(a) < 0) {
        // A mirror: carried by the scale, so that what is left is a turn.
        for (int i = 0; i < 3; ++i) {
            // Negating all three rows flips the determinant's sign. A mirror in x, scale (-1, 1,
            // 1), becomes scale (-1, -1, -1) with a half turn about x, and their product is the
            // same mirror.
            parts.scale[i] = -parts.scale[i];
            for (int j = 0; j < 3; ++j) a[i][j] = -a[i][j];
        }
    }
    parts.rotation = quaternionOfRows(a);
    return true;
}

CATransform3D recompose(const Parts& parts) {
    CATransform3D r = rotationOf(parts.rotation);
    double* rows[3] = {&r.m11, &r.m21, &r.m31};
    // Scaling rows, not columns, puts the scale before the rotation for a row vector, as decompose
    // measured it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] *= parts.scale[i];
    Mat3 a = linearPart(r);
    CATransform3D out = r;
    out.m41 = parts.translation[0];
    out.m42 = parts.translation[1];
    out.m43 = parts.translation[2];
    const auto& p = parts.perspective;
    out.m14 = a[0][0] * p[0] + a[0][1] * p[1] + a[0][2] * p[2];
    out.m24 = a[1][0] * p[0] + a[1][1] * p[1] + a[1][2] * p[2];
    out.m34 = a[2][0] * p[0] + a[2][1] * p[1] + a[2][2] * p[2];
    out.m44 = out.m41 * p[0] + out.m42 * p[1] + out.m43 * p[2] + 1;
    return out;
}

Quaternion slerp(Quaternion a, Quaternion b, double t) {
    double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {
        // A quaternion and its negative are the same rotation; flipping one takes the shorter way
        // round. A turn of 270 degrees from rest therefore blends as 90 degrees the other way, and
        // a full turn does not move at all.
        b = Quaternion{-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    double wa, wb;
    // Near-equal rotations make sin(theta) almost zero, so plain linear weights replace the
    // division; the normalising below restores unit length.
    if (dot > 0.9995) {
        wa = 1 - t;
        wb = t;
    } else {
        const double theta = std::acos(std::min(1.0, dot));
        const double s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quaternion q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0) q = Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
    return q;
}

double lerpValue(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz) {
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(double sx, double sy, double sz) {
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z) {
    // The axis may have any length; one of no length gives the identity. A positive quarter turn
    // about z gives m12 = 1, taking the x axis to the y axis.
    const double n = std::sqrt(x * x + y * y + z * z);
    if (n < 1e-12) return CATransform3D{};
    x /= n;
    y /= n;
    z /= n;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    CATransform3D t;
    t.m11 = c + x * x * k;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s;
    t.m22 = c + y * y * k;
    t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s;
    t.m32 = y * z * k - x * s;
    t.m33 = c + z * z * k;
    return t;
}

// A point goes through a first, then b, so the order of the arguments matters.
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) {
    const double* x = &a.m11;
    const double* y = &b.m11;
    CATransform3D r;
    double* o = &r.m11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += x[i * 4 + k] * y[k * 4 + j];
            o[i * 4 + j] = sum;
        }
    return r;
}

// The new step goes in front of t and is measured in t's own coordinates: moving a scale of 2 by
// tx = 10 gives m41 = 20. Scale and rotate below follow the same order.
CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz) {
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz) {
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y, double z) {
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3D{}; }

bool CATransform3DIsAffine(const CATransform3D& t) {
    // The comparisons are exact. A turn of 2 pi about x leaves a rounding trace in m23 and so is
    // not affine.
    return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 &&
           t.m33 == 1 && t.m34 == 0 && t.m43 == 0 && t.m44 == 1;
}

CATransform3D CATransform3DMakeAffineTransform(const AffineTransform& a) {
    CATransform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

AffineTransform CATransform3DGetAffineTransform(const CATransform3D& t) {
    // Depth and perspective entries are dropped without a check; nothing is lost only when
    // CATransform3DIsAffine holds.
    return AffineTransform{t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}

CATransform3D CATransform3DInterpolate(const CATransform3D& from, const CATransform3D& to, double progress) {
    // The ends come back unchanged, free of rounding from the split, and progress outside 0 to 1
    // is clamped, not extrapolated.
    if (progress <= 0) return from;
    if (progress >= 1) return to;
    Parts a, b;
    if (!decompose(from, a) || !decompose(to, b)) {
        // Nothing to blend (a flattened or singular matrix): entry by entry.
        CATransform3D r;
        const double* x = &from.m11;
        const double* y = &to.m11;
        double* o = &r.m11;
        // Growing from scale 0 to scale 1 takes this path, giving 0.5 on the diagonal halfway.
        for (int i = 0; i < 16; ++i) o[i] = lerpValue(x[i], y[i], progress);
        return r;
    }
    Parts m;
    for (int i = 0; i < 3; ++i) {
        m.translation[i] = lerpValue(a.translation[i], b.translation[i], progress);
        m.scale[i] = lerpValue(a.scale[i], b.scale[i], progress);
        m.perspective[i] = lerpValue(a.perspective[i], b.perspective[i], progress);
    }
    m.rotation = slerp(a.rotation, b.rotation, progress);
    return recompose(m);
}

bool CATransform3DProjectPoint(const CATransform3D& t, double x, double y, double z, Point* out) {
    const double X = x * t.m11 + y * t.m21 + z * t.m31 + t.m41;
    const double Y = x * t.m12 + y * t.m22 + z * t.m32 + t.m42;
    const double W = x * t.m14 + y * t.m24 + z * t.m34 + t.m44;
    // W at or below zero means the point is level with or behind the eye and has no image; out is
    // then untouched. With m34 = -0.002, z = 250 gives W = 0.5 and doubles the point, while z =
    // 500 gives W = 0 and fails.
    if (W <= 1e-9) return false;
    if (out) *out = Point{X / W, Y / W};
    return true;
}

bool CATransform3DProjectedAffine(const CATransform3D& t, const Size& size, double anchorZ,
                                  AffineTransform* out) {
    // Half the size is the sampling step from the centre; an empty side uses 1 so the divisions
    // below stay finite.
    const double hx = size.width > 0 ? size.width / 2 : 1;
    const double hy = size.height > 0 ? size.height / 2 : 1;
    const double z = -anchorZ;
    Point o, px, py;
    if (!CATransform3DProjectPoint(t, 0, 0, z, &o) || !CATransform3DProjectPoint(t, hx, 0, z, &px) ||
        !CATransform3DProjectPoint(t, 0, hy, z, &py))
        return false;
    // Slopes between three projected points: exact for an affine t, an approximation under
    // perspective. If a half width of 50 lands at 100, a.a is 2.
    AffineTransform a{(px.x - o.x) / hx, (px.y - o.y) / hx, (py.x - o.x) / hy, (py.y - o.y) / hy, o.x, o.y};
    // A layer seen edge-on collapses to a line and has no usable map. One facing away has a
    // negative determinant and still passes.
    if (std::fabs(a.a * a.d - a.b * a.c) < 1e-9) return false;
    if (out) *out = a;
    return true;
}

std::ostream& operator<<(std::ostream& os, const CATransform3D& t) {
    const double* m = &t.m11;
    os << "[";
    for (int i = 0; i < 16; ++i) os << (i ? (i % 4 == 0 ? "; " : ", ") : "") << m[i];
    return os << "]";
}

}  // namespace orv
