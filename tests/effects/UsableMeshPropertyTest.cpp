// Mesh object lists built at random through the public interface, in every
// mode, with every kind of face group and lists of every length from empty
// to longer than the vertex list: each stores, loads, draws in every path,
// gives its triangles, explodes and stores again byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mesh/MeshObjectList.h"
#include "tests/effects/UsableMesh.h"

using namespace vx;

namespace {

class MeshGenerator {
public:
  explicit MeshGenerator(uint32_t seed) : random_(seed) {}

  std::unique_ptr<TMeshObjectList> List() {
    auto list = std::make_unique<TMeshObjectList>();
    for (int i = Int(1, 3); i > 0; --i) Object(*list);
    return list;
  }

private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  float Coordinate() { return float(Int(-4, 4)); }
  TAffineVector Point() { return {Coordinate(), Coordinate(), Coordinate()}; }

  // Empty, one per vertex, or any length up to two beyond the vertices.
  int Length() {
    switch (Int(0, 2)) {
      case 0: return 0;
      case 1: return vertices_;
      default: return Int(0, vertices_ + 2);
    }
  }
  // Vertex indices stay inside the vertices (a read refuses others); with
  // no vertices any index goes.
  int32_t VertexIndex() { return vertices_ > 0 ? Int(0, vertices_ - 1) : Int(-1, 3); }
  // Indices into the other lists may reach beyond them.
  int32_t OtherIndex() { return Int(-1, vertices_ + 2); }

  void Object(TMeshObjectList& list) {
    auto* object = new TMeshObject(&list);
    std::string name(size_t(Int(0, 4)), 'n');
    if (Chance(20)) name += '\0';
    object->SetName(name);
    object->SetVisible(Chance(85));
    vertices_ = Int(0, 9);
    for (int i = 0; i < vertices_; ++i) object->Vertices().Add(Point());
    for (int i = Length(); i > 0; --i) object->Normals().Add(Point());
    for (int i = Length(); i > 0; --i) object->TexCoords().AddXY(Coordinate(), Coordinate());
    for (int i = Length(); i > 0; --i) object->LightmapTexCoords().AddXY(Coordinate(), Coordinate());
    for (int i = Length(); i > 0; --i) object->Colors().Add(TVector{0.5f, 0.25f, 1, 1});
    for (int list = Int(0, 3) - 1; list >= 0; --list)
      for (int i = Length(); i > 0; --i) object->ExtraTexCoords(list).Add(TVector{1, 2, 3, 4});
    const int mode = Int(0, 9);
    object->SetMode(MeshObjectMode(mode < 2 ? mode : mode < 9 ? 2 : 5));
    object->SetDrawOptions(uint32_t(Int(0, 3)));
    for (int i = Int(0, 4); i > 0; --i) Group(*object);
  }

  void Group(TMeshObject& object) {
    static const char* const kMaterials[] = {"", "m0", "m1", "none"};
    TFaceGroups& groups = object.FaceGroups();
    TFGVertexIndexList* group;
    const int indices = Int(0, 9);
    switch (Int(0, 2)) {
      case 0:
        group = new TFGVertexIndexList(&groups);
        for (int i = 0; i < indices; ++i) group->AddIndex(VertexIndex());
        break;
      case 1: {
        auto* split = new TFGVertexNormalTexIndexList(&groups);
        group = split;
        const bool normals = Chance(70), texCoords = Chance(70);
        for (int i = 0; i < indices; ++i) {
          split->AddIndex(VertexIndex());
          if (normals) split->NormalIndices().Add(OtherIndex());
          if (texCoords) split->TexCoordIndices().Add(OtherIndex());
        }
        // Now and then a list out of step with the vertex indices.
        if (Chance(15)) split->NormalIndices().Add(OtherIndex());
        if (Chance(15) && split->TexCoordIndices().Count() > 0) split->TexCoordIndices().SetCount(1);
        break;
      }
      default: {
        auto* own = new TFGIndexTexCoordList(&groups);
        group = own;
        for (int i = 0; i < indices; ++i) own->AddIndexWithTexCoord(VertexIndex(), Coordinate(), Coordinate());
        if (Chance(15)) own->AddIndex(VertexIndex());  // one texture coordinate short
        if (Chance(15)) own->TexCoords().AddXY(1, 1);  // one more
        break;
      }
    }
    const int mode = Int(0, 11);
    group->SetMode(FaceGroupMode(mode <= 4 ? mode : mode < 11 ? mode % 5 : 9));
    group->SetMaterialName(kMaterials[Int(0, 3)]);
    group->SetLightmapIndex(Int(-1, 1));
  }

  std::mt19937 random_;
  int vertices_ = 0;
};

class UsableMeshProperty : public ::testing::TestWithParam<uint32_t> {};

TEST_P(UsableMeshProperty, StoresLoadsDrawsExtractsExplodesAndStoresAgain) {
  for (uint32_t seed = GetParam() * 50; seed < GetParam() * 50 + 50; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string stored = MeshGenerator(seed).List()->StoreToString();
    EXPECT_EQ(vxtest::UseLoadedFile(stored), stored);
    if (HasFailure()) return;  // one seed to look at is enough
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, UsableMeshProperty, ::testing::Range(0u, 6u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "from" + std::to_string(info.param * 50);
                         });

}  // namespace
