/*
 * Handles keep one GL name per context: each entry records a context id, the name made in that
 * context and whether data was uploaded there. Lookups match the current context's id, so the same
 * handle answers with a different name, or 0, as the current context changes. Names go back
 * through ReleaseName, which deletes them at once or at that context's next Activate.
 */
#include "platform/GLHandles.h"

#include <algorithm>

#include "platform/GLHandlePtr.h"
#include "platform/PlatformLog.h"

namespace vx {

TGLContextHandle::~TGLContextHandle() {
  for (const TEntry& entry : entries_) {
    TGLContext* context = TGLContext::Find(entry.contextId);
    if (!context) continue;  // the name died with its context
    try {
      // Only std::exception errors are caught and logged, keeping them from leaving the
      // destructor.
      context->ReleaseName(kind_, entry.name);
    } catch (const std::exception& error) {
      PlatformLog(std::string("Releasing an OpenGL name failed: ") + error.what());
    }
  }
}

const TGLContextHandle::TEntry* TGLContextHandle::CurrentEntry() const noexcept {
  const TGLContext* context = CurrentGLContext();
  if (!context) return nullptr;
  for (const TEntry& entry : entries_) {
    if (entry.contextId == context->Id()) return &entry;
  }
  return nullptr;
}

TGLContextHandle::TEntry* TGLContextHandle::CurrentEntry() noexcept {
  return const_cast<TEntry*>(std::as_const(*this).CurrentEntry());
}

GLuint TGLContextHandle::Allocate() {
  // A second call in the same context returns the existing name rather than creating another.
  if (const TEntry* entry = CurrentEntry()) return entry->name;
  TGLContext& context = RequireCurrentGLContext();
  const GLuint name = context.CreateName(kind_);
  // A new entry starts not uploaded, so DataNeedsUpload stays true until MarkDataUploaded.
  entries_.push_back({context.Id(), name, false});
  return name;
}

GLuint TGLContextHandle::Handle() const noexcept {
  const TEntry* entry = CurrentEntry();
  return entry ? entry->name : 0;
}

bool TGLContextHandle::DataNeedsUpload() const noexcept {
  const TEntry* entry = CurrentEntry();
  return !entry || !entry->dataUploaded;
}

void TGLContextHandle::MarkDataUploaded() noexcept {
  if (TEntry* entry = CurrentEntry()) entry->dataUploaded = true;
}

void TGLContextHandle::MarkDataChanged() noexcept {
  // Every context's copy goes stale, not only the current one.
  for (TEntry& entry : entries_) entry.dataUploaded = false;
}

void TGLContextHandle::DestroyHandle() {
  TEntry* entry = CurrentEntry();
  if (!entry) return;
  // The name is copied first because erasing the entry invalidates the pointer.
  const GLuint name = entry->name;
  std::erase_if(entries_, [entry](const TEntry& e) { return &e == entry; });
  RequireCurrentGLContext().ReleaseName(kind_, name);
}

void TGLBufferObjectHandle::Bind() { CurrentGLEntryPoints().glBindBuffer(target_, Handle()); }

void TGLBufferObjectHandle::UnBind() { CurrentGLEntryPoints().glBindBuffer(target_, 0); }

void TGLBufferObjectHandle::BindAndUpload(const void* data, GLsizeiptr byteCount, GLenum usage) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  gl.glBindBuffer(target_, Handle());
  gl.glBufferData(target_, byteCount, data, usage);
}

void TGLHandleDeleter::operator()(TGLVBOArrayBufferHandle* handle) const noexcept { delete handle; }
void TGLHandleDeleter::operator()(TGLVBOElementArrayHandle* handle) const noexcept { delete handle; }

}  // namespace vx
