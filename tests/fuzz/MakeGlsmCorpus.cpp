// Writes the project's ".glsm" corpora: <folder>/seeds/*.glsm for the fuzz
// target and <folder>/malformed/*.glsm for the tests of hostile files.
// With --report it loads each malformed file and prints what it ends in.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/EffectsUnits.h"
#include "mesh/MeshUnits.h"
#include "rtl/Exceptions.h"
#include "tests/fuzz/GlsmCorpus.h"
#include "tests/fuzz/GlsmUse.h"

namespace {

// Opening with trunc replaces an older file of the same name; the stream state is checked once,
// after the write, so a failed open also ends in the runtime_error that main turns into exit code
// 1.
void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Report() {
  // The units are initialized first, as the fuzz target's LLVMFuzzerInitialize does, before any
  // file is loaded.
  vx::InitializeMeshUnits();
  vx::InitializeEffectsUnits();
  for (const auto& file : vxfuzz::MalformedFiles()) {
    std::string outcome;
    try {
      const std::string failure = vxfuzz::LoadAndUse(file.bytes);
      outcome = failure.empty() ? "loads" : "FAILS IN USE: " + failure;
    } catch (const std::exception& e) {
      // This line has the form a malformed file's errorClass and fragment are checked against.
      outcome = vxfuzz::ExceptionClassName(e) + ": " + e.what();
    }
    std::printf("%-70s %s\n", file.name.c_str(), outcome.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // "--report" is matched before the argument count is checked, so it is never taken as a folder
  // name.
  if (argc == 2 && std::string(argv[1]) == "--report") {
    Report();
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder> | --report\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  try {
    for (const char* sub : {"seeds", "malformed"}) {
      // Clearing each folder first drops files no longer listed, since the hostile-file test
      // requires the malformed folder to hold exactly the listed files.
      std::filesystem::remove_all(folder / sub);
      std::filesystem::create_directories(folder / sub);
    }
    for (const auto& seed : vxfuzz::SeedFiles()) Write(folder / "seeds" / (seed.name + ".glsm"), seed.bytes);
    for (const auto& file : vxfuzz::MalformedFiles()) Write(folder / "malformed" / (file.name + ".glsm"), file.bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
