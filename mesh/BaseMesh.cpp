#include "mesh/BaseMesh.h"

#include "mesh/MeshObjectList.h"

namespace vx {

VX_DEFINE_CLASS(TGLBaseMesh, TPersistent)

TGLBaseMesh::TGLBaseMesh() : meshObjects_(std::make_unique<TMeshObjectList>(this)) {}

TGLBaseMesh::~TGLBaseMesh() = default;

}  // namespace vx
