// The archivable base of every part of a mesh: a name, vertex positions,
// vertex normals and a visibility flag.
//
// Its record (version 1): the name, the vertex list, the normal list and the
// visibility flag. Version 0 records end after the normals and read as
// visible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/PersistentClasses.h"
#include "mesh/VectorLists.h"
#include "platform/VectorTypes.h"

namespace vx {

// How a mesh object's vertices form faces. Values other than these are kept
// as read and make an object yield and draw nothing.
enum class MeshObjectMode : uint8_t {
  Triangles = 0,      // every 3 vertices form a triangle
  TriangleStrip = 1,  // the vertices form one strip
  FaceGroups = 2,     // the face groups index into the lists
};

class TBaseMeshObject : public TPersistentObject {
  VX_CLASS(TBaseMeshObject)
public:
  TBaseMeshObject();

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TAffineVectorList& Vertices() noexcept { return vertices_; }
  const TAffineVectorList& Vertices() const noexcept { return vertices_; }
  TAffineVectorList& Normals() noexcept { return normals_; }
  const TAffineVectorList& Normals() const noexcept { return normals_; }
  // Copy the items of the list into the object's own list; null empties it.
  void SetVertices(const TAffineVectorList* list) { vertices_.CopyFrom(list); }
  void SetNormals(const TAffineVectorList* list) { normals_.CopyFrom(list); }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible) noexcept { visible_ = visible; }

  // From any base mesh object: name, vertices and normals (not Visible).
  // From anything else: the copy error. Copying from itself changes nothing.
  void CopyFrom(const TPersistent* source) override;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

  // sum += the sum of the vertices; count += the number of vertices.
  virtual void AddToBarycenterSum(TAffineVector& sum, int32_t& count) const;
  // Empties normals and vertices (storage released); name and visibility stay.
  virtual void Clear();
  // Moves every vertex by delta; normals stay.
  virtual void OffsetBy(const TAffineVector& delta);
  // The triangles as three consecutive corners each: a copy of the vertices
  // when their count is a multiple of 3, else an empty list. In the first
  // case a given normal list receives a copy of the normals. Texture
  // coordinates are not touched here.
  virtual std::unique_ptr<TAffineVectorList> ExtractTriangles(TAffineVectorList* texCoords,
                                                              TAffineVectorList* normals) const;

  // Smoothed vertex normals from faces read off an index list (Triangles:
  // every 3 indices; TriangleStrip: a strip with alternating corner order;
  // any other mode: no faces). Without normalIndices, Normals becomes one
  // normalised sum of face normals per vertex. With it, one new normal is
  // appended per referenced vertex after the existing ones and three normal
  // indices per face are appended to normalIndices.
  // An index outside the vertex list raises EListError before anything changes.
  void BuildNormals(const TIntegerList& vertexIndices, MeshObjectMode mode, TIntegerList* normalIndices = nullptr);

private:
  std::string name_;
  TAffineVectorList vertices_;
  TAffineVectorList normals_;  // declared after vertices_: freed first
  bool visible_ = true;
};

// normalise((p1 - p0) x (p2 - p0)); a zero-length cross product stays zero.
TAffineVector PlaneNormal3(const TAffineVector& p0, const TAffineVector& p1, const TAffineVector& p2) noexcept;

// Appends the triangles of a strip: for k = 0 .. count - 3, (s[k], s[k+1],
// s[k+2]) for even k and (s[k+2], s[k+1], s[k]) for odd k. Room for all of
// them is made once. Fewer than 3 items append nothing.
void StripToTriangleList(const TAffineVectorList& strip, TAffineVectorList& destination);

}  // namespace vx
