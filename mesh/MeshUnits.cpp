#include "mesh/MeshUnits.h"

#include "mesh/PersistentClasses.h"
#include "mesh/VectorLists.h"

namespace vx {

void InitializeMeshUnits() {
  RegisterPersistentClasses();
  RegisterListClasses();
}

void FinalizeMeshUnits() {}

}  // namespace vx
