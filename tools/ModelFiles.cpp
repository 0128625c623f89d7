/*
 * Writes and reads mesh files in the format that the registry picks from the file name, and checks
 * written model files. WriteModelFile sends data along one path: model plans become mesh objects
 * in a fresh TGLBaseMesh, that mesh is written, then read back into a second mesh whose extracted
 * triangles are counted and whose re-stored bytes are compared with the file. Every failed check
 * raises std::runtime_error carrying the file name.
 */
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
  // The format's create takes a non-const mesh pointer, so the const is cast away; this file
  // object is only asked to save. Locals are destroyed in reverse order, so the file object goes
  // before the stream it wrote to.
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
  // A format that reads fewer bytes than the file holds would otherwise load without complaint.
  if (stream->Remaining() != 0)
    throw std::runtime_error(fileName + ": " + std::to_string(stream->Remaining()) + " bytes left unread");
}

std::string FileBytes(const std::string& fileName) {
  const std::unique_ptr<vx::TStream> stream = vx::OpenFileStream(fileName, vx::TFileMode::OpenRead);
  // The buffer is sized to the whole stream and filled by a single ReadBuffer call.
  std::string bytes(size_t(stream->Size()), '\0');
  stream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

int32_t CountZeroAreaTriangles(const vx::TAffineVectorList& corners) {
  int32_t count = 0;
  const vx::TAffineVector* c = corners.List();
  // Corners are taken three at a time; one or two trailing corners are ignored, so 7 corners give
  // two triangles.
  for (int32_t i = 0; i + 2 < corners.Count(); i += 3) {
    const Vec3 a{c[i].x, c[i].y, c[i].z}, b{c[i + 1].x, c[i + 1].y, c[i + 1].z}, d{c[i + 2].x, c[i + 2].y, c[i + 2].z};
    // The test is exact: coincident or collinear corners give a zero cross product, while a tiny
    // but non-flat triangle still counts as having area.
    if (Length(Cross(b - a, d - a)) == 0) ++count;
  }
  return count;
}

ModelFileReport WriteModelFile(const std::vector<MeshObjectPlan>& model, const std::string& fileName) {
  vx::TGLBaseMesh built;
  BuildMeshObjects(model, built.MeshObjects());
  WriteMeshFile(built, fileName);

  vx::TGLBaseMesh loaded;
  ReadMeshFile(loaded, fileName);
  const std::unique_ptr<vx::TAffineVectorList> triangles = loaded.MeshObjects().ExtractTriangles(nullptr, nullptr);
  // An empty triangle list would pass the share check below with 0 of 0, so it is rejected here
  // first.
  if (triangles->Count() == 0) throw std::runtime_error(fileName + ": the model yields no triangles");
  ModelFileReport report;
  report.triangles = triangles->Count() / 3;
  report.zeroArea = CountZeroAreaTriangles(*triangles);
  // The comparison is done in double; with 1000 triangles the limit is 20, so 21 zero-area
  // triangles raise.
  if (report.zeroArea > kMaxZeroAreaShare * report.triangles)
    throw std::runtime_error(fileName + ": " + std::to_string(report.zeroArea) + " of " +
                             std::to_string(report.triangles) + " triangles have no area");
  // The loaded list is stored again and compared with the raw bytes on disk, so any field the
  // format drops or rewrites shows up.
  if (loaded.MeshObjects().StoreToString() != FileBytes(fileName))
    throw std::runtime_error(fileName + ": writing the loaded model gives different bytes");
  return report;
}

}  // namespace vxtools
