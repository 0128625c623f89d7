// Materials: face colours, an optional texture, blending and an optional
// multi-pass shader; library materials found by name.
//
// A material is applied around the drawing of what it covers:
//   material.ApplyTo(rci);
//   do { draw(); } while (material.RemoveFrom(rci));
// RemoveFrom returns true when the material wants the same geometry drawn
// once more (a shader's further pass); it is still applied then.
//
// Textures are uploaded by EnsureUploaded (TGLLibMaterial::EnsureTextureUploaded,
// TGLMaterialLibrary::EnsureTexturesUploaded), which must run before a
// display list starts compiling: an upload cannot be compiled, and one
// asked for during a compile raises EOpenGLError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GLHandles.h"
#include "platform/RenderContextInfo.h"
#include "platform/VectorTypes.h"
#include "rtl/Classes.h"

namespace vx {

class TGLBaseSceneObject;

// An RGBA image, 4 bytes per pixel, rows from the bottom up (OpenGL's order).
struct TGLImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;

  bool Empty() const noexcept { return Width == 0 || Height == 0; }
};

class TGLTexture {
public:
  TGLTexture() = default;
  TGLTexture(const TGLTexture&) = delete;
  TGLTexture& operator=(const TGLTexture&) = delete;

  // Whether a material that holds the texture draws with it. Off at first.
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }
  // GL_TEXTURE_ENV_MODE while the texture is applied; GL_MODULATE at first.
  GLenum TextureMode() const noexcept { return textureMode_; }
  void SetTextureMode(GLenum mode) noexcept { textureMode_ = mode; }

  const TGLImage& Image() const noexcept { return image_; }
  // Raises EOpenGLError unless the pixels hold exactly Width x Height x 4 bytes.
  void SetImage(TGLImage image);

  // The texture's GL name in the current context; 0 before its upload there.
  GLuint TextureHandle() const noexcept { return handle_.Handle(); }
  // Uploads the image to the current context when it is not there yet or
  // changed since (nothing for an empty image). The texture filters
  // linearly, without mipmaps, and repeats.
  void EnsureUploaded();
  // Deletes the GL texture of the current context.
  void DestroyHandles() { handle_.DestroyHandle(); }

  // Settings and image of `source`; the GL texture is uploaded anew.
  void CopyFrom(const TGLTexture& source);

private:
  bool enabled_ = false;
  GLenum textureMode_ = GL_MODULATE;
  TGLImage image_;
  TGLTextureHandle handle_;
};

// The colours of one face, OpenGL's defaults at first.
struct TGLFaceProperties {
  TVector Emission{0, 0, 0, 1};
  TVector Ambient{0.2f, 0.2f, 0.2f, 1};
  TVector Diffuse{0.8f, 0.8f, 0.8f, 1};
  TVector Specular{0, 0, 0, 1};
  GLfloat Shininess = 0;
};

enum class TBlendingMode {
  Opaque,        // no blending
  Transparency,  // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
  Additive,      // GL_SRC_ALPHA, GL_ONE
};

class TGLMaterial;

// Draws a material in several passes. Apply runs after the material's own
// state is applied; UnApply runs after each pass and returns true to ask
// for one more.
class TGLShader {
public:
  virtual ~TGLShader() = default;
  virtual void Apply(TRenderContextInfo& rci, TGLMaterial& material) = 0;
  virtual bool UnApply(TRenderContextInfo& rci, TGLMaterial& material) = 0;
};

class TGLMaterial {
public:
  TGLMaterial() = default;
  TGLMaterial(const TGLMaterial&) = delete;
  TGLMaterial& operator=(const TGLMaterial&) = delete;

  TGLFaceProperties& FrontProperties() noexcept { return front_; }
  const TGLFaceProperties& FrontProperties() const noexcept { return front_; }
  TGLFaceProperties& BackProperties() noexcept { return back_; }
  const TGLFaceProperties& BackProperties() const noexcept { return back_; }
  TGLTexture& Texture() noexcept { return texture_; }
  const TGLTexture& Texture() const noexcept { return texture_; }

  TBlendingMode BlendingMode() const noexcept { return blendingMode_; }
  void SetBlendingMode(TBlendingMode mode) noexcept { blendingMode_ = mode; }
  bool IsBlended() const noexcept { return blendingMode_ != TBlendingMode::Opaque; }

  // Not owned; null: one pass.
  TGLShader* Shader() const noexcept { return shader_; }
  void SetShader(TGLShader* shader) noexcept { shader_ = shader; }

  // Through rci's state cache. ApplyTo uploads an enabled texture first
  // (raising when that would happen inside a display-list compile).
  void ApplyTo(TRenderContextInfo& rci);
  bool RemoveFrom(TRenderContextInfo& rci);

  // Deletes the GL objects of the current context.
  void DestroyHandles() { texture_.DestroyHandles(); }

  void CopyFrom(const TGLMaterial& source);

private:
  bool TextureApplies() const noexcept { return texture_.Enabled() && !texture_.Image().Empty(); }

  TGLFaceProperties front_;
  TGLFaceProperties back_;
  TGLTexture texture_;
  TBlendingMode blendingMode_ = TBlendingMode::Opaque;
  TGLShader* shader_ = nullptr;
};

// A named material of a library.
class TGLLibMaterial {
public:
  explicit TGLLibMaterial(std::string name) : name_(std::move(name)) {}
  TGLLibMaterial(const TGLLibMaterial&) = delete;
  TGLLibMaterial& operator=(const TGLLibMaterial&) = delete;

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TGLMaterial& Material() noexcept { return material_; }
  const TGLMaterial& Material() const noexcept { return material_; }

  void ApplyTo(TRenderContextInfo& rci) { material_.ApplyTo(rci); }
  bool RemoveFrom(TRenderContextInfo& rci) { return material_.RemoveFrom(rci); }
  // The material's texture gets its GL texture in the current context.
  void EnsureTextureUploaded() { material_.Texture().EnsureUploaded(); }

private:
  std::string name_;
  TGLMaterial material_;
};

// The materials of a library, in order; the library owns them.
class TGLLibMaterials {
public:
  TGLLibMaterial& Add(std::string name);
  int Count() const noexcept { return int(items_.size()); }
  // Raises EListError "Invalid list index" outside 0 .. Count() - 1.
  TGLLibMaterial& Item(int index) const;
  // The first material with exactly this name (letter case counts), or null.
  TGLLibMaterial* FindByName(std::string_view name) const noexcept;
  void Clear() noexcept { items_.clear(); }

private:
  std::vector<std::unique_ptr<TGLLibMaterial>> items_;
};

// A library component. Objects that refer to it register for its removal
// notice (FreeNotification); when the library is destroyed each of them is
// told, once, through Notification (library, TOperation::Remove).
class TGLMaterialLibrary : public TObject {
  VX_CLASS(TGLMaterialLibrary)
public:
  TGLMaterialLibrary() = default;
  ~TGLMaterialLibrary() override;

  // Registers an object for the removal notice; a second registration of
  // the same object changes nothing.
  void FreeNotification(TGLBaseSceneObject* object);
  void RemoveFreeNotification(TGLBaseSceneObject* object) noexcept;

  TGLLibMaterials& Materials() noexcept { return materials_; }
  const TGLLibMaterials& Materials() const noexcept { return materials_; }
  TGLLibMaterial* FindByName(std::string_view name) const noexcept { return materials_.FindByName(name); }

  // Every material's texture gets its GL texture in the current context.
  void EnsureTexturesUploaded();
  // Deletes every material's GL texture of the current context.
  void ReleaseTextureHandles();

private:
  TGLLibMaterials materials_;
  std::vector<TGLBaseSceneObject*> freeNotifies_;
};

}  // namespace vx
