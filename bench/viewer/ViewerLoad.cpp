// CPU use and frame rate of the viewer's main window, made as the program
// makes it, over a stretch of seconds: first with the intact teapot, then
// exploding. Run it on an X display (under Xvfb: with-xvfb, 1920 x 1080);
// the window opens maximised. Prints the process's CPU time per wall
// second (1.0 = one core busy) and the frames drawn per second.
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "effects/EffectsUnits.h"
#include "gui/Application.h"
#include "mesh/MeshUnits.h"

namespace {

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(const char* what, double seconds) {
  const uint64_t frames0 = vx::Form1->viewer->FramesRendered();
  const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
  while (WallSeconds() - wall0 < seconds) Fl::wait(0.1);
  const double wall = WallSeconds() - wall0, cpu = CpuSeconds() - cpu0;
  const double frames = double(vx::Form1->viewer->FramesRendered() - frames0);
  std::printf("%-18s %6.1f s  CPU %5.2f cores  %6.1f frames/s\n", what, wall, cpu / wall, frames / wall);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  vx::InitializeMeshUnits();
  vx::InitializeEffectsUnits();
  vx::InitializeUnit1();
  // The model files lie beside the viewer.
  vx::Application().SetExeName(VEXPLO_VIEWER_FILE);
  vx::Application().SetTitle("Vexplo");
  vx::Application().Initialize();
  vx::Application().CreateForm(vx::Form1);
  vx::Form1->Show();
  std::printf("window %d x %d, view %d x %d\n", vx::Form1->ClientWidth(), vx::Form1->ClientHeight(),
              vx::Form1->viewer->Widget().w(), vx::Form1->viewer->Widget().h());
  Measure("warming up", 1.0);
  Measure("intact teapot", seconds);
  vx::Form1->Button1->Click();
  Measure("exploding teapot", seconds);
  vx::Application().DestroyForms();
  vx::FinalizeUnit1();
  vx::FinalizeEffectsUnits();
  vx::FinalizeMeshUnits();
  return 0;
}
