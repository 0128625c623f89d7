// The OpenGL calls of face groups drawing inside their mesh object's draw,
// recorded on a context without OpenGL behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mesh/MeshObject.h"
#include "platform/GLHandles.h"
#include "platform/GLStateCache.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/DrawFixtures.h"

using namespace vx;
using namespace vxtest;

namespace {

using TLines = std::vector<std::string>;

// Prints the first n components with %g, so 0.5 stays "0.5" and 1.0 becomes "1", in the bracketed
// form the expected call lines use, for example "[0.5, 0.25]".
std::string Floats(const TAffineVector& v, int n) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) {
    if (i) text += ", ";
    char value[32];
    std::snprintf(value, sizeof value, "%g", v[i]);
    text += value;
  }
  return text + "]";
}

// The fixture fills both vertices and normals with FillPoints, so Normal(i) and Vertex(i) print
// the same coordinates P(i) under different call names.
std::string Normal(int i) { return "glNormal3fv(" + Floats(P(i), 3) + ")"; }
std::string Vertex(int i) { return "glVertex3fv(" + Floats(P(i), 3) + ")"; }
std::string TexCoord(const TAffineVector& v) { return "glTexCoord2fv(" + Floats(v, 2) + ")"; }

class FaceGroupDraw : public RecordedDraw {
protected:
  // Buffer objects are switched off for every test of this fixture; six vertices, normals and
  // texture coordinates give indices 0 to 5 something to reach, so 6 is the first index outside.
  FaceGroupDraw() {
    NoBufferObjects();
    mesh.SetMode(MeshObjectMode::FaceGroups);
    FillPoints(mesh.Vertices(), 6);
    FillPoints(mesh.Normals(), 6);
    for (int i = 0; i < 6; ++i) mesh.TexCoords().Add(Tex(i));
  }
  // Tex(3) is (3, -3, 0); only its first two components show in glTexCoord2fv.
  static TAffineVector Tex(int i) { return {float(i), -float(i), 0}; }
  // The immediate-mode calls of the draw.
  TLines Immediate() {
    // glGetError is kept in the filter because the index-and-texture-coordinate kind ends its draw
    // with an error check, while the split-index kind ends with glEnd alone.
    return Lines({"glBegin", "glEnd", "glNormal3fv", "glColor4fv", "glTexCoord2fv", "glVertex3fv", "glGetError"});
  }
  template <class Group>
  Group& Add() {
    return *new Group(&mesh.FaceGroups());
  }

  TMeshObject mesh;
};

// ---------------------------------------------------------------- modes

struct TModeCase {
  // The raw value is cast to FaceGroupMode, so values outside the known modes can be tried as
  // well.
  uint8_t mode;
  const char* primitive;  // null: nothing drawn
};

// Modes 0 and 2 both draw GL_TRIANGLES; mode 5 lies past the known modes and must leave the
// recording empty.
const TModeCase kModes[] = {{0, "GL_TRIANGLES"}, {1, "GL_TRIANGLE_STRIP"}, {2, "GL_TRIANGLES"},
                            {3, "GL_TRIANGLE_FAN"}, {4, "GL_QUADS"},        {5, nullptr}};

TEST_F(FaceGroupDraw, EveryKindTakesItsPrimitiveFromTheModeTable) {
  // Each pass deletes its groups before the next one, so every draw sees only the groups of the
  // current mode: first one indexed group, then one split-index and one own-coordinate group
  // together.
  for (const TModeCase& c : kModes) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    const FaceGroupMode mode = FaceGroupMode(c.mode);

    auto& indexed = Add<TFGVertexIndexList>();
    Fill(indexed.VertexIndices(), {0, 1, 2, 3});
    indexed.SetMode(mode);
    // Clearing just before the draw leaves only that draw's calls in the recording.
    fake.Clear();
    mesh.Draw(rci);
    if (c.primitive) {
      EXPECT_EQ(Lines({"glDrawElements"}),
                TLines{"glDrawElements(" + std::string(c.primitive) + ", 4, GL_UNSIGNED_INT, <ptr>)"});
    } else {
      // An unknown mode stops the draw before any array is declared, so no client-state or pointer
      // call appears either.
      EXPECT_EQ(Lines(), TLines{}) << "not even the arrays are declared";
    }
    delete &indexed;

    auto& split = Add<TFGVertexNormalTexIndexList>();
    // One index forms no full triangle, yet each of the two immediate-mode groups is still
    // expected to emit its own glBegin/glEnd pair with the mode's primitive.
    split.AddIndices(0, 0, 0);
    split.SetMode(mode);
    auto& own = Add<TFGIndexTexCoordList>();
    own.AddIndexWithTexCoord(0, 0, 0);
    own.SetMode(mode);
    fake.Clear();
    mesh.Draw(rci);
    if (c.primitive) {
      const std::string begin = "glBegin(" + std::string(c.primitive) + ")";
      EXPECT_EQ(Lines({"glBegin", "glEnd"}), (TLines{begin, "glEnd()", begin, "glEnd()"}));
    } else {
      EXPECT_EQ(Lines(), TLines{});
    }
    delete &split;
    delete &own;
  }
}

// ---------------------------------------------------------------- vertex index list

TEST_F(FaceGroupDraw, IndicesOutsideTheVerticesDrawNothing) {
  auto& group = Add<TFGVertexIndexList>();
  // Index 6 is one past the six vertices and -1 is below them; either one must suppress the whole
  // draw, not just the vertex it names.
  for (const std::initializer_list<int32_t> indices : {std::initializer_list<int32_t>{0, 1, 6}, {0, -1, 2}}) {
    Fill(group.VertexIndices(), indices);  // built in code: no read checked them
    fake.Clear();
    mesh.Draw(rci);
    EXPECT_EQ(Lines(), TLines{});
  }
}

TEST_F(FaceGroupDraw, TheIndexBufferIsUploadedOnceAndAfterEachChange) {
  auto& group = Add<TFGVertexIndexList>();
  Fill(group.VertexIndices(), {0, 1, 2});
  // No buffer exists before the first upload; the second upload with unchanged indices must add no
  // calls, which the three-line expectation below checks.
  EXPECT_EQ(group.IndexBuffer(), nullptr);
  group.UploadIndexBuffer();
  ASSERT_NE(group.IndexBuffer(), nullptr);
  const GLuint name = group.IndexBuffer()->Handle();
  group.UploadIndexBuffer();
  // 12 bytes are the three indices at four bytes each.
  EXPECT_EQ(Lines(), (TLines{"glGenBuffers(1, [1])", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 1)",
                             "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12, <ptr>, GL_STATIC_DRAW)"}));
  // After invalidation the upload refills the buffer under the same name instead of generating a
  // new one.
  group.InvalidateIndexBuffer();
  fake.Clear();
  group.UploadIndexBuffer();
  EXPECT_EQ(Count("glBufferData"), 1);
  EXPECT_EQ(group.IndexBuffer()->Handle(), name);
  mesh.InvalidateRenderData();  // reaches the groups, but forces no index upload
  fake.Clear();
  group.UploadIndexBuffer();
  EXPECT_EQ(Count("glBufferData"), 0);
}

// ---------------------------------------------------------------- vertex, normal and texture indices

TEST_F(FaceGroupDraw, SplitIndicesPickNormalTexCoordAndVertexEach) {
  auto& group = Add<TFGVertexNormalTexIndexList>();
  // The arguments are vertex, normal and texture-coordinate index: (1, 4, 2) sends normal 4,
  // coordinate 2 and vertex 1, in that order.
  group.AddIndices(1, 4, 2);
  group.AddIndices(3, 0, 5);
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), (TLines{"glBegin(GL_TRIANGLES)", Normal(4), TexCoord(Tex(2)), Vertex(1), Normal(0),
                                 TexCoord(Tex(5)), Vertex(3), "glEnd()"}));
  EXPECT_EQ(Count("glVertexPointer"), 0) << "no arrays";
}

TEST_F(FaceGroupDraw, EmptyNormalOrTexCoordIndicesFallBackToTheVertexIndex) {
  auto& group = Add<TFGVertexNormalTexIndexList>();
  // Only vertex indices are filled; the empty normal and texture-coordinate index lists make each
  // vertex reuse its own index, so index 2 sends normal 2, coordinate 2 and vertex 2.
  Fill(group.VertexIndices(), {2, 5});
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), (TLines{"glBegin(GL_TRIANGLES)", Normal(2), TexCoord(Tex(2)), Vertex(2), Normal(5),
                                 TexCoord(Tex(5)), Vertex(5), "glEnd()"}));
}

TEST_F(FaceGroupDraw, SplitIndicesWithoutTexCoordsSendNone) {
  auto& group = Add<TFGVertexNormalTexIndexList>();
  group.AddIndices(1, 1, 1);
  mesh.TexCoords().SetCount(0);  // storage kept: only the count tells
  // Guards the setup: the storage must still be there, so an empty draw of coordinates can only
  // come from the count.
  ASSERT_GT(mesh.TexCoords().Capacity(), 0);
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), (TLines{"glBegin(GL_TRIANGLES)", Normal(1), Vertex(1), "glEnd()"}));
}

// Normals or texture coordinates that the indices cannot reach for every
// vertex are left out of the draw; the vertices are drawn all the same.
// Only vertex indices outside the vertices (data built in code: a read
// refuses them) leave nothing to draw.
TEST_F(FaceGroupDraw, SplitIndicesOutsideTheNormalOrTexCoordListsDrawTheVerticesAlone) {
  // Each case prepares a fresh group and mesh, then names the immediate-mode calls the draw must
  // give.
  struct TCase {
    const char* name;
    std::function<void(TFGVertexNormalTexIndexList&, TMeshObject&)> setUp;
    TLines expected;
  };
  const std::string begin = "glBegin(GL_TRIANGLES)";
  const TCase cases[] = {
      {"no normals at all",
       [](auto& g, auto& m) {
         Fill(g.VertexIndices(), {0, 1, 2});
         m.Normals().Clear();
       },
       {begin, TexCoord(Tex(0)), Vertex(0), TexCoord(Tex(1)), Vertex(1), TexCoord(Tex(2)), Vertex(2), "glEnd()"}},
      {"normal index", [](auto& g, auto&) { g.AddIndices(0, 6, 0); }, {begin, TexCoord(Tex(0)), Vertex(0), "glEnd()"}},
      {"texture-coordinate index", [](auto& g, auto&) { g.AddIndices(0, 0, -2); },
       {begin, Normal(0), Vertex(0), "glEnd()"}},
      {"too few normals for the vertex indices",
       [](auto& g, auto& m) {
         Fill(g.VertexIndices(), {0, 1, 2});
         // Normals 0 and 1 remain, but index 2 reaches past them, so the normals are dropped for
         // every vertex, not only the third.
         m.Normals().SetCount(2);
       },
       {begin, TexCoord(Tex(0)), Vertex(0), TexCoord(Tex(1)), Vertex(1), TexCoord(Tex(2)), Vertex(2), "glEnd()"}},
      {"normal index list shorter than the vertex indices",
       [](auto& g, auto&) {
         // AddIndex extends the vertex indices only, so both one-entry normal and
         // texture-coordinate index lists fall short of the two vertices and both are left out.
         g.AddIndices(0, 0, 0);
         g.AddIndex(1);
       },
       {begin, Vertex(0), Vertex(1), "glEnd()"}},
      {"vertex index", [](auto& g, auto&) { g.AddIndices(6, 0, 0); }, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh mesh per case keeps one case's cleared or shortened normals from reaching the next,
    // and leaves the fixture's mesh untouched.
    TMeshObject object;
    FillPoints(object.Vertices(), 6);
    FillPoints(object.Normals(), 6);
    for (int i = 0; i < 6; ++i) object.TexCoords().Add(Tex(i));
    object.SetMode(MeshObjectMode::FaceGroups);
    auto& group = *new TFGVertexNormalTexIndexList(&object.FaceGroups());
    c.setUp(group, object);
    fake.Clear();
    object.Draw(rci);
    EXPECT_EQ(Immediate(), c.expected);
  }
}

// ---------------------------------------------------------------- index and texture coordinate list

TEST_F(FaceGroupDraw, OwnTexCoordsThenColourNormalAndVertexThenTheErrorCheck) {
  // Colour 4 is (0.4, 0.6, 0.5, 1) and colour 1 is (0.1, 0.9, 0.5, 1), which the expected
  // glColor4fv lines below show.
  FillColors(mesh.Colors(), 6);
  auto& group = Add<TFGIndexTexCoordList>();
  // The arguments are the vertex index and the group's own s and t coordinates.
  group.AddIndexWithTexCoord(4, 0.5f, 0.25f);
  group.AddIndexWithTexCoord(1, 1, 0);
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), (TLines{"glBegin(GL_TRIANGLES)", "glTexCoord2fv([0.5, 0.25])",
                                 "glColor4fv([0.4, 0.6, 0.5, 1])", Normal(4), Vertex(4), "glTexCoord2fv([1, 0])",
                                 "glColor4fv([0.1, 0.9, 0.5, 1])", Normal(1), Vertex(1), "glEnd()",
                                 "glGetError() -> GL_NO_ERROR"}));
}

TEST_F(FaceGroupDraw, OwnTexCoordsWithoutAColourOrNormalPerVertex) {
  // Five colours and five normals fall short of the six vertices, so neither is sent, even though
  // index 2 lies within both lists.
  FillColors(mesh.Colors(), 5);
  mesh.Normals().SetCount(5);
  auto& group = Add<TFGIndexTexCoordList>();
  group.AddIndexWithTexCoord(2, 1, 1);
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), (TLines{"glBegin(GL_TRIANGLES)", "glTexCoord2fv([1, 1])", Vertex(2), "glEnd()",
                                 "glGetError() -> GL_NO_ERROR"}));
}

TEST_F(FaceGroupDraw, FewerOwnTexCoordsThanIndicesDrawTheVerticesWithoutThem) {
  auto& group = Add<TFGIndexTexCoordList>();
  group.AddIndexWithTexCoord(0, 0, 0);
  // The normals still go out per vertex here; only the group's own coordinates are dropped because
  // there are fewer of them than indices.
  group.AddIndex(1);  // one more index than texture coordinates
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), (TLines{"glBegin(GL_TRIANGLES)", Normal(0), Vertex(0), Normal(1), Vertex(1), "glEnd()",
                                 "glGetError() -> GL_NO_ERROR"}));
  // Now there are two coordinates for two indices, but the second index points outside the
  // vertices, which suppresses the whole group.
  group.TexCoords().AddXY(1, 1);
  group.VertexIndices().Put(1, 6);  // outside the vertices: built in code, nothing to draw
  fake.Clear();
  mesh.Draw(rci);
  EXPECT_EQ(Immediate(), TLines{});
}

// ---------------------------------------------------------------- lightmaps

class LightmapDraw : public FaceGroupDraw {
protected:
  // Two lightmaps, each with a one-texel uploaded texture so it has a handle to bind; unit 0 and
  // unit 1 start with modes other than GL_MODULATE so a test can see which unit the draw changes,
  // and Clear drops these setup calls.
  LightmapDraw() {
    for (const char* name : {"lm0", "lm1"}) {
      TGLTexture& texture = lightmaps.Materials().Add(name).Material().Texture();
      texture.SetImage({1, 1, {200, 200, 200, 255}});
      texture.EnsureUploaded();
    }
    rci.CurrentLightmapLibrary = &lightmaps;
    fake.StateCache().SetTextureEnvMode(0, GL_REPLACE);  // as a material may leave unit 0
    fake.StateCache().SetTextureEnvMode(1, GL_DECAL);
    fake.Clear();
  }
  TFGVertexIndexList& AddLit(int32_t lightmap) {
    // One triangle over vertices 0, 1 and 2 with the given lightmap index; -1 asks for no
    // lightmap.
    auto& group = AddIndexGroup(mesh, {0, 1, 2});
    group.SetLightmapIndex(lightmap);
    return group;
  }
  // The bind line expected for lightmap i, built from the handle its texture received at upload.
  std::string Bound(int i) {
    return "glBindTexture(GL_TEXTURE_2D, " +
           std::to_string(lightmaps.Materials().Item(i).Material().Texture().TextureHandle()) + ")";
  }
  TLines TextureCalls() { return Lines({"glActiveTexture", "glBindTexture", "glTexEnvi", "glEnable", "glDisable"}); }
  TGLMaterialLibrary lightmaps;
};

TEST_F(LightmapDraw, GroupsSharingALightmapBindItOnceOnUnit1) {
  // Lightmaps 1, 1, -1, 0 in draw order: the second group shares the first one's binding and adds
  // nothing, -1 switches texturing off, and 0 binds the other texture and switches it on again.
  AddLit(1);
  AddLit(1);
  AddLit(-1);
  AddLit(0);
  mesh.Draw(rci);
  EXPECT_EQ(TextureCalls(),
            (TLines{// group 0: bind on unit 1, modulate there, texturing on
                    "glActiveTexture(GL_TEXTURE1)", Bound(1), "glActiveTexture(GL_TEXTURE0)",
                    "glActiveTexture(GL_TEXTURE1)", "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE)",
                    "glActiveTexture(GL_TEXTURE0)", "glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_2D)",
                    "glActiveTexture(GL_TEXTURE0)",
                    // group 1: nothing; group 2: texturing off
                    "glActiveTexture(GL_TEXTURE1)", "glDisable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE0)",
                    // group 3: another lightmap
                    "glActiveTexture(GL_TEXTURE1)", Bound(0), "glActiveTexture(GL_TEXTURE0)",
                    "glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE0)",
                    // the release switches it off again
                    "glActiveTexture(GL_TEXTURE1)", "glDisable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE0)"}));
  // After the draw texturing is off, while the current index still names the last lightmap bound.
  EXPECT_FALSE(mesh.LightmapTexturingOn());
  EXPECT_EQ(mesh.CurrentLightmapIndex(), 0);
}

TEST_F(LightmapDraw, TheModulateModeIsSetOnTheLightmapsUnit) {
  AddLit(0);
  mesh.Draw(rci);
  // Unit 1 holds the lightmap in GL_MODULATE mode, unit 0 keeps GL_REPLACE and the active unit is
  // back at 0 for the rest of the draw.
  EXPECT_EQ(fake.StateCache().TextureEnvMode(1), std::optional<GLenum>(GL_MODULATE));
  EXPECT_EQ(fake.StateCache().TextureEnvMode(0), std::optional<GLenum>(GL_REPLACE)) << "unit 0 keeps its mode";
  EXPECT_EQ(fake.StateCache().ActiveTextureUnit(), std::optional<int>(0));
  EXPECT_EQ(fake.StateCache().TextureBinding(1, GL_TEXTURE_2D),
            std::optional<GLuint>(lightmaps.Materials().Item(0).Material().Texture().TextureHandle()));
}

TEST_F(LightmapDraw, AnotherLightmapKeepsTexturingOn) {
  AddLit(0);
  AddLit(1);
  mesh.Draw(rci);
  EXPECT_EQ(Lines({"glBindTexture", "glEnable", "glDisable"}),
            (TLines{Bound(0), "glEnable(GL_TEXTURE_2D)", Bound(1), "glDisable(GL_TEXTURE_2D)"}));
}

TEST_F(LightmapDraw, LightmapTexturingNeedsMultitextureAndMaterials) {
  const TGLTexture& texture = lightmaps.Materials().Item(0).Material().Texture();
  auto& group = AddLit(0);
  // One attempt with materials off, then one without multitexture; after both, binding the texture
  // directly must also record nothing.
  rci.MaterialsOff = true;
  mesh.EnableLightmapTexturing(rci);
  rci.MaterialsOff = false;
  fake.GL().ARB_multitexture = false;
  mesh.EnableLightmapTexturing(rci);
  group.BindLightmapTexture(texture, rci);
  EXPECT_FALSE(mesh.LightmapTexturingOn());
  EXPECT_EQ(Lines(), TLines{});
}

TEST_F(LightmapDraw, ASecondAttachWithTheSameIndexDoesNothing) {
  auto& group = AddLit(1);
  // The attaches run between DeclareArrays and ReleaseArrays, as they do inside a draw.
  mesh.DeclareArrays(rci, false);
  group.AttachLightmap(rci);
  fake.Clear();
  group.AttachLightmap(rci);
  EXPECT_EQ(Lines(), TLines{});
  mesh.ReleaseArrays(rci);
}

TEST_F(LightmapDraw, NoLightmapWithoutMultitextureALibraryOrMaterials) {
  AddLit(1);
  // Case 0 has no library, case 1 has materials off, case 2 has no multitexture; each alone must
  // keep every texture call out and leave the lightmap index at -1.
  for (int c = 0; c < 3; ++c) {
    rci.CurrentLightmapLibrary = c == 0 ? nullptr : &lightmaps;
    rci.MaterialsOff = c == 1;
    fake.GL().ARB_multitexture = c != 2;
    fake.Clear();
    mesh.Draw(rci);
    EXPECT_EQ(TextureCalls(), TLines{}) << c;
    EXPECT_EQ(mesh.CurrentLightmapIndex(), -1);
  }
}

TEST_F(LightmapDraw, ImmediateKindsAttachNoLightmap) {
  // A split-index group draws in immediate mode and ignores its lightmap index of 0.
  auto& split = Add<TFGVertexNormalTexIndexList>();
  split.AddIndices(0, 0, 0);
  split.SetLightmapIndex(0);
  mesh.Draw(rci);
  EXPECT_EQ(TextureCalls(), TLines{});
}

TEST_F(LightmapDraw, ALightmapIndexBeyondTheLibraryRaisesWithTheArraysReleased) {
  // Index 2 is past the two lightmaps, so the draw raises; it must still leave the arrays
  // released, every lock matched by an unlock, and the texture-coordinate array disabled last.
  AddLit(2);
  EXPECT_THROW(mesh.Draw(rci), EListError);
  EXPECT_FALSE(mesh.ArraysDeclared());
  EXPECT_EQ(Count("glLockArraysEXT"), Count("glUnlockArraysEXT"));
  EXPECT_EQ(Lines({"glDisableClientState"}).back(), "glDisableClientState(GL_TEXTURE_COORD_ARRAY)");
}

TEST_F(FaceGroupDraw, APlainFaceGroupCannotDraw) {
  // TFaceGroup is the abstract base, so drawing it raises EAbstractError.
  TFaceGroup plain;
  EXPECT_THROW(plain.Draw(rci), EAbstractError);
}

}  // namespace
