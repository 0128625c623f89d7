// Start-up and shutdown of the mesh data units, in their fixed order. The
// program body and the test set-up call these; no static initialiser does.
#pragma once

namespace vx {

void InitializeMeshUnits();
void FinalizeMeshUnits();

}  // namespace vx
