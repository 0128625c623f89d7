// Writing and reading mesh files through the mesh format registry, and the
// check that a written model file reads back exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/Models.h"

namespace vx {
class TAffineVectorList;
class TGLBaseMesh;
}

namespace vxtools {

// Stores the mesh's mesh objects in the format of the file name's extension.
void WriteMeshFile(const vx::TGLBaseMesh& mesh, const std::string& fileName);
// Replaces the mesh's mesh objects with the file's, read in the format of
// the file name's extension. Raises when the format leaves bytes unread.
void ReadMeshFile(vx::TGLBaseMesh& mesh, const std::string& fileName);

std::string FileBytes(const std::string& fileName);

// Triangles, three corners each, whose corners coincide or lie on one line.
int32_t CountZeroAreaTriangles(const vx::TAffineVectorList& corners);

// The share of zero-area triangles (joins of triangle strips, say) that a
// model file may hold: they fly as invisible pieces in the explosion.
inline constexpr double kMaxZeroAreaShare = 0.02;

struct ModelFileReport {
  int32_t triangles = 0;  // all that the file yields, zero-area ones included
  int32_t zeroArea = 0;
};

// Builds the model, writes it and checks the file: it reads back through the
// registry to its last byte, yields triangles, at most kMaxZeroAreaShare of
// them without area, and writing what was read gives the same bytes.
// Raises std::runtime_error when a check fails.
ModelFileReport WriteModelFile(const std::vector<MeshObjectPlan>& model, const std::string& fileName);

}  // namespace vxtools
