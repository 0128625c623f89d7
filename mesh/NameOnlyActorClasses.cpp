// Name-only records of the animated-actor classes; see NameOnlyActorClasses.h.
#include "mesh/NameOnlyActorClasses.h"

#include "mesh/BaseMesh.h"
#include "mesh/PersistentClasses.h"

namespace vx::name_only {

#define VX_NAME_ONLY_CLASS(Self, ParentRecord)                                      \
  const TClass& Self##Class() noexcept {                                            \
    static const TClass record{#Self, &(ParentRecord), nullptr, false};             \
    return record;                                                                  \
  }

VX_NAME_ONLY_CLASS(TGLActor, TGLBaseMesh::StaticClass())
// A component of the platform's animated-actor family.
VX_NAME_ONLY_CLASS(TGLAnimationControler, TPersistent::StaticClass())

#undef VX_NAME_ONLY_CLASS

}  // namespace vx::name_only
