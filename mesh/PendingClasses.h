// PLACEHOLDERS — name-only class records for the skeleton, morphing and
// actor classes that mesh archives may name but that are not built yet. Each record has its real name and ancestry, no factory, and may not
// be created from an archive, so an archive naming one of them is refused.
//
// When one of these classes is built: give it VX_CLASS / VX_DEFINE_CLASS,
// switch its entry in InitializeVectorFileObjects to Class::StaticClass(),
// and delete its record here.
#pragma once

#include "rtl/Classes.h"

namespace vx::pending {

const TClass& TGLActorClass() noexcept;
const TClass& TGLAnimationControlerClass() noexcept;
const TClass& TSkeletonClass() noexcept;
const TClass& TSkeletonFrameClass() noexcept;
const TClass& TSkeletonFrameListClass() noexcept;
const TClass& TSkeletonBoneListClass() noexcept;
const TClass& TSkeletonBoneClass() noexcept;
const TClass& TSkeletonColliderClass() noexcept;
const TClass& TSkeletonColliderListClass() noexcept;
const TClass& TMeshMorphTargetClass() noexcept;
const TClass& TMorphableMeshObjectClass() noexcept;
const TClass& TSkeletonMeshObjectClass() noexcept;

}  // namespace vx::pending
