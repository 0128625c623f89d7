// An offscreen OpenGL context for tests (OSMesa, no display needed), with
// the platform context over it: the entry points are read through
// OSMesaGetProcAddress, and both the native and the platform context are
// made current on construction.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GLContext.h"

namespace vxtest {

struct TRGBA {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const TRGBA&, const TRGBA&) = default;
};

class TOffscreenGL {
public:
  explicit TOffscreenGL(int width = 32, int height = 32);
  ~TOffscreenGL();
  TOffscreenGL(const TOffscreenGL&) = delete;
  TOffscreenGL& operator=(const TOffscreenGL&) = delete;

  // Makes this context current again (after another one was).
  void MakeCurrent();

  vx::TGLContext& Context() noexcept { return *context_; }
  vx::TGLEntryPoints& GL() noexcept { return context_->EntryPoints(); }
  vx::TGLStateCache& StateCache() noexcept { return context_->StateCache(); }
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }

  // The colour buffer through glReadPixels: RGBA, row 0 at the bottom.
  std::vector<uint8_t> ReadPixels();
  TRGBA Pixel(int x, int y);

private:
  int width_;
  int height_;
  std::vector<uint8_t> buffer_;
  void* native_ = nullptr;  // OSMesaContext
  std::unique_ptr<vx::TGLContext> context_;
};

}  // namespace vxtest
