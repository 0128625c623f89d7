/*
 * Tests the recorder used by the other GL tests. A TRecordingGLContext installs recording entry
 * points, so each call made through CurrentGLEntryPoints() is stored and can be read back as a
 * text line. A TGLRecorder wraps the table of a real offscreen context: it logs each call,
 * forwards it to the real function, and puts the table back when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "platform/GLContext.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TGLRecorder;
using vxtest::TOffscreenGL;
using vxtest::TRecordingGLContext;
using Lines = std::vector<std::string>;

namespace {

TEST(GLRecorder, LogsEachCallAsAReadableLine) {
  TRecordingGLContext fake;
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  const GLfloat rgba[4] = {0.25f, 0.5f, 1, 1};
  const GLfloat shininess = 12;
  const GLfloat vertex[3] = {1, -2, 3.5f};
  GLuint names[2];
  gl.glEnable(GL_LIGHTING);
  gl.glBegin(GL_TRIANGLES);
  gl.glVertex3fv(vertex);
  gl.glEnd();
  gl.glVertexPointer(3, GL_FLOAT, 0, vertex);
  gl.glNormalPointer(GL_FLOAT, 0, nullptr);
  gl.glMaterialfv(GL_BACK, GL_DIFFUSE, rgba);
  gl.glMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gl.glClientActiveTexture(GL_TEXTURE1);
  gl.glGenBuffers(2, names);
  gl.glDrawElements(GL_TRIANGLE_STRIP, 6, GL_UNSIGNED_INT, nullptr);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.glGenLists(1);
  gl.glGetError();
  // Each kind of argument has its own form. Fixed arrays appear in brackets, with a length that
  // depends on the parameter: four values for GL_DIFFUSE, one for GL_SHININESS. A non-null pointer
  // is shown as <ptr>, null as nullptr, enums by name, and OR'ed bits joined by "|". A return
  // value follows "->". The fake hands out names 1 and 2 for glGenBuffers and 1 for glGenLists.
  EXPECT_EQ(fake.Lines(), (Lines{
                              "glEnable(GL_LIGHTING)",
                              "glBegin(GL_TRIANGLES)",
                              "glVertex3fv([1, -2, 3.5])",
                              "glEnd()",
                              "glVertexPointer(3, GL_FLOAT, 0, <ptr>)",
                              "glNormalPointer(GL_FLOAT, 0, nullptr)",
                              "glMaterialfv(GL_BACK, GL_DIFFUSE, [0.25, 0.5, 1, 1])",
                              "glMaterialfv(GL_FRONT, GL_SHININESS, [12])",
                              "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE)",
                              "glClientActiveTexture(GL_TEXTURE1)",
                              "glGenBuffers(2, [1, 2])",
                              "glDrawElements(GL_TRIANGLE_STRIP, 6, GL_UNSIGNED_INT, nullptr)",
                              "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)",
                              "glGenLists(1) -> 1",
                              "glGetError() -> GL_NO_ERROR",
                          }));
  // The raw pointer is kept for tests that need it.
  EXPECT_EQ(fake.Recorder().Calls()[4].args[3].pointer, vertex);
}

TEST(GLRecorder, FiltersAndCountsCallsByName) {
  TRecordingGLContext fake;
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  gl.glEnable(GL_BLEND);
  gl.glPointSize(5);
  gl.glDisable(GL_BLEND);
  gl.glEnable(GL_CULL_FACE);
  // A name filter keeps only the matching calls, in their order, so glPointSize drops out.
  EXPECT_EQ(fake.Lines({"glEnable", "glDisable"}),
            (Lines{"glEnable(GL_BLEND)", "glDisable(GL_BLEND)", "glEnable(GL_CULL_FACE)"}));
  // Count matches the exact name, so both glEnable calls count and glDisable does not.
  EXPECT_EQ(fake.Recorder().Count("glEnable"), 2);
  fake.Clear();
  EXPECT_TRUE(fake.Lines().empty());
}

TEST(GLRecorder, ForwardsToARealContextAndPutsTheTableBack) {
  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  // Kept so the entry can be compared after the recorder is gone.
  const auto original = gl.glEnable;
  {
    // The recorder replaces the entries of this very table, so the test's gl reference now logs as
    // well.
    TGLRecorder recorder(gl);
    gl.glEnable(GL_NORMALIZE);
    // The real context answers the query, and the recorder logs the returned value too.
    EXPECT_EQ(gl.glIsEnabled(GL_NORMALIZE), GL_TRUE);
    EXPECT_EQ(recorder.Lines(), (Lines{"glEnable(GL_NORMALIZE)", "glIsEnabled(GL_NORMALIZE) -> GL_TRUE"}));
    gl.ARB_multitexture = false;  // a flag forced off while recording stays off
  }
  // Leaving the scope restores the function entries. The flag written during recording is not
  // reset.
  EXPECT_EQ(gl.glEnable, original);
  EXPECT_FALSE(gl.ARB_multitexture);
}

}  // namespace
