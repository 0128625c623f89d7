// The program body: unit start-ups, the application's title, the main
// window, the message loop, then the unit shutdowns in reverse order.
// The program writes no files: the platform's log goes to standard error.
#include "app/Unit1.h"
#include "effects/EffectsUnits.h"
#include "gui/Application.h"
#include "mesh/MeshUnits.h"

int main() {
  vx::InitializeMeshUnits();
  vx::InitializeEffectsUnits();
  vx::InitializeUnit1();

  vx::Application().SetTitle("Vexplo");
  vx::Application().Initialize();
  vx::Application().CreateForm(vx::Form1);
  vx::Application().Run();
  vx::Application().DestroyForms();

  vx::FinalizeUnit1();
  vx::FinalizeEffectsUnits();
  vx::FinalizeMeshUnits();
  return 0;
}
