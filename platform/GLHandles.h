// Handles of OpenGL objects that live in a rendering context: buffer
// objects, display lists and textures.
//
// A handle holds one GL name per rendering context, with a flag per context
// telling whether the object's data (buffer contents, list contents, texture
// image) is up to date there. Allocate, Handle, DataNeedsUpload and
// MarkDataUploaded work on the current context; MarkDataChanged marks the
// data out of date in every context. A handle deletes its names when it is
// destroyed: at once in the current context, at the next activation in
// another live one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GLContext.h"

namespace vx {

class TGLContextHandle {
public:
  virtual ~TGLContextHandle();
  TGLContextHandle(const TGLContextHandle&) = delete;
  TGLContextHandle& operator=(const TGLContextHandle&) = delete;

  // The name in the current context, created when there is none yet.
  GLuint Allocate();
  // The name in the current context, 0 when there is none (or no context).
  GLuint Handle() const noexcept;
  bool IsAllocatedForContext() const noexcept { return Handle() != 0; }

  // True unless the data was marked uploaded in the current context since
  // the name was created and the data last changed.
  bool DataNeedsUpload() const noexcept;
  void MarkDataUploaded() noexcept;
  void MarkDataChanged() noexcept;

  // Deletes the name of the current context.
  void DestroyHandle();

protected:
  explicit TGLContextHandle(TGLNameKind kind) noexcept : kind_(kind) {}

private:
  struct TEntry {
    uint64_t contextId;
    GLuint name;
    bool dataUploaded;
  };
  const TEntry* CurrentEntry() const noexcept;
  TEntry* CurrentEntry() noexcept;

  TGLNameKind kind_;
  std::vector<TEntry> entries_;
};

// A buffer object bound to one target.
class TGLBufferObjectHandle : public TGLContextHandle {
public:
  GLenum Target() const noexcept { return target_; }
  void Bind();
  void UnBind();
  // Binds the buffer and replaces its whole contents.
  void BindAndUpload(const void* data, GLsizeiptr byteCount, GLenum usage);

protected:
  explicit TGLBufferObjectHandle(GLenum target) noexcept : TGLContextHandle(TGLNameKind::Buffer), target_(target) {}

private:
  GLenum target_;
};

// A buffer of vertex data (GL_ARRAY_BUFFER).
class TGLVBOArrayBufferHandle final : public TGLBufferObjectHandle {
public:
  TGLVBOArrayBufferHandle() noexcept : TGLBufferObjectHandle(GL_ARRAY_BUFFER) {}
};

// A buffer of indices (GL_ELEMENT_ARRAY_BUFFER).
class TGLVBOElementArrayHandle final : public TGLBufferObjectHandle {
public:
  TGLVBOElementArrayHandle() noexcept : TGLBufferObjectHandle(GL_ELEMENT_ARRAY_BUFFER) {}
};

// A display list. Its data is the compiled contents: DataNeedsUpload (or
// NeedsBuild) tells whether the list must be compiled (again) in the
// current context.
class TGLListHandle final : public TGLContextHandle {
public:
  TGLListHandle() noexcept : TGLContextHandle(TGLNameKind::List) {}

  bool NeedsBuild() const noexcept { return DataNeedsUpload(); }

  // Compiles the list in the current context (GL_COMPILE, through the state
  // cache) from what `body` draws. The list is closed on every path, and it
  // counts as built only when `body` returned: after an exception the next
  // frame builds it again instead of replaying a partial list.
  template <class Body>
  void Build(TGLStateCache& stateCache, Body&& body) {
    const GLuint name = Allocate();
    stateCache.NewList(name, GL_COMPILE);
    try {
      body();
    } catch (...) {
      stateCache.EndList();
      throw;
    }
    stateCache.EndList();
    MarkDataUploaded();
  }

  // Replays the list of the current context through the state cache.
  void Call(TGLStateCache& stateCache) const { stateCache.CallDisplayList(Handle()); }
};

// A texture object.
class TGLTextureHandle final : public TGLContextHandle {
public:
  TGLTextureHandle() noexcept : TGLContextHandle(TGLNameKind::Texture) {}
};

}  // namespace vx
