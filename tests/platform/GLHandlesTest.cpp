/*
 * Tests the wrappers around OpenGL object names: buffer, list and texture handles that allocate
 * lazily, carry an upload or build mark, and keep one name per context. A recording fake checks
 * the exact call sequence. Offscreen OSMesa contexts check that uploaded data, lazy allocation and
 * deletions really take effect, including a deletion deferred until another context becomes
 * current. UploadIfNeeded shows the order a drawing routine follows: allocate, test the mark,
 * upload, mark as uploaded, then unbind.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/GLHandles.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TOffscreenGL;
using vxtest::TRecordingGLContext;
using Lines = std::vector<std::string>;

namespace {

// The upload step of a drawing routine: send the data only when needed.
void UploadIfNeeded(TGLBufferObjectHandle& handle, const void* data, GLsizeiptr bytes) {
  // Allocate only creates a name when none exists, so calling it on every draw adds no
  // glGenBuffers after the first.
  handle.Allocate();
  if (handle.DataNeedsUpload()) {
    handle.BindAndUpload(data, bytes, GL_DYNAMIC_DRAW);
    // Without this mark DataNeedsUpload stays true and every draw would resend the data.
    handle.MarkDataUploaded();
    handle.UnBind();
  }
}

TEST(GLBufferObjectHandle, UploadsOnceAndAgainAfterAChange) {
  TRecordingGLContext fake;
  const float data[3] = {1, 2, 3};
  TGLVBOArrayBufferHandle handle;
  EXPECT_EQ(handle.Handle(), 0u);
  EXPECT_TRUE(handle.DataNeedsUpload());
  UploadIfNeeded(handle, data, sizeof data);
  UploadIfNeeded(handle, data, sizeof data);
  // The second call sends nothing. 12 is three floats of four bytes each, and unbinding restores
  // buffer 0.
  EXPECT_EQ(fake.Lines(), (Lines{"glGenBuffers(1, [1])", "glBindBuffer(GL_ARRAY_BUFFER, 1)",
                                 "glBufferData(GL_ARRAY_BUFFER, 12, <ptr>, GL_DYNAMIC_DRAW)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 0)"}));
  fake.Clear();
  // Marking the data as changed makes the next call upload again into the same name, without
  // generating a new one.
  handle.MarkDataChanged();
  UploadIfNeeded(handle, data, sizeof data);
  EXPECT_EQ(fake.Recorder().Count("glBufferData"), 1);
  EXPECT_EQ(fake.Recorder().Count("glGenBuffers"), 0);
}

TEST(GLBufferObjectHandle, ElementBuffersBindToTheirOwnTarget) {
  TRecordingGLContext fake;
  TGLVBOElementArrayHandle handle;
  handle.Allocate();
  handle.Bind();
  handle.UnBind();
  EXPECT_EQ(fake.Lines({"glBindBuffer"}),
            (Lines{"glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 1)", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)"}));
}

TEST(GLBufferObjectHandle, HoldsWhatWasUploadedInARealContext) {
  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TGLVBOArrayBufferHandle handle;
  const float first[4] = {1, 2, 3, 4};
  const float second[4] = {5, 6, 7, 8};
  UploadIfNeeded(handle, first, sizeof first);
  UploadIfNeeded(handle, second, sizeof second);  // not changed: not sent
  float read[4] = {};
  handle.Bind();
  // Reading the buffer back shows the first data survived the unmarked second call.
  gl.glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof read, read);
  EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(first, first + 4));
  handle.MarkDataChanged();
  UploadIfNeeded(handle, second, sizeof second);
  handle.Bind();
  gl.glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof read, read);
  EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(second, second + 4));
  handle.UnBind();
  EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLContextHandle, KeepsANameAndAnUploadMarkPerContext) {
  TOffscreenGL first;
  TOffscreenGL second;
  TGLVBOArrayBufferHandle handle;
  first.MakeCurrent();
  const GLuint nameInFirst = handle.Allocate();
  handle.MarkDataUploaded();
  second.MakeCurrent();
  // After switching contexts the handle shows no name and needs an upload, since names and marks
  // are kept per context.
  EXPECT_EQ(handle.Handle(), 0u);
  EXPECT_TRUE(handle.DataNeedsUpload());
  const GLuint nameInSecond = handle.Allocate();
  EXPECT_NE(nameInSecond, 0u);
  EXPECT_TRUE(handle.DataNeedsUpload());
  first.MakeCurrent();
  // Back in the first context, both its name and its uploaded mark return, while the second
  // context keeps its own separate state.
  EXPECT_EQ(handle.Handle(), nameInFirst);
  EXPECT_FALSE(handle.DataNeedsUpload());
  handle.MarkDataChanged();
  EXPECT_TRUE(handle.DataNeedsUpload());
}

TEST(GLContextHandle, DeletesItsNamesNowInTheCurrentContextAndLaterInAnother) {
  TOffscreenGL first;
  TOffscreenGL second;
  GLuint nameInFirst = 0;
  GLuint nameInSecond = 0;
  {
    TGLVBOArrayBufferHandle handle;
    first.MakeCurrent();
    nameInFirst = handle.Allocate();
    second.MakeCurrent();
    nameInSecond = handle.Allocate();
    first.MakeCurrent();
  }
  // The first context was current when the handle died, so its name is deleted at once.
  EXPECT_EQ(first.GL().glIsBuffer(nameInFirst), GL_FALSE);
  second.MakeCurrent();  // the pending deletion runs here
  EXPECT_EQ(second.GL().glIsBuffer(nameInSecond), GL_FALSE);
}

TEST(GLContextHandle, ANameDiesWithItsContext) {
  TGLListHandle handle;
  {
    TRecordingGLContext fake;
    handle.Allocate();
  }
  TRecordingGLContext other;  // a later context, whatever its address
  // The name belonged to a destroyed context, so even a new context shows no name and starts fresh
  // at 1.
  EXPECT_EQ(handle.Handle(), 0u);
  EXPECT_TRUE(handle.NeedsBuild());
  EXPECT_EQ(handle.Allocate(), 1u);
}

TEST(GLContextHandle, WithoutAContextItHasNoNameAndCannotAllocate) {
  TGLVBOArrayBufferHandle handle;
  EXPECT_EQ(handle.Handle(), 0u);
  EXPECT_TRUE(handle.DataNeedsUpload());
  EXPECT_THROW(handle.Allocate(), EOpenGLError);
}

TEST(GLContextHandle, DestroyHandleDeletesTheCurrentContextsName) {
  TRecordingGLContext fake;
  TGLTextureHandle handle;
  handle.Allocate();
  // The texture is bound to unit 0 so the test can check that deleting it also clears that binding
  // in the cache.
  fake.StateCache().BindTexture(0, GL_TEXTURE_2D, 1);
  handle.DestroyHandle();
  EXPECT_EQ(handle.Handle(), 0u);
  EXPECT_EQ(fake.StateCache().TextureBinding(0, GL_TEXTURE_2D), 0u) << "a deleted texture is unbound";
  EXPECT_EQ(fake.Lines({"glDeleteTextures"}), Lines{"glDeleteTextures(1, [1])"});
}

TEST(GLListHandle, IsBuiltOnceAndCalledThroughTheStateCache) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  TGLListHandle list;
  EXPECT_TRUE(list.NeedsBuild());
  list.Build(cache, [&] { cache.EnableCap(GL_LIGHTING); });
  EXPECT_FALSE(list.NeedsBuild());
  list.Call(cache);
  // Build wraps the drawing routine in glNewList/glEndList in compile mode, and Call replays the
  // list through the state cache.
  EXPECT_EQ(fake.Lines(), (Lines{"glGenLists(1) -> 1", "glNewList(1, GL_COMPILE)", "glEnable(GL_LIGHTING)",
                                 "glEndList()", "glCallList(1)"}));
  // Marking the data as changed sets the list to need a rebuild.
  list.MarkDataChanged();
  EXPECT_TRUE(list.NeedsBuild());
}

TEST(GLListHandle, ABuildThatRaisesClosesTheListAndLeavesItUnbuilt) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  TGLListHandle list;
  // The drawing routine raises midway through the compile.
  EXPECT_THROW(list.Build(cache, [] { throw std::runtime_error("drawing failed"); }), std::runtime_error);
  EXPECT_FALSE(cache.CompilingDisplayList());
  EXPECT_TRUE(list.NeedsBuild()) << "a partial list must not be replayed as if complete";
  // glEndList is still sent when the routine raises, so the cache leaves compile mode.
  EXPECT_EQ(fake.Lines(), (Lines{"glGenLists(1) -> 1", "glNewList(1, GL_COMPILE)", "glEndList()"}));
  fake.Clear();
  list.Build(cache, [] {});
  EXPECT_FALSE(list.NeedsBuild());
  // The rebuild reuses list name 1, so no glGenLists appears.
  EXPECT_EQ(fake.Lines(), (Lines{"glNewList(1, GL_COMPILE)", "glEndList()"}));
}

TEST(GLListHandle, ABuildThatRaisesLeavesARealContextWithoutErrors) {
  TOffscreenGL offscreen;
  TGLListHandle list;
  EXPECT_THROW(list.Build(offscreen.StateCache(), [] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(offscreen.GL().glGetError(), GLenum(GL_NO_ERROR));
  GLint compiling = -1;
  offscreen.GL().glGetIntegerv(GL_LIST_INDEX, &compiling);
  // GL_LIST_INDEX reads 0 when no list is being compiled, so the raised build left none open.
  EXPECT_EQ(compiling, 0);
}

}  // namespace
