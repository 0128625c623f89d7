/*
 * Holds a mesh object's per-vertex texture coordinates, lightmap coordinates, colours, extra
 * texture-coordinate lists and face groups, and copies, archives, clears, extracts and counts them
 * by the object's mode. Reading takes the base record first and then a versioned record of its
 * own. Once all of that has been read, the face groups' vertex indices are checked against the
 * vertices. Bounds are cached and recomputed only when the vertex list's revision changes.
 */
#include "mesh/MeshObject.h"

#include <algorithm>
#include <string>

#include "mesh/MeshObjectList.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TMeshObject, TBaseMeshObject)

namespace {
// The archive version that WriteArchive stores.
constexpr int32_t kMeshObjectVersion = 3;
// Bytes of the options value.
constexpr int32_t kOptionsSize = 4;
// The shortest vector list record: version, count, item size, version.
constexpr int64_t kSmallestVectorListRecord = 8;
}  // namespace

TMeshObject::TMeshObject() = default;

// Takes the object out of its owner list, when it has one.
TMeshObject::~TMeshObject() {
  if (owner_) owner_->Remove(this);
}

// The owner is set before Add, so the list sees an object that already knows its owner.
void TMeshObject::AttachTo(TMeshObjectList* owner) {
  owner_ = owner;
  if (owner) owner->Add(this);
}

// Grows on demand: asking for index 2 while there are no lists appends three empty lists and
// returns the third. A negative index raises.
TVectorList& TMeshObject::ExtraTexCoords(int32_t index) {
  if (index < 0) RaiseListIndexOutOfBounds(index);
  while (ExtraTexCoordsCount() <= index) extraTexCoords_.push_back(std::make_unique<TVectorList>());
  return *extraTexCoords_[size_t(index)];
}

// ---------------------------------------------------------------- copy

void TMeshObject::CopyFrom(const TPersistent* source) {
  // Copying from itself does nothing.
  if (source == this) return;
  TBaseMeshObject::CopyFrom(source);
  // The base part is taken from any source, but the mesh-object fields only from a TMeshObject or
  // a class derived from it.
  if (!source->InheritsFrom(StaticClass())) return;
  const auto& other = static_cast<const TMeshObject&>(*source);
  texCoords_.CopyFrom(&other.texCoords_);
  lightmapTexCoords_.CopyFrom(&other.lightmapTexCoords_);
  colors_.CopyFrom(&other.colors_);
  faceGroups_.CopyFrom(&other.faceGroups_);
  mode_ = other.mode_;
  drawOptions_ = other.drawOptions_;
  archivedIndexA_ = other.archivedIndexA_;
  archivedIndexB_ = other.archivedIndexB_;
  CopyExtraTexCoordsFrom(other);
}

void TMeshObject::CopyExtraTexCoordsFrom(const TMeshObject& source) {
  // The copies are built aside and then swapped in. If one copy throws, extraTexCoords_ is left as
  // it was, and the old lists are freed with copies.
  std::vector<std::unique_ptr<TVectorList>> copies;
  copies.reserve(source.extraTexCoords_.size());
  for (const auto& list : source.extraTexCoords_) {
    copies.push_back(std::make_unique<TVectorList>());
    copies.back()->CopyFrom(list.get());
  }
  extraTexCoords_.swap(copies);
}

// ---------------------------------------------------------------- archive

void TMeshObject::WriteArchive(TVirtualWriter& writer) const {
  TBaseMeshObject::WriteArchive(writer);
  // Version 3 layout: texture coordinates, lightmap coordinates, colours, face groups, mode,
  // options, the extra lists with their count, then the two archived indices.
  writer.WriteInt(kMeshObjectVersion);
  texCoords_.WriteArchive(writer);
  lightmapTexCoords_.WriteArchive(writer);
  colors_.WriteArchive(writer);
  faceGroups_.WriteArchive(writer);
  writer.WriteInt(uint8_t(mode_));
  writer.WriteInt(kOptionsSize);
  // The options are written little-endian byte by byte, so 0x04030201 is stored as 01 02 03 04.
  const uint8_t options[kOptionsSize] = {uint8_t(drawOptions_), uint8_t(drawOptions_ >> 8),
                                         uint8_t(drawOptions_ >> 16), uint8_t(drawOptions_ >> 24)};
  writer.WriteBytes(options, kOptionsSize);
  writer.WriteInt(ExtraTexCoordsCount());
  for (const auto& list : extraTexCoords_) list->WriteArchive(writer);
  writer.WriteInt(archivedIndexA_);
  writer.WriteInt(archivedIndexB_);
}

void TMeshObject::ReadArchive(TVirtualReader& reader) {
  TBaseMeshObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  // Only versions 0 to 3 are read; any other version raises.
  if (version < 0 || version > kMeshObjectVersion) RaiseUnknownArchiveVersion(version);
  texCoords_.ReadArchive(reader);
  // Version 0 has no lightmap coordinates. Versions 1 and 2 hold them as texture points, and
  // version 3 as a vector list.
  if (version == 0)
    lightmapTexCoords_.Clear();
  else if (version <= 2)
    ReadLightmapTexPoints(reader);
  else
    lightmapTexCoords_.ReadArchive(reader);
  colors_.ReadArchive(reader);
  faceGroups_.ReadArchive(reader);
  mode_ = MeshObjectMode(uint8_t(reader.ReadInt()));
  ReadOptions(reader);
  // The extra lists and the archived indices are present only from version 2 on.
  if (version >= 2) {
    const int32_t count = reader.ReadInt();
    // The count is checked against the 8-byte smallest list record before the loop creates lists
    // through ExtraTexCoords.
    reader.CheckCount(count, kSmallestVectorListRecord);
    for (int32_t i = 0; i < count; ++i) ExtraTexCoords(i).ReadArchive(reader);
    SetArchivedIndexA(reader.ReadInt());
    SetArchivedIndexB(reader.ReadInt());
  }
  // Runs last, when both the vertices (base record) and the face groups have been read. A vertex
  // index outside the vertices raises EReadError.
  ValidateIndices();
}

// Older records hold the lightmap coordinates as texture points (s, t).
void TMeshObject::ReadLightmapTexPoints(TVirtualReader& reader) {
  TTexPointList points;
  points.ReadArchive(reader);
  lightmapTexCoords_.Clear();
  // Capacity is reserved once, then each (s, t) point is appended through AddXY.
  lightmapTexCoords_.EnsureCapacity(points.Count());
  const TTexPoint* p = points.List();
  for (int32_t i = 0; i < points.Count(); ++i) lightmapTexCoords_.AddXY(p[i]);
}

// The options: their size (the writer stores 4), then that many bytes of a
// little-endian bit set.
void TMeshObject::ReadOptions(TVirtualReader& reader) {
  const int32_t size = reader.ReadInt();
  // Sizes 0 to 4 are accepted. A shorter size leaves the high bytes zero, so size 2 with bytes 05
  // 01 gives 0x0105.
  if (size < 0 || size > kOptionsSize)
    throw EReadError(ClassName() + ": options size " + std::to_string(size) + " outside 0.." +
                     std::to_string(kOptionsSize));
  uint8_t options[kOptionsSize] = {};
  reader.ReadBytes(options, size);
  drawOptions_ = uint32_t(options[0]) | uint32_t(options[1]) << 8 | uint32_t(options[2]) << 16 |
                 uint32_t(options[3]) << 24;
}

TFaceGroupIndexLimits TMeshObject::IndexLimits() const noexcept {
  TFaceGroupIndexLimits limits;
  // Only the vertex count bounds the indices.
  limits.vertices = Vertices().Count();
  return limits;
}

void TMeshObject::ValidateIndices() const {
  // Drawing leaves out every per-vertex list shorter than the vertex list
  // and extraction reads the other lists only where the indices reach: the
  // vertex indices alone must stay inside what they select.
  faceGroups_.ValidateIndices(IndexLimits());
}

// ---------------------------------------------------------------- data

void TMeshObject::Clear() {
  TBaseMeshObject::Clear();
  faceGroups_.Clear();
  colors_.Clear();
  texCoords_.Clear();
  lightmapTexCoords_.Clear();
  // The extra lists are emptied but kept, so ExtraTexCoordsCount stays the same.
  for (const auto& list : extraTexCoords_) list->Clear();
}

std::unique_ptr<TAffineVectorList> TMeshObject::ExtractTriangles(TAffineVectorList* texCoords,
                                                                 TAffineVectorList* normals) const {
  switch (mode_) {
    case MeshObjectMode::Triangles: {
      auto result = TBaseMeshObject::ExtractTriangles(nullptr, nullptr);
      // In Triangles mode there is one texture coordinate and one normal per vertex, so both lists
      // are copied as they are.
      if (texCoords) texCoords->CopyFrom(&texCoords_);
      if (normals) normals->CopyFrom(&Normals());
      return result;
    }
    case MeshObjectMode::TriangleStrip: {
      auto result = std::make_unique<TAffineVectorList>();
      // Each list is expanded the same way, so the items stay aligned with the expanded vertices.
      StripToTriangleList(Vertices(), *result);
      if (texCoords) StripToTriangleList(texCoords_, *texCoords);
      if (normals) StripToTriangleList(Normals(), *normals);
      return result;
    }
    case MeshObjectMode::FaceGroups: {
      auto result = std::make_unique<TAffineVectorList>();
      faceGroups_.AppendTriangles(result.get(), texCoords, normals);
      return result;
    }
  }
  // A mode value outside the three known ones yields null.
  return nullptr;
}

int32_t TMeshObject::TriangleCount() const {
  switch (mode_) {
    case MeshObjectMode::Triangles: return Vertices().Count() / 3;
    // A strip of n vertices gives n - 2 triangles. With 1 or 2 vertices, max clamps the count to
    // 0.
    case MeshObjectMode::TriangleStrip: return std::max(Vertices().Count() - 2, 0);
    case MeshObjectMode::FaceGroups: return faceGroups_.TriangleCount();
  }
  return 0;
}

void TMeshObject::GetBounds(TAffineVector& min, TAffineVector& max) const {
  const TAffineVectorList& vertices = Vertices();
  // The cached bounds are reused while the vertex list's revision is unchanged.
  if (vertices.Revision() != boundsRevision_) {
    vertices.GetBounds(boundsMin_, boundsMax_);
    boundsRevision_ = vertices.Revision();
  }
  min = boundsMin_;
  max = boundsMax_;
}

TMeshObjectBoundsRecord TMeshObject::GetBoundsRecord() const {
  TMeshObjectBoundsRecord record;
  GetBounds(record.min, record.max);
  // The record carries the revision its bounds were computed for.
  record.revision = boundsRevision_;
  return record;
}

bool TMeshObject::ContainsPoint(const TAffineVector& point) const {
  TAffineVector min, max;
  GetBounds(min, max);
  for (int axis = 0; axis < 3; ++axis)
    if (!(min[axis] <= point[axis] && point[axis] <= max[axis])) return false;
  return true;
}

}  // namespace vx
