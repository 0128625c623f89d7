// Helpers for the tests of mesh objects, face groups and mesh object lists.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mesh/MeshObjectList.h"

namespace vx {
// Readable failure messages for vectors.
inline void PrintTo(const TAffineVector& v, std::ostream* os) { *os << '(' << v.x << ", " << v.y << ", " << v.z << ')'; }
}  // namespace vx

namespace vxtest {

// Records the mesh classes that archives may name (idempotent).
void RegisterMeshClasses();

void Fill(vx::TAffineVectorList& list, std::initializer_list<vx::TAffineVector> items);
void Fill(vx::TIntegerList& list, std::initializer_list<int32_t> items);
std::vector<vx::TAffineVector> Items(const vx::TAffineVectorList& list);
std::vector<int32_t> Items(const vx::TIntegerList& list);

// Points 0, 1, 2, ... as (i, 10 i, 100 i): easy to tell apart in results.
vx::TAffineVector P(int i);
std::vector<vx::TAffineVector> Ps(std::initializer_list<int> indices);
// Fills list with P(0) .. P(n - 1).
void FillPoints(vx::TAffineVectorList& list, int n);

template <class T>
std::unique_ptr<T> Restored(const std::string& bytes) {
  auto object = std::make_unique<T>();
  object->RestoreFromString(bytes);
  return object;
}

// A list of two mesh objects: "fg", in face-group mode with one group of
// each kind (6 vertices, normals and texture coordinates, colours), and
// "tri", in triangle mode with 3 vertices.
std::unique_ptr<vx::TMeshObjectList> MakeMixedMesh();

}  // namespace vxtest
