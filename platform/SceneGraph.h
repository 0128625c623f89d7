// The scene graph: scene objects with their transformation, children,
// visibility, effects and display list, the scene that they belong to, and
// the per-object render.
//
// Transformation. An object's local matrix maps its own frame into its
// parent's, in the row-vector convention (p * M, translation in row 3):
//   row 0 = right * scale.x, row 1 = up * scale.y, row 2 = direction *
//   scale.z, row 3 = position (w 1),
// where direction is the unit direction, right = unit(up x direction) and
// up is made perpendicular again as direction x right. The stored vectors
// are kept as written; with the default direction (0, 0, 1) and up
// (0, 1, 0) the local matrix is the identity. The absolute matrix maps the
// object's frame into the world: local * parent's absolute.
// Angles are in degrees:
//   Roll turns up about the direction (right-handed);
//   Pitch turns direction and up about direction x up (a positive pitch
//   raises the direction towards up);
//   Turn turns direction and up about up (right-handed).
// The angle properties remember the angle last set; setting one turns the
// vectors by the difference. Vectors that already hold a turn are set
// either as vectors or through the angles, never both.
//
// Changes. Every change of what an object shows tells its scene
// (NotifyChange); the scene batches them while its updates are locked.
// A structure change (NotifyStructureChange) also sets the object's
// structure-changed mark: its display list is out of date and is compiled
// anew at the next render.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GLCoordinates.h"
#include "platform/GLHandles.h"
#include "platform/GLMaterial.h"
#include "platform/RenderContextInfo.h"
#include "platform/VectorTypes.h"
#include "rtl/Classes.h"

namespace vx {

class TGLScene;
class TGLObjectEffects;
struct TGLSilhouette;
struct TGLSilhouetteParameters;

// Component notices; a removal has the value 1.
enum class TOperation : uint8_t { Insert = 0, Remove = 1 };

class TGLBaseSceneObject : public TPersistent {
  VX_CLASS(TGLBaseSceneObject)
public:
  TGLBaseSceneObject();
  ~TGLBaseSceneObject() override;

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // ------------------------------------------------------------ the tree
  TGLBaseSceneObject* Parent() const noexcept { return parent_; }
  TGLScene* Scene() const noexcept { return scene_; }
  int32_t Count() const noexcept { return int32_t(children_.size()); }
  // Raises EListError for an index outside the children.
  TGLBaseSceneObject* Children(int32_t index) const;
  int32_t IndexOfChild(const TGLBaseSceneObject* child) const noexcept;
  // Appends a child, which this object owns from then on.
  TGLBaseSceneObject* AddChild(std::unique_ptr<TGLBaseSceneObject> child);
  template <class T, class... Args>
  T* AddNewChild(Args&&... args) {
    return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  // Frees a child of this object (with its own children).
  void DeleteChild(TGLBaseSceneObject* child);
  // The first object of that name among the descendants, depth first.
  TGLBaseSceneObject* FindChild(std::string_view name) const noexcept;

  // ---------------------------------------------------- transformation
  TGLCoordinates3& Position() noexcept { return position_; }
  const TGLCoordinates3& Position() const noexcept { return position_; }
  TGLCoordinates3& Direction() noexcept { return direction_; }
  const TGLCoordinates3& Direction() const noexcept { return direction_; }
  TGLCoordinates3& Up() noexcept { return up_; }
  const TGLCoordinates3& Up() const noexcept { return up_; }
  TGLCoordinates3& Scale() noexcept { return scale_; }
  const TGLCoordinates3& Scale() const noexcept { return scale_; }
  void SetPosition(const TGLCoordinates3* value) { position_.CopyFrom(value); }
  void SetDirection(const TGLCoordinates3* value) { direction_.CopyFrom(value); }
  void SetUp(const TGLCoordinates3* value) { up_.CopyFrom(value); }
  void SetScale(const TGLCoordinates3* value) { scale_.CopyFrom(value); }

  float PitchAngle() const noexcept { return pitchAngle_; }
  float RollAngle() const noexcept { return rollAngle_; }
  float TurnAngle() const noexcept { return turnAngle_; }
  void SetPitchAngle(float degrees);
  void SetRollAngle(float degrees);
  void SetTurnAngle(float degrees);
  // Turn the vectors by an angle in degrees and add it to the angle.
  void Pitch(float degrees);
  void Roll(float degrees);
  void Turn(float degrees);

  const TMatrix& LocalMatrix() const;
  const TMatrix& AbsoluteMatrix() const;
  const TMatrix& InvAbsoluteMatrix() const;
  // As 4-float vectors: a w of 0 turns (and scales) without moving.
  TVector LocalToAbsolute(const TVector& v) const;
  TVector AbsoluteToLocal(const TVector& v) const;
  TVector AbsolutePosition() const;
  // The unit direction and up in world coordinates (w 0).
  TVector AbsoluteDirection() const;
  TVector AbsoluteUp() const;
  // Moves the object so that its origin lies at a world position.
  void SetAbsolutePosition(const TVector& position);

  // ------------------------------------------------------------- state
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible);
  // Draw geometry directly in every frame instead of through a display list.
  bool DirectDraw() const noexcept { return directDraw_; }
  void SetDirectDraw(bool directDraw);

  // ------------------------------------------------------------ changes
  // Tells the scene that the object changed.
  virtual void NotifyChange(TObject* sender);
  // The structure changed: the display list is out of date. Tells the
  // scene when the mark was clear, or again for an object drawn directly.
  virtual void NotifyStructureChange();
  bool StructureChanged() const noexcept { return structureChanged_; }
  // Position, direction, up, scale or an angle changed.
  void TransformationChanged();

  // ------------------------------------------------------------ effects
  // Created on first use; never null.
  TGLObjectEffects& Effects();
  // The collection when it has been created, else null.
  TGLObjectEffects* EffectsIfCreated() const noexcept { return effects_.get(); }
  bool HasEffects() const noexcept;

  // ---------------------------------------------------------- rendering
  // The per-object render: the object's matrix is pushed and multiplied
  // onto the modelview (which then holds its absolute matrix times the
  // view); when the object passes the visibility test, its pre-effects run
  // (in a matrix push of their own), then RenderContent (rci, true, has
  // children) and its post-effects; otherwise RenderContent (rci, false,
  // has children) alone. The matrix stack is popped on every path.
  void Render(TRenderContextInfo& rci);
  // The object's own drawing and its children. The base draws nothing of
  // its own.
  virtual void RenderContent(TRenderContextInfo& rci, bool renderSelf, bool renderChildren);
  // Renders the children first .. last (clamped to the children).
  void RenderChildRange(int32_t first, int32_t last, TRenderContextInfo& rci);
  void RenderChildren(TRenderContextInfo& rci) { RenderChildRange(0, Count() - 1, rci); }
  // The geometry in the object's frame; what the display list holds.
  virtual void DrawGeometry(TRenderContextInfo& rci);

  // The display list of the current context, compiled from DrawGeometry
  // when the structure changed or it was never built in this context.
  // The list is closed on every path.
  GLuint GetDisplayList(TRenderContextInfo& rci);
  // False when the current context has no built list or the mark is set.
  bool HasCurrentDisplayList() const noexcept;
  // Draws once: DrawGeometry when drawing directly (DirectDraw or
  // rci.DrawWithoutLists), else the display list through the state cache.
  void Draw(TRenderContextInfo& rci);
  virtual void ReleaseGLResources();

  // -------------------------------------------------- geometric queries
  // Half the size of the object's bounds in its own frame, unscaled.
  virtual TVector HalfExtentsUnscaled();
  // A world point that stands for the object (distances, sorting).
  virtual TVector AbsoluteReferencePoint();
  // Nearest hit of a world ray with the object's geometry; outputs are
  // touched only on a hit. The base has no geometry.
  virtual bool IntersectRay(const TVector& rayStart, const TVector& rayVector, TVector* hitPoint,
                            TVector* hitNormal);
  virtual std::unique_ptr<TGLSilhouette> BuildSilhouetteFor(const TGLSilhouetteParameters& parameters);

  // A component this object refers to is being inserted or removed.
  virtual void Notification(TObject* component, TOperation operation);

  // Copies transformation, visibility, draw style, effects and children
  // (each re-created by its class, with its name) of another scene object.
  // The object's own name is not copied.
  void CopyFrom(const TPersistent* source) override;

protected:
  // Whether the object itself is rendered in this frame. Only the Visible
  // flag: there is no bounds-based culling, so an object whose geometry is
  // empty (a mesh emptied by its effect) still runs its pre-effects.
  virtual bool PassesVisibilityTest(const TRenderContextInfo& rci) const;

private:
  friend class TGLScene;
  void SetScene(TGLScene* scene) noexcept;
  void InvalidateAbsoluteMatrices() const noexcept;
  void RotateAbout(const TAffineVector& axis, float degrees, bool turnDirection, bool turnUp);

  std::string name_;
  TGLBaseSceneObject* parent_ = nullptr;
  TGLScene* scene_ = nullptr;
  std::vector<std::unique_ptr<TGLBaseSceneObject>> children_;

  TGLCoordinates3 position_;
  TGLCoordinates3 direction_;
  TGLCoordinates3 up_;
  TGLCoordinates3 scale_;
  float pitchAngle_ = 0;
  float rollAngle_ = 0;
  float turnAngle_ = 0;

  mutable TMatrix localMatrix_{};
  mutable TMatrix absoluteMatrix_{};
  mutable TMatrix invAbsoluteMatrix_{};
  mutable bool localValid_ = false;
  mutable bool absoluteValid_ = false;
  mutable bool invAbsoluteValid_ = false;

  bool visible_ = true;
  bool directDraw_ = false;
  bool structureChanged_ = false;
  std::unique_ptr<TGLListHandle> listHandle_;
  std::unique_ptr<TGLObjectEffects> effects_;
};

// A scene object with a material, applied around its geometry.
class TGLSceneObject : public TGLBaseSceneObject {
  VX_CLASS(TGLSceneObject)
public:
  TGLMaterial& Material() noexcept { return material_; }
  const TGLMaterial& Material() const noexcept { return material_; }
  void SetMaterial(const TGLMaterial* material);

  // Applies the material (unless rci.MaterialsOff), draws as many passes as
  // it asks for and removes it, then renders the children. An exception
  // while drawing removes the material before it passes on.
  void RenderContent(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
  void ReleaseGLResources() override;
  void CopyFrom(const TPersistent* source) override;

private:
  TGLMaterial material_;
};

// The scene: the tree of objects under its root, and the change notices of
// its objects, batched while updates are locked. The update lock is a
// counter on the GUI thread, not a thread lock.
class TGLScene : public TObject {
  VX_CLASS(TGLScene)
public:
  using TChangeEvent = std::function<void(TObject* sender)>;

  TGLScene();
  ~TGLScene() override;

  TGLBaseSceneObject& Objects() noexcept { return *root_; }
  const TGLBaseSceneObject& Objects() const noexcept { return *root_; }

  void LockUpdates() noexcept { ++updateLock_; }
  // Unlocking back to 0 raises one change notice.
  void UnlockUpdates();
  int32_t UpdateLockCount() const noexcept { return updateLock_; }

  // An object of the scene changed; raises OnChange unless updates are locked.
  void NotifyChange(TObject* sender);
  void SetOnChange(TChangeEvent handler) { onChange_ = std::move(handler); }

  // Tells every object of the scene that `component` is being removed.
  void NotifyRemoval(TObject* component);

private:
  std::unique_ptr<TGLBaseSceneObject> root_;
  int32_t updateLock_ = 0;
  TChangeEvent onChange_;
};

}  // namespace vx
