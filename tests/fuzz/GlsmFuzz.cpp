// Fuzz target: any byte string read as a ".glsm" file through a mesh scene
// object, as the viewer reads it, must either load or end in an exception
// of the system, never crash, read outside a buffer, leak or allocate more
// than its size can justify; whatever loads must survive all the viewer
// does with it (see LoadAndUse).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "effects/EffectsUnits.h"
#include "mesh/MeshUnits.h"
#include "rtl/Exceptions.h"
#include "tests/fuzz/GlsmUse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vx::InitializeMeshUnits();
  vx::InitializeEffectsUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string failure;
  try {
    failure = vxfuzz::LoadAndUse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vx::Exception&) {
    return 0;  // refused at load
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "A file that loaded failed in use: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
