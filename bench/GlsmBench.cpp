// Loading and copying a mesh of a million triangles (vexplo_glsm_bench).
//
//  (a) loading a ".glsm" file through the format registry, against reading
//      the same file's bytes into memory;
//  (b) the deep copy of the loaded mesh object list (CopyFrom), against a
//      memcpy of its payload (the bytes of all its lists) into a new block;
//  (c) the peak heap use of the load and of the copy, against the payload.
//
// The ratios are printed after the benchmarks; on a busy machine run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true,
// and the medians are compared. Goals: load within 1.5x the
// raw read, copy within 2x the memcpy, peak memory within 2.5x the payload.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/HeapCounter.h"
#include "bench/RatioReporter.h"
#include "mesh/BaseMesh.h"
#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "mesh/MeshUnits.h"
#include "rtl/Streams.h"
#include "tools/ModelFiles.h"

using namespace vx;

namespace {

// 8 indexed objects (one face group each) and 8 plain triangle objects,
// 65,536 triangles apiece: 1,048,576 triangles in all.
constexpr int kColumns = 256, kRows = 128;

TAffineVector GridPoint(int object, int column, int row) {
  return {float(column) / kColumns + float(object), float(row) / kRows, 0.01f * float((column * row) % 7)};
}

void AddIndexedObject(TMeshObjectList& list, int object) {
  auto* mesh = new TMeshObject(&list);
  mesh->SetName("indexed" + std::to_string(object));
  mesh->SetMode(MeshObjectMode::FaceGroups);
  for (int row = 0; row <= kRows; ++row)
    for (int column = 0; column <= kColumns; ++column) {
      mesh->Vertices().Add(GridPoint(object, column, row));
      mesh->Normals().Add(TAffineVector{0, 0, 1});
      mesh->TexCoords().Add(TAffineVector{float(column) / kColumns, float(row) / kRows, 0});
    }
  auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
  group->VertexIndices().SetCapacity(kRows * kColumns * 6);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int a = row * (kColumns + 1) + column, b = a + 1, d = a + kColumns + 1, c = d + 1;
      for (int index : {a, b, c, a, c, d}) group->VertexIndices().Add(index);
    }
}

void AddTriangleObject(TMeshObjectList& list, int object) {
  auto* mesh = new TMeshObject(&list);
  mesh->SetName("triangles" + std::to_string(object));
  mesh->SetMode(MeshObjectMode::Triangles);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      for (auto [dc, dr] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
        mesh->Vertices().Add(GridPoint(object + 8, column + dc, row + dr));
        mesh->Normals().Add(TAffineVector{0, 0, 1});
      }
}

// Every list of a loaded mesh: its blocks of items, for the memcpy baseline.
struct Block {
  const void* data;
  size_t bytes;
};

void CollectBlocks(const TMeshObjectList& list, std::vector<Block>& blocks) {
  const auto add = [&](const TBaseList& l) { blocks.push_back({l.Data(), size_t(l.ByteSize())}); };
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TMeshObject& object = *list.Get(i);
    add(object.Vertices());
    add(object.Normals());
    add(object.TexCoords());
    add(object.LightmapTexCoords());
    add(object.Colors());
    for (int32_t g = 0; g < object.FaceGroups().Count(); ++g)
      add(static_cast<const TFGVertexIndexList&>(*object.FaceGroups().Get(g)).VertexIndices());
  }
}

struct Fixture {
  std::filesystem::path folder;
  std::string fileName;
  TGLBaseMesh loaded;
  std::vector<Block> blocks;
  size_t payload = 0;

  Fixture() {
    folder = std::filesystem::temp_directory_path() / ("vexplo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    fileName = (folder / "million.glsm").string();
    {
      TGLBaseMesh built;
      for (int object = 0; object < 8; ++object) AddIndexedObject(built.MeshObjects(), object);
      for (int object = 0; object < 8; ++object) AddTriangleObject(built.MeshObjects(), object);
      vxtools::WriteMeshFile(built, fileName);
    }
    vxtools::ReadMeshFile(loaded, fileName);
    CollectBlocks(loaded.MeshObjects(), blocks);
    for (const Block& b : blocks) payload += b.bytes;
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture* fixture = nullptr;

void BM_LoadThroughRegistry(benchmark::State& state) {
  for (auto _ : state) {
    TGLBaseMesh mesh;
    vxtools::ReadMeshFile(mesh, fixture->fileName);
    benchmark::DoNotOptimize(mesh.MeshObjects().Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(fixture->fileName)));
}

void BM_ReadFileBytes(benchmark::State& state) {
  for (auto _ : state) {
    const std::unique_ptr<TStream> stream = OpenFileStream(fixture->fileName, TFileMode::OpenRead);
    const int64_t size = stream->Size();
    std::unique_ptr<char[]> bytes(new char[size_t(size)]);
    stream->ReadBuffer(bytes.get(), size);
    benchmark::DoNotOptimize(bytes.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(fixture->fileName)));
}

void BM_CopyFrom(benchmark::State& state) {
  for (auto _ : state) {
    TMeshObjectList copy;
    copy.CopyFrom(&fixture->loaded.MeshObjects());
    benchmark::DoNotOptimize(copy.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture->payload));
}

void BM_MemcpyPayload(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<char[]> block(new char[fixture->payload]);
    char* at = block.get();
    for (const Block& b : fixture->blocks) {
      std::memcpy(at, b.data, b.bytes);
      at += b.bytes;
    }
    benchmark::DoNotOptimize(block.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture->payload));
}

BENCHMARK(BM_LoadThroughRegistry)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CopyFrom)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_MemcpyPayload)->Unit(benchmark::kMillisecond)->MinTime(2);

// Peak heap bytes above what was in use before, while `work` runs.
template <class Work>
int64_t PeakHeapOf(Work&& work) {
  const int64_t before = vxbench::HeapInUse();
  vxbench::ResetHeapPeak();
  work();
  return vxbench::HeapPeak() - before;
}

void PrintSummary(const vxbench::RatioReporter& reporter) {
  const auto ratio = [&](const char* a, const char* b) { return reporter.Ratio(a, b); };
  const double payload = double(fixture->payload);
  const int64_t loadPeak = PeakHeapOf([] {
    TGLBaseMesh mesh;
    vxtools::ReadMeshFile(mesh, fixture->fileName);
  });
  const int64_t copyPeak = PeakHeapOf([] {
    TMeshObjectList copy;
    copy.CopyFrom(&fixture->loaded.MeshObjects());
  });
  std::printf("\nmesh: %d triangles, file %.1f MB, payload %.1f MB\n",
              fixture->loaded.MeshObjects().ExtractTriangles()->Count() / 3,
              double(std::filesystem::file_size(fixture->fileName)) / 1e6, payload / 1e6);
  std::printf("load / raw read          %5.2f   (goal <= 1.5)\n", ratio("BM_LoadThroughRegistry", "BM_ReadFileBytes"));
  std::printf("CopyFrom / memcpy        %5.2f   (goal <= 2.0)\n", ratio("BM_CopyFrom", "BM_MemcpyPayload"));
  std::printf("load peak heap / payload %5.2f   (goal <= 2.5)\n", double(loadPeak) / payload);
  std::printf("copy peak heap / payload %5.2f   (goal <= 2.5)\n", double(copyPeak) / payload);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  InitializeMeshUnits();
  fixture = new Fixture;
  vxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  delete fixture;
  FinalizeMeshUnits();
  benchmark::Shutdown();
  return 0;
}
