// The robot: boxes, cylinders, spheres and a cone, spread over several mesh
// objects so that the file uses every drawing mode of a mesh object, every
// face-group kind and several face-group modes, with classes repeated in
// both the outer list and the face-group lists. The parts drawn as
// triangle strips close their ends with strip caps, so that each strip
// needs no more than one join per run of triangles. About 2.7 units tall,
// y up, centred near the origin.
#include <cmath>

#include "tools/Models.h"

namespace vxtools {

namespace {

constexpr int kSlices = 20;

// The faces of a box as quads: its four corners of each side are stored
// counter-clockwise seen from outside, one side after the other.
std::vector<uint32_t> BoxQuads(const Surface& box) {
  std::vector<uint32_t> quads;
  for (uint32_t i = 0; i < uint32_t(box.VertexCount()); ++i) quads.push_back(i);
  return quads;
}

// A cone (see Cone) stores its ring of `slices` vertices first, then the
// apex, then the base centre and the base ring. Side fan: the apex, then
// the ring forwards; base fan: the centre, then the base ring backwards.
std::vector<uint32_t> ConeSideFan(int slices) {
  std::vector<uint32_t> fan{uint32_t(slices)};
  for (int j = 0; j <= slices; ++j) fan.push_back(uint32_t(j % slices));
  return fan;
}
std::vector<uint32_t> ConeBaseFan(int slices) {
  const auto centre = uint32_t(slices + 1);
  std::vector<uint32_t> fan{centre};
  for (int j = slices; j >= 0; --j) fan.push_back(centre + 1 + uint32_t(j % slices));
  return fan;
}

MeshObjectPlan Arm(const char* name, double side) {
  const Vec3 shoulder{0.55 * side, 0.62, 0};
  const double swing = 0.15 * side;  // the hand hangs slightly outward
  const Placement hanging = Placement::RotatedZ(swing, shoulder);
  MeshObjectPlan arm{name, ObjectMode::FaceGroups, {}, {}};
  arm.AddGroup(Sphere(shoulder, 0.13, kSlices, 12), GroupKind::VertexNormalTexIndex, GroupMode::Triangles, "Joint");
  arm.AddGroup(Placed(Cylinder({0, -0.78, 0}, 0.08, 0.78, kSlices, CapStyle::Strip), hanging), GroupKind::VertexIndex,
               GroupMode::TriangleStrip, "Metal");
  arm.AddGroup(Placed(Sphere({0, -0.84, 0}, 0.11, kSlices, 12), hanging), GroupKind::IndexTexCoord,
               GroupMode::Triangles, "Joint");
  return arm;
}

MeshObjectPlan Leg(const char* name, double side) {
  MeshObjectPlan leg{name, ObjectMode::FaceGroups, {}, {}};
  leg.AddGroup(Cylinder({0.24 * side, -1.16, 0}, 0.11, 0.90, kSlices), GroupKind::VertexIndex, GroupMode::Triangles,
               "Metal");
  const Surface foot = Box({0.24 * side, -1.24, 0.07}, {0.14, 0.08, 0.23});
  leg.AddGroup(GroupKind::VertexIndex, GroupMode::Quads, "Rubber", Offset(BoxQuads(foot), leg.AddVertices(foot)));
  return leg;
}

MeshObjectPlan Head() {
  MeshObjectPlan head{"Head", ObjectMode::FaceGroups, {}, {}};
  const Surface skull = Box({0, 1.04, 0}, {0.26, 0.20, 0.22});
  head.AddGroup(GroupKind::VertexIndex, GroupMode::Quads, "Metal", Offset(BoxQuads(skull), head.AddVertices(skull)));
  head.AddGroup(Sphere({-0.10, 1.08, 0.21}, 0.06, 16, 10), GroupKind::VertexNormalTexIndex, GroupMode::Triangles,
                "Glass");
  head.AddGroup(Sphere({0.10, 1.08, 0.21}, 0.06, 16, 10), GroupKind::VertexNormalTexIndex, GroupMode::Triangles,
                "Glass");
  head.AddGroup(Cylinder({0, 1.20, 0}, 0.02, 0.18, 8, CapStyle::Strip), GroupKind::IndexTexCoord,
                GroupMode::TriangleStrip, "Metal");
  // The cone on the antenna: side and base are two fans over the same vertices.
  const uint32_t tip = head.AddVertices(Cone({0, 1.38, 0}, 0.06, 0.12, 12));
  head.AddGroup(GroupKind::VertexIndex, GroupMode::TriangleFan, "Light", Offset(ConeSideFan(12), tip));
  head.AddGroup(GroupKind::VertexIndex, GroupMode::TriangleFan, "Light", Offset(ConeBaseFan(12), tip));
  return head;
}

}  // namespace

std::vector<MeshObjectPlan> RobotModel() {
  std::vector<MeshObjectPlan> robot;
  robot.push_back({"Torso", ObjectMode::Triangles, Box({0, 0.30, 0}, {0.45, 0.42, 0.26}), {}});
  robot.push_back({"Pelvis", ObjectMode::Triangles, Box({0, -0.22, 0}, {0.36, 0.12, 0.20}), {}});
  robot.push_back({"Neck", ObjectMode::TriangleStrip, Cylinder({0, 0.70, 0}, 0.09, 0.16, 16, CapStyle::Strip), {}});
  robot.push_back(Head());
  robot.push_back(Arm("RightArm", 1));
  robot.push_back(Arm("LeftArm", -1));
  robot.push_back(Leg("RightLeg", 1));
  robot.push_back(Leg("LeftLeg", -1));
  return robot;
}

}  // namespace vxtools
