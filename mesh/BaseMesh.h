// The mesh scene object: a scene-graph node that holds one mesh (its mesh
// object list and its skeleton), loads mesh files through the format
// registry, scales and centres what it loaded, and draws it through a
// display list that is compiled anew after every structure change.
//
// Structure changes are signalled, not detected: whoever changes
// MeshObjects() outside a load calls NotifyStructureChange() afterwards, and
// the next frame draws exactly what the list holds then. Without that call
// the old display list keeps being replayed.
//
// A load that fails after it has emptied the mesh leaves no mesh objects
// behind and signals the structure change, so that what is drawn matches
// what is held.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "mesh/MeshObjectList.h"
#include "mesh/Skeleton.h"
#include "mesh/VectorFileFormats.h"
#include "platform/GLCoordinates.h"
#include "platform/GLIntersection.h"
#include "platform/SceneGraph.h"
#include "platform/GLSilhouette.h"
#include "rtl/FlagSet.h"

namespace vx {

enum class TMeshAutoCentering : uint32_t {
  macCenterX = 1,
  macCenterY = 2,
  macCenterZ = 4,
  macUseBarycenter = 8,
};

using TMeshAutoCenterings = TFlagSet<TMeshAutoCentering>;

class TGLBaseMesh : public TGLSceneObject {
  VX_CLASS(TGLBaseMesh)
public:
  TGLBaseMesh();
  ~TGLBaseMesh() override;

  // ---------------------------------------------------------------- the mesh
  TMeshObjectList& MeshObjects() noexcept { return *meshObjects_; }
  const TMeshObjectList& MeshObjects() const noexcept { return *meshObjects_; }
  TSkeleton& Skeleton() noexcept { return *skeleton_; }
  const TSkeleton& Skeleton() const noexcept { return *skeleton_; }

  // ---------------------------------------------------------------- properties
  // mnoInvert flips the front-face winding while the mesh renders and
  // negates the normals that ray tests report; handed to every mesh file
  // object before it loads or saves.
  TMeshNormalsOrientation NormalsOrientation() const noexcept { return normalsOrientation_; }
  void SetNormalsOrientation(TMeshNormalsOrientation orientation);

  // Library in which face groups find their materials by name. Not owned;
  // the mesh registers for its removal notice and lets go of it then.
  TGLMaterialLibrary* MaterialLibrary() const noexcept { return materialLibrary_; }
  void SetMaterialLibrary(TGLMaterialLibrary* library);
  // Library whose materials serve as lightmaps on texture unit 1.
  TGLMaterialLibrary* LightmapLibrary() const noexcept { return lightmapLibrary_; }
  void SetLightmapLibrary(TGLMaterialLibrary* library);

  bool UseMeshMaterials() const noexcept { return useMeshMaterials_; }
  void SetUseMeshMaterials(bool use);
  // Kept for animated kinds of mesh; nothing here reads it.
  bool OverlaySkeleton() const noexcept { return overlaySkeleton_; }
  void SetOverlaySkeleton(bool overlay);
  // For readers of formats that load texture images; ".glsm" loads none.
  bool IgnoreTextureErrors() const noexcept { return ignoreTextureErrors_; }
  void SetIgnoreTextureErrors(bool ignore) noexcept { ignoreTextureErrors_ = ignore; }

  // Centring and scaling applied by every load (not by an append); changing
  // them moves nothing already loaded.
  TMeshAutoCenterings AutoCentering() const noexcept { return autoCentering_; }
  void SetAutoCentering(TMeshAutoCenterings centering) noexcept { autoCentering_ = centering; }
  TGLCoordinates3& AutoScaling() noexcept { return autoScaling_; }
  const TGLCoordinates3& AutoScaling() const noexcept { return autoScaling_; }
  void SetAutoScaling(const TGLCoordinates3* scaling) { autoScaling_.CopyFrom(scaling); }

  // Half the size of the bounds; x < 0 means not computed since the last
  // structure change.
  const TVector& HalfExtentsCache() const noexcept { return halfExtentsCache_; }
  bool MaterialCachePrepared() const noexcept { return materialCachePrepared_; }

  // Optional silhouette builder; owned.
  TGLBaseMeshConnectivity* Connectivity() const noexcept { return connectivity_.get(); }
  void SetConnectivity(std::unique_ptr<TGLBaseMeshConnectivity> connectivity) noexcept {
    connectivity_ = std::move(connectivity);
  }

  // The name of the last file loaded without an error; empty during a load
  // and after a failed one.
  const std::string& LastLoadedFile() const noexcept { return lastLoadedFile_; }

  // ---------------------------------------------------------------- files
  // Replaces the mesh with the file's, then scales, centres and signals the
  // structure change. A missing file raises EFOpenError before anything
  // changes; an empty name only empties LastLoadedFile.
  virtual void LoadMeshFile(const std::string& fileName);
  // The same from a stream; the name selects the format by its extension.
  virtual void LoadMeshStream(const std::string& fileName, TStream& stream);
  virtual void SaveMeshFile(const std::string& fileName);
  virtual void SaveMeshStream(const std::string& fileName, TStream& stream);
  // Reads a file without emptying the mesh first and without scaling or
  // centring (a ".glsm" file still replaces the mesh objects).
  virtual void AppendMeshFile(const std::string& fileName);
  virtual void AppendMeshStream(const std::string& fileName, TStream& stream);

  virtual void ConfigureMeshFile(TVectorFile& meshFile);
  // Runs at the end of every load and append: the structure change.
  virtual void MeshLoaded();
  virtual void ApplyAutoScaling();
  virtual void ApplyAutoCentering();

  // Bounds of every mesh object, visible or not; +infinity and -infinity
  // when no mesh object has a vertex.
  void GetBounds(TAffineVector& min, TAffineVector& max) const;
  // The mean of all vertices of all mesh objects, summed in 32-bit floats;
  // (0, 0, 0) without vertices.
  TAffineVector Barycenter() const;

  // ---------------------------------------------------------------- changes
  // Empties the half extents cache (its x), drops the material cache, makes
  // the mesh objects forget their uploaded data and marks the display list
  // out of date.
  void NotifyStructureChange() override;
  void PrepareMaterialCache();
  void DropMaterialCache() noexcept;

  // From another mesh: its settings (library references as they are), its
  // skeleton and a deep copy of its mesh objects, then the scene object's
  // part. Neither centres nor signals a structure change.
  void CopyFrom(const TPersistent* source) override;
  void Notification(TObject* component, TOperation operation) override;

  // ---------------------------------------------------------------- rendering
  // Applies the material around the mesh's geometry (the display list,
  // compiled once per structure change, replayed once per material pass),
  // then renders the children. Whatever the drawing raises, the winding,
  // the material and rci's material library are as before.
  void RenderContent(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
  // The visible mesh objects, in list order.
  void DrawGeometry(TRenderContextInfo& rci) override;
  // Runs before the display list is compiled, or before every direct draw.
  virtual void PrepareDraw(TRenderContextInfo& rci);
  void ReleaseGLResources() override;

  // ---------------------------------------------------------------- queries
  // From the mesh objects' bounds, cached until the next structure change;
  // (-1e30, -1e30, -1e30, 0) without vertices (then computed at every call).
  TVector HalfExtentsUnscaled() override;
  // The world position of the bounds' centre.
  TVector AbsoluteReferencePoint() override;
  // The nearest hit with a visible triangle; ties go to the earlier one.
  bool IntersectRay(const TVector& rayStart, const TVector& rayVector, TVector* hitPoint,
                    TVector* hitNormal) override;
  std::unique_ptr<TGLSilhouette> BuildSilhouetteFor(const TGLSilhouetteParameters& parameters) override;

protected:
  // World hit outputs from local ones; the normal negated for mnoInvert.
  void HitToAbsolute(TVector* hitPoint, TVector* hitNormal) const;

private:
  // A file object of the name's format, owned by this mesh, told the name
  // and configured.
  std::unique_ptr<TVectorFile> CreateMeshFile(const std::string& fileName);
  // Reads with a file object of the name's format, the scene's updates
  // locked meanwhile; sets LastLoadedFile once the format's reader returned.
  void ReadWithFormat(const std::string& fileName, TStream& stream);
  // Moves the removal-notice registrations from the old libraries to the
  // current ones.
  void RelinkLibraries(TGLMaterialLibrary* oldMaterialLibrary, TGLMaterialLibrary* oldLightmapLibrary);

  TMeshNormalsOrientation normalsOrientation_ = TMeshNormalsOrientation::mnoDefault;
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  TGLMaterialLibrary* lightmapLibrary_ = nullptr;
  TVector halfExtentsCache_{-1, 0, 0, 0};
  bool useMeshMaterials_ = true;
  bool overlaySkeleton_ = false;
  bool ignoreTextureErrors_ = false;
  TMeshAutoCenterings autoCentering_;
  TGLCoordinates3 autoScaling_;
  bool materialCachePrepared_ = false;
  std::unique_ptr<TGLBaseMeshConnectivity> connectivity_;
  std::string lastLoadedFile_;
  std::unique_ptr<TMeshObjectList> meshObjects_;
  std::unique_ptr<TSkeleton> skeleton_;
};

// The mesh scene object for static meshes, with an optional octree over its
// triangles for sphere sweeps.
class TGLFreeForm : public TGLBaseMesh {
  VX_CLASS(TGLFreeForm)
public:
  TGLFreeForm();
  ~TGLFreeForm() override;

  // Nothing in the system builds one; owned when given.
  TGLOctree* Octree() const noexcept { return octree_.get(); }
  void SetOctree(std::unique_ptr<TGLOctree> octree) noexcept { octree_ = std::move(octree); }

  // A sphere swept along a world ray through the octree; without an octree
  // nothing is hit. Hit outputs are in world coordinates.
  bool OctreeSphereSweepIntersect(const TVector& rayStart, const TVector& rayVector, float velocity, float radius,
                                  TVector* hitPoint = nullptr, TVector* hitNormal = nullptr);

private:
  std::unique_ptr<TGLOctree> octree_;
};

}  // namespace vx
