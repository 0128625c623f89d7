// Fuzz target: any byte string read as a ".glsm" file into a mesh object
// list must either load or end in an exception of the system, never crash,
// read outside a buffer or leak; whatever loads must survive what the
// viewer does with it (bounds, triangles, a copy, a rewrite).
#include <cstddef>
#include <cstdint>
#include <string>

#include "mesh/MeshObjectList.h"
#include "mesh/MeshUnits.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = [] {
    vx::InitializeMeshUnits();
    return true;
  }();
  (void)initialized;
  vx::TMeshObjectList list;
  try {
    list.RestoreFromString(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const vx::Exception&) {
    return 0;
  }
  vx::TAffineVector min, max;
  list.GetBounds(min, max);
  vx::TAffineVectorList tex, normals;
  auto triangles = list.ExtractTriangles(&tex, &normals);
  vx::TMeshObjectList copy;
  copy.CopyFrom(&list);
  if (copy.StoreToString() != list.StoreToString()) __builtin_trap();
  // Morph targets may hold other counts than their objects: morphing must
  // leave the objects usable or end in an exception.
  if (const int32_t targets = list.MorphTargetCount(); targets > 0) {
    try {
      list.Lerp(0, targets - 1, 0.5f);
      list.MorphTo(targets - 1);
      auto morphed = list.ExtractTriangles(&tex, &normals);
    } catch (const vx::Exception&) {
    }
  }
  return 0;
}
