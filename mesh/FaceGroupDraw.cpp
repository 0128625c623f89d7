// Drawing of face groups inside their mesh object's draw: a vertex index
// list with one glDrawElements over the mesh object's client arrays, the two
// other kinds in immediate mode, and the lightmap a group attaches on
// texture unit 1.
#include <optional>

#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "platform/GLContext.h"
#include "platform/GLHandles.h"
#include "platform/GLMaterial.h"
#include "platform/GLMultitexture.h"
#include "platform/GLStateCache.h"
#include "platform/RenderContextInfo.h"

namespace vx {

namespace {

// The texture unit that carries the lightmaps.
constexpr int kLightmapUnit = 1;

// The OpenGL primitive of a mode; none for a value that is not a mode.
std::optional<GLenum> PrimitiveOf(FaceGroupMode mode) noexcept {
  switch (mode) {
    case FaceGroupMode::Triangles:
    case FaceGroupMode::FlatTriangles: return GL_TRIANGLES;
    case FaceGroupMode::TriangleStrip: return GL_TRIANGLE_STRIP;
    case FaceGroupMode::TriangleFan: return GL_TRIANGLE_FAN;
    case FaceGroupMode::Quads: return GL_QUADS;
  }
  return std::nullopt;
}

// Whether at least count entries of indices, every one of them inside a
// list of listCount items, can be read.
bool IndexListCovers(const TIntegerList& indices, int32_t count, int32_t listCount) noexcept {
  return indices.Count() >= count && IndicesWithin(indices, listCount);
}

}  // namespace

// ---------------------------------------------------------------- lightmaps

void TFaceGroup::AttachLightmap(TRenderContextInfo& rci) {
  TMeshObject& mesh = RequireMeshObject();
  if (!CurrentGLEntryPoints().ARB_multitexture || rci.MaterialsOff || !rci.CurrentLightmapLibrary ||
      mesh.CurrentLightmapIndex() == lightmapIndex_)
    return;
  mesh.SetCurrentLightmapIndex(lightmapIndex_);
  if (lightmapIndex_ >= 0) {
    const TGLLibMaterial& lightmap = rci.CurrentLightmapLibrary->Materials().Item(lightmapIndex_);
    BindLightmapTexture(lightmap.Material().Texture(), rci);
    mesh.EnableLightmapTexturing(rci);
  } else {
    mesh.DisableLightmapTexturing(rci);
  }
}

void TFaceGroup::BindLightmapTexture(const TGLTexture& texture, TRenderContextInfo& rci) {
  if (!CurrentGLEntryPoints().ARB_multitexture) return;
  TGLStateCache& cache = *rci.StateCache;
  cache.BindTexture(kLightmapUnit, GL_TEXTURE_2D, texture.TextureHandle());
  // The lightmap modulates what the units before it produced: the mode
  // belongs to the lightmap's own unit.
  cache.SetTextureEnvMode(kLightmapUnit, GL_MODULATE);
  cache.SetActiveTextureUnit(0);
}

// ---------------------------------------------------------------- vertex index list

void TFGVertexIndexList::Draw(TRenderContextInfo& rci) {
  const int32_t count = vertexIndices_.Count();
  if (count == 0) return;
  TMeshObject& mesh = RequireMeshObject();
  const std::optional<GLenum> primitive = PrimitiveOf(mode_);
  // Every declared array holds at least one item per vertex.
  if (!primitive || !IndicesWithin(vertexIndices_, mesh.Vertices().Count())) return;

  mesh.DeclareArrays(rci, false);
  AttachLightmap(rci);
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  if (mesh.UseBufferObjects()) {
    UploadIndexBuffer();
    indexBuffer_->Bind();
    gl.glDrawElements(*primitive, count, GL_UNSIGNED_INT, nullptr);
    indexBuffer_->UnBind();
  } else {
    gl.glDrawElements(*primitive, count, GL_UNSIGNED_INT, vertexIndices_.List());
  }
}

void TFGVertexIndexList::UploadIndexBuffer() {
  if (!indexBuffer_) indexBuffer_.reset(new TGLVBOElementArrayHandle);
  indexBuffer_->Allocate();
  if (!indexBuffer_->DataNeedsUpload()) return;
  indexBuffer_->BindAndUpload(vertexIndices_.List(), GLsizeiptr(vertexIndices_.Count()) * GLsizeiptr(sizeof(int32_t)),
                              GL_STATIC_DRAW);
  indexBuffer_->MarkDataUploaded();
}

// ---------------------------------------------------------------- immediate-mode kinds

void TFGVertexNormalTexIndexList::Draw(TRenderContextInfo&) {
  const std::optional<GLenum> primitive = PrimitiveOf(Mode());
  if (!primitive) return;
  const TMeshObject& mesh = RequireMeshObject();
  const TIntegerList& vertexIndices = VertexIndices();
  const TIntegerList& normalIndices = normalIndices_.Count() != 0 ? normalIndices_ : vertexIndices;
  const TIntegerList& texCoordIndices = texCoordIndices_.Count() != 0 ? texCoordIndices_ : vertexIndices;
  const int32_t count = vertexIndices.Count();
  if (!IndicesWithin(vertexIndices, mesh.Vertices().Count())) return;
  // Normals and texture coordinates are sent when every vertex has one;
  // otherwise the vertices are drawn without them.
  const bool sendNormals =
      mesh.Normals().Count() != 0 && IndexListCovers(normalIndices, count, mesh.Normals().Count());
  const bool sendTexCoords =
      mesh.TexCoords().Count() != 0 && IndexListCovers(texCoordIndices, count, mesh.TexCoords().Count());

  const TAffineVector* vertices = mesh.Vertices().List();
  const TAffineVector* normals = mesh.Normals().List();
  const TAffineVector* texCoords = mesh.TexCoords().List();
  const int32_t* vi = vertexIndices.List();
  const int32_t* ni = normalIndices.List();
  const int32_t* ti = texCoordIndices.List();
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  gl.glBegin(*primitive);
  for (int32_t i = 0; i < count; ++i) {
    if (sendNormals) gl.glNormal3fv(&normals[ni[i]].x);
    if (sendTexCoords) coordinator.TexCoord2fv(&texCoords[ti[i]].x);
    gl.glVertex3fv(&vertices[vi[i]].x);
  }
  gl.glEnd();
}

void TFGIndexTexCoordList::Draw(TRenderContextInfo&) {
  const std::optional<GLenum> primitive = PrimitiveOf(Mode());
  if (!primitive) return;
  const TMeshObject& mesh = RequireMeshObject();
  const TIntegerList& vertexIndices = VertexIndices();
  const int32_t count = vertexIndices.Count();
  const int32_t vertexCount = mesh.Vertices().Count();
  if (!IndicesWithin(vertexIndices, vertexCount)) return;

  const TAffineVector* vertices = mesh.Vertices().List();
  const TAffineVector* normals = mesh.Normals().Count() == vertexCount ? mesh.Normals().List() : nullptr;
  const TVector* colors = mesh.Colors().Count() == vertexCount ? mesh.Colors().List() : nullptr;
  const TAffineVector* texCoords = texCoords_.Count() >= count ? texCoords_.List() : nullptr;
  const int32_t* vi = vertexIndices.List();
  TGLEntryPoints& gl = CurrentGLEntryPoints();
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  gl.glBegin(*primitive);
  for (int32_t i = 0; i < count; ++i) {
    if (texCoords) coordinator.TexCoord2fv(&texCoords[i].x);
    if (colors) gl.glColor4fv(&colors[vi[i]].x);
    if (normals) gl.glNormal3fv(&normals[vi[i]].x);
    gl.glVertex3fv(&vertices[vi[i]].x);
  }
  gl.glEnd();
  gl.CheckGLError();
}

}  // namespace vx
