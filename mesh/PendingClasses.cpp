// Name-only records of the animated-actor classes; see PendingClasses.h.
#include "mesh/PendingClasses.h"

#include "mesh/BaseMesh.h"
#include "mesh/PersistentClasses.h"

namespace vx::pending {

#define VX_PENDING_CLASS(Self, ParentRecord)                                        \
  const TClass& Self##Class() noexcept {                                            \
    static const TClass record{#Self, &(ParentRecord), nullptr, false};             \
    return record;                                                                  \
  }

VX_PENDING_CLASS(TGLActor, TGLBaseMesh::StaticClass())
// A component of the platform's animated-actor family.
VX_PENDING_CLASS(TGLAnimationControler, TPersistent::StaticClass())

#undef VX_PENDING_CLASS

}  // namespace vx::pending
