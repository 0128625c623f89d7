/*
 * Start-up and shutdown both forward to the explosion effect's unit.
 */
#include "effects/EffectsUnits.h"

#include "effects/ExplosionFx.h"

namespace vx {

void InitializeEffectsUnits() { InitializeExplosionFx(); }

void FinalizeEffectsUnits() noexcept { FinalizeExplosionFx(); }

}  // namespace vx
