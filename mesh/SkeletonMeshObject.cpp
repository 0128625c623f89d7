/*
 * Adds per-vertex bone weights to a morphable mesh object and deforms its vertices and normals by
 * the owning skeleton's bone poses. The weight table is a flat array of rows, one per weighted
 * vertex, each weightsPerVertex_ entries wide; the capacity is a separate count the table is not
 * sized to. PrepareBoneSpaceMeshes must run first: it stores each vertex and normal in the space
 * of each of its bones by inverting the current poses, and Deform maps those copies back through
 * the poses at call time and blends them by weight. The archive appends the weight table to the
 * morphable mesh record.
 */
#include "mesh/SkeletonMeshObject.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "mesh/BaseMesh.h"
#include "mesh/BinaryArchive.h"
#include "mesh/Skeleton.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"

namespace vx {

VX_DEFINE_CLASS(TSkeletonMeshObject, TMorphableMeshObject)

namespace {

constexpr int32_t kSkeletonMeshObjectVersion = 0;
// Rows of capacity added past a count that outgrows the capacity.
constexpr int32_t kCapacityStep = 16;
// One record entry: the bone id and the weight, 4 little-endian bytes each.
constexpr int64_t kWeightBytes = 8;
// The capacity a record may claim past its rows, in entries (in rows when
// the rows have none): the writer's own capacity grows 16 rows past the
// count; allow for more, within reason. It costs nothing until used.
constexpr int64_t kSpareWeightEntries = 65536;


// The first bone of each id in pre-order, as the root list's search finds it.
void CollectFirstBones(const TSkeletonBoneList& list, std::unordered_map<int32_t, const TSkeletonBone*>& out) {
  // emplace keeps an existing key, so a repeated id maps to the first bone in pre-order.
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TSkeletonBone* bone = list.Get(i);
    out.emplace(bone->Id(), bone);
    CollectFirstBones(*bone, out);
  }
}

TMatrix WithoutTranslation(TMatrix m) noexcept {
  m[3] = {0, 0, 0, 1};
  return m;
}

TAffineVector TransformDirection(const TAffineVector& n, const TMatrix& m) noexcept {
  // With w = 0 row 3 has no effect, so a direction is only turned and scaled.
  const TVector r = TransformVector4({n.x, n.y, n.z, 0}, m);
  return {r.x, r.y, r.z};
}

}  // namespace

TSkeletonMeshObject::~TSkeletonMeshObject() { TSkeletonMeshObject::Clear(); }

TSkeleton* TSkeletonMeshObject::OwnerSkeleton() const noexcept {
  if (!Owner() || !Owner()->Owner()) return nullptr;
  return &Owner()->Owner()->Skeleton();
}

// ---------------------------------------------------------------- weight table

void TSkeletonMeshObject::ResizeWeightTable() {
  // In 64 bits so width times capacity cannot overflow; a zero product frees the storage by
  // swapping with an empty vector.
  const int64_t total = int64_t(weightsPerVertex_) * weightCapacity_;
  if (total == 0) {
    std::vector<TVertexBoneWeight>().swap(boneWeights_);
  } else {
    // The rows that hold data keep their leading entries; every other row,
    // up to the capacity, is zero. Only the rows in use are laid out.
    const int32_t oldWidth = lastWeightsPerVertex_;
    // Rows stored under the old width; 0 when there was none.
    const int64_t oldRows = oldWidth > 0 ? int64_t(boneWeights_.size()) / oldWidth : 0;
    // Rows whose data survives: no more than the rows that held data, the rows now in use, the
    // rows stored or the capacity.
    const int64_t kept = std::min({int64_t(lastWeightedVertexCount_), int64_t(weightedVertexCount_), oldRows,
                                   int64_t(weightCapacity_)});
    const size_t width = size_t(weightsPerVertex_);
    if (oldWidth == weightsPerVertex_) {
      // Same width, other capacity: the kept rows stay where they are.
      boneWeights_.resize(size_t(kept) * width);
      // Shrinking to kept and then growing zeros every row past kept.
      boneWeights_.resize(size_t(weightedVertexCount_) * width);
    } else {
      std::vector<TVertexBoneWeight> table(size_t(weightedVertexCount_) * width);
      // Example: width 2 to 3 copies two entries per row and leaves the third zero; 3 to 2 keeps
      // each row's first two.
      const int32_t entries = std::min(oldWidth, weightsPerVertex_);
      for (int64_t r = 0; r < kept; ++r)
        std::copy_n(boneWeights_.data() + r * oldWidth, entries, table.data() + size_t(r) * width);
      boneWeights_.swap(table);
    }
  }
  // The next resize reads this width to find the old rows.
  lastWeightsPerVertex_ = weightsPerVertex_;
}

void TSkeletonMeshObject::LayOutRowsInUse() {
  // Grows geometrically, so that adding row after row stays linear.
  const size_t entries = size_t(weightedVertexCount_) * size_t(weightsPerVertex_);
  // Only grows: a smaller count keeps the stored entries.
  if (boneWeights_.size() < entries) boneWeights_.resize(entries);
}

void TSkeletonMeshObject::SetWeightedVertexCount(int32_t n) {
  if (n < 0) RaiseListIndexOutOfBounds(n);
  if (n == weightedVertexCount_) return;
  weightedVertexCount_ = n;
  if (n > weightCapacity_)
    SetWeightCapacity(int32_t(std::min<int64_t>(int64_t(n) + kCapacityStep, std::numeric_limits<int32_t>::max())));
  lastWeightedVertexCount_ = n;
  LayOutRowsInUse();
}

void TSkeletonMeshObject::SetWeightCapacity(int32_t n) {
  if (n < 0) RaiseListIndexOutOfBounds(n);
  if (n == weightCapacity_) return;
  weightCapacity_ = n;
  // A smaller capacity cuts both the rows in use and the rows with data down to it.
  weightedVertexCount_ = std::min(weightedVertexCount_, n);
  lastWeightedVertexCount_ = std::min(lastWeightedVertexCount_, n);
  ResizeWeightTable();
}

void TSkeletonMeshObject::SetWeightsPerVertex(int32_t n) {
  if (n < 0 || n > kMaxWeightsPerVertex) RaiseListIndexOutOfBounds(n);
  if (n == weightsPerVertex_) return;
  weightsPerVertex_ = n;
  ResizeWeightTable();
}

const TVertexBoneWeight& TSkeletonMeshObject::BoneWeight(int32_t row, int32_t slot) const {
  if (row < 0 || row >= weightedVertexCount_) RaiseListIndexOutOfBounds(row);
  if (slot < 0 || slot >= weightsPerVertex_) RaiseListIndexOutOfBounds(slot);
  return Row(row)[slot];
}

TVertexBoneWeight& TSkeletonMeshObject::BoneWeight(int32_t row, int32_t slot) {
  // One bounds check serves both overloads.
  return const_cast<TVertexBoneWeight&>(std::as_const(*this).BoneWeight(row, slot));
}

void TSkeletonMeshObject::CheckRoomForRow() const {
  // One more row would overflow the count; the index raised is given in 64 bits.
  if (weightedVertexCount_ == std::numeric_limits<int32_t>::max())
    RaiseListIndexOutOfBounds(int64_t(weightedVertexCount_) + 1);
}

void TSkeletonMeshObject::AddVertexWeight(int32_t boneId, float weight) {
  CheckRoomForRow();
  // A table without width is widened so slot 0 exists.
  if (weightsPerVertex_ < 1) SetWeightsPerVertex(1);
  SetWeightedVertexCount(weightedVertexCount_ + 1);
  Row(weightedVertexCount_ - 1)[0] = {boneId, weight};
}

void TSkeletonMeshObject::AddVertexWeights(const TVertexBoneWeightDynArray& weights) {
  // No row can be wider than kMaxWeightsPerVertex; the check also makes the int32_t cast below
  // exact.
  if (weights.size() > size_t(kMaxWeightsPerVertex)) RaiseListIndexOutOfBounds(int64_t(weights.size()));
  CheckRoomForRow();
  const int32_t n = int32_t(weights.size());
  // The table only widens here; the weights fill the new row's first slots.
  if (weightsPerVertex_ < n) SetWeightsPerVertex(n);
  SetWeightedVertexCount(weightedVertexCount_ + 1);
  std::copy(weights.begin(), weights.end(), Row(weightedVertexCount_ - 1));
}

template <class RowMatches>
int32_t TSkeletonMeshObject::FindVertex(const TAffineVector& vertex, const TAffineVector& normal,
                                        RowMatches rowMatches) const {
  // Only vertices with a row, a normal and a vertex can match.
  const int32_t n = std::min({Vertices().Count(), Normals().Count(), weightedVertexCount_});
  const TAffineVector* vertices = Vertices().List();
  const TAffineVector* normals = Normals().List();
  for (int32_t i = 0; i < n; ++i)
    if (rowMatches(Row(i)) && VectorsEqual3(vertices[i], vertex) && VectorsEqual3(normals[i], normal)) return i;
  return -1;
}

int32_t TSkeletonMeshObject::FindOrAddVertex(int32_t boneId, const TAffineVector& vertex,
                                             const TAffineVector& normal) {
  // Wider tables go through the list form with the single weight 1, so a match needs weight 1 as
  // well as the bone id.
  if (weightsPerVertex_ > 1) return FindOrAddVertex(TVertexBoneWeightDynArray{{boneId, 1}}, vertex, normal);
  // A table of width 0 has no slot 0 to compare, so nothing is searched.
  const int32_t found = weightsPerVertex_ < 1 ? -1 : FindVertex(vertex, normal, [boneId](const TVertexBoneWeight* row) {
    return row[0].BoneId == boneId;
  });
  if (found >= 0) return found;
  AddVertexWeight(boneId, 1);
  Vertices().Add(vertex);
  // Returns the index Normals().Add gives the new normal.
  return Normals().Add(normal);
}

int32_t TSkeletonMeshObject::FindOrAddVertex(const TVertexBoneWeightDynArray& weights, const TAffineVector& vertex,
                                             const TAffineVector& normal) {
  const size_t n = weights.size();
  // A list wider than the rows cannot match any row: it is added at once, widening the table.
  if (n <= size_t(weightsPerVertex_)) {
    const int32_t found = FindVertex(vertex, normal, [&weights, n](const TVertexBoneWeight* row) {
      for (size_t j = 0; j < n; ++j)
        if (row[j].BoneId != weights[j].BoneId || row[j].Weight != weights[j].Weight) return false;
      return true;
    });
    if (found >= 0) return found;
  }
  AddVertexWeights(weights);
  Vertices().Add(vertex);
  return Normals().Add(normal);
}

// ---------------------------------------------------------------- bone space

int32_t TSkeletonMeshObject::BoneSpaceVertexCount() const noexcept {
  return boneSpaceStride_ > 0 ? int32_t(boneSpaceVertices_.size() / boneSpaceStride_) : 0;
}

int32_t TSkeletonMeshObject::BoneSpaceNormalCount() const noexcept {
  return boneSpaceStride_ > 0 ? int32_t(boneSpaceNormals_.size() / boneSpaceStride_) : 0;
}

const TAffineVector& TSkeletonMeshObject::BoneSpaceItem(const std::vector<TAffineVector>& items, int32_t slot,
                                                        int32_t i) const {
  // The slot check comes first and fails whenever nothing is prepared (0 slots), so the division
  // below never runs with a stride of 0.
  if (slot < 0 || slot >= boneSpaceSlots_) RaiseListIndexOutOfBounds(slot);
  if (i < 0 || size_t(i) >= items.size() / boneSpaceStride_) RaiseListIndexOutOfBounds(i);
  // Vertex i, slot k sits at i*stride + k; with stride 1 every slot reads the row's one item.
  return items[size_t(i) * boneSpaceStride_ + (boneSpaceStride_ > 1 ? size_t(slot) : 0)];
}

const TAffineVector& TSkeletonMeshObject::BoneSpaceVertex(int32_t slot, int32_t i) const {
  return BoneSpaceItem(boneSpaceVertices_, slot, i);
}

const TAffineVector& TSkeletonMeshObject::BoneSpaceNormal(int32_t slot, int32_t i) const {
  return BoneSpaceItem(boneSpaceNormals_, slot, i);
}

void TSkeletonMeshObject::DropBoneSpace() noexcept {
  boneSpaceSlots_ = 0;
  boneSpaceStride_ = 0;
  std::vector<TAffineVector>().swap(boneSpaceVertices_);
  std::vector<TAffineVector>().swap(boneSpaceNormals_);
}

void TSkeletonMeshObject::PrepareBoneSpaceMeshes() {
  // Old data goes first, so an early return leaves nothing prepared.
  DropBoneSpace();
  std::unordered_map<int32_t, const TSkeletonBone*> bones;
  if (const TSkeleton* skeleton = OwnerSkeleton()) CollectFirstBones(skeleton->RootBones(), bones);
  // A vertex or normal without a weight row is never deformed: it gets no
  // bone-space copy.
  const int32_t vertexCount = std::min(Vertices().Count(), weightedVertexCount_);
  const int32_t normalCount = std::min(Normals().Count(), weightedVertexCount_);
  const size_t slots = size_t(weightsPerVertex_);
  // Without width nothing is prepared, and Deform will raise.
  if (slots == 0) return;
  const TAffineVector* modelVertices = Vertices().List();
  const TAffineVector* modelNormals = Normals().List();
  if (bones.empty()) {
    // Every bone is the identity: all slots hold the model itself, kept once.
    boneSpaceVertices_.assign(modelVertices, modelVertices + vertexCount);
    boneSpaceNormals_.assign(modelNormals, modelNormals + normalCount);
    boneSpaceSlots_ = weightsPerVertex_;
    boneSpaceStride_ = 1;
    return;
  }
  // Vertex-major layout: with 2 slots, vertex 3's slot 1 lies at 3*2+1 = 7.
  std::vector<TAffineVector> vertices(size_t(vertexCount) * slots), normals(size_t(normalCount) * slots);
  for (size_t k = 0; k < slots; ++k) {
    // Neighbouring vertices mostly share their bone: invert once per run.
    const TSkeletonBone* lastBone = nullptr;
    TMatrix pointInverse = IdentityHmgMatrix, directionInverse = IdentityHmgMatrix;
    for (int32_t i = 0; i < std::max(vertexCount, normalCount); ++i) {
      const size_t at = size_t(i) * slots + k;
      // An id with no bone in the tree is treated as the identity.
      const auto found = bones.find(Row(i)[k].BoneId);
      const TSkeletonBone* bone = found == bones.end() ? nullptr : found->second;
      if (!bone) {  // the identity
        if (i < vertexCount) vertices[at] = modelVertices[i];
        if (i < normalCount) normals[at] = modelNormals[i];
        continue;
      }
      if (bone != lastBone) {
        // Model item times inverse pose gives the bone-space item that Deform maps back through
        // the pose current then; normals use the inverse of the pose without translation.
        pointInverse = InvertMatrix4(bone->PoseMatrix());
        directionInverse = InvertMatrix4(WithoutTranslation(bone->PoseMatrix()));
        lastBone = bone;
      }
      if (i < vertexCount) vertices[at] = TransformPoint3(modelVertices[i], pointInverse);
      if (i < normalCount) normals[at] = TransformDirection(modelNormals[i], directionInverse);
    }
  }
  boneSpaceSlots_ = weightsPerVertex_;
  boneSpaceStride_ = slots;
  boneSpaceVertices_.swap(vertices);
  boneSpaceNormals_.swap(normals);
}

void TSkeletonMeshObject::Deform(bool normalize) {
  if (boneSpaceSlots_ < 1) RaiseListIndexOutOfBounds(0);
  // A table widened since the preparation would read slots that do not exist; width 1 reads only
  // slot 0.
  if (weightsPerVertex_ > 1 && weightsPerVertex_ > boneSpaceSlots_) RaiseListIndexOutOfBounds(boneSpaceSlots_);
  TSkeleton* skeleton = OwnerSkeleton();
  auto poseOf = [skeleton](int32_t boneId) -> const TMatrix& {
    // No skeleton, or no bone of the id, means the identity, as in the preparation.
    const TSkeletonBone* bone = skeleton ? skeleton->BoneOfId(boneId) : nullptr;
    return bone ? bone->PoseMatrix() : IdentityHmgMatrix;
  };
  // Only items that every list involved holds are written.
  const int32_t n = std::min(BoneSpaceVertexCount(), Vertices().Count());
  const int32_t normalCount = std::min({BoneSpaceNormalCount(), Normals().Count(), n});
  // Rows dropped after preparing are not blended.
  const int32_t weighted = std::min(n, weightedVertexCount_);
  const size_t stride = boneSpaceStride_;
  const size_t slotStep = stride > 1 ? 1 : 0;  // with a stride of 1 every slot shares the row's item
  const TAffineVector* spaceVertices = boneSpaceVertices_.data();
  const TAffineVector* spaceNormals = boneSpaceNormals_.data();
  TAffineVector* vertices = Vertices().List();
  TAffineVector* normals = Normals().List();
  if (weightsPerVertex_ == 1) {
    for (int32_t i = 0; i < weighted; ++i) {
      const TMatrix& m = poseOf(Row(i)[0].BoneId);
      // Width 1: each vertex follows one bone whole; the weight in slot 0 is not read.
      vertices[i] = TransformPoint3(spaceVertices[size_t(i) * stride], m);
      if (i < normalCount) normals[i] = TransformDirection(spaceNormals[size_t(i) * stride], m);
    }
  } else {
    for (int32_t i = 0; i < weighted; ++i) {
      TAffineVector vertex{}, normal{};
      const TVertexBoneWeight* row = Row(i);
      const size_t at = size_t(i) * stride;
      for (int32_t k = 0; k < weightsPerVertex_; ++k) {
        const float w = row[k].Weight;
        // Weights are not normalised, so the result scales with their sum. Example: 0.25 and 0.75
        // on items posed to (0,0,0) and (4,0,0) give (3,0,0).
        if (w == 0) continue;
        const TMatrix& m = poseOf(row[k].BoneId);
        const size_t item = at + size_t(k) * slotStep;
        vertex = VectorAdd(vertex, VectorScale(TransformPoint3(spaceVertices[item], m), w));
        if (i < normalCount) normal = VectorAdd(normal, VectorScale(TransformDirection(spaceNormals[item], m), w));
      }
      vertices[i] = vertex;
      if (i < normalCount) normals[i] = normal;
    }
  }
  // Vertices whose rows were dropped since the preparation take the items
  // of the first bone-space mesh.
  for (int32_t i = weighted; i < n; ++i) vertices[i] = spaceVertices[size_t(i) * stride];
  for (int32_t i = std::max(weighted, 0); i < normalCount; ++i) normals[i] = spaceNormals[size_t(i) * stride];
  // Blending and scaled poses change normal lengths; this rescales them all afterwards.
  if (normalize) Normals().NormalizeItems();
  Vertices().NotifyChanged();
  Normals().NotifyChanged();
  // Clearing the vertex and normal bits marks those buffers out of date.
  SetValidBuffers(ValidBuffers() & ~uint32_t(VertexBufferBit | NormalBufferBit));
}

// ---------------------------------------------------------------- data and archive

void TSkeletonMeshObject::Clear() {
  TMorphableMeshObject::Clear();
  weightedVertexCount_ = 0;
  weightsPerVertex_ = 0;
  // Width 0 makes the product 0, freeing the table; the capacity is kept.
  ResizeWeightTable();
  DropBoneSpace();
}

void TSkeletonMeshObject::WriteArchive(TVirtualWriter& writer) const {
  TMorphableMeshObject::WriteArchive(writer);
  writer.WriteInt(kSkeletonMeshObjectVersion);
  writer.WriteInt(weightedVertexCount_);
  writer.WriteInt(weightsPerVertex_);
  writer.WriteInt(weightCapacity_);
  const size_t entries = size_t(weightedVertexCount_) * size_t(weightsPerVertex_);
  // An empty table writes only version, count, width and capacity.
  if (entries == 0) return;
  // Writing the table directly relies on each entry being the bone id then the weight, 8 bytes in
  // all.
  if constexpr (std::endian::native == std::endian::little) {
    // The table's bytes are the record's entries.
    writer.WriteBytes(boneWeights_.data(), int64_t(entries * kWeightBytes));
  } else {
    std::vector<uint8_t> bytes(entries * kWeightBytes);
    for (size_t e = 0; e < entries; ++e) {
      StoreLittleEndian(&bytes[e * kWeightBytes], uint32_t(boneWeights_[e].BoneId));
      StoreLittleEndian(&bytes[e * kWeightBytes + 4], std::bit_cast<uint32_t>(boneWeights_[e].Weight));
    }
    writer.WriteBytes(bytes.data(), int64_t(bytes.size()));
  }
}

void TSkeletonMeshObject::ReadArchive(TVirtualReader& reader) {
  TMorphableMeshObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != kSkeletonMeshObjectVersion) RaiseUnknownArchiveVersion(version);
  const int32_t count = reader.ReadInt();
  const int32_t width = reader.ReadInt();
  const int32_t capacity = reader.ReadInt();
  auto refuse = [this, count, width, capacity](const char* what) {
    throw EReadError(ClassName() + ": bone weights " + what + " (rows " + std::to_string(count) + ", width " +
                     std::to_string(width) + ", capacity " + std::to_string(capacity) + ")");
  };
  if (width < 0) refuse("width below 0");
  if (width > kMaxWeightsPerVertex) refuse("row too wide");
  // Example: 10 rows in a capacity of 8 are refused.
  if (count < 0 || capacity < count) refuse("count outside 0..capacity");
  // Rows of width 0 carry no bytes: about one per vertex is believed.
  if (width == 0 && count > RowsWithoutEntriesAllowed()) refuse("rows without entries beyond the vertices");
  // CheckCount is given the row count and the bytes each row takes.
  reader.CheckCount(count, int64_t(width) * kWeightBytes);
  const int64_t rowSize = std::max(width, 1);
  // Example: width 4 and 100 rows allow 1600 + 65536 = 67136 entries of capacity, so 16784 rows;
  // width 0 counts each row as one entry.
  if (int64_t(capacity) * rowSize > 4 * int64_t(count) * rowSize + kSpareWeightEntries)
    refuse("capacity beyond what the record holds");

  const size_t entries = size_t(count) * size_t(width);
  // Read into a local table, so a failed read leaves the weight fields as they were.
  std::vector<TVertexBoneWeight> table(entries);
  if constexpr (std::endian::native == std::endian::little) {
    // The record's entries are the table's own bytes.
    reader.ReadBytes(table.data(), int64_t(entries * kWeightBytes));
  } else {
    std::vector<uint8_t> bytes(entries * kWeightBytes);
    reader.ReadBytes(bytes.data(), int64_t(bytes.size()));
    for (size_t e = 0; e < entries; ++e) {
      table[e].BoneId = LoadLittleEndian<int32_t>(&bytes[e * kWeightBytes]);
      table[e].Weight = std::bit_cast<float>(LoadLittleEndian<uint32_t>(&bytes[e * kWeightBytes + 4]));
    }
  }
  // Bone-space copies were built for the old weights.
  DropBoneSpace();
  boneWeights_.swap(table);
  weightedVertexCount_ = count;
  weightsPerVertex_ = width;
  weightCapacity_ = capacity;
  // The table is laid out exactly for the rows and width read, so the next resize keeps them all.
  lastWeightsPerVertex_ = width;
  lastWeightedVertexCount_ = count;
}

int64_t TSkeletonMeshObject::RowsWithoutEntriesAllowed() const noexcept {
  // The longest of the vertices, the normals and every morph target's lists.
  int32_t rows = std::max(Vertices().Count(), Normals().Count());
  const TMeshMorphTargetList& targets = MorphTargets();
  for (int32_t i = 0; i < targets.Count(); ++i)
    rows = std::max({rows, targets.Get(i)->Vertices().Count(), targets.Get(i)->Normals().Count()});
  // Morphing may have left the object shorter than the rows it was given.
  return int64_t(rows) + kSpareWeightEntries;
}

}  // namespace vx
