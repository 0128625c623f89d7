// Writes the viewer's model files "teapot.glsm" and "rb.glsm" into the
// folder given as the only argument, checks that each reads back and
// reports its triangles and how many of them have no area.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "mesh/MeshUnits.h"
#include "tools/ModelFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  vx::InitializeMeshUnits();
  int status = 0;
  const std::pair<const char*, std::vector<vxtools::MeshObjectPlan> (*)()> models[] = {
      {"teapot.glsm", vxtools::TeapotModel},
      {"rb.glsm", vxtools::RobotModel},
  };
  for (const auto& [name, build] : models) {
    const std::string fileName = (folder / name).string();
    try {
      std::filesystem::create_directories(folder);
      const vxtools::ModelFileReport report = vxtools::WriteModelFile(build(), fileName);
      std::printf("%s: %d triangles, %d without area (%.2f %%)\n", fileName.c_str(), report.triangles,
                  report.zeroArea, 100.0 * report.zeroArea / report.triangles);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", fileName.c_str(), e.what());
      std::filesystem::remove(fileName);  // no half-checked file for the build to pick up
      status = 1;
    }
  }
  vx::FinalizeMeshUnits();
  return status;
}
