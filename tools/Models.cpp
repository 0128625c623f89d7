// Model plans and their conversion into mesh object lists.
#include "tools/Models.h"

#include <stdexcept>

namespace vxtools {

// The vector is taken by value, so the caller's indices stay untouched.
std::vector<uint32_t> Offset(std::vector<uint32_t> indices, uint32_t base) {
  for (uint32_t& i : indices) i += base;
  return indices;
}

uint32_t MeshObjectPlan::AddVertices(const Surface& part) {
  // The vertex count before appending is the index of the part's first vertex.
  const auto base = uint32_t(surface.VertexCount());
  surface.Append(part);
  return base;
}

void MeshObjectPlan::AddGroup(GroupKind kind, GroupMode mode, std::string material, std::vector<uint32_t> indices) {
  groups.push_back({kind, mode, std::move(material), std::move(indices)});
}

void MeshObjectPlan::AddGroup(const Surface& part, GroupKind kind, GroupMode mode, std::string material) {
  if (mode != GroupMode::Triangles && mode != GroupMode::TriangleStrip)
    throw std::logic_error("A part's faces make triangles or a strip; list fans and quads yourself");
  const uint32_t base = AddVertices(part);
  // The part's indices start at 0, so they are shifted by base to refer to the vertices just
  // appended.
  std::vector<uint32_t> indices = mode == GroupMode::TriangleStrip ? ToTriangleStrip(part) : part.triangles;
  AddGroup(kind, mode, std::move(material), Offset(std::move(indices), base));
}

}  // namespace vxtools
