// The mesh scene object, as far as the mesh file formats need it today: it
// owns the mesh object list that a format fills or stores.
//
// This is the seed of the scene object: it already sits on the scene graph
// (so that an effect finds it as its owner) and will gain loading,
// centring, scaling, the skeleton and rendering; until then it is only the
// owner of MeshObjects().
#pragma once

#include <memory>

#include "platform/GLScene.h"

namespace vx {

class TMeshObjectList;

class TGLBaseMesh : public TGLSceneObject {
  VX_CLASS(TGLBaseMesh)
public:
  TGLBaseMesh();
  ~TGLBaseMesh() override;

  TMeshObjectList& MeshObjects() noexcept { return *meshObjects_; }
  const TMeshObjectList& MeshObjects() const noexcept { return *meshObjects_; }

private:
  std::unique_ptr<TMeshObjectList> meshObjects_;
};

}  // namespace vx
