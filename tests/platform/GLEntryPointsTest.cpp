/*
 * Tests the table of OpenGL function pointers and extension flags. It covers how a name is matched
 * in an extension string, how the table is filled from OSMesa or from a given lookup, and what
 * calls do when a function or the current context is missing. It also covers how CheckGLError
 * reads, logs and drains the error queue. Real calls go to an offscreen OSMesa context, and the
 * error-queue tests use a recording context whose queued errors glGetError returns in order.
 */
#include <gtest/gtest.h>

#include <GL/osmesa.h>

#include <cstring>
#include <string>

#include "platform/GLContext.h"
#include "platform/GLEntryPoints.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TLogCapture;
using vxtest::TOffscreenGL;
using vxtest::TRecordingGLContext;

namespace {

TEST(GLEntryPoints, AnExtensionIsFoundOnlyAsAWholeName) {
  struct TCase {
    const char* extensions;
    const char* name;
    bool found;
  };
  // A name counts only as a whole word. "GL_AB GL_C" fails for "GL_A" because the match must end
  // at a space or the string's end, and "XGL_A" fails because it must start at the beginning or
  // after a space. "GL_A_long GL_A" still succeeds because a failed prefix match must not stop the
  // search. An empty name is never found.
  const TCase cases[] = {
      {"GL_A GL_B", "GL_A", true},       {"GL_A GL_B", "GL_B", true},     {"GL_AB GL_C", "GL_A", false},
      {"GL_A_long GL_A", "GL_A", true},  {"XGL_A", "GL_A", false},        {" GL_A  GL_B ", "GL_B", true},
      {"", "GL_A", false},               {"GL_A", "", false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(HasGLExtension(c.extensions, c.name), c.found) << '"' << c.extensions << "\" / " << c.name;
  }
}

TEST(GLEntryPoints, LoadedFromOSMesaHaveEveryFunctionAndTheThreeExtensions) {
  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TGLEntryPoints missing;
  FillWithMissingGLEntryPoints(missing);
// VX_GL_ENTRY_POINTS expands this macro once per entry, so every loaded pointer is compared with
// the placeholder that FillWithMissingGLEntryPoints puts in the same slot.
#define EXPECT_LOADED(name, result, params, argKinds, resultKind) \
  EXPECT_NE(reinterpret_cast<void*>(gl.name), reinterpret_cast<void*>(missing.name)) << #name;
  VX_GL_ENTRY_POINTS(EXPECT_LOADED)
#undef EXPECT_LOADED
  EXPECT_TRUE(gl.ARB_multitexture);
  EXPECT_TRUE(gl.ARB_vertex_buffer_object);
  EXPECT_TRUE(gl.EXT_compiled_vertex_array);
  // A real call shows that the loaded pointers reach a working context.
  gl.glEnable(GL_LIGHTING);
  EXPECT_EQ(gl.glIsEnabled(GL_LIGHTING), GL_TRUE);
}

TEST(GLEntryPoints, ExtensionFlagsComeFromTheExtensionStringNotFromPointers) {
  TOffscreenGL offscreen;
  // Mesa hands out a pointer for any name, so a made-up extension must not count.
  ASSERT_NE(OSMesaGetProcAddress("glMadeUpFunctionEXT"), nullptr);
  TGLEntryPoints table = offscreen.GL();
  // The replacement lambda must convert to a plain function pointer, so it cannot capture anything
  // and reaches the real glGetString through a static.
  static decltype(TGLEntryPoints::glGetString) realGetString;
  realGetString = table.glGetString;
  table.glGetString = [](GLenum name) -> const GLubyte* {
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("GL_ARB_multitexture GL_EXT_other");
    return realGetString(name);
  };
  // The flags are read again from the faked extension string, so only names listed there turn on,
  // even though OSMesa resolves pointers for the others.
  ReadGLExtensionFlags(table);
  EXPECT_TRUE(table.ARB_multitexture);
  EXPECT_FALSE(table.ARB_vertex_buffer_object);
  EXPECT_FALSE(table.EXT_compiled_vertex_array);
}

TEST(GLEntryPoints, AFunctionTheDriverLacksRaisesNamingIt) {
  TOffscreenGL offscreen;
  TGLEntryPoints table;
  // The lookup refuses only glLockArraysEXT, so loading still succeeds. The missing entry raises
  // when called, and its name appears in the message.
  LoadGLEntryPoints(table, [](const char* name) -> TGLProc {
    return std::strcmp(name, "glLockArraysEXT") == 0 ? nullptr : OSMesaGetProcAddress(name);
  });
  EXPECT_TRUE(table.ARB_multitexture);
  try {
    table.glLockArraysEXT(0, 3);
    FAIL() << "no exception";
  } catch (const EOpenGLError& error) {
    EXPECT_NE(std::string(error.what()).find("glLockArraysEXT"), std::string::npos) << error.what();
  }
}

TEST(GLEntryPoints, LoadingFromADriverWithoutFunctionsRaises) {
  TGLEntryPoints table;
  // A lookup that resolves nothing makes loading itself raise.
  EXPECT_THROW(LoadGLEntryPoints(table, [](const char*) -> TGLProc { return nullptr; }), EOpenGLError);
}

TEST(GLEntryPoints, WithoutACurrentContextEveryCallRaises) {
  ASSERT_EQ(CurrentGLContext(), nullptr);
  // With no current context the table still exists: its calls raise and its flags read false.
  EXPECT_THROW(CurrentGLEntryPoints().glEnable(GL_LIGHTING), EOpenGLError);
  EXPECT_THROW(CurrentGLEntryPoints().glGetError(), EOpenGLError);
  EXPECT_FALSE(CurrentGLEntryPoints().ARB_multitexture);
  EXPECT_THROW(CurrentMultitextureCoordinator(), EOpenGLError);
}

TEST(GLEntryPoints, CurrentEntryPointsFollowTheActivatedContext) {
  TOffscreenGL first;
  TOffscreenGL second;
  // Building an offscreen context makes it current, so the one built last wins until MakeCurrent
  // switches back.
  EXPECT_EQ(&CurrentGLEntryPoints(), &second.GL());
  first.MakeCurrent();
  EXPECT_EQ(&CurrentGLEntryPoints(), &first.GL());
  EXPECT_EQ(CurrentGLContext(), &first.Context());
}

// The pending errors are queued in order, expected is what the first CheckGLError returns, and log
// holds the lines that call must add.
struct TErrorCase {
  std::vector<GLenum> pending;
  GLenum expected;
  std::vector<std::string> log;
};

TEST(CheckGLError, ReportsAndLogsTheFirstPendingErrorAndClearsTheRest) {
  // With three queued errors, only GL_INVALID_VALUE is returned and logged, while the other two
  // are drained. A code with no name is logged as hex digits.
  const std::vector<TErrorCase> cases = {
      {{}, GL_NO_ERROR, {}},
      {{GL_INVALID_ENUM}, GL_INVALID_ENUM, {"OpenGL error: GL_INVALID_ENUM"}},
      {{GL_INVALID_VALUE, GL_OUT_OF_MEMORY, GL_INVALID_OPERATION}, GL_INVALID_VALUE, {"OpenGL error: GL_INVALID_VALUE"}},
      {{0x9999}, 0x9999, {"OpenGL error: 0x9999"}},
  };
  for (const TErrorCase& c : cases) {
    TRecordingGLContext fake;
    TLogCapture log;
    for (GLenum error : c.pending) fake.QueueError(error);
    EXPECT_EQ(CurrentGLEntryPoints().CheckGLError(), c.expected);
    EXPECT_EQ(log.Messages(), c.log);
    EXPECT_EQ(CurrentGLEntryPoints().CheckGLError(), GLenum(GL_NO_ERROR)) << "errors left pending";
    // The second, clean check must add no log line.
    EXPECT_EQ(log.Messages().size(), c.log.size());
  }
}

TEST(CheckGLError, StopsReadingAContextThatNeverRunsOutOfErrors) {
  TRecordingGLContext fake;
  TLogCapture log;
  // A thousand queued errors would keep a naive loop running; at most 32 glGetError reads are
  // allowed.
  for (int i = 0; i < 1000; ++i) fake.QueueError(GL_INVALID_OPERATION);
  EXPECT_EQ(CurrentGLEntryPoints().CheckGLError(), GLenum(GL_INVALID_OPERATION));
  EXPECT_LE(fake.Recorder().Count("glGetError"), 32);
}

TEST(CheckGLError, SeesARealErrorOfTheOffscreenContext) {
  TOffscreenGL offscreen;
  TLogCapture log;
  // The driver is expected to reject this value as an enum, leaving one real error queued.
  offscreen.GL().glEnable(0x7FFF);
  EXPECT_EQ(offscreen.GL().CheckGLError(), GLenum(GL_INVALID_ENUM));
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"OpenGL error: GL_INVALID_ENUM"});
  EXPECT_EQ(offscreen.GL().CheckGLError(), GLenum(GL_NO_ERROR));
}

}  // namespace
