/*
 * Every setter sends its four values through Store, which writes them and then calls the change
 * handler when one is set. Only the whole-vector setters pass w through StyleW; component setters,
 * CopyFrom and NormalizeAndNotify write w as they get it.
 */
#include "platform/GLCoordinates.h"

#include "platform/VectorGeometry.h"

namespace vx {

VX_DEFINE_CLASS(TGLCoordinates3, TPersistent)

TGLCoordinates3::TGLCoordinates3(TObject* owner, const TVector& initial, TGLCoordinatesStyle style)
    : owner_(owner), value_(initial), style_(style) {}

// For example, a given w of 7 is stored as 1 for a point, 0 for a vector and 7 for an unknown
// style.
float TGLCoordinates3::StyleW(float given) const noexcept {
  switch (style_) {
    case TGLCoordinatesStyle::Point: return 1;
    case TGLCoordinatesStyle::Vector: return 0;
    default: return given;
  }
}

void TGLCoordinates3::Store(const TVector& value) {
  value_ = value;
  NotifyChange();
}

void TGLCoordinates3::SetX(float x) { Store({x, value_.y, value_.z, value_.w}); }
void TGLCoordinates3::SetY(float y) { Store({value_.x, y, value_.z, value_.w}); }
void TGLCoordinates3::SetZ(float z) { Store({value_.x, value_.y, z, value_.w}); }
void TGLCoordinates3::SetW(float w) { Store({value_.x, value_.y, value_.z, w}); }

void TGLCoordinates3::SetAsVector(const TVector& value) { Store({value.x, value.y, value.z, StyleW(value.w)}); }

void TGLCoordinates3::SetAsAffineVector(const TAffineVector& value) {
  // Only x, y and z come in, so an unknown style keeps the current w.
  Store({value.x, value.y, value.z, StyleW(value_.w)});
}

void TGLCoordinates3::NormalizeAndNotify() {
  const TAffineVector unit = VectorNormalize(AsAffineVector());
  Store({unit.x, unit.y, unit.z, 0});
}

void TGLCoordinates3::NotifyChange() {
  if (onChange_) onChange_(*this);
}

void TGLCoordinates3::CopyFrom(const TPersistent* source) {
  if (source && source->Is<TGLCoordinates3>()) {
    Store(static_cast<const TGLCoordinates3*>(source)->value_);
    return;
  }
  TPersistent::CopyFrom(source);
}

}  // namespace vx
