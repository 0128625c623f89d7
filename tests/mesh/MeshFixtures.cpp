/*
 * Supplies the building blocks the mesh tests share. The fills clear a list before adding, so a
 * second fill replaces rather than appends; the copies into std::vector let whole lists be
 * compared; and the points carry their index in every coordinate, so a value shows where it came
 * from. RegisterMeshClasses makes the mesh classes known by name for reading archives, and
 * MakeMixedMesh combines the fills into a list whose first object holds one face group of each
 * indexed kind.
 */
#include "tests/mesh/MeshFixtures.h"

namespace vxtest {

using namespace vx;

void RegisterMeshClasses() {
  // The plain TFaceGroup is registered too, so a stored plain group is found by name and refused
  // as a class that cannot be created, instead of being reported as not found.
  ClassRegistryAddArray({&TMeshObject::StaticClass(), &TFaceGroup::StaticClass(), &TFGVertexIndexList::StaticClass(),
                         &TFGVertexNormalTexIndexList::StaticClass(), &TFGIndexTexCoordList::StaticClass()});
}

void Fill(TAffineVectorList& list, std::initializer_list<TAffineVector> items) {
  list.Clear();
  for (const TAffineVector& v : items) list.Add(v);
}

void Fill(TIntegerList& list, std::initializer_list<int32_t> items) {
  list.Clear();
  for (int32_t v : items) list.Add(v);
}

std::vector<TAffineVector> Items(const TAffineVectorList& list) {
  // Copies Count items from the list's raw storage; an empty list gives an empty vector.
  return std::vector<TAffineVector>(list.List(), list.List() + list.Count());
}

std::vector<int32_t> Items(const TIntegerList& list) {
  return std::vector<int32_t>(list.List(), list.List() + list.Count());
}

// P(i) = (i, 10 i, 100 i), e.g. P(2) = (2, 20, 200), so any coordinate reveals which index a value
// came from.
TAffineVector P(int i) { return {float(i), float(10 * i), float(100 * i)}; }

std::vector<TAffineVector> Ps(std::initializer_list<int> indices) {
  std::vector<TAffineVector> points;
  for (int i : indices) points.push_back(P(i));
  return points;
}

void FillPoints(TAffineVectorList& list, int n) {
  list.Clear();
  for (int i = 0; i < n; ++i) list.Add(P(i));
}

std::unique_ptr<TMeshObjectList> MakeMixedMesh() {
  auto list = std::make_unique<TMeshObjectList>();
  auto* fg = new TMeshObject(list.get());
  fg->SetName("fg");
  fg->SetMode(MeshObjectMode::FaceGroups);
  FillPoints(fg->Vertices(), 6);
  FillPoints(fg->Normals(), 6);
  FillPoints(fg->TexCoords(), 6);
  for (int i = 0; i < 6; ++i) fg->Colors().Add(TVector{1, 0, 0, 1});

  auto* plain = new TFGVertexIndexList(&fg->FaceGroups());
  plain->SetMaterialName("m");
  Fill(plain->VertexIndices(), {0, 1, 2});

  auto* split = new TFGVertexNormalTexIndexList(&fg->FaceGroups());
  split->SetMode(FaceGroupMode::TriangleStrip);
  split->SetLightmapIndex(3);
  // Vertex indices run 2 to 5, normal indices 5 down to 2 and texture indices 0 to 3, so a path
  // that mixes up the three index lists picks visibly wrong values.
  split->AddIndices(2, 5, 0);
  split->AddIndices(3, 4, 1);
  split->AddIndices(4, 3, 2);
  split->AddIndices(5, 2, 3);

  auto* own = new TFGIndexTexCoordList(&fg->FaceGroups());
  // Corners 0, 1, 4 and 5 with the unit square's corners as their own texture coordinates.
  own->SetMode(FaceGroupMode::Quads);
  own->AddIndexWithTexCoord(0, 0.0f, 0.0f);
  own->AddIndexWithTexCoord(1, 1.0f, 0.0f);
  own->AddIndexWithTexCoord(4, 1.0f, 1.0f);
  own->AddIndexWithTexCoord(5, 0.0f, 1.0f);

  // No SetMode call: tri keeps the mode a new mesh object starts with.
  auto* tri = new TMeshObject(list.get());
  tri->SetName("tri");
  FillPoints(tri->Vertices(), 3);
  return list;
}

}  // namespace vxtest
