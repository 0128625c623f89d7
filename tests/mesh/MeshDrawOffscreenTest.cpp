// What mesh objects draw on a real OpenGL context (OSMesa, offscreen): every
// path gives the same picture and leaves no client state behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/MeshObjectList.h"
#include "platform/GLHandles.h"
#include "platform/GLMaterial.h"
#include "platform/GLStateCache.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/DrawFixtures.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using namespace vxtest;

namespace {

// A square in the middle of the buffer (x and y from -0.6 to 0.6), as the
// two triangles (0, 1, 2) and (0, 2, 3) of its corners.
const TAffineVector kCorners[] = {{-0.6f, -0.6f, 0}, {0.6f, -0.6f, 0}, {0.6f, 0.6f, 0}, {-0.6f, 0.6f, 0}};
// One normal per corner, each of length 1 (0.6² + 0.8² = 1, and 0.6² + 0.6² + 0.52915² ≈ 1) and
// each pointing elsewhere, so lighting shades the square by which normal reached which corner.
const TAffineVector kNormals[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}, {-0.6f, -0.6f, 0.52915f}};
// Red, green, blue and white per corner, so a colour sent to the wrong corner changes the picture.
const TVector kColors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
const int32_t kSquare[] = {0, 1, 2, 0, 2, 3};

// The face-group kinds a mesh object can be drawn as, plus Expanded: plain triangles with one
// vertex per corner of each triangle.
enum class Kind { Expanded, IndexList, SplitIndices, OwnTexCoords };

// The square as one mesh object of the given kind, with a normal (and, when
// colours is set, a colour) per corner.
std::unique_ptr<TMeshObject> Square(Kind kind, bool colours) {
  auto mesh = std::make_unique<TMeshObject>();
  if (kind == Kind::Expanded) {
    // Expanded writes the six corners of the two triangles one after the other, so corners 0 and 2
    // appear twice; texture coordinates repeat the corner position.
    for (int32_t i : kSquare) {
      mesh->Vertices().Add(kCorners[i]);
      mesh->Normals().Add(kNormals[i]);
      mesh->TexCoords().Add(kCorners[i]);
      if (colours) mesh->Colors().Add(kColors[i]);
    }
    return mesh;
  }
  // The indexed kinds share four corners and draw through their face groups, which needs
  // face-group mode.
  mesh->SetMode(MeshObjectMode::FaceGroups);
  for (int i = 0; i < 4; ++i) {
    mesh->Vertices().Add(kCorners[i]);
    mesh->TexCoords().Add(kCorners[i]);
    if (colours) mesh->Colors().Add(kColors[i]);
  }
  switch (kind) {
    case Kind::IndexList: {
      for (const TAffineVector& n : kNormals) mesh->Normals().Add(n);
      auto& group = *new TFGVertexIndexList(&mesh->FaceGroups());
      for (int32_t i : kSquare) group.AddIndex(i);
      break;
    }
    case Kind::SplitIndices: {
      // The normals in another order, picked through normal indices.
      for (int i = 3; i >= 0; --i) mesh->Normals().Add(kNormals[i]);
      auto& group = *new TFGVertexNormalTexIndexList(&mesh->FaceGroups());
      // Normal index 3 - i picks kNormals[i] again from the reversed list, e.g. corner 1 takes
      // index 2, which holds kNormals[1]; so this kind must light exactly like the others.
      for (int32_t i : kSquare) group.AddIndices(i, 3 - i, i);
      break;
    }
    case Kind::OwnTexCoords: {
      for (const TAffineVector& n : kNormals) mesh->Normals().Add(n);
      auto& group = *new TFGIndexTexCoordList(&mesh->FaceGroups());
      // The group's own coordinates are the corner's x and y, the same values the mesh's texture
      // coordinates hold, so the picture must not change.
      for (int32_t i : kSquare) group.AddIndexWithTexCoord(i, kCorners[i].x, kCorners[i].y);
      break;
    }
    case Kind::Expanded: break;
  }
  return mesh;
}

class OffscreenMeshDraw : public ::testing::Test {
protected:
  OffscreenMeshDraw() {
    // The viewport covers the whole offscreen buffer and clears to opaque black, the colour
    // ShowsTheSquare expects outside the square.
    gl.glViewport(0, 0, offscreen.Width(), offscreen.Height());
    gl.glClearColor(0, 0, 0, 1);
    // Mesh draws go through the offscreen context's state cache.
    rci.StateCache = &offscreen.StateCache();
  }

  std::vector<uint8_t> Render(const std::function<void()>& draw) {
    gl.glClear(GL_COLOR_BUFFER_BIT);
    draw();
    // glFinish makes every command complete before the pixels are read back.
    gl.glFinish();
    return offscreen.ReadPixels();
  }

  void Light() {
    // Enabled through the state cache rather than directly, so the cache and OpenGL agree on the
    // state the draws see.
    offscreen.StateCache().EnableCap(GL_LIGHTING);
    offscreen.StateCache().EnableCap(GL_LIGHT0);  // white, from +z
  }

  // Nothing of a draw is left enabled or bound, and OpenGL saw no error.
  void ExpectCleanState() {
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY})
      EXPECT_EQ(gl.glIsEnabled(array), GL_FALSE) << array;
    // Texture coordinate arrays are checked on units 0 to 2, each made client-active in turn; unit
    // 0 is made active again after, so the check leaves the state as it found it.
    for (int unit = 0; unit < 3; ++unit) {
      gl.glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
      EXPECT_EQ(gl.glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE) << "unit " << unit;
    }
    gl.glClientActiveTexture(GL_TEXTURE0);
    // Both buffer bindings must be back at 0, even after paths that drew from buffer objects.
    for (GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING}) {
      GLint bound = -1;
      gl.glGetIntegerv(binding, &bound);
      EXPECT_EQ(bound, 0);
    }
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
  }

  // Draws the square along every path: each gives the first one's picture
  // and leaves nothing behind.
  void ExpectOnePicture(bool colours);

  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TRenderContextInfo rci{};
};

::testing::AssertionResult ShowsTheSquare(const std::vector<uint8_t>& pixels, int width) {
  // Pixels are 4 bytes each, row after row, so pixel (x, y) starts at (y * width + x) * 4.
  const auto at = [&](int x, int y) {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return std::make_tuple(pixels[i], pixels[i + 1], pixels[i + 2]);
  };
  // Pixel (1, 1) lies outside the square and must stay black.
  if (at(1, 1) != std::make_tuple(0, 0, 0)) return ::testing::AssertionFailure() << "the corner is not black";
  std::set<std::tuple<uint8_t, uint8_t, uint8_t>> shades;
  for (int y = 12; y < 20; ++y)
    for (int x = 12; x < 20; ++x) shades.insert(at(x, y));
  // The 8 by 8 block from (12, 12) to (19, 19) must hold no black pixel and at least 8 different
  // colours, showing a shaded square rather than a flat one or none.
  if (shades.count(std::make_tuple(0, 0, 0)) || shades.size() < 8)
    return ::testing::AssertionFailure() << shades.size() << " shades in the middle";
  return ::testing::AssertionSuccess();
}

// How each kind is drawn: directly, with buffer objects or client arrays,
// or compiled into a display list and replayed.
struct TPath {
  const char* name;
  Kind kind;
  bool bufferObjects;
  bool displayList;
};

// bufferObjects sets the extension flag for the draw; the display-list path starts with it on, so
// the check after compiling shows the compile turned buffer objects off.
const TPath kPaths[] = {
    {"expanded triangles, immediate mode", Kind::Expanded, true, false},
    {"index list, client arrays", Kind::IndexList, false, false},
    {"index list, buffer objects", Kind::IndexList, true, false},
    {"index list, display list", Kind::IndexList, true, true},
    {"split indices, immediate mode", Kind::SplitIndices, true, false},
    {"own texture coordinates, immediate mode", Kind::OwnTexCoords, true, false},
};

void OffscreenMeshDraw::ExpectOnePicture(bool colours) {
  std::vector<uint8_t> reference;
  for (const TPath& path : kPaths) {
    if (colours && path.kind == Kind::SplitIndices) continue;  // this kind sends no colours
    SCOPED_TRACE(path.name);
    // Set before Square builds the mesh, so the mesh sees the path's extension state at its first
    // draw.
    gl.ARB_vertex_buffer_object = path.bufferObjects;
    auto mesh = Square(path.kind, colours);
    std::vector<uint8_t> pixels;
    if (path.displayList) {
      TGLListHandle list;
      // The mesh draws once while the list compiles; the picture comes only from replaying the
      // list.
      list.Build(offscreen.StateCache(), [&] { mesh->Draw(rci); });
      EXPECT_FALSE(mesh->UseBufferObjects()) << "a compile switches buffer objects off";
      pixels = Render([&] { list.Call(offscreen.StateCache()); });
    } else {
      pixels = Render([&] { mesh->Draw(rci); });
      // For the index list outside a compile, buffer objects are used exactly when the extension
      // flag allows them.
      if (path.kind == Kind::IndexList) {
        EXPECT_EQ(mesh->UseBufferObjects(), path.bufferObjects);
      }
    }
    ExpectCleanState();
    // The first path sets the reference and must show the square; every later path must match it
    // byte for byte, so a path that misplaces a normal, colour or coordinate fails.
    if (reference.empty()) {
      reference = pixels;
      ASSERT_TRUE(ShowsTheSquare(reference, offscreen.Width()));
    } else {
      EXPECT_TRUE(pixels == reference);
    }
  }
}

TEST_F(OffscreenMeshDraw, EveryPathDrawsTheSameLitPicture) {
  Light();
  // Lit and without colours: the picture comes from the normals.
  ExpectOnePicture(false);
}

// Unlit with colours: the picture comes from the colour per corner, and the split-index kind is
// left out.
TEST_F(OffscreenMeshDraw, EveryPathWithColoursDrawsTheSameColouredPicture) { ExpectOnePicture(true); }

TEST_F(OffscreenMeshDraw, TheListDrawsWhatItsVisibleItemsDraw) {
  Light();
  TMeshObjectList list;
  list.Add(Square(Kind::IndexList, false).release());
  list.Add(Square(Kind::Expanded, true).release());
  list.Get(1)->SetVisible(false);
  // The hidden item is a coloured square over the same place; if DrawVisible drew it, the picture
  // could differ from the visible item drawn alone.
  const auto both = Render([&] { list.DrawVisible(rci); });
  auto alone = Square(Kind::IndexList, false);
  EXPECT_TRUE(Render([&] { alone->Draw(rci); }) == both);
}

TEST_F(OffscreenMeshDraw, ADrawThatRaisesLeavesCleanStateAndTheNextDrawWorks) {
  gl.ARB_vertex_buffer_object = false;  // client arrays, locked
  auto mesh = Square(Kind::IndexList, true);
  // A plain TFaceGroup cannot draw and throws EAbstractError midway through the draw.
  auto* plain = new TFaceGroup(&mesh->FaceGroups());
  EXPECT_THROW(Render([&] { mesh->Draw(rci); }), EAbstractError);
  ExpectCleanState();
  delete plain;
  // With the plain group deleted the same mesh must draw the square again, so the failed draw left
  // nothing in the mesh that blocks the next one.
  EXPECT_TRUE(ShowsTheSquare(Render([&] { mesh->Draw(rci); }), offscreen.Width()));
  ExpectCleanState();
}

TEST_F(OffscreenMeshDraw, TheLightmapModulatesOnItsOwnUnit) {
  gl.ARB_vertex_buffer_object = false;
  TGLMaterialLibrary lightmaps;
  TGLTexture& texture = lightmaps.Materials().Add("yellow").Material().Texture();
  // A 1 by 1 yellow texture: red and green full, blue zero.
  texture.SetImage({1, 1, {255, 255, 0, 255}});
  texture.EnsureUploaded();
  // The draw looks up lightmaps in this library.
  rci.CurrentLightmapLibrary = &lightmaps;
  TGLStateCache& cache = offscreen.StateCache();
  // Both units start in GL_REPLACE; a modulated result therefore shows the draw set the lightmap
  // unit's mode itself.
  cache.SetTextureEnvMode(0, GL_REPLACE);
  cache.SetTextureEnvMode(1, GL_REPLACE);

  auto mesh = Square(Kind::IndexList, false);
  mesh->Colors().Clear();
  for (int i = 0; i < 4; ++i) {
    // Colour (1, 0.5, 1), and every lightmap coordinate at the middle of the single texel.
    mesh->Colors().Add(TVector{1, 0.5f, 1, 1});
    mesh->LightmapTexCoords().Add(TAffineVector{0.5f, 0.5f, 0});
  }
  // Lightmap index 0 selects yellow, the only material in lightmaps.
  mesh->FaceGroups().Get(0)->SetLightmapIndex(0);
  Render([&] { mesh->Draw(rci); });
  const TRGBA middle = offscreen.Pixel(16, 16);
  // Yellow (1, 1, 0) times the colour (1, 0.5, 1) gives (1, 0.5, 0): 255, about 128 and 0.
  EXPECT_EQ(middle.r, 255);
  EXPECT_NEAR(middle.g, 128, 1) << "modulated by the colour, not replaced";
  EXPECT_EQ(middle.b, 0);
  GLint mode = 0;
  gl.glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE) << "unit 0 keeps its mode";
  gl.glActiveTexture(GL_TEXTURE1);
  EXPECT_EQ(gl.glIsEnabled(GL_TEXTURE_2D), GL_FALSE) << "lightmap texturing off after the draw";
  gl.glActiveTexture(GL_TEXTURE0);
  ExpectCleanState();

  // Index -1 turns the lightmap off: the colour alone gives about (255, 128, 255).
  mesh->FaceGroups().Get(0)->SetLightmapIndex(-1);
  Render([&] { mesh->Draw(rci); });
  const TRGBA unlit = offscreen.Pixel(16, 16);
  EXPECT_EQ(unlit.r, 255);
  EXPECT_NEAR(unlit.g, 128, 1);
  EXPECT_EQ(unlit.b, 255);
}

}  // namespace
