// One step of an explosion of a mesh of over a million faces
// (vexplo_explosion_bench).
//
//  (a) the effect's step (turn, move, store back and the immediate-mode
//      calls) with every OpenGL entry point a no-op, against a bare loop
//      doing the same arithmetic on copies of the same data;
//  (b) whole frames in an offscreen OSMesa context (clear, the effect's
//      step and drawing, finish), against frames that take the same bare
//      step and draw the same triangles with their normals from client
//      arrays with one glDrawArrays, both sides of every face as the effect
//      draws them (the GL state of each is checked while it draws). Both
//      start from the same captured faces and stay equal frame by frame:
//      how fast llvmpipe rasterises depends on how far the faces have
//      tumbled;
//  (c) capturing the faces (the triangles taken out of the mesh, and each
//      face's direction, centre, spins and turn), against a bare loop with
//      the same random draws and the same arithmetic over plain arrays,
//      with cold and with warm memory (bench/MemoryMode.h); after the run
//      the two captures and their first steps are compared bit for bit.
// Before timing, one step is checked to allocate nothing: no operator new
// (counted in this binary) and no list block moved or resized.
//
// The ratios are printed after the benchmarks; on a busy machine run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and
// compare the medians. Goals: (a) within 2x, (b) within 2x, (c) within 2x and
// well under 0.2 s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <numbers>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/MemoryMode.h"
#include "bench/RatioReporter.h"
#include "effects/EffectsUnits.h"
#include "effects/ExplosionFx.h"
#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "mesh/MeshUnits.h"
#include "platform/GLContext.h"
#include "platform/VectorGeometry.h"
#include "rtl/Random.h"
#include "tests/support/InertGLEntry.h"
#include "tests/support/OffscreenGL.h"

// ----------------------------------------------------- counting operator new

// Only the plain operator new is replaced: the library's other forms of new
// call it, and its operator delete frees with std::free, as this one
// allocates with std::malloc. Kept out of line, so that the compiler does
// not pair the malloc inside with the library's delete.
namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

using namespace vx;

namespace {

// 709 x 709 grid points, two faces per cell: 1,002,528 faces.
constexpr int kSide = 709;
constexpr float kSpeed = 0.001f;

// ------------------------------------------------------------ the null table

TGLEntryPoints NullEntryPoints() { return vxtest::InertEntryPointTable(); }

// --------------------------------------------------------------- the scene

// The corners of the grid's faces, three per face.
const TAffineVectorList& GridCorners() {
  static const std::unique_ptr<TAffineVectorList> corners = [] {
    auto list = std::make_unique<TAffineVectorList>();
    TAffineVectorList& vertices = *list;
    vertices.SetCapacity((kSide - 1) * (kSide - 1) * 6);
    const auto point = [](int x, int y) {
      return TAffineVector{2.0f * float(x) / kSide - 1, 2.0f * float(y) / kSide - 1, 0.05f * float((x * y) % 7)};
    };
    for (int y = 0; y + 1 < kSide; ++y)
      for (int x = 0; x + 1 < kSide; ++x) {
        vertices.AddTriple(point(x, y), point(x + 1, y), point(x + 1, y + 1));
        vertices.AddTriple(point(x, y), point(x + 1, y + 1), point(x, y + 1));
      }
    return list;
  }();
  return *corners;
}

// The grid as the one mesh object of a mesh, plain triangles.
void AddGridObject(TGLBaseMesh& mesh) {
  auto* object = new TMeshObject(&mesh.MeshObjects());
  object->SetMode(MeshObjectMode::Triangles);
  object->Vertices().CopyFrom(&GridCorners());
}

// A grid mesh, captured by an effect once: what the effect holds after the
// first frame of an explosion.
struct ExplodedGrid {
  TGLBaseMesh mesh;
  TGLBExplosionFX* fx;

  explicit ExplodedGrid(TRenderContextInfo& rci) : fx(new TGLBExplosionFX(&mesh.Effects())) {
    RandomRestart();  // the same faces in every benchmark
    AddGridObject(mesh);
    fx->SetSpeed(kSpeed);
    fx->SetExploding(true);
    fx->RenderHook(rci);  // captures and draws the first step
  }
};

// The same faces as plain arrays, for the baselines.
struct PlainFaces {
  std::vector<TAffineVector> corners, directions, centres;
  std::vector<TAffineMatrix> turns;          // from each face's spins
  std::vector<TAffineVector> cornerNormals;  // each face's direction, three times

  explicit PlainFaces(const TGLBExplosionFX& fx)
      : corners(Items(fx.TriangleVertices())),
        directions(Items(fx.FaceDirections())),
        centres(Items(fx.FaceCentres())) {
    for (const TAffineVector& spin : Items(fx.FaceSpins()))
      turns.push_back(AffineMatrixOf(MatrixMultiply4(
          MatrixMultiply4(RotationMatrixX(spin.x), RotationMatrixY(spin.y)), RotationMatrixZ(spin.z))));
    cornerNormals.reserve(corners.size());
    for (const TAffineVector& d : directions) cornerNormals.insert(cornerNormals.end(), {d, d, d});
  }
  static std::vector<TAffineVector> Items(const TAffineVectorList& list) {
    return {list.List(), list.List() + list.Count()};
  }
};

TGLContext& NullContext() {
  static TGLContext context(NullEntryPoints());
  return context;
}

vxtest::TOffscreenGL& Offscreen() {
  static vxtest::TOffscreenGL gl(640, 480);
  return gl;
}

TRenderContextInfo RciFor(TGLContext& context) {
  TRenderContextInfo rci{};
  rci.StateCache = &context.StateCache();
  return rci;
}

// ------------------------------------------------------------- checks

struct ListBlock {
  const void* data;
  int32_t capacity;
  friend bool operator==(const ListBlock&, const ListBlock&) = default;
};

std::vector<ListBlock> Blocks(const TGLBExplosionFX& fx) {
  std::vector<ListBlock> blocks;
  for (const TAffineVectorList* list :
       {&fx.TriangleVertices(), &fx.FaceSpins(), &fx.FaceDirections(), &fx.FaceCentres()})
    blocks.push_back({list->Data(), list->Capacity()});
  return blocks;
}

// Allocations made by one step: calls of operator new, and list blocks
// moved or resized. -1 until measured.
int64_t stepAllocations = -1;

int64_t AllocationsOfOneStep(TGLBExplosionFX& fx, TRenderContextInfo& rci) {
  const std::vector<ListBlock> before = Blocks(fx);
  const int64_t allocationsBefore = allocations.load();
  fx.RenderHook(rci);
  const int64_t news = allocations.load() - allocationsBefore;
  const std::vector<ListBlock> after = Blocks(fx);
  int64_t moved = 0;
  for (size_t i = 0; i < before.size(); ++i) moved += before[i] == after[i] ? 0 : 1;
  return news + moved;
}

// ------------------------------------------------------- (a) arithmetic

void BM_StepWithNullGL(benchmark::State& state) {
  NullContext().Activate();
  TRenderContextInfo rci = RciFor(NullContext());
  ExplodedGrid grid(rci);
  stepAllocations = AllocationsOfOneStep(*grid.fx, rci);
  if (stepAllocations != 0) state.SkipWithError("the step allocated");
  for (auto _ : state) grid.fx->RenderHook(rci);
  state.counters["faces"] = grid.fx->FaceCount();
  state.SetItemsProcessed(int64_t(state.iterations()) * grid.fx->FaceCount());
}

// The step's arithmetic written out over plain arrays, without the effect:
// each corner turned about the centre ((x, y, z, 1) * M, M's translation
// row being 0), then moved.
void BareStep(PlainFaces& f, float speed) {
  const size_t faces = f.turns.size();
  for (size_t i = 0; i < faces; ++i) {
    const TAffineMatrix& n = f.turns[i];
    const TAffineVector centre = f.centres[i];
    const TAffineVector move = VectorScale(f.directions[i], speed);
    TAffineVector* face = &f.corners[3 * i];
    for (int k = 0; k < 3; ++k) {
      const double x = face[k].x - centre.x, y = face[k].y - centre.y, z = face[k].z - centre.z;
      const TAffineVector turned{float(x * n[0].x + y * n[1].x + z * n[2].x + 0.0),
                                 float(x * n[0].y + y * n[1].y + z * n[2].y + 0.0),
                                 float(x * n[0].z + y * n[1].z + z * n[2].z + 0.0)};
      face[k] = VectorAdd(VectorAdd(turned, centre), move);
    }
    f.centres[i] = VectorAdd(centre, move);
  }
}

void BM_BareLoop(benchmark::State& state) {
  NullContext().Activate();
  TRenderContextInfo rci = RciFor(NullContext());
  PlainFaces faces(*ExplodedGrid(rci).fx);
  for (auto _ : state) {
    BareStep(faces, kSpeed);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(faces.turns.size()));
}

// ------------------------------------------------------------ (c) capture

// The capture written out over plain arrays, without the effect: the
// corners copied out of the mesh, then for each face the same random draws
// and the same arithmetic as the effect's capture, by the same functions.
struct BareCapture {
  std::vector<TAffineVector> corners, directions, centres, spins;
  std::vector<TAffineMatrix> turns;
};

float BareRandomRadians(double maxDegrees) { return float(RandomFloat() * maxDegrees * (std::numbers::pi / 180)); }

void CaptureBare(const TAffineVectorList& source, BareCapture& c) {
  const size_t faces = size_t(source.Count() / 3);
  c.corners.assign(source.List(), source.List() + 3 * faces);
  c.directions.reserve(faces);
  c.centres.reserve(faces);
  c.spins.reserve(faces);
  c.turns.reserve(faces);
  for (size_t i = 0; i < faces; ++i) {
    const TAffineVector& p1 = c.corners[3 * i];
    const TAffineVector& p2 = c.corners[3 * i + 1];
    const TAffineVector& p3 = c.corners[3 * i + 2];
    const TAffineVector a = VectorNormalize(VectorSubtract(p2, p1));
    const TAffineVector b = VectorNormalize(VectorSubtract(p2, p3));
    const TAffineVector n = VectorCrossProduct(a, b);
    const int axis = RandomInt(3);
    const float angle = BareRandomRadians(45);
    c.directions.push_back(VectorNormalize(RotateVectorAboutAxis(n, axis, angle)));
    c.centres.push_back({float((double(p2.x) + p1.x + p3.x) / 3.0), float((double(p2.y) + p1.y + p3.y) / 3.0),
                         float((double(p2.z) + p1.z + p3.z) / 3.0)});
    const float x = BareRandomRadians(3), y = BareRandomRadians(3), z = BareRandomRadians(3);
    c.spins.push_back({x, y, z});
    c.turns.push_back(
        AffineMatrixOf(MatrixMultiply4(MatrixMultiply4(RotationMatrixX(x), RotationMatrixY(y)), RotationMatrixZ(z))));
  }
}

// A mesh holding the grid, and an effect about to capture it.
struct CaptureScene {
  TGLBaseMesh mesh;
  TGLBExplosionFX* fx = new TGLBExplosionFX(&mesh.Effects());

  void Prepare() {
    fx->ResetState();
    AddGridObject(mesh);
    fx->SetSpeed(kSpeed);
    fx->SetExploding(true);
    RandomRestart();
  }
};

void BM_CaptureTriangles(benchmark::State& state) {
  CaptureScene scene;
  vxbench::Prepare(vxbench::MemoryMode(state.range(0)), [&] {
    scene.Prepare();
    scene.fx->CaptureTriangles();
  });
  for (auto _ : state) {
    state.PauseTiming();
    scene.Prepare();
    state.ResumeTiming();
    scene.fx->CaptureTriangles();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * scene.fx->FaceCount());
}

void BM_BareCapture(benchmark::State& state) {
  auto capture = std::make_unique<BareCapture>();
  vxbench::Prepare(vxbench::MemoryMode(state.range(0)), [&] { CaptureBare(GridCorners(), *capture); });
  for (auto _ : state) {
    state.PauseTiming();
    capture = std::make_unique<BareCapture>();
    RandomRestart();
    state.ResumeTiming();
    CaptureBare(GridCorners(), *capture);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(capture->spins.size()));
}

template <class T>
bool SameBytes(const T* a, const std::vector<T>& b, size_t n) {
  return b.size() == n && std::memcmp(a, b.data(), n * sizeof(T)) == 0;
}

// Whether the effect captures the grid bit for bit as the bare capture
// does, and takes the same first step as the bare step.
bool CaptureMatchesBare() {
  NullContext().Activate();
  TRenderContextInfo rci = RciFor(NullContext());
  CaptureScene scene;
  scene.Prepare();
  scene.fx->CaptureTriangles();
  BareCapture bare;
  RandomRestart();
  CaptureBare(GridCorners(), bare);
  const TGLBExplosionFX& fx = *scene.fx;
  const size_t faces = size_t(fx.FaceCount());
  bool same = SameBytes(fx.TriangleVertices().List(), bare.corners, 3 * faces) &&
              SameBytes(fx.FaceDirections().List(), bare.directions, faces) &&
              SameBytes(fx.FaceCentres().List(), bare.centres, faces) &&
              SameBytes(fx.FaceSpins().List(), bare.spins, faces);
  PlainFaces plain(fx);
  scene.fx->RenderHook(rci);
  BareStep(plain, kSpeed);
  return same && SameBytes(fx.TriangleVertices().List(), plain.corners, 3 * faces) &&
         SameBytes(fx.FaceCentres().List(), plain.centres, faces);
}

// ---------------------------------------------------- (b) whole frames

// Makes the offscreen context current with a lit orthographic view of the
// grid; returns the render-context record for its frames.
TRenderContextInfo StartOffscreenFrames() {
  vxtest::TOffscreenGL& offscreen = Offscreen();
  offscreen.MakeCurrent();
  TGLEntryPoints& gl = offscreen.GL();
  gl.glViewport(0, 0, Offscreen().Width(), Offscreen().Height());
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gl.glOrtho(-1.4, 1.4, -1.05, 1.05, -10, 10);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  const GLfloat light[4] = {0.3f, 0.5f, 1, 0};
  gl.glLightfv(GL_LIGHT0, GL_POSITION, light);
  gl.glEnable(GL_LIGHTING);
  gl.glEnable(GL_LIGHT0);
  gl.glEnable(GL_DEPTH_TEST);
  gl.glEnable(GL_NORMALIZE);
  gl.glClearColor(0, 0, 0, 1);
  // Both sides drawn, as the effect draws them.
  offscreen.StateCache().DisableCap(GL_CULL_FACE);
  return RciFor(offscreen.Context());
}

// The switches that decide how the faces come out, as OpenGL reports them.
struct DrawState {
  GLboolean cullFace, lighting, depthTest, normalize;
  friend bool operator==(const DrawState&, const DrawState&) = default;
};

DrawState CurrentDrawState(TGLEntryPoints& gl) {
  return {gl.glIsEnabled(GL_CULL_FACE), gl.glIsEnabled(GL_LIGHTING), gl.glIsEnabled(GL_DEPTH_TEST),
          gl.glIsEnabled(GL_NORMALIZE)};
}

// Both sides of every face lit, as the effect draws them.
constexpr DrawState kEffectDrawState{GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE};

// The effect's draw state is read when it begins its triangles: its
// glBegin goes through this while the frames are timed.
decltype(TGLEntryPoints::glBegin) realBegin = nullptr;
DrawState stateAtBegin{};
bool effectStateChecked = false;

void NoteStateAndBegin(GLenum mode) {
  stateAtBegin = CurrentDrawState(Offscreen().GL());
  effectStateChecked = true;
  realBegin(mode);
}

void BM_FrameOfTheEffect(benchmark::State& state) {
  TRenderContextInfo rci = StartOffscreenFrames();
  TGLEntryPoints& gl = Offscreen().GL();
  ExplodedGrid grid(rci);
  realBegin = gl.glBegin;
  gl.glBegin = &NoteStateAndBegin;
  effectStateChecked = false;
  for (auto _ : state) {
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    grid.fx->RenderHook(rci);
    gl.glFinish();
    if (!effectStateChecked || !(stateAtBegin == kEffectDrawState)) {
      state.SkipWithError("the effect drew with another GL state");
      break;
    }
  }
  gl.glBegin = realBegin;
  state.counters["faces"] = grid.fx->FaceCount();
}

void BM_FrameOfBareStepAndOneDrawArrays(benchmark::State& state) {
  TRenderContextInfo rci = StartOffscreenFrames();
  TGLEntryPoints& gl = Offscreen().GL();
  PlainFaces faces(*ExplodedGrid(rci).fx);
  // The capture's first step switched culling back on, as the effect does
  // after every step: off again, so that both sides are drawn like the
  // effect draws them.
  Offscreen().StateCache().DisableCap(GL_CULL_FACE);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glEnableClientState(GL_NORMAL_ARRAY);
  gl.glVertexPointer(3, GL_FLOAT, 0, faces.corners.data());
  gl.glNormalPointer(GL_FLOAT, 0, faces.cornerNormals.data());
  for (auto _ : state) {
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    BareStep(faces, kSpeed);
    if (!(CurrentDrawState(gl) == kEffectDrawState)) {
      state.SkipWithError("the baseline drew with another GL state than the effect");
      break;
    }
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(faces.corners.size()));
    gl.glFinish();
  }
  gl.glDisableClientState(GL_NORMAL_ARRAY);
  gl.glDisableClientState(GL_VERTEX_ARRAY);
}

BENCHMARK(BM_CaptureTriangles)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BareCapture)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StepWithNullGL)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(2);
// The same number of frames for both, so that they cover the same states.
constexpr int kFrames = 30;
BENCHMARK(BM_FrameOfTheEffect)->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_FrameOfBareStepAndOneDrawArrays)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  InitializeMeshUnits();
  InitializeEffectsUnits();
  vxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool bitExact = CaptureMatchesBare();
  const auto print = [&](const char* what, const char* benchmark, const char* baseline, const char* goal) {
    const vxbench::TimeRatio r = reporter.Ratios(benchmark, baseline);
    std::printf("%-52s %5.2f %5.2f   %s\n", what, r.min, r.median, goal);
  };
  std::printf("\n%-52s %5s %5s\n", "ratio", "min", "med");
  print("(a) step with null GL / bare loop", "BM_StepWithNullGL", "BM_BareLoop", "(goal <= 2.0)");
  print("(b) effect frame / bare step + one glDrawArrays", "BM_FrameOfTheEffect",
        "BM_FrameOfBareStepAndOneDrawArrays", "(goal <= 2.0)");
  print("(c) capture / bare capture, cold", "BM_CaptureTriangles/warm:0", "BM_BareCapture/warm:0", "(goal <= 2.0)");
  print("(c) capture / bare capture, warm", "BM_CaptureTriangles/warm:1", "BM_BareCapture/warm:1", "(goal <= 2.0)");
  std::printf("(c) capture of %d faces: cold %.3f s / %.3f s, warm %.3f s / %.3f s (min / median; goal well under "
              "0.2 s)\n",
              (kSide - 1) * (kSide - 1) * 2, reporter.MinOf("BM_CaptureTriangles/warm:0") / 1e3,
              reporter.MedianOf("BM_CaptureTriangles/warm:0") / 1e3, reporter.MinOf("BM_CaptureTriangles/warm:1") / 1e3,
              reporter.MedianOf("BM_CaptureTriangles/warm:1") / 1e3);
  std::printf("capture and first step bit-exact with the bare ones: %s\n", bitExact ? "yes" : "NO");
  std::printf("allocations in one step                           %5lld   (goal 0)\n", (long long)stepAllocations);
  FinalizeEffectsUnits();
  FinalizeMeshUnits();
  benchmark::Shutdown();
  return 0;
}
