/*
 * Holds a mesh part's name, vertices, normals and visibility, copies and archives them, and
 * derives data from them. BuildNormals checks the indices that IndicesUsedByFaces marks as face
 * corners, then lets ForEachFace walk the faces and sums each face's PlaneNormal3 into per-vertex
 * or per-normal-index accumulators, normalising them at the end. ExtractTriangles and
 * StripToTriangleList yield flat lists of corner triples.
 */
#include "mesh/BaseMeshObject.h"

#include <vector>

#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TBaseMeshObject, TPersistentObject)

TBaseMeshObject::TBaseMeshObject() = default;

// The self check comes first; subclasses pass InheritsFrom and give up name, vertices and normals,
// while every other source goes to the base class.
void TBaseMeshObject::CopyFrom(const TPersistent* source) {
  if (source == this) return;
  if (source && source->InheritsFrom(StaticClass())) {
    const auto& other = static_cast<const TBaseMeshObject&>(*source);
    name_ = other.name_;
    vertices_.CopyFrom(&other.vertices_);
    normals_.CopyFrom(&other.normals_);
    return;
  }
  TPersistentObject::CopyFrom(source);
}

void TBaseMeshObject::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  writer.WriteInt(1);
  writer.WriteStr(name_);
  vertices_.WriteArchive(writer);
  normals_.WriteArchive(writer);
  writer.WriteBool(visible_);
}

void TBaseMeshObject::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  name_ = reader.ReadStr();
  vertices_.ReadArchive(reader);
  normals_.ReadArchive(reader);
  visible_ = version == 1 ? reader.ReadBool() : true;
}

void TBaseMeshObject::AddToBarycenterSum(TAffineVector& sum, int32_t& count) const {
  sum = VectorAdd(sum, vertices_.SumItems());
  count += vertices_.Count();
}

void TBaseMeshObject::Clear() {
  normals_.Clear();
  vertices_.Clear();
}

void TBaseMeshObject::OffsetBy(const TAffineVector& delta) { vertices_.OffsetBy(delta); }

std::unique_ptr<TAffineVectorList> TBaseMeshObject::ExtractTriangles(TAffineVectorList*, TAffineVectorList* normals) const {
  auto result = std::make_unique<TAffineVectorList>();
  // With a count not divisible by 3 the result is empty and a given normal list is left unchanged.
  if (vertices_.Count() % 3 == 0) {
    result->CopyFrom(&vertices_);
    if (normals) normals->CopyFrom(&normals_);
  }
  return result;
}

// ---------------------------------------------------------------- normals

namespace {

// The number of leading indices that form faces in the mode.
int32_t IndicesUsedByFaces(int32_t count, MeshObjectMode mode) noexcept {
  // Example: 7 indices in Triangles mode use 6; a strip of 2 uses 0 and a strip of 5 uses all 5;
  // FaceGroups uses none.
  switch (mode) {
    case MeshObjectMode::Triangles: return count / 3 * 3;
    case MeshObjectMode::TriangleStrip: return count >= 3 ? count : 0;
    default: return 0;
  }
}

// Calls face(i, a, b, c) for every face that the indices form: i is the
// position of the face's first index, (a, b, c) its corners in the order
// that gives its normal (odd strip faces swap the last two).
template <class Face>
void ForEachFace(const TIntegerList& indices, MeshObjectMode mode, Face face) {
  const int32_t n = indices.Count();
  if (mode == MeshObjectMode::Triangles) {
    for (int32_t i = 0; i + 3 <= n; i += 3) {
      const int32_t* idx = indices.List() + i;
      face(i, idx[0], idx[1], idx[2]);
    }
  } else if (mode == MeshObjectMode::TriangleStrip) {
    // Example: strip indices 0 .. 4 give faces at i = 0 as (0, 1, 2), at i = 1 as (1, 3, 2) and at
    // i = 2 as (2, 3, 4).
    for (int32_t i = 0; i + 3 <= n; ++i) {
      const int32_t* idx = indices.List() + i;
      if (i % 2 == 0)
        face(i, idx[0], idx[1], idx[2]);
      else
        face(i, idx[0], idx[2], idx[1]);
    }
  }
}

}  // namespace

void TBaseMeshObject::BuildNormals(const TIntegerList& vertexIndices, MeshObjectMode mode, TIntegerList* normalIndices) {
  const int32_t vertexCount = vertices_.Count();
  const int32_t used = IndicesUsedByFaces(vertexIndices.Count(), mode);
  // The unsigned cast makes a negative index fail the same test as one past the end; only
  // face-forming indices are checked, all before normals_ is touched.
  for (int32_t i = 0; i < used; ++i)
    if (uint32_t(vertexIndices.List()[i]) >= uint32_t(vertexCount)) throw EListError(cListIndexError);

  const TAffineVector* v = vertices_.List();
  if (!normalIndices) {
    normals_.Clear();
    normals_.SetCount(vertexCount);  // zero vectors
    TAffineVector* n = normals_.List();
    // Face normals are unit length, so each adjacent face adds equal weight to a corner whatever
    // its area.
    ForEachFace(vertexIndices, mode, [&](int32_t, int32_t a, int32_t b, int32_t c) {
      const TAffineVector faceNormal = PlaneNormal3(v[a], v[b], v[c]);
      n[a] = VectorAdd(n[a], faceNormal);
      n[b] = VectorAdd(n[b], faceNormal);
      n[c] = VectorAdd(n[c], faceNormal);
    });
    normals_.NormalizeItems();
    return;
  }

  // Vertices that share a normal index share one new normal; the corners
  // are taken in index order, also for odd strip faces.
  const int32_t baseCount = normals_.Count();
  // -1 marks a vertex that has no new normal yet; baseCount keeps existing normals out of the
  // final normalisation.
  std::vector<int32_t> normalOfVertex(size_t(vertexCount), -1);
  ForEachFace(vertexIndices, mode, [&](int32_t i, int32_t a, int32_t b, int32_t c) {
    const TAffineVector faceNormal = PlaneNormal3(v[a], v[b], v[c]);
    for (int32_t corner = 0; corner < 3; ++corner) {
      int32_t& k = normalOfVertex[size_t(vertexIndices.List()[i + corner])];
      if (k < 0) k = normals_.Add(TAffineVector{});
      // The reference is taken after the Add, which may move the list's storage.
      TAffineVector& normal = normals_.List()[k];
      normal = VectorAdd(normal, faceNormal);
      normalIndices->Add(k);
    }
  });
  TAffineVector* n = normals_.List();
  for (int32_t k = baseCount; k < normals_.Count(); ++k) NormalizeVector(n[k]);
}

// ---------------------------------------------------------------- helpers

TAffineVector PlaneNormal3(const TAffineVector& p0, const TAffineVector& p1, const TAffineVector& p2) noexcept {
  return VectorNormalize(VectorCrossProduct(VectorSubtract(p1, p0), VectorSubtract(p2, p0)));
}

void StripToTriangleList(const TAffineVectorList& strip, TAffineVectorList& destination) {
  const int32_t count = strip.Count();
  // Room for count - 2 triangles of three items each; a count of 2 reserves nothing.
  if (count >= 2) destination.EnsureRoomForAppend((count - 2) * 3);
  // Read by index after the room is made: the strip may be the destination.
  for (int32_t k = 0; k + 3 <= count; ++k) {
    const TAffineVector* s = strip.List() + k;
    // Example: 4 items give (s0, s1, s2) and (s3, s2, s1); odd triangles reverse all three
    // corners, which flips their winding just as ForEachFace's swap of the last two does.
    if (k % 2 == 0)
      destination.AddTriple(s[0], s[1], s[2]);
    else
      destination.AddTriple(s[2], s[1], s[0]);
  }
}

}  // namespace vx
