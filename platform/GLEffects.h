// Behaviours and effects of scene objects.
//
// An effect is an item of its scene object's effect collection (Effects).
// While the platform renders the object (and it passes the visibility
// test), the render hooks of its pre-effects run in the object's local
// frame, in collection order, before the object draws itself; those of its
// post-effects run after it, with the same rci.
//
// Stored form: each class writes its base part, then its version (0) and
// nothing else; the collection item part holds the item's name.
#pragma once

#include "platform/RenderContextInfo.h"
#include "platform/XCollection.h"

namespace vx {

class TGLBaseSceneObject;

class TGLBaseBehaviour : public TXCollectionItem {
  VX_CLASS(TGLBaseBehaviour)
public:
  using TXCollectionItem::TXCollectionItem;

  // The scene object that owns the item's collection, or null.
  TGLBaseSceneObject* OwnerSceneObject() const noexcept;

  void WriteToFiler(TValueWriter& writer) const override;
  void ReadFromFiler(TValueReader& reader) override;
};

class TGLObjectEffect : public TGLBaseBehaviour {
  VX_CLASS(TGLObjectEffect)
public:
  using TGLBaseBehaviour::TGLBaseBehaviour;

  // Called once per rendering of the owner; empty in the base.
  virtual void RenderHook(TRenderContextInfo& rci);

  void WriteToFiler(TValueWriter& writer) const override;
  void ReadFromFiler(TValueReader& reader) override;
};

// Runs before its owner draws itself.
class TGLObjectPreEffect : public TGLObjectEffect {
  VX_CLASS(TGLObjectPreEffect)
public:
  using TGLObjectEffect::TGLObjectEffect;
};

// Runs after its owner has drawn itself.
class TGLObjectPostEffect : public TGLObjectEffect {
  VX_CLASS(TGLObjectPostEffect)
public:
  using TGLObjectEffect::TGLObjectEffect;
};

class TGLObjectEffects : public TXCollection {
  VX_CLASS(TGLObjectEffects)
public:
  explicit TGLObjectEffects(TGLBaseSceneObject* owner);

  TGLObjectEffect* Effect(int32_t index) const { return static_cast<TGLObjectEffect*>(Item(index)); }
  const TClass& ItemsClass() const noexcept override;

  // The render hooks of every pre-effect (post-effect), in collection order.
  void RenderPreEffects(TRenderContextInfo& rci);
  void RenderPostEffects(TRenderContextInfo& rci);
};

}  // namespace vx
