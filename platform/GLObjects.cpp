/*
 * Implements three scene objects: a dummy cube with a size, a camera, and a light source. Their
 * setters go through SetAndNotify, so NotifyChange fires only when a value actually changes. The
 * camera orbits its target object and builds projection and view matrices from focal length, near
 * plane, depth of view and its position; the light source writes its whole state to one GL light.
 * Each CopyFrom copies its own fields when the source is of its class, then the base object's.
 */
#include "platform/GLObjects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/SceneGeometry.h"
#include "platform/VectorGeometry.h"

namespace vx {

VX_DEFINE_CLASS(TGLDummyCube, TGLBaseSceneObject)
VX_DEFINE_CLASS(TGLCamera, TGLBaseSceneObject)
VX_DEFINE_CLASS(TGLLightSource, TGLBaseSceneObject)

namespace {
TAffineVector Affine(const TVector& v) noexcept { return {v.x, v.y, v.z}; }

template <class T>
void SetAndNotify(TGLBaseSceneObject& object, T& field, const T& value) {
  // An equal value sends no notification, so setting the same value repeatedly does not trigger
  // redraws.
  if (field == value) return;
  field = value;
  object.NotifyChange(&object);
}
}  // namespace

// ================================================================ dummy cube

void TGLDummyCube::SetCubeSize(float size) { SetAndNotify(*this, cubeSize_, size); }

void TGLDummyCube::CopyFrom(const TPersistent* source) {
  // A source of another class copies only the base part.
  if (source && source->Is<TGLDummyCube>()) cubeSize_ = static_cast<const TGLDummyCube*>(source)->cubeSize_;
  TGLBaseSceneObject::CopyFrom(source);
}

// ================================================================ camera

void TGLCamera::SetTargetObject(TGLBaseSceneObject* target) {
  // A camera cannot target itself; passing itself clears the target, which notifies if there was
  // one.
  if (target == this) target = nullptr;
  SetAndNotify(*this, targetObject_, target);
}

void TGLCamera::SetFocalLength(float focalLength) { SetAndNotify(*this, focalLength_, focalLength); }
void TGLCamera::SetDepthOfView(float depthOfView) { SetAndNotify(*this, depthOfView_, depthOfView); }
void TGLCamera::SetNearPlane(float nearPlane) { SetAndNotify(*this, nearPlane_, nearPlane); }

namespace {
// The stored up vector in world coordinates: the pole axis of orbits and
// the screen's up. Unlike AbsoluteUp it does not depend on the direction.
TAffineVector WorldUpOf(const TGLBaseSceneObject& object) {
  const TVector up = object.Up().AsVector();
  const TVector world = object.Parent() ? object.Parent()->LocalToAbsolute({up.x, up.y, up.z, 0}) : up;
  TAffineVector unit = VectorNormalize(Affine(world));
  // A zero up vector falls back to YVector, so the orbit and the view matrix always have a pole.
  return VectorNorm(unit) == 0 ? YVector : unit;
}
}  // namespace

void TGLCamera::OrbitTarget(float pitchDelta, float turnDelta) {
  if (!targetObject_) return;
  const TAffineVector target = Affine(targetObject_->AbsolutePosition());
  const TAffineVector offset = VectorSubtract(Affine(AbsolutePosition()), target);
  const double distance = std::sqrt(double(VectorNorm(offset)));
  // A camera sitting exactly on its target has no direction to orbit from, so it stays where it
  // is.
  if (distance == 0) return;
  const TAffineVector pole = WorldUpOf(*this);
  const TAffineVector unitOffset = VectorNormalize(offset);

  // The angle from the up pole, moved by the pitch change and kept short of the poles.
  const double cosine = std::clamp(double(VectorDotProduct(unitOffset, pole)), -1.0, 1.0);
  // This is the polar angle from the pole. For example, a camera level with its target has cosine
  // 0, i.e. 90 degrees; a pitchDelta of 100 gives 190, which the clamp brings down to 180 -
  // kPoleMargin.
  const double degrees = std::acos(cosine) * 180.0 / std::numbers::pi;
  const double pitched = std::clamp(degrees + double(pitchDelta), double(kPoleMargin), 180.0 - kPoleMargin);
  // side is the offset with its pole component removed. On the pole axis it is zero, and any
  // perpendicular is used instead.
  TAffineVector side = VectorNormalize(VectorSubtract(unitOffset, VectorScale(pole, float(cosine))));
  if (VectorNorm(side) == 0) side = AnyPerpendicular(pole);
  const double radians = pitched * std::numbers::pi / 180.0;
  // The unit offset is rebuilt from the new polar angle and then turned about the pole by
  // turnDelta, which is given in degrees.
  TAffineVector moved = VectorAdd(VectorScale(pole, float(std::cos(radians))), VectorScale(side, float(std::sin(radians))));
  moved = RotateAboutUnitAxis(moved, pole, DegToRad(turnDelta));

  // The camera keeps its distance from the target, so only the angles change.
  const TAffineVector position = VectorAdd(target, VectorScale(moved, float(distance)));
  SetAbsolutePosition({position.x, position.y, position.z, 1});
  const TVector towardsTarget{-moved.x, -moved.y, -moved.z, 0};
  // Direction is stored in the parent's space, so the world vector pointing at the target is
  // converted first.
  Direction().SetAsVector(Parent() ? Parent()->AbsoluteToLocal(towardsTarget) : towardsTarget);
}

TMatrix TGLCamera::ProjectionMatrix(int width, int height) const {
  // These are the half extents of the near-plane window. For example, width 800, focal length 50
  // and near plane 1 give 1 * 800 / 100 = 8. The aspect follows width and height, with no separate
  // setting.
  const float halfWidth = nearPlane_ * float(width) / (2 * focalLength_);
  const float halfHeight = nearPlane_ * float(height) / (2 * focalLength_);
  return FrustumMatrix(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane_, depthOfView_);
}

TMatrix TGLCamera::ViewMatrix() const {
  const TAffineVector eye = Affine(AbsolutePosition());
  // Without a target, the camera looks along its absolute direction.
  const TAffineVector center =
      targetObject_ ? Affine(targetObject_->AbsolutePosition()) : VectorAdd(eye, Affine(AbsoluteDirection()));
  return LookAtMatrix(eye, center, WorldUpOf(*this));
}

void TGLCamera::Notification(TObject* component, TOperation operation) {
  // The target is cleared before the base class handles the notice, so the camera never keeps a
  // removed object.
  if (operation == TOperation::Remove && component == targetObject_) SetTargetObject(nullptr);
  TGLBaseSceneObject::Notification(component, operation);
}

void TGLCamera::CopyFrom(const TPersistent* source) {
  if (source && source->Is<TGLCamera>()) {
    const auto& from = *static_cast<const TGLCamera*>(source);
    // The target pointer is shared with the source, not duplicated.
    targetObject_ = from.targetObject_;
    focalLength_ = from.focalLength_;
    depthOfView_ = from.depthOfView_;
    nearPlane_ = from.nearPlane_;
  }
  TGLBaseSceneObject::CopyFrom(source);
}

// ================================================================ light source

TGLLightSource::TGLLightSource() : spotDirection_(this, {0, 0, 1, 0}, TGLCoordinatesStyle::Vector) {
  // Changes to the spot direction notify just like the setters do.
  spotDirection_.SetOnChange([this](TGLCoordinates3&) { NotifyChange(this); });
}

void TGLLightSource::SetShining(bool shining) { SetAndNotify(*this, shining_, shining); }
void TGLLightSource::SetAmbient(const TVector& color) { SetAndNotify(*this, ambient_, color); }
void TGLLightSource::SetDiffuse(const TVector& color) { SetAndNotify(*this, diffuse_, color); }
void TGLLightSource::SetSpecular(const TVector& color) { SetAndNotify(*this, specular_, color); }
void TGLLightSource::SetConstAttenuation(float value) { SetAndNotify(*this, constAttenuation_, value); }
void TGLLightSource::SetLinearAttenuation(float value) { SetAndNotify(*this, linearAttenuation_, value); }
void TGLLightSource::SetQuadraticAttenuation(float value) { SetAndNotify(*this, quadraticAttenuation_, value); }
void TGLLightSource::SetSpotCutOff(float degrees) { SetAndNotify(*this, spotCutOff_, degrees); }
void TGLLightSource::SetSpotExponent(float value) { SetAndNotify(*this, spotExponent_, value); }

void TGLLightSource::SetupLight(TGLEntryPoints& gl, GLenum light) const {
  const TVector position = AbsolutePosition();
  // The spot direction is kept in local space; it is taken to world space here and forced to w 0
  // as a direction.
  const TVector spot = LocalToAbsolute(spotDirection_.AsVector());
  const TVector spotDirection{spot.x, spot.y, spot.z, 0};
  // OpenGL transforms GL_POSITION and GL_SPOT_DIRECTION by the modelview matrix current at the
  // call, so the caller sets that matrix first.
  gl.glLightfv(light, GL_POSITION, &position.x);
  gl.glLightfv(light, GL_AMBIENT, &ambient_.x);
  gl.glLightfv(light, GL_DIFFUSE, &diffuse_.x);
  gl.glLightfv(light, GL_SPECULAR, &specular_.x);
  // The single-valued parameters are passed as the addresses of the float fields, from which
  // glLightfv reads one value.
  gl.glLightfv(light, GL_CONSTANT_ATTENUATION, &constAttenuation_);
  gl.glLightfv(light, GL_LINEAR_ATTENUATION, &linearAttenuation_);
  gl.glLightfv(light, GL_QUADRATIC_ATTENUATION, &quadraticAttenuation_);
  gl.glLightfv(light, GL_SPOT_CUTOFF, &spotCutOff_);
  gl.glLightfv(light, GL_SPOT_DIRECTION, &spotDirection.x);
  gl.glLightfv(light, GL_SPOT_EXPONENT, &spotExponent_);
}

void TGLLightSource::CopyFrom(const TPersistent* source) {
  if (source && source->Is<TGLLightSource>()) {
    const auto& from = *static_cast<const TGLLightSource*>(source);
    shining_ = from.shining_;
    ambient_ = from.ambient_;
    diffuse_ = from.diffuse_;
    specular_ = from.specular_;
    constAttenuation_ = from.constAttenuation_;
    linearAttenuation_ = from.linearAttenuation_;
    quadraticAttenuation_ = from.quadraticAttenuation_;
    spotCutOff_ = from.spotCutOff_;
    spotExponent_ = from.spotExponent_;
    spotDirection_.CopyFrom(&from.spotDirection_);
  }
  TGLBaseSceneObject::CopyFrom(source);
}

}  // namespace vx
