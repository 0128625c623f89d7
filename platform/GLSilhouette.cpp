/*
 * Welds the triangle corners into shared vertices and pairs each edge with the triangles on it.
 * For each request it then marks which triangles face the point or light and emits the edges where
 * facing changes. The constructor fills the vertex, triangle and edge tables. Faces tests one
 * triangle, and CreateSilhouette reads all three tables and appends to the output.
 */
#include "platform/GLSilhouette.h"

#include <bit>
#include <map>
#include <tuple>
#include <utility>

#include "platform/VectorGeometry.h"

namespace vx {

TGLBaseMeshConnectivity::TGLBaseMeshConnectivity(TGLBaseSceneObject* owner,
                                                 std::span<const TAffineVector> triangleCorners)
    : owner_(owner) {
  using TKey = std::tuple<uint32_t, uint32_t, uint32_t>;
  std::map<TKey, int32_t> vertexIndex;
  auto weld = [&](const TAffineVector& v) {
    // +0 and -0 are one position.
    const TKey key{std::bit_cast<uint32_t>(v.x + 0.0f), std::bit_cast<uint32_t>(v.y + 0.0f),
                   std::bit_cast<uint32_t>(v.z + 0.0f)};
    // A new position gets the next index and is stored, and a repeat returns the stored index.
    // Example: corners A,B,C then C,B,D give vertices 0,1,2,3 and triangles {0,1,2},{2,1,3}.
    const auto [it, added] = vertexIndex.try_emplace(key, int32_t(vertices_.size()));
    if (added) vertices_.push_back(v);
    return it->second;
  };
  std::map<std::pair<int32_t, int32_t>, int32_t> openEdge;  // edge -> index of an edge with one triangle
  const size_t count = triangleCorners.size() / 3;
  triangles_.reserve(count);
  for (size_t t = 0; t < count; ++t) {
    TTriangle triangle{{weld(triangleCorners[3 * t]), weld(triangleCorners[3 * t + 1]), weld(triangleCorners[3 * t + 2])}};
    const int32_t index = int32_t(triangles_.size());
    triangles_.push_back(triangle);
    for (int k = 0; k < 3; ++k) {
      const int32_t a = triangle.corner[k], b = triangle.corner[(k + 1) % 3];
      // Two corners welded into one leave no edge between them.
      if (a == b) continue;
      const std::pair<int32_t, int32_t> key{std::min(a, b), std::max(a, b)};
      // The second triangle on an edge closes it and removes it from the map, so a third triangle
      // on the same corners starts a new edge entry.
      if (auto it = openEdge.find(key); it != openEdge.end()) {
        edges_[size_t(it->second)].triangles[1] = index;
        openEdge.erase(it);
      } else {
        openEdge.emplace(key, int32_t(edges_.size()));
        edges_.push_back({a, b, {index, -1}});
      }
    }
  }
}

bool TGLBaseMeshConnectivity::Faces(const TTriangle& triangle, const TGLSilhouetteParameters& parameters) const noexcept {
  const TAffineVector& p1 = vertices_[size_t(triangle.corner[0])];
  const TAffineVector normal = VectorCrossProduct(VectorSubtract(vertices_[size_t(triangle.corner[1])], p1),
                                                  VectorSubtract(vertices_[size_t(triangle.corner[2])], p1));
  // A degenerate triangle has a zero normal, fails both tests and counts as facing away.
  if (parameters.Style == TGLSilhouetteStyle::Parallel) return VectorDotProduct(normal, parameters.LightDirection) < 0;
  return VectorDotProduct(normal, VectorSubtract(parameters.SeenFrom, p1)) > 0;
}

void TGLBaseMeshConnectivity::CreateSilhouette(const TGLSilhouetteParameters& parameters,
                                               std::unique_ptr<TGLSilhouette>& silhouette,
                                               bool addToSilhouette) const {
  if (!silhouette)
    silhouette = std::make_unique<TGLSilhouette>();
  else if (!addToSilhouette)
    silhouette->Flush();
  // Indices below are offset by the vertices already present, so appended silhouettes keep
  // pointing at their own vertices.
  const int32_t base = int32_t(silhouette->Vertices.size());
  for (const TAffineVector& v : vertices_) silhouette->Vertices.push_back({v.x, v.y, v.z, 1});

  std::vector<bool> facing(triangles_.size());
  for (size_t t = 0; t < triangles_.size(); ++t) facing[t] = Faces(triangles_[t], parameters);

  for (const TEdge& edge : edges_) {
    const bool first = facing[size_t(edge.triangles[0])];
    // An open edge counts its missing triangle as facing away, so it is emitted whenever its one
    // triangle faces.
    const bool second = edge.triangles[1] >= 0 && facing[size_t(edge.triangles[1])];
    if (first == second) continue;
    // Keep the winding of the triangle that faces.
    const bool asStored = first;
    silhouette->Indices.push_back(base + (asStored ? edge.from : edge.to));
    silhouette->Indices.push_back(base + (asStored ? edge.to : edge.from));
  }
  if (parameters.CappingRequired)
    for (size_t t = 0; t < triangles_.size(); ++t)
      if (facing[t])
        for (int32_t corner : triangles_[t].corner) silhouette->CapIndices.push_back(base + corner);
}

}  // namespace vx
