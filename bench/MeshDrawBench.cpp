// Drawing a mesh object of about 200 000 triangles on the offscreen OpenGL
// context, along each path of the mesh drawing, against a plain
// vertex-array draw of the same triangles made with bare OpenGL calls.
#include <benchmark/benchmark.h>

#include <memory>

#include "mesh/MeshObject.h"
#include "platform/GLHandles.h"
#include "platform/RenderContextInfo.h"
#include "tests/support/OffscreenGL.h"

namespace {

using namespace vx;

// 317 vertices per row give 316 x 316 quads, so kTriangles = 316 * 316 * 2 = 199 712.
constexpr int kSide = 317;  // 316 x 316 quads, two triangles each
constexpr int64_t kTriangles = int64_t(kSide - 1) * (kSide - 1) * 2;

// A lit grid of shared vertices drawn by one vertex index list.
std::unique_ptr<TMeshObject> MakeGrid() {
  auto mesh = std::make_unique<TMeshObject>();
  // Face-group mode makes Draw go through the face groups, here the single index list built below.
  mesh->SetMode(MeshObjectMode::FaceGroups);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      mesh->Vertices().Add(TAffineVector{float(x), float(y), 0});
      mesh->Normals().Add(TAffineVector{0, 0, 1});
    }
  // The group is given the mesh's face group list at construction; BM_PlainVertexArrayDraw later
  // fetches it back as item 0.
  auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
  TIntegerList& indices = group->VertexIndices();
  // Reserves exactly kTriangles * 3 = 599 136 indices, so the Add calls below never regrow the
  // list.
  indices.EnsureCapacity(int32_t(kTriangles * 3));
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      // Vertex (x, y) has index y * kSide + x; for x = y = 0 the quad gives triangles (0, 1, 317)
      // and (1, 318, 317), sharing the diagonal 1 to 317.
      const int v = y * kSide + x;
      indices.Add(v, v + 1, v + kSide);
      indices.Add(v + 1, v + kSide + 1, v + kSide);
    }
  return mesh;
}

// The same triangles as separate corners, drawn in immediate mode.
std::unique_ptr<TMeshObject> MakeExpandedGrid() {
  const auto grid = MakeGrid();
  auto mesh = std::make_unique<TMeshObject>();
  TAffineVectorList normals;
  // One corner per triangle vertex, 599 136 in all and no index list, with one normal per corner
  // written into normals.
  std::unique_ptr<TAffineVectorList> corners = grid->ExtractTriangles(nullptr, &normals);
  mesh->SetVertices(corners.get());
  mesh->SetNormals(&normals);
  return mesh;
}

class TScene {
public:
  TScene() : offscreen_(64, 64) {
    TGLEntryPoints& gl = offscreen_.GL();
    gl.glMatrixMode(GL_PROJECTION);
    // The projection maps 0 to kSide on both axes onto the 64 x 64 target, so the whole grid lies
    // in view.
    gl.glOrtho(0, kSide, 0, kSide, -1, 1);
    gl.glMatrixMode(GL_MODELVIEW);
    // Lighting is switched on through the offscreen context's state cache, the same cache the mesh
    // draws receive in rci_.
    rci_.StateCache = &offscreen_.StateCache();
    rci_.StateCache->EnableCap(GL_LIGHTING);
    rci_.StateCache->EnableCap(GL_LIGHT0);
  }
  TGLEntryPoints& GL() { return offscreen_.GL(); }
  TRenderContextInfo& Rci() { return rci_; }
  template <class Draw>
  void Frame(Draw&& draw) {
    GL().glClear(GL_COLOR_BUFFER_BIT);
    draw();
    // Waits until the drawing has finished, so each timed frame includes the work of the GL and
    // not just the queuing of commands.
    GL().glFinish();
  }

private:
  vxtest::TOffscreenGL offscreen_;
  TRenderContextInfo rci_{};
};

void BM_PlainVertexArrayDraw(benchmark::State& state) {
  TScene scene;
  const auto grid = MakeGrid();
  const TIntegerList& indices = static_cast<TFGVertexIndexList*>(grid->FaceGroups().Get(0))->VertexIndices();
  TGLEntryPoints& gl = scene.GL();
  for (auto _ : state) {
    scene.Frame([&] {
      // The client arrays are set up and switched off again inside each frame, so the baseline
      // pays the same per-frame set-up a mesh draw does.
      gl.glEnableClientState(GL_NORMAL_ARRAY);
      gl.glNormalPointer(GL_FLOAT, 0, grid->Normals().List());
      gl.glEnableClientState(GL_VERTEX_ARRAY);
      gl.glVertexPointer(3, GL_FLOAT, 0, grid->Vertices().List());
      gl.glDrawElements(GL_TRIANGLES, indices.Count(), GL_UNSIGNED_INT, indices.List());
      gl.glDisableClientState(GL_VERTEX_ARRAY);
      gl.glDisableClientState(GL_NORMAL_ARRAY);
    });
  }
  // Counting triangles as items gives a throughput in triangles per second that compares directly
  // across all four draw paths.
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_PlainVertexArrayDraw)->Unit(benchmark::kMillisecond);

// range 0: client arrays, locked; 1: buffer objects.
void BM_MeshDrawIndexList(benchmark::State& state) {
  TScene scene;
  // Argument 1 marks the buffer-object extension as present on the entry points; argument 0 marks
  // it absent.
  scene.GL().ARB_vertex_buffer_object = state.range(0) == 1;
  const auto grid = MakeGrid();
  for (auto _ : state) scene.Frame([&] { grid->Draw(scene.Rci()); });
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshDrawIndexList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the viewer does in every frame: replay the list compiled once.
void BM_MeshDrawDisplayList(benchmark::State& state) {
  TScene scene;
  const auto grid = MakeGrid();
  TGLListHandle list;
  // The list is compiled once, outside the timing, so the timed frames only replay it.
  list.Build(*scene.Rci().StateCache, [&] { grid->Draw(scene.Rci()); });
  for (auto _ : state) scene.Frame([&] { list.Call(*scene.Rci().StateCache); });
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshDrawDisplayList)->Unit(benchmark::kMillisecond);

void BM_MeshDrawImmediate(benchmark::State& state) {
  TScene scene;
  const auto expanded = MakeExpandedGrid();
  for (auto _ : state) scene.Frame([&] { expanded->Draw(scene.Rci()); });
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshDrawImmediate)->Unit(benchmark::kMillisecond);

}  // namespace
