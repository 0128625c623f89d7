// Silhouettes of meshes: the edges between the triangles that face a point
// (or a light direction) and those that face away, found through the
// connectivity of the triangles (shared corners welded by exact position).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/VectorTypes.h"

namespace vx {

class TGLBaseSceneObject;

enum class TGLSilhouetteStyle : uint8_t {
  Omni,      // seen from the point SeenFrom
  Parallel,  // lit along LightDirection
};

// In the mesh's local frame.
struct TGLSilhouetteParameters {
  TAffineVector SeenFrom;
  TAffineVector LightDirection;
  TGLSilhouetteStyle Style = TGLSilhouetteStyle::Omni;
  bool CappingRequired = false;
};

struct TGLSilhouette {
  std::vector<TVector> Vertices;     // w 1
  std::vector<int32_t> Indices;      // two per edge, in the winding of the facing triangle
  std::vector<int32_t> CapIndices;   // three per facing triangle, when capping is asked for

  void Flush() noexcept {
    Vertices.clear();
    Indices.clear();
    CapIndices.clear();
  }
};

class TGLBaseMeshConnectivity {
public:
  // `triangleCorners` holds three corners per triangle (a remainder is
  // ignored), in the owner's local frame; they are copied.
  TGLBaseMeshConnectivity(TGLBaseSceneObject* owner, std::span<const TAffineVector> triangleCorners);

  TGLBaseSceneObject* Owner() const noexcept { return owner_; }
  int32_t VertexCount() const noexcept { return int32_t(vertices_.size()); }
  int32_t TriangleCount() const noexcept { return int32_t(triangles_.size()); }
  int32_t EdgeCount() const noexcept { return int32_t(edges_.size()); }

  // Adds the silhouette to `silhouette` (created when null; emptied first
  // unless `addToSilhouette`).
  void CreateSilhouette(const TGLSilhouetteParameters& parameters, std::unique_ptr<TGLSilhouette>& silhouette,
                        bool addToSilhouette) const;

private:
  struct TTriangle {
    int32_t corner[3];
  };
  struct TEdge {
    int32_t from, to;          // as in the first triangle
    int32_t triangles[2];      // the second is -1 for an open edge
  };
  bool Faces(const TTriangle& triangle, const TGLSilhouetteParameters& parameters) const noexcept;

  TGLBaseSceneObject* owner_;
  std::vector<TAffineVector> vertices_;
  std::vector<TTriangle> triangles_;
  std::vector<TEdge> edges_;
};

}  // namespace vx
