// The per-object render as a sequence of OpenGL calls (recording table).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GLContext.h"
#include "platform/GLEffects.h"
#include "platform/GLRenderGuards.h"
#include "platform/SceneGraph.h"
#include "tests/platform/SceneTestSupport.h"
#include "tests/support/GLRecorder.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;
using vxtest::TRecordingGLContext;

// Marks what runs with one glNormal3f call: x for geometry, y for effects.
void Mark(float x, float y) { CurrentGLEntryPoints().glNormal3f(x, y, 0); }

// A scene object whose geometry is a single glNormal3f(mark, 0, 0) call, so a recording shows
// where and how often its content ran.
class TProbeObject : public TGLSceneObject {
public:
  explicit TProbeObject(float mark) : mark_(mark) {}
  void DrawGeometry(TRenderContextInfo&) override {
    Mark(mark_, 0);
    // The throw comes after the mark, so a failing draw has already issued a call, inside an open
    // display list when one is being compiled.
    if (failDraw) throw Exception("draw failed");
  }
  bool failDraw = false;

private:
  float mark_;
};

// A pre- or post-effect whose hook leaves its mark.
template <class Base>
class TProbeEffect : public Base {
public:
  // The pre- and post-effect probes differ only in their base class. Their mark goes in y, so
  // their calls can be told apart from geometry marks, which go in x.
  TProbeEffect(TXCollection* owner, float mark) : Base(owner), mark_(mark) {}
  void RenderHook(TRenderContextInfo&) override { Mark(0, mark_); }

private:
  float mark_;
};
using TProbePreEffect = TProbeEffect<TGLObjectPreEffect>;
using TProbePostEffect = TProbeEffect<TGLObjectPostEffect>;

class SceneRender : public ::testing::Test {
protected:
  // Render state goes through the recording context's state cache. The recording is cleared after
  // the object is added, so each test sees only the calls of its own render.
  SceneRender() {
    rci.StateCache = &fake.StateCache();
    object = scene.Objects().AddNewChild<TProbeObject>(1.0f);
    fake.Clear();
  }

  // Keeps only the matrix, mark and display list calls, in order. State changes such as enabling
  // blending are left out of the sequence.
  Lines Sequence() const {
    return fake.Lines({"glPushMatrix", "glPopMatrix", "glMultMatrixf", "glNormal3f", "glNewList", "glEndList",
                       "glCallList"});
  }
  int Count(std::string_view name) { return fake.Recorder().Count(name); }

  TRecordingGLContext fake;
  TRenderContextInfo rci{};
  TGLScene scene;
  TProbeObject* object;
};

// The post-effect is added first, yet pre-effects run before the content and in the order they
// were added, 1 then 2, inside their own push and pop within the object's frame. The frame is the
// local matrix, with the position 1, 2, 3 in its last row. The content is compiled into list 1 and
// called, then the post-effect follows inside the same inner push.
TEST_F(SceneRender, PreEffectsRunInTheObjectsFrameBeforeItsContentAndPostEffectsAfter) {
  new TProbePostEffect(&object->Effects(), 3);
  new TProbePreEffect(&object->Effects(), 1);
  new TProbePreEffect(&object->Effects(), 2);
  object->Position().SetCoordinates(1, 2, 3);
  object->Render(rci);
  EXPECT_EQ(Sequence(), (Lines{
                            "glPushMatrix()",
                            "glMultMatrixf([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1])",
                            "glPushMatrix()",
                            "glNormal3f(0, 1, 0)",
                            "glNormal3f(0, 2, 0)",
                            "glPopMatrix()",
                            "glPushMatrix()",
                            "glNewList(1, GL_COMPILE)",
                            "glNormal3f(1, 0, 0)",
                            "glEndList()",
                            "glCallList(1)",
                            "glNormal3f(0, 3, 0)",
                            "glPopMatrix()",
                            "glPopMatrix()",
                        }));
}

// With no effects there is no inner push: one push, the identity matrix, the list and one pop.
TEST_F(SceneRender, WithoutEffectsTheContentIsRenderedInOnePush) {
  object->Render(rci);
  EXPECT_EQ(Sequence(), (Lines{"glPushMatrix()", "glMultMatrixf([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])",
                               "glNewList(1, GL_COMPILE)", "glNormal3f(1, 0, 0)", "glEndList()", "glCallList(1)",
                               "glPopMatrix()"}));
}

// Only the child's mark 5 appears, because the hidden object's pre-effect and geometry are
// skipped. The pushes and pops still balance.
TEST_F(SceneRender, AnInvisibleObjectSkipsItselfAndItsEffectsButRendersItsChildren) {
  new TProbePreEffect(&object->Effects(), 1);
  object->AddNewChild<TProbeObject>(5.0f);
  object->SetVisible(false);
  object->Render(rci);
  const Lines normals = fake.Lines({"glNormal3f"});
  EXPECT_EQ(normals, (Lines{"glNormal3f(5, 0, 0)"}));
  EXPECT_EQ(Count("glPushMatrix"), Count("glPopMatrix"));
}

// After the first render the list is current, and later renders only call it. Two structure
// changes drop the list; the next render compiles it once and clears the structure mark.
TEST_F(SceneRender, TheListIsCompiledOnceAndAgainOnlyAfterAStructureChange) {
  object->Render(rci);
  EXPECT_TRUE(object->HasCurrentDisplayList());
  fake.Clear();
  object->Render(rci);
  EXPECT_EQ(Count("glNewList"), 0);
  EXPECT_EQ(Count("glCallList"), 1);
  object->NotifyStructureChange();
  object->NotifyStructureChange();
  EXPECT_FALSE(object->HasCurrentDisplayList());
  fake.Clear();
  object->Render(rci);
  EXPECT_EQ(Count("glNewList"), 1);
  EXPECT_FALSE(object->StructureChanged());
}

// Either the context's DrawWithoutLists or the object's direct draw sends the geometry straight to
// OpenGL. Both renders record the mark, and neither opens a list.
TEST_F(SceneRender, DrawingDirectlyNeverCompilesAList) {
  rci.DrawWithoutLists = true;
  object->Render(rci);
  object->SetDirectDraw(true);
  rci.DrawWithoutLists = false;
  object->Render(rci);
  EXPECT_EQ(Count("glNewList"), 0);
  EXPECT_EQ(fake.Lines({"glNormal3f"}), (Lines{"glNormal3f(1, 0, 0)", "glNormal3f(1, 0, 0)"}));
}

// The shader's UnApply asks once for another pass, so the list compiled on the first pass is
// called a second time rather than compiled again.
TEST_F(SceneRender, AMaterialPassAskedForReplaysTheListWithoutRebuildingIt) {
  vxtest::TTwoPassShader shader;
  object->Material().SetShader(&shader);
  object->Render(rci);
  EXPECT_EQ(Count("glNewList"), 1);
  EXPECT_EQ(Count("glCallList"), 2);
}

// In both drawing modes, a throw from DrawGeometry must unwind everything the render opened: the
// matrices, an open list, and the blending switched on by the transparency material. The mark
// recorded on the next render shows the geometry drawn or compiled anew, since replaying a list
// records no glNormal3f.
TEST_F(SceneRender, AnExceptionWhileDrawingLeavesNoMaterialListOrMatrixBehind) {
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "through the list");
    object->SetDirectDraw(direct);
    object->Material().SetBlendingMode(TBlendingMode::Transparency);
    object->failDraw = true;
    fake.Clear();
    EXPECT_THROW(object->Render(rci), Exception);
    EXPECT_EQ(Count("glPushMatrix"), Count("glPopMatrix"));
    EXPECT_EQ(Count("glNewList"), Count("glEndList"));
    EXPECT_FALSE(fake.StateCache().CompilingDisplayList());
    EXPECT_EQ(fake.StateCache().CapEnabled(GL_BLEND), std::optional<bool>(false));
    // The next frame draws again in full.
    object->failDraw = false;
    fake.Clear();
    object->Render(rci);
    EXPECT_EQ(fake.Lines({"glNormal3f"}), (Lines{"glNormal3f(1, 0, 0)"}));
  }
}

// A flip scope made with true swaps the front face from CCW to CW for its lifetime and restores it
// when left, here through an exception. A scope made with false changes nothing, either on entry
// or on exit.
TEST_F(SceneRender, AnExceptionInsideAFlipScopeRestoresTheWinding) {
  TGLStateCache& cache = fake.StateCache();
  cache.SetFrontFace(GL_CCW);
  try {
    TGLFrontFaceFlipScope flip(cache, true);
    EXPECT_EQ(cache.FrontFace(), std::optional<GLenum>(GL_CW));
    throw Exception("draw failed");
  } catch (const Exception&) {
  }
  EXPECT_EQ(cache.FrontFace(), std::optional<GLenum>(GL_CCW));
  {
    TGLFrontFaceFlipScope noFlip(cache, false);
    EXPECT_EQ(cache.FrontFace(), std::optional<GLenum>(GL_CCW));
  }
  EXPECT_EQ(cache.FrontFace(), std::optional<GLenum>(GL_CCW));
}

// With materials off, the transparency material is never applied, so nothing is enabled, while the
// geometry list is still called once.
TEST_F(SceneRender, MaterialsOffDrawsTheGeometryWithoutTheMaterial) {
  object->Material().SetBlendingMode(TBlendingMode::Transparency);
  rci.MaterialsOff = true;
  object->Render(rci);
  EXPECT_EQ(Count("glEnable"), 0) << "blending is never switched on";
  EXPECT_EQ(Count("glCallList"), 1);
}

}  // namespace
}  // namespace vx
