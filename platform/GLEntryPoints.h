// The OpenGL entry points of a rendering context.
//
// Nothing in the core library calls a gl* symbol directly: every call goes
// through a table of function pointers that is filled by name from the
// context's get-proc-address function (glXGetProcAddressARB in the viewer,
// OSMesaGetProcAddress in the tests). The GL headers are included for their
// types and constants only.
//
// The table is generated from one list, VX_GL_ENTRY_POINTS, which the test
// support's call recorder shares, so the two never drift apart. Each entry
// is X(name, result type, (parameter types), argument kinds, result kind);
// the kinds tell a reader of the arguments what they mean (see
// GLEntryPointInfo below).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"

// Argument kinds: e enum, m primitive mode, i signed integer, u unsigned
// integer (a name), f float, b boolean, k bit mask, p pointer to data,
// 2/3/4 pointer to that many floats, M pointer to a 4x4 float matrix,
// v pointer to as many floats as the preceding enum (a parameter name)
// needs, U array of names whose length is the preceding argument.
// Result kinds: as above, r for an error code, s for a text.
#define VX_GL_ENTRY_POINTS(X)                                                               \
  /* immediate mode */                                                                      \
  X(glBegin, void, (GLenum), "m", "")                                                       \
  X(glEnd, void, (), "", "")                                                                \
  X(glVertex3f, void, (GLfloat, GLfloat, GLfloat), "fff", "")                               \
  X(glVertex3fv, void, (const GLfloat*), "3", "")                                           \
  X(glNormal3f, void, (GLfloat, GLfloat, GLfloat), "fff", "")                               \
  X(glNormal3fv, void, (const GLfloat*), "3", "")                                           \
  X(glColor3f, void, (GLfloat, GLfloat, GLfloat), "fff", "")                                \
  X(glColor4f, void, (GLfloat, GLfloat, GLfloat, GLfloat), "ffff", "")                      \
  X(glColor4fv, void, (const GLfloat*), "4", "")                                            \
  X(glTexCoord2f, void, (GLfloat, GLfloat), "ff", "")                                       \
  X(glTexCoord2fv, void, (const GLfloat*), "2", "")                                         \
  X(glMultiTexCoord2fv, void, (GLenum, const GLfloat*), "e2", "")                           \
  X(glMultiTexCoord4fv, void, (GLenum, const GLfloat*), "e4", "")                           \
  /* client arrays */                                                                       \
  X(glEnableClientState, void, (GLenum), "e", "")                                           \
  X(glDisableClientState, void, (GLenum), "e", "")                                          \
  X(glVertexPointer, void, (GLint, GLenum, GLsizei, const void*), "ieip", "")               \
  X(glNormalPointer, void, (GLenum, GLsizei, const void*), "eip", "")                       \
  X(glColorPointer, void, (GLint, GLenum, GLsizei, const void*), "ieip", "")                \
  X(glTexCoordPointer, void, (GLint, GLenum, GLsizei, const void*), "ieip", "")             \
  X(glClientActiveTexture, void, (GLenum), "e", "")                                         \
  X(glDrawArrays, void, (GLenum, GLint, GLsizei), "mii", "")                                \
  X(glDrawElements, void, (GLenum, GLsizei, GLenum, const void*), "miep", "")               \
  X(glLockArraysEXT, void, (GLint, GLsizei), "ii", "")                                      \
  X(glUnlockArraysEXT, void, (), "", "")                                                    \
  /* buffer objects */                                                                      \
  X(glGenBuffers, void, (GLsizei, GLuint*), "iU", "")                                       \
  X(glDeleteBuffers, void, (GLsizei, const GLuint*), "iU", "")                              \
  X(glBindBuffer, void, (GLenum, GLuint), "eu", "")                                         \
  X(glBufferData, void, (GLenum, GLsizeiptr, const void*, GLenum), "eipe", "")              \
  X(glGetBufferSubData, void, (GLenum, GLintptr, GLsizeiptr, void*), "eiip", "")            \
  X(glIsBuffer, GLboolean, (GLuint), "u", "b")                                              \
  /* capabilities, materials, lights */                                                     \
  X(glEnable, void, (GLenum), "e", "")                                                      \
  X(glDisable, void, (GLenum), "e", "")                                                     \
  X(glIsEnabled, GLboolean, (GLenum), "e", "b")                                             \
  X(glColorMaterial, void, (GLenum, GLenum), "ee", "")                                      \
  X(glMaterialf, void, (GLenum, GLenum, GLfloat), "eef", "")                                \
  X(glMaterialfv, void, (GLenum, GLenum, const GLfloat*), "eev", "")                        \
  X(glGetMaterialfv, void, (GLenum, GLenum, GLfloat*), "eep", "")                           \
  X(glLightfv, void, (GLenum, GLenum, const GLfloat*), "eev", "")                           \
  X(glLightModelfv, void, (GLenum, const GLfloat*), "ev", "")                               \
  X(glLightModeli, void, (GLenum, GLint), "ei", "")                                         \
  X(glShadeModel, void, (GLenum), "e", "")                                                  \
  X(glFrontFace, void, (GLenum), "e", "")                                                   \
  X(glPointSize, void, (GLfloat), "f", "")                                                  \
  X(glBlendFunc, void, (GLenum, GLenum), "ee", "")                                          \
  /* textures */                                                                            \
  X(glActiveTexture, void, (GLenum), "e", "")                                               \
  X(glGenTextures, void, (GLsizei, GLuint*), "iU", "")                                      \
  X(glDeleteTextures, void, (GLsizei, const GLuint*), "iU", "")                             \
  X(glIsTexture, GLboolean, (GLuint), "u", "b")                                             \
  X(glBindTexture, void, (GLenum, GLuint), "eu", "")                                        \
  X(glTexParameteri, void, (GLenum, GLenum, GLint), "eee", "")                              \
  X(glTexEnvi, void, (GLenum, GLenum, GLint), "eee", "")                                    \
  X(glGetTexEnviv, void, (GLenum, GLenum, GLint*), "eep", "")                               \
  X(glPixelStorei, void, (GLenum, GLint), "ei", "")                                         \
  X(glTexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,     \
                         const void*), "eieiiieep", "")                                     \
  /* display lists */                                                                       \
  X(glGenLists, GLuint, (GLsizei), "i", "u")                                                \
  X(glDeleteLists, void, (GLuint, GLsizei), "ui", "")                                       \
  X(glIsList, GLboolean, (GLuint), "u", "b")                                                \
  X(glNewList, void, (GLuint, GLenum), "ue", "")                                            \
  X(glEndList, void, (), "", "")                                                            \
  X(glCallList, void, (GLuint), "u", "")                                                    \
  /* transformation, frame buffer */                                                        \
  X(glMatrixMode, void, (GLenum), "e", "")                                                  \
  X(glLoadIdentity, void, (), "", "")                                                       \
  X(glLoadMatrixf, void, (const GLfloat*), "M", "")                                         \
  X(glMultMatrixf, void, (const GLfloat*), "M", "")                                         \
  X(glPushMatrix, void, (), "", "")                                                         \
  X(glPopMatrix, void, (), "", "")                                                          \
  X(glOrtho, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble), "ffffff", "") \
  X(glViewport, void, (GLint, GLint, GLsizei, GLsizei), "iiii", "")                         \
  X(glClearColor, void, (GLfloat, GLfloat, GLfloat, GLfloat), "ffff", "")                   \
  X(glClear, void, (GLbitfield), "k", "")                                                   \
  X(glReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*), "iiiieep", "") \
  X(glReadBuffer, void, (GLenum), "e", "")                                                  \
  X(glFinish, void, (), "", "")                                                             \
  /* queries */                                                                             \
  X(glGetError, GLenum, (), "", "r")                                                        \
  X(glGetString, const GLubyte*, (GLenum), "e", "s")                                        \
  X(glGetIntegerv, void, (GLenum, GLint*), "ep", "")                                        \
  X(glGetFloatv, void, (GLenum, GLfloat*), "ep", "")

namespace vx {

// An OpenGL failure the layer detects itself: no current context, a missing
// entry point, a request the context cannot carry out.
class EOpenGLError : public Exception {
  using Exception::Exception;
};

// The entry points of one context and the extension flags read from its
// GL_EXTENSIONS string. Tests may clear a flag to reach the other branch.
struct TGLEntryPoints {
#define VX_GL_DECLARE_MEMBER(name, result, params, argKinds, resultKind) result(GLAPIENTRY* name) params = nullptr;
  VX_GL_ENTRY_POINTS(VX_GL_DECLARE_MEMBER)
#undef VX_GL_DECLARE_MEMBER

  bool ARB_multitexture = false;
  bool ARB_vertex_buffer_object = false;
  bool EXT_compiled_vertex_array = false;

  // Reads the pending OpenGL errors (all of them, so that the next check
  // starts clean), logs the first one to the platform log and returns it;
  // GL_NO_ERROR when there was none. An OpenGL error is not raised.
  GLenum CheckGLError();
};

// Index of each entry in the list, and what the list says about it.
enum class TGLEntryIndex : std::size_t {
#define VX_GL_DECLARE_INDEX(name, result, params, argKinds, resultKind) name,
  VX_GL_ENTRY_POINTS(VX_GL_DECLARE_INDEX)
#undef VX_GL_DECLARE_INDEX
  Count
};
inline constexpr std::size_t kGLEntryPointCount = static_cast<std::size_t>(TGLEntryIndex::Count);

struct TGLEntryPointInfo {
  const char* name;
  const char* argKinds;
  const char* resultKind;
};
const TGLEntryPointInfo& GLEntryPointInfo(std::size_t index) noexcept;

// Raised by the entry of a table that has no function for it.
[[noreturn]] void RaiseMissingGLEntryPoint(std::size_t index);

// Sets every entry of `table` to a function that raises EOpenGLError naming
// the entry; the extension flags are cleared.
void FillWithMissingGLEntryPoints(TGLEntryPoints& table);

using TGLProc = void (*)();
using TGLGetProcAddress = std::function<TGLProc(const char* name)>;

// Fills `table` from the get-proc-address function of the context that is
// current on this thread, then reads its extension flags. A name the
// function does not know keeps a raising entry.
void LoadGLEntryPoints(TGLEntryPoints& table, const TGLGetProcAddress& getProcAddress);

// Sets the three extension flags from the table's GL_EXTENSIONS string.
void ReadGLExtensionFlags(TGLEntryPoints& table);

// Whether `name` is one of the space-separated names in `extensions`.
bool HasGLExtension(std::string_view extensions, std::string_view name) noexcept;

// The entry points of the context current on this thread. When no context is
// current, every entry raises EOpenGLError.
TGLEntryPoints& CurrentGLEntryPoints() noexcept;

// Text of an OpenGL error code, e.g. "GL_INVALID_ENUM".
std::string GLErrorText(GLenum error);

}  // namespace vx
