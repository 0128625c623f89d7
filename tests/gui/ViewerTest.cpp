// The viewer's main window, made as the program makes it and driven like a
// user drives it: through the controls' callbacks and synthetic mouse
// events, on a real window under Xvfb.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Unit1.h"
#include "app/Unit1Form.h"
#include "app/WebPages.h"
#include "effects/ExplosionFx.h"
#include "gui/Application.h"
#include "gui/FormData.h"
#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLCadencer.h"
#include "platform/GLEffects.h"
#include "platform/GLObjects.h"
#include "tests/gui/ViewerHarness.h"

namespace vx {
namespace {

using vxtest::CountDifferent;
using vxtest::CountNonBackground;
using vxtest::TModelFile;
using vxtest::ViewerHarness;

namespace fs = std::filesystem;

// The first effect on the mesh's effect list, taken as the explosion effect; tests read the
// effect's state through it.
TGLBExplosionFX& Effect() { return ExplosionEffectAt(Form1->mesh->Effects(), 0); }

// Copies Count items out of the list's storage, so the snapshot stays as it is while later steps
// change the list.
std::vector<TAffineVector> Items(const TAffineVectorList& list) {
  return std::vector<TAffineVector>(list.List(), list.List() + list.Count());
}

// Sum of vertices over all mesh objects, used to tell the teapot from the robot.
int VertexCount(const TMeshObjectList& list) {
  int count = 0;
  for (int i = 0; i < list.Count(); ++i) count += list.Get(i)->Vertices().Count();
  return count;
}

int VertexCount(const TGLBaseMesh& mesh) { return VertexCount(mesh.MeshObjects()); }

// What reading a file of these bytes into a mesh says.
std::string LoadMessage(const std::string& path) {
  // A mesh outside the form. The text it throws for the same file is the message the viewer should
  // show. An empty string means the load succeeded, and callers reject that.
  TGLFreeForm mesh;
  try {
    mesh.LoadMeshFile(path);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

TEST(Viewer, StartedFromAnotherFolderShowsTheIntactTeapot) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  EXPECT_EQ(Application().Title(), "Vexplo");
  EXPECT_STREQ(form.Window().label(), "VEXPLO v1.0");
  // The harness started in the start folder, yet the current folder is now the program folder.
  EXPECT_EQ(fs::current_path().string() + "/", viewer.ProgramFolder());
  EXPECT_EQ(ProgramFolder, viewer.ProgramFolder());
  // The streamed front() is evaluated only when the check fails, that is, when a message exists.
  EXPECT_TRUE(viewer.Messages().empty()) << viewer.Messages().front();

  // Position 10 pairs with speed 1.0. With the SpeedBar test's 1 → 0.1 and 20 → 2.0, speed is
  // position / 10.
  EXPECT_EQ(form.SpeedBar->Position(), 10);
  EXPECT_EQ(Effect().Speed(), 1.0f);
  EXPECT_EQ(Effect().MaxSteps(), 0);
  EXPECT_FALSE(Effect().Exploding());
  EXPECT_FALSE(form.StepBar->Visible());
  EXPECT_FALSE(form.CheckOn->Visible());
  EXPECT_TRUE(form.Button1->Enabled());
  ASSERT_NE(SavedMeshObjects, nullptr);
  EXPECT_EQ(SavedMeshObjects->Count(), form.mesh->MeshObjects().Count());
  EXPECT_EQ(ExplosionEffect, &Effect());

  const std::vector<uint8_t> frame = viewer.NextFrame();
  const int w = viewer.ViewerWidth(), h = viewer.ViewerHeight();
  // More than 1/400 of the view: a 1280 x 700 view needs over 2240 pixels.
  EXPECT_GT(CountNonBackground(frame), w * h / 400) << "the teapot covers a part of the view";
  // Byte offset of the pixel in row h / 2 and column w / 2, times 4 for RGBA.
  const uint8_t* centre = &frame[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
  EXPECT_TRUE(centre[0] != 172 || centre[1] != 197 || centre[2] != 249) << "the teapot is at the centre";
  viewer.SaveWindowPicture("viewer-teapot.png");
}

TEST(Viewer, OpensMaximisedWithThePanelAtTheBottom) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  int x = 0, y = 0, w = 0, h = 0;
  Fl::screen_work_area(x, y, w, h);
  // Maximised: the client area equals the work area that FLTK reports.
  EXPECT_EQ(form.ClientWidth(), w);
  EXPECT_EQ(form.ClientHeight(), h);
  EXPECT_EQ(form.Panel1->Widget().h(), 97);
  EXPECT_EQ(form.Panel1->Widget().y(), h - 97);
  EXPECT_EQ(form.Panel1->Widget().w(), w);
  EXPECT_EQ(viewer.ViewerWidth(), w);
  EXPECT_EQ(viewer.ViewerHeight(), h - 97);
  // Controls keep their places inside the panel.
  EXPECT_EQ(form.Button1->Widget().x(), 9);
  EXPECT_EQ(form.Button1->Widget().y(), h - 97 + 3);
  // Button7 keeps its stored x of 1016, whatever the form's width.
  EXPECT_EQ(form.Button7->Widget().x(), 1016);
  // The logo takes the size of its picture.
  EXPECT_EQ(form.Image1->Widget().w(), 200);
  EXPECT_EQ(form.Image1->Widget().h(), 97);
  // The texture picture is held but never drawn.
  EXPECT_EQ(form.mesh->Material().Texture().Image().Width, 512);
  EXPECT_EQ(form.mesh->Material().Texture().Image().Height, 512);
  EXPECT_FALSE(form.mesh->Material().Texture().Enabled());
}

// TStartUntil::Shown leaves FramesRendered at 0. Even then, every pixel of the view has to be the
// background 172, 197, 249.
TEST(Viewer, TheViewShowsItsBackgroundBeforeTheFirstFrameIsDrawn) {
  ViewerHarness viewer(TModelFile::Present, TModelFile::Present, vxtest::TStartUntil::Shown);
  TForm1& form = viewer.Form();
  ASSERT_EQ(form.viewer->FramesRendered(), 0u) << "nothing drawn yet";
  Fl_Window& view = static_cast<Fl_Window&>(form.viewer->Widget());
  ASSERT_TRUE(view.shown());
  const vxtest::TPicture firstPaint = vxtest::GrabPixels(view, {0, 0, view.w(), view.h()});
  int other = 0;
  for (const vxtest::TRGB pixel : firstPaint.Pixels) other += !(pixel == vxtest::TRGB{172, 197, 249});
  EXPECT_EQ(other, 0) << "pixels of the view in another colour than its background";
}

// For each group box, a picture of the window is taken with and without its children. The
// caption's rows are found in the bare picture, and any difference in those rows means a child
// draws over the caption.
TEST(Viewer, NoChildCoversTheCaptionOfAGroupBox) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  int boxes = 0;
  for (const TControlData& boxData : Form1Data().Controls) {
    if (boxData.Kind != TControlKind::GroupBox) continue;
    ++boxes;
    SCOPED_TRACE(boxData.Name);
    const Fl_Widget& box = ControlNamed<TGroupBox>(form, boxData.Name).Widget();
    std::vector<TControl*> children;
    for (const TControlData& data : Form1Data().Controls)
      if (data.Parent == boxData.Name) children.push_back(form.FindControl(data.Name));
    ASSERT_FALSE(children.empty());

    const vxtest::TPicture withChildren = viewer.WindowPicture();
    for (TControl* child : children) child->SetVisible(false);
    const vxtest::TPicture bare = viewer.WindowPicture();
    for (TControl* child : children) child->SetVisible(true);

    // The caption's rows: those inside the frame that hold anything but the
    // box's ground while the box is empty.
    const int inset = 3;
    // The ground colour is sampled inside the bottom-right corner, 3 pixels in, far from the
    // caption.
    const vxtest::TRGB ground = bare.At(box.x() + box.w() - inset - 1, box.y() + box.h() - inset - 1);
    int captionTop = -1, captionBottom = -1;
    for (int y = box.y() + inset; y < box.y() + box.h() - inset; ++y)
      for (int x = box.x() + inset; x < box.x() + box.w() - inset; ++x)
        if (!(bare.At(x, y) == ground)) {
          if (captionTop < 0) captionTop = y;
          captionBottom = y;
        }
    ASSERT_GE(captionTop, 0) << "the caption is drawn";
    // A gap of 7 means at least 8 rows.
    EXPECT_GE(captionBottom - captionTop, 7) << "a caption of one line, descenders included";

    // Every row down to the caption's lowest, inside the frame (a control
    // beside the box may overlap its edge).
    int covered = 0;
    for (int y = box.y() + inset; y <= captionBottom; ++y)
      for (int x = box.x() + inset; x < box.x() + box.w() - inset; ++x)
        covered += !(withChildren.At(x, y) == bare.At(x, y));
    EXPECT_EQ(covered, 0) << "caption pixels that a child covers";
  }
  // The form data holds exactly two group boxes.
  EXPECT_EQ(boxes, 2);
}

TEST(Viewer, TheWindowIsResizableAndThePanelStaysAtTheBottom) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  Fl_Window& window = form.Window();
  // The size hints leave the window free to change its size.
  const vxtest::TSizeLimits limits = vxtest::SizeLimits(window);
  // Fails only when a maximum is set and it is no larger than the minimum in both directions, that
  // is, when the size is pinned.
  EXPECT_FALSE(limits.HasMaximum && limits.MaxWidth <= limits.MinWidth && limits.MaxHeight <= limits.MinHeight)
      << "pinned to " << limits.MaxWidth << " x " << limits.MaxHeight;
  EXPECT_LT(limits.MinWidth, 1105);
  EXPECT_LT(limits.MinHeight, 580);

  // The last size leaves a view only 120 - 97 = 23 pixels high.
  const std::pair<int, int> sizes[] = {{1105, 580}, {800, 300}, {1600, 1000}, {640, 120}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    vxtest::ResizeLikeAUser(window, width, height);
    vxtest::ExpectViewAndPanelFill(form, width, height);
    const std::vector<uint8_t> frame = viewer.NextFrame();
    // For example, 800 x 300 gives 800 * 203 * 4 = 649600 bytes.
    EXPECT_EQ(frame.size(), size_t(width) * size_t(height - 97) * 4) << "the frame fills the view";
  }
}

TEST(Viewer, TheStartButtonExplodesTheModelAndResetRestoresIt) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  const std::vector<uint8_t> intact = viewer.NextFrame();
  const int intactObjects = form.mesh->MeshObjects().Count();

  // Button1 checks CheckOn and starts the effect at once. The intact mesh is replaced by faces on
  // the next frame.
  viewer.Click(*form.Button1);
  EXPECT_TRUE(form.CheckOn->Checked());
  EXPECT_TRUE(Effect().Exploding());
  viewer.WaitFrames(1);
  EXPECT_EQ(form.mesh->MeshObjects().Count(), 0) << "the intact mesh is gone";
  ASSERT_GT(Effect().FaceCount(), 1000);
  const std::vector<TAffineVector> before = Items(Effect().TriangleVertices());
  viewer.WaitFrames(3);
  const std::vector<TAffineVector> after = Items(Effect().TriangleVertices());
  ASSERT_EQ(before.size(), after.size());
  int moved = 0;
  // Counts faces whose first-vertex x or y changed; more than 90% of them have to move.
  for (size_t i = 0; i < before.size(); ++i) moved += before[i].x != after[i].x || before[i].y != after[i].y;
  EXPECT_GT(moved, int(before.size()) * 9 / 10) << "the faces move from frame to frame";
  viewer.WaitFrames(20);
  viewer.SaveWindowPicture("viewer-exploding.png");
  EXPECT_GT(CountDifferent(intact, viewer.NextFrame()), 1000);

  // "Reset" clears the faces and puts back as many mesh objects as before. The next frame matches
  // the first pixel for pixel.
  viewer.Click(*form.Button2);
  EXPECT_FALSE(Effect().Exploding());
  EXPECT_FALSE(form.CheckOn->Checked());
  EXPECT_EQ(Effect().FaceCount(), 0);
  EXPECT_EQ(form.mesh->MeshObjects().Count(), intactObjects);
  const std::vector<uint8_t> restored = viewer.NextFrame();
  EXPECT_EQ(CountDifferent(intact, restored), 0) << "the intact model, as at the start";
}

TEST(Viewer, PressingStartAgainStartsAFreshExplosionFromTheIntactModel) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  viewer.Click(*form.Button1);
  viewer.WaitFrames(5);
  const int faces = Effect().FaceCount();
  const TAffineVector firstSpin = Effect().FaceSpins().List()[0];
  viewer.Click(*form.Button1);
  // The second click restores the intact model at once. The next frame captures the same number of
  // faces again, with fresh spins.
  EXPECT_EQ(Effect().FaceCount(), 0);
  EXPECT_GT(form.mesh->MeshObjects().Count(), 0) << "restored before the next capture";
  viewer.WaitFrames(1);
  EXPECT_EQ(Effect().FaceCount(), faces);
  const TAffineVector secondSpin = Effect().FaceSpins().List()[0];
  EXPECT_TRUE(firstSpin.x != secondSpin.x || firstSpin.y != secondSpin.y || firstSpin.z != secondSpin.z)
      << "new random spins";
}

// With the cadencer off, three Invalidate calls before a draw make one frame, and so one step.
TEST(Viewer, SeveralRepaintRequestsBeforeADrawMakeOneFrameAndOneStep) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  form.GLCadencer1->SetEnabled(false);  // only our requests draw now
  viewer.Click(*form.Button1);
  viewer.NextFrame();  // the capture and the first step
  viewer.Pump(0.2);
  const std::vector<TAffineVector> before = Items(Effect().TriangleVertices());
  const uint64_t frames = form.viewer->FramesRendered();
  for (int i = 0; i < 3; ++i) form.viewer->Invalidate();
  viewer.WaitFrames(1);
  viewer.Pump(0.2);
  EXPECT_EQ(form.viewer->FramesRendered(), frames + 1);
  // One step of the first face from where it was: its centre moved by its
  // direction times the speed, once.
  const std::vector<TAffineVector> after = Items(Effect().TriangleVertices());
  const TAffineVector direction = Effect().FaceDirections().List()[0];
  // The x of the first triangle's centroid, before and after. It has to move by direction.x *
  // Speed, at the default speed of 1.0.
  const float movedX = (after[0].x + after[1].x + after[2].x) / 3 - (before[0].x + before[1].x + before[2].x) / 3;
  EXPECT_NEAR(movedX, direction.x * Effect().Speed(), 1e-3);
}

TEST(Viewer, TheModelChoiceLoadsTheRobotAndTheTeapotAgain) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  const int teapotVertices = VertexCount(*form.mesh);
  viewer.Click(*form.Button1);
  viewer.WaitFrames(2);

  viewer.Choose(*form.ComboBox1, 1);
  EXPECT_TRUE(viewer.Messages().empty());
  EXPECT_TRUE(form.Button1->Enabled());
  EXPECT_FALSE(Effect().Exploding());
  EXPECT_EQ(Effect().MaxSteps(), 0);
  // The explosion stops and MaxSteps is 0, but the speed set by the bar stays.
  EXPECT_EQ(Effect().Speed(), 1.0f) << "a model switch leaves the speed alone";
  const int robotVertices = VertexCount(*form.mesh);
  EXPECT_NE(robotVertices, teapotVertices);
  EXPECT_EQ(SavedMeshObjects->Count(), form.mesh->MeshObjects().Count());
  const std::vector<uint8_t> robot = viewer.NextFrame();
  EXPECT_GT(CountNonBackground(robot), viewer.ViewerWidth() * viewer.ViewerHeight() / 200);
  viewer.SaveWindowPicture("viewer-robot.png");

  // The start button explodes the robot; "Reset" brings the robot back.
  viewer.Click(*form.Button1);
  viewer.WaitFrames(2);
  viewer.Click(*form.Button2);
  EXPECT_EQ(VertexCount(*form.mesh), robotVertices);

  viewer.Choose(*form.ComboBox1, 0);
  EXPECT_EQ(VertexCount(*form.mesh), teapotVertices);
  EXPECT_TRUE(viewer.Messages().empty());
}

// name labels the parameter in test names, both through PrintTo and through the name generator
// below.
struct BadRobot {
  const char* name;
  TModelFile file;
};

void PrintTo(const BadRobot& robot, std::ostream* out) { *out << robot.name; }

class ViewerBadRobot : public ::testing::TestWithParam<BadRobot> {};

TEST_P(ViewerBadRobot, ShowsTheMessageKeepsStartDisabledAndResetRestoresTheTeapot) {
  ViewerHarness viewer(TModelFile::Present, GetParam().file);
  TForm1& form = viewer.Form();
  const int teapotVertices = VertexCount(*form.mesh);
  // For a missing file the text is fixed. For a malformed one it is whatever a fresh mesh load
  // throws, so the test does not depend on that wording.
  const std::string expected = GetParam().file == TModelFile::Missing
                                   ? std::string("File not found: \"rb.glsm\"")
                                   : LoadMessage(viewer.ProgramFolder() + "rb.glsm");
  ASSERT_FALSE(expected.empty());

  viewer.Choose(*form.ComboBox1, 1);
  ASSERT_EQ(viewer.Messages().size(), 1u);
  EXPECT_EQ(viewer.Messages()[0], expected);
  EXPECT_FALSE(form.Button1->Enabled());
  // A failed load leaves the kept copy as it was.
  EXPECT_EQ(VertexCount(*SavedMeshObjects), teapotVertices) << "the kept copy still holds the teapot";

  // The window keeps working: frames go on, and "Reset" restores the teapot.
  viewer.WaitFrames(3);
  viewer.Click(*form.Button2);
  EXPECT_EQ(VertexCount(*form.mesh), teapotVertices);
  EXPECT_GT(CountNonBackground(viewer.NextFrame()), 1000);
  // Start stays disabled after "Reset" and is enabled again only by the later successful choice of
  // the teapot.
  EXPECT_FALSE(form.Button1->Enabled()) << "until a later choice succeeds";
  viewer.Choose(*form.ComboBox1, 0);
  EXPECT_TRUE(form.Button1->Enabled());
  EXPECT_EQ(viewer.Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerBadRobot,
                         ::testing::Values(BadRobot{"Missing", TModelFile::Missing},
                                           BadRobot{"Malformed", TModelFile::Malformed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Viewer, AMissingTeapotAtStartShowsTheMessageAndTheWindowStaysUsable) {
  ViewerHarness viewer(TModelFile::Missing, TModelFile::Present);
  TForm1& form = viewer.Form();
  ASSERT_EQ(viewer.Messages().size(), 1u);
  EXPECT_EQ(viewer.Messages()[0], "File not found: \"teapot.glsm\"");
  // Without the teapot there is no kept copy and no effect pointer. Effect() still finds an effect
  // on the mesh, with speed 0.
  EXPECT_EQ(SavedMeshObjects, nullptr);
  EXPECT_EQ(ExplosionEffect, nullptr);
  EXPECT_EQ(Effect().Speed(), 0.0f);
  EXPECT_EQ(CountNonBackground(viewer.NextFrame()), 0) << "the background only";

  // Start and "Reset" have nothing to restore and raise nothing.
  viewer.Click(*form.Button1);
  viewer.WaitFrames(2);
  viewer.Click(*form.Button2);
  viewer.WaitFrames(1);
  EXPECT_EQ(viewer.Messages().size(), 1u);

  // A model switch creates the kept copy.
  viewer.Choose(*form.ComboBox1, 1);
  EXPECT_EQ(viewer.Messages().size(), 1u);
  ASSERT_NE(SavedMeshObjects, nullptr);
  EXPECT_GT(SavedMeshObjects->Count(), 0);
  EXPECT_GT(CountNonBackground(viewer.NextFrame()), 1000);
  viewer.Click(*form.Button1);
  viewer.WaitFrames(2);
  EXPECT_GT(Effect().FaceCount(), 0);
}

// A shift drag changes nothing. A plain left drag orbits at a fixed distance and updates the last
// position. A right press sets the last position, but a right drag does not orbit.
TEST(Viewer, ALeftDragOrbitsTheCameraAndAShiftDragDoesNot) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  const TVector start = form.Camera1->AbsolutePosition();

  viewer.MouseDown(300, 200, 1, FL_BUTTON1);
  EXPECT_EQ(LastMouseX, 300);
  EXPECT_EQ(LastMouseY, 200);
  // The first shift drag is at the press point itself, then one moves 40, 30 away.
  viewer.MouseDrag(300, 200, FL_BUTTON1 | FL_SHIFT);
  viewer.MouseDrag(340, 230, FL_BUTTON1 | FL_SHIFT);
  viewer.MouseUp(340, 230, 1);
  EXPECT_EQ(form.Camera1->AbsolutePosition().x, start.x);
  EXPECT_EQ(form.Camera1->AbsolutePosition().y, start.y);
  EXPECT_EQ(form.Camera1->AbsolutePosition().z, start.z);
  EXPECT_EQ(LastMouseX, 300) << "a shift drag does not move the last position";

  viewer.MouseDown(300, 200, 1, FL_BUTTON1);
  viewer.MouseDrag(330, 190, FL_BUTTON1);
  viewer.MouseUp(330, 190, 1);
  const TVector moved = form.Camera1->AbsolutePosition();
  EXPECT_GT(std::fabs(moved.x - start.x) + std::fabs(moved.z - start.z), 1.0f) << "the camera orbits";
  EXPECT_EQ(LastMouseX, 330);
  EXPECT_EQ(LastMouseY, 190);
  // The distance to the target is kept.
  const TVector target = form.mesh->AbsolutePosition();
  const auto distance = [&](const TVector& p) {
    // Three-argument hypot gives the straight-line distance to the mesh.
    return std::hypot(p.x - target.x, p.y - target.y, p.z - target.z);
  };
  EXPECT_NEAR(distance(moved), distance(start), 1e-3);

  // A right-button press sets the last position but a right drag does not orbit.
  viewer.MouseDown(10, 10, 3, FL_BUTTON3);
  EXPECT_EQ(LastMouseX, 10);
  viewer.MouseDrag(60, 60, FL_BUTTON3);
  viewer.MouseUp(60, 60, 3);
  EXPECT_EQ(form.Camera1->AbsolutePosition().x, moved.x);
  EXPECT_EQ(LastMouseX, 10);
}

// Each notch adds 0.015 to all three axes, within 0.3 to 3.5. 1.0 + 0.015 = 1.015, then 1.015 - 2
// * 0.015 = 0.985. 100 notches down would give 0.985 - 1.5, which is held at 0.3. 300 notches up
// would give 4.8, which is held at 3.5.
TEST(Viewer, TheWheelScalesRByAStepANotchWithinItsLimits) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  EXPECT_EQ(form.R->Scale().X(), 1.0f);
  viewer.Wheel(200, 200, 1);
  EXPECT_FLOAT_EQ(form.R->Scale().X(), 1.015f);
  EXPECT_EQ(form.R->Scale().Y(), form.R->Scale().X());
  EXPECT_EQ(form.R->Scale().Z(), form.R->Scale().X());
  viewer.Wheel(200, 200, -2);
  EXPECT_FLOAT_EQ(form.R->Scale().X(), 0.985f);
  // Wheeling leaves the cadencer in ASAP mode.
  EXPECT_EQ(form.GLCadencer1->Mode(), TGLCadencerMode::ASAP);
  for (int i = 0; i < 100; ++i) viewer.Wheel(200, 200, -1);
  EXPECT_EQ(form.R->Scale().X(), 0.3f);
  for (int i = 0; i < 300; ++i) viewer.Wheel(200, 200, 1);
  EXPECT_EQ(form.R->Scale().X(), 3.5f);
  EXPECT_EQ(form.R->Scale().Z(), 3.5f);
}

TEST(Viewer, TheSpeedBarSetsTheEffectsSpeed) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  form.SpeedBar->SetPosition(1);
  EXPECT_FLOAT_EQ(Effect().Speed(), 0.1f);
  form.SpeedBar->SetPosition(20);
  EXPECT_FLOAT_EQ(Effect().Speed(), 2.0f);
  // The hidden step limit and its bar.
  form.MaxStepsBar->SetPosition(5);
  EXPECT_EQ(Effect().MaxSteps(), 5);
  EXPECT_EQ(form.StepBar->Max(), 5);
  // 12 frames are enough for 5 steps. The step bar catches up with the counter within two more
  // frames.
  viewer.Click(*form.Button1);
  viewer.WaitFrames(12);
  EXPECT_EQ(Effect().StepCounter(), 5);
  EXPECT_FALSE(Effect().Exploding()) << "stopped at the limit";
  viewer.WaitFrames(2);
  EXPECT_EQ(form.StepBar->Position(), 5);
}

// With the effect list cleared, the tick's handler fails. The message is shown once and the
// cadencer is disabled, so no more frames come from ticks. An explicit Invalidate still draws, and
// adds no second message.
TEST(Viewer, AnExceptionInACadencerTickIsShownOnceAndStopsTheCadencer) {
  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  // Without the effect the progress handler cannot find item 0.
  form.mesh->Effects().Clear();
  viewer.Pump(0.3);
  ASSERT_EQ(viewer.Messages().size(), 1u);
  EXPECT_FALSE(form.GLCadencer1->Enabled());
  const uint64_t frames = form.viewer->FramesRendered();
  viewer.Pump(0.3);
  EXPECT_EQ(form.viewer->FramesRendered(), frames) << "no more ticks";
  form.viewer->Invalidate();
  viewer.WaitFrames(1);  // other repaints still draw
  EXPECT_EQ(viewer.Messages().size(), 1u);
}

TEST(Viewer, EachWebButtonHandsTheOpenerItsAddress) {
  // A stand-in for the desktop's opener, first on the path, writes the
  // arguments it was given.
  char folderTemplate[] = "/tmp/vexplo-opener-XXXXXX";
  // xdg-open in this folder comes first on PATH. Each call appends a line with the argument count,
  // a bar and the first argument.
  const std::string folder = mkdtemp(folderTemplate);
  const std::string log = folder + "/opened";
  {
    std::ofstream script(folder + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log << "'\n";
  }
  // owner_all gives read, write and execute, so the script can run.
  fs::permissions(folder + "/xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder + ":" + path).c_str(), 1);

  ViewerHarness viewer;
  TForm1& form = viewer.Form();
  const std::vector<std::pair<TButton*, std::string>> buttons{
      {form.Button4, webpages::kHomeAddress},    {form.Button3, webpages::kGalleryAddress},
      {form.Button5, webpages::kContactAddress}, {form.Button7, webpages::kHelpAddress},
      {form.Button8, webpages::kDownloadAddress}};
  std::string expected;
  // Each button should produce exactly one call with one argument: "1|" and its address. The log
  // is polled for up to 200 × 25 ms = 5 s per button, until its text reaches the expected length.
  for (const auto& [button, address] : buttons) {
    viewer.Click(*button);
    expected += "1|" + address + "\n";
    // The opener runs on its own; wait for its line.
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().size() >= expected.size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected);
  // The help and download buttons carry their own fixed addresses and captions.
  EXPECT_EQ(std::string(webpages::kHelpAddress), "https://www.example.com/vexplo-hlp");
  EXPECT_EQ(std::string(webpages::kDownloadAddress), "https://www.example.com/vexplo-new");
  EXPECT_EQ(form.Button7->Caption(), "ONLINE HELP");
  EXPECT_EQ(form.Button8->Caption(), "Download NEW");
  EXPECT_TRUE(viewer.Messages().empty());
  setenv("PATH", path.c_str(), 1);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vx
