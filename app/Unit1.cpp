/*
 * Runs the main window. The constructor publishes every event handler under its name, ReadFormData
 * builds the controls and the scene from stored data and binds the member pointers, and FormCreate
 * loads the first model. The handlers then drive the explosion effect on mesh and keep a saved
 * copy of the mesh's objects so that Reset can undo an explosion. They also orbit and scale the
 * view with the mouse and open web pages. The program folder becomes the current directory before
 * each load, so that bare model file names resolve there.
 */
#include "app/Unit1.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/Unit1Form.h"
#include "app/WebPages.h"
#include "effects/ExplosionFx.h"
#include "gui/Application.h"
#include "gui/CadencerTicker.h"
#include "gui/FormData.h"
#include "gui/Shell.h"
#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLCadencer.h"
#include "platform/GLEffects.h"
#include "platform/GLObjects.h"
#include "platform/SceneGraph.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TForm1, TForm)

TForm1* Form1 = nullptr;
int32_t LastMouseX = 0;
int32_t LastMouseY = 0;
std::unique_ptr<TMeshObjectList> SavedMeshObjects;
TGLBExplosionFX* ExplosionEffect = nullptr;
std::string ProgramFolder;

void InitializeUnit1() {}

// Swapping with an empty string releases the folder's buffer, not only its contents.
void FinalizeUnit1() noexcept { std::string().swap(ProgramFolder); }

// Keeps everything up to and including the last '/': "/opt/vx/vexplo" gives "/opt/vx/", and a bare
// "vexplo" gives an empty string.
std::string FolderOfProgram(const std::string& programFile) {
  const size_t separator = programFile.rfind('/');
  return separator == std::string::npos ? std::string() : programFile.substr(0, separator + 1);
}

void EnterProgramFolder() {
  ProgramFolder = FolderOfProgram(Application().ExeName());
  // With no folder in the program name, the current directory is left as it is.
  if (ProgramFolder.empty()) return;
  if (::chdir(ProgramFolder.c_str()) != 0)
    throw Exception("Cannot make \"" + ProgramFolder + "\" the current folder: " + std::strerror(errno));
}

// ------------------------------------------------------------ creation

template <class... Args>
void TForm1::Publish(std::string name, void (TForm1::*handler)(Args...)) {
  // Wraps the member function in a std::function bound to this object and passes it to
  // PublishHandler under its name. These names are the ones the stored form data uses for OnCreate
  // and its events.
  PublishHandler(std::move(name), std::function<void(Args...)>([this, handler](Args... args) {
                   (this->*handler)(std::forward<Args>(args)...);
                 }));
}

TForm1::TForm1() {
  Publish("FormCreate", &TForm1::FormCreate);
  Publish("Button1Click", &TForm1::Button1Click);
  Publish("Button2Click", &TForm1::Button2Click);
  Publish("CheckOnClick", &TForm1::CheckOnClick);
  Publish("ComboBox1Change", &TForm1::ComboBox1Change);
  Publish("SpeedBarChange", &TForm1::SpeedBarChange);
  Publish("MaxStepsBarChange", &TForm1::MaxStepsBarChange);
  Publish("viewerMouseDown", &TForm1::viewerMouseDown);
  Publish("viewerMouseMove", &TForm1::viewerMouseMove);
  Publish("viewerMouseWheel", &TForm1::viewerMouseWheel);
  Publish("GLCadencer1Progress", &TForm1::GLCadencer1Progress);
  Publish("Button3Click", &TForm1::Button3Click);
  Publish("Button4Click", &TForm1::Button4Click);
  Publish("Button5Click", &TForm1::Button5Click);
  Publish("Button7Click", &TForm1::Button7Click);
  Publish("Button8Click", &TForm1::Button8Click);
}

TForm1::~TForm1() {
  // The ticker is released first, while the cadencer it was built on still exists.
  ticker_.reset();
  // The globals are cleared only when this is the window Form1 points at; destroying any other
  // TForm1 leaves them alone.
  if (Form1 == this) {
    Form1 = nullptr;
    ExplosionEffect = nullptr;
  }
}

void TForm1::ReadFormData() {
  vx::ReadFormData(*this, Form1Data());
  viewer = &ControlNamed<TGLSceneViewer>(*this, "viewer");
  Panel1 = &ControlNamed<TPanel>(*this, "Panel1");
  Label2 = &ControlNamed<TLabel>(*this, "Label2");
  Label1 = &ControlNamed<TLabel>(*this, "Label1");
  Label3 = &ControlNamed<TLabel>(*this, "Label3");
  CheckOn = &ControlNamed<TCheckBox>(*this, "CheckOn");
  Button1 = &ControlNamed<TButton>(*this, "Button1");
  StepBar = &ControlNamed<TProgressBar>(*this, "StepBar");
  MaxStepsBar = &ControlNamed<TTrackBar>(*this, "MaxStepsBar");
  SpeedBar = &ControlNamed<TTrackBar>(*this, "SpeedBar");
  Button2 = &ControlNamed<TButton>(*this, "Button2");
  GroupBox1 = &ControlNamed<TGroupBox>(*this, "GroupBox1");
  Button4 = &ControlNamed<TButton>(*this, "Button4");
  Button3 = &ControlNamed<TButton>(*this, "Button3");
  Button5 = &ControlNamed<TButton>(*this, "Button5");
  Image1 = &ControlNamed<TImage>(*this, "Image1");
  GroupBox2 = &ControlNamed<TGroupBox>(*this, "GroupBox2");
  Button8 = &ControlNamed<TButton>(*this, "Button8");
  ComboBox1 = &ControlNamed<TComboBox>(*this, "ComboBox1");
  Button7 = &ControlNamed<TButton>(*this, "Button7");

  // The scene is owned by scene_, and Scene1 only points into it. Each binding below raises
  // EReadError when the object is missing or is of another class.
  scene_ = std::make_unique<TGLScene>();
  Scene1 = scene_.get();
  ReadSceneData(*Scene1, Scene1Data());
  Camera1 = &SceneObjectNamed<TGLCamera>(*Scene1, "Camera1");
  GLLightSource1 = &SceneObjectNamed<TGLLightSource>(*Scene1, "GLLightSource1");
  R = &SceneObjectNamed<TGLDummyCube>(*Scene1, "R");
  P = &SceneObjectNamed<TGLDummyCube>(*Scene1, "P");
  T = &SceneObjectNamed<TGLDummyCube>(*Scene1, "T");
  mesh = &SceneObjectNamed<TGLFreeForm>(*Scene1, "mesh");
  viewer->SetCamera(&SceneObjectNamed<TGLCamera>(*Scene1, kViewerCamera));

  cadencer_ = std::make_unique<TGLCadencer>();
  GLCadencer1 = cadencer_.get();
  // The progress handler is looked up among those published in the constructor. The lambda drops
  // the cadencer's two time arguments and passes on only the sender.
  TNotifyEvent progress = FindHandler<TNotifyEvent>(kCadencerProgress);
  GLCadencer1->SetOnProgress([progress](TGLCadencer& sender, double, double) { progress(&sender); });
  // The ticker is made last, once the progress handler is in place.
  ticker_ = std::make_unique<TCadencerTicker>(*GLCadencer1);
}

void TForm1::FormCreate(TObject*) {
  // Entering the program folder first lets the bare file name resolve there.
  EnterProgramFolder();
  mesh->LoadMeshFile("teapot.glsm");
  // The fresh load is copied so that RestoreMesh can put the unexploded mesh back.
  SavedMeshObjects = std::make_unique<TMeshObjectList>();
  SavedMeshObjects->CopyFrom(&mesh->MeshObjects());
  // Index 0 is the single explosion effect read from the stored effect collection.
  ExplosionEffect = &ExplosionEffectAt(mesh->Effects(), 0);
  ExplosionEffect->SetMaxSteps(0);
  // The speed is a tenth of the bar's position: the stored range 1..20 gives 0.1..2.0, and the
  // starting position 10 gives 1.0.
  ExplosionEffect->SetSpeed(float(double(SpeedBar->Position()) / 10));
}

// ------------------------------------------------------------ handlers

TGLBExplosionFX& TForm1::Effect() const { return ExplosionEffectAt(mesh->Effects(), 0); }

void TForm1::RestoreMesh() {
  Effect().ResetState();
  CheckOn->SetChecked(false);
  // Until a load has succeeded there is no copy to restore from.
  if (!SavedMeshObjects) return;
  mesh->MeshObjects().CopyFrom(SavedMeshObjects.get());
  mesh->NotifyStructureChange();
}

void TForm1::Button1Click(TObject*) {
  RestoreMesh();
  // Restores first, so that each start explodes the unexploded model, then ticks CheckOn, whose
  // click handler switches SetExploding.
  CheckOn->SetChecked(true);
}

void TForm1::Button2Click(TObject*) { RestoreMesh(); }

// The effect explodes exactly while the box is ticked.
void TForm1::CheckOnClick(TObject*) { Effect().SetExploding(CheckOn->Checked()); }

void TForm1::LoadModel(const std::string& fileName) {
  // The start button stays disabled while the model changes. It is enabled again once the new copy
  // is saved and the effect pointer is rebound.
  Button1->SetEnabled(false);
  Effect().ResetState();
  CheckOn->SetChecked(false);
  EnterProgramFolder();
  mesh->LoadMeshFile(fileName);
  // The saved list is created once and overwritten on every later load.
  if (!SavedMeshObjects) SavedMeshObjects = std::make_unique<TMeshObjectList>();
  SavedMeshObjects->CopyFrom(&mesh->MeshObjects());
  ExplosionEffect = &Effect();
  ExplosionEffect->SetMaxSteps(0);
  Button1->SetEnabled(true);
}

void TForm1::ComboBox1Change(TObject*) {
  // Item 0 is Teapot and item 1 is Robo in the stored list; any other index loads nothing.
  if (ComboBox1->ItemIndex() == 0) LoadModel("teapot.glsm");
  if (ComboBox1->ItemIndex() == 1) LoadModel("rb.glsm");
}

void TForm1::SpeedBarChange(TObject*) { Effect().SetSpeed(float(double(SpeedBar->Position()) / 10)); }

void TForm1::MaxStepsBarChange(TObject*) {
  Effect().SetMaxSteps(MaxStepsBar->Position());
  // The progress bar's maximum follows the step limit, so StepBar spans exactly the allowed steps.
  StepBar->SetMax(MaxStepsBar->Position());
}

void TForm1::viewerMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  LastMouseX = x;
  LastMouseY = y;
}

void TForm1::viewerMouseMove(TObject*, TShiftState shift, int x, int y) {
  // Only a drag with the left button alone turns the view: the shift state must equal ssLeft with
  // no other flag set.
  if (shift != TShiftState{TShiftFlag::ssLeft}) return;
  // Vertical movement becomes the first argument of OrbitTarget and horizontal movement the
  // second. Moving 10 pixels down gives -10.
  Camera1->OrbitTarget(float(LastMouseY - y), float(LastMouseX - x));
  LastMouseX = x;
  LastMouseY = y;
}

void TForm1::viewerMouseWheel(TObject*, TShiftState, int wheelDelta, TPoint, bool&) {
  // Whatever mode the cadencer had before, it is left in ASAP mode after the scaling.
  GLCadencer1->SetMode(TGLCadencerMode::ApplicationIdle);
  // The new scale is R's current X scale plus the wheel delta over 8000, clamped to 0.3..3.5. For
  // example, a delta of 120 on a scale of 1 gives 1.015. All three axes get the same value, so R
  // stays uniformly scaled.
  float s = float(double(wheelDelta) / 8000 + double(R->Scale().X()));
  if (s > 3.5f) s = 3.5f;
  if (s < 0.3f) s = 0.3f;
  R->Scale().SetX(s);
  R->Scale().SetY(s);
  R->Scale().SetZ(s);
  GLCadencer1->SetMode(TGLCadencerMode::ASAP);
}

void TForm1::GLCadencer1Progress(TObject*) {
  viewer->Invalidate();
  // Each tick redraws the view and shows the effect's current step count.
  StepBar->SetPosition(Effect().StepCounter());
}

// The five link buttons each open one page from WebPages.h.
void TForm1::Button3Click(TObject*) { OpenWebAddress(webpages::kGalleryAddress); }
void TForm1::Button4Click(TObject*) { OpenWebAddress(webpages::kHomeAddress); }
void TForm1::Button5Click(TObject*) { OpenWebAddress(webpages::kContactAddress); }
void TForm1::Button7Click(TObject*) { OpenWebAddress(webpages::kHelpAddress); }
void TForm1::Button8Click(TObject*) { OpenWebAddress(webpages::kDownloadAddress); }

}  // namespace vx
