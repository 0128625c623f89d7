// Name-only class records for the animated-actor classes that the mesh
// format unit registers by name. Each record has its real name and
// ancestry, no factory, and may not be created from an archive, so an
// archive naming one of them is refused.
#pragma once

#include "rtl/Classes.h"

namespace vx::name_only {

const TClass& TGLActorClass() noexcept;
const TClass& TGLAnimationControlerClass() noexcept;

}  // namespace vx::name_only
