// The OpenGL calls a mesh object makes when it draws, recorded on a context
// without OpenGL behind it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mesh/MeshObjectList.h"
#include "platform/GLHandles.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/DrawFixtures.h"
#include "tests/support/LogCapture.h"

using namespace vx;
using namespace vxtest;

namespace {

using TLines = std::vector<std::string>;

// Joins the expected lines of a declaration, the draw and the release into one list, in that
// order.
TLines Concat(std::initializer_list<TLines> parts) {
  TLines all;
  for (const TLines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---------------------------------------------------------------- declaration cycle

// One face group over three vertices: the mesh object's arrays are declared
// once, the group draws from them and the end of the draw releases them.
struct TDeclarationCase {
  const char* name;
  // Runs before the recorder is cleared, so the calls it makes are not part of the expected lines.
  std::function<void(TMeshObject&, TRecordingGLContext&, TRenderContextInfo&)> setUp;
  // Every recorded line of one draw, in order; calls given client memory show <ptr>, calls given
  // offset zero into a bound buffer show nullptr.
  TLines expected;
};

void PrintTo(const TDeclarationCase& c, std::ostream* os) { *os << c.name; }

// The single draw of the one group: 3 indices as unsigned ints.
const TLines kDrawThree = {"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, <ptr>)"};

// Turns the buffer-object extension off, so arrays come from client memory.
void NoBuffers(TRecordingGLContext& fake) { fake.GL().ARB_vertex_buffer_object = false; }

// Each case reads as declaration (normals, colours, texture coordinates, vertices, then the lock),
// draw and release. A list without data has its array disabled during the declaration, and the
// release disables only what the declaration enabled: in ClientArraysLocked the colour array is
// disabled once and never again. Texture coordinates go as 2 floats with a stride of 12 bytes, one
// affine vector, so their third component is skipped; extra lists go as 4 floats with a stride of
// 16.
const TDeclarationCase kDeclarationCases[] = {
    {"ClientArraysLocked",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo&) {
       NoBuffers(fake);
       FillPoints(m.Normals(), 3);
       FillPoints(m.TexCoords(), 3);
     },
     Concat({{"glEnableClientState(GL_NORMAL_ARRAY)", "glNormalPointer(GL_FLOAT, 0, <ptr>)",
              "glDisableClientState(GL_COLOR_ARRAY)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
              "glTexCoordPointer(2, GL_FLOAT, 12, <ptr>)", "glEnableClientState(GL_VERTEX_ARRAY)",
              "glVertexPointer(3, GL_FLOAT, 0, <ptr>)", "glLockArraysEXT(0, 3)"},
             kDrawThree,
             {"glUnlockArraysEXT()", "glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"}})},
    {"ClientArraysWithoutCompiledVertexArrays",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo&) {
       NoBuffers(fake);
       // Without compiled vertex arrays the expected lines hold no glLockArraysEXT and no
       // glUnlockArraysEXT.
       fake.GL().EXT_compiled_vertex_array = false;
       FillPoints(m.Normals(), 3);
     },
     Concat({{"glEnableClientState(GL_NORMAL_ARRAY)", "glNormalPointer(GL_FLOAT, 0, <ptr>)",
              "glDisableClientState(GL_COLOR_ARRAY)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
              "glEnableClientState(GL_VERTEX_ARRAY)", "glVertexPointer(3, GL_FLOAT, 0, <ptr>)"},
             kDrawThree,
             {"glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)"}})},
    {"BufferObjects",
     [](TMeshObject& m, TRecordingGLContext&, TRenderContextInfo&) {
       // Buffer objects are on by default: three buffers for vertices, normals and texture
       // coordinates of 36 bytes each (3 vectors of 12), one glGetError check after the uploads,
       // an index buffer of 12 bytes (3 ints), and at the end one unbind for each of the three
       // arrays disabled.
       FillPoints(m.Normals(), 3);
       FillPoints(m.TexCoords(), 3);
     },
     {"glGenBuffers(1, [1])", "glBindBuffer(GL_ARRAY_BUFFER, 1)",
      "glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)", "glBindBuffer(GL_ARRAY_BUFFER, 0)",
      "glGenBuffers(1, [2])", "glBindBuffer(GL_ARRAY_BUFFER, 2)",
      "glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)", "glBindBuffer(GL_ARRAY_BUFFER, 0)",
      "glGenBuffers(1, [3])", "glBindBuffer(GL_ARRAY_BUFFER, 3)",
      "glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)", "glBindBuffer(GL_ARRAY_BUFFER, 0)",
      "glGetError() -> GL_NO_ERROR",
      // normals, colours, texture coordinates, vertices; no lock
      "glBindBuffer(GL_ARRAY_BUFFER, 2)", "glEnableClientState(GL_NORMAL_ARRAY)",
      "glNormalPointer(GL_FLOAT, 0, nullptr)", "glDisableClientState(GL_COLOR_ARRAY)",
      "glBindBuffer(GL_ARRAY_BUFFER, 3)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
      "glTexCoordPointer(2, GL_FLOAT, 12, nullptr)", "glBindBuffer(GL_ARRAY_BUFFER, 1)",
      "glEnableClientState(GL_VERTEX_ARRAY)", "glVertexPointer(3, GL_FLOAT, 0, nullptr)",
      // the group's indices
      "glGenBuffers(1, [4])", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 4)",
      "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12, <ptr>, GL_STATIC_DRAW)", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 4)",
      "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr)", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)",
      // release: disable, then unbind vertices, normals, texture coordinates
      "glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
      "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glBindBuffer(GL_ARRAY_BUFFER, 0)",
      "glBindBuffer(GL_ARRAY_BUFFER, 0)", "glBindBuffer(GL_ARRAY_BUFFER, 0)"}},
    {"ColoursSwitchColourMaterialOn",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo&) {
       NoBuffers(fake);
       fake.GL().EXT_compiled_vertex_array = false;
       // Colours turn GL_COLOR_MATERIAL on and set front and back materials to the OpenGL default
       // values before the colour array is declared.
       FillColors(m.Colors(), 3);
     },
     Concat({{"glEnable(GL_COLOR_MATERIAL)", "glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE)",
              "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 0, 0, 1])", "glMaterialfv(GL_FRONT, GL_AMBIENT, [0.2, 0.2, 0.2, 1])",
              "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0.8, 0.8, 0.8, 1])", "glMaterialfv(GL_FRONT, GL_SPECULAR, [0, 0, 0, 1])",
              "glMaterialfv(GL_BACK, GL_EMISSION, [0, 0, 0, 1])", "glMaterialfv(GL_BACK, GL_AMBIENT, [0.2, 0.2, 0.2, 1])",
              "glMaterialfv(GL_BACK, GL_DIFFUSE, [0.8, 0.8, 0.8, 1])", "glMaterialfv(GL_BACK, GL_SPECULAR, [0, 0, 0, 1])",
              "glDisableClientState(GL_NORMAL_ARRAY)", "glEnableClientState(GL_COLOR_ARRAY)",
              "glColorPointer(4, GL_FLOAT, 0, <ptr>)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
              "glEnableClientState(GL_VERTEX_ARRAY)", "glVertexPointer(3, GL_FLOAT, 0, <ptr>)"},
             kDrawThree,
             {"glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)"}})},
    {"LightmapAndExtraListsOnTheirUnits",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo&) {
       NoBuffers(fake);
       // Lightmap coordinates go to unit 1 and extra lists 0 and 2 to units 0 and 2, each declared
       // after selecting its unit and followed by a return to unit 0; the expected lines hold no
       // lock.
       FillPoints(m.LightmapTexCoords(), 3);
       FillExtra(m.ExtraTexCoords(0), 3);
       m.ExtraTexCoords(1);  // empty: not declared
       FillExtra(m.ExtraTexCoords(2), 3);
     },
     Concat({{"glDisableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE1)",
              "glTexCoordPointer(2, GL_FLOAT, 12, <ptr>)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
              "glClientActiveTexture(GL_TEXTURE0)", "glTexCoordPointer(4, GL_FLOAT, 16, <ptr>)",
              "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE2)",
              "glTexCoordPointer(4, GL_FLOAT, 16, <ptr>)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
              "glClientActiveTexture(GL_TEXTURE0)", "glEnableClientState(GL_VERTEX_ARRAY)",
              "glVertexPointer(3, GL_FLOAT, 0, <ptr>)"},  // lightmap coordinates: no lock
             kDrawThree,
             {"glDisableClientState(GL_VERTEX_ARRAY)", "glClientActiveTexture(GL_TEXTURE1)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE2)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)"}})},
    {"WithoutMultitextureNoUnitArrays",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo&) {
       NoBuffers(fake);
       // Without multitexture neither the lightmap nor the extra list is declared, and the
       // expected lines still hold no lock, as in the lightmap case.
       fake.GL().ARB_multitexture = false;
       FillPoints(m.LightmapTexCoords(), 3);
       FillExtra(m.ExtraTexCoords(0), 3);
     },
     Concat({{"glDisableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glEnableClientState(GL_VERTEX_ARRAY)",
              "glVertexPointer(3, GL_FLOAT, 0, <ptr>)"},
             kDrawThree,
             {"glDisableClientState(GL_VERTEX_ARRAY)"}})},
    {"MaterialsOffDeclaresVerticesOnly",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo& rci) {
       NoBuffers(fake);
       // With materials off, normals, texture coordinates and lightmap stay undeclared; only the
       // vertex array is enabled.
       rci.MaterialsOff = true;
       FillPoints(m.Normals(), 3);
       FillPoints(m.TexCoords(), 3);
       FillPoints(m.LightmapTexCoords(), 3);
     },
     Concat({{"glDisableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glEnableClientState(GL_VERTEX_ARRAY)",
              "glVertexPointer(3, GL_FLOAT, 0, <ptr>)"},
             kDrawThree,
             {"glDisableClientState(GL_VERTEX_ARRAY)"}})},
    {"ListsShorterThanTheVerticesAreNotDeclared",
     [](TMeshObject& m, TRecordingGLContext& fake, TRenderContextInfo&) {
       NoBuffers(fake);
       // Each list has 2 items for 3 vertices; none is declared, and the draw goes through with
       // the vertices alone.
       FillPoints(m.Normals(), 2);
       FillColors(m.Colors(), 2);
       FillPoints(m.TexCoords(), 2);
       FillPoints(m.LightmapTexCoords(), 2);
       FillExtra(m.ExtraTexCoords(0), 2);
     },
     Concat({{"glDisableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)",
              "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glEnableClientState(GL_VERTEX_ARRAY)",
              "glVertexPointer(3, GL_FLOAT, 0, <ptr>)"},
             kDrawThree,
             {"glDisableClientState(GL_VERTEX_ARRAY)"}})},
};

// Runs each declaration case on the recorded-draw fixture.
class DeclarationCycle : public RecordedDraw, public ::testing::WithParamInterface<TDeclarationCase> {};

TEST_P(DeclarationCycle, DeclaresOnceDrawsAndReleasesInOrder) {
  TMeshObject mesh;
  mesh.SetMode(MeshObjectMode::FaceGroups);
  FillPoints(mesh.Vertices(), 3);
  AddIndexGroup(mesh, {0, 1, 2});
  GetParam().setUp(mesh, fake, rci);
  // Only the draw is recorded: the calls made while building the mesh and in setUp are dropped.
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Lines(), GetParam().expected);
  // After the draw the mesh counts nothing as declared, so a new draw starts a new cycle.
  EXPECT_FALSE(mesh.ArraysDeclared());
  // The state cache ends on client texture unit 0, whatever units the declaration visited.
  EXPECT_EQ(fake.StateCache().ClientActiveTextureUnit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, DeclarationCycle, ::testing::ValuesIn(kDeclarationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedDraw, AnObjectWithoutVerticesOrColoursOnlySetsColourMaterial) {
  TMeshObject mesh;
  // An empty mesh declares no array; its only calls are the colour-material setup with the default
  // front and back materials.
  mesh.Draw(rci);
  const TLines expected = {"glEnable(GL_COLOR_MATERIAL)", "glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE)",
                           "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 0, 0, 1])",
                           "glMaterialfv(GL_FRONT, GL_AMBIENT, [0.2, 0.2, 0.2, 1])",
                           "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0.8, 0.8, 0.8, 1])",
                           "glMaterialfv(GL_FRONT, GL_SPECULAR, [0, 0, 0, 1])",
                           "glMaterialfv(GL_BACK, GL_EMISSION, [0, 0, 0, 1])",
                           "glMaterialfv(GL_BACK, GL_AMBIENT, [0.2, 0.2, 0.2, 1])",
                           "glMaterialfv(GL_BACK, GL_DIFFUSE, [0.8, 0.8, 0.8, 1])",
                           "glMaterialfv(GL_BACK, GL_SPECULAR, [0, 0, 0, 1])"};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(RecordedDraw, FaceGroupsWithoutIndicesDeclareNothing) {
  TMeshObject mesh;
  mesh.SetMode(MeshObjectMode::FaceGroups);
  FillPoints(mesh.Vertices(), 3);
  FillPoints(mesh.Normals(), 3);
  AddIndexGroup(mesh, {});
  // A group with no indices: nothing is declared or drawn, and even the colour-material setup is
  // skipped.
  mesh.Draw(rci);
  EXPECT_EQ(Lines(), TLines{});
}

TEST_F(RecordedDraw, ArraysAreDeclaredOncePerDrawForAllGroups) {
  NoBufferObjects();
  TMeshObject mesh;
  mesh.SetMode(MeshObjectMode::FaceGroups);
  FillPoints(mesh.Vertices(), 4);
  AddIndexGroup(mesh, {0, 1, 2});
  AddIndexGroup(mesh, {1, 2, 3});
  mesh.Draw(rci);
  // Two groups under one declaration: one vertex pointer and one lock shared by both draws, and
  // one unlock at the end.
  EXPECT_EQ(Count("glVertexPointer"), 1);
  EXPECT_EQ(Count("glLockArraysEXT"), 1);
  EXPECT_EQ(Count("glDrawElements"), 2);
  EXPECT_EQ(Count("glUnlockArraysEXT"), 1);
  fake.Clear();
  mesh.Draw(rci);  // a new cycle declares again
  EXPECT_EQ(Count("glVertexPointer"), 1);
}

TEST_F(RecordedDraw, ArraysAreLockedOnlyWithVertices) {
  NoBufferObjects();
  TMeshObject mesh;
  FillPoints(mesh.Normals(), 2);
  rci.StateCache = &fake.StateCache();
  // Declared directly rather than through a draw; false asks for no forced re-declaration, as the
  // Repointing cases show.
  mesh.DeclareArrays(rci, false);
  mesh.ReleaseArrays(rci);
  // Nothing is locked without vertices, although compiled vertex arrays are available.
  EXPECT_EQ(Count("glLockArraysEXT"), 0);
  EXPECT_EQ(Count("glUnlockArraysEXT"), 0);
  // The normal array is enabled from 2 normals even with no vertices, and the release disables it
  // after the vertex array.
  EXPECT_EQ(Lines({"glDisableClientState"}),
            (TLines{"glDisableClientState(GL_COLOR_ARRAY)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
                    "glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)"}));
}

TEST_F(RecordedDraw, WithoutVerticesOnlyTheDeclaredBuffersAreUnbound) {
  TMeshObject mesh;
  FillPoints(mesh.Normals(), 2);
  // Buffer objects are on here: only normals get a buffer, so the valid mask holds the normal bit
  // alone and no vertex buffer exists.
  mesh.DeclareArrays(rci, false);
  EXPECT_EQ(mesh.VertexBuffer(), nullptr);
  EXPECT_EQ(mesh.ValidBuffers(), uint32_t(NormalBufferBit));
  fake.Clear();
  mesh.ReleaseArrays(rci);
  // The release disables the one declared array and unbinds once; buffers never created are not
  // unbound.
  EXPECT_EQ(Lines(), (TLines{"glDisableClientState(GL_NORMAL_ARRAY)", "glBindBuffer(GL_ARRAY_BUFFER, 0)"}));
}

// Installed as glLockArraysEXT so the declaration throws at its last step, after every array is
// enabled.
void GLAPIENTRY FailingLock(GLint, GLsizei) { throw EOpenGLError("lock failed"); }

TEST_F(RecordedDraw, ADeclarationThatRaisesHalfwayDisablesWhatItEnabled) {
  NoBufferObjects();
  fake.Recorder().Target().glLockArraysEXT = &FailingLock;
  TMeshObject mesh;
  mesh.SetMode(MeshObjectMode::FaceGroups);
  FillPoints(mesh.Vertices(), 3);
  FillPoints(mesh.Normals(), 3);
  FillPoints(mesh.TexCoords(), 3);
  AddIndexGroup(mesh, {0, 1, 2});
  EXPECT_THROW(mesh.Draw(rci), EOpenGLError);
  // The three enabled arrays are disabled again and no unlock follows, since the lock never took
  // hold; nothing is drawn.
  EXPECT_EQ(Lines({"glEnableClientState", "glDisableClientState", "glUnlockArraysEXT"}),
            (TLines{"glEnableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)",
                    "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glEnableClientState(GL_VERTEX_ARRAY)",
                    "glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
                    "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"}));
  EXPECT_EQ(Count("glDrawElements"), 0);
  fake.Clear();
  // The failed declaration left nothing counted as declared, so a later release makes no call.
  mesh.ReleaseArrays(rci);
  EXPECT_EQ(Lines(), TLines{}) << "nothing left to release";
}

// Installed as glUnlockArraysEXT so the release that follows a failed draw throws as well.
void GLAPIENTRY FailingUnlock() { throw EOpenGLError("unlock failed"); }

TEST_F(RecordedDraw, TheErrorThatEndedTheDrawIsTheOneReported) {
  NoBufferObjects();
  fake.Recorder().Target().glUnlockArraysEXT = &FailingUnlock;
  TMeshObject mesh;
  mesh.SetMode(MeshObjectMode::FaceGroups);
  FillPoints(mesh.Vertices(), 3);
  AddIndexGroup(mesh, {0, 1, 2});
  new TFaceGroup(&mesh.FaceGroups());
  // The plain group throws EAbstractError during the draw; the unlock in the release then throws
  // EOpenGLError, yet the draw reports EAbstractError, the error that ended it.
  EXPECT_THROW(mesh.Draw(rci), EAbstractError);
  // The release that threw still cleared the declared state.
  EXPECT_FALSE(mesh.ArraysDeclared());
  // The unlock no longer throws, so an empty record below means no release was tried, not that one
  // failed.
  fake.Recorder().Target().glUnlockArraysEXT = [] {};
  fake.Clear();
  mesh.ReleaseArrays(rci);
  EXPECT_EQ(Lines(), TLines{}) << "nothing counts as declared any more";
}

TEST_F(RecordedDraw, AReleaseWithoutADeclarationDoesNothing) {
  TMeshObject mesh;
  FillPoints(mesh.Vertices(), 3);
  // A release with nothing declared makes no call, even with vertices present.
  mesh.ReleaseArrays(rci);
  EXPECT_EQ(Lines(), TLines{});
}

// ---------------------------------------------------------------- immediate mode

struct TImmediateCase {
  const char* name;
  MeshObjectMode mode;
  // Runs after the 6 vertices are filled and before the draw.
  std::function<void(TMeshObject&, TRecordingGLContext&)> setUp;
  TLines perVertex;  // the calls for one vertex, in order; empty: nothing drawn
};

void PrintTo(const TImmediateCase& c, std::ostream* os) { *os << c.name; }

// Each case lists the calls one vertex sends, in the order they go out. A list shorter than the 6
// vertices is not sent at all, even when only one item is missing; extra list 0 takes the place of
// the texture coordinates only when it has an item per vertex; without multitexture no extra list
// is sent.
const TImmediateCase kImmediateCases[] = {
    {"NormalsAndTexCoords", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       FillPoints(m.Normals(), 6);
       FillPoints(m.TexCoords(), 6);
     },
     {"glNormal3fv", "glTexCoord2fv", "glVertex3fv"}},
    {"FewerNormalsThanVerticesSendNone", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       FillPoints(m.Normals(), 5);
       FillPoints(m.TexCoords(), 6);
     },
     {"glTexCoord2fv", "glVertex3fv"}},
    {"ColoursAfterNormals", MeshObjectMode::TriangleStrip,
     [](TMeshObject& m, TRecordingGLContext&) {
       FillPoints(m.Normals(), 6);
       FillColors(m.Colors(), 6);
     },
     {"glNormal3fv", "glColor4fv", "glVertex3fv"}},
    {"ExtraList0ReplacesTexCoords", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       FillPoints(m.TexCoords(), 6);
       FillExtra(m.ExtraTexCoords(0), 6);
       // Extra lists 0 and 2 go out through glMultiTexCoord4fv, and the texture coordinates not at
       // all.
       FillExtra(m.ExtraTexCoords(2), 6);
     },
     {"glMultiTexCoord4fv", "glMultiTexCoord4fv", "glVertex3fv"}},
    {"TexCoordsBeforeFurtherExtraLists", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       FillPoints(m.TexCoords(), 6);
       // Extra list 0 exists but is empty, so the texture coordinates are sent, then extra list 1.
       m.ExtraTexCoords(0);
       FillExtra(m.ExtraTexCoords(1), 6);
     },
     {"glTexCoord2fv", "glMultiTexCoord4fv", "glVertex3fv"}},
    {"WithoutMultitextureNoExtraLists", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext& fake) {
       fake.GL().ARB_multitexture = false;
       FillPoints(m.TexCoords(), 6);
       FillExtra(m.ExtraTexCoords(0), 6);
       FillExtra(m.ExtraTexCoords(1), 6);
     },
     {"glTexCoord2fv", "glVertex3fv"}},
    {"ExtraListShorterThanTheVerticesIsNotSent", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       FillPoints(m.TexCoords(), 6);
       // 5 and 2 items for 6 vertices: neither extra list is sent, and the texture coordinates are
       // used since extra list 0 cannot replace them.
       FillExtra(m.ExtraTexCoords(0), 5);
       FillExtra(m.ExtraTexCoords(1), 2);
     },
     {"glTexCoord2fv", "glVertex3fv"}},
    {"ExtraListsBeyondTheTextureUnitsAreNotSent", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       // Lists 1 to 9 are filled and only seven multitexture calls go out per vertex: lists
       // falling on units past the available ones are dropped.
       for (int i = 1; i <= 9; ++i) FillExtra(m.ExtraTexCoords(i), 6);
     },
     {"glMultiTexCoord4fv", "glMultiTexCoord4fv", "glMultiTexCoord4fv", "glMultiTexCoord4fv", "glMultiTexCoord4fv",
      "glMultiTexCoord4fv", "glMultiTexCoord4fv", "glVertex3fv"}},
    {"NoVerticesNothingDrawn", MeshObjectMode::Triangles,
     [](TMeshObject& m, TRecordingGLContext&) {
       // Vertices cleared: no per-vertex call and no vertex pointer.
       m.Vertices().Clear();
       FillPoints(m.Normals(), 6);
     },
     {}},
    {"UnknownModeNothingDrawn", MeshObjectMode(3),
     [](TMeshObject& m, TRecordingGLContext&) { FillPoints(m.Normals(), 6); }, {}},
};

class ImmediateMode : public RecordedDraw, public ::testing::WithParamInterface<TImmediateCase> {};

TEST_P(ImmediateMode, SendsTheListsThatHaveAnItemPerVertex) {
  NoBufferObjects();
  TMeshObject mesh;
  mesh.SetMode(GetParam().mode);
  // Six vertices, so each case's per-vertex calls repeat six times between glBegin and glEnd.
  FillPoints(mesh.Vertices(), 6);
  GetParam().setUp(mesh, fake);
  mesh.Draw(rci);

  const TLines& perVertex = GetParam().perVertex;
  TLines expected;
  // An empty perVertex expects no glBegin, glEnd or per-vertex call at all.
  if (!perVertex.empty()) {
    expected.push_back("glBegin");
    for (int i = 0; i < mesh.Vertices().Count(); ++i) expected.insert(expected.end(), perVertex.begin(), perVertex.end());
    expected.push_back("glEnd");
  }
  TLines immediate;
  for (const std::string& name : CallNames(fake.Recorder()))
    if (name.rfind("glBegin", 0) == 0 || name == "glEnd" || name.find("fv") != std::string::npos) immediate.push_back(name);
  // glMaterialfv also contains fv but belongs to the colour-material setup, not to the vertices.
  std::erase(immediate, "glMaterialfv");
  EXPECT_EQ(immediate, expected);
  // Immediate mode still declares the vertex array once; a case that draws nothing declares none.
  EXPECT_EQ(Count("glVertexPointer"), perVertex.empty() ? 0 : 1) << "arrays declared with vertices only";
}

INSTANTIATE_TEST_SUITE_P(Lists, ImmediateMode, ::testing::ValuesIn(kImmediateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedDraw, ImmediateModeSendsEachItemOfItsVertex) {
  NoBufferObjects();
  TMeshObject mesh;
  mesh.SetMode(MeshObjectMode::TriangleStrip);
  FillPoints(mesh.Vertices(), 3);
  FillPoints(mesh.Normals(), 3);
  FillColors(mesh.Colors(), 3);
  FillExtra(mesh.ExtraTexCoords(0), 3);
  FillExtra(mesh.ExtraTexCoords(1), 3);
  mesh.Draw(rci);
  // As the expected lines show, item i of FillColors is (0.1 i, 1 - 0.1 i, 0.5, 1) and of
  // FillExtra (i, -i, 0, 1), so i = 0 prints -0; each vertex sends normal, colour, extra lists 0
  // and 1 on units 0 and 1, then the vertex.
  const TLines expected = {
      "glBegin(GL_TRIANGLE_STRIP)",
      "glNormal3fv([0, 0, 0])", "glColor4fv([0, 1, 0.5, 1])", "glMultiTexCoord4fv(GL_TEXTURE0, [0, -0, 0, 1])",
      "glMultiTexCoord4fv(GL_TEXTURE1, [0, -0, 0, 1])", "glVertex3fv([0, 0, 0])",
      "glNormal3fv([1, 10, 100])", "glColor4fv([0.1, 0.9, 0.5, 1])", "glMultiTexCoord4fv(GL_TEXTURE0, [1, -1, 0, 1])",
      "glMultiTexCoord4fv(GL_TEXTURE1, [1, -1, 0, 1])", "glVertex3fv([1, 10, 100])",
      "glNormal3fv([2, 20, 200])", "glColor4fv([0.2, 0.8, 0.5, 1])", "glMultiTexCoord4fv(GL_TEXTURE0, [2, -2, 0, 1])",
      "glMultiTexCoord4fv(GL_TEXTURE1, [2, -2, 0, 1])", "glVertex3fv([2, 20, 200])",
      "glEnd()"};
  EXPECT_EQ(Lines({"glBegin", "glNormal3fv", "glColor4fv", "glMultiTexCoord4fv", "glVertex3fv", "glEnd"}), expected);
}

TEST_F(RecordedDraw, TexCoordsGoToEveryUnitTheCoordinatorRoutesThemTo) {
  NoBufferObjects();
  TMeshObject mesh;
  FillPoints(mesh.Vertices(), 3);
  FillPoints(mesh.TexCoords(), 3);
  // Mask 0b101 routes texture coordinates to units 0 and 2: every vertex sends glMultiTexCoord2fv
  // twice, 6 calls for 3 vertices, and the mesh records the mask it declared for.
  fake.Context().MultitextureCoordinator().MapTexCoordToUnits(0b101);
  mesh.Draw(rci);
  // The first call goes to unit 0 with the first coordinate, (0, 0).
  EXPECT_EQ(Lines({"glMultiTexCoord2fv"}).front(), "glMultiTexCoord2fv(GL_TEXTURE0, [0, 0])");
  EXPECT_EQ(Count("glMultiTexCoord2fv"), 6);
  EXPECT_EQ(mesh.TexCoordUnitMask(), 0b101);
  // The array is declared and released on both units.
  EXPECT_EQ(Lines({"glClientActiveTexture", "glEnableClientState", "glDisableClientState"}),
            (TLines{"glDisableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)",
                    "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE2)",
                    "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)",
                    "glClientActiveTexture(GL_TEXTURE2)", "glClientActiveTexture(GL_TEXTURE0)",  // the pointer
                    "glEnableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_VERTEX_ARRAY)",
                    "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE2)",
                    "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)"}));
}

// ---------------------------------------------------------------- re-pointing

class Repointing : public RecordedDraw {
protected:
  Repointing() {
    FillPoints(mesh.Vertices(), 3);
    FillPoints(mesh.TexCoords(), 3);
  }
  // The context's coordinator, which decides the units texture coordinates go to.
  TGLMultitextureCoordinator& Coordinator() { return fake.Context().MultitextureCoordinator(); }
  TMeshObject mesh;
};

TEST_F(Repointing, ASecondDeclarationChangesNothingWhileTheUnitsStay) {
  NoBufferObjects();
  mesh.DeclareArrays(rci, false);
  fake.Clear();
  mesh.DeclareArrays(rci, false);
  // Same data and same units: the second declaration makes no call.
  EXPECT_EQ(Lines(), TLines{});
  mesh.ReleaseArrays(rci);
}

TEST_F(Repointing, ANewUnitMaskRepointsTheTexCoordsAndTheReleaseCoversEveryUnit) {
  NoBufferObjects();
  mesh.DeclareArrays(rci, false);
  // The first declaration records unit 0 alone, mask 1.
  EXPECT_EQ(mesh.TexCoordUnitMask(), 1);
  Coordinator().MapTexCoordToUnits(0b10);
  fake.Clear();
  mesh.DeclareArrays(rci, false);
  // Moving to unit 1 enables the array there and sets its pointer, each step on unit 1 followed by
  // a return to unit 0; unit 0's array stays enabled.
  EXPECT_EQ(Lines(), (TLines{"glClientActiveTexture(GL_TEXTURE1)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
                             "glClientActiveTexture(GL_TEXTURE0)", "glClientActiveTexture(GL_TEXTURE1)",
                             "glTexCoordPointer(2, GL_FLOAT, 12, <ptr>)", "glClientActiveTexture(GL_TEXTURE0)"}));
  EXPECT_EQ(mesh.TexCoordUnitMask(), 0b10);
  fake.Clear();
  mesh.ReleaseArrays(rci);
  // The release disables the array on unit 0 and on unit 1, every unit it was enabled on in this
  // cycle.
  EXPECT_EQ(Lines({"glClientActiveTexture", "glDisableClientState"}),
            (TLines{"glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
                    "glClientActiveTexture(GL_TEXTURE1)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
                    "glClientActiveTexture(GL_TEXTURE0)"}));
}

TEST_F(Repointing, WithBufferObjectsTheTexCoordBufferIsBoundForTheOffset) {
  mesh.DeclareArrays(rci, false);
  Coordinator().MapTexCoordToUnits(0b10);
  fake.Clear();
  mesh.DeclareArrays(rci, false);
  const std::string bind = "glBindBuffer(GL_ARRAY_BUFFER, " + std::to_string(mesh.TexCoordBuffer()->Handle()) + ")";
  // With buffer objects the texture-coordinate buffer is bound again before the pointer call,
  // whose offset is 0.
  EXPECT_EQ(Lines({"glBindBuffer", "glTexCoordPointer"}), (TLines{bind, "glTexCoordPointer(2, GL_FLOAT, 12, nullptr)"}));
  mesh.ReleaseArrays(rci);
}

TEST_F(Repointing, SkippedForRenderPurposeOneAndWithMaterialsOff) {
  NoBufferObjects();
  rci.RenderPurpose = 1;
  mesh.DeclareArrays(rci, false);
  EXPECT_EQ(mesh.TexCoordUnitMask(), 0) << "no bookkeeping for purpose 1";
  Coordinator().MapTexCoordToUnits(0b10);
  fake.Clear();
  mesh.DeclareArrays(rci, false);
  rci.RenderPurpose = 0;
  rci.MaterialsOff = true;
  mesh.DeclareArrays(rci, false);
  // Neither with purpose 1 nor with materials off does a changed mask lead to a repoint: no call
  // at all.
  EXPECT_EQ(Lines(), TLines{});
  rci.MaterialsOff = false;
  mesh.ReleaseArrays(rci);
}

TEST_F(Repointing, ForcedDeclarationDeclaresEverythingAgainButLocksOnce) {
  NoBufferObjects();
  mesh.DeclareArrays(rci, false);
  fake.Clear();
  // true forces the declaration: the pointers are set again.
  mesh.DeclareArrays(rci, true);
  EXPECT_EQ(Count("glVertexPointer"), 1);
  EXPECT_EQ(Count("glTexCoordPointer"), 1);
  EXPECT_EQ(Count("glLockArraysEXT"), 0) << "still locked";
  mesh.ReleaseArrays(rci);
  // One lock and one unlock: forcing does not nest locks.
  EXPECT_EQ(Count("glUnlockArraysEXT"), 1);
}

// ---------------------------------------------------------------- buffer objects

class BufferObjects : public RecordedDraw {
protected:
  // Fills every per-vertex list for 3 vertices, so the first draw creates and uploads a buffer for
  // each, plus one for the group's indices.
  BufferObjects() {
    mesh.SetMode(MeshObjectMode::FaceGroups);
    FillPoints(mesh.Vertices(), 3);
    FillPoints(mesh.Normals(), 3);
    FillColors(mesh.Colors(), 3);
    FillPoints(mesh.TexCoords(), 3);
    FillPoints(mesh.LightmapTexCoords(), 3);
    FillExtra(mesh.ExtraTexCoords(0), 3);
    FillExtra(mesh.ExtraTexCoords(1), 3);
    AddIndexGroup(mesh, {0, 1, 2});
  }
  TLines Uploads() { return Lines({"glBufferData"}); }
  TMeshObject mesh;
};

// Without a display list: what a mesh drawn with DrawWithoutLists does in
// every frame.
TEST_F(BufferObjects, DrawnWithoutListsTheyUploadOnceThenOnlyTheLightmap) {
  mesh.Draw(rci);
  // Uploads in declaration order: vertices, normals, colours, texture coordinates, lightmap, extra
  // lists 0 and 1, then the indices; 36 bytes is 3 affine vectors of 12, 48 is 3 four-float items
  // of 16, 12 is 3 ints.
  const TLines first = {"glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ARRAY_BUFFER, 48, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ARRAY_BUFFER, 48, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ARRAY_BUFFER, 48, <ptr>, GL_DYNAMIC_DRAW)",
                        "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12, <ptr>, GL_STATIC_DRAW)"};
  EXPECT_EQ(Uploads(), first);
  // 63 is the valid mask after a full upload; InvalidateRenderData takes it back to 0.
  EXPECT_EQ(mesh.ValidBuffers(), 63u);
  EXPECT_TRUE(mesh.UseBufferObjects());

  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Uploads(), TLines{"glBufferData(GL_ARRAY_BUFFER, 36, <ptr>, GL_DYNAMIC_DRAW)"}) << "the lightmap";
  // No new buffers on the second draw; the draw reads its indices from the bound element buffer,
  // so its offset is nullptr.
  EXPECT_EQ(Count("glGenBuffers"), 0);
  EXPECT_EQ(Count("glDrawElements"), 1);
  EXPECT_EQ(Lines({"glDrawElements"}).front(), "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr)");
}

TEST_F(BufferObjects, InvalidatedRenderDataIsUploadedAgainButNotTheIndices) {
  mesh.Draw(rci);
  mesh.InvalidateRenderData();
  EXPECT_EQ(mesh.ValidBuffers(), 0u);
  // Invalidation marks every handle for upload, down to extra list 1's.
  EXPECT_TRUE(mesh.VertexBuffer()->DataNeedsUpload());
  EXPECT_TRUE(mesh.ExtraTexCoordBuffer(1)->DataNeedsUpload());
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Count("glBufferData"), 7) << "every list once, the indices not";
  EXPECT_EQ(mesh.ValidBuffers(), 63u);
}

TEST_F(BufferObjects, ChangedIndicesAreUploadedAgain) {
  auto& group = static_cast<TFGVertexIndexList&>(*mesh.FaceGroups().Get(0));
  mesh.Draw(rci);
  // A fourth index makes the index data 16 bytes, which must be uploaded again.
  group.AddIndex(0);
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Lines({"glBufferData"}).back(), "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 16, <ptr>, GL_STATIC_DRAW)");
  // Reversing keeps the count but changes the order, which counts as a change and is uploaded too.
  group.Reverse();
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Lines({"glBufferData"}).back(), "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 16, <ptr>, GL_STATIC_DRAW)");
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Count("glBufferData"), 1) << "the lightmap only";
}

TEST_F(BufferObjects, ExtraList0HasABufferOfItsOwn) {
  mesh.Draw(rci);
  // Index -1, and index 2 where no extra list exists, give no buffer.
  EXPECT_EQ(mesh.ExtraTexCoordBuffer(-1), nullptr);
  ASSERT_NE(mesh.ExtraTexCoordBuffer(0), nullptr);
  EXPECT_NE(mesh.ExtraTexCoordBuffer(0)->Handle(), mesh.TexCoordBuffer()->Handle());
  EXPECT_EQ(mesh.ExtraTexCoordBuffer(2), nullptr);
  const std::string extra0 = "glBindBuffer(GL_ARRAY_BUFFER, " + std::to_string(mesh.ExtraTexCoordBuffer(0)->Handle()) + ")";
  const TLines lines = Lines({"glBindBuffer", "glTexCoordPointer"});
  // The first 4-float texture pointer call comes right after binding extra list 0's buffer, not
  // the texture-coordinate buffer.
  const auto at = std::find(lines.begin(), lines.end(), "glTexCoordPointer(4, GL_FLOAT, 16, nullptr)");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at - 1), extra0);
}

TEST_F(BufferObjects, SetValidBuffersMarksEveryHandleOnlyOnAChange) {
  TMeshObject fresh;
  // On a fresh mesh no buffer exists, so setting the mask creates none.
  fresh.SetValidBuffers(0);
  EXPECT_EQ(fresh.VertexBuffer(), nullptr);

  mesh.ExtraTexCoords(3);  // empty: no buffer
  mesh.Draw(rci);
  EXPECT_EQ(mesh.ExtraTexCoordBuffer(3), nullptr);
  mesh.SetValidBuffers(63);  // unchanged: nothing marked
  EXPECT_FALSE(mesh.NormalBuffer()->DataNeedsUpload());
  // A change of the mask, here from 63 to 1, marks all seven existing handles for upload.
  mesh.SetValidBuffers(1);
  for (const TGLVBOArrayBufferHandle* buffer :
       {mesh.VertexBuffer(), mesh.NormalBuffer(), mesh.ColorBuffer(), mesh.TexCoordBuffer(), mesh.LightmapBuffer(),
        mesh.ExtraTexCoordBuffer(0), mesh.ExtraTexCoordBuffer(1)})
    EXPECT_TRUE(buffer->DataNeedsUpload());
}

TEST_F(BufferObjects, ADeclarationInsideAListCompileSwitchesThemOffForGood) {
  TGLListHandle list;
  // Declaring while a display list compiles switches buffer objects off; the draw inside the list
  // uses client memory and nothing is uploaded.
  list.Build(fake.StateCache(), [&] { mesh.Draw(rci); });
  EXPECT_FALSE(mesh.UseBufferObjects());
  EXPECT_EQ(Count("glBufferData"), 0);
  EXPECT_EQ(Lines({"glDrawElements"}).front(), "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, <ptr>)");
  fake.Clear();
  mesh.Draw(rci);  // outside the list: still client memory
  EXPECT_EQ(Count("glBufferData"), 0);
  EXPECT_EQ(Lines({"glVertexPointer"}).front(), "glVertexPointer(3, GL_FLOAT, 0, <ptr>)");
}

TEST_F(BufferObjects, WithoutTheExtensionClientMemoryIsUsedForGood) {
  NoBufferObjects();
  mesh.Draw(rci);
  fake.GL().ARB_vertex_buffer_object = true;
  // Once a draw has run with the extension off, turning it on later does not bring buffer objects
  // back.
  mesh.Draw(rci);
  EXPECT_FALSE(mesh.UseBufferObjects());
  EXPECT_EQ(Count("glGenBuffers"), 0);
}

TEST_F(BufferObjects, UploadErrorsAreLoggedNotRaised) {
  TLogCapture log;
  // The queued error is what the glGetError after the uploads returns.
  fake.QueueError(GL_OUT_OF_MEMORY);
  EXPECT_NO_THROW(mesh.Draw(rci));
  EXPECT_EQ(Lines({"glGetError"}).front(), "glGetError() -> GL_OUT_OF_MEMORY");
  // The error goes to the log as one message and the draw carries on.
  EXPECT_EQ(log.Messages(), TLines{"OpenGL error: GL_OUT_OF_MEMORY"});
}

// ---------------------------------------------------------------- materials

class MaterialDraw : public RecordedDraw {
protected:
  // Nine vertices keep groups of up to 8 indices in range; m1 has a red front diffuse and m2 a
  // green one, so the diffuse calls tell which material was applied.
  MaterialDraw() {
    NoBufferObjects();
    rci.CurrentMaterialLibrary = &library;
    mesh.SetMode(MeshObjectMode::FaceGroups);
    FillPoints(mesh.Vertices(), 9);
    Colour(library.Materials().Add("m1"), 1, 0, 0);
    Colour(library.Materials().Add("m2"), 0, 1, 0);
  }
  static void Colour(TGLLibMaterial& material, float r, float g, float b) {
    material.Material().FrontProperties().Diffuse = {r, g, b, 1};
  }
  // A group of n indices (n tells the groups apart) with a material name.
  void AddGroup(int n, std::string material) {
    auto& group = AddIndexGroup(mesh, {});
    for (int i = 0; i < n; ++i) group.AddIndex(i);
    group.SetMaterialName(std::move(material));
  }
  // The front diffuse colours applied and the groups drawn, in order.
  TLines Sequence() {
    TLines sequence;
    const std::string diffuse = "glMaterialfv(GL_FRONT, GL_DIFFUSE, ";
    const std::string draw = "glDrawElements(GL_TRIANGLES, ";
    for (const std::string& line : Lines({"glMaterialfv", "glDrawElements"})) {
      // Keeps the diffuse colour without the closing parenthesis, e.g. [1, 0, 0, 1].
      if (line.rfind(diffuse, 0) == 0) sequence.push_back(line.substr(diffuse.size(), line.size() - diffuse.size() - 1));
      // Keeps the index count, the text up to the next comma, e.g. draw 5 for 5 indices.
      if (line.rfind(draw, 0) == 0) sequence.push_back("draw " + line.substr(draw.size(), line.find(',', draw.size()) - draw.size()));
    }
    return sequence;
  }
  TGLMaterialLibrary library;
  TMeshObject mesh;
};

TEST_F(MaterialDraw, GroupedByMaterialEachMaterialIsAppliedOnce) {
  AddGroup(3, "m1");
  AddGroup(4, "m2");
  AddGroup(5, "m1");
  AddGroup(6, "");
  AddGroup(7, "missing");
  // Grouping by material draws all groups of a material after a single application.
  mesh.SetDrawOptions(GroupFacesByMaterial);
  mesh.PrepareMaterialCache(&library);
  mesh.Draw(rci);
  // m1 is applied once for groups 3 and 5, m2 once for group 4; the groups with an empty or
  // unknown name follow with no diffuse call of their own.
  EXPECT_EQ(Sequence(), (TLines{"[1, 0, 0, 1]", "draw 3", "draw 5", "[0, 1, 0, 1]", "draw 4", "draw 6", "draw 7"}));
}

TEST_F(MaterialDraw, RunsOfEqualMaterialsEachApplyTheirMaterial) {
  AddGroup(3, "m1");
  AddGroup(4, "m2");
  AddGroup(5, "m2");
  AddGroup(6, "m1");
  AddGroup(7, "");
  AddGroup(8, "m1");
  mesh.PrepareMaterialCache(&library);
  mesh.Draw(rci);
  // Without grouping a material is applied at the start of each run: m1 twice, around m2's run of
  // 4 and 5. Group 7 has no material and applies none, and no diffuse call comes between draw 7
  // and draw 8.
  EXPECT_EQ(Sequence(), (TLines{"[1, 0, 0, 1]", "draw 3", "[0, 1, 0, 1]", "draw 4", "draw 5", "[1, 0, 0, 1]",
                                "draw 6", "draw 7", "draw 8"}));
}

TEST_F(MaterialDraw, AMaterialAskingForAnotherPassDrawsItsGroupsTwice) {
  TPassShader shader(1);
  // m1 gets a TPassShader built with 1, which by the sequences below makes every m1 group draw
  // twice.
  library.Materials().Item(0).Material().SetShader(&shader);
  AddGroup(3, "m1");
  AddGroup(4, "m2");
  AddGroup(5, "m1");
  mesh.PrepareMaterialCache(&library);
  mesh.SetDrawOptions(GroupFacesByMaterial);
  mesh.Draw(rci);
  // Grouped: each pass draws all of m1's groups, so 3, 5, then 3, 5 again.
  EXPECT_EQ(Sequence(), (TLines{"[1, 0, 0, 1]", "draw 3", "draw 5", "draw 3", "draw 5", "[0, 1, 0, 1]", "draw 4"}));
  fake.Clear();
  mesh.SetDrawOptions(0);
  mesh.Draw(rci);
  EXPECT_EQ(Sequence(),
            (TLines{"[1, 0, 0, 1]", "draw 3", "draw 3", "[0, 1, 0, 1]", "draw 4", "[1, 0, 0, 1]", "draw 5", "draw 5"}));
  // Three applications: one for the grouped draw and one for each of the two ungrouped m1 runs.
  EXPECT_EQ(shader.Applications(), 3);
}

TEST_F(MaterialDraw, EveryGroupedDrawTakesANewTag) {
  AddGroup(3, "m1");
  TMeshObject other;
  other.SetMode(MeshObjectMode::FaceGroups);
  other.SetDrawOptions(GroupFacesByMaterial);
  FillPoints(other.Vertices(), 3);
  AddIndexGroup(other, {0, 1, 2});
  mesh.SetDrawOptions(GroupFacesByMaterial);
  mesh.Draw(rci);
  const int32_t first = mesh.FaceGroups().Get(0)->DrawTag();
  mesh.Draw(rci);
  // Tags come from one counter shared by all mesh objects: the second draw of mesh takes first + 1
  // and the draw of other first + 2.
  EXPECT_EQ(mesh.FaceGroups().Get(0)->DrawTag(), first + 1);
  other.Draw(rci);
  EXPECT_EQ(other.FaceGroups().Get(0)->DrawTag(), first + 2);
  mesh.SetDrawOptions(0);
  mesh.Draw(rci);  // runs take no tag
  // An ungrouped draw leaves the tag where it was.
  EXPECT_EQ(mesh.FaceGroups().Get(0)->DrawTag(), first + 1);
}

TEST_F(MaterialDraw, FaceCullingIsBroughtBackToTheRendersSetting) {
  AddGroup(3, "m1");
  for (const bool cullingOn : {true, false}) {
    rci.FaceCullingOn = cullingOn;
    fake.StateCache().SetCapEnabled(GL_CULL_FACE, !cullingOn);  // as a material may leave it
    fake.Clear();
    mesh.Draw(rci);
    // The last enable or disable of the draw sets face culling to the render's setting, and the
    // state cache agrees with it.
    EXPECT_EQ(Lines({"glEnable", "glDisable"}).back(), cullingOn ? "glEnable(GL_CULL_FACE)" : "glDisable(GL_CULL_FACE)");
    EXPECT_EQ(fake.StateCache().CapEnabled(GL_CULL_FACE), cullingOn);
  }
}

TEST_F(MaterialDraw, WithoutALibraryNoMaterialAndNoCullingCalls) {
  AddGroup(3, "m1");
  AddGroup(4, "m2");
  mesh.PrepareMaterialCache(&library);
  rci.CurrentMaterialLibrary = nullptr;
  rci.FaceCullingOn = true;
  mesh.Draw(rci);
  // With no material library in the render info no material is applied, although the cache was
  // prepared.
  EXPECT_EQ(Sequence(), (TLines{"draw 3", "draw 4"}));
  // No glEnable at all, so face culling is not touched either.
  EXPECT_EQ(Count("glEnable"), 0);
}

TEST_F(MaterialDraw, PrepareMaterialsUploadsTheResolvedTexturesInFaceGroupModeOnly) {
  TGLTexture& texture = library.Materials().Item(0).Material().Texture();
  texture.SetImage({1, 1, {255, 255, 255, 255}});
  AddGroup(3, "m1");
  mesh.PrepareMaterialCache(&library);
  mesh.SetMode(MeshObjectMode::Triangles);
  mesh.PrepareMaterials(rci);
  // In triangle mode no texture is uploaded.
  EXPECT_EQ(Count("glTexImage2D"), 0);
  mesh.SetMode(MeshObjectMode::FaceGroups);
  rci.CurrentMaterialLibrary = nullptr;
  mesh.PrepareMaterials(rci);
  // Face-group mode but no library in the render info: still nothing uploaded.
  EXPECT_EQ(Count("glTexImage2D"), 0);
  rci.CurrentMaterialLibrary = &library;
  mesh.PrepareMaterials(rci);
  // With both, the one resolved texture is uploaded and gets a handle.
  EXPECT_EQ(Count("glTexImage2D"), 1);
  EXPECT_NE(texture.TextureHandle(), 0u);
}

// A texture cannot be uploaded inside a compile: the mesh prepares its
// materials before it compiles its display list.
TEST_F(MaterialDraw, TexturesPreparedBeforeTheCompileDrawInsideTheList) {
  TGLTexture& texture = library.Materials().Item(0).Material().Texture();
  texture.SetImage({1, 1, {255, 255, 255, 255}});
  texture.SetEnabled(true);
  AddGroup(3, "m1");
  mesh.PrepareMaterialCache(&library);

  TGLListHandle unprepared;
  EXPECT_THROW(unprepared.Build(fake.StateCache(), [&] { mesh.Draw(rci); }), EOpenGLError);
  EXPECT_TRUE(unprepared.NeedsBuild()) << "a failed compile is not taken as built";
  // The state cache no longer counts a compile as running after the throw.
  EXPECT_FALSE(fake.StateCache().CompilingDisplayList());

  TMeshObjectList list;
  list.Add(&mesh);
  TGLListHandle prepared;
  // PrepareVisible uploads the texture before the compile, so the draw inside the list finds it
  // ready.
  list.PrepareVisible(rci);
  EXPECT_NO_THROW(prepared.Build(fake.StateCache(), [&] { list.DrawVisible(rci); }));
  EXPECT_FALSE(prepared.NeedsBuild());
  list.Remove(&mesh);
}

// ---------------------------------------------------------------- errors

TEST_F(MaterialDraw, AGroupThatRaisesLeavesNoArrayDeclaredOrLocked) {
  AddGroup(3, "");
  new TFaceGroup(&mesh.FaceGroups());  // a plain group cannot draw
  FillPoints(mesh.Normals(), 9);
  FillPoints(mesh.TexCoords(), 9);
  EXPECT_THROW(mesh.Draw(rci), EAbstractError);
  // The failed draw still released its arrays.
  EXPECT_FALSE(mesh.ArraysDeclared());
  // The colour array is disabled during the declaration; the unlock and the three disables come
  // from the release after the throw.
  EXPECT_EQ(Lines({"glUnlockArraysEXT", "glDisableClientState"}),
            (TLines{"glDisableClientState(GL_COLOR_ARRAY)", "glUnlockArraysEXT()", "glDisableClientState(GL_VERTEX_ARRAY)",
                    "glDisableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"}));
  // The next draw starts a cycle of its own: one lock, one unlock.
  delete mesh.FaceGroups().Get(1);
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Count("glLockArraysEXT"), 1);
  EXPECT_EQ(Count("glUnlockArraysEXT"), 1);
}

TEST_F(MaterialDraw, AMaterialThatRaisesLeavesNoArrayDeclared) {
  TPassShader failing(0, true);
  // TPassShader built with (0, true) on m2 makes the draw throw an Exception, as the expectation
  // below demands, in both draw orders.
  library.Materials().Item(1).Material().SetShader(&failing);
  AddGroup(3, "m1");
  AddGroup(4, "m2");
  mesh.PrepareMaterialCache(&library);
  for (const uint32_t options : {0u, uint32_t(GroupFacesByMaterial)}) {
    mesh.SetDrawOptions(options);
    fake.Clear();
    EXPECT_THROW(mesh.Draw(rci), Exception);
    EXPECT_FALSE(mesh.ArraysDeclared());
    // Each lock has its unlock.
    EXPECT_EQ(Count("glLockArraysEXT"), Count("glUnlockArraysEXT"));
    // With vertices only, the declaration disables the normal, colour and texture-coordinate
    // arrays without enabling them, and the release disables the one enabled vertex array: 1
    // enable against 4 disables.
    EXPECT_EQ(Count("glEnableClientState"), Count("glDisableClientState") - 3);
  }
}

// ---------------------------------------------------------------- material caches and sorting

TEST_F(MaterialDraw, MaterialNamesResolveInTheLibrary) {
  AddGroup(3, "m2");
  AddGroup(3, "");
  AddGroup(3, "M2");
  TMeshObjectList list;
  list.Add(&mesh);
  mesh.SetVisible(false);  // served all the same
  list.PrepareMaterialCache(&library);
  const TFaceGroups& groups = mesh.FaceGroups();
  EXPECT_EQ(groups.Get(0)->ResolvedMaterial(), &library.Materials().Item(1));
  EXPECT_EQ(groups.Get(1)->ResolvedMaterial(), nullptr);
  EXPECT_EQ(groups.Get(2)->ResolvedMaterial(), nullptr) << "names compare with letter case";
  // Preparing with no library clears what was resolved.
  list.PrepareMaterialCache(nullptr);
  EXPECT_EQ(groups.Get(0)->ResolvedMaterial(), nullptr);
  list.PrepareMaterialCache(&library);
  // Dropping the cache clears it as well.
  list.DropMaterialCache();
  EXPECT_EQ(groups.Get(0)->ResolvedMaterial(), nullptr);
  list.Remove(&mesh);
}

TEST_F(MaterialDraw, SortingPutsBlendedMaterialsLast) {
  library.Materials().Item(0).Material().SetBlendingMode(TBlendingMode::Transparency);
  AddGroup(3, "m1");  // blended
  AddGroup(4, "z");   // not in the library: not blended
  AddGroup(5, "m2");
  // The library passed here decides blending, giving m2, z, m1.
  mesh.FaceGroups().SortByMaterial(&library);
  TLines names;
  for (int32_t i = 0; i < mesh.FaceGroups().Count(); ++i) names.push_back(mesh.FaceGroups().Get(i)->MaterialName());
  EXPECT_EQ(names, (TLines{"m2", "z", "m1"}));
  // GroupNotBlended is false for the blended m1 at the end.
  EXPECT_FALSE(TFaceGroups::GroupNotBlended(*mesh.FaceGroups().Get(2)));
  EXPECT_NE(mesh.FaceGroups().Get(2)->ResolvedMaterial(), nullptr) << "the materials stay resolved";
}

// ---------------------------------------------------------------- mesh object list

TEST_F(RecordedDraw, TheListPreparesAndDrawsItsVisibleItemsInOrder) {
  NoBufferObjects();
  TGLMaterialLibrary library;
  library.Materials().Add("t").Material().Texture().SetImage({1, 1, {1, 2, 3, 4}});
  TMeshObjectList list;
  for (int n : {3, 4, 5}) {
    auto* item = new TMeshObject(&list);
    item->SetMode(MeshObjectMode::FaceGroups);
    FillPoints(item->Vertices(), n);
    AddIndexGroup(*item, {}).SetMaterialName("t");
    // Each item's group indexes all its n vertices, so the draw counts 3, 4 and 5 tell the items
    // apart.
    for (int i = 0; i < n; ++i) static_cast<TFGVertexIndexList*>(item->FaceGroups().Get(0))->AddIndex(i);
  }
  list.Get(1)->SetVisible(false);
  list.PrepareMaterialCache(&library);
  rci.CurrentMaterialLibrary = &library;
  list.Get(2)->FaceGroups().Get(0)->SetMaterialName("");
  // Item 2 loses its material name and is prepared again, so it resolves nothing.
  list.Get(2)->PrepareMaterialCache(&library);

  list.PrepareVisible(rci);
  // Exactly one upload of the texture t.
  EXPECT_EQ(Count("glTexImage2D"), 1);
  list.DrawVisible(rci);
  // The hidden item with 4 indices is skipped, and the others are drawn in list order.
  EXPECT_EQ(Lines({"glDrawElements"}), (TLines{"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, <ptr>)",
                                               "glDrawElements(GL_TRIANGLES, 5, GL_UNSIGNED_INT, <ptr>)"}));
}

TEST_F(RecordedDraw, TheListInvalidatesTheRenderDataOfEveryItem) {
  TMeshObjectList list;
  for (int i = 0; i < 2; ++i) {
    auto* item = new TMeshObject(&list);
    FillPoints(item->Vertices(), 3);
    item->Draw(rci);
    // A vertex-only draw with buffer objects leaves the valid mask at 1.
    EXPECT_EQ(item->ValidBuffers(), 1u);
  }
  list.Get(1)->SetVisible(false);
  // Invalidation reaches hidden items as well.
  list.InvalidateRenderData();
  EXPECT_EQ(list.Get(0)->ValidBuffers(), 0u);
  EXPECT_EQ(list.Get(1)->ValidBuffers(), 0u);
  EXPECT_TRUE(list.Get(1)->VertexBuffer()->DataNeedsUpload());
}

TEST_F(RecordedDraw, AnEmptyListPreparesAndDrawsNothing) {
  TMeshObjectList list;
  list.PrepareVisible(rci);
  list.DrawVisible(rci);
  EXPECT_EQ(Lines(), TLines{});
}

}  // namespace
