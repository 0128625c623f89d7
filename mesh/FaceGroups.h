// Face groups: parts of a mesh object's surface drawn with one material,
// held as indices into the mesh object's lists, and the list that holds a
// mesh object's groups.
//
// Records (each class writes its base class's part first):
//   TFaceGroup                  version 0 (no lightmap: index -1) or 1, the
//                               material name, [version 1: the lightmap index]
//   TFGVertexIndexList          version 0, the vertex indices, the mode
//   TFGVertexNormalTexIndexList version 0, normal indices, texture-coordinate indices
//   TFGIndexTexCoordList        version 0, one texture coordinate per index
//
// The vertex indices of a group read from an archive are checked against
// the mesh object's vertices when the mesh object has been read
// (ValidateIndices). Every other list may have any length: drawing leaves
// out a list that does not cover the indices it is read through, and the
// triangle extraction gives zero items for it, as for an empty list.
//
// Groups draw themselves inside their mesh object's draw (FaceGroupDraw.cpp):
// a vertex index list with one glDrawElements over the mesh object's client
// arrays, the two other kinds in immediate mode. A group whose mode is not
// a valid one, or whose vertex indices reach outside the vertices (data
// built in code), draws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/OwnedObjectList.h"
#include "mesh/PersistentClasses.h"
#include "mesh/VectorLists.h"
#include "platform/GLHandlePtr.h"

namespace vx {

class TFaceGroups;
class TMeshObject;
// Drawing and material resources of the 3D platform.
class TGLLibMaterial;
class TGLMaterialLibrary;
class TGLTexture;
struct TRenderContextInfo;

// How a group's indices form faces. Values above 4 are kept as read and
// make the group count and yield nothing.
enum class FaceGroupMode : uint8_t {
  Triangles = 0,      // every 3 consecutive indices
  TriangleStrip = 1,  // a strip
  FlatTriangles = 2,  // as Triangles
  TriangleFan = 3,    // a fan around the first index
  Quads = 4,          // every 4 consecutive indices
};

// The lengths of the mesh object lists that face-group indices must stay in.
struct TFaceGroupIndexLimits {
  // Vertex indices pick vertices and, through the declared arrays, the
  // items of every per-vertex list that is at least as long.
  int32_t vertices = 0;
};

class TFaceGroup : public TPersistentObject {
  VX_CLASS(TFaceGroup)
public:
  // A plain face group has nothing to draw or count: an archive may name
  // only its kinds.
  static constexpr bool kCreatableFromArchive = false;

  // Plain: no owner, lightmap index 0 (the object-list reader makes groups
  // this way and reads the index). Owned: lightmap index -1, appended to
  // the owner list when there is one.
  TFaceGroup() = default;
  explicit TFaceGroup(TFaceGroups* owner) : TFaceGroup() { AttachTo(owner); }
  // Removes the group from its owner list, when it has one.
  ~TFaceGroup() override;

  TFaceGroups* Owner() const noexcept { return owner_; }
  void SetOwner(TFaceGroups* owner) noexcept { owner_ = owner; }
  // The mesh object whose lists the indices point into: the owner list's
  // owner; null when the group is in no list of a mesh object.
  TMeshObject* MeshObject() const noexcept;

  const std::string& MaterialName() const noexcept { return materialName_; }
  void SetMaterialName(std::string name) { materialName_ = std::move(name); }
  // The library material found for MaterialName; never archived.
  TGLLibMaterial* ResolvedMaterial() const noexcept { return resolvedMaterial_; }
  // ResolvedMaterial := the material named MaterialName in library; null
  // for an empty name, a null library or a name the library lacks.
  void PrepareMaterialCache(const TGLMaterialLibrary* library) noexcept;
  void DropMaterialCache() noexcept { resolvedMaterial_ = nullptr; }
  int32_t LightmapIndex() const noexcept { return lightmapIndex_; }
  void SetLightmapIndex(int32_t index) noexcept { lightmapIndex_ = index; }
  // Number of the last grouped draw pass that drew the group.
  int32_t DrawTag() const noexcept { return drawTag_; }
  void SetDrawTag(int32_t tag) noexcept { drawTag_ = tag; }

  // From a group of the same class: what its record holds (the result of a
  // round trip through an archive, made without one). Anything else: the
  // copy error.
  void CopyFrom(const TPersistent* source) override;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  // Draws the group inside its mesh object's draw. A plain face group has
  // nothing to draw: EAbstractError.
  virtual void Draw(TRenderContextInfo& rci);
  // Appends the group's triangles, three corners each, to the destinations
  // that are not null: vertices, texture coordinates and normals.
  virtual void AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                               TAffineVectorList* normals) const;
  // Asks the processor to fetch what AppendTriangles reads beyond the group
  // itself, so that a pass over many small groups does not wait on each.
  virtual void PrefetchForAppend() const noexcept {}
  // A plain face group has no faces to count: EAbstractError.
  virtual int32_t TriangleCount() const;
  // Reverses the winding.
  virtual void Reverse();
  virtual void InvalidateRenderData();

  // Raises EReadError when a vertex index lies outside the vertices (a
  // mesh object without vertices bounds nothing: its groups yield zero
  // items and draw nothing).
  virtual void ValidateIndices(const TFaceGroupIndexLimits& limits) const;

  // Binds the group's lightmap (LightmapIndex in rci's lightmap library) on
  // texture unit 1 and switches 2D texturing there, or off for a group
  // without one; nothing when the mesh object's current lightmap is the
  // group's already.
  void AttachLightmap(TRenderContextInfo& rci);
  // Binds texture on texture unit 1 and sets that unit to modulate.
  void BindLightmapTexture(const TGLTexture& texture, TRenderContextInfo& rci);

protected:
  // The second half of the owned constructor.
  void AttachTo(TFaceGroups* owner);
  // Takes the archived fields of a group of the same class. Each kind that
  // archives more extends it; classes it does not know copy through an
  // archive instead (HasRecordCopy).
  virtual void AssignRecord(const TFaceGroup& source);
  // The mesh object that operations on mesh data need; raises when the
  // group belongs to none.
  const TMeshObject& RequireMeshObject() const;
  TMeshObject& RequireMeshObject();

private:
  TFaceGroups* owner_ = nullptr;
  std::string materialName_;
  TGLLibMaterial* resolvedMaterial_ = nullptr;
  int32_t lightmapIndex_ = 0;
  int32_t drawTag_ = 0;
};

// One list of vertex indices; the same index picks the vertex, normal,
// texture coordinate and colour.
class TFGVertexIndexList : public TFaceGroup {
  VX_CLASS(TFGVertexIndexList)
public:
  static constexpr bool kCreatableFromArchive = true;

  TFGVertexIndexList() = default;
  explicit TFGVertexIndexList(TFaceGroups* owner) : TFGVertexIndexList() { AttachTo(owner); }

  TIntegerList& VertexIndices() noexcept { return vertexIndices_; }
  const TIntegerList& VertexIndices() const noexcept { return vertexIndices_; }
  void SetVertexIndices(const TIntegerList* indices);
  FaceGroupMode Mode() const noexcept { return mode_; }
  void SetMode(FaceGroupMode mode) noexcept { mode_ = mode; }
  // The element buffer holding a copy of the indices; null until drawn with buffer objects.
  TGLVBOElementArrayHandle* IndexBuffer() const noexcept { return indexBuffer_.get(); }

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  void AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;
  void PrefetchForAppend() const noexcept override;
  int32_t TriangleCount() const override;
  void Reverse() override;
  void ValidateIndices(const TFaceGroupIndexLimits& limits) const override;

  // One glDrawElements over the mesh object's arrays (declared on first
  // use in the mesh object's draw), from the index list or, while the mesh
  // object uses buffer objects, from the index buffer.
  void Draw(TRenderContextInfo& rci) override;
  // Creates the index buffer when there is none and uploads the indices
  // when they changed since the last upload.
  void UploadIndexBuffer();

  void AddIndex(int32_t index);
  // Appends to destination the source items picked through indices, as
  // separate triangles by the group's mode; an empty source yields zero
  // items instead, and so does a source that an index reaches outside of
  // (or a fan's index list shorter than VertexIndices). Nothing for a null
  // destination or fewer than 3 indices.
  void ExpandIndexedToTriangles(const TAffineVectorList& source, TAffineVectorList* destination,
                                const TIntegerList& indices) const;
  // Per-axis bounds of the indexed vertices; +inf / -inf without indices.
  void GetBounds(TAffineVector& min, TAffineVector& max) const;
  // Normal of the plane through the first three indexed vertices; (0, 0, 0)
  // with fewer than 3 indices.
  TAffineVector FaceNormal() const;
  // Marks the index buffer's data for a new upload.
  void InvalidateIndexBuffer() noexcept;

protected:
  void AssignRecord(const TFaceGroup& source) override;

private:
  FaceGroupMode mode_ = FaceGroupMode::Triangles;
  TIntegerList vertexIndices_;
  TGLHandlePtr<TGLVBOElementArrayHandle> indexBuffer_;
};

// Vertex indices plus separate normal and texture-coordinate indices; each
// of the two extra lists is empty or exactly as long as the vertex indices.
class TFGVertexNormalTexIndexList : public TFGVertexIndexList {
  VX_CLASS(TFGVertexNormalTexIndexList)
public:
  TFGVertexNormalTexIndexList() = default;
  explicit TFGVertexNormalTexIndexList(TFaceGroups* owner) : TFGVertexNormalTexIndexList() { AttachTo(owner); }

  TIntegerList& NormalIndices() noexcept { return normalIndices_; }
  const TIntegerList& NormalIndices() const noexcept { return normalIndices_; }
  void SetNormalIndices(const TIntegerList* indices) { normalIndices_.CopyFrom(indices); }
  TIntegerList& TexCoordIndices() noexcept { return texCoordIndices_; }
  const TIntegerList& TexCoordIndices() const noexcept { return texCoordIndices_; }
  void SetTexCoordIndices(const TIntegerList* indices) { texCoordIndices_.CopyFrom(indices); }

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  void AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;

  // Immediate mode: per index its normal (through NormalIndices, or the
  // vertex index when that is empty), its texture coordinate (the same
  // rule) and its vertex. Normals, or texture coordinates, that the index
  // list does not reach for every vertex (a mesh object without normals,
  // say) are left out of the whole draw: the vertices are still drawn.
  void Draw(TRenderContextInfo& rci) override;

  void AddIndices(int32_t vertexIndex, int32_t normalIndex, int32_t texCoordIndex);

protected:
  void AssignRecord(const TFaceGroup& source) override;

private:
  TIntegerList normalIndices_;
  TIntegerList texCoordIndices_;  // declared last: freed first
};

// Vertex indices plus one texture coordinate per index, held by the group.
class TFGIndexTexCoordList : public TFGVertexIndexList {
  VX_CLASS(TFGIndexTexCoordList)
public:
  TFGIndexTexCoordList() = default;
  explicit TFGIndexTexCoordList(TFaceGroups* owner) : TFGIndexTexCoordList() { AttachTo(owner); }

  // (s, t, 0) per entry of VertexIndices, at the same position.
  TAffineVectorList& TexCoords() noexcept { return texCoords_; }
  const TAffineVectorList& TexCoords() const noexcept { return texCoords_; }
  void SetTexCoords(const TAffineVectorList* texCoords) { texCoords_.CopyFrom(texCoords); }

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  // The group's own texture coordinates go to the texture-coordinate
  // destination; fewer of them than indices give zero items there (the
  // strip mode takes all of them, as they are).
  void AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;

  // Immediate mode: per index the group's own texture coordinate (while
  // there is one per index), then the colour and normal of the vertex (each
  // while the mesh object has one per vertex) and the vertex; then the
  // OpenGL error check.
  void Draw(TRenderContextInfo& rci) override;

  // Appends (s, t, 0) to TexCoords, then the index.
  void AddIndexWithTexCoord(int32_t index, float s, float t);

protected:
  void AssignRecord(const TFaceGroup& source) override;

private:
  void AppendOwnTexCoords(TAffineVectorList& destination) const;

  TAffineVectorList texCoords_;
};

// The face groups of one mesh object, in drawing order. Owns its groups.
class TFaceGroups : public TOwningObjectList<TFaceGroup, TFaceGroups> {
  VX_CLASS(TFaceGroups)
public:
  explicit TFaceGroups(TMeshObject* owner = nullptr) noexcept : owner_(owner) {}
  ~TFaceGroups() override;

  TMeshObject* Owner() const noexcept { return owner_; }

  // A new group of the group's class holding what its record holds; the
  // list's CopyFrom copies every group this way.
  static std::unique_ptr<TFaceGroup> CopyOfItem(const TFaceGroup& group) { return group.CloneAs<TFaceGroup>(); }

  // Every group's PrepareMaterialCache / DropMaterialCache, in list order.
  void PrepareMaterialCache(const TGLMaterialLibrary* library) noexcept;
  void DropMaterialCache() noexcept;
  // Every group's triangles, group after group.
  void AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords, TAffineVectorList* normals) const;
  // Sum of the groups' counts.
  int32_t TriangleCount() const;
  // Every group's ValidateIndices.
  void ValidateIndices(const TFaceGroupIndexLimits& limits) const;

  // Sort order: groups whose material is not blended first, then by
  // material name (bytes compared unsigned, a prefix first), then by
  // lightmap index.
  static int32_t CompareByMaterial(const TFaceGroup& a, const TFaceGroup& b);
  // False only for a group whose resolved material blends.
  static bool GroupNotBlended(const TFaceGroup& group) noexcept;
  // Resolves the materials in the material library of the mesh scene
  // object that holds the mesh object (through the owners: mesh object,
  // mesh object list, mesh; no library when one of them is missing), then
  // sorts the groups with CompareByMaterial (the list's quicksort, not
  // stable). The materials stay resolved.
  void SortByMaterial();
  // Resolves the materials in library first; they stay resolved.
  void SortByMaterial(const TGLMaterialLibrary* library);

private:
  // Sorts by the materials resolved so far.
  void SortResolved();

  TMeshObject* owner_;
};

}  // namespace vx
