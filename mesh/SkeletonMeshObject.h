// The skeleton mesh object: a morphable mesh object whose vertices follow
// the bones of its mesh's skeleton.
//
// Every vertex has a row of bone influences (bone id, weight). Preparing
// carries the vertices and normals into the space of each influencing bone,
// one bone-space mesh per influence slot, while the skeleton stands in its
// modelling pose; deforming rebuilds every vertex and normal as the
// weighted sum of its bone-space copies carried back by the bones' current
// poses. A bone that the skeleton lacks, or a mesh object without a mesh and
// so without a skeleton, counts as the identity; a vertex without a weight
// row is left as it is.
//
// Memory follows the data: the weight table lays out the rows in use (rows
// past them, up to the capacity, are zero until they come into use), and
// the bone space holds one position and normal per entry of the rows that
// have a vertex, in one block.
//
// Record: the morphable mesh object's record, version 0, the weighted
// vertex count, the weights per vertex, the capacity, then the rows as raw
// bytes (per entry the bone id, then the weight, 4 bytes each,
// little-endian). Reading checks the three numbers against each other,
// against the bytes the archive still holds and, for rows without entries,
// against the vertices they could belong to, before allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mesh/MorphableMeshObject.h"

namespace vx {

class TSkeleton;

struct TVertexBoneWeight {
  int32_t BoneId = 0;
  float Weight = 0;  // 0: no influence
  friend constexpr bool operator==(const TVertexBoneWeight&, const TVertexBoneWeight&) = default;
};
static_assert(sizeof(TVertexBoneWeight) == 8 && offsetof(TVertexBoneWeight, Weight) == 4);

using TVertexBoneWeightDynArray = std::vector<TVertexBoneWeight>;

class TSkeletonMeshObject : public TMorphableMeshObject {
  VX_CLASS(TSkeletonMeshObject)
public:
  // The widest weight row a record may hold.
  static constexpr int32_t kMaxWeightsPerVertex = 256;

  TSkeletonMeshObject() = default;
  explicit TSkeletonMeshObject(TMeshObjectList* owner) : TSkeletonMeshObject() { AttachTo(owner); }
  ~TSkeletonMeshObject() override;

  int32_t WeightedVertexCount() const noexcept { return weightedVertexCount_; }
  // Rows in use. Raising it past the capacity grows the capacity to n + 16
  // rows (at most 2^31 - 1); lowering it keeps the rows' contents. A
  // negative n raises EListError.
  void SetWeightedVertexCount(int32_t n);
  int32_t WeightCapacity() const noexcept { return weightCapacity_; }
  // Rows the table may hold; the rows in use are cut to n when it is
  // smaller. A negative n raises EListError.
  void SetWeightCapacity(int32_t n);
  int32_t WeightsPerVertex() const noexcept { return weightsPerVertex_; }
  // Entries per row; the leading entries of every row are kept. Outside
  // 0..kMaxWeightsPerVertex: EListError.
  void SetWeightsPerVertex(int32_t n);

  // Entry slot of row; EListError outside the rows in use or the row.
  const TVertexBoneWeight& BoneWeight(int32_t row, int32_t slot) const;
  TVertexBoneWeight& BoneWeight(int32_t row, int32_t slot);

  // A new row with (boneId, weight) as entry 0 (width at least 1). A row
  // past 2^31 - 1 rows raises EListError.
  void AddVertexWeight(int32_t boneId, float weight);
  // A new row with the weights as its leading entries (width at least
  // their number).
  void AddVertexWeights(const TVertexBoneWeightDynArray& weights);
  // The index of a vertex with exactly this position and normal and these
  // influences, appended (row, vertex, normal) when there is none.
  int32_t FindOrAddVertex(int32_t boneId, const TAffineVector& vertex, const TAffineVector& normal);
  int32_t FindOrAddVertex(const TVertexBoneWeightDynArray& weights, const TAffineVector& vertex,
                          const TAffineVector& normal);

  // Rebuilds the bone-space meshes, one per weight slot, from the vertices,
  // normals, weight rows and the bones' current poses (the first bone of
  // each id in pre-order). Only vertices and normals that have a weight
  // row are carried: nothing else can be deformed.
  void PrepareBoneSpaceMeshes();
  // Rewrites the vertices and normals that were prepared from the
  // bone-space meshes and the bones' current poses (the skeleton's bone-id
  // index); with normalize every normal is made unit length. The lists'
  // revisions rise and their buffers are marked for a new upload. Without
  // bone-space meshes (or fewer than the row width): EListError.
  void Deform(bool normalize);
  // The number of bone-space meshes: the row width when last prepared.
  int32_t BoneSpaceMeshCount() const noexcept { return boneSpaceSlots_; }
  // The vertices (and normals) that the bone-space meshes carry.
  int32_t BoneSpaceVertexCount() const noexcept;
  int32_t BoneSpaceNormalCount() const noexcept;
  // Vertex or normal i of bone-space mesh slot; EListError outside them.
  const TAffineVector& BoneSpaceVertex(int32_t slot, int32_t i) const;
  const TAffineVector& BoneSpaceNormal(int32_t slot, int32_t i) const;

  // The morphable object's Clear, then no rows, width 0, no table and no
  // bone-space meshes; the capacity stays.
  void Clear() override;

  void WriteArchive(TVirtualWriter& writer) const override;
  void ReadArchive(TVirtualReader& reader) override;

private:
  // The skeleton of the mesh that owns this object's list, or null.
  TSkeleton* OwnerSkeleton() const noexcept;
  // Lays the table out anew for the capacity and width, keeping the leading
  // entries of the rows that hold data.
  void ResizeWeightTable();
  // Lays out zero rows up to the rows in use.
  void LayOutRowsInUse();
  // EListError when no row can be added past the rows in use.
  void CheckRoomForRow() const;
  void DropBoneSpace() noexcept;
  // The rows without entries that a record may claim, carrying no bytes
  // for them: one per vertex or normal, the targets' included, and a
  // margin.
  int64_t RowsWithoutEntriesAllowed() const noexcept;
  TVertexBoneWeight* Row(int32_t row) noexcept { return boneWeights_.data() + size_t(row) * size_t(weightsPerVertex_); }
  const TVertexBoneWeight* Row(int32_t row) const noexcept {
    return boneWeights_.data() + size_t(row) * size_t(weightsPerVertex_);
  }
  const TAffineVector& BoneSpaceItem(const std::vector<TAffineVector>& items, int32_t slot, int32_t i) const;
  // The first row i (of a vertex) whose leading entries match and whose
  // vertex and normal equal the given ones exactly; -1 when none.
  template <class RowMatches>
  int32_t FindVertex(const TAffineVector& vertex, const TAffineVector& normal, RowMatches rowMatches) const;

  // At least the rows in use, each of weightsPerVertex_ entries; the rows
  // past the table up to the capacity are zero.
  std::vector<TVertexBoneWeight> boneWeights_;
  int32_t weightedVertexCount_ = 0;
  int32_t weightCapacity_ = 0;
  int32_t weightsPerVertex_ = 0;
  int32_t lastWeightedVertexCount_ = 0;
  int32_t lastWeightsPerVertex_ = 0;
  // The bone-space meshes, for the vertices (normals) that had a weight
  // row: entry slot of vertex i at i x boneSpaceStride_ + slot, or, with a
  // stride of 1, the one entry of vertex i that every slot shares (when
  // every bone was the identity).
  int32_t boneSpaceSlots_ = 0;
  size_t boneSpaceStride_ = 0;
  std::vector<TAffineVector> boneSpaceVertices_;
  std::vector<TAffineVector> boneSpaceNormals_;
};

}  // namespace vx
