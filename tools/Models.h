// The viewer's two models, "teapot.glsm" and "rb.glsm", built from closed
// surfaces, and their conversion into mesh object lists.
#pragma once

#include <string>
#include <vector>

#include "tools/MeshBuilder.h"

namespace vx {
class TMeshObjectList;
}

namespace vxtools {

enum class ObjectMode { Triangles, TriangleStrip, FaceGroups };
enum class GroupKind { VertexIndex, VertexNormalTexIndex, IndexTexCoord };
enum class GroupMode { Triangles, TriangleStrip, TriangleFan, Quads };

struct FaceGroupPlan {
  GroupKind kind = GroupKind::VertexIndex;
  GroupMode mode = GroupMode::Triangles;
  std::string material;
  std::vector<uint32_t> indices;  // into the mesh object's surface
};

// One mesh object. Triangles and TriangleStrip objects store the surface's
// triangles as a plain vertex sequence; FaceGroups objects store the
// surface's vertices once and index them from their groups.
struct MeshObjectPlan {
  std::string name;
  ObjectMode mode = ObjectMode::Triangles;
  Surface surface;
  std::vector<FaceGroupPlan> groups;

  // Appends a part's vertices; returns the index of its first vertex.
  uint32_t AddVertices(const Surface& part);
  // A group over `indices`, which refer to the object's vertices.
  void AddGroup(GroupKind kind, GroupMode mode, std::string material, std::vector<uint32_t> indices);
  // A part as one group of its triangles (mode Triangles) or of one strip
  // of them (mode TriangleStrip).
  void AddGroup(const Surface& part, GroupKind kind, GroupMode mode, std::string material);
};

// The indices moved by `base`.
std::vector<uint32_t> Offset(std::vector<uint32_t> indices, uint32_t base);

std::vector<MeshObjectPlan> TeapotModel();
std::vector<MeshObjectPlan> RobotModel();

// The builders shape each model about 2.7 units across; the files hold it
// this many times larger (about 190 units), the size at which the viewer's
// camera, 50 units away with its wide-angle focal length of 100 pixels,
// shows the model at about a quarter of the view's height.
inline constexpr double kModelFileScale = 70;

// The builders shape models with y up and the front facing +z. The viewer
// looks at its model through fixed turns (its camera's up is tilted, and the
// dummy cubes above the mesh roll and pitch it), so the files hold each
// model turned into the frame in which it stands upright on the screen,
// seen a little from above. Positions and normals both go through it.
Vec3 ToViewerFrame(Vec3 v);

// Fills the list (emptied first) with one mesh object per plan, its
// positions scaled by kModelFileScale and turned by ToViewerFrame.
void BuildMeshObjects(const std::vector<MeshObjectPlan>& model, vx::TMeshObjectList& list);

}  // namespace vxtools
