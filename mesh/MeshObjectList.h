// The ordered list of mesh objects that makes up one mesh. Its archive is
// the object-list archive unchanged; a ".glsm" file is nothing but that.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "mesh/MeshObject.h"
#include "mesh/OwnedObjectList.h"

namespace vx {

// The mesh scene object of the 3D platform that owns a mesh's list.
class TGLBaseMesh;
class TGLMaterialLibrary;
struct TRenderContextInfo;

class TMeshObjectList : public TOwningObjectList<TMeshObject, TMeshObjectList> {
  VX_CLASS(TMeshObjectList)
public:
  // Plain: no owner (a mesh kept aside, like the viewer's saved copy).
  TMeshObjectList() noexcept = default;
  explicit TMeshObjectList(TGLBaseMesh* owner) noexcept : owner_(owner) {}
  ~TMeshObjectList() override;

  TGLBaseMesh* Owner() const noexcept { return owner_; }

  // Drops the material caches, then frees every item.
  void Clear() override;

  // The object-list archive; then, in a list that a mesh owns, every
  // skeleton mesh object read is prepared into bone space against the
  // mesh's skeleton. A list without a mesh has no skeleton to deform with
  // and prepares nothing: a copy kept aside holds no bone-space data.
  void ReadArchive(TVirtualReader& reader) override;
  // The deep copy of the owning list, with the same preparation.
  void CopyFrom(const TPersistent* source) override;

  // A new object of the item's class holding what the item's record holds;
  // the list's CopyFrom (a deep copy, as reading the source's archive gives)
  // copies every item this way. A fix-up that reading adds to the items
  // belongs to copying as well.
  static std::unique_ptr<TMeshObject> CopyOfItem(const TMeshObject& item);

  // Drawing (MeshObjectDraw.cpp). The visible items, in list order:
  // PrepareMaterials before a display list of the mesh is compiled (or the
  // mesh draws without one), Draw as the mesh's whole geometry.
  virtual void PrepareVisible(TRenderContextInfo& rci);
  virtual void DrawVisible(TRenderContextInfo& rci);
  // Every item, visible or not, forgets the data it uploaded for drawing.
  virtual void InvalidateRenderData();

  // Every item, visible or not: its face groups look their material names
  // up in library, or forget what they found.
  void PrepareMaterialCache(const TGLMaterialLibrary* library);
  void DropMaterialCache() noexcept;
  // Bounds of all items, visible or not; (1e30, 1e30, 1e30) and
  // (-1e30, -1e30, -1e30) when no item has a vertex.
  void GetBounds(TAffineVector& min, TAffineVector& max) const;
  // Moves every item, visible or not.
  void OffsetBy(const TAffineVector& delta);
  // The triangles of the visible items, in list order, three corners each;
  // the given lists receive the matching texture coordinates and normals
  // after what they already hold.
  std::unique_ptr<TAffineVectorList> ExtractTriangles(TAffineVectorList* texCoords = nullptr,
                                                      TAffineVectorList* normals = nullptr) const;
  // The first item whose name equals name exactly, or null.
  TMeshObject* FindByName(std::string_view name) const noexcept;

  // Every morphable item, visible or not, in order: its MorphTo / Lerp.
  void MorphTo(int32_t index);
  void Lerp(int32_t index1, int32_t index2, float t);
  // The smallest number of morph targets among the morphable items; 0 when
  // there is none.
  int32_t MorphTargetCount() const noexcept;

private:
  void PrepareBoneSpaceMeshes();

  TGLBaseMesh* owner_ = nullptr;
};

}  // namespace vx
