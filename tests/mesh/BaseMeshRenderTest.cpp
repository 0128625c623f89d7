// The mesh scene object's rendering (display list, passes, winding,
// material library, failures, pre-effects) and its geometric queries
// (extents, reference point, ray hits, silhouettes, sphere sweeps).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mesh/BaseMesh.h"
#include "platform/GLContext.h"
#include "platform/GLEffects.h"
#include "platform/GLMultitexture.h"
#include "platform/GLObjects.h"
#include "platform/SceneBuffer.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/mesh/MeshPicture.h"
#include "tests/platform/SceneTestSupport.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/OffscreenGL.h"

namespace vx {
namespace {

using vxtest::Fill;
using vxtest::VectorNear;

// The new object is attached to the mesh's object list through its constructor argument and is
// never deleted by the test; the returned pointer lets callers adjust it further.
TMeshObject* AddTriangles(TGLBaseMesh& mesh, std::initializer_list<TAffineVector> corners, bool visible = true) {
  auto* object = new TMeshObject(&mesh.MeshObjects());
  Fill(object->Vertices(), corners);
  object->SetVisible(visible);
  return object;
}

// A mesh that counts its geometry walks and preparations and lets a test
// look at the render state while it draws.
class TProbeMesh : public TGLFreeForm {
public:
  // Counts calls to DrawGeometry, which the display-list tests use to tell compiling apart from
  // replaying.
  int geometryWalks = 0;
  int preparations = 0;
  // When set, runs inside DrawGeometry before the base draw, so it sees the render state the mesh
  // has set up and can throw before any geometry is emitted.
  std::function<void(TRenderContextInfo&)> whileDrawing;

  void DrawGeometry(TRenderContextInfo& rci) override {
    ++geometryWalks;
    if (whileDrawing) whileDrawing(rci);
    TGLFreeForm::DrawGeometry(rci);
  }
  // Counts preparations, which happen once per compile or once per frame when lists are off.
  void PrepareDraw(TRenderContextInfo& rci) override {
    ++preparations;
    TGLFreeForm::PrepareDraw(rci);
  }
};

class MeshRender : public ::testing::Test {
protected:
  // The context points at the recording fake's state cache so that winding and capability changes
  // can be read back. The recorder is cleared last so that setup calls are not counted.
  MeshRender() {
    rci.StateCache = &fake.StateCache();
    mesh = scene.Objects().AddNewChild<TProbeMesh>();
    AddTriangles(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    fake.Clear();
  }

  // Clears the recorder first, so every Count after a Frame covers that frame only.
  void Frame() {
    fake.Clear();
    mesh->Render(rci);
  }
  int Count(std::string_view name) { return fake.Recorder().Count(name); }

  vxtest::TRecordingGLContext fake;
  TRenderContextInfo rci{};
  TGLScene scene;
  // Points into the scene's object tree, where AddNewChild placed it.
  TProbeMesh* mesh;
};

// ================================================================ display list

TEST_F(MeshRender, TheListIsCompiledOncePerStructureChangeAndReplayedInEveryFrame) {
  // The first frame compiles once and replays once. Later frames replay without walking or
  // preparing again. Two structure changes in a row cost a single recompile.
  Frame();
  EXPECT_EQ(Count("glNewList"), 1);
  EXPECT_EQ(Count("glCallList"), 1);
  EXPECT_EQ(mesh->geometryWalks, 1);
  EXPECT_EQ(mesh->preparations, 1);
  Frame();
  Frame();
  EXPECT_EQ(Count("glNewList"), 0);
  EXPECT_EQ(Count("glCallList"), 1);
  EXPECT_EQ(mesh->geometryWalks, 1) << "the mesh objects are walked only to compile";
  EXPECT_EQ(mesh->preparations, 1);
  mesh->NotifyStructureChange();
  mesh->NotifyStructureChange();
  Frame();
  EXPECT_EQ(Count("glNewList"), 1);
  EXPECT_EQ(mesh->geometryWalks, 2);
  EXPECT_EQ(mesh->preparations, 2);
}

// The two-pass shader replays the one compiled list once per pass.
TEST_F(MeshRender, EveryMaterialPassReplaysTheOneList) {
  vxtest::TTwoPassShader shader;
  mesh->Material().SetShader(&shader);
  Frame();
  EXPECT_EQ(Count("glNewList"), 1);
  EXPECT_EQ(Count("glCallList"), 2);
  Frame();
  EXPECT_EQ(Count("glNewList"), 0);
  EXPECT_EQ(Count("glCallList"), 2);
  EXPECT_EQ(mesh->geometryWalks, 1);
}

// Without lists, each of the 2 frames walks the geometry once per pass (2×2=4 walks) but prepares
// only once per frame.
TEST_F(MeshRender, WithoutListsEveryPassDrawsAndEveryFramePrepares) {
  vxtest::TTwoPassShader shader;
  mesh->Material().SetShader(&shader);
  rci.DrawWithoutLists = true;
  Frame();
  Frame();
  EXPECT_EQ(Count("glNewList"), 0);
  EXPECT_EQ(Count("glCallList"), 0);
  EXPECT_EQ(mesh->geometryWalks, 4);
  EXPECT_EQ(mesh->preparations, 2);
}

// With materials off, the shader's second pass, transparency blending and the library's material
// cache are all skipped.
TEST_F(MeshRender, MaterialsOffDrawsOnceWithoutTheMaterial) {
  vxtest::TTwoPassShader shader;
  mesh->Material().SetShader(&shader);
  mesh->Material().SetBlendingMode(TBlendingMode::Transparency);
  TGLMaterialLibrary library;
  mesh->SetMaterialLibrary(&library);
  rci.MaterialsOff = true;
  Frame();
  EXPECT_EQ(Count("glCallList"), 1);
  for (const std::string& line : fake.Lines({"glEnable"})) EXPECT_NE(line, "glEnable(GL_BLEND)");
  EXPECT_FALSE(mesh->MaterialCachePrepared());
}

// ================================================================ render state

TEST_F(MeshRender, TheMeshLibraryIsInTheRenderContextOnlyWhileItDraws) {
  // During the draw the context holds the mesh's libraries. Afterwards the material library is
  // reset to null while the lightmap library is left in place.
  TGLMaterialLibrary library, lightmaps;
  mesh->SetMaterialLibrary(&library);
  mesh->SetLightmapLibrary(&lightmaps);
  TGLMaterialLibrary* seen = nullptr;
  TGLMaterialLibrary* seenLightmaps = nullptr;
  mesh->whileDrawing = [&](TRenderContextInfo& r) {
    seen = r.CurrentMaterialLibrary;
    seenLightmaps = r.CurrentLightmapLibrary;
  };
  Frame();
  EXPECT_EQ(seen, &library);
  EXPECT_EQ(seenLightmaps, &lightmaps);
  EXPECT_TRUE(mesh->MaterialCachePrepared());
  EXPECT_EQ(rci.CurrentMaterialLibrary, nullptr);
  EXPECT_EQ(rci.CurrentLightmapLibrary, &lightmaps) << "left in place";

  // With mesh materials off, the mesh clears the material library during its draw, even though the
  // caller had put one in the context.
  mesh->SetUseMeshMaterials(false);
  rci.CurrentMaterialLibrary = &lightmaps;
  Frame();
  EXPECT_EQ(seen, nullptr);
  EXPECT_FALSE(mesh->MaterialCachePrepared());
}

// A face group's material name is resolved against the library during the frame, dropped by a
// structure change, resolved again on the next frame, and not resolved at all once mesh materials
// are off.
TEST_F(MeshRender, FaceGroupsFindTheirLibraryMaterialsOncePerStructureChange) {
  TGLMaterialLibrary library;
  TGLLibMaterial& named = library.Materials().Add("m");
  auto* object = new TMeshObject(&mesh->MeshObjects());
  object->SetMode(MeshObjectMode::FaceGroups);
  Fill(object->Vertices(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  auto* group = new TFGVertexIndexList(&object->FaceGroups());
  group->SetMaterialName("m");
  vxtest::Fill(group->VertexIndices(), {0, 1, 2});
  mesh->SetMaterialLibrary(&library);
  EXPECT_EQ(group->ResolvedMaterial(), nullptr);
  Frame();
  EXPECT_EQ(group->ResolvedMaterial(), &named);
  EXPECT_TRUE(mesh->MaterialCachePrepared());
  mesh->NotifyStructureChange();
  EXPECT_EQ(group->ResolvedMaterial(), nullptr);
  Frame();
  EXPECT_EQ(group->ResolvedMaterial(), &named);
  mesh->SetUseMeshMaterials(false);
  Frame();
  EXPECT_EQ(group->ResolvedMaterial(), nullptr) << "the mesh's own material serves every group";
}

// mnoInvert flips the front face from CCW to CW while the mesh draws, and the cache is back to CCW
// afterwards.
TEST_F(MeshRender, InvertedNormalsFlipTheWindingOnlyWhileTheMeshDraws) {
  fake.StateCache().SetFrontFace(GL_CCW);
  std::optional<GLenum> during;
  mesh->whileDrawing = [&](TRenderContextInfo& r) { during = r.StateCache->FrontFace(); };
  Frame();
  EXPECT_EQ(during, std::optional<GLenum>(GL_CCW));
  mesh->SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
  Frame();
  EXPECT_EQ(during, std::optional<GLenum>(GL_CW));
  EXPECT_EQ(fake.StateCache().FrontFace(), std::optional<GLenum>(GL_CCW));
}

// Mask 3 (two units) becomes 1 while the mesh draws, keeping the lightmap unit free, and is
// restored to 3 afterwards.
TEST_F(MeshRender, TheLightmapUnitIsKeptFreeWhileTheMeshRendersItself) {
  TGLMaterialLibrary lightmaps;
  mesh->SetLightmapLibrary(&lightmaps);
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  coordinator.MapTexCoordToUnits(3);
  uint32_t during = 0;
  mesh->whileDrawing = [&](TRenderContextInfo&) { during = coordinator.TextureUnitMask(); };
  Frame();
  EXPECT_EQ(during, 1u);
  EXPECT_EQ(coordinator.TextureUnitMask(), 3u);
  // The coordinator is shared, so it is put back to one unit for the tests that follow.
  coordinator.MapTexCoordToUnits(1);
}

TEST_F(MeshRender, AnExceptionWhileDrawingLeavesNoWindingMaterialOrLibraryBehind) {
  TGLMaterialLibrary library, lightmaps;
  mesh->SetMaterialLibrary(&library);
  mesh->SetLightmapLibrary(&lightmaps);
  mesh->SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
  mesh->Material().SetBlendingMode(TBlendingMode::Transparency);
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  coordinator.MapTexCoordToUnits(3);
  fake.StateCache().SetFrontFace(GL_CCW);
  // Both the list-compiling path and the direct path must undo winding, blending, material library
  // and texture mask when the draw throws. They must also balance glNewList/glEndList and the
  // matrix push and pop.
  for (bool withoutLists : {false, true}) {
    SCOPED_TRACE(withoutLists ? "drawn directly" : "compiled into the list");
    rci.DrawWithoutLists = withoutLists;
    mesh->whileDrawing = [](TRenderContextInfo&) { throw EOpenGLError("draw failed"); };
    fake.Clear();
    EXPECT_THROW(mesh->Render(rci), EOpenGLError);
    EXPECT_EQ(fake.StateCache().FrontFace(), std::optional<GLenum>(GL_CCW));
    EXPECT_EQ(fake.StateCache().CapEnabled(GL_BLEND), std::optional<bool>(false));
    EXPECT_EQ(rci.CurrentMaterialLibrary, nullptr);
    EXPECT_EQ(coordinator.TextureUnitMask(), 3u);
    EXPECT_EQ(Count("glNewList"), Count("glEndList"));
    EXPECT_EQ(Count("glPushMatrix"), Count("glPopMatrix"));
    // The next frame draws in full.
    mesh->whileDrawing = nullptr;
    const int walks = mesh->geometryWalks;
    Frame();
    // One extra walk shows that the failed compile was not kept as a valid list.
    EXPECT_EQ(mesh->geometryWalks, walks + 1);
  }
  coordinator.MapTexCoordToUnits(1);
}

TEST_F(MeshRender, WithoutRenderSelfOnlyTheChildrenAreDrawn) {
  auto* child = mesh->AddNewChild<TProbeMesh>();
  TGLMaterialLibrary lightmaps;
  mesh->SetLightmapLibrary(&lightmaps);
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  coordinator.MapTexCoordToUnits(3);
  uint32_t duringChild = 0;
  child->whileDrawing = [&](TRenderContextInfo&) { duringChild = coordinator.TextureUnitMask(); };
  // Only the child walks its geometry. Its mask stays 3, so the lightmap restriction is not
  // applied while children draw.
  mesh->RenderContent(rci, false, true);
  EXPECT_EQ(mesh->geometryWalks, 0);
  EXPECT_EQ(child->geometryWalks, 1);
  EXPECT_EQ(duringChild, 3u) << "the restriction is lifted before the children";
  EXPECT_EQ(coordinator.TextureUnitMask(), 3u);
  coordinator.MapTexCoordToUnits(1);
}

// ================================================================ pre-effects

// Empties its owner's mesh in its hook, as an exploding effect does.
class TEmptyingEffect : public TGLObjectPreEffect {
public:
  using TGLObjectPreEffect::TGLObjectPreEffect;
  int hooks = 0;
  // Clears the owner's mesh objects and raises a structure change; the guard makes later hooks do
  // nothing but still count.
  void RenderHook(TRenderContextInfo&) override {
    ++hooks;
    auto& mesh = static_cast<TGLBaseMesh&>(*OwnerSceneObject());
    if (mesh.MeshObjects().Count() == 0) return;
    mesh.MeshObjects().Clear();
    mesh.NotifyStructureChange();
  }
};

// The hook runs before the mesh draws, so the first frame already emits no glBegin but still
// compiles a list. The emptied mesh reports the -1e30 extents sentinel, and later frames still run
// the effect and replay one list each.
TEST_F(MeshRender, AnEmptiedMeshStillRunsItsPreEffectsAndDrawsNothingFromTheFirstFrame) {
  auto* effect = new TEmptyingEffect(&mesh->Effects());
  Frame();
  EXPECT_EQ(effect->hooks, 1);
  EXPECT_EQ(Count("glBegin"), 0) << "the intact mesh is not drawn in the frame that empties it";
  EXPECT_EQ(Count("glNewList"), 1);
  ASSERT_EQ(mesh->HalfExtentsUnscaled(), (TVector{-1e30f, -1e30f, -1e30f, 0}));
  Frame();
  Frame();
  EXPECT_EQ(effect->hooks, 3) << "no bounds-based culling hides the emptied mesh";
  EXPECT_EQ(Count("glCallList"), 1);
}

// ================================================================ what is drawn

class MeshPicture : public vxtest::MeshPictureTest {
protected:
  // A triangle large enough to cover the centre pixel that CentreRed samples.
  MeshPicture() { AddTriangles(*mesh, {{-3, -3, 0}, {3, -3, 0}, {0, 3, 0}}); }
};

TEST_F(MeshPicture, AChangedMeshIsDrawnOnlyAfterItsStructureChange) {
  EXPECT_GT(CentreRed(), 200);
  // The offset alone does not recompile, so the old list still covers the centre.
  mesh->MeshObjects().Get(0)->OffsetBy({100, 0, 0});
  EXPECT_GT(CentreRed(), 200) << "the old list is replayed";
  mesh->NotifyStructureChange();
  // After the structure change the triangle, now 100 units away, no longer covers the centre.
  EXPECT_EQ(CentreRed(), 0);
}

// ================================================================ extents

TEST(MeshExtents, HalfExtentsComeFromAllMeshObjectsAndAreCachedUntilAStructureChange) {
  // The invisible object counts too. x spans -3..1, giving 2; y spans 0..2, giving 1; z spans
  // 0..4, giving 2. After the offset and a structure change, y spans 0..12, giving 6.
  TGLFreeForm mesh;
  AddTriangles(mesh, {{-1, 0, 0}, {1, 2, 0}, {0, 0, 4}});
  AddTriangles(mesh, {{-3, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false);
  EXPECT_EQ(mesh.HalfExtentsUnscaled(), (TVector{2, 1, 2, 0}));
  mesh.MeshObjects().Get(0)->OffsetBy({0, 10, 0});
  EXPECT_EQ(mesh.HalfExtentsUnscaled(), (TVector{2, 1, 2, 0})) << "cached";
  mesh.NotifyStructureChange();
  EXPECT_EQ(mesh.HalfExtentsUnscaled(), (TVector{2, 6, 2, 0}));
}

TEST(MeshExtents, AMeshWithoutVerticesHasNegativeExtentsComputedAtEveryCall) {
  TGLFreeForm mesh;
  EXPECT_EQ(mesh.HalfExtentsUnscaled(), (TVector{-1e30f, -1e30f, -1e30f, 0}));
  AddTriangles(mesh, {{0, 0, 0}, {2, 2, 2}});
  EXPECT_EQ(mesh.HalfExtentsUnscaled(), (TVector{1, 1, 1, 0})) << "nothing was cached";
}

// The half extents (1,2,3) ignore the parent's position, the mesh scale and the camera. The
// reference point is the box centre (1,2,3) scaled by 2 to (2,4,6) and moved 10 in x by the
// parent, giving (12,4,6).
TEST(MeshExtents, ExtentsIgnoreTheTransformationAndTheCameraTheReferencePointFollowsThem) {
  TGLScene scene;
  auto* parent = scene.Objects().AddNewChild<TGLDummyCube>();
  auto* mesh = parent->AddNewChild<TGLFreeForm>();
  auto* camera = scene.Objects().AddNewChild<TGLCamera>();
  camera->SetTargetObject(mesh);
  EXPECT_TRUE(VectorNear(mesh->AbsoluteReferencePoint(), {0, 0, 0, 1})) << "without vertices: the origin";
  AddTriangles(*mesh, {{0, 0, 0}, {2, 4, 6}});
  const TVector extents = mesh->HalfExtentsUnscaled();
  parent->Position().SetCoordinates(10, 0, 0);
  mesh->Scale().SetCoordinates(2, 2, 2);
  camera->Position().SetCoordinates(0, 50, 50);
  mesh->NotifyStructureChange();
  EXPECT_EQ(mesh->HalfExtentsUnscaled(), extents);
  EXPECT_EQ(extents, (TVector{1, 2, 3, 0}));
  EXPECT_TRUE(VectorNear(mesh->AbsoluteReferencePoint(), {12, 4, 6, 1}));
}

// ================================================================ rays

struct TRayCase {
  const char* name;
  std::function<void(TGLFreeForm&)> build;
  TVector expectedPoint, expectedNormal;
};

// A triangle at height z facing +z (counter-clockwise seen from +z) or -z.
TMeshObject* AddUp(TGLFreeForm& mesh, float z, bool visible = true) {
  return AddTriangles(mesh, {{-1, -1, z}, {1, -1, z}, {0, 1, z}}, visible);
}
TMeshObject* AddDown(TGLFreeForm& mesh, float z) { return AddTriangles(mesh, {{-1, -1, z}, {0, 1, z}, {1, -1, z}}); }

// Lets gtest show each case by its name.
void PrintTo(const TRayCase& c, std::ostream* os) { *os << c.name; }

class MeshRay : public ::testing::TestWithParam<TRayCase> {};

TEST_P(MeshRay, ReportsTheNearestHitInWorldCoordinates) {
  TGLFreeForm mesh;
  GetParam().build(mesh);
  TVector point{}, normal{};
  // Every case casts from (0,0,20) straight down -z.
  ASSERT_TRUE(mesh.IntersectRay({0, 0, 20, 1}, {0, 0, -1, 0}, &point, &normal));
  EXPECT_TRUE(VectorNear(point, GetParam().expectedPoint));
  EXPECT_TRUE(VectorNear(normal, GetParam().expectedNormal));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshRay,
    ::testing::Values(
        TRayCase{"NearestOfTwo", [](TGLFreeForm& m) { AddUp(m, -1); AddDown(m, 1); }, {0, 0, 1, 1}, {0, 0, -1, 0}},
        TRayCase{"TieGoesToTheEarlierTriangle", [](TGLFreeForm& m) { AddUp(m, 0); AddDown(m, 0); }, {0, 0, 0, 1},
                 {0, 0, 1, 0}},
        TRayCase{"TieTheOtherWayRound", [](TGLFreeForm& m) { AddDown(m, 0); AddUp(m, 0); }, {0, 0, 0, 1},
                 {0, 0, -1, 0}},
        TRayCase{"InvisibleObjectsAreNeverHit", [](TGLFreeForm& m) { AddUp(m, 1, false); AddUp(m, -1); },
                 {0, 0, -1, 1}, {0, 0, 1, 0}},
        TRayCase{"MovedAndStretched",
                 [](TGLFreeForm& m) {
                   // The local hit at z=1 becomes 1×2+5=7. The normal is put through the same
                   // stretch and comes back as (0,0,2), not rescaled to unit length.
                   AddUp(m, 1);
                   m.Position().SetCoordinates(0, 0, 5);
                   m.Scale().SetCoordinates(1, 1, 2);
                 },
                 {0, 0, 7, 1}, {0, 0, 2, 0}},
        TRayCase{"InvertedNormalsAreNegated",
                 [](TGLFreeForm& m) {
                   AddUp(m, 1);
                   m.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
                 },
                 {0, 0, 1, 1}, {0, 0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A miss writes neither output, whether there are no triangles, the ray passes beside the triangle
// or it points away; null outputs are accepted on a hit.
TEST(MeshRayMiss, LeavesTheOutputsAlone) {
  TGLFreeForm mesh;
  const TVector sentinel{7, 7, 7, 7};
  TVector point = sentinel, normal = sentinel;
  EXPECT_FALSE(mesh.IntersectRay({0, 0, 20, 1}, {0, 0, -1, 0}, &point, &normal)) << "no triangles";
  AddUp(mesh, 0);
  EXPECT_FALSE(mesh.IntersectRay({5, 0, 20, 1}, {0, 0, -1, 0}, &point, &normal));
  EXPECT_FALSE(mesh.IntersectRay({0, 0, 20, 1}, {0, 0, 1, 0}, &point, &normal)) << "pointing away";
  EXPECT_EQ(point, sentinel);
  EXPECT_EQ(normal, sentinel);
  EXPECT_TRUE(mesh.IntersectRay({0, 0, 20, 1}, {0, 0, -1, 0}, nullptr, nullptr));
}

// ================================================================ silhouettes and sweeps

TEST(MeshSilhouette, IsBuiltFromTheVisibleTrianglesOrByTheGivenConnectivity) {
  TGLFreeForm mesh;
  // A tetrahedron, each face counter-clockwise seen from outside.
  const TAffineVector a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1};
  // Seen from (3,3,3), only face (b,c,d) faces the viewer, so the silhouette is its three edges: 6
  // indices over 4 vertices.
  AddTriangles(mesh, {a, c, b, a, b, d, a, d, c, b, c, d});
  AddTriangles(mesh, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, false);
  TGLSilhouetteParameters parameters;
  parameters.SeenFrom = {3, 3, 3};
  std::unique_ptr<TGLSilhouette> silhouette = mesh.BuildSilhouetteFor(parameters);
  ASSERT_NE(silhouette, nullptr);
  EXPECT_EQ(silhouette->Vertices.size(), 4u) << "the invisible object takes no part";
  EXPECT_EQ(silhouette->Indices.size(), 6u) << "three edges around the one facing side";
  // The connectivity built for the call is not kept on the mesh.
  EXPECT_EQ(mesh.Connectivity(), nullptr) << "a temporary";

  const std::vector<TAffineVector> single{{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
  // A connectivity set on the mesh is used instead of the mesh's own triangles, so the silhouette
  // is built from the single triangle's 3 vertices.
  mesh.SetConnectivity(std::make_unique<TGLBaseMeshConnectivity>(&mesh, single));
  silhouette = mesh.BuildSilhouetteFor(parameters);
  ASSERT_NE(silhouette, nullptr);
  EXPECT_EQ(silhouette->Vertices.size(), 3u);
}

// Answers a fixed hit in the mesh's frame and remembers what it was asked.
class TFixedOctree : public TGLOctree {
public:
  TVector start{}, vector{};
  // Records the ray it was given and answers a fixed hit in the mesh's own frame.
  bool SphereSweepIntersect(const TVector& rayStart, const TVector& rayVector, float, float, TVector* hitPoint,
                            TVector* hitNormal) override {
    start = rayStart;
    vector = rayVector;
    if (hitPoint) *hitPoint = {1, 0, 0, 1};
    if (hitNormal) *hitNormal = {0, 1, 0, 0};
    return true;
  }
};

TEST(MeshSweep, WithoutAnOctreeNothingIsHit) {
  TGLFreeForm mesh;
  AddUp(mesh, 0);
  const TVector sentinel{7, 7, 7, 7};
  TVector point = sentinel, normal = sentinel;
  // A mesh with triangles but no octree reports no hit and writes neither output.
  EXPECT_FALSE(mesh.OctreeSphereSweepIntersect({0, 0, 5, 1}, {0, 0, -1, 0}, 1, 0.5f, &point, &normal));
  EXPECT_EQ(point, sentinel);
  EXPECT_EQ(normal, sentinel);
}

TEST(MeshSweep, TheOctreeWorksInTheMeshFrameAndHitsComeBackInTheWorld) {
  TGLFreeForm mesh;
  mesh.Position().SetCoordinates(10, 0, 0);
  mesh.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
  auto octree = std::make_unique<TFixedOctree>();
  // The reference stays valid after the move because SetOctree takes the same object.
  TFixedOctree& probe = *octree;
  mesh.SetOctree(std::move(octree));
  TVector point{}, normal{};
  // The world start (10,0,5) reaches the octree as (0,0,5). The local hit (1,0,0) comes back as
  // (11,0,0), and the normal (0,1,0) is negated to (0,-1,0) by mnoInvert.
  ASSERT_TRUE(mesh.OctreeSphereSweepIntersect({10, 0, 5, 1}, {0, 0, -1, 0}, 1, 0.5f, &point, &normal));
  EXPECT_TRUE(VectorNear(probe.start, {0, 0, 5, 1}));
  EXPECT_TRUE(VectorNear(probe.vector, {0, 0, -1, 0}));
  EXPECT_TRUE(VectorNear(point, {11, 0, 0, 1}));
  EXPECT_TRUE(VectorNear(normal, {0, -1, 0, 0}));
}

}  // namespace
}  // namespace vx
