// Converting model specs into mesh objects.
#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "tools/Models.h"

namespace vxtools {

namespace {

vx::TAffineVector ToFloats(Vec3 v) { return {float(v.x), float(v.y), float(v.z)}; }
vx::TAffineVector ToFloats(TexCoord t) { return {float(t.s), float(t.t), 0}; }

vx::FaceGroupMode ToFaceGroupMode(GroupMode mode) {
  switch (mode) {
    case GroupMode::Triangles: return vx::FaceGroupMode::Triangles;
    case GroupMode::TriangleStrip: return vx::FaceGroupMode::TriangleStrip;
    case GroupMode::TriangleFan: return vx::FaceGroupMode::TriangleFan;
    case GroupMode::Quads: return vx::FaceGroupMode::Quads;
  }
  return vx::FaceGroupMode::Triangles;
}

// The surface's vertices in the order of `sequence`, one entry per index.
void AddVertexSequence(vx::TMeshObject& object, const Surface& s, const std::vector<uint32_t>& sequence) {
  for (uint32_t i : sequence) {
    object.Vertices().Add(ToFloats(s.positions[i] * kModelFileScale));
    object.Normals().Add(ToFloats(s.normals[i]));
    object.TexCoords().Add(ToFloats(s.texCoords[i]));
  }
}

void AddFaceGroup(vx::TMeshObject& object, const Surface& s, const FaceGroupSpec& spec) {
  vx::TFGVertexIndexList* group = nullptr;
  switch (spec.kind) {
    case GroupKind::VertexIndex:
      group = new vx::TFGVertexIndexList(&object.FaceGroups());
      for (uint32_t i : spec.indices) group->AddIndex(int32_t(i));
      break;
    case GroupKind::VertexNormalTexIndex: {
      auto* kind = new vx::TFGVertexNormalTexIndexList(&object.FaceGroups());
      for (uint32_t i : spec.indices) kind->AddIndices(int32_t(i), int32_t(i), int32_t(i));
      group = kind;
      break;
    }
    case GroupKind::IndexTexCoord: {
      auto* kind = new vx::TFGIndexTexCoordList(&object.FaceGroups());
      for (uint32_t i : spec.indices)
        kind->AddIndexWithTexCoord(int32_t(i), float(s.texCoords[i].s), float(s.texCoords[i].t));
      group = kind;
      break;
    }
  }
  group->SetMode(ToFaceGroupMode(spec.mode));
  group->SetMaterialName(spec.material);
}

}  // namespace

void BuildMeshObjects(const std::vector<MeshObjectSpec>& model, vx::TMeshObjectList& list) {
  list.Clear();
  for (const MeshObjectSpec& spec : model) {
    auto* object = new vx::TMeshObject(&list);
    object->SetName(spec.name);
    const Surface& s = spec.surface;
    switch (spec.mode) {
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
        std::vector<uint32_t> all(s.positions.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = uint32_t(i);
        AddVertexSequence(*object, s, all);
        for (const FaceGroupSpec& group : spec.groups) AddFaceGroup(*object, s, group);
        break;
      }
    }
  }
}

}  // namespace vxtools
