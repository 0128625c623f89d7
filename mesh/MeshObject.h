// The mesh object: a named part of a mesh with its vertex, normal, texture
// and lightmap coordinate, colour and extra texture-coordinate lists, its
// drawing mode and options, and its face groups.
//
// Its record (version 3) follows the base section: texture coordinates,
// lightmap coordinates, colours, the face group list, the mode, the options
// (their size 4, then 4 raw bytes), the extra lists, then two archived
// integers. Versions 0 to 2 are read as well: version 0 has no lightmap
// section, versions 1 and 2 hold it as a texture-point list, versions 0 and
// 1 end after the options.
//
// A read ends with a check of the face groups' vertex indices against the
// object's vertices (EReadError for a file that would make drawing or
// extraction read outside a list). Every other list may be of any length:
// drawing sends a per-vertex list only when it holds an item for every
// vertex, and extraction gives zero items for a list that the indices
// reach outside of.
//
// Drawing (MeshObjectDraw.cpp) goes through the current context's entry
// points, rci's state cache and the multitexture coordinator. One Draw is
// one declaration cycle of the client arrays: the first DeclareArrays of
// the cycle declares every array, later ones only re-point the texture
// coordinates, and the end of Draw releases them, also when a face group or
// a material raises.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mesh/BaseMeshObject.h"
#include "mesh/FaceGroups.h"
#include "mesh/VectorLists.h"
#include "platform/GLHandlePtr.h"

namespace vx {

class TMeshObjectList;
class TGLMaterialLibrary;
struct TRenderContextInfo;

// Bits of a mesh object's DrawOptions.
enum TMeshObjectDrawOption : uint32_t {
  GroupFacesByMaterial = 1u << 0,  // draw the face groups batched by material
};

// Whether new mesh objects use buffer objects when the context allows.
inline constexpr bool DefaultUseBufferObjects = true;

// Bits of a mesh object's ValidBuffers: the lists uploaded to buffer objects.
enum TMeshObjectBuffer : uint32_t {
  VertexBufferBit = 1,
  NormalBufferBit = 2,
  ColorBufferBit = 4,
  TexCoordBufferBit = 8,
  LightmapBufferBit = 16,
  ExtraTexCoordBuffersBit = 32,
};

// The cached bounds of a mesh object's vertices and the vertex-list revision
// they were computed for.
struct TMeshObjectBoundsRecord {
  TAffineVector min;
  TAffineVector max;
  int32_t revision = 0;
};

class TMeshObject : public TBaseMeshObject {
  VX_CLASS(TMeshObject)
public:
  TMeshObject();
  // Owned: appended to owner when it is not null.
  explicit TMeshObject(TMeshObjectList* owner) : TMeshObject() { AttachTo(owner); }
  // Removes the object from its owner list, when it has one.
  ~TMeshObject() override;

  TMeshObjectList* Owner() const noexcept { return owner_; }
  void SetOwner(TMeshObjectList* owner) noexcept { owner_ = owner; }

  TAffineVectorList& TexCoords() noexcept { return texCoords_; }
  const TAffineVectorList& TexCoords() const noexcept { return texCoords_; }
  void SetTexCoords(const TAffineVectorList* list) { texCoords_.CopyFrom(list); }
  TAffineVectorList& LightmapTexCoords() noexcept { return lightmapTexCoords_; }
  const TAffineVectorList& LightmapTexCoords() const noexcept { return lightmapTexCoords_; }
  void SetLightmapTexCoords(const TAffineVectorList* list) { lightmapTexCoords_.CopyFrom(list); }
  TVectorList& Colors() noexcept { return colors_; }
  const TVectorList& Colors() const noexcept { return colors_; }
  void SetColors(const TVectorList* list) { colors_.CopyFrom(list); }
  TFaceGroups& FaceGroups() noexcept { return faceGroups_; }
  const TFaceGroups& FaceGroups() const noexcept { return faceGroups_; }

  MeshObjectMode Mode() const noexcept { return mode_; }
  void SetMode(MeshObjectMode mode) noexcept { mode_ = mode; }
  // A bit set of TMeshObjectDrawOption values; other bits are kept.
  uint32_t DrawOptions() const noexcept { return drawOptions_; }
  void SetDrawOptions(uint32_t options) noexcept { drawOptions_ = options; }

  // Extra texture-coordinate list index (for texture unit index), created
  // with every missing list before it. A negative index raises EListError.
  TVectorList& ExtraTexCoords(int32_t index);
  int32_t ExtraTexCoordsCount() const noexcept { return int32_t(extraTexCoords_.size()); }

  int32_t ArchivedIndexA() const noexcept { return archivedIndexA_; }
  void SetArchivedIndexA(int32_t value) noexcept { archivedIndexA_ = value; }
  int32_t ArchivedIndexB() const noexcept { return archivedIndexB_; }
  void SetArchivedIndexB(int32_t value) noexcept { archivedIndexB_ = value; }

  bool UseBufferObjects() const noexcept { return useBufferObjects_; }
  void SetUseBufferObjects(bool use) noexcept { useBufferObjects_ = use; }

  // From a mesh object: everything archived, face groups deep-copied; not
  // Owner, Visible, UseBufferObjects or the drawing state. From another base
  // mesh object: name, vertices and normals only. From itself: nothing.
  void CopyFrom(const TPersistent* source) override;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  // Empties every list and frees the face groups; the extra lists, mode,
  // options, archived integers, name and visibility stay.
  void Clear() override;
  // By mode: Triangles, the base extraction, then the given lists receive
  // copies of TexCoords and Normals; TriangleStrip, the strip's triangles,
  // with the texture coordinates' and normals' strips appended to the given
  // lists; FaceGroups, every group's triangles appended; any other mode,
  // null.
  std::unique_ptr<TAffineVectorList> ExtractTriangles(TAffineVectorList* texCoords,
                                                      TAffineVectorList* normals) const override;

  // Triangles: vertices div 3; TriangleStrip: vertices - 2 (at least 0);
  // FaceGroups: the groups' sum; any other mode: 0.
  virtual int32_t TriangleCount() const;
  // Per-axis bounds of the vertices, recomputed only when the vertex list's
  // revision changed since the last computation. An object whose vertex list
  // never changed reports (0, 0, 0) twice.
  virtual void GetBounds(TAffineVector& min, TAffineVector& max) const;
  virtual TMeshObjectBoundsRecord GetBoundsRecord() const;
  // Inside the bounds, borders included.
  virtual bool ContainsPoint(const TAffineVector& point) const;

  // The face groups look their material names up in library (null: none).
  void PrepareMaterialCache(const TGLMaterialLibrary* library) { faceGroups_.PrepareMaterialCache(library); }
  void DropMaterialCache() noexcept { faceGroups_.DropMaterialCache(); }
  // Every buffer object is marked for a new upload; then every face group's
  // InvalidateRenderData.
  virtual void InvalidateRenderData();

  // ---- drawing (MeshObjectDraw.cpp)

  // In face-group mode with a material library in rci: the textures of the
  // groups' resolved materials are uploaded. Runs before a display list
  // that draws the object is compiled: an upload cannot be compiled.
  virtual void PrepareMaterials(TRenderContextInfo& rci);
  // Draws the object by its mode: triangles and strips in immediate mode,
  // face groups one by one or batched by material (GroupFacesByMaterial).
  virtual void Draw(TRenderContextInfo& rci);

  // Declares the lists as client arrays, from client memory or buffer
  // objects. A list is declared only when it holds at least as many items
  // as there are vertices; extra list i feeds texture unit i, for the units
  // the state cache carries. When the arrays are declared already and force
  // is false, only the texture-coordinate array is re-pointed when the
  // coordinator's units changed.
  void DeclareArrays(TRenderContextInfo& rci, bool force);
  // Undoes the declaration: lightmap texturing off, arrays unlocked,
  // disabled and their buffers unbound. Nothing when nothing is declared.
  void ReleaseArrays(TRenderContextInfo& rci);
  // Creates the buffer objects of the non-empty lists and uploads what
  // changed since the last upload (the lightmap coordinates every time).
  void UploadBuffers();
  uint32_t ValidBuffers() const noexcept { return validBuffers_; }
  // A new mask marks every existing buffer for a new upload.
  void SetValidBuffers(uint32_t mask) noexcept;
  // 2D texturing on texture unit 1, which carries the lightmaps.
  void EnableLightmapTexturing(TRenderContextInfo& rci);
  void DisableLightmapTexturing(TRenderContextInfo& rci);

  bool ArraysDeclared() const noexcept { return arraysDeclared_; }
  bool LightmapTexturingOn() const noexcept { return lightmapTexturingOn_; }
  // The lightmap index last attached by a face group in this declaration.
  int32_t CurrentLightmapIndex() const noexcept { return currentLightmapIndex_; }
  void SetCurrentLightmapIndex(int32_t index) noexcept { currentLightmapIndex_ = index; }
  int32_t TexCoordUnitMask() const noexcept { return texCoordUnitMask_; }
  // The buffer objects; null until an upload needed them.
  TGLVBOArrayBufferHandle* VertexBuffer() const noexcept { return vertexBuffer_.get(); }
  TGLVBOArrayBufferHandle* NormalBuffer() const noexcept { return normalBuffer_.get(); }
  TGLVBOArrayBufferHandle* ColorBuffer() const noexcept { return colorBuffer_.get(); }
  TGLVBOArrayBufferHandle* TexCoordBuffer() const noexcept { return texCoordBuffer_.get(); }
  TGLVBOArrayBufferHandle* LightmapBuffer() const noexcept { return lightmapBuffer_.get(); }
  // The buffer of extra list index, or null.
  TGLVBOArrayBufferHandle* ExtraTexCoordBuffer(int32_t index) const noexcept;

  // The list lengths that the face groups' indices must respect.
  TFaceGroupIndexLimits IndexLimits() const noexcept;
  // Checks the face groups' vertex indices against the vertices;
  // EReadError names the first fault.
  void ValidateIndices() const;

protected:
  // The second half of the owned constructor.
  void AttachTo(TMeshObjectList* owner);

private:
  // What a declaration switched on, so that the release undoes exactly that
  // (the arrays are locked only after the vertex array was declared).
  enum TDeclaredArray : uint32_t {
    VertexArray = 1,
    NormalArray = 2,
    ColorArray = 4,
    TexCoordArray = 8,
    LightmapArray = 16,
    ExtraArrays = 32,  // the units in extraArrayUnits_
  };
  struct TDrawState;

  void ReadOptions(TVirtualReader& reader);
  void ReadLightmapTexPoints(TVirtualReader& reader);
  void CopyExtraTexCoordsFrom(const TMeshObject& source);

  // Whether list (count items) is declared as a client array.
  bool FeedsArray(int32_t count) const noexcept { return count != 0 && count >= Vertices().Count(); }
  void DeclareAllArrays(TRenderContextInfo& rci);
  void DeclareMaterialArrays(TDrawState& draw);
  void DeclareUnitArrays(TDrawState& draw);
  void RepointTexCoords(TRenderContextInfo& rci);
  // ReleaseArrays for the way out of a draw that raised.
  void ReleaseArraysAfterError(TRenderContextInfo& rci) noexcept;
  void SetColorMaterial(TRenderContextInfo& rci);
  void DrawImmediate(TRenderContextInfo& rci, bool hasColors);
  void DrawFaceGroupsByMaterial(TRenderContextInfo& rci);
  void DrawFaceGroupRuns(TRenderContextInfo& rci);
  void DrawFaceGroups(TRenderContextInfo& rci);

  TMeshObjectList* owner_ = nullptr;
  TAffineVectorList texCoords_;
  TAffineVectorList lightmapTexCoords_;
  TVectorList colors_;
  TFaceGroups faceGroups_{this};
  MeshObjectMode mode_ = MeshObjectMode::Triangles;
  uint32_t drawOptions_ = 0;
  std::vector<std::unique_ptr<TVectorList>> extraTexCoords_;
  int32_t archivedIndexA_ = 2;
  int32_t archivedIndexB_ = 1;
  bool useBufferObjects_ = DefaultUseBufferObjects;

  // Drawing state, kept between the declarations of one draw.
  bool arraysDeclared_ = false;
  bool lightmapTexturingOn_ = false;
  bool arraysLocked_ = false;
  int32_t currentLightmapIndex_ = 0;
  int32_t texCoordUnitMask_ = 0;
  uint32_t declaredArrays_ = 0;      // TDeclaredArray bits
  uint32_t texCoordUnits_ = 0;    // units whose TexCoords array is on
  uint32_t extraArrayUnits_ = 0;  // units of the declared extra lists
  uint32_t validBuffers_ = 0;
  // Buffer objects; the drawing creates them and they belong to the object.
  // Declared after the lists: freed before them.
  TGLHandlePtr<TGLVBOArrayBufferHandle> vertexBuffer_;
  TGLHandlePtr<TGLVBOArrayBufferHandle> normalBuffer_;
  TGLHandlePtr<TGLVBOArrayBufferHandle> colorBuffer_;
  TGLHandlePtr<TGLVBOArrayBufferHandle> texCoordBuffer_;
  std::vector<TGLHandlePtr<TGLVBOArrayBufferHandle>> extraTexCoordBuffers_;  // entry i: extra list i
  TGLHandlePtr<TGLVBOArrayBufferHandle> lightmapBuffer_;

  // Bounds cache, keyed on the vertex list's revision.
  mutable TAffineVector boundsMin_;
  mutable TAffineVector boundsMax_;
  mutable int32_t boundsRevision_ = 0;
};

}  // namespace vx
