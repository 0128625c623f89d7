/*
 * Implements the scene tree and its per-object render. Each object owns its children through
 * unique pointers and keeps parent and scene pointers, which AddChild and SetScene pass down the
 * subtree. Every change to the four coordinate sets calls TransformationChanged, which clears the
 * cached matrices; they are rebuilt lazily on the next query. Changes reach the scene through
 * NotifyChange, and the scene drops them while updates are locked. Removals walk the whole tree
 * with Notification.
 */
#include "platform/SceneGraph.h"

#include <cmath>

#include "platform/GLContext.h"
#include "platform/GLEffects.h"
#include "platform/GLRenderGuards.h"
#include "platform/GLSilhouette.h"
#include "platform/SceneGeometry.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TGLBaseSceneObject, TPersistent)
VX_DEFINE_CLASS(TGLSceneObject, TGLBaseSceneObject)
VX_DEFINE_CLASS(TGLScene, TObject)

namespace {

TAffineVector Affine(const TVector& v) noexcept { return {v.x, v.y, v.z}; }
TVector WithW(const TAffineVector& v, float w) noexcept { return {v.x, v.y, v.z, w}; }

struct TBasis {
  TAffineVector right, up, direction;
};

// The orthonormal frame of a direction and an up vector as stored.
TBasis BasisOf(const TVector& direction, const TVector& up) noexcept {
  TBasis b;
  b.direction = VectorNormalize(Affine(direction));
  // A zero direction falls back to +Z, so the frame is always defined.
  if (VectorNorm(b.direction) == 0) b.direction = ZVector;
  b.right = VectorNormalize(VectorCrossProduct(Affine(up), b.direction));
  if (VectorNorm(b.right) == 0) b.right = AnyPerpendicular(b.direction);
  // Re-derives up perpendicular to the direction. For direction (0, 0, 1) and up (0, 1, 1), right
  // is (1, 0, 0) and up is (0, 1, 0).
  b.up = VectorCrossProduct(b.direction, b.right);
  return b;
}

// A zero scale maps to 0 rather than infinity, so the inverse collapses that axis.
float Reciprocal(float s) noexcept { return s == 0 ? 0.0f : 1.0f / s; }

}  // namespace

// ================================================================ scene object

TGLBaseSceneObject::TGLBaseSceneObject()
    : position_(this, {0, 0, 0, 1}, TGLCoordinatesStyle::Point),
      direction_(this, {0, 0, 1, 0}, TGLCoordinatesStyle::Vector),
      up_(this, {0, 1, 0, 0}, TGLCoordinatesStyle::Vector),
      scale_(this, {1, 1, 1, 0}, TGLCoordinatesStyle::Vector) {
  // Routes every edit of position, direction, up or scale through TransformationChanged.
  for (TGLCoordinates3* c : {&position_, &direction_, &up_, &scale_})
    c->SetOnChange([this](TGLCoordinates3&) { TransformationChanged(); });
}

TGLBaseSceneObject::~TGLBaseSceneObject() {
  // Children first, the last one first; none of them notifies the scene.
  while (!children_.empty()) children_.pop_back();
}

// ---------------------------------------------------------------- tree

TGLBaseSceneObject* TGLBaseSceneObject::Children(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseListIndexOutOfBounds(index);
  return children_[size_t(index)].get();
}

int32_t TGLBaseSceneObject::IndexOfChild(const TGLBaseSceneObject* child) const noexcept {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return int32_t(i);
  return -1;
}

TGLBaseSceneObject* TGLBaseSceneObject::AddChild(std::unique_ptr<TGLBaseSceneObject> child) {
  if (!child) throw EListError("Cannot add a null scene object");
  // Refuses a child that is already in another tree, so an object never has two owners.
  if (child->parent_) throw EListError("Scene object " + child->Name() + " already has a parent");
  // Walks from this object up to the root. Meeting the child there means adding it would form a
  // cycle.
  for (const TGLBaseSceneObject* p = this; p; p = p->parent_)
    if (p == child.get()) throw EListError("A scene object cannot be its own descendant");
  TGLBaseSceneObject* added = child.get();
  children_.push_back(std::move(child));
  added->parent_ = this;
  // Gives the whole subtree this object's scene, which is null when this object is in none.
  added->SetScene(scene_);
  // The new parent's matrix now applies, so the subtree's cached absolute matrices are stale.
  added->InvalidateAbsoluteMatrices();
  NotifyChange(this);
  return added;
}

void TGLBaseSceneObject::DeleteChild(TGLBaseSceneObject* child) {
  const int32_t index = IndexOfChild(child);
  if (index < 0) throw EListError("Not a child of this scene object");
  // The child leaves the list before the notices, so NotifyRemoval's walk from the root no longer
  // reaches the removed subtree.
  std::unique_ptr<TGLBaseSceneObject> removed = std::move(children_[size_t(index)]);
  children_.erase(children_.begin() + index);
  removed->parent_ = nullptr;
  if (scene_) {
    // Everything that refers to the subtree lets go of it.
    std::function<void(TGLBaseSceneObject&)> notify = [&](TGLBaseSceneObject& o) {
      // Children are reported before their parent.
      for (auto& c : o.children_) notify(*c);
      scene_->NotifyRemoval(&o);
    };
    notify(*removed);
  }
  // Destroys the subtree only after every removal notice has been sent.
  removed.reset();
  NotifyChange(this);
}

TGLBaseSceneObject* TGLBaseSceneObject::FindChild(std::string_view name) const noexcept {
  for (const auto& c : children_) {
    if (c->Name() == name) return c.get();
    if (TGLBaseSceneObject* found = c->FindChild(name)) return found;
  }
  return nullptr;
}

void TGLBaseSceneObject::SetScene(TGLScene* scene) noexcept {
  scene_ = scene;
  for (auto& c : children_) c->SetScene(scene);
}

// ---------------------------------------------------------------- transformation

void TGLBaseSceneObject::TransformationChanged() {
  localValid_ = false;
  InvalidateAbsoluteMatrices();
  NotifyChange(this);
}

void TGLBaseSceneObject::InvalidateAbsoluteMatrices() const noexcept {
  absoluteValid_ = false;
  invAbsoluteValid_ = false;
  // Skipping a child whose two caches are both invalid is enough. Each cached matrix is computed
  // from its parent's, so a valid descendant implies a valid child.
  for (const auto& c : children_)
    if (c->absoluteValid_ || c->invAbsoluteValid_) c->InvalidateAbsoluteMatrices();
}

const TMatrix& TGLBaseSceneObject::LocalMatrix() const {
  if (!localValid_) {
    const TBasis b = BasisOf(direction_.AsVector(), up_.AsVector());
    const TVector& s = scale_.AsVector();
    localMatrix_[0] = WithW(VectorScale(b.right, s.x), 0);
    localMatrix_[1] = WithW(VectorScale(b.up, s.y), 0);
    localMatrix_[2] = WithW(VectorScale(b.direction, s.z), 0);
    localMatrix_[3] = WithW(position_.AsAffineVector(), 1);
    localValid_ = true;
  }
  return localMatrix_;
}

const TMatrix& TGLBaseSceneObject::AbsoluteMatrix() const {
  if (!absoluteValid_) {
    // Row-vector order puts local first, then the parent's absolute. A child at (1, 0, 0) under an
    // unrotated parent at (0, 2, 0) ends at (1, 2, 0).
    absoluteMatrix_ = parent_ ? MatrixMultiply4(LocalMatrix(), parent_->AbsoluteMatrix()) : LocalMatrix();
    absoluteValid_ = true;
  }
  return absoluteMatrix_;
}

const TMatrix& TGLBaseSceneObject::InvAbsoluteMatrix() const {
  if (!invAbsoluteValid_) {
    // The local matrix is scale, then an orthonormal frame, then a move:
    // its inverse is the move back, the transposed frame and 1 / scale.
    const TBasis b = BasisOf(direction_.AsVector(), up_.AsVector());
    const TVector& s = scale_.AsVector();
    const float k[3] = {Reciprocal(s.x), Reciprocal(s.y), Reciprocal(s.z)};
    TMatrix invLocal = IdentityHmgMatrix;
    for (int i = 0; i < 3; ++i) invLocal[i] = {b.right[i] * k[0], b.up[i] * k[1], b.direction[i] * k[2], 0};
    const TAffineVector p = position_.AsAffineVector();
    // The move back is -position taken through the inverted 3x3 part. With position (2, 0, 0),
    // scale 2 and the default frame, this gives (-1, 0, 0), which takes the position to the
    // origin.
    const TAffineVector back = TransformDirection3({-p.x, -p.y, -p.z}, AffineMatrixOf(invLocal));
    invLocal[3] = WithW(back, 1);
    // Inverse order: the parent's inverse first, then the local inverse.
    invAbsoluteMatrix_ = parent_ ? MatrixMultiply4(parent_->InvAbsoluteMatrix(), invLocal) : invLocal;
    invAbsoluteValid_ = true;
  }
  return invAbsoluteMatrix_;
}

TVector TGLBaseSceneObject::LocalToAbsolute(const TVector& v) const { return TransformVector4(v, AbsoluteMatrix()); }

TVector TGLBaseSceneObject::AbsoluteToLocal(const TVector& v) const {
  return TransformVector4(v, InvAbsoluteMatrix());
}

TVector TGLBaseSceneObject::AbsolutePosition() const { return AbsoluteMatrix()[3]; }

TVector TGLBaseSceneObject::AbsoluteDirection() const {
  // Normalised because row 2 also carries scale.z.
  return WithW(VectorNormalize(Affine(AbsoluteMatrix()[2])), 0);
}

TVector TGLBaseSceneObject::AbsoluteUp() const { return WithW(VectorNormalize(Affine(AbsoluteMatrix()[1])), 0); }

void TGLBaseSceneObject::SetAbsolutePosition(const TVector& position) {
  const TVector point{position.x, position.y, position.z, 1};
  // Position is stored in the parent's frame, so the world point is converted into it; a root
  // object takes the point as is.
  position_.SetAsVector(parent_ ? parent_->AbsoluteToLocal(point) : point);
}

void TGLBaseSceneObject::RotateAbout(const TAffineVector& axis, float degrees, bool turnDirection, bool turnUp) {
  const float radians = DegToRad(degrees);
  const TAffineVector newDirection = RotateAboutUnitAxis(direction_.AsAffineVector(), axis, radians);
  const TAffineVector newUp = RotateAboutUnitAxis(up_.AsAffineVector(), axis, radians);
  if (turnDirection) direction_.SetAsAffineVector(newDirection);
  if (turnUp) up_.SetAsAffineVector(newUp);
}

void TGLBaseSceneObject::Pitch(float degrees) {
  const TBasis b = BasisOf(direction_.AsVector(), up_.AsVector());
  pitchAngle_ += degrees;
  // In the re-orthogonalised frame, direction x up equals -right, and a positive turn about it
  // lifts the direction towards up.
  RotateAbout(VectorCrossProduct(b.direction, b.up), degrees, true, true);
}

void TGLBaseSceneObject::Roll(float degrees) {
  const TBasis b = BasisOf(direction_.AsVector(), up_.AsVector());
  rollAngle_ += degrees;
  // Only up is stored, because the direction is the axis itself.
  RotateAbout(b.direction, degrees, false, true);
}

void TGLBaseSceneObject::Turn(float degrees) {
  const TBasis b = BasisOf(direction_.AsVector(), up_.AsVector());
  turnAngle_ += degrees;
  // Only the direction is stored, because up is the axis itself.
  RotateAbout(b.up, degrees, true, false);
}

void TGLBaseSceneObject::SetPitchAngle(float degrees) {
  if (degrees == pitchAngle_) return;
  // Pitch has already added the difference; the assignment then pins the angle to exactly the
  // value asked for, free of float drift. Example: from 10, setting 30 pitches by 20.
  Pitch(degrees - pitchAngle_);
  pitchAngle_ = degrees;
}

void TGLBaseSceneObject::SetRollAngle(float degrees) {
  if (degrees == rollAngle_) return;
  Roll(degrees - rollAngle_);
  rollAngle_ = degrees;
}

void TGLBaseSceneObject::SetTurnAngle(float degrees) {
  if (degrees == turnAngle_) return;
  Turn(degrees - turnAngle_);
  turnAngle_ = degrees;
}

// ---------------------------------------------------------------- state and changes

void TGLBaseSceneObject::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  NotifyChange(this);
}

void TGLBaseSceneObject::SetDirectDraw(bool directDraw) {
  if (directDraw == directDraw_) return;
  directDraw_ = directDraw;
  // Switching between list and direct drawing changes how the object is drawn, so it counts as a
  // structure change.
  NotifyStructureChange();
}

void TGLBaseSceneObject::NotifyChange(TObject*) {
  if (scene_) scene_->NotifyChange(this);
}

void TGLBaseSceneObject::NotifyStructureChange() {
  // Only the first structure change since GetDisplayList cleared the mark notifies the scene. An
  // object drawn directly has no list to wait for, so it notifies every time.
  if (!structureChanged_) {
    structureChanged_ = true;
    NotifyChange(this);
  } else if (directDraw_) {
    NotifyChange(this);
  }
}

// ---------------------------------------------------------------- effects

TGLObjectEffects& TGLBaseSceneObject::Effects() {
  if (!effects_) effects_ = std::make_unique<TGLObjectEffects>(this);
  return *effects_;
}

// A collection that is created but empty counts as no effects, so Render takes the plain path.
bool TGLBaseSceneObject::HasEffects() const noexcept { return effects_ && effects_->Count() > 0; }

// ---------------------------------------------------------------- rendering

bool TGLBaseSceneObject::PassesVisibilityTest(const TRenderContextInfo&) const { return visible_; }

void TGLBaseSceneObject::Render(TRenderContextInfo& rci) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  TGLMatrixScope objectFrame(gl);
  // Multiplies only the local matrix, because the enclosing Render has already put the parent's
  // matrix on the stack.
  gl.glMultMatrixf(&LocalMatrix()[0].x);
  const bool renderChildren = !children_.empty();
  // An invisible object still renders its children, with renderSelf false.
  if (!PassesVisibilityTest(rci)) {
    RenderContent(rci, false, renderChildren);
  } else if (HasEffects()) {
    {
      // The pre-effects get their own push, so a transform they apply does not reach the content.
      TGLMatrixScope preEffects(gl);
      effects_->RenderPreEffects(rci);
    }
    // The content and the post-effects share this push, which is popped at the end of the branch.
    TGLMatrixScope content(gl);
    RenderContent(rci, true, renderChildren);
    effects_->RenderPostEffects(rci);
  } else {
    RenderContent(rci, true, renderChildren);
  }
}

void TGLBaseSceneObject::RenderContent(TRenderContextInfo& rci, bool, bool renderChildren) {
  if (renderChildren) RenderChildren(rci);
}

void TGLBaseSceneObject::RenderChildRange(int32_t first, int32_t last, TRenderContextInfo& rci) {
  // A negative first is clamped to 0, a last beyond the children is cut by the Count test, and
  // last < first renders nothing.
  if (first < 0) first = 0;
  for (int32_t i = first; i <= last && i < Count(); ++i) children_[size_t(i)]->Render(rci);
}

void TGLBaseSceneObject::DrawGeometry(TRenderContextInfo&) {}

GLuint TGLBaseSceneObject::GetDisplayList(TRenderContextInfo& rci) {
  if (!listHandle_) listHandle_ = std::make_unique<TGLListHandle>();
  listHandle_->Allocate();
  // Consuming the mark here is what lets NotifyStructureChange notify again.
  if (structureChanged_) {
    structureChanged_ = false;
    listHandle_->MarkDataChanged();
  }
  // Records DrawGeometry into the list only when the handle needs a build; otherwise the compiled
  // list is reused.
  if (listHandle_->NeedsBuild()) listHandle_->Build(*rci.StateCache, [&] { DrawGeometry(rci); });
  return listHandle_->Handle();
}

bool TGLBaseSceneObject::HasCurrentDisplayList() const noexcept {
  return listHandle_ && listHandle_->Handle() != 0 && !listHandle_->NeedsBuild() && !structureChanged_;
}

void TGLBaseSceneObject::Draw(TRenderContextInfo& rci) {
  // Either switch bypasses the list: DirectDraw for this object, DrawWithoutLists for this whole
  // render.
  if (directDraw_ || rci.DrawWithoutLists)
    DrawGeometry(rci);
  else
    rci.StateCache->CallDisplayList(GetDisplayList(rci));
}

void TGLBaseSceneObject::ReleaseGLResources() {
  if (listHandle_) listHandle_->DestroyHandle();
}

// ---------------------------------------------------------------- queries

TVector TGLBaseSceneObject::HalfExtentsUnscaled() { return {0.5f, 0.5f, 0.5f, 0}; }

TVector TGLBaseSceneObject::AbsoluteReferencePoint() { return AbsolutePosition(); }

bool TGLBaseSceneObject::IntersectRay(const TVector&, const TVector&, TVector*, TVector*) { return false; }

std::unique_ptr<TGLSilhouette> TGLBaseSceneObject::BuildSilhouetteFor(const TGLSilhouetteParameters&) {
  return nullptr;
}

void TGLBaseSceneObject::Notification(TObject*, TOperation) {}

void TGLBaseSceneObject::CopyFrom(const TPersistent* source) {
  // A null source, or one that is not a scene object, goes to TPersistent's CopyFrom.
  if (!source || !source->Is<TGLBaseSceneObject>()) {
    TPersistent::CopyFrom(source);
    return;
  }
  const auto& from = *static_cast<const TGLBaseSceneObject*>(source);
  // Copying from itself returns early, so the child loop does not delete the very children it is
  // about to copy.
  if (&from == this) return;
  position_.CopyFrom(&from.position_);
  direction_.CopyFrom(&from.direction_);
  up_.CopyFrom(&from.up_);
  scale_.CopyFrom(&from.scale_);
  pitchAngle_ = from.pitchAngle_;
  rollAngle_ = from.rollAngle_;
  turnAngle_ = from.turnAngle_;
  visible_ = from.visible_;
  directDraw_ = from.directDraw_;
  // Takes the source's effects when it has a collection; otherwise an existing collection is
  // emptied, not freed.
  if (from.effects_)
    Effects().CopyFrom(from.effects_.get());
  else if (effects_)
    effects_->Clear();
  while (!children_.empty()) DeleteChild(children_.back().get());
  // The old children were deleted just above, with removal notices when in a scene. Each source
  // child is re-created from its class, copied recursively and added, so it notifies as a new
  // child.
  for (const auto& child : from.children_) {
    const TClass& cls = child->ClassType();
    // Throwing here leaves the earlier copies already added.
    if (!cls.CanCreate()) throw EConvertError("Cannot copy a " + child->ClassName());
    std::unique_ptr<TGLBaseSceneObject> copy(static_cast<TGLBaseSceneObject*>(cls.create()));
    copy->CopyFrom(child.get());
    copy->SetName(child->Name());
    AddChild(std::move(copy));
  }
}

// ================================================================ scene object with material

void TGLSceneObject::SetMaterial(const TGLMaterial* material) {
  // A null material leaves the current one as it is.
  if (!material) return;
  material_.CopyFrom(*material);
  NotifyStructureChange();
}

void TGLSceneObject::RenderContent(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  if (renderSelf) {
    // With MaterialsOff, the bare geometry is drawn once, with no material passes.
    if (rci.MaterialsOff)
      Draw(rci);
    else
      RenderWithMaterial(material_, rci, [&] { Draw(rci); });
  }
  if (renderChildren) RenderChildren(rci);
}

void TGLSceneObject::ReleaseGLResources() {
  TGLBaseSceneObject::ReleaseGLResources();
  material_.DestroyHandles();
}

void TGLSceneObject::CopyFrom(const TPersistent* source) {
  // The material is copied before the base part, and only from another TGLSceneObject; any other
  // source leaves it unchanged.
  if (source && source->Is<TGLSceneObject>()) material_.CopyFrom(static_cast<const TGLSceneObject*>(source)->material_);
  TGLBaseSceneObject::CopyFrom(source);
}

// ================================================================ scene

TGLScene::TGLScene() : root_(std::make_unique<TGLBaseSceneObject>()) {
  root_->SetName("SceneRoot");
  // Objects added later learn the scene through AddChild's SetScene.
  root_->SetScene(this);
}

TGLScene::~TGLScene() {
  // Clears the handler before the tree goes, so nothing during teardown reaches it.
  onChange_ = nullptr;
  root_.reset();
}

void TGLScene::UnlockUpdates() {
  // Unlocking an unlocked scene does nothing, so the count never drops below zero.
  if (updateLock_ == 0) return;
  // Only the unlock that reaches zero raises one notice, with the scene as sender. Notices sent
  // during the lock are dropped in NotifyChange, not queued.
  if (--updateLock_ == 0) NotifyChange(this);
}

void TGLScene::NotifyChange(TObject* sender) {
  if (updateLock_ == 0 && onChange_) onChange_(sender);
}

void TGLScene::NotifyRemoval(TObject* component) {
  std::function<void(TGLBaseSceneObject&)> visit = [&](TGLBaseSceneObject& o) {
    // Every object still in the tree is told, the root included, except the removed object itself.
    if (&o != component) o.Notification(component, TOperation::Remove);
    for (int32_t i = 0; i < o.Count(); ++i) visit(*o.Children(i));
  };
  visit(*root_);
}

}  // namespace vx
