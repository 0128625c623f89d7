// Start-up and shutdown of the effect units. The program body and the test
// set-up call these after the mesh units' start-up and before their
// shutdown; no static initialiser does.
#pragma once

namespace vx {

void InitializeEffectsUnits();
void FinalizeEffectsUnits() noexcept;

}  // namespace vx
