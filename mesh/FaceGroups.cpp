/*
 * Defines the face groups of a mesh object and the list that owns them. The base group keeps a
 * material name, an optional lightmap index and its owning list. The vertex index list adds
 * indices and a primitive mode, and expands them into plain triangle lists. One subclass adds
 * separate normal and texture-coordinate indices; the other adds per-index texture coordinates of
 * its own. Each level archives its parent's fields first, then its own version number and fields,
 * and reads them back in that order. Every change to the vertex indices marks the element buffer
 * for re-upload. TFaceGroups runs the list-wide passes and sorts groups by material.
 */
#include "mesh/FaceGroups.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "mesh/BaseMesh.h"
#include "mesh/BaseMeshObject.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLHandles.h"
#include "platform/GLMaterial.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TFaceGroup, TPersistentObject)
VX_DEFINE_CLASS(TFGVertexIndexList, TFaceGroup)
VX_DEFINE_CLASS(TFGVertexNormalTexIndexList, TFGVertexIndexList)
VX_DEFINE_CLASS(TFGIndexTexCoordList, TFGVertexIndexList)
VX_DEFINE_CLASS(TFaceGroups, TPersistentObjectList)

namespace {

// The first entry outside 0 .. limit - 1; the list must hold one.
int32_t FirstIndexOutside(const TIntegerList& indices, int32_t limit) noexcept {
  // The unsigned compare catches negative entries as well. Example: with limit 4, -1 becomes
  // 0xFFFFFFFF, which is not below 4. With no such entry the scan runs past the list.
  const int32_t* idx = indices.List();
  int32_t i = 0;
  while (uint32_t(idx[i]) < uint32_t(limit)) ++i;
  return idx[i];
}

}  // namespace

// ---------------------------------------------------------------- face group

TFaceGroup::~TFaceGroup() {
  // Takes the group out of its owning list, so the list keeps no pointer to the destroyed group.
  if (owner_) owner_->Remove(this);
}

// The lightmap index is reset on every attach.
void TFaceGroup::AttachTo(TFaceGroups* owner) {
  owner_ = owner;
  lightmapIndex_ = -1;
  if (owner) owner->Add(this);
}

// Goes through the owning list's Owner; null while the group is in no list.
TMeshObject* TFaceGroup::MeshObject() const noexcept { return owner_ ? owner_->Owner() : nullptr; }

const TMeshObject& TFaceGroup::RequireMeshObject() const {
  const TMeshObject* mesh = MeshObject();
  // Drawing, expansion and bounds all need the mesh's arrays, so a group with no mesh throws here
  // instead of reading through null.
  if (!mesh) throw Exception(ClassName() + " is not in the face groups of a mesh object");
  return *mesh;
}

TMeshObject& TFaceGroup::RequireMeshObject() {
  // Shares the const lookup and its error instead of repeating them.
  return const_cast<TMeshObject&>(std::as_const(*this).RequireMeshObject());
}

void TFaceGroup::PrepareMaterialCache(const TGLMaterialLibrary* library) noexcept {
  // A null library or an empty name leaves no resolved material, which CompareByMaterial then
  // treats as not blended.
  resolvedMaterial_ = library && !materialName_.empty() ? library->FindByName(materialName_) : nullptr;
}

namespace {
// The classes whose AssignRecord takes every archived field.
bool HasRecordCopy(const TClass& cls) noexcept {
  // Compares class identity exactly, so a further subclass that is not listed falls back to the
  // generic copy instead of a partial record copy.
  return &cls == &TFaceGroup::StaticClass() || &cls == &TFGVertexIndexList::StaticClass() ||
         &cls == &TFGVertexNormalTexIndexList::StaticClass() || &cls == &TFGIndexTexCoordList::StaticClass();
}
}  // namespace

void TFaceGroup::CopyFrom(const TPersistent* source) {
  if (source == this) return;
  // Only an exact class match reaches AssignRecord, which makes the static_casts in the
  // AssignRecord overrides valid.
  if (source && &source->ClassType() == &ClassType() && HasRecordCopy(ClassType())) {
    AssignRecord(static_cast<const TFaceGroup&>(*source));
    return;
  }
  TPersistentObject::CopyFrom(source);
}

void TFaceGroup::AssignRecord(const TFaceGroup& source) {
  materialName_ = source.materialName_;
  // Example: a source index of -5 becomes -1, the value that a version-0 record reads back as.
  lightmapIndex_ = source.lightmapIndex_ < 0 ? -1 : source.lightmapIndex_;  // no index: archived as version 0
}

void TFaceGroup::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  const bool hasLightmap = lightmapIndex_ >= 0;
  // The version number doubles as the presence flag: 1 means a lightmap index follows the material
  // name.
  writer.WriteInt(hasLightmap ? 1 : 0);
  writer.WriteStr(materialName_);
  if (hasLightmap) writer.WriteInt(lightmapIndex_);
}

void TFaceGroup::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  // Version 0 is accepted as well, for records written without a lightmap.
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  materialName_ = reader.ReadStr();
  lightmapIndex_ = version == 1 ? reader.ReadInt() : -1;
}

// Draw and TriangleCount must be overridden; the other base operations do nothing for a group with
// no geometry.
void TFaceGroup::Draw(TRenderContextInfo&) { throw EAbstractError(); }
void TFaceGroup::AppendTriangles(TAffineVectorList*, TAffineVectorList*, TAffineVectorList*) const {}
int32_t TFaceGroup::TriangleCount() const { throw EAbstractError(); }
void TFaceGroup::Reverse() {}
void TFaceGroup::InvalidateRenderData() {}
void TFaceGroup::ValidateIndices(const TFaceGroupIndexLimits&) const {}

// ---------------------------------------------------------------- vertex index list

void TFGVertexIndexList::SetVertexIndices(const TIntegerList* indices) {
  // The copied indices must reach the GPU again before the next buffer-object draw.
  vertexIndices_.CopyFrom(indices);
  InvalidateIndexBuffer();
}

void TFGVertexIndexList::AssignRecord(const TFaceGroup& source) {
  TFaceGroup::AssignRecord(source);
  const auto& other = static_cast<const TFGVertexIndexList&>(source);
  vertexIndices_.CopyFrom(&other.vertexIndices_);
  mode_ = other.mode_;
  InvalidateIndexBuffer();
}

// The base record comes first, then this level's version 0, the index list and the mode.
void TFGVertexIndexList::WriteArchive(TVirtualWriter& writer) const {
  TFaceGroup::WriteArchive(writer);
  writer.WriteInt(0);
  vertexIndices_.WriteArchive(writer);
  // The mode is stored as an integer, so WriteInt gives it its one-byte form for small mode
  // values.
  writer.WriteInt(uint8_t(mode_));
}

void TFGVertexIndexList::ReadArchive(TVirtualReader& reader) {
  TFaceGroup::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  vertexIndices_.ReadArchive(reader);
  // Any value is accepted; only its low byte is kept. Modes outside the enum make TriangleCount
  // return 0 and ExpandIndexedToTriangles append nothing.
  mode_ = FaceGroupMode(uint8_t(reader.ReadInt()));
  InvalidateIndexBuffer();
}

void TFGVertexIndexList::AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                                         TAffineVectorList* normals) const {
  // With no list asked for there is nothing to do, and a group with no mesh does not throw.
  if (!vertices && !texCoords && !normals) return;
  const TMeshObject& mesh = RequireMeshObject();
  if (vertices) ExpandIndexedToTriangles(mesh.Vertices(), vertices, vertexIndices_);
  if (texCoords) ExpandIndexedToTriangles(mesh.TexCoords(), texCoords, vertexIndices_);
  if (normals) ExpandIndexedToTriangles(mesh.Normals(), normals, vertexIndices_);
}

// Prefetches at most 256 bytes in 64-byte steps, which is four lines. Example: 10 indices are 40
// bytes and need one prefetch.
void TFGVertexIndexList::PrefetchForAppend() const noexcept {
  // The index block of a small group spans a line or two.
  const auto* first = reinterpret_cast<const char*>(vertexIndices_.List());
  const int64_t bytes = int64_t(vertexIndices_.Count()) * int64_t(sizeof(int32_t));
  for (int64_t at = 0; at < std::min<int64_t>(bytes, 256); at += 64) __builtin_prefetch(first + at);
}

// Examples: 7 triangle indices give 2; a 5-index strip or fan gives 3; 4 quad indices give 2.
// Unknown modes give 0.
int32_t TFGVertexIndexList::TriangleCount() const {
  const int32_t n = vertexIndices_.Count();
  switch (mode_) {
    case FaceGroupMode::Triangles:
    case FaceGroupMode::FlatTriangles: return n / 3;
    case FaceGroupMode::TriangleStrip:
    case FaceGroupMode::TriangleFan: return std::max(n - 2, 0);
    case FaceGroupMode::Quads: return n / 2;  // an incomplete last quad still counts
  }
  return 0;
}

// The index order is reversed, so the element buffer is marked for re-upload.
void TFGVertexIndexList::Reverse() {
  vertexIndices_.Reverse();
  InvalidateIndexBuffer();
}

void TFGVertexIndexList::ValidateIndices(const TFaceGroupIndexLimits& limits) const {
  // Every kind draws its vertices through the vertex indices; the arrays
  // that an indexed draw declares hold at least one item per vertex.
  const int32_t limit = limits.vertices;
  // A limit of 0 turns the check off, and an empty list passes. The throw is reached only when the
  // largest index is not below the limit, which gives FirstIndexOutside the entry it needs.
  if (limit == 0 || vertexIndices_.Count() == 0 || LargestIndex(vertexIndices_) < uint32_t(limit)) return;
  throw EReadError(ClassName() + ": vertex index " + std::to_string(FirstIndexOutside(vertexIndices_, limit)) +
                   " outside the " + std::to_string(limit) + " vertices");
}

void TFGVertexIndexList::AddIndex(int32_t index) {
  vertexIndices_.Add(index);
  InvalidateIndexBuffer();
}

// Writes three items per triangle, in the same order for every list that is filled, so vertex,
// normal and texture-coordinate lists stay parallel. Fewer than 3 indices add nothing.
void TFGVertexIndexList::ExpandIndexedToTriangles(const TAffineVectorList& source, TAffineVectorList* destination,
                                                  const TIntegerList& indices) const {
  const int32_t n = indices.Count();
  if (!destination || n < 3) return;
  int32_t yielded;
  switch (mode_) {
    case FaceGroupMode::Triangles:
    // Examples: Triangles with n = 7 give 6 items; a strip or fan with n = 5 gives 9; Quads with n
    // = 10 give 12, and the two trailing indices are dropped.
    case FaceGroupMode::FlatTriangles: yielded = n / 3 * 3; break;
    case FaceGroupMode::TriangleStrip:
    case FaceGroupMode::TriangleFan: yielded = (n - 2) * 3; break;
    case FaceGroupMode::Quads: yielded = n / 4 * 6; break;
    default: return;
  }
  // Lists filled side by side stay aligned with the vertices: a source
  // that the indices cannot be read through gives zero items, as an empty
  // one does.
  const int32_t fanLength = vertexIndices_.Count();
  // A fan is drawn around the vertex indices, so a fan whose vertex indices outnumber these
  // indices cannot be read and gets zero items.
  if (source.Count() == 0 || LargestIndex(indices) >= uint32_t(source.Count()) ||
      (mode_ == FaceGroupMode::TriangleFan && fanLength > n)) {
    destination->AppendZeroed(yielded);
    return;
  }

  // A fan turns around the vertex indices, which may be fewer.
  if (mode_ == FaceGroupMode::TriangleFan) yielded = std::max(fanLength - 2, 0) * 3;
  // Room for all the items is made in one step, and the loops below fill it through out.
  TAffineVector* out = destination->AppendUnwrittenItems(yielded);
  // Taken after the room is made: the source may be the destination.
  const TAffineVector* s = source.List();
  const int32_t* idx = indices.List();
  const auto triangle = [&out, s](int32_t a, int32_t b, int32_t c) {
    out[0] = s[a];
    out[1] = s[b];
    out[2] = s[c];
    out += 3;
  };
  switch (mode_) {
    case FaceGroupMode::TriangleStrip:
      // Odd steps take their three indices in reverse so every triangle keeps the same winding.
      // Example: indices 0..4 give (0,1,2), (3,2,1), (2,3,4).
      for (int32_t k = 0; k + 3 <= n; ++k) {
        if (k % 2 == 0)
          triangle(idx[k], idx[k + 1], idx[k + 2]);
        else
          triangle(idx[k + 2], idx[k + 1], idx[k]);
      }
      break;
    case FaceGroupMode::TriangleFan:
      // Every triangle shares the first index.
      for (int32_t k = 2; k < fanLength; ++k) triangle(idx[0], idx[k - 1], idx[k]);
      break;
    case FaceGroupMode::Quads:
      // Each quad is split along its b to b + 2 diagonal.
      for (int32_t b = 0; b + 4 <= n; b += 4) {
        triangle(idx[b], idx[b + 1], idx[b + 2]);
        triangle(idx[b], idx[b + 2], idx[b + 3]);
      }
      break;
    default:  // Triangles, FlatTriangles
      // yielded is a multiple of 3, so a trailing incomplete triangle is skipped.
      for (int32_t i = 0; i < yielded; i += 3) triangle(idx[i], idx[i + 1], idx[i + 2]);
      break;
  }
}

void TFGVertexIndexList::GetBounds(TAffineVector& min, TAffineVector& max) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // An empty group leaves min above max on every axis, so the caller can spot the empty result,
  // and min/max merging is unaffected by it.
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  const int32_t count = vertexIndices_.Count();
  if (count == 0) return;
  const TAffineVectorList& vertices = RequireMeshObject().Vertices();
  for (int32_t i = 0; i < count; ++i) {
    const TAffineVector v = vertices.Get(vertexIndices_.List()[i]);
    for (int axis = 0; axis < 3; ++axis) {
      if (min[axis] > v[axis]) min[axis] = v[axis];
      if (max[axis] < v[axis]) max[axis] = v[axis];
    }
  }
}

TAffineVector TFGVertexIndexList::FaceNormal() const {
  // Fewer than three indices give the value-initialized vector.
  if (vertexIndices_.Count() < 3) return {};
  const TAffineVectorList& vertices = RequireMeshObject().Vertices();
  const int32_t* idx = vertexIndices_.List();
  // Uses only the first three indexed vertices, whatever the mode.
  return PlaneNormal3(vertices.Get(idx[0]), vertices.Get(idx[1]), vertices.Get(idx[2]));
}

void TFGVertexIndexList::InvalidateIndexBuffer() noexcept {
  // The drawing with buffer objects makes the element buffer; until then
  // there is nothing to mark.
  if (indexBuffer_) indexBuffer_->MarkDataChanged();
}

// ---------------------------------------------------------------- vertex, normal and texture indices

void TFGVertexNormalTexIndexList::AssignRecord(const TFaceGroup& source) {
  TFGVertexIndexList::AssignRecord(source);
  const auto& other = static_cast<const TFGVertexNormalTexIndexList&>(source);
  normalIndices_.CopyFrom(&other.normalIndices_);
  texCoordIndices_.CopyFrom(&other.texCoordIndices_);
}

// The record extends the parent's record with its own version 0 and two index lists; ReadArchive
// reads them in the same order.
void TFGVertexNormalTexIndexList::WriteArchive(TVirtualWriter& writer) const {
  TFGVertexIndexList::WriteArchive(writer);
  writer.WriteInt(0);
  normalIndices_.WriteArchive(writer);
  texCoordIndices_.WriteArchive(writer);
}

void TFGVertexNormalTexIndexList::ReadArchive(TVirtualReader& reader) {
  TFGVertexIndexList::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  normalIndices_.ReadArchive(reader);
  texCoordIndices_.ReadArchive(reader);
}

void TFGVertexNormalTexIndexList::AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                                                  TAffineVectorList* normals) const {
  if (!vertices && !texCoords && !normals) return;
  const TMeshObject& mesh = RequireMeshObject();
  // Each list goes through its own index list; ExpandIndexedToTriangles skips null destinations
  // itself, so no guards are needed here.
  ExpandIndexedToTriangles(mesh.Vertices(), vertices, VertexIndices());
  ExpandIndexedToTriangles(mesh.TexCoords(), texCoords, texCoordIndices_);
  ExpandIndexedToTriangles(mesh.Normals(), normals, normalIndices_);
}

// Adding all three together keeps the three index lists the same length and in step.
void TFGVertexNormalTexIndexList::AddIndices(int32_t vertexIndex, int32_t normalIndex, int32_t texCoordIndex) {
  AddIndex(vertexIndex);
  normalIndices_.Add(normalIndex);
  texCoordIndices_.Add(texCoordIndex);
}

// ---------------------------------------------------------------- index and texture coordinate list

void TFGIndexTexCoordList::AssignRecord(const TFaceGroup& source) {
  TFGVertexIndexList::AssignRecord(source);
  texCoords_.CopyFrom(&static_cast<const TFGIndexTexCoordList&>(source).texCoords_);
}

void TFGIndexTexCoordList::WriteArchive(TVirtualWriter& writer) const {
  TFGVertexIndexList::WriteArchive(writer);
  writer.WriteInt(0);
  texCoords_.WriteArchive(writer);
}

void TFGIndexTexCoordList::ReadArchive(TVirtualReader& reader) {
  TFGVertexIndexList::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  texCoords_.ReadArchive(reader);
}

void TFGIndexTexCoordList::AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                                           TAffineVectorList* normals) const {
  if (!vertices && !texCoords && !normals) return;
  const TMeshObject& mesh = RequireMeshObject();
  // Normals are indexed like the vertices; texture coordinates come from the group's own list by
  // position.
  ExpandIndexedToTriangles(mesh.Vertices(), vertices, VertexIndices());
  ExpandIndexedToTriangles(mesh.Normals(), normals, VertexIndices());
  if (texCoords) AppendOwnTexCoords(*texCoords);
}

void TFGIndexTexCoordList::AppendOwnTexCoords(TAffineVectorList& destination) const {
  if (Mode() == FaceGroupMode::TriangleStrip) {
    StripToTriangleList(texCoords_, destination);
    return;
  }
  const int32_t count = VertexIndices().Count();
  // The zero-item counts repeat those of ExpandIndexedToTriangles so the destination stays aligned
  // with the vertex list.
  if (texCoords_.Count() < count) {
    // Fewer coordinates than indices: zero items, as many as the vertices get.
    int32_t yielded = 0;
    // Example: Quads with 7 indices give 6 zero items; fewer than 3 indices give none.
    if (count >= 3) {
      switch (Mode()) {
        case FaceGroupMode::Triangles:
        case FaceGroupMode::FlatTriangles: yielded = count / 3 * 3; break;
        case FaceGroupMode::TriangleFan: yielded = (count - 2) * 3; break;
        case FaceGroupMode::Quads: yielded = count / 4 * 6; break;
        default: break;
      }
    }
    destination.AppendZeroed(yielded);
    return;
  }
  const TAffineVector* tc = texCoords_.List();
  switch (Mode()) {
    case FaceGroupMode::Triangles:
    case FaceGroupMode::FlatTriangles: {
      const int32_t yielded = count / 3 * 3;
      destination.EnsureRoomForAppend(yielded);
      // The pointer is taken again after room is made, as in ExpandIndexedToTriangles, in case the
      // destination and this list are the same list.
      tc = texCoords_.List();
      for (int32_t i = 0; i < yielded; i += 3) destination.AddTriple(tc[i], tc[i + 1], tc[i + 2]);
      break;
    }
    case FaceGroupMode::TriangleFan:
      destination.EnsureRoomForAppend(std::max(count - 2, 0) * 3);
      tc = texCoords_.List();
      for (int32_t k = 2; k < count; ++k) destination.AddTriple(tc[0], tc[k - 1], tc[k]);
      break;
    case FaceGroupMode::Quads:
      destination.EnsureRoomForAppend(count / 4 * 6);
      tc = texCoords_.List();
      for (int32_t b = 0; b + 4 <= count; b += 4) {
        destination.AddTriple(tc[b], tc[b + 1], tc[b + 2]);
        destination.AddTriple(tc[b], tc[b + 2], tc[b + 3]);
      }
      break;
    default: break;
  }
}

void TFGIndexTexCoordList::AddIndexWithTexCoord(int32_t index, float s, float t) {
  // The coordinate is added first so the texture-coordinate list and the vertex indices stay
  // paired by position.
  texCoords_.AddXY(s, t);
  AddIndex(index);
}

// ---------------------------------------------------------------- face group list

TFaceGroups::~TFaceGroups() { Clear(); }

// Resolves every group against the same library; a null library leaves every group unresolved.
void TFaceGroups::PrepareMaterialCache(const TGLMaterialLibrary* library) noexcept {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->PrepareMaterialCache(library);
}

void TFaceGroups::DropMaterialCache() noexcept {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->DropMaterialCache();
}

void TFaceGroups::AppendTriangles(TAffineVectorList* vertices, TAffineVectorList* texCoords,
                                  TAffineVectorList* normals) const {
  // Growing the lists exactly group by group would copy them over and over.
  TListAppendRun runs[] = {TListAppendRun(vertices), TListAppendRun(texCoords), TListAppendRun(normals)};
  // Groups lie apart in memory, and many are small: each group's object is
  // fetched a few groups ahead, its index block a little later, once the
  // object is there to say where the block is.
  constexpr int32_t kObjectsAhead = 32, kDataAhead = 16, kObjectBytes = 256;
  // Example: with 40 groups, step 0 prefetches the object of group 32 and the index data of group
  // 16; the last 32 and last 16 steps skip those prefetches.
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    if (i + kObjectsAhead < count) {
      const auto* object = reinterpret_cast<const char*>(ItemAt(i + kObjectsAhead));
      for (int32_t at = 0; at < kObjectBytes; at += 64) __builtin_prefetch(object + at);
    }
    if (i + kDataAhead < count) ItemAt(i + kDataAhead)->PrefetchForAppend();
    ItemAt(i)->AppendTriangles(vertices, texCoords, normals);
  }
  // The runs are finished only after every group has appended.
  for (TListAppendRun& run : runs) run.Done();
}

int32_t TFaceGroups::TriangleCount() const {
  int32_t total = 0;
  const int32_t count = Count();
  // Sums each group's own count, so unknown modes add 0.
  for (int32_t i = 0; i < count; ++i) total += ItemAt(i)->TriangleCount();
  return total;
}

void TFaceGroups::ValidateIndices(const TFaceGroupIndexLimits& limits) const {
  const int32_t count = Count();
  // Stops at the first group with an index out of range; its EReadError propagates.
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->ValidateIndices(limits);
}

// Orders groups without blending first, then by material name byte by byte as unsigned values,
// then by lightmap index. Example: "ab" sorts before "abc" because it is a shorter prefix. The
// resolved materials must be current, which SortByMaterial ensures.
int32_t TFaceGroups::CompareByMaterial(const TFaceGroup& a, const TFaceGroup& b) {
  const bool aNotBlended = GroupNotBlended(a);
  if (aNotBlended != GroupNotBlended(b)) return aNotBlended ? -1 : 1;
  const std::string& na = a.MaterialName();
  const std::string& nb = b.MaterialName();
  const size_t common = std::min(na.size(), nb.size());
  for (size_t i = 0; i < common; ++i)
    if (na[i] != nb[i]) return int32_t(uint8_t(na[i])) - int32_t(uint8_t(nb[i]));
  if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
  // A three-way comparison: a difference of two 32-bit indices could
  // overflow and make the order inconsistent, which the quicksort's scans
  // rely on to stay inside the list.
  return a.LightmapIndex() < b.LightmapIndex() ? -1 : a.LightmapIndex() > b.LightmapIndex() ? 1 : 0;
}

bool TFaceGroups::GroupNotBlended(const TFaceGroup& group) noexcept {
  // An unresolved group counts as not blended.
  const TGLLibMaterial* material = group.ResolvedMaterial();
  return !material || !material->Material().IsBlended();
}

void TFaceGroups::SortByMaterial(const TGLMaterialLibrary* library) {
  // Resolves the materials first so the comparator reads the library being sorted against.
  PrepareMaterialCache(library);
  SortResolved();
}

void TFaceGroups::SortByMaterial() {
  // Follows the owner chain from face groups to mesh object, mesh object list and base mesh; any
  // missing link gives a null library, so all groups sort as unresolved, by name and lightmap.
  const TMeshObjectList* meshObjects = owner_ ? owner_->Owner() : nullptr;
  const TGLBaseMesh* mesh = meshObjects ? meshObjects->Owner() : nullptr;
  SortByMaterial(mesh ? mesh->MaterialLibrary() : nullptr);
}

void TFaceGroups::SortResolved() {
  // Sort receives the three-way comparator; the casts hold because the list stores only face
  // groups.
  Sort([](TObject* a, TObject* b) {
    return CompareByMaterial(*static_cast<const TFaceGroup*>(a), *static_cast<const TFaceGroup*>(b));
  });
}

}  // namespace vx
