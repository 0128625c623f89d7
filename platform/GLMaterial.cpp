/*
 * Implements textures, materials and the material library. SetImage checks an image and marks the
 * texture's handle changed, so the next EnsureUploaded in each context uploads it. ApplyTo sets
 * colours, blending and the texture through the render context's state cache and then hands over
 * to an optional shader; RemoveFrom takes that state off again unless the shader asks for another
 * pass. The library owns its materials and keeps a list of scene objects to notify when it is
 * destroyed.
 */
#include "platform/GLMaterial.h"

#include <algorithm>
#include <utility>

#include "platform/SceneGraph.h"
#include "platform/GLStateCache.h"

namespace vx {

VX_DEFINE_CLASS(TGLMaterialLibrary, TObject)

namespace {

// ApplyTo and RemoveFrom both start here, so a context without a state cache raises EOpenGLError
// before any state is touched.
TGLStateCache& StateCacheOf(const TRenderContextInfo& rci) {
  if (!rci.StateCache) throw EOpenGLError("The render context has no state cache");
  return *rci.StateCache;
}

}  // namespace

// ---- texture

void TGLTexture::SetImage(TGLImage image) {
  // Negative sizes are rejected before the size_t casts. For example, 2 x 3 needs exactly 24
  // bytes. A 0 x 5 image with no pixels passes and counts as Empty, so it is never uploaded.
  if (image.Width < 0 || image.Height < 0 ||
      image.Pixels.size() != std::size_t(image.Width) * std::size_t(image.Height) * 4) {
    throw EOpenGLError("Texture image of " + std::to_string(image.Width) + " x " + std::to_string(image.Height) +
                       " pixels holds " + std::to_string(image.Pixels.size()) + " bytes");
  }
  image_ = std::move(image);
  handle_.MarkDataChanged();
}

void TGLTexture::EnsureUploaded() {
  // A current context is required only when an upload is actually due; empty or up-to-date
  // textures return without one.
  if (image_.Empty() || !handle_.DataNeedsUpload()) return;
  TGLContext& context = RequireCurrentGLContext();
  TGLStateCache& cache = context.StateCache();
  // This check comes before Allocate, so a refused upload creates no GL name.
  if (cache.CompilingDisplayList()) {
    throw EOpenGLError("A texture cannot be uploaded while a display list is compiled");
  }
  TGLEntryPoints& gl = context.EntryPoints();
  const GLuint name = handle_.Allocate();
  // Parameters and image go to the texture bound on the active unit.
  const std::optional<int> previousUnit = cache.ActiveTextureUnit();
  cache.SetActiveTextureUnit(0);
  cache.BindTexture(0, GL_TEXTURE_2D, name);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image_.Width, image_.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  image_.Pixels.data());
  if (previousUnit && *previousUnit != 0) cache.SetActiveTextureUnit(*previousUnit);
  // The upload is marked for the current context only; every other context still reports
  // DataNeedsUpload.
  handle_.MarkDataUploaded();
}

void TGLTexture::CopyFrom(const TGLTexture& source) {
  if (&source == this) return;
  enabled_ = source.enabled_;
  textureMode_ = source.textureMode_;
  image_ = source.image_;
  // This texture keeps its own GL names; marking the data changed makes every context upload the
  // copied image into them.
  handle_.MarkDataChanged();
}

// ---- material

void TGLMaterial::ApplyTo(TRenderContextInfo& rci) {
  TGLStateCache& cache = StateCacheOf(rci);
  cache.SetMaterialColors(GL_FRONT, front_.Emission, front_.Ambient, front_.Diffuse, front_.Specular,
                          front_.Shininess);
  cache.SetMaterialColors(GL_BACK, back_.Emission, back_.Ambient, back_.Diffuse, back_.Specular, back_.Shininess);
  // Opaque materials leave GL_BLEND as they find it.
  if (IsBlended()) {
    cache.EnableCap(GL_BLEND);
    if (blendingMode_ == TBlendingMode::Additive) {
      cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else {
      cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  }
  // EnsureUploaded runs before binding so that TextureHandle returns this context's name rather
  // than 0.
  if (TextureApplies()) {
    texture_.EnsureUploaded();
    cache.SetActiveTextureUnit(0);
    cache.BindTexture(0, GL_TEXTURE_2D, texture_.TextureHandle());
    cache.SetTextureEnvMode(0, texture_.TextureMode());
    cache.SetTextureTargetEnabled(GL_TEXTURE_2D, true);
  }
  // The shader comes last, so it sees the material's state and can override it.
  if (shader_) shader_->Apply(rci, *this);
}

bool TGLMaterial::RemoveFrom(TRenderContextInfo& rci) {
  TGLStateCache& cache = StateCacheOf(rci);
  // When the shader asks for another pass, the texture and blending state are left switched on for
  // that pass.
  if (shader_ && shader_->UnApply(rci, *this)) return true;
  if (TextureApplies()) {
    cache.SetActiveTextureUnit(0);
    cache.SetTextureTargetEnabled(GL_TEXTURE_2D, false);
  }
  if (IsBlended()) cache.DisableCap(GL_BLEND);
  return false;
}

void TGLMaterial::CopyFrom(const TGLMaterial& source) {
  if (&source == this) return;
  front_ = source.front_;
  back_ = source.back_;
  // The shader pointer is shared, not owned; the texture copies its settings and image but not its
  // GL handle.
  texture_.CopyFrom(source.texture_);
  blendingMode_ = source.blendingMode_;
  shader_ = source.shader_;
}

// ---- library

TGLLibMaterial& TGLLibMaterials::Add(std::string name) {
  // Items are held through unique_ptr, so references returned by Add and Item stay valid as the
  // vector grows. Duplicate names are allowed, and FindByName returns the first.
  items_.push_back(std::make_unique<TGLLibMaterial>(std::move(name)));
  return *items_.back();
}

TGLLibMaterial& TGLLibMaterials::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError("Invalid list index");
  return *items_[std::size_t(index)];
}

TGLLibMaterial* TGLLibMaterials::FindByName(std::string_view name) const noexcept {
  for (const auto& item : items_) {
    if (item->Name() == name) return item.get();
  }
  return nullptr;
}

TGLMaterialLibrary::~TGLMaterialLibrary() {
  // An object told of the removal may drop its own registration meanwhile.
  while (!freeNotifies_.empty()) {
    // Each entry is popped before its object is notified. An object that calls
    // RemoveFreeNotification during Notification then erases nothing already handled.
    TGLBaseSceneObject* object = freeNotifies_.back();
    freeNotifies_.pop_back();
    object->Notification(this, TOperation::Remove);
  }
}

void TGLMaterialLibrary::FreeNotification(TGLBaseSceneObject* object) {
  // A null object is ignored, and a linear search keeps each object in the list only once.
  if (object && std::find(freeNotifies_.begin(), freeNotifies_.end(), object) == freeNotifies_.end())
    freeNotifies_.push_back(object);
}

void TGLMaterialLibrary::RemoveFreeNotification(TGLBaseSceneObject* object) noexcept {
  std::erase(freeNotifies_, object);
}

void TGLMaterialLibrary::EnsureTexturesUploaded() {
  for (int i = 0; i < materials_.Count(); ++i) materials_.Item(i).EnsureTextureUploaded();
}

void TGLMaterialLibrary::ReleaseTextureHandles() {
  for (int i = 0; i < materials_.Count(); ++i) materials_.Item(i).Material().DestroyHandles();
}

}  // namespace vx
