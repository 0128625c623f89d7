// The program body: unit start-ups, the application's title, the main
// window, the message loop, then the unit shutdowns in reverse order.
#include <fstream>
#include <string>

#include "app/Unit1.h"
#include "effects/EffectsUnits.h"
#include "gui/Application.h"
#include "mesh/MeshUnits.h"
#include "platform/PlatformLog.h"

namespace {

// The platform's log: a text file named after the program, in the folder
// that is current at start, created anew at every start.
void StartLogFile() {
  std::string name = vx::Application().ExeName();
  name = name.substr(name.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = "vexplo";
  auto log = std::make_shared<std::ofstream>(name + ".log", std::ios::trunc);
  if (!*log) return;  // a folder we may not write to: no log
  vx::SetPlatformLogSink([log](const std::string& message) { *log << message << '\n' << std::flush; });
}

}  // namespace

int main() {
  StartLogFile();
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
  vx::SetPlatformLogSink(nullptr);
  return 0;
}
