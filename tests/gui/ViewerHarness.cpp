/*
 * Builds the viewer's main window as the program starts it. It runs inside a fresh temporary
 * program folder that holds the model files a test asks for, while the current folder is a second
 * temporary folder. The constructor fills the folders, sends the exception display into messages_,
 * and runs Initialize, CreateForm and Show in that order. The destructor tears down the forms, the
 * saved mesh copy and the display hook before deleting both folders. Frame waits count
 * FramesRendered, and frame grabs hook OnAfterRender for a single frame. Mouse helpers set FLTK's
 * event globals and hand the event to the main window.
 */
#include "tests/gui/ViewerHarness.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/Application.h"
#include "mesh/MeshObjectList.h"

namespace vxtest {

namespace fs = std::filesystem;

namespace {

// The viewer's background as RGB. CountNonBackground compares the first three bytes of each RGBA
// pixel with it.
constexpr uint8_t kBackground[3] = {172, 197, 249};

// Bytes that begin like a mesh object list but hold a class name that no
// one registered.
const char kMalformed[] = "\x0e\x02\x00\x06\x0bTNoSuchMesh";

// Present copies the model from the source models. Missing leaves no file, so loading reports that
// the file is absent. Malformed writes kMalformed without its closing NUL (sizeof - 1).
void PlaceModel(const std::string& folder, const char* name, TModelFile kind) {
  const fs::path target = fs::path(folder) / name;
  switch (kind) {
    case TModelFile::Present:
      fs::copy_file(fs::path(VEXPLO_MODEL_DIR) / name, target);
      break;
    case TModelFile::Missing:
      break;
    case TModelFile::Malformed: {
      std::ofstream file(target, std::ios::binary);
      file.write(kMalformed, sizeof kMalformed - 1);
      break;
    }
  }
}

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ViewerHarness::ViewerHarness(TModelFile teapot, TModelFile robot, TStartUntil until) {
  char programTemplate[] = "/tmp/vexplo-program-XXXXXX";
  char startTemplate[] = "/tmp/vexplo-start-XXXXXX";
  // mkdtemp fills in the XXXXXX in place. The trailing slash lets a file name be appended
  // directly, as in programFolder_ + "vexplo".
  programFolder_ = std::string(mkdtemp(programTemplate)) + "/";
  startFolder_ = mkdtemp(startTemplate);
  PlaceModel(programFolder_, "teapot.glsm", teapot);
  PlaceModel(programFolder_, "rb.glsm", robot);
  // The current folder holds no model files, so they can only be found through the program folder.
  fs::current_path(startFolder_);

  // Set before Initialize and CreateForm, so the form's creation already sees the program folder
  // and the message capture.
  vx::Application().SetExeName(programFolder_ + "vexplo");
  vx::Application().SetExceptionDisplay([this](const std::string& message) { messages_.push_back(message); });
  vx::Application().SetTitle("Vexplo");
  vx::Application().Initialize();
  vx::Application().CreateForm(vx::Form1);
  vx::Form1->Show();
  // Two frames, so tests start from a window that has already drawn.
  if (until == TStartUntil::FramesDrawn) WaitFrames(2);
}

ViewerHarness::~ViewerHarness() {
  // Forms go first, then the global saved copy, then the display hook. The folder is left before
  // its deletion, and errors are ignored so the destructor does not throw.
  vx::Application().DestroyForms();
  vx::SavedMeshObjects.reset();
  vx::Application().SetExceptionDisplay(nullptr);
  Fl::flush();
  std::error_code ignored;
  fs::current_path("/", ignored);
  fs::remove_all(programFolder_, ignored);
  fs::remove_all(startFolder_, ignored);
}

void ViewerHarness::WaitFrames(int count) {
  // Target = the current count + count, with a 60-second deadline. A failure of the ASSERT ends
  // only this helper.
  const uint64_t target = Form().viewer->FramesRendered() + uint64_t(count);
  const double deadline = Now() + 60;
  while (Form().viewer->FramesRendered() < target && Now() < deadline) Fl::wait(0.05);
  ASSERT_GE(Form().viewer->FramesRendered(), target) << "the viewer stopped drawing";
}

void ViewerHarness::Pump(double seconds) {
  const double end = Now() + seconds;
  while (Now() < end) Fl::wait(0.01);
}

std::vector<uint8_t> ViewerHarness::NextFrame() {
  std::vector<uint8_t> pixels;
  // The hook copies the pixels inside the draw and clears itself, so exactly one frame is read.
  // Invalidate asks for that draw. The hook is cleared again after the wait, and pixels stay empty
  // if no frame came.
  Form().viewer->OnAfterRender = [&](vx::TGLSceneViewer& viewer) {
    pixels = viewer.ReadFramePixels();
    viewer.OnAfterRender = nullptr;
  };
  Form().viewer->Invalidate();
  WaitFrames(1);
  Form().viewer->OnAfterRender = nullptr;
  return pixels;
}

int ViewerHarness::ViewerWidth() const { return Form().viewer->Widget().w(); }
int ViewerHarness::ViewerHeight() const { return Form().viewer->Widget().h(); }

TPicture ViewerHarness::WindowPicture() const {
  Fl_Window& window = Form().Window();
  // Draws pending damage first, so the grab sees the current state.
  Fl::flush();
  return GrabPixels(window, {0, 0, window.w(), window.h()});
}

void ViewerHarness::SaveWindowPicture(const std::string& fileName) const { SavePicture(WindowPicture(), fileName); }

void ExpectViewAndPanelFill(const vx::TForm1& form, int clientWidth, int clientHeight) {
  // The panel keeps a fixed height of 97 at the bottom, so the view takes the rest: for example,
  // 580 - 97 = 483.
  const int panelTop = clientHeight - 97;
  EXPECT_EQ(form.ClientWidth(), clientWidth);
  EXPECT_EQ(form.ClientHeight(), clientHeight);
  const Fl_Widget& view = form.viewer->Widget();
  EXPECT_EQ(view.x(), 0);
  EXPECT_EQ(view.y(), 0);
  EXPECT_EQ(view.w(), clientWidth);
  EXPECT_EQ(view.h(), panelTop);
  const Fl_Widget& panel = form.Panel1->Widget();
  EXPECT_EQ(panel.x(), 0);
  EXPECT_EQ(panel.y(), panelTop);
  EXPECT_EQ(panel.w(), clientWidth);
  EXPECT_EQ(panel.h(), 97);
  const vx::TControl* const panelControls[] = {form.Button1,   form.SpeedBar,  form.Button2,
                                               form.GroupBox1, form.GroupBox2, form.Button7};
  for (const vx::TControl* control : panelControls) {
    // Stored Bounds are relative to the panel. Since the panel starts at x 0, x equals Left and y
    // is panelTop + Top.
    EXPECT_EQ(control->Widget().x(), control->Bounds().Left) << control->Name();
    EXPECT_EQ(control->Widget().y(), panelTop + control->Bounds().Top) << control->Name();
    EXPECT_EQ(control->Widget().w(), control->Bounds().Width) << control->Name();
  }
}

namespace {

// Viewer coordinates become window coordinates by adding the viewer's offset, and root coordinates
// by adding the window's position. With the viewer at (0, 0) and the window at (50, 30), point
// (300, 200) gives e_x 300 and e_x_root 350. The main window then passes the event to the child
// under the point.
void Send(int event, int x, int y, int state) {
  Fl_Window& window = vx::Form1->Window();
  const vx::TControl& viewer = *vx::Form1->viewer;
  Fl::e_x = viewer.Widget().x() + x;
  Fl::e_y = viewer.Widget().y() + y;
  Fl::e_x_root = window.x() + Fl::e_x;
  Fl::e_y_root = window.y() + Fl::e_y;
  Fl::e_state = state;
  Fl::handle(event, &window);
}

}  // namespace

void ViewerHarness::MouseDown(int x, int y, int button, int state) {
  // FL_Button + n is FLTK's key code for mouse button n; e_clicks 0 marks a single press.
  Fl::e_keysym = FL_Button + button;
  Fl::e_clicks = 0;
  Send(FL_PUSH, x, y, state);
}

void ViewerHarness::MouseDrag(int x, int y, int state) { Send(FL_DRAG, x, y, state); }

void ViewerHarness::MouseUp(int x, int y, int button) {
  Fl::e_keysym = FL_Button + button;
  Send(FL_RELEASE, x, y, 0);
}

void ViewerHarness::Wheel(int x, int y, int notchesAway) {
  Fl::e_dx = 0;
  // FLTK reports a wheel turned away from the user as a negative dy, so the count is negated.
  Fl::e_dy = -notchesAway;
  Send(FL_MOUSEWHEEL, x, y, 0);
}

void ViewerHarness::Click(vx::TControl& control) { control.Widget().do_callback(); }

void ViewerHarness::Choose(vx::TComboBox& combo, int index) {
  // Sets the FLTK choice's value, then runs the callback as a user's pick does.
  static_cast<Fl_Choice&>(combo.Widget()).value(index);
  combo.Widget().do_callback();
}

// Alpha is ignored. The i + 3 < size test skips a trailing partial pixel.
int CountNonBackground(const std::vector<uint8_t>& rgba) {
  int count = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (rgba[i] != kBackground[0] || rgba[i + 1] != kBackground[1] || rgba[i + 2] != kBackground[2]) ++count;
  return count;
}

int CountDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Frames of different sizes count as differing in every pixel of the larger one.
  if (a.size() != b.size()) return int(std::max(a.size(), b.size()) / 4);
  int count = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++count;
  return count;
}

}  // namespace vxtest
