// PLACEHOLDERS — see PendingClasses.h.
#include "mesh/PendingClasses.h"

#include "mesh/BaseMesh.h"
#include "mesh/PersistentClasses.h"
#include "mesh/MeshObject.h"

namespace vx::pending {

#define VX_PENDING_CLASS(Self, ParentRecord)                                        \
  const TClass& Self##Class() noexcept {                                            \
    static const TClass record{#Self, &(ParentRecord), nullptr, false};             \
    return record;                                                                  \
  }

VX_PENDING_CLASS(TGLActor, TGLBaseMesh::StaticClass())
// A component of the platform's animated-actor family.
VX_PENDING_CLASS(TGLAnimationControler, TPersistent::StaticClass())
VX_PENDING_CLASS(TSkeleton, TPersistentObject::StaticClass())
VX_PENDING_CLASS(TSkeletonFrame, TPersistentObject::StaticClass())
VX_PENDING_CLASS(TSkeletonFrameList, TPersistentObjectList::StaticClass())
VX_PENDING_CLASS(TSkeletonBoneList, TPersistentObjectList::StaticClass())
VX_PENDING_CLASS(TSkeletonBone, TSkeletonBoneListClass())
VX_PENDING_CLASS(TSkeletonCollider, TPersistentObject::StaticClass())
VX_PENDING_CLASS(TSkeletonColliderList, TPersistentObjectList::StaticClass())
VX_PENDING_CLASS(TMeshMorphTarget, TBaseMeshObject::StaticClass())
VX_PENDING_CLASS(TMorphableMeshObject, TMeshObject::StaticClass())
VX_PENDING_CLASS(TSkeletonMeshObject, TMorphableMeshObjectClass())

#undef VX_PENDING_CLASS

}  // namespace vx::pending
