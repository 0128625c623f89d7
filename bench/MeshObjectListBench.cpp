// Loading and deep-copying a mesh of one million triangles, against reading
// the file's bytes and copying them with memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mesh/MeshObjectList.h"
#include "mesh/MeshUnits.h"

namespace {

using namespace vx;

constexpr int kTriangles = 1'000'000;

void RegisterOnce() {
  // A function-local static is initialised on the first call only, so each benchmark can call
  // RegisterOnce and the unit start-up and registration still happen once.
  static const bool done = [] {
    InitializeMeshUnits();
    ClassRegistryAddArray({&TMeshObject::StaticClass(), &TFGVertexIndexList::StaticClass()});
    return true;
  }();
  (void)done;
}

// A grid of shared vertices with normals and texture coordinates, drawn by
// one vertex index list: the shape of a model file.
std::unique_ptr<TMeshObjectList> MakeIndexedMesh() {
  RegisterOnce();
  auto list = std::make_unique<TMeshObjectList>();
  // The object is given the list at construction; the function returns only the list.
  auto* object = new TMeshObject(list.get());
  object->SetMode(MeshObjectMode::FaceGroups);
  // 708 vertices per row give 707 x 707 quads, or 999 698 triangles.
  const int side = 708;  // 707 x 707 quads, two triangles each: just over 1M triangles
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      object->Vertices().Add(TAffineVector{float(x), float(y), float((x * y) % 7)});
      object->Normals().Add(TAffineVector{0, 0, 1});
      object->TexCoords().Add(TAffineVector{x / float(side), y / float(side), 0});
    }
  auto* group = new TFGVertexIndexList(&object->FaceGroups());
  TIntegerList& indices = group->VertexIndices();
  // Room for 3 004 248 indices, above the 2 999 094 the loop below adds, so the index list never
  // regrows.
  indices.EnsureCapacity(kTriangles * 3 + 6 * side);
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      const int v = y * side + x;
      indices.Add(v, v + 1, v + side);
      indices.Add(v + 1, v + side + 1, v + side);
    }
  return list;
}

// The mesh is written once to a temporary file and its size is kept; the destructor deletes the
// file.
struct MeshFile {
  std::string path;
  int64_t bytes = 0;
  MeshFile() {
    path = (std::filesystem::temp_directory_path() / "vexplo_bench_mesh.glsm").string();
    const auto list = MakeIndexedMesh();
    list->StoreToFile(path);
    bytes = int64_t(std::filesystem::file_size(path));
  }
  ~MeshFile() { std::filesystem::remove(path); }
};

const MeshFile& File() {
  // Built on first use and shared, so every benchmark here uses the same file and the same byte
  // count.
  static const MeshFile file;
  return file;
}

void BM_ReadFileBytes(benchmark::State& state) {
  const MeshFile& file = File();
  for (auto _ : state) {
    // The buffer is allocated inside the timed loop, as a load must allocate its result too.
    std::vector<char> buffer(size_t(file.bytes));
    std::FILE* f = std::fopen(file.path.c_str(), "rb");
    const size_t read = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_LoadMeshFile(benchmark::State& state) {
  const MeshFile& file = File();
  for (auto _ : state) {
    // A fresh list each iteration, so its construction, load and destruction are all timed.
    TMeshObjectList list;
    list.RestoreFromFile(file.path);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_LoadMeshFile)->Unit(benchmark::kMillisecond);

void BM_MemcpyPayload(benchmark::State& state) {
  const MeshFile& file = File();
  // A buffer of the file's size, so the memcpy baseline moves exactly as many bytes as a load
  // reads.
  const std::vector<char> source(size_t(file.bytes), 1);
  for (auto _ : state) {
    std::vector<char> copy(source.size());
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_MemcpyPayload)->Unit(benchmark::kMillisecond);

void BM_CopyMeshObjectList(benchmark::State& state) {
  const auto saved = MakeIndexedMesh();
  TMeshObjectList mesh;
  for (auto _ : state) {
    // The target lives across iterations, so each copy after the first goes into a list still
    // holding the previous copy.
    mesh.CopyFrom(saved.get());
    benchmark::DoNotOptimize(mesh.Count());
  }
  // No file is read here; the file's byte count is used so the copy's throughput compares directly
  // with the load and the memcpy baseline.
  state.SetBytesProcessed(state.iterations() * File().bytes);
}
BENCHMARK(BM_CopyMeshObjectList)->Unit(benchmark::kMillisecond);

}  // namespace
