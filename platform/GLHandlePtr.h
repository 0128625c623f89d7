// Owning pointers to buffer-object handles, for headers that hold handles
// without including the OpenGL headers. Create the handles where
// platform/GLHandles.h is included: `ptr.reset(new TGLVBOArrayBufferHandle)`.
#pragma once

#include <memory>

namespace vx {

class TGLVBOArrayBufferHandle;
class TGLVBOElementArrayHandle;

struct TGLHandleDeleter {
  void operator()(TGLVBOArrayBufferHandle* handle) const noexcept;
  void operator()(TGLVBOElementArrayHandle* handle) const noexcept;
};

template <class Handle>
using TGLHandlePtr = std::unique_ptr<Handle, TGLHandleDeleter>;

}  // namespace vx
