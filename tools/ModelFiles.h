// Writing and reading mesh files through the mesh format registry, and the
// check that a written model file reads back exactly.
#pragma once

#include <string>
#include <vector>

#include "tools/Models.h"

namespace vx {
class TGLBaseMesh;
}

namespace vxtools {

// Stores the mesh's mesh objects in the format of the file name's extension.
void WriteMeshFile(const vx::TGLBaseMesh& mesh, const std::string& fileName);
// Replaces the mesh's mesh objects with the file's, read in the format of
// the file name's extension. Raises when the format leaves bytes unread.
void ReadMeshFile(vx::TGLBaseMesh& mesh, const std::string& fileName);

std::string FileBytes(const std::string& fileName);

// Builds the model, writes it and checks the file: it reads back through the
// registry to its last byte, yields triangles, and writing what was read
// gives the same bytes. Raises std::runtime_error when a check fails.
void WriteModelFile(const std::vector<MeshObjectPlan>& model, const std::string& fileName);

}  // namespace vxtools
