/*
 * Starts the mesh units in a fixed order (persistent classes, list classes, vector file objects);
 * finalising touches only the file objects.
 */
#include "mesh/MeshUnits.h"

#include "mesh/PersistentClasses.h"
#include "mesh/VectorFileFormats.h"
#include "mesh/VectorLists.h"

namespace vx {

void InitializeMeshUnits() {
  RegisterPersistentClasses();
  RegisterListClasses();
  InitializeVectorFileObjects();
}

void FinalizeMeshUnits() { FinalizeVectorFileObjects(); }

}  // namespace vx
