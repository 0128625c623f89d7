/*
 * Tests materials, their textures and the material library against a recording context. It checks
 * what ApplyTo sends through the state cache, how RemoveFrom asks for further passes, and when a
 * texture is generated, uploaded and switched on. It also checks that library textures must be
 * uploaded before a display list compiles, because uploading inside one raises. DrawWith mirrors
 * the renderer: ApplyTo once, then draw and call RemoveFrom until it returns false, with
 * glCallList(99) marking each pass in the log. Later tests cover image size checks, name and index
 * lookup, handle release and CopyFrom.
 */
#include <gtest/gtest.h>

#include "platform/GLMaterial.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TOffscreenGL;
using vxtest::TRecordingGLContext;
using Lines = std::vector<std::string>;

namespace {

TGLImage SolidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  TGLImage image{width, height, {}};
  // Each pixel takes four bytes, with alpha always 255, so a 2 by 1 image has 8 bytes.
  for (int i = 0; i < width * height; ++i) image.Pixels.insert(image.Pixels.end(), {r, g, b, 255});
  return image;
}

TRenderContextInfo RenderContextOf(TRecordingGLContext& fake) {
  // Only the state cache is set; the other fields stay zeroed.
  TRenderContextInfo rci{};
  rci.StateCache = &fake.StateCache();
  return rci;
}

// Draws like the renderer: apply, then passes until the material is done.
int DrawWith(TGLMaterial& material, TRenderContextInfo& rci, TRecordingGLContext& fake) {
  int passes = 0;
  material.ApplyTo(rci);
  // The do–while always gives at least one pass, and each true from RemoveFrom adds another.
  do {
    fake.GL().glCallList(99);
    ++passes;
  } while (material.RemoveFrom(rci));
  return passes;
}

TEST(GLMaterial, AppliesBothFacesColoursThroughTheStateCache) {
  TRecordingGLContext fake;
  TRenderContextInfo rci = RenderContextOf(fake);
  TGLMaterial material;
  material.FrontProperties().Diffuse = {1, 0, 0, 1};
  material.BackProperties().Ambient = {0, 0, 1, 1};
  material.BackProperties().Shininess = 64;
  EXPECT_EQ(DrawWith(material, rci, fake), 1);
  // Only the three properties set above are logged, each for its own face.
  EXPECT_EQ(fake.Lines(), (Lines{"glMaterialfv(GL_FRONT, GL_DIFFUSE, [1, 0, 0, 1])",
                                 "glMaterialfv(GL_BACK, GL_AMBIENT, [0, 0, 1, 1])",
                                 "glMaterialf(GL_BACK, GL_SHININESS, 64)", "glCallList(99)"}));
  fake.Clear();
  // Applying the unchanged material again is expected to log nothing.
  material.ApplyTo(rci);
  EXPECT_TRUE(fake.Lines().empty()) << "nothing to send the second time";
}

TEST(GLMaterial, IsBlendedUnlessOpaque) {
  const std::pair<TBlendingMode, bool> cases[] = {
      {TBlendingMode::Opaque, false}, {TBlendingMode::Transparency, true}, {TBlendingMode::Additive, true}};
  for (const auto& [mode, blended] : cases) {
    TGLMaterial material;
    material.SetBlendingMode(mode);
    EXPECT_EQ(material.IsBlended(), blended) << int(mode);
  }
}

TEST(GLMaterial, ABlendedMaterialSwitchesBlendingOnForItsDrawing) {
  TRecordingGLContext fake;
  TRenderContextInfo rci = RenderContextOf(fake);
  TGLMaterial material;
  material.SetBlendingMode(TBlendingMode::Additive);
  DrawWith(material, rci, fake);
  // Additive uses GL_ONE as the destination factor, and RemoveFrom switches blending off after the
  // pass.
  EXPECT_EQ(fake.Lines(), (Lines{"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE)", "glCallList(99)",
                                 "glDisable(GL_BLEND)"}));
}

// UnApply returns true as many times as asked, then disables its cap and returns false. With 2 it
// returns true at 2 and at 1, then false at 0.
class TExtraPasses : public TGLShader {
public:
  explicit TExtraPasses(int extra) : left_(extra) {}
  void Apply(TRenderContextInfo& rci, TGLMaterial&) override { rci.StateCache->EnableCap(GL_POLYGON_OFFSET_FILL); }
  bool UnApply(TRenderContextInfo& rci, TGLMaterial&) override {
    if (left_-- > 0) return true;
    rci.StateCache->DisableCap(GL_POLYGON_OFFSET_FILL);
    return false;
  }

private:
  int left_;
};

TEST(GLMaterial, AShaderAsksForMorePassesWhileTheMaterialStaysApplied) {
  TRecordingGLContext fake;
  TRenderContextInfo rci = RenderContextOf(fake);
  TGLMaterial material;
  material.SetBlendingMode(TBlendingMode::Transparency);
  TExtraPasses twoMore(2);
  material.SetShader(&twoMore);
  // Three passes: the first plus the shader's two extra ones.
  EXPECT_EQ(DrawWith(material, rci, fake), 3);
  // The shader's cap is set inside blending and cleared before blending ends, so the two nest.
  EXPECT_EQ(fake.Lines(), (Lines{"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
                                 "glEnable(GL_POLYGON_OFFSET_FILL)", "glCallList(99)", "glCallList(99)",
                                 "glCallList(99)", "glDisable(GL_POLYGON_OFFSET_FILL)", "glDisable(GL_BLEND)"}));
}

TEST(GLMaterial, AnEnabledTextureIsUploadedOnceAndSwitchedOnForTheDrawing) {
  TRecordingGLContext fake;
  TRenderContextInfo rci = RenderContextOf(fake);
  TGLMaterial material;
  material.Texture().SetImage(SolidImage(2, 1, 10, 20, 30));
  material.Texture().SetEnabled(true);
  material.Texture().SetTextureMode(GL_DECAL);
  DrawWith(material, rci, fake);
  // The first draw creates the name, sets linear filters and repeat wrapping, uploads the 2 by 1
  // image as RGBA8, and sets the decal mode before enabling texturing.
  EXPECT_EQ(fake.Lines(), (Lines{
                              "glGenTextures(1, [1])",
                              "glBindTexture(GL_TEXTURE_2D, 1)",
                              "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
                              "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
                              "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)",
                              "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT)",
                              "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, <ptr>)",
                              "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL)",
                              "glEnable(GL_TEXTURE_2D)",
                              "glCallList(99)",
                              "glDisable(GL_TEXTURE_2D)",
                          }));
  fake.Clear();
  DrawWith(material, rci, fake);
  // The second draw only switches texturing on and off; no generation, bind or upload is logged.
  EXPECT_EQ(fake.Lines(), (Lines{"glEnable(GL_TEXTURE_2D)", "glCallList(99)", "glDisable(GL_TEXTURE_2D)"}));
  fake.Clear();
  material.Texture().SetImage(SolidImage(1, 1, 0, 0, 0));
  DrawWith(material, rci, fake);
  // A new image is uploaded into the existing name.
  EXPECT_EQ(fake.Recorder().Count("glTexImage2D"), 1) << "a new image is uploaded again";
  EXPECT_EQ(fake.Recorder().Count("glGenTextures"), 0);
}

TEST(GLMaterial, ADisabledTextureIsNeitherUploadedNorBound) {
  TRecordingGLContext fake;
  TRenderContextInfo rci = RenderContextOf(fake);
  TGLMaterial material;
  material.Texture().SetImage(SolidImage(4, 4, 1, 2, 3));
  DrawWith(material, rci, fake);
  // SetEnabled was never called, so the texture is disabled and nothing about it is sent.
  EXPECT_EQ(fake.Lines(), Lines{"glCallList(99)"});
}

TEST(GLMaterial, AppliesWithoutAStateCacheRaise) {
  TRecordingGLContext fake;
  TRenderContextInfo rci{};
  TGLMaterial material;
  // ApplyTo raises when the render context has no state cache.
  EXPECT_THROW(material.ApplyTo(rci), EOpenGLError);
}

TEST(GLTexture, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  // A 2 by 2 image needs 16 bytes, so 15 and 17 fail. The -1 by -4 image fails even though its 16
  // bytes match the product of 4 pixels.
  const TGLImage bad[] = {{2, 2, std::vector<uint8_t>(15)}, {2, 2, std::vector<uint8_t>(17)},
                          {-1, -4, std::vector<uint8_t>(16)}};
  for (const TGLImage& image : bad) {
    TGLTexture texture;
    EXPECT_THROW(texture.SetImage(image), EOpenGLError) << image.Width << " x " << image.Height;
    // A refused image leaves the texture's image empty.
    EXPECT_TRUE(texture.Image().Empty());
  }
}

TEST(GLTexture, CannotBeUploadedWhileAListIsCompiled) {
  TRecordingGLContext fake;
  TGLTexture texture;
  texture.SetImage(SolidImage(1, 1, 1, 1, 1));
  fake.StateCache().NewList(1, GL_COMPILE);
  // An upload is refused while a list compiles, and nothing reaches glTexImage2D.
  EXPECT_THROW(texture.EnsureUploaded(), EOpenGLError);
  fake.StateCache().EndList();
  EXPECT_EQ(fake.Recorder().Count("glTexImage2D"), 0);
  // Once the list has ended, the same upload goes through and sets a handle.
  texture.EnsureUploaded();
  EXPECT_EQ(fake.Recorder().Count("glTexImage2D"), 1);
  EXPECT_NE(texture.TextureHandle(), 0u);
}

TEST(GLLibMaterial, TexturesUploadedBeforeTheCompileAreOnlyBoundInsideTheList) {
  TRecordingGLContext fake;
  TRenderContextInfo rci = RenderContextOf(fake);
  TGLMaterialLibrary library;
  TGLLibMaterial& brick = library.Materials().Add("brick");
  brick.Material().Texture().SetImage(SolidImage(2, 2, 200, 50, 0));
  brick.Material().Texture().SetEnabled(true);
  TGLListHandle list;

  // A first frame that forgot to prepare: the build fails and stays unbuilt.
  EXPECT_THROW(list.Build(fake.StateCache(), [&] { DrawWith(brick.Material(), rci, fake); }), EOpenGLError);
  EXPECT_TRUE(list.NeedsBuild());

  // The next frame prepares first, as the mesh does before compiling.
  library.EnsureTexturesUploaded();
  fake.Clear();
  list.Build(fake.StateCache(), [&] {
    brick.ApplyTo(rci);
    while (brick.RemoveFrom(rci)) {
    }
  });
  // After EnsureTexturesUploaded, the list holds only the bind and the enable/disable, with no
  // upload.
  EXPECT_EQ(fake.Recorder().Count("glTexImage2D"), 0);
  EXPECT_EQ(fake.Lines({"glBindTexture", "glEnable", "glDisable"}),
            (Lines{"glBindTexture(GL_TEXTURE_2D, 1)", "glEnable(GL_TEXTURE_2D)", "glDisable(GL_TEXTURE_2D)"}));
  EXPECT_FALSE(list.NeedsBuild());
}

TEST(GLMaterialLibrary, FindsMaterialsByExactNameAndIndex) {
  TGLMaterialLibrary library;
  TGLLibMaterial& first = library.Materials().Add("Wood");
  library.Materials().Add("wood");
  TGLLibMaterial& duplicate = library.Materials().Add("Wood");
  // Lookup is case-sensitive and returns the first of duplicate names.
  EXPECT_EQ(library.FindByName("Wood"), &first);
  EXPECT_NE(library.FindByName("wood"), &first);
  EXPECT_EQ(library.FindByName("WOOD"), nullptr);
  EXPECT_EQ(library.FindByName(""), nullptr);
  EXPECT_EQ(&library.Materials().Item(2), &duplicate);
  EXPECT_EQ(library.Materials().Count(), 3);
  // Negative indices, an index equal to Count, and large indices all raise EListError with the
  // same message.
  for (int bad : {-1, 3, 1 << 30}) {
    try {
      library.Materials().Item(bad);
      ADD_FAILURE() << bad;
    } catch (const EListError& error) {
      EXPECT_STREQ(error.what(), "Invalid list index");
    }
  }
}

TEST(GLMaterialLibrary, ReleasesTextureHandlesOfTheCurrentContext) {
  TRecordingGLContext fake;
  TGLMaterialLibrary library;
  for (const char* name : {"a", "b", "untextured"}) library.Materials().Add(name);
  library.Materials().Item(0).Material().Texture().SetImage(SolidImage(1, 1, 1, 1, 1));
  library.Materials().Item(1).Material().Texture().SetImage(SolidImage(1, 1, 2, 2, 2));
  library.EnsureTexturesUploaded();
  // Only the two materials with images are uploaded.
  EXPECT_EQ(fake.Recorder().Count("glTexImage2D"), 2);
  fake.Clear();
  library.ReleaseTextureHandles();
  // Release deletes each texture in list order, clears its handle and clears the cache's binding.
  EXPECT_EQ(fake.Lines(), (Lines{"glDeleteTextures(1, [1])", "glDeleteTextures(1, [2])"}));
  EXPECT_EQ(library.Materials().Item(0).Material().Texture().TextureHandle(), 0u);
  EXPECT_EQ(fake.StateCache().TextureBinding(0, GL_TEXTURE_2D), 0u);
  fake.Clear();
  library.EnsureTexturesUploaded();
  // After release, the next EnsureTexturesUploaded uploads both images again.
  EXPECT_EQ(fake.Recorder().Count("glTexImage2D"), 2) << "uploaded again after the release";
}

TEST(GLMaterial, CopyFromTakesColoursTextureAndBlending) {
  TGLMaterial source;
  source.FrontProperties().Specular = {1, 1, 0, 1};
  source.BackProperties().Emission = {0, 1, 0, 1};
  source.SetBlendingMode(TBlendingMode::Transparency);
  source.Texture().SetEnabled(true);
  source.Texture().SetTextureMode(GL_REPLACE);
  source.Texture().SetImage(SolidImage(1, 2, 3, 4, 5));
  TGLMaterial copy;
  // CopyFrom copies both faces' colours, the blending mode, the texture settings and the pixels.
  copy.CopyFrom(source);
  EXPECT_EQ(copy.FrontProperties().Specular, source.FrontProperties().Specular);
  EXPECT_EQ(copy.BackProperties().Emission, source.BackProperties().Emission);
  EXPECT_EQ(copy.BlendingMode(), TBlendingMode::Transparency);
  EXPECT_TRUE(copy.Texture().Enabled());
  EXPECT_EQ(copy.Texture().TextureMode(), GLenum(GL_REPLACE));
  EXPECT_EQ(copy.Texture().Image().Pixels, source.Texture().Image().Pixels);
}

}  // namespace
