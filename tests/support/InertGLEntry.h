// GL entry points that do nothing and answer zero, for drivers that stand in
// for a real one: `&TInertEntry<decltype(table.glFoo)>::Call` for any
// signature of the entry-point table, a whole table of them, and a
// glGetString that names the extensions the drawing paths look for.
#pragma once

#include <GL/gl.h>

#include <type_traits>

#include "platform/GLEntryPoints.h"

namespace vxtest {

template <class Function>
struct TInertEntry;

template <class Result, class... Args>
struct TInertEntry<Result(GLAPIENTRY*)(Args...)> {
  static Result GLAPIENTRY Call(Args...) {
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
};

// Every entry of the table inert.
inline vx::TGLEntryPoints InertEntryPointTable() {
  vx::TGLEntryPoints table;
#define VXTEST_INERT(name, result, params, argKinds, resultKind) \
  table.name = &TInertEntry<decltype(table.name)>::Call;
  VX_GL_ENTRY_POINTS(VXTEST_INERT)
#undef VXTEST_INERT
  return table;
}

// Version "1.5" with multitexture, buffer objects and compiled vertex arrays.
inline const GLubyte* GLAPIENTRY InertGetString(GLenum name) {
  const char* text = name == GL_EXTENSIONS
                         ? "GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_EXT_compiled_vertex_array"
                     : name == GL_VERSION ? "1.5"
                                          : "";
  return reinterpret_cast<const GLubyte*>(text);
}

}  // namespace vxtest
