/*
 * Keeps OpenGL contexts: each has a unique id, its own entry-point table, a state cache and a
 * multitexture coordinator built on that table. The context made current on a thread is held per
 * thread. All live contexts sit in one registry searched by id. Names of buffers, display lists
 * and textures are created through the context's table. A release made while the context is not
 * current is queued and carried out the next time Activate runs. Free functions reach the current
 * context, and fall back to a separate table when none is current.
 */
#include "platform/GLContext.h"

#include <algorithm>

namespace vx {

namespace {

// Per thread, so making a context current on one thread does not change what another thread sees.
thread_local TGLContext* currentContext = nullptr;

uint64_t NextContextId() noexcept {
  static uint64_t lastId = 0;
  return ++lastId;
}

std::vector<TGLContext*>& LiveContexts() {
  static std::vector<TGLContext*> contexts;
  return contexts;
}

TGLEntryPoints& NoContextEntryPoints() noexcept {
  static TGLEntryPoints table = [] {
    TGLEntryPoints missing;
    FillWithMissingGLEntryPoints(missing);
    return missing;
  }();
  return table;
}

TGLEntryPoints Loaded(const TGLGetProcAddress& getProcAddress) {
  TGLEntryPoints table;
  LoadGLEntryPoints(table, getProcAddress);
  return table;
}

}  // namespace

// The cache and coordinator are built from the member table, not the argument, which may be a
// temporary such as the one the loading constructor passes.
TGLContext::TGLContext(const TGLEntryPoints& entryPoints)
    : id_(NextContextId()), entryPoints_(entryPoints), stateCache_(entryPoints_), coordinator_(entryPoints_, stateCache_) {
  LiveContexts().push_back(this);
}

TGLContext::TGLContext(const TGLGetProcAddress& getProcAddress) : TGLContext(Loaded(getProcAddress)) {}

// Clears the current pointer if it is this context, then drops the context from the registry so
// that Find cannot return it.
TGLContext::~TGLContext() {
  Deactivate();
  std::erase(LiveContexts(), this);
}

void TGLContext::Activate() {
  currentContext = this;
  // The queue is moved out and then cleared, because a moved-from vector is not guaranteed to be
  // empty.
  auto pending = std::move(pendingReleases_);
  pendingReleases_.clear();
  for (const auto& [kind, name] : pending) DeleteName(kind, name);
}

void TGLContext::Deactivate() noexcept {
  if (currentContext == this) currentContext = nullptr;
}

bool TGLContext::IsCurrent() const noexcept { return currentContext == this; }

TGLContext* TGLContext::Find(uint64_t id) noexcept {
  for (TGLContext* context : LiveContexts()) {
    if (context->id_ == id) return context;
  }
  return nullptr;
}

GLuint TGLContext::CreateName(TGLNameKind kind) {
  GLuint name = 0;
  switch (kind) {
    case TGLNameKind::Buffer: entryPoints_.glGenBuffers(1, &name); break;
    case TGLNameKind::List: name = entryPoints_.glGenLists(1); break;
    case TGLNameKind::Texture: entryPoints_.glGenTextures(1, &name); break;
  }
  // OpenGL never hands out 0 as an object name, so 0 here means creation failed.
  if (name == 0) throw EOpenGLError("The OpenGL context gave no name for a new object");
  return name;
}

void TGLContext::ReleaseName(TGLNameKind kind, GLuint name) {
  // GL calls act on the current context, so a deletion is made only while this context is current;
  // otherwise it waits for the next Activate.
  if (IsCurrent()) {
    DeleteName(kind, name);
  } else {
    pendingReleases_.emplace_back(kind, name);
  }
}

void TGLContext::DeleteName(TGLNameKind kind, GLuint name) {
  switch (kind) {
    case TGLNameKind::Buffer: entryPoints_.glDeleteBuffers(1, &name); break;
    case TGLNameKind::List:
      entryPoints_.glDeleteLists(name, 1);
      // The state cache is told about the deletion, so any cached binding of that name is dropped.
      stateCache_.DisplayListDeleted(name);
      break;
    case TGLNameKind::Texture:
      entryPoints_.glDeleteTextures(1, &name);
      stateCache_.TextureDeleted(name);
      break;
  }
}

TGLContext* CurrentGLContext() noexcept { return currentContext; }

TGLContext& RequireCurrentGLContext() {
  if (!currentContext) throw EOpenGLError("No OpenGL context is current");
  return *currentContext;
}

TGLEntryPoints& CurrentGLEntryPoints() noexcept {
  // With no current context, calls go to a shared table filled by FillWithMissingGLEntryPoints
  // instead of through a null pointer.
  return currentContext ? currentContext->EntryPoints() : NoContextEntryPoints();
}

TGLMultitextureCoordinator& CurrentMultitextureCoordinator() {
  return RequireCurrentGLContext().MultitextureCoordinator();
}

}  // namespace vx
