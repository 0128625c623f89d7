/*
 * Turns the single entry list into a static table of names and kinds, and into one raising stub
 * per entry. Loading first points every entry at its stub, then overwrites each entry the
 * get-proc-address function resolves, then reads the extension flags through the loaded
 * glGetString. Error checking drains pending error flags up to a bound and logs only the first.
 */
#include "platform/GLEntryPoints.h"

#include <cstdio>

#include "platform/PlatformLog.h"

namespace vx {

namespace {

// One row per entry in list order, so a TGLEntryIndex value indexes it; the static_assert keeps
// the two counts equal.
constexpr TGLEntryPointInfo kEntryPointInfo[] = {
#define VX_GL_ENTRY_INFO(name, result, params, argKinds, resultKind) {#name, argKinds, resultKind},
    VX_GL_ENTRY_POINTS(VX_GL_ENTRY_INFO)
#undef VX_GL_ENTRY_INFO
};
static_assert(std::size(kEntryPointInfo) == kGLEntryPointCount);

// An entry that raises: stands in for a function the table does not have.
template <std::size_t Index, class Function>
struct TMissingEntry;

// Matching the entry's own pointer type gives Call the exact parameters and calling convention of
// the entry it stands in for; it needs no return because RaiseMissingGLEntryPoint never returns.
template <std::size_t Index, class Result, class... Args>
struct TMissingEntry<Index, Result(GLAPIENTRY*)(Args...)> {
  static Result GLAPIENTRY Call(Args...) { RaiseMissingGLEntryPoint(Index); }
};

// Sane upper bound on the error flags a context can hold; a broken context
// that never stops reporting must not hang the check.
constexpr int kMaxPendingErrors = 32;

}  // namespace

// The index is not checked and must be below kGLEntryPointCount.
const TGLEntryPointInfo& GLEntryPointInfo(std::size_t index) noexcept { return kEntryPointInfo[index]; }

void RaiseMissingGLEntryPoint(std::size_t index) {
  throw EOpenGLError(std::string("OpenGL function ") + kEntryPointInfo[index].name +
                     " is not available (no context is current, or the driver lacks it)");
}

void FillWithMissingGLEntryPoints(TGLEntryPoints& table) {
#define VX_GL_FILL_MISSING(name, result, params, argKinds, resultKind) \
  table.name = &TMissingEntry<static_cast<std::size_t>(TGLEntryIndex::name), decltype(table.name)>::Call;
  VX_GL_ENTRY_POINTS(VX_GL_FILL_MISSING)
#undef VX_GL_FILL_MISSING
  table.ARB_multitexture = false;
  table.ARB_vertex_buffer_object = false;
  table.EXT_compiled_vertex_array = false;
}

void LoadGLEntryPoints(TGLEntryPoints& table, const TGLGetProcAddress& getProcAddress) {
  FillWithMissingGLEntryPoints(table);
#define VX_GL_LOAD(name, result, params, argKinds, resultKind)               \
  if (TGLProc proc = getProcAddress(#name)) {                                \
    table.name = reinterpret_cast<decltype(table.name)>(proc);               \
  }
  VX_GL_ENTRY_POINTS(VX_GL_LOAD)
#undef VX_GL_LOAD
  ReadGLExtensionFlags(table);
}

bool HasGLExtension(std::string_view extensions, std::string_view name) noexcept {
  // Without this an empty name would match the empty token between two adjacent spaces.
  if (name.empty()) return false;
  std::size_t start = 0;
  // For "GL_A GL_AB" and name "GL_AB": the token from 0 to 4 is "GL_A" and fails, start becomes 5,
  // no further space gives end 10, and "GL_AB" matches; comparing whole tokens keeps "GL_A" from
  // matching a longer name.
  while (start < extensions.size()) {
    std::size_t end = extensions.find(' ', start);
    if (end == std::string_view::npos) end = extensions.size();
    if (extensions.substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

void ReadGLExtensionFlags(TGLEntryPoints& table) {
  const GLubyte* text = table.glGetString(GL_EXTENSIONS);
  // A null result counts as an empty list, leaving all three flags false.
  std::string_view extensions = text ? reinterpret_cast<const char*>(text) : "";
  table.ARB_multitexture = HasGLExtension(extensions, "GL_ARB_multitexture");
  table.ARB_vertex_buffer_object = HasGLExtension(extensions, "GL_ARB_vertex_buffer_object");
  table.EXT_compiled_vertex_array = HasGLExtension(extensions, "GL_EXT_compiled_vertex_array");
}

std::string GLErrorText(GLenum error) {
  switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(error));
      return text;
    }
  }
}

GLenum TGLEntryPoints::CheckGLError() {
  GLenum first = glGetError();
  if (first == GL_NO_ERROR) return GL_NO_ERROR;
  // Counting the first read, at most kMaxPendingErrors reads are made in all; the later codes are
  // discarded.
  for (int i = 1; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) {
  }
  PlatformLog("OpenGL error: " + GLErrorText(first));
  return first;
}

}  // namespace vx
