#include "mesh/BaseMesh.h"

#include "mesh/MeshObjectList.h"

namespace vx {

VX_DEFINE_CLASS(TGLBaseMesh, TGLSceneObject)

TGLBaseMesh::TGLBaseMesh() : meshObjects_(std::make_unique<TMeshObjectList>(this)) {}

TGLBaseMesh::~TGLBaseMesh() = default;

}  // namespace vx
