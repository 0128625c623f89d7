/*
 * Behaviours reach their scene object by walking from the item to its collection and on to that
 * collection's owner. Each class stores its base part followed by the version integer 0, which is
 * read back with ReadPartVersion against 0. The effect collection runs hooks by scanning its items
 * by index and calling only those of the requested class.
 */
#include "platform/GLEffects.h"

#include "platform/SceneGraph.h"

namespace vx {

VX_DEFINE_CLASS(TGLBaseBehaviour, TXCollectionItem)
VX_DEFINE_CLASS(TGLObjectEffect, TGLBaseBehaviour)
VX_DEFINE_CLASS(TGLObjectPreEffect, TGLObjectEffect)
VX_DEFINE_CLASS(TGLObjectPostEffect, TGLObjectEffect)
VX_DEFINE_CLASS(TGLObjectEffects, TXCollection)

TGLBaseSceneObject* TGLBaseBehaviour::OwnerSceneObject() const noexcept {
  if (!Owner()) return nullptr;
  TPersistent* owner = Owner()->Owner();
  // An owner of any other class gives null instead of a wrong downcast.
  return owner && owner->Is<TGLBaseSceneObject>() ? static_cast<TGLBaseSceneObject*>(owner) : nullptr;
}

void TGLBaseBehaviour::WriteToFiler(TValueWriter& writer) const {
  TXCollectionItem::WriteToFiler(writer);
  writer.WriteInteger(0);
}

void TGLBaseBehaviour::ReadFromFiler(TValueReader& reader) {
  TXCollectionItem::ReadFromFiler(reader);
  ReadPartVersion(reader, 0);
}

void TGLObjectEffect::RenderHook(TRenderContextInfo&) {}

void TGLObjectEffect::WriteToFiler(TValueWriter& writer) const {
  TGLBaseBehaviour::WriteToFiler(writer);
  writer.WriteInteger(0);
}

void TGLObjectEffect::ReadFromFiler(TValueReader& reader) {
  TGLBaseBehaviour::ReadFromFiler(reader);
  ReadPartVersion(reader, 0);
}

TGLObjectEffects::TGLObjectEffects(TGLBaseSceneObject* owner) : TXCollection(owner) {}

const TClass& TGLObjectEffects::ItemsClass() const noexcept { return TGLObjectEffect::StaticClass(); }

void TGLObjectEffects::RenderPreEffects(TRenderContextInfo& rci) {
  // Items that are plain TGLObjectEffect belong to neither subclass, so neither pass calls their
  // hook.
  for (int32_t i = 0; i < Count(); ++i)
    if (Item(i)->Is<TGLObjectPreEffect>()) Effect(i)->RenderHook(rci);
}

void TGLObjectEffects::RenderPostEffects(TRenderContextInfo& rci) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Item(i)->Is<TGLObjectPostEffect>()) Effect(i)->RenderHook(rci);
}

}  // namespace vx
