// Geometry of the scene graph and its camera that the general vector maths
// does not offer: turns about any axis, look-at and perspective matrices.
// Computed in double, stored as 32-bit floats; matrices in the row-vector
// convention, laid out as OpenGL reads them (glLoadMatrixf).
#pragma once

#include "platform/VectorTypes.h"

namespace vx {

// v turned about a unit axis by an angle in radians, right-handed.
TAffineVector RotateAboutUnitAxis(const TAffineVector& v, const TAffineVector& axis, float radians) noexcept;

// Some unit vector perpendicular to the unit vector v.
TAffineVector AnyPerpendicular(const TAffineVector& v) noexcept;

// World to eye coordinates for an eye at `eye` looking at `center`, with
// `up` showing upwards (any up not along the line of sight).
TMatrix LookAtMatrix(const TAffineVector& eye, const TAffineVector& center, const TAffineVector& up) noexcept;

// The perspective projection of the frustum left..right, bottom..top at the
// near plane, depth near..far.
TMatrix FrustumMatrix(float left, float right, float bottom, float top, float near, float far) noexcept;

}  // namespace vx
