/*
 * Implements the coordinator. The mask stored by MapTexCoordToUnits is filtered on every use by
 * TextureUnitMask. Single coordinates then go either to the plain unit-0 entry point or to each
 * unit in turn; array calls switch the state cache's client-active unit for each unit.
 */
#include "platform/GLMultitexture.h"

namespace vx {

TGLMultitextureCoordinator::TGLMultitextureCoordinator(TGLEntryPoints& gl, TGLStateCache& stateCache)
    : gl_(gl), stateCache_(stateCache) {}

void TGLMultitextureCoordinator::MapTexCoordToUnits(uint32_t unitMask) { unitMask_ = unitMask; }

uint32_t TGLMultitextureCoordinator::TextureUnitMask() const noexcept {
  // Bits at or above kMaxTextureUnits are dropped. For example, mask 0b110 while the second unit
  // is forbidden leaves 0b100; without the extension only bit 0 can survive.
  uint32_t mask = unitMask_ & ((1u << TGLStateCache::kMaxTextureUnits) - 1);
  if (!gl_.ARB_multitexture) return mask & 1u;
  if (secondUnitForbidden_ > 0) mask &= ~2u;
  return mask;
}

void TGLMultitextureCoordinator::TexCoord2fv(const GLfloat* st) {
  const uint32_t mask = TextureUnitMask();
  // Only a mask of exactly unit 0 takes the plain call; an empty mask sends no coordinate at all.
  if (mask == 1u) {
    gl_.glTexCoord2fv(st);
    return;
  }
  for (int unit = 0; unit < TGLStateCache::kMaxTextureUnits; ++unit) {
    if (mask & (1u << unit)) gl_.glMultiTexCoord2fv(GLenum(GL_TEXTURE0 + unit), st);
  }
}

template <class Operation>
void TGLMultitextureCoordinator::ForEachClientUnit(Operation&& operation) {
  const uint32_t mask = TextureUnitMask();
  for (int unit = 0; unit < TGLStateCache::kMaxTextureUnits; ++unit) {
    if (mask & (1u << unit)) {
      stateCache_.SetClientActiveTextureUnit(unit);
      operation();
    }
  }
  // The client-active unit is reset to 0 even when no unit was visited.
  stateCache_.SetClientActiveTextureUnit(0);
}

void TGLMultitextureCoordinator::TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  ForEachClientUnit([&] { gl_.glTexCoordPointer(size, type, stride, pointer); });
}

void TGLMultitextureCoordinator::EnableTexCoordArray() {
  ForEachClientUnit([&] { gl_.glEnableClientState(GL_TEXTURE_COORD_ARRAY); });
}

void TGLMultitextureCoordinator::DisableTexCoordArray() {
  ForEachClientUnit([&] { gl_.glDisableClientState(GL_TEXTURE_COORD_ARRAY); });
}

}  // namespace vx
