#include "tools/ModelFiles.h"

#include <memory>
#include <stdexcept>

#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "mesh/VectorFileFormats.h"
#include "rtl/Streams.h"

namespace vxtools {

void WriteMeshFile(const vx::TGLBaseMesh& mesh, const std::string& fileName) {
  const vx::TVectorFileClass& format = vx::MeshFormatRegistry().FindByFileName(fileName);
  const std::unique_ptr<vx::TStream> stream = vx::OpenFileStream(fileName, vx::TFileMode::Create);
  const std::unique_ptr<vx::TVectorFile> file = format.create(const_cast<vx::TGLBaseMesh*>(&mesh));
  file->SetSourceName(fileName);
  file->SaveToStream(*stream);
}

void ReadMeshFile(vx::TGLBaseMesh& mesh, const std::string& fileName) {
  const vx::TVectorFileClass& format = vx::MeshFormatRegistry().FindByFileName(fileName);
  const std::unique_ptr<vx::TStream> stream = vx::OpenFileStream(fileName, vx::TFileMode::OpenRead);
  const std::unique_ptr<vx::TVectorFile> file = format.create(&mesh);
  file->SetSourceName(fileName);
  file->LoadFromStream(*stream);
  if (stream->Remaining() != 0)
    throw std::runtime_error(fileName + ": " + std::to_string(stream->Remaining()) + " bytes left unread");
}

std::string FileBytes(const std::string& fileName) {
  const std::unique_ptr<vx::TStream> stream = vx::OpenFileStream(fileName, vx::TFileMode::OpenRead);
  std::string bytes(size_t(stream->Size()), '\0');
  stream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

void WriteModelFile(const std::vector<MeshObjectPlan>& model, const std::string& fileName) {
  vx::TGLBaseMesh built;
  BuildMeshObjects(model, built.MeshObjects());
  WriteMeshFile(built, fileName);

  vx::TGLBaseMesh loaded;
  ReadMeshFile(loaded, fileName);
  const std::unique_ptr<vx::TAffineVectorList> triangles = loaded.MeshObjects().ExtractTriangles(nullptr, nullptr);
  if (triangles->Count() == 0) throw std::runtime_error(fileName + ": the model yields no triangles");
  if (loaded.MeshObjects().StoreToString() != FileBytes(fileName))
    throw std::runtime_error(fileName + ": writing the loaded model gives different bytes");
}

}  // namespace vxtools
