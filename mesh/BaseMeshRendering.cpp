// The mesh scene object: rendering through the display list, the extents
// and reference point, ray hits, silhouettes and the octree sweep.
#include <span>

#include "mesh/BaseMesh.h"
#include "platform/GLContext.h"
#include "platform/GLMultitexture.h"
#include "platform/GLRenderGuards.h"
#include "platform/VectorGeometry.h"

namespace vx {

namespace {

// Keeps texture-coordinate routing off texture unit 1, which carries the
// lightmaps, for the life of the scope (when `forbid`).
class TSecondUnitForbiddenScope {
public:
  // The coordinator is kept only when forbidding, so the destructor allows exactly what the
  // constructor forbade, also when drawing throws.
  explicit TSecondUnitForbiddenScope(bool forbid)
      : coordinator_(forbid ? &CurrentMultitextureCoordinator() : nullptr) {
    if (coordinator_) coordinator_->ForbidSecondUnit();
  }
  ~TSecondUnitForbiddenScope() {
    if (coordinator_) coordinator_->AllowSecondUnit();
  }
  TSecondUnitForbiddenScope(const TSecondUnitForbiddenScope&) = delete;
  TSecondUnitForbiddenScope& operator=(const TSecondUnitForbiddenScope&) = delete;

private:
  TGLMultitextureCoordinator* coordinator_;
};

// rci's material library is the mesh's only while the mesh draws.
class TCurrentMaterialLibraryScope {
public:
  TCurrentMaterialLibraryScope(TRenderContextInfo& rci, TGLMaterialLibrary* library) : rci_(rci) {
    rci_.CurrentMaterialLibrary = library;
  }
  // The library is reset to null on exit, not to an earlier value.
  ~TCurrentMaterialLibraryScope() { rci_.CurrentMaterialLibrary = nullptr; }
  TCurrentMaterialLibraryScope(const TCurrentMaterialLibraryScope&) = delete;
  TCurrentMaterialLibraryScope& operator=(const TCurrentMaterialLibraryScope&) = delete;

private:
  TRenderContextInfo& rci_;
};

TVector Negated(const TVector& v) noexcept { return {-v.x, -v.y, -v.z, -v.w}; }

}  // namespace

// ================================================================ rendering

void TGLBaseMesh::RenderContent(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  {
    // The enclosing braces end this scope, and the winding and library scopes inside it, before
    // the children render, so children see unit 1 allowed again.
    const TSecondUnitForbiddenScope lightmapUnit(lightmapLibrary_ != nullptr);
    if (renderSelf) {
      const TGLFrontFaceFlipScope winding(*rci.StateCache,
                                          normalsOrientation_ == TMeshNormalsOrientation::mnoInvert);
      // With materials off the geometry is drawn bare: no library, material cache, lightmap
      // library or PrepareDraw.
      if (rci.MaterialsOff) {
        Draw(rci);
      } else {
        // Face groups see the mesh's library only when mesh materials are in use and a library is
        // set; otherwise null.
        const bool withLibrary = useMeshMaterials_ && materialLibrary_;
        const TCurrentMaterialLibraryScope library(rci, withLibrary ? materialLibrary_ : nullptr);
        // The material cache is rebuilt lazily here after a structure change dropped it.
        if (withLibrary && !materialCachePrepared_) PrepareMaterialCache();
        rci.CurrentLightmapLibrary = lightmapLibrary_;
        // PrepareDraw runs every frame when lists are off, and otherwise only when no current
        // display list exists and the object does not draw directly.
        if (rci.DrawWithoutLists || (!HasCurrentDisplayList() && !DirectDraw())) PrepareDraw(rci);
        RenderWithMaterial(Material(), rci, [&] { Draw(rci); });
      }
    }
  }
  if (renderChildren && Count() > 0) RenderChildren(rci);
}

void TGLBaseMesh::DrawGeometry(TRenderContextInfo& rci) { meshObjects_->DrawVisible(rci); }

void TGLBaseMesh::PrepareDraw(TRenderContextInfo& rci) {
  meshObjects_->PrepareVisible(rci);
  if (lightmapLibrary_) lightmapLibrary_->EnsureTexturesUploaded();
}

// Both libraries' texture handles go before the scene object's own resources.
void TGLBaseMesh::ReleaseGLResources() {
  if (materialLibrary_) materialLibrary_->ReleaseTextureHandles();
  if (lightmapLibrary_) lightmapLibrary_->ReleaseTextureHandles();
  TGLSceneObject::ReleaseGLResources();
}

// ================================================================ extents

TVector TGLBaseMesh::HalfExtentsUnscaled() {
  // The negated test also treats a NaN x as stale. Example: bounds on x from -2 to 6 give a half
  // extent of 4, computed in double.
  if (!(halfExtentsCache_.x >= 0)) {
    TAffineVector min, max;
    meshObjects_->GetBounds(min, max);
    for (int axis = 0; axis < 3; ++axis)
      halfExtentsCache_[axis] = float((double(max[axis]) - double(min[axis])) / 2);
    halfExtentsCache_.w = 0;
  }
  return halfExtentsCache_;
}

TVector TGLBaseMesh::AbsoluteReferencePoint() {
  TAffineVector min, max;
  meshObjects_->GetBounds(min, max);
  // Not cached: the bounds are walked on every call.
  const TVector centre{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, 1};
  return LocalToAbsolute(centre);
}

// ================================================================ rays, silhouettes, sweeps

bool TGLBaseMesh::IntersectRay(const TVector& rayStart, const TVector& rayVector, TVector* hitPoint,
                               TVector* hitNormal) {
  const std::unique_ptr<TAffineVectorList> triangles = meshObjects_->ExtractTriangles();
  const TVector localStart = AbsoluteToLocal(rayStart);
  const TVector localVector = AbsoluteToLocal(rayVector);
  const TAffineVector start{localStart.x, localStart.y, localStart.z};
  const TAffineVector* corner = triangles->List();
  float best = -1;
  // i + 2 < Count stops before a trailing partial triple.
  for (int32_t i = 0; i + 2 < triangles->Count(); i += 3) {
    TVector point, normal;
    if (!RayTriangleIntersect(localStart, localVector, corner[i], corner[i + 1], corner[i + 2], &point, &normal))
      continue;
    // Distances are measured in local space from the local ray start.
    const float d = VectorNorm(VectorSubtract(TAffineVector{point.x, point.y, point.z}, start));
    // Strictly nearer only: of two hits at one distance the earlier stays.
    if (d < best || best < 0) {
      best = d;
      if (hitPoint) *hitPoint = point;
      // Outputs hold local values until HitToAbsolute converts only the final nearest hit.
      if (hitNormal) *hitNormal = normal;
    }
  }
  // On a miss the outputs are left untouched.
  if (best < 0) return false;
  HitToAbsolute(hitPoint, hitNormal);
  return true;
}

void TGLBaseMesh::HitToAbsolute(TVector* hitPoint, TVector* hitNormal) const {
  if (hitPoint) *hitPoint = LocalToAbsolute(*hitPoint);
  if (hitNormal) {
    *hitNormal = LocalToAbsolute(*hitNormal);
    // The negation keeps reported normals consistent with the front faces that mnoInvert flips
    // while rendering.
    if (normalsOrientation_ == TMeshNormalsOrientation::mnoInvert) *hitNormal = Negated(*hitNormal);
  }
}

std::unique_ptr<TGLSilhouette> TGLBaseMesh::BuildSilhouetteFor(const TGLSilhouetteParameters& parameters) {
  std::unique_ptr<TGLSilhouette> silhouette;
  if (connectivity_) {
    connectivity_->CreateSilhouette(parameters, silhouette, true);
  } else {
    // Without an owned builder a temporary one is made on every call; the triangle list is
    // declared first, so it outlives the connectivity whose span refers to it.
    const std::unique_ptr<TAffineVectorList> triangles = meshObjects_->ExtractTriangles();
    const TGLBaseMeshConnectivity connectivity(
        this, std::span<const TAffineVector>(triangles->List(), size_t(triangles->Count())));
    connectivity.CreateSilhouette(parameters, silhouette, true);
  }
  return silhouette;
}

bool TGLFreeForm::OctreeSphereSweepIntersect(const TVector& rayStart, const TVector& rayVector, float velocity,
                                             float radius, TVector* hitPoint, TVector* hitNormal) {
  const TVector localStart = AbsoluteToLocal(rayStart);
  const TVector localVector = AbsoluteToLocal(rayVector);
  // A null octree is passed on as is; the outputs come back local and are converted only on a hit.
  if (!OctreeSphereSweep(octree_.get(), localStart, localVector, velocity, radius, hitPoint, hitNormal)) return false;
  HitToAbsolute(hitPoint, hitNormal);
  return true;
}

}  // namespace vx
