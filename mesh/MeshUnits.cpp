#include "mesh/MeshUnits.h"

#include "mesh/PersistentClasses.h"

namespace vx {

void InitializeMeshUnits() {
  RegisterPersistentClasses();
}

void FinalizeMeshUnits() {}

}  // namespace vx
