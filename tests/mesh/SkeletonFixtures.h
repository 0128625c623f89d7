// Fixtures for the tests of morph targets, skeletons and skinned mesh
// objects, all built in code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/BaseMesh.h"
#include "mesh/MorphableMeshObject.h"
#include "mesh/Skeleton.h"
#include "mesh/SkeletonMeshObject.h"

namespace vxtest {

// The bend of the chain's frame 1: the root turns by this angle about Z, the
// tip by half of it about X.
inline constexpr float kBend = 0.6f;

// A two-bone chain: "root" (id 0) with child "tip" (id 1). Frame 0 "rest":
// root at the origin, tip at (1, 0, 0), no rotation. Frame 1 "bent": root
// at (0, 0.5, 0) turned by kBend about Z, tip at (1, 0, 0) turned by
// kBend / 2 about X. Both frames in the given rotation form (quaternions
// that turn the same as the Euler angles).
void BuildChain(vx::TSkeleton& skeleton, vx::TSkeletonFrameTransform form);

// A chain of `bones` bones, each the only child of the one before: bone i
// has id i, the name BoneChainName(i) and the default colour. No frames.
void BuildBoneChain(vx::TSkeleton& skeleton, int32_t bones);
std::string BoneChainName(int32_t bone);

// A frame (Euler form, no rotation) that moves bone i of such a chain by
// BoneChainStep(i), so that the last bone's pose lies at the sum of the
// steps.
std::unique_ptr<vx::TSkeletonFrame> BoneChainFrame(int32_t bones);
vx::TAffineVector BoneChainStep(int32_t bone);

// The skeleton record of that chain, written value by value without making
// a bone, so that it may be far deeper than any chain that may be held.
std::string BoneChainRecord(int32_t bones);

// A skinned object of four vertices (with unit normals) along the chain:
// one bound fully to the root, one fully to the tip, two shared between
// them. Appended to owner (null: none).
vx::TSkeletonMeshObject* AddSkinnedObject(vx::TMeshObjectList* owner);

// A morphable object "morph" in triangle mode: one triangle and two
// targets ("flat", "raised") of three vertices and normals each.
vx::TMorphableMeshObject* AddMorphableObject(vx::TMeshObjectList* owner);

// The ".glsm" bytes of a list holding a morphable object, a skinned object
// (one triangle in triangle mode with weights on bones 0 and 1) and a
// plain mesh object.
std::string SkinnedAndMorphableGlsm();

}  // namespace vxtest
