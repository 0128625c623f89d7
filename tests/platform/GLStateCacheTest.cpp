/*
 * Tests TGLStateCache, which takes state requests and sends one to OpenGL only when the value it
 * holds is unknown or differs. Most tests run the cache on a TRecordingGLContext and compare the
 * recorded lines. They cover the values of a fresh context, compiles that send every request but
 * change nothing held, and list calls that forget what their compile touched, or everything for a
 * list the cache never saw compiled. They also cover texture-unit switching, and material colours
 * while colour tracking is on. The OSMesa tests use TTruthChecker to compare every value the cache
 * claims with OpenGL's own answers, up to a long random run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/GLContext.h"
#include "platform/GLStateCache.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

using namespace vx;
using vxtest::TGLRecorder;
using vxtest::TOffscreenGL;
using vxtest::TRecordingGLContext;
using Lines = std::vector<std::string>;

namespace {

// kBlack, kGrey and kLight are the values SetDefaultMaterial uses; kRed is the change the tests
// request.
const TVector kBlack{0, 0, 0, 1};
const TVector kGrey{0.2f, 0.2f, 0.2f, 1};
const TVector kLight{0.8f, 0.8f, 0.8f, 1};
const TVector kRed{1, 0, 0, 1};

// OpenGL's initial material.
void SetDefaultMaterial(TGLStateCache& cache, GLenum face) {
  // The arguments are emission, ambient, diffuse, specular and shininess, in the order the compile
  // test's expected lines show. A fresh cache already holds these values, so on a new context this
  // sends nothing.
  cache.SetMaterialColors(face, kBlack, kGrey, kLight, kBlack, 0);
}

// Brackets the body between NewList with GL_COMPILE and EndList, so the body's requests go into
// the list instead of being executed.
template <class Body>
void Compile(TGLStateCache& cache, GLuint list, Body&& body) {
  cache.NewList(list, GL_COMPILE);
  body();
  cache.EndList();
}

// One case: its label, the requests made on a fresh cache, and the lines expected from them.
struct TSequenceCase {
  const char* what;
  std::function<void(TGLStateCache&)> requests;
  Lines expected;
};

TEST(GLStateCache, SendsOnlyRequestsForStateNotAlreadyCurrent) {
  const std::vector<TSequenceCase> cases = {
      {"capability",
       [](TGLStateCache& c) {
         c.DisableCap(GL_LIGHTING);  // off in a fresh context
         c.EnableCap(GL_LIGHTING);
         c.EnableCap(GL_LIGHTING);
         // This is the same request as DisableCap. Lighting is on at this point, so it is sent.
         c.SetCapEnabled(GL_LIGHTING, false);
       },
       {"glEnable(GL_LIGHTING)", "glDisable(GL_LIGHTING)"}},
      {"capability the cache has no initial value for",
       [](TGLStateCache& c) {
         // With no initial value, the first disable is sent and the second finds the plane known
         // off. The expected line shows the enum as a number.
         c.DisableCap(GL_CLIP_PLANE0);
         c.DisableCap(GL_CLIP_PLANE0);
       },
       {"glDisable(0x3000)"}},
      {"material colours, each parameter on its own",
       [](TGLStateCache& c) {
         // Sends nothing, because a fresh cache holds these defaults.
         SetDefaultMaterial(c, GL_FRONT);
         c.SetMaterialColors(GL_FRONT, kBlack, kGrey, kRed, kBlack, 0);
         c.SetMaterialColors(GL_FRONT, kBlack, kGrey, kRed, kBlack, 0);
         // GL_FRONT_AND_BACK is split into per-face requests. The front diffuse is already red, so
         // the front face gets only shininess, while the back face gets diffuse and shininess.
         c.SetMaterialColors(GL_FRONT_AND_BACK, kBlack, kGrey, kRed, kBlack, 30);
       },
       {"glMaterialfv(GL_FRONT, GL_DIFFUSE, [1, 0, 0, 1])", "glMaterialf(GL_FRONT, GL_SHININESS, 30)",
        "glMaterialfv(GL_BACK, GL_DIFFUSE, [1, 0, 0, 1])", "glMaterialf(GL_BACK, GL_SHININESS, 30)"}},
      {"active texture unit",
       [](TGLStateCache& c) {
         // Unit 0 is active in a fresh context, so only the switch to 1 goes out.
         c.SetActiveTextureUnit(0);
         c.SetActiveTextureUnit(1);
         c.SetActiveTextureUnit(1);
       },
       {"glActiveTexture(GL_TEXTURE1)"}},
      {"client-active texture unit",
       [](TGLStateCache& c) {
         c.SetClientActiveTextureUnit(0);
         c.SetClientActiveTextureUnit(2);
         c.SetClientActiveTextureUnit(2);
       },
       {"glClientActiveTexture(GL_TEXTURE2)"}},
      {"texture binding on another unit reactivates the unit active before",
       [](TGLStateCache& c) {
         // Switches to unit 1, binds, and switches straight back to unit 0.
         c.BindTexture(1, GL_TEXTURE_2D, 7);
         // Known already, so nothing is sent, not even a unit switch.
         c.BindTexture(1, GL_TEXTURE_2D, 7);
         c.BindTexture(0, GL_TEXTURE_2D, 0);
       },
       {"glActiveTexture(GL_TEXTURE1)", "glBindTexture(GL_TEXTURE_2D, 7)", "glActiveTexture(GL_TEXTURE0)"}},
      {"texture environment of the unit named, not of the active one",
       [](TGLStateCache& c) {
         // Reaches unit 1 through a switch and a switch back. GL_MODULATE on unit 0 is the initial
         // mode, so the last request sends nothing.
         c.SetTextureEnvMode(1, GL_REPLACE);
         c.SetTextureEnvMode(1, GL_REPLACE);
         c.SetTextureEnvMode(0, GL_MODULATE);
       },
       {"glActiveTexture(GL_TEXTURE1)", "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE)",
        "glActiveTexture(GL_TEXTURE0)"}},
      {"texture target on the active unit, also as a capability",
       [](TGLStateCache& c) {
         // The capability and the target are one value on the active unit, so the second request
         // finds it on already.
         c.EnableCap(GL_TEXTURE_2D);
         c.SetTextureTargetEnabled(GL_TEXTURE_2D, true);
         c.SetActiveTextureUnit(1);
         // Unit 1 keeps its own target state, still off, and DisableCap then acts on unit 1.
         c.SetTextureTargetEnabled(GL_TEXTURE_2D, true);
         c.DisableCap(GL_TEXTURE_2D);
       },
       {"glEnable(GL_TEXTURE_2D)", "glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_2D)",
        "glDisable(GL_TEXTURE_2D)"}},
      {"front face and its flip",
       [](TGLStateCache& c) {
         // GL_CCW is the initial value. Each flip sends the opposite face, and the explicit GL_CW
         // between the flips matches and sends nothing.
         c.SetFrontFace(GL_CCW);
         c.FlipFrontFace();
         c.SetFrontFace(GL_CW);
         c.FlipFrontFace();
       },
       {"glFrontFace(GL_CW)", "glFrontFace(GL_CCW)"}},
      {"point size",
       [](TGLStateCache& c) {
         c.SetPointSize(1);
         c.SetPointSize(5);
         c.SetPointSize(5);
       },
       {"glPointSize(5)"}},
      {"blend function",
       [](TGLStateCache& c) {
         // GL_ONE, GL_ZERO is the initial blend function.
         c.SetBlendFunc(GL_ONE, GL_ZERO);
         c.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         c.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       },
       {"glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"}},
  };
  // Each case gets its own fresh context, so no case inherits state from another.
  for (const TSequenceCase& c : cases) {
    TRecordingGLContext fake;
    c.requests(fake.StateCache());
    EXPECT_EQ(fake.Lines(), c.expected) << c.what;
  }
}

TEST(GLStateCache, MaterialColoursAreNeverTakenAsCurrentWhileColourTrackingMayBeOn) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  cache.EnableCap(GL_COLOR_MATERIAL);
  // Drops the glEnable line, so only the material requests are counted.
  fake.Clear();
  // glColor calls change the tracked colours: every request is sent.
  SetDefaultMaterial(cache, GL_FRONT);
  // Sent again even though it is identical to the previous request.
  SetDefaultMaterial(cache, GL_FRONT);
  // Four colours per request times two requests gives 8.
  EXPECT_EQ(fake.Recorder().Count("glMaterialfv"), 8);
  // Shininess is still cached. The fresh value 0 matches, so it never goes out.
  EXPECT_EQ(fake.Recorder().Count("glMaterialf"), 0) << "shininess is not tracked";
  EXPECT_FALSE(cache.MaterialColor(GL_FRONT, GL_DIFFUSE).has_value());

  // The colours stay unknown after the disable. The first request below sends all four, and the
  // second finds them known: 4 in all.
  cache.DisableCap(GL_COLOR_MATERIAL);
  fake.Clear();
  SetDefaultMaterial(cache, GL_FRONT);
  SetDefaultMaterial(cache, GL_FRONT);
  EXPECT_EQ(fake.Recorder().Count("glMaterialfv"), 4) << "known again once tracking is off";
}

TEST(GLStateCache, ACompileSendsEveryRequestAndChangesNothingTheCacheHolds) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  // Point size 5 is known before the compile starts.
  cache.SetPointSize(5);
  fake.Clear();

  cache.NewList(1, GL_COMPILE);
  EXPECT_TRUE(cache.CompilingDisplayList());
  cache.EnableCap(GL_LIGHTING);
  cache.EnableCap(GL_LIGHTING);
  cache.DisableCap(GL_BLEND);
  SetDefaultMaterial(cache, GL_FRONT);
  // Sent even though the cache already holds 5. The same goes for unit 0 on the next request.
  cache.SetPointSize(5);
  cache.SetActiveTextureUnit(0);
  cache.EndList();
  EXPECT_FALSE(cache.CompilingDisplayList());
  EXPECT_EQ(fake.Lines(), (Lines{
                              "glNewList(1, GL_COMPILE)",
                              "glEnable(GL_LIGHTING)",
                              "glEnable(GL_LIGHTING)",
                              "glDisable(GL_BLEND)",
                              "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 0, 0, 1])",
                              "glMaterialfv(GL_FRONT, GL_AMBIENT, [0.2, 0.2, 0.2, 1])",
                              "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0.8, 0.8, 0.8, 1])",
                              "glMaterialfv(GL_FRONT, GL_SPECULAR, [0, 0, 0, 1])",
                              "glMaterialf(GL_FRONT, GL_SHININESS, 0)",
                              "glPointSize(5)",
                              "glActiveTexture(GL_TEXTURE0)",
                              "glEndList()",
                          }));
  // Nothing of the list was executed: the cache still holds the real state.
  EXPECT_EQ(cache.CapEnabled(GL_LIGHTING), false);
  // Both requests below match what the cache held before the compile, so neither is sent. Only the
  // enable goes out.
  fake.Clear();
  cache.DisableCap(GL_LIGHTING);
  cache.SetPointSize(5);
  EXPECT_TRUE(fake.Lines().empty());
  cache.EnableCap(GL_LIGHTING);
  EXPECT_EQ(fake.Lines(), Lines{"glEnable(GL_LIGHTING)"});
}

TEST(GLStateCache, CallingAListForgetsExactlyWhatItsCompileTouched) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  Compile(cache, 1, [&] {
    cache.EnableCap(GL_LIGHTING);
    cache.SetMaterialColors(GL_BACK, kBlack, kGrey, kRed, kBlack, 0);
  });
  // Set after the compile, outside the list, so the call below does not forget it.
  cache.SetPointSize(3);
  // The list's compile touched lighting and the back material. The front diffuse is forgotten as
  // well, even though only the back face was set.
  cache.CallDisplayList(1);
  EXPECT_FALSE(cache.CapEnabled(GL_LIGHTING).has_value());
  EXPECT_FALSE(cache.MaterialColor(GL_FRONT, GL_DIFFUSE).has_value());
  fake.Clear();
  cache.EnableCap(GL_LIGHTING);     // the list left it on, but the cache must not guess
  cache.EnableCap(GL_LIGHTING);
  cache.DisableCap(GL_BLEND);       // untouched by the list: still known
  cache.SetPointSize(3);            // the same
  // Lighting is sent once and is then known. Blend and point size were never forgotten.
  EXPECT_EQ(fake.Lines(), Lines{"glEnable(GL_LIGHTING)"});
}

TEST(GLStateCache, CallingAListItDidNotSeeCompiledForgetsEverything) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  // List 42 was never compiled through the cache, so every value is forgotten and each request
  // below is sent, initial values included.
  cache.CallDisplayList(42);
  fake.Clear();
  cache.DisableCap(GL_LIGHTING);
  cache.SetPointSize(1);
  cache.SetActiveTextureUnit(0);
  cache.BindTexture(0, GL_TEXTURE_2D, 0);
  cache.SetFrontFace(GL_CCW);
  EXPECT_EQ(fake.Lines(), (Lines{"glDisable(GL_LIGHTING)", "glPointSize(1)", "glActiveTexture(GL_TEXTURE0)",
                                 "glBindTexture(GL_TEXTURE_2D, 0)", "glFrontFace(GL_CCW)"}));
}

TEST(GLStateCache, AListCallingAnotherForgetsWhatThatOneTouchesWhenCalled) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  Compile(cache, 2, [&] { cache.EnableCap(GL_BLEND); });
  // The compile records only the call of list 2, not what list 2 does.
  Compile(cache, 1, [&] { cache.CallDisplayList(2); });
  // List 2 is compiled anew: list 1 now changes what the new list 2 changes.
  Compile(cache, 2, [&] { cache.EnableCap(GL_NORMALIZE); });
  // Follows the call into list 2 as it is compiled now, so normalize is forgotten and blend stays
  // known off.
  cache.CallDisplayList(1);
  EXPECT_EQ(cache.CapEnabled(GL_BLEND), false);
  EXPECT_FALSE(cache.CapEnabled(GL_NORMALIZE).has_value());
  // Lists that call each other do not make the cache loop.
  Compile(cache, 3, [&] { cache.CallDisplayList(4); });
  Compile(cache, 4, [&] {
    cache.CallDisplayList(3);
    cache.EnableCap(GL_FOG);
  });
  // List 3 reaches fog through list 4. The walk stops when it meets list 3 again.
  cache.CallDisplayList(3);
  EXPECT_FALSE(cache.CapEnabled(GL_FOG).has_value());
  EXPECT_EQ(cache.CapEnabled(GL_BLEND), false);
}

TEST(GLStateCache, ACompileAndExecuteListIsRememberedAsExecuted) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  // A compile-and-execute list runs its requests as well, so the cache keeps their values as
  // current.
  cache.NewList(1, GL_COMPILE_AND_EXECUTE);
  cache.EnableCap(GL_LIGHTING);
  cache.EndList();
  EXPECT_EQ(cache.CapEnabled(GL_LIGHTING), true);
}

TEST(GLStateCache, CompilesDoNotNest) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  // EndList with no open list throws, and so does a second NewList while one is open.
  EXPECT_THROW(cache.EndList(), EOpenGLError);
  cache.NewList(1, GL_COMPILE);
  EXPECT_THROW(cache.NewList(2, GL_COMPILE), EOpenGLError);
  // Closes the open list so the context is not left compiling.
  cache.EndList();
}

TEST(GLStateCache, InsideAListABindOnAnotherUnitReturnsToTheUnitTheListSelected) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  cache.NewList(1, GL_COMPILE);
  cache.BindTexture(1, GL_TEXTURE_2D, 3);  // the list does not know the unit it runs with
  cache.SetActiveTextureUnit(2);
  cache.BindTexture(1, GL_TEXTURE_2D, 4);
  cache.EndList();
  // The first bind switches to unit 1 without switching back, because the unit the list runs with
  // is unknown. Once the list has selected unit 2, the second bind returns to unit 2.
  EXPECT_EQ(fake.Lines(), (Lines{
                              "glNewList(1, GL_COMPILE)",
                              "glActiveTexture(GL_TEXTURE1)",
                              "glBindTexture(GL_TEXTURE_2D, 3)",
                              "glActiveTexture(GL_TEXTURE2)",
                              "glActiveTexture(GL_TEXTURE1)",
                              "glBindTexture(GL_TEXTURE_2D, 4)",
                              "glActiveTexture(GL_TEXTURE2)",
                              "glEndList()",
                          }));
  // Nothing in the compile changed the cache's own active unit.
  EXPECT_EQ(cache.ActiveTextureUnit(), 0);
}

TEST(GLStateCache, WithoutMultitextureOnlyUnitZeroExistsAndNoUnitIsSwitched) {
  TRecordingGLContext fake;
  // Set before the cache is fetched from the context.
  fake.GL().ARB_multitexture = false;
  TGLStateCache& cache = fake.StateCache();
  // With this flag off, any unit other than 0 throws.
  EXPECT_THROW(cache.SetActiveTextureUnit(1), EOpenGLError);
  EXPECT_THROW(cache.BindTexture(1, GL_TEXTURE_2D, 3), EOpenGLError);
  EXPECT_THROW(cache.SetClientActiveTextureUnit(1), EOpenGLError);
  cache.CallDisplayList(9);  // active unit unknown now
  fake.Clear();
  cache.SetActiveTextureUnit(0);
  cache.BindTexture(0, GL_TEXTURE_2D, 3);
  cache.SetTextureEnvMode(0, GL_DECAL);
  // Only unit 0 exists, so no glActiveTexture is sent even though the active unit was forgotten.
  // The bind and the env mode go out because the list call forgot them.
  EXPECT_EQ(fake.Lines(), (Lines{"glBindTexture(GL_TEXTURE_2D, 3)",
                                 "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL)"}));
}

TEST(GLStateCache, ADeletedTextureIsNoLongerBound) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  cache.BindTexture(0, GL_TEXTURE_2D, 5);
  // The cache now holds binding 0 on that unit. Binding 0 therefore sends nothing, and binding 5
  // is sent again.
  cache.TextureDeleted(5);
  fake.Clear();
  cache.BindTexture(0, GL_TEXTURE_2D, 0);
  cache.BindTexture(0, GL_TEXTURE_2D, 5);
  EXPECT_EQ(fake.Lines(), Lines{"glBindTexture(GL_TEXTURE_2D, 5)"});
}

TEST(GLStateCache, ATextureTargetSwitchedOnAnUnknownUnitIsForgottenOnEveryUnit) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  Compile(cache, 1, [&] { cache.SetActiveTextureUnit(1); });
  cache.CallDisplayList(1);
  // The active unit is unknown after the call, so the change cannot be placed on one unit and
  // GL_TEXTURE_2D becomes unknown on every unit. GL_TEXTURE_1D was untouched and stays known off.
  cache.SetTextureTargetEnabled(GL_TEXTURE_2D, true);
  EXPECT_FALSE(cache.TextureTargetEnabled(0, GL_TEXTURE_2D).has_value());
  EXPECT_FALSE(cache.TextureTargetEnabled(1, GL_TEXTURE_2D).has_value());
  EXPECT_EQ(cache.TextureTargetEnabled(0, GL_TEXTURE_1D), false);
}

TEST(GLStateCache, InvalidateForgetsEverything) {
  TRecordingGLContext fake;
  TGLStateCache& cache = fake.StateCache();
  // Acts like a call of an unseen list: the disable and all four colours are sent.
  cache.Invalidate();
  fake.Clear();
  cache.DisableCap(GL_CULL_FACE);
  SetDefaultMaterial(cache, GL_BACK);
  EXPECT_EQ(fake.Recorder().Count("glDisable"), 1);
  EXPECT_EQ(fake.Recorder().Count("glMaterialfv"), 4);
}

// ---- against a real context

class TTruthChecker {
public:
  // Holds references to the context's own table and cache, so queries go straight to OpenGL.
  explicit TTruthChecker(TOffscreenGL& offscreen) : gl_(offscreen.GL()), cache_(offscreen.StateCache()) {}

  // Compares every value the cache claims to know with OpenGL's own.
  void Check(const std::string& where) {
    SCOPED_TRACE(where);
    for (GLenum cap : kCaps) {
      // Only values the cache claims to know are compared; unknown ones are skipped.
      if (auto known = cache_.CapEnabled(cap)) {
        EXPECT_EQ(*known, gl_.glIsEnabled(cap) == GL_TRUE) << cap;
      }
    }
    for (GLenum face : {GL_FRONT, GL_BACK}) {
      for (GLenum parameter : {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
        if (auto known = cache_.MaterialColor(face, parameter)) {
          GLfloat actual[4];
          gl_.glGetMaterialfv(face, parameter, actual);
          EXPECT_EQ(*known, (TVector{actual[0], actual[1], actual[2], actual[3]})) << face << ' ' << parameter;
        }
      }
      if (auto known = cache_.MaterialShininess(face)) {
        GLfloat actual = -1;
        gl_.glGetMaterialfv(face, GL_SHININESS, &actual);
        EXPECT_EQ(*known, actual);
      }
    }
    // Read before the loop below changes the active unit.
    const GLint activeTexture = Integer(GL_ACTIVE_TEXTURE);
    if (auto known = cache_.ActiveTextureUnit()) {
      EXPECT_EQ(GLint(GL_TEXTURE0) + *known, activeTexture);
    }
    // Compared without a condition: the client-active unit is treated as always known.
    EXPECT_EQ(GLint(GL_TEXTURE0) + cache_.ClientActiveTextureUnit(), Integer(GL_CLIENT_ACTIVE_TEXTURE));
    for (int unit = 0; unit < kUnits; ++unit) {
      // Switches units directly, bypassing the cache. The restore after the loop keeps the cache's
      // claim about the active unit true.
      gl_.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
      if (auto known = cache_.TextureTargetEnabled(unit, GL_TEXTURE_2D)) {
        EXPECT_EQ(*known, gl_.glIsEnabled(GL_TEXTURE_2D) == GL_TRUE) << "unit " << unit;
      }
      if (auto known = cache_.TextureBinding(unit, GL_TEXTURE_2D)) {
        EXPECT_EQ(GLint(*known), Integer(GL_TEXTURE_BINDING_2D)) << "unit " << unit;
      }
      if (auto known = cache_.TextureEnvMode(unit)) {
        GLint mode = 0;
        gl_.glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(GLint(*known), mode) << "unit " << unit;
      }
    }
    gl_.glActiveTexture(GLenum(activeTexture));
    if (auto known = cache_.FrontFace()) {
      EXPECT_EQ(GLint(*known), Integer(GL_FRONT_FACE));
    }
    if (auto known = cache_.PointSize()) {
      GLfloat size = 0;
      gl_.glGetFloatv(GL_POINT_SIZE, &size);
      EXPECT_EQ(*known, size);
    }
    if (auto known = cache_.BlendFunc()) {
      EXPECT_EQ(GLint(known->first), Integer(GL_BLEND_SRC));
      EXPECT_EQ(GLint(known->second), Integer(GL_BLEND_DST));
    }
    // Any query above that raised an error fails here.
    EXPECT_EQ(gl_.glGetError(), GLenum(GL_NO_ERROR));
  }

  static constexpr GLenum kCaps[] = {GL_LIGHTING, GL_CULL_FACE, GL_BLEND, GL_COLOR_MATERIAL, GL_NORMALIZE,
                                     GL_DEPTH_TEST};
  static constexpr int kUnits = 3;

private:
  // Starts at -1, so a query that writes nothing shows up as a mismatch.
  GLint Integer(GLenum name) {
    GLint value = -1;
    gl_.glGetIntegerv(name, &value);
    return value;
  }

  TGLEntryPoints& gl_;
  TGLStateCache& cache_;
};

TEST(GLStateCacheOnOSMesa, AListThatIsCompiledIsNotExecutedAndAfterItsCallTheCacheAsksAgain) {
  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TGLStateCache& cache = offscreen.StateCache();
  TTruthChecker truth(offscreen);
  // The list name comes from OpenGL itself.
  const GLuint list = gl.glGenLists(1);
  cache.NewList(list, GL_COMPILE);
  cache.EnableCap(GL_LIGHTING);
  cache.SetMaterialColors(GL_FRONT, kBlack, kGrey, kRed, kBlack, 10);
  cache.FlipFrontFace();
  cache.EndList();
  // The compile executed nothing, and the check confirms the cache still holds the values from
  // before it.
  EXPECT_EQ(gl.glIsEnabled(GL_LIGHTING), GL_FALSE);
  truth.Check("after the compile");
  cache.CallDisplayList(list);
  EXPECT_EQ(gl.glIsEnabled(GL_LIGHTING), GL_TRUE);
  truth.Check("after the call");
  // Records only the requests made after the call.
  TGLRecorder recorder(gl);
  cache.DisableCap(GL_LIGHTING);
  cache.FlipFrontFace();
  // Lighting was forgotten, so the disable is sent. The front face was forgotten too, so the flip
  // first queries GL_FRONT_FACE, finds the GL_CW the list set, and sends GL_CCW.
  EXPECT_EQ(recorder.Lines(), (Lines{"glDisable(GL_LIGHTING)", "glGetIntegerv(GL_FRONT_FACE, <ptr>)",
                                     "glFrontFace(GL_CCW)"}));
  truth.Check("after the requests");
}

// A long seeded run of random requests, compiles and calls: after every
// step outside a compile, whatever the cache claims must be OpenGL's state.
TEST(GLStateCacheOnOSMesa, StaysTruthfulThroughRandomRequestsCompilesAndCalls) {
  TOffscreenGL offscreen;
  TGLEntryPoints& gl = offscreen.GL();
  TGLStateCache& cache = offscreen.StateCache();
  TTruthChecker truth(offscreen);
  GLuint textures[2];
  gl.glGenTextures(2, textures);
  // Three consecutive list names starting at firstList.
  const GLuint firstList = gl.glGenLists(3);
  // While GL_COLOR_MATERIAL is on, glColor changes the ambient and diffuse of both faces behind
  // the cache's back, which tests the tracking rule.
  gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const TVector palette[] = {kBlack, kGrey, kLight, kRed, TVector{0, 0.5f, 1, 0.5f}};
  const GLenum modes[] = {GL_MODULATE, GL_REPLACE, GL_DECAL};

  // A fixed seed makes a failing step reproducible.
  std::mt19937 random(20240611);
  // Returns a value from 0 to n - 1 by taking the remainder of the engine's output.
  auto pick = [&random](int n) { return int(random() % unsigned(n)); };
  bool compiling = false;
  GLuint compiled = 0;
  for (int step = 0; step < 3000; ++step) {
    std::string what;
    // Sixteen outcomes: caps and the compile toggle each take two, and 14 and 15 call lists.
    switch (pick(16)) {
      case 0:
      case 1: {
        const GLenum cap = TTruthChecker::kCaps[pick(int(std::size(TTruthChecker::kCaps)))];
        const bool on = pick(2);
        cache.SetCapEnabled(cap, on);
        what = "cap " + std::to_string(cap);
        break;
      }
      case 2: {
        const GLenum faces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
        cache.SetMaterialColors(faces[pick(3)], palette[pick(5)], palette[pick(5)], palette[pick(5)],
                                palette[pick(5)], GLfloat(pick(3) * 20));
        what = "material";
        break;
      }
      case 3: cache.SetActiveTextureUnit(pick(TTruthChecker::kUnits)); what = "active unit"; break;
      case 4: cache.SetClientActiveTextureUnit(pick(TTruthChecker::kUnits)); what = "client unit"; break;
      case 5: cache.SetTextureTargetEnabled(GL_TEXTURE_2D, pick(2)); what = "texture target"; break;
      case 6: {
        const GLuint names[] = {0, textures[0], textures[1]};
        cache.BindTexture(pick(TTruthChecker::kUnits), GL_TEXTURE_2D, names[pick(3)]);
        what = "bind";
        break;
      }
      case 7: cache.SetTextureEnvMode(pick(TTruthChecker::kUnits), modes[pick(3)]); what = "env"; break;
      // Either flips the face or sets one explicitly.
      case 8: pick(2) ? cache.FlipFrontFace() : cache.SetFrontFace(pick(2) ? GL_CW : GL_CCW); what = "face"; break;
      case 9: cache.SetPointSize(GLfloat(1 + pick(3))); what = "point size"; break;
      case 10: cache.SetBlendFunc(GL_SRC_ALPHA, pick(2) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA); what = "blend"; break;
      // Goes straight to OpenGL, bypassing the cache.
      case 11: gl.glColor4f(0.1f * GLfloat(pick(10)), 0.5f, 0.25f, 1); what = "colour"; break;
      case 12:
      case 13:
        // Either opens a compile of a random list or closes the one that is open.
        if (!compiling) {
          compiled = firstList + GLuint(pick(3));
          cache.NewList(compiled, GL_COMPILE);
          compiling = true;
          what = "new list";
        } else {
          cache.EndList();
          compiling = false;
          what = "end list";
        }
        break;
      default: {
        // Lists call only lists of lower names: a cycle would replay without end.
        const GLuint list = firstList + GLuint(pick(3));
        // An equal name is skipped too, so a list never calls itself. Outside a compile, any list
        // may be called.
        if (compiling && list >= compiled) break;
        cache.CallDisplayList(list);
        what = "call list";
        break;
      }
    }
    // Skipped while compiling, because the check's own glActiveTexture calls would be compiled
    // into the open list.
    if (!compiling) truth.Check("step " + std::to_string(step) + ": " + what);
    // Stops at the first failure instead of piling up failures from later steps. The trace names
    // the step.
    if (::testing::Test::HasFailure()) return;
  }
  // Closes a list still open after the last step.
  if (compiling) cache.EndList();
}

}  // namespace
