// The main window: a 3D view of one model, the free form `mesh` with the
// explosion effect on it, and a bottom panel of controls. The window's
// components and their settings come from its stored data (Unit1Form.cpp);
// this unit holds the creation handler and the event handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/Controls.h"
#include "gui/SceneViewer.h"

namespace vx {

class TGLBExplosionFX;
class TGLCadencer;
class TGLCamera;
class TGLDummyCube;
class TGLFreeForm;
class TGLLightSource;
class TGLScene;
class TCadencerTicker;
class TMeshObjectList;

class TForm1 : public TForm {
  VX_CLASS(TForm1)
public:
  TForm1();
  ~TForm1() override;

  // ------------------------------------------------ components
  TGLSceneViewer* viewer = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label3 = nullptr;
  TCheckBox* CheckOn = nullptr;
  TButton* Button1 = nullptr;
  TProgressBar* StepBar = nullptr;
  TTrackBar* MaxStepsBar = nullptr;
  TTrackBar* SpeedBar = nullptr;
  TButton* Button2 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TButton* Button4 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button5 = nullptr;
  TImage* Image1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TButton* Button8 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TButton* Button7 = nullptr;
  TGLScene* Scene1 = nullptr;
  TGLCadencer* GLCadencer1 = nullptr;
  TGLCamera* Camera1 = nullptr;
  TGLLightSource* GLLightSource1 = nullptr;
  TGLDummyCube* R = nullptr;
  TGLDummyCube* P = nullptr;
  TGLDummyCube* T = nullptr;
  TGLFreeForm* mesh = nullptr;

  // --------------------------------------------------- handlers
  void FormCreate(TObject* sender);
  void Button1Click(TObject* sender);
  void Button2Click(TObject* sender);
  void CheckOnClick(TObject* sender);
  void ComboBox1Change(TObject* sender);
  void SpeedBarChange(TObject* sender);
  void MaxStepsBarChange(TObject* sender);
  void viewerMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void viewerMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void viewerMouseWheel(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled);
  void GLCadencer1Progress(TObject* sender);
  void Button3Click(TObject* sender);
  void Button4Click(TObject* sender);
  void Button5Click(TObject* sender);
  void Button7Click(TObject* sender);
  void Button8Click(TObject* sender);

protected:
  void ReadFormData() override;

private:
  template <class... Args>
  void Publish(std::string name, void (TForm1::*handler)(Args...));
  // The first four steps of the start button and "Reset".
  void RestoreMesh();
  // The steps of a model choice, for one file.
  void LoadModel(const std::string& fileName);
  TGLBExplosionFX& Effect() const;

  std::unique_ptr<TGLScene> scene_;
  std::unique_ptr<TGLCadencer> cadencer_;
  std::unique_ptr<TCadencerTicker> ticker_;
};

// ------------------------------------------------ the unit's variables
extern TForm1* Form1;
extern int32_t LastMouseX;
extern int32_t LastMouseY;
// A deep copy of mesh's mesh objects, taken right after each load; null
// until a load has succeeded. Lives until the process ends.
extern std::unique_ptr<TMeshObjectList> SavedMeshObjects;
extern TGLBExplosionFX* ExplosionEffect;
// The program file's folder, with its trailing separator.
extern std::string ProgramFolder;

// Unit start-up (nothing) and shutdown (releases ProgramFolder).
void InitializeUnit1();
void FinalizeUnit1() noexcept;

// The folder of a program file: the path cut after its last separator.
std::string FolderOfProgram(const std::string& programFile);
// ProgramFolder := the program file's folder, made the process's current
// directory; raises Exception naming the folder when it cannot be.
void EnterProgramFolder();

}  // namespace vx
