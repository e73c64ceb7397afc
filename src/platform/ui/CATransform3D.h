#pragma once
// Layer transforms in three dimensions: a 4 x 4 matrix applied to row vectors (x, y, z, 1), as
// the phone keeps them. m34 carries the perspective: -1 / d puts the eye d points in front of
// the layer, so that what turns towards the viewer grows. Composition reads left to right:
// concat(a, b) applies a, then b; rotate(t, ...) and scale(t, ...) apply the new part first,
// then t, as the platform's functions do.
//
// The renderer draws a layer through the plane projection of this matrix (projectedAffine):
// exact for affine transforms, and for a turned layer the affine map that agrees with the
// projection at the layer's centre and the middles of two of its edges.
//
// Thread-safety: any thread (plain values and pure functions).
#include <ostream>

#include "platform/foundation/Geometry.h"

namespace orv {

struct CATransform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    friend bool operator==(const CATransform3D&, const CATransform3D&) = default;
};

inline const CATransform3D CATransform3DIdentity{};

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz);
CATransform3D CATransform3DMakeScale(double sx, double sy, double sz);
// A turn by `angle` radians about the axis (x, y, z); a zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z);
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz);
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz);
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y, double z);
bool CATransform3DIsIdentity(const CATransform3D& t);
// Whether the matrix is a 2D affine transform (nothing in z, no perspective).
bool CATransform3DIsAffine(const CATransform3D& t);
CATransform3D CATransform3DMakeAffineTransform(const AffineTransform& t);
// The 2D part (m11, m12, m21, m22, m41, m42).
AffineTransform CATransform3DGetAffineTransform(const CATransform3D& t);

// The transform `progress` of the way from `from` to `to` (0 gives from, 1 gives to), turned
// along the shorter arc: both are split into translation, scale, rotation and perspective,
// which are blended part by part, as the platform animates transforms.
CATransform3D CATransform3DInterpolate(const CATransform3D& from, const CATransform3D& to, double progress);

// Where a point of a layer lands: `local` is relative to the layer's anchor point (z the depth
// in front of it), the result relative to the anchor's place in the superlayer. False when the
// point lies behind the eye.
bool CATransform3DProjectPoint(const CATransform3D& t, double x, double y, double z, Point* out);

// The affine map the renderer draws a layer of size `size` with (origin at the anchor, the
// layer's centre): see the header comment. `anchorZ` is the layer's anchorPointZ. False when
// the layer cannot be drawn (it lies behind the eye or is seen edge on).
bool CATransform3DProjectedAffine(const CATransform3D& t, const Size& size, double anchorZ,
                                  AffineTransform* out);

std::ostream& operator<<(std::ostream& os, const CATransform3D& t);

}  // namespace orv
