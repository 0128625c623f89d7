/*
 * Tests the coordinator that sends texture coordinates and coordinate arrays to each texture unit
 * in its mask. With unit 0 alone it uses the plain calls. With more units it uses glMultiTexCoord
 * and switches the client-active unit for each one, ending back on unit 0. Forbidding the second
 * unit is counted, so only as many allows lift it. Without ARB_multitexture the mask shrinks to
 * unit 0, and a real OSMesa context checks which units end with their arrays enabled.
 */
#include <gtest/gtest.h>

#include "platform/GLContext.h"
#include "platform/GLMultitexture.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TOffscreenGL;
using vxtest::TRecordingGLContext;
using Lines = std::vector<std::string>;

namespace {

// TexCoord2fv sends only the first two values, so the 9 never appears in the log.
const GLfloat kST[3] = {0.25f, 0.75f, 9};

TEST(GLMultitextureCoordinator, SendsToUnitZeroAloneByDefault) {
  TRecordingGLContext fake;
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  // The default mask 1 means unit 0 alone.
  EXPECT_EQ(coordinator.TextureUnitMask(), 1u);
  coordinator.TexCoord2fv(kST);
  coordinator.EnableTexCoordArray();
  coordinator.TexCoordPointer(2, GL_FLOAT, 12, kST);
  coordinator.DisableTexCoordArray();
  EXPECT_EQ(fake.Lines(), (Lines{"glTexCoord2fv([0.25, 0.75])", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
                                 "glTexCoordPointer(2, GL_FLOAT, 12, <ptr>)",
                                 "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"}));
}

TEST(GLMultitextureCoordinator, SendsToEveryUnitOfTheMaskAndLeavesClientUnitZeroActive) {
  TRecordingGLContext fake;
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  // 0b101 selects units 0 and 2.
  coordinator.MapTexCoordToUnits(0b101);
  coordinator.TexCoord2fv(kST);
  coordinator.TexCoordPointer(2, GL_FLOAT, 12, kST);
  // Unit 0's pointer is set without switching because client unit 0 is already active; unit 2
  // needs a switch and a switch back.
  EXPECT_EQ(fake.Lines(), (Lines{
                              "glMultiTexCoord2fv(GL_TEXTURE0, [0.25, 0.75])",
                              "glMultiTexCoord2fv(GL_TEXTURE2, [0.25, 0.75])",
                              "glTexCoordPointer(2, GL_FLOAT, 12, <ptr>)",
                              "glClientActiveTexture(GL_TEXTURE2)",
                              "glTexCoordPointer(2, GL_FLOAT, 12, <ptr>)",
                              "glClientActiveTexture(GL_TEXTURE0)",
                          }));
}

TEST(GLMultitextureCoordinator, ForbiddingTheSecondUnitNestsAndIsLifted) {
  TRecordingGLContext fake;
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  coordinator.MapTexCoordToUnits(0b111);
  coordinator.ForbidSecondUnit();
  coordinator.ForbidSecondUnit();
  // Two forbids clear bit 1 of 0b111, giving 0b101, and only the second allow restores it.
  EXPECT_EQ(coordinator.TextureUnitMask(), 0b101u);
  coordinator.AllowSecondUnit();
  EXPECT_EQ(coordinator.TextureUnitMask(), 0b101u);
  coordinator.AllowSecondUnit();
  EXPECT_EQ(coordinator.TextureUnitMask(), 0b111u);
  // The count does not go below zero, so one forbid after an extra allow still takes effect.
  coordinator.AllowSecondUnit();  // one too many does not forbid later
  coordinator.ForbidSecondUnit();
  EXPECT_EQ(coordinator.TextureUnitMask(), 0b101u);
}

TEST(GLMultitextureCoordinator, WithoutMultitextureOnlyUnitZeroReceives) {
  TRecordingGLContext fake;
  fake.GL().ARB_multitexture = false;
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  // Without multitexture support the requested 0b11 shrinks to unit 0 alone, and the plain calls
  // are used.
  coordinator.MapTexCoordToUnits(0b11);
  EXPECT_EQ(coordinator.TextureUnitMask(), 1u);
  coordinator.TexCoord2fv(kST);
  coordinator.EnableTexCoordArray();
  EXPECT_EQ(fake.Lines(), (Lines{"glTexCoord2fv([0.25, 0.75])", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)"}));
}

TEST(GLMultitextureCoordinator, EnablesTheArrayOfEachUnitOfARealContext) {
  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  coordinator.MapTexCoordToUnits(0b11);
  coordinator.EnableTexCoordArray();
  // Each query switches the client unit, reads the array state, then restores unit 0 so later
  // queries start from it.
  auto arrayEnabled = [&gl](int unit) {
    gl.glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
    const bool on = gl.glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE;
    gl.glClientActiveTexture(GL_TEXTURE0);
    return on;
  };
  GLint clientUnit = -1;
  gl.glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
  // Enabling the arrays must leave client unit 0 active.
  EXPECT_EQ(clientUnit, GLint(GL_TEXTURE0));
  EXPECT_TRUE(arrayEnabled(0));
  EXPECT_TRUE(arrayEnabled(1));
  // Unit 2 is outside the mask, so its array stays off.
  EXPECT_FALSE(arrayEnabled(2));
  coordinator.DisableTexCoordArray();
  EXPECT_FALSE(arrayEnabled(0));
  EXPECT_FALSE(arrayEnabled(1));
}

}  // namespace
