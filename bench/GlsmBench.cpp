// Loading, copying and taking apart meshes of a million triangles
// (vexplo_glsm_bench).
//
//  (a) loading a ".glsm" file through the format registry, against reading
//      the same file's bytes into memory, for two meshes: 16 objects of
//      mixed kinds, and a plain indexed grid (positions, normals and one
//      index list: half its bytes are indices);
//  (b) the deep copy of a loaded mesh object list (CopyFrom), against a
//      memcpy of its payload (the bytes of all its lists) into a new block;
//  (c) the peak heap use of the load and of the copy, against the payload;
//  (d) refusing a 3 MB file of a million null list entries cut short, in
//      seconds (and against reading its bytes);
//  (e) extracting the triangles of 100,000 one-triangle face groups,
//      against extracting the same triangles from one face group, and
//      against only visiting the 100,000 groups (their triangle count):
//      with groups in memory apart, that visit is the floor of any pass;
//  (f) the heap bytes held after loading a skinned mesh, and with a copy
//      kept aside as the viewer keeps one, against the file's size, for
//      rows of four weights on every vertex and for no rows at all (and
//      the time of those loads against the raw read).
// (a), (b), (e) and the loads of (f) run with cold and with warm memory
// (bench/MemoryMode.h).
//
// The ratios are printed after the benchmarks, of the fastest and of the
// median repetitions; on a busy machine run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
// Goals: load within 1.5x the raw read, copy within 2x the memcpy, peak
// memory within 2.5x the payload, the refusal well under a second, the
// extraction from many groups within 3x the one group, the memory held by
// a skinned mesh within 4x its file plus 1 MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/HeapCounter.h"
#include "bench/MemoryMode.h"
#include "bench/RatioReporter.h"
#include "mesh/BaseMesh.h"
#include "mesh/BinaryArchive.h"
#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "mesh/MeshUnits.h"
#include "mesh/SkeletonMeshObject.h"
#include "rtl/Exceptions.h"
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

// A plain indexed grid of 708 x 708 cells, two triangles each: 1,002,528
// triangles over 502,681 shared vertices with positions and normals.
constexpr int kGridSide = 709;

void AddGridObject(TMeshObjectList& list) {
  auto* mesh = new TMeshObject(&list);
  mesh->SetName("grid");
  mesh->SetMode(MeshObjectMode::FaceGroups);
  mesh->Vertices().SetCapacity(kGridSide * kGridSide);
  mesh->Normals().SetCapacity(kGridSide * kGridSide);
  for (int y = 0; y < kGridSide; ++y)
    for (int x = 0; x < kGridSide; ++x) {
      mesh->Vertices().Add(TAffineVector{float(x) / kGridSide, float(y) / kGridSide, 0.01f * float((x * y) % 7)});
      mesh->Normals().Add(TAffineVector{0, 0, 1});
    }
  auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
  TIntegerList& indices = group->VertexIndices();
  indices.SetCapacity((kGridSide - 1) * (kGridSide - 1) * 6);
  for (int y = 0; y + 1 < kGridSide; ++y)
    for (int x = 0; x + 1 < kGridSide; ++x) {
      const int v = y * kGridSide + x;
      indices.Add(v, v + 1, v + kGridSide + 1);
      indices.Add(v, v + kGridSide + 1, v + kGridSide);
    }
}

// 100,000 triangles of distinct corners in one mesh object, either as as
// many one-triangle face groups or as one face group.
constexpr int kSmallGroups = 100000;

void AddTriangleGroups(TMeshObjectList& list, bool oneGroup) {
  auto* mesh = new TMeshObject(&list);
  mesh->SetMode(MeshObjectMode::FaceGroups);
  for (int i = 0; i < kSmallGroups; ++i) {
    const float x = float(i % 317), y = float(i / 317);
    mesh->Vertices().AddTriple(TAffineVector{x, y, 0}, TAffineVector{x + 1, y, 0}, TAffineVector{x, y + 1, 0});
  }
  TFGVertexIndexList* group = nullptr;
  for (int i = 0; i < kSmallGroups; ++i) {
    if (!group || !oneGroup) group = new TFGVertexIndexList(&mesh->FaceGroups());
    group->VertexIndices().Add(3 * i, 3 * i + 1, 3 * i + 2);
  }
}

// A skinned object of 250,000 vertices with normals and rows of four
// weights, one row per vertex or none at all.
constexpr int kSkinnedVertices = 250000;

void AddSkinnedObject(TMeshObjectList& list, bool withRows) {
  auto* mesh = new TSkeletonMeshObject(&list);
  mesh->SetName(withRows ? "skinned" : "skinned without rows");
  for (int i = 0; i < kSkinnedVertices; ++i) {
    mesh->Vertices().Add(TAffineVector{float(i % 500), float(i / 500), 0});
    mesh->Normals().Add(TAffineVector{0, 0, 1});
  }
  mesh->SetWeightsPerVertex(4);
  if (!withRows) return;
  for (int i = 0; i < kSkinnedVertices; ++i)
    mesh->AddVertexWeights({{i % 7, 0.4f}, {i % 5, 0.3f}, {i % 3, 0.2f}, {i % 2, 0.1f}});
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

// A mesh written to a file and read back.
struct MeshFile {
  std::string fileName;
  TGLBaseMesh loaded;
  std::vector<Block> blocks;
  size_t payload = 0;

  MeshFile(const std::filesystem::path& folder, const char* name, void (*build)(TMeshObjectList&)) {
    fileName = (folder / name).string();
    {
      TGLBaseMesh built;
      build(built.MeshObjects());
      vxtools::WriteMeshFile(built, fileName);
    }
    vxtools::ReadMeshFile(loaded, fileName);
    CollectBlocks(loaded.MeshObjects(), blocks);
    for (const Block& b : blocks) payload += b.bytes;
  }
  int64_t FileSize() const { return int64_t(std::filesystem::file_size(fileName)); }
};

// A list of a million null entries whose end is missing.
constexpr int kNullEntries = 1000000;

std::string NullEntriesBytes() {
  TStringStream stream;
  TBinaryWriter writer(stream);
  writer.WriteInt(0);  // the object list's version
  writer.WriteListStart();
  for (int i = 0; i < kNullEntries; ++i) {
    writer.WriteBool(false);
    writer.WriteInt(0);
  }
  return stream.TakeDataString();
}

struct Fixture {
  std::filesystem::path folder;
  std::vector<std::unique_ptr<MeshFile>> meshes;  // indexed by the "mesh" argument
  std::string nullEntriesFile;
  TMeshObjectList manyGroups, oneGroup;

  Fixture() {
    folder = std::filesystem::temp_directory_path() / ("vexplo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    meshes.push_back(std::make_unique<MeshFile>(folder, "million.glsm", [](TMeshObjectList& list) {
      for (int object = 0; object < 8; ++object) AddIndexedObject(list, object);
      for (int object = 0; object < 8; ++object) AddTriangleObject(list, object);
    }));
    meshes.push_back(std::make_unique<MeshFile>(folder, "grid.glsm", AddGridObject));
    meshes.push_back(std::make_unique<MeshFile>(folder, "skinned.glsm",
                                                [](TMeshObjectList& list) { AddSkinnedObject(list, true); }));
    meshes.push_back(std::make_unique<MeshFile>(folder, "skinned-without-rows.glsm",
                                                [](TMeshObjectList& list) { AddSkinnedObject(list, false); }));
    nullEntriesFile = (folder / "null-entries.glsm").string();
    const std::string bytes = NullEntriesBytes();
    const std::unique_ptr<TStream> stream = OpenFileStream(nullEntriesFile, TFileMode::Create);
    stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    AddTriangleGroups(manyGroups, false);
    AddTriangleGroups(oneGroup, true);
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture* fixture = nullptr;

const MeshFile& MeshOf(const benchmark::State& state) { return *fixture->meshes[size_t(state.range(0))]; }

vxbench::MemoryMode ModeOf(const benchmark::State& state, int argument) {
  return vxbench::MemoryMode(state.range(argument));
}

void Load(const std::string& fileName) {
  TGLBaseMesh mesh;
  vxtools::ReadMeshFile(mesh, fileName);
  benchmark::DoNotOptimize(mesh.MeshObjects().Count());
}

void ReadBytes(const std::string& fileName) {
  const std::unique_ptr<TStream> stream = OpenFileStream(fileName, TFileMode::OpenRead);
  const int64_t size = stream->Size();
  std::unique_ptr<char[]> bytes(new char[size_t(size)]);
  stream->ReadBuffer(bytes.get(), size);
  benchmark::DoNotOptimize(bytes.get());
  benchmark::ClobberMemory();
}

void BM_LoadThroughRegistry(benchmark::State& state) {
  const MeshFile& mesh = MeshOf(state);
  const auto work = [&] { Load(mesh.fileName); };
  vxbench::Prepare(ModeOf(state, 1), work);
  for (auto _ : state) work();
  state.SetBytesProcessed(int64_t(state.iterations()) * mesh.FileSize());
}

void BM_ReadFileBytes(benchmark::State& state) {
  const MeshFile& mesh = MeshOf(state);
  const auto work = [&] { ReadBytes(mesh.fileName); };
  vxbench::Prepare(ModeOf(state, 1), work);
  for (auto _ : state) work();
  state.SetBytesProcessed(int64_t(state.iterations()) * mesh.FileSize());
}

void BM_CopyFrom(benchmark::State& state) {
  const MeshFile& mesh = MeshOf(state);
  const auto work = [&] {
    TMeshObjectList copy;
    copy.CopyFrom(&mesh.loaded.MeshObjects());
    benchmark::DoNotOptimize(copy.Count());
  };
  vxbench::Prepare(ModeOf(state, 1), work);
  for (auto _ : state) work();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mesh.payload));
}

void BM_MemcpyPayload(benchmark::State& state) {
  const MeshFile& mesh = MeshOf(state);
  const auto work = [&] {
    std::unique_ptr<char[]> block(new char[mesh.payload]);
    char* at = block.get();
    for (const Block& b : mesh.blocks) {
      std::memcpy(at, b.data, b.bytes);
      at += b.bytes;
    }
    benchmark::DoNotOptimize(block.get());
    benchmark::ClobberMemory();
  };
  vxbench::Prepare(ModeOf(state, 1), work);
  for (auto _ : state) work();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mesh.payload));
}

void BM_RefuseNullEntries(benchmark::State& state) {
  vxbench::UseMemory(vxbench::MemoryMode::Cold);
  for (auto _ : state) {
    bool refused = false;
    try {
      Load(fixture->nullEntriesFile);
    } catch (const Exception&) {
      refused = true;
    }
    if (!refused) state.SkipWithError("the file of null entries was read");
  }
}

void BM_ReadNullEntriesBytes(benchmark::State& state) {
  vxbench::UseMemory(vxbench::MemoryMode::Cold);
  for (auto _ : state) ReadBytes(fixture->nullEntriesFile);
}

void Extract(const TMeshObjectList& list) {
  const std::unique_ptr<TAffineVectorList> triangles = list.ExtractTriangles();
  benchmark::DoNotOptimize(triangles->List());
}

void BM_ExtractManyGroups(benchmark::State& state) {
  const auto work = [] { Extract(fixture->manyGroups); };
  vxbench::Prepare(ModeOf(state, 0), work);
  for (auto _ : state) work();
}

void BM_ExtractOneGroup(benchmark::State& state) {
  const auto work = [] { Extract(fixture->oneGroup); };
  vxbench::Prepare(ModeOf(state, 0), work);
  for (auto _ : state) work();
}

// The floor of any pass over the many groups: each group's triangle count,
// which reads the group and its index list but copies nothing.
void BM_VisitManyGroups(benchmark::State& state) {
  const TFaceGroups& groups = fixture->manyGroups.Get(0)->FaceGroups();
  const auto work = [&] { benchmark::DoNotOptimize(groups.TriangleCount()); };
  vxbench::Prepare(ModeOf(state, 0), work);
  for (auto _ : state) work();
}

void MeshesAndModes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mesh", "warm"})->Unit(benchmark::kMillisecond)->MinTime(1);
  for (int mesh : {0, 1})
    for (int warm : {0, 1}) b->Args({mesh, warm});
}

void SkinnedMeshesAndModes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mesh", "warm"})->Unit(benchmark::kMillisecond)->MinTime(1);
  for (int mesh : {2, 3})
    for (int warm : {0, 1}) b->Args({mesh, warm});
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);
}

BENCHMARK(BM_LoadThroughRegistry)->Apply(MeshesAndModes)->Apply(SkinnedMeshesAndModes);
BENCHMARK(BM_ReadFileBytes)->Apply(MeshesAndModes)->Apply(SkinnedMeshesAndModes);
BENCHMARK(BM_CopyFrom)->Apply(MeshesAndModes);
BENCHMARK(BM_MemcpyPayload)->Apply(MeshesAndModes);
BENCHMARK(BM_RefuseNullEntries)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadNullEntriesBytes)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_ExtractManyGroups)->Apply(Modes);
BENCHMARK(BM_ExtractOneGroup)->Apply(Modes);
BENCHMARK(BM_VisitManyGroups)->Apply(Modes);

// Peak heap bytes above what was in use before, while `work` runs.
template <class Work>
int64_t PeakHeapOf(Work&& work) {
  const int64_t before = vxbench::HeapInUse();
  vxbench::ResetHeapPeak();
  work();
  return vxbench::HeapPeak() - before;
}

void PrintRatio(const vxbench::RatioReporter& reporter, const char* what, const std::string& benchmark,
                const std::string& baseline, const std::string& suffix, const char* goal) {
  std::printf("%-34s", what);
  for (const char* warm : {"0", "1"}) {
    const vxbench::TimeRatio r = reporter.Ratios(benchmark + suffix + warm, baseline + suffix + warm);
    std::printf("  %5.2f %5.2f", r.min, r.median);
  }
  std::printf("   %s\n", goal);
}

// Heap bytes still held once `work` has run, above what was in use before.
template <class Work>
int64_t HeldAfter(Work&& work) {
  const int64_t before = vxbench::HeapInUse();
  work();
  return vxbench::HeapInUse() - before;
}

void PrintSkinnedMemory(const vxbench::RatioReporter& reporter) {
  const char* names[] = {"skinned, rows of 4 on every vertex", "skinned, no rows (width 4)"};
  for (int m : {2, 3}) {
    const MeshFile& mesh = *fixture->meshes[size_t(m)];
    const std::string suffix = "/mesh:" + std::to_string(m) + "/warm:";
    PrintRatio(reporter, (std::string("load / raw read, ") + names[m - 2]).c_str(), "BM_LoadThroughRegistry",
               "BM_ReadFileBytes", suffix, "");
    const double file = double(mesh.FileSize());
    TGLBaseMesh loaded;
    TMeshObjectList kept;
    const int64_t held = HeldAfter([&] { vxtools::ReadMeshFile(loaded, mesh.fileName); });
    const int64_t withCopy = held + HeldAfter([&] { kept.CopyFrom(&loaded.MeshObjects()); });
    std::printf("%s: file %.1f MB; held after loading / file %.2f, with a kept copy %.2f "
                "(goal <= 4, plus at most 1 MB)\n",
                names[m - 2], file / 1e6, double(held) / file, double(withCopy) / file);
  }
}

void PrintSummary(const vxbench::RatioReporter& reporter) {
  std::printf("\n%-34s  %11s  %11s\n", "", "cold", "warm");
  std::printf("%-34s  %5s %5s  %5s %5s\n", "ratio", "min", "med", "min", "med");
  const char* names[] = {"mixed 16 objects", "indexed grid"};
  for (int m : {0, 1}) {
    const std::string mesh = "/mesh:" + std::to_string(m) + "/warm:";
    PrintRatio(reporter, (std::string("load / raw read, ") + names[m]).c_str(), "BM_LoadThroughRegistry",
               "BM_ReadFileBytes", mesh, "(goal <= 1.5)");
  }
  for (int m : {0, 1}) {
    const std::string mesh = "/mesh:" + std::to_string(m) + "/warm:";
    PrintRatio(reporter, (std::string("CopyFrom / memcpy, ") + names[m]).c_str(), "BM_CopyFrom", "BM_MemcpyPayload",
               mesh, "(goal <= 2.0)");
  }
  PrintRatio(reporter, "extract 100,000 groups / 1 group", "BM_ExtractManyGroups", "BM_ExtractOneGroup", "/warm:",
             "(goal <= 3.0)");
  PrintRatio(reporter, "  visit the 100,000 groups / 1 group", "BM_VisitManyGroups", "BM_ExtractOneGroup", "/warm:",
             "(the floor: reading the groups)");
  PrintRatio(reporter, "  extract 100,000 groups / visit", "BM_ExtractManyGroups", "BM_VisitManyGroups", "/warm:",
             "(the cost above the floor)");
  const vxbench::TimeRatio refusal = reporter.Ratios("BM_RefuseNullEntries", "BM_ReadNullEntriesBytes");
  std::printf("refusing 1M null entries: %.3f s min, %.3f s median (goal well under 1 s); "
              "against reading the bytes %.0f / %.0f\n",
              reporter.MinOf("BM_RefuseNullEntries") / 1e3, reporter.MedianOf("BM_RefuseNullEntries") / 1e3,
              refusal.min, refusal.median);

  vxbench::UseMemory(vxbench::MemoryMode::Cold);
  for (int m : {0, 1}) {
    const MeshFile& mesh = *fixture->meshes[size_t(m)];
    const double payload = double(mesh.payload);
    const int64_t loadPeak = PeakHeapOf([&] { Load(mesh.fileName); });
    const int64_t copyPeak = PeakHeapOf([&] {
      TMeshObjectList copy;
      copy.CopyFrom(&mesh.loaded.MeshObjects());
    });
    std::printf("%s: %d triangles, file %.1f MB, payload %.1f MB; peak heap / payload: load %.2f, copy %.2f "
                "(goal <= 2.5)\n",
                names[m], mesh.loaded.MeshObjects().ExtractTriangles()->Count() / 3, double(mesh.FileSize()) / 1e6,
                payload / 1e6, double(loadPeak) / payload, double(copyPeak) / payload);
  }
  PrintSkinnedMemory(reporter);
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
