// A rendering context as the 3D platform sees it: the entry points of a
// native OpenGL context (GLX in the viewer, OSMesa in the tests) with the
// context's state cache and multitexture coordinator.
//
// The owner of the native context creates a TGLContext while that context is
// fresh and current, and calls Activate() whenever it makes the native
// context current on a thread; from then on CurrentGLEntryPoints(),
// CurrentGLContext() and CurrentMultitextureCoordinator() answer for it.
// Each TGLContext has an id that is never reused, so that per-context GL
// names held by handles are never taken for another context's.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/GLEntryPoints.h"
#include "platform/GLMultitexture.h"
#include "platform/GLStateCache.h"

namespace vx {

// The kinds of GL names the handles own.
enum class TGLNameKind { Buffer, List, Texture };

class TGLContext {
public:
  // `entryPoints` belong to the native context current on this thread.
  explicit TGLContext(const TGLEntryPoints& entryPoints);
  explicit TGLContext(const TGLGetProcAddress& getProcAddress);
  ~TGLContext();
  TGLContext(const TGLContext&) = delete;
  TGLContext& operator=(const TGLContext&) = delete;

  // Makes this the current context of the calling thread (the native context
  // must be current already) and deletes the names released meanwhile.
  void Activate();
  // No context is current afterwards when this one was.
  void Deactivate() noexcept;
  bool IsCurrent() const noexcept;

  uint64_t Id() const noexcept { return id_; }
  TGLEntryPoints& EntryPoints() noexcept { return entryPoints_; }
  TGLStateCache& StateCache() noexcept { return stateCache_; }
  TGLMultitextureCoordinator& MultitextureCoordinator() noexcept { return coordinator_; }

  // A new GL name of `kind`; raises EOpenGLError when the context gives none.
  GLuint CreateName(TGLNameKind kind);
  // Deletes a name now when this context is current, else at its next Activate.
  void ReleaseName(TGLNameKind kind, GLuint name);

  // The live context with this id, or null.
  static TGLContext* Find(uint64_t id) noexcept;

private:
  void DeleteName(TGLNameKind kind, GLuint name);

  uint64_t id_;
  TGLEntryPoints entryPoints_;
  TGLStateCache stateCache_;
  TGLMultitextureCoordinator coordinator_;
  std::vector<std::pair<TGLNameKind, GLuint>> pendingReleases_;
};

// The context current on this thread, or null.
TGLContext* CurrentGLContext() noexcept;
// The current context; raises EOpenGLError when there is none.
TGLContext& RequireCurrentGLContext();
TGLMultitextureCoordinator& CurrentMultitextureCoordinator();

}  // namespace vx
