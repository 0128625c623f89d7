// Converting model plans into mesh objects.
#include <cmath>

#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "tools/Models.h"

namespace vxtools {

namespace {

vx::TAffineVector ToFloats(Vec3 v) { return {float(v.x), float(v.y), float(v.z)}; }
// Texture coordinates are carried as a vector whose z is 0.
vx::TAffineVector ToFloats(TexCoord t) { return {float(t.s), float(t.t), 0}; }

vx::FaceGroupMode ToFaceGroupMode(GroupMode mode) {
  switch (mode) {
    case GroupMode::Triangles: return vx::FaceGroupMode::Triangles;
    case GroupMode::TriangleStrip: return vx::FaceGroupMode::TriangleStrip;
    case GroupMode::TriangleFan: return vx::FaceGroupMode::TriangleFan;
    case GroupMode::Quads: return vx::FaceGroupMode::Quads;
  }
  // Reached only for a value outside the four enumerators.
  return vx::FaceGroupMode::Triangles;
}

}  // namespace

Vec3 ToViewerFrame(Vec3 v) {
  // In the mesh's own coordinates, the direction that points up on the
  // viewer's screen and the direction towards its camera (from the stored
  // transforms of the viewer's scene).
  static const Vec3 screenUp = Normalized({-0.952, -0.300, 0.039});
  static const Vec3 towardViewer = Normalized({0.194, -0.703, -0.676});
  // Seen from 20 degrees above the model's horizon.
  static const double c = std::cos(20 * 3.14159265358979 / 180), s = std::sin(20 * 3.14159265358979 / 180);
  // up is the screen's up direction turned 20 degrees toward the viewer, and front is the viewer
  // direction turned the same amount away from screen up, so the two stay in the plane those
  // directions span.
  static const Vec3 up = Normalized(towardViewer * s + screenUp * c);
  static const Vec3 front = Normalized(towardViewer * c - screenUp * s);
  // side completes the frame; if up and front are perpendicular unit vectors, the three form a
  // rotation.
  static const Vec3 side = Cross(up, front);
  // Builder x, y and z become side, up and front respectively.
  return side * v.x + up * v.y + front * v.z;
}

namespace {

// The surface's vertices in the order of `sequence`, one entry per index.
void AddVertexSequence(vx::TMeshObject& object, const Surface& s, const std::vector<uint32_t>& sequence) {
  for (uint32_t i : sequence) {
    // Positions are turned and then scaled; normals are only turned, so they keep their length.
    object.Vertices().Add(ToFloats(ToViewerFrame(s.positions[i]) * kModelFileScale));
    object.Normals().Add(ToFloats(ToViewerFrame(s.normals[i])));
    object.TexCoords().Add(ToFloats(s.texCoords[i]));
  }
}

void AddFaceGroup(vx::TMeshObject& object, const Surface& s, const FaceGroupPlan& plan) {
  // Each group is constructed with the object's face-group list passed in, so nothing else stores
  // it here.
  vx::TFGVertexIndexList* group = nullptr;
  switch (plan.kind) {
    case GroupKind::VertexIndex:
      group = new vx::TFGVertexIndexList(&object.FaceGroups());
      for (uint32_t i : plan.indices) group->AddIndex(int32_t(i));
      break;
    case GroupKind::VertexNormalTexIndex: {
      auto* kind = new vx::TFGVertexNormalTexIndexList(&object.FaceGroups());
      // One index serves as vertex, normal and texture index because AddVertexSequence stores the
      // three lists in parallel.
      for (uint32_t i : plan.indices) kind->AddIndices(int32_t(i), int32_t(i), int32_t(i));
      group = kind;
      break;
    }
    case GroupKind::IndexTexCoord: {
      auto* kind = new vx::TFGIndexTexCoordList(&object.FaceGroups());
      for (uint32_t i : plan.indices)
        kind->AddIndexWithTexCoord(int32_t(i), float(s.texCoords[i].s), float(s.texCoords[i].t));
      group = kind;
      break;
    }
  }
  // Mode and material are set only after the indices are added, whatever the kind.
  group->SetMode(ToFaceGroupMode(plan.mode));
  group->SetMaterialName(plan.material);
}

}  // namespace

void BuildMeshObjects(const std::vector<MeshObjectPlan>& model, vx::TMeshObjectList& list) {
  // The list is emptied first, so building twice into the same list does not double it.
  list.Clear();
  for (const MeshObjectPlan& plan : model) {
    auto* object = new vx::TMeshObject(&list);
    object->SetName(plan.name);
    const Surface& s = plan.surface;
    switch (plan.mode) {
      case ObjectMode::Triangles:
        object->SetMode(vx::MeshObjectMode::Triangles);
        AddVertexSequence(*object, s, s.triangles);
        break;
      case ObjectMode::TriangleStrip:
        object->SetMode(vx::MeshObjectMode::TriangleStrip);
        AddVertexSequence(*object, s, ToTriangleStrip(s));
        break;
      case ObjectMode::FaceGroups: {
        object->SetMode(vx::MeshObjectMode::FaceGroups);
        // An identity sequence stores every surface vertex once, so group indices into the surface
        // are valid vertex indices unchanged.
        std::vector<uint32_t> all(s.positions.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = uint32_t(i);
        AddVertexSequence(*object, s, all);
        for (const FaceGroupPlan& group : plan.groups) AddFaceGroup(*object, s, group);
        break;
      }
    }
  }
}

}  // namespace vxtools
