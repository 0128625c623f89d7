// The multitexture coordinator of a rendering context: routes texture
// coordinates (single ones and client arrays) to a set of texture units.
//
// By default coordinates go to unit 0 only. While a mesh uses unit 1 for
// lightmaps it forbids routing to that unit (ForbidSecondUnit, lifted by
// AllowSecondUnit; the two nest). Without GL_ARB_multitexture only unit 0
// is ever used.
#pragma once

#include <cstdint>

#include "platform/GLEntryPoints.h"
#include "platform/GLStateCache.h"

namespace vx {

class TGLMultitextureCoordinator {
public:
  TGLMultitextureCoordinator(TGLEntryPoints& gl, TGLStateCache& stateCache);
  TGLMultitextureCoordinator(const TGLMultitextureCoordinator&) = delete;
  TGLMultitextureCoordinator& operator=(const TGLMultitextureCoordinator&) = delete;

  // The units that should receive coordinates, one bit per unit (bit 0: unit 0).
  void MapTexCoordToUnits(uint32_t unitMask);
  // The units that do receive them now, after the restrictions.
  uint32_t TextureUnitMask() const noexcept;

  void ForbidSecondUnit() noexcept { ++secondUnitForbidden_; }
  void AllowSecondUnit() noexcept {
    if (secondUnitForbidden_ > 0) --secondUnitForbidden_;
  }

  // One texture coordinate (s, t) for every unit of the mask.
  void TexCoord2fv(const GLfloat* st);
  // The texture-coordinate client array of every unit of the mask. The
  // client-active unit is unit 0 again afterwards.
  void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void EnableTexCoordArray();
  void DisableTexCoordArray();

private:
  template <class Operation>
  void ForEachClientUnit(Operation&& operation);

  TGLEntryPoints& gl_;
  TGLStateCache& stateCache_;
  uint32_t unitMask_ = 1;
  int secondUnitForbidden_ = 0;
};

}  // namespace vx
