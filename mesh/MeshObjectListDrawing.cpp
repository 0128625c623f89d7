// STAND-IN — a flat-shaded immediate-mode drawing of the visible mesh
// objects' triangles, until the drawing of mesh objects (client arrays,
// buffer objects, face-group materials) lands and replaces this file.
#include "mesh/MeshObjectList.h"

#include "platform/GLContext.h"
#include "platform/VectorGeometry.h"

namespace vx {

void TMeshObjectList::PrepareVisible(TRenderContextInfo&) {}

void TMeshObjectList::DrawVisible(TRenderContextInfo&) {
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  const std::unique_ptr<TAffineVectorList> triangles = ExtractTriangles();
  if (triangles->Count() < 3) return;
  const TAffineVector* corner = triangles->List();
  gl.glBegin(GL_TRIANGLES);
  for (int32_t i = 0; i + 2 < triangles->Count(); i += 3) {
    const TAffineVector normal = PlaneNormal3(corner[i], corner[i + 1], corner[i + 2]);
    gl.glNormal3f(normal.x, normal.y, normal.z);
    for (int k = 0; k < 3; ++k) gl.glVertex3f(corner[i + k].x, corner[i + k].y, corner[i + k].z);
  }
  gl.glEnd();
}

void TMeshObjectList::InvalidateRenderData() {}

void TMeshObjectList::PrepareMaterialCache(TGLMaterialLibrary*) {}

}  // namespace vx
