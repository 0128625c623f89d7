// The mesh scene object: construction, loading and its failures, scaling
// and centring, structure changes, copying and the material libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mesh/BaseMesh.h"
#include "rtl/Streams.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/GLRecorder.h"

namespace vx {
namespace {

using vxtest::Fill;
using vxtest::Items;

// A mesh object in triangle mode with the given vertices.
TMeshObject* AddObject(TMeshObjectList& list, std::string name, std::initializer_list<TAffineVector> vertices,
                       bool visible = true) {
  // The constructor ties the new object to the list passed in, and that list later frees it. The
  // returned pointer is only for further set-up, and the caller must not delete it.
  auto* object = new TMeshObject(&list);
  object->SetName(std::move(name));
  Fill(object->Vertices(), vertices);
  object->SetVisible(visible);
  return object;
}

// The ".glsm" bytes of two named triangles.
std::string TwoTriangleFile() {
  // The temporary list is written with StoreToString, so the result is the same bytes a ".glsm"
  // load reads. Each caller gets a fresh copy of the two objects "a" and "b".
  TMeshObjectList list;
  AddObject(list, "a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  AddObject(list, "b", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  return list.StoreToString();
}

// Collects the object names in list order, so one assertion checks both the contents and the order
// of a mesh's objects.
std::vector<std::string> Names(const TMeshObjectList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Get(i)->Name());
  return names;
}

// Loads through the stream entry point. The file name's extension picks the format, so tests can
// feed any bytes under any extension without touching the disk.
void LoadBytes(TGLBaseMesh& mesh, const std::string& fileName, const std::string& bytes) {
  TStringStream stream(bytes);
  mesh.LoadMeshStream(fileName, stream);
}

// A format for the extension "vxprobe" whose reading is set by each test.
class TProbeVectorFile : public TVectorFile {
  VX_CLASS(TProbeVectorFile)
public:
  using TVectorFile::TVectorFile;
  // The hook is static and shared by every instance. The fixture clears it in TearDown so that one
  // test's reader never runs in a later test.
  static inline std::function<void(TProbeVectorFile&, TStream&)> onLoad;
  // With no hook set, the format reads nothing and the load succeeds with no objects added.
  void LoadFromStream(TStream& stream) override {
    if (onLoad) onLoad(*this, stream);
  }
};
VX_DEFINE_CLASS(TProbeVectorFile, TVectorFile)

// Registered for the time of each test only.
class ProbeFormat : public ::testing::Test {
protected:
  // Appends the probe format to the shared registry. It keeps a pointer to the entry just added,
  // which is the last one, so TearDown removes exactly that entry.
  void SetUp() override {
    TVectorFileFormatsList& registry = MeshFormatRegistry();
    registry.Add("vxprobe", "Probe", 0, VectorFileClassOf<TProbeVectorFile>());
    entry_ = &registry.Format(registry.Count() - 1);
  }
  // Removing the entry and clearing the hook keeps later tests that use the same registry free of
  // the probe format.
  void TearDown() override {
    MeshFormatRegistry().RemoveAndFree(entry_);
    TProbeVectorFile::onLoad = nullptr;
  }

private:
  TVectorFileFormat* entry_ = nullptr;
};

// A mesh that records the calls of its load steps.
class TStepMesh : public TGLFreeForm {
public:
  // Records the order of the overridden steps. Each override records its step and then calls the
  // base, so the real load behaviour still runs.
  std::vector<std::string> steps;
  void ApplyAutoScaling() override {
    steps.push_back("scale");
    TGLFreeForm::ApplyAutoScaling();
  }
  void ApplyAutoCentering() override {
    steps.push_back("centre");
    TGLFreeForm::ApplyAutoCentering();
  }
  void MeshLoaded() override {
    steps.push_back("loaded");
    TGLFreeForm::MeshLoaded();
  }
};

// Renders the mesh once (no OpenGL behind it), which compiles its display
// list and clears its structure-changed mark.
void RenderOnce(TGLBaseMesh& mesh) {
  // The recording context and its state cache let Render run without a driver. The assertion below
  // guards every later StructureChanged check, which would show nothing if rendering had not
  // cleared the mark.
  vxtest::TRecordingGLContext gl;
  TRenderContextInfo rci{};
  rci.StateCache = &gl.StateCache();
  mesh.Render(rci);
  ASSERT_FALSE(mesh.StructureChanged());
}

// Files go into the system temp directory under a fixed prefix. Each caller removes its own file
// afterwards.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vexplo-basemesh-" + name)).string();
}

// ================================================================ construction

TEST(BaseMesh, StartsEmptyWithItsDefaults) {
  TGLFreeForm mesh;
  EXPECT_EQ(mesh.MeshObjects().Count(), 0);
  EXPECT_EQ(mesh.MeshObjects().Owner(), &mesh);
  EXPECT_EQ(mesh.Skeleton().Owner(), &mesh);
  EXPECT_EQ(mesh.NormalsOrientation(), TMeshNormalsOrientation::mnoDefault);
  EXPECT_EQ(mesh.MaterialLibrary(), nullptr);
  EXPECT_EQ(mesh.LightmapLibrary(), nullptr);
  // An x of -1 is the same mark that NotifyStructureChange leaves, as the structure tests below
  // check.
  EXPECT_EQ(mesh.HalfExtentsCache(), (TVector{-1, 0, 0, 0}));
  EXPECT_TRUE(mesh.UseMeshMaterials());
  EXPECT_FALSE(mesh.OverlaySkeleton());
  EXPECT_FALSE(mesh.IgnoreTextureErrors());
  EXPECT_TRUE(mesh.AutoCentering().Empty());
  EXPECT_EQ(mesh.AutoScaling().AsVector(), (TVector{1, 1, 1, 1}));
  EXPECT_FALSE(mesh.MaterialCachePrepared());
  EXPECT_EQ(mesh.Connectivity(), nullptr);
  EXPECT_EQ(mesh.Octree(), nullptr);
  EXPECT_EQ(mesh.LastLoadedFile(), "");
  EXPECT_FALSE(mesh.StructureChanged());
}

TEST(BaseMesh, TheFreeFormIsCreatedByItsRegisteredName) {
  // The lower-case name finds the class whose ClassName is "TGLFreeForm".
  const TClass& cls = ClassRegistryFind("tglfreeform");
  ASSERT_TRUE(cls.CanCreate());
  std::unique_ptr<TObject> object(cls.create());
  ASSERT_TRUE(object->Is<TGLBaseMesh>());
  EXPECT_EQ(object->ClassName(), "TGLFreeForm");
  // The next test relies on this flag: an archive that names this class must be refused.
  EXPECT_FALSE(cls.creatableFromArchive) << "a scene object is no item of a mesh archive";
}

TEST(BaseMesh, AMeshArchiveNamingTheFreeFormIsRefused) {
  const std::string name = "TGLFreeForm";
  // These archive bytes name the free form's class, with the name's length written just before it.
  // Loading them must throw and leave the mesh without objects.
  const std::string bytes = vxtest::Bytes({0x02, 0x00, 0x01, 0x06, int(name.size())}) + name + vxtest::Bytes({0x00});
  TGLFreeForm mesh;
  EXPECT_THROW(LoadBytes(mesh, "m.glsm", bytes), Exception);
  EXPECT_EQ(mesh.MeshObjects().Count(), 0);
}

// ================================================================ loading

TEST(BaseMeshLoad, ReadsTheFileAndRemembersItsNameAsPassed) {
  // One mesh saves the file and a second mesh loads it, so the round trip goes through the real
  // file path rather than through a stream.
  const std::string path = TempPath("two.glsm");
  {
    TGLFreeForm source;
    LoadBytes(source, "x.glsm", TwoTriangleFile());
    source.SaveMeshFile(path);
  }
  TGLFreeForm mesh;
  mesh.LoadMeshFile(path);
  EXPECT_EQ(mesh.LastLoadedFile(), path);
  EXPECT_EQ(Names(mesh.MeshObjects()), (std::vector<std::string>{"a", "b"}));
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(mesh.MeshObjects().Get(i)->Owner(), &mesh.MeshObjects());
  // A fresh load marks the structure changed, so the next render rebuilds instead of replaying the
  // old list.
  EXPECT_TRUE(mesh.StructureChanged());
  std::filesystem::remove(path);
}

TEST(BaseMeshLoad, AnEmptyNameOnlyEmptiesTheLastLoadedFile) {
  TGLFreeForm mesh;
  LoadBytes(mesh, "first.glsm", TwoTriangleFile());
  ASSERT_EQ(mesh.LastLoadedFile(), "first.glsm");
  mesh.MeshObjects().Get(0)->SetName("kept");
  RenderOnce(mesh);

  // An empty name makes each load, append and save call below do nothing, except that LoadMeshFile
  // still clears LastLoadedFile. The renamed object "kept" and the cleared mark show that nothing
  // was reloaded.
  mesh.LoadMeshFile("");
  EXPECT_EQ(mesh.LastLoadedFile(), "");
  // These bytes are not a valid file, so a read that did happen would throw.
  LoadBytes(mesh, "", "not read at all");
  mesh.AppendMeshFile("");
  TStringStream sink;
  mesh.SaveMeshStream("", sink);
  EXPECT_EQ(sink.Size(), 0);
  EXPECT_EQ(Names(mesh.MeshObjects()), (std::vector<std::string>{"kept", "b"}));
  EXPECT_FALSE(mesh.StructureChanged());
}

TEST(BaseMeshLoad, AMissingFileRaisesBeforeAnythingChanges) {
  TGLFreeForm mesh;
  LoadBytes(mesh, "teapot.glsm", TwoTriangleFile());
  RenderOnce(mesh);
  // The directory does not exist, so opening the file fails before the mesh is touched.
  const std::string missing = TempPath("no-such-dir/rb.glsm");
  try {
    mesh.LoadMeshFile(missing);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "File not found: \"" + missing + "\"");
  }
  // The remembered name is cleared even though the loaded objects stay.
  EXPECT_EQ(mesh.LastLoadedFile(), "");
  EXPECT_EQ(Names(mesh.MeshObjects()), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(mesh.StructureChanged()) << "the loaded mesh is still drawn";

  // An append fails the same way and likewise keeps both objects and the cleared mark.
  EXPECT_THROW(mesh.AppendMeshFile(missing), EFOpenError);
  EXPECT_EQ(mesh.MeshObjects().Count(), 2);
  EXPECT_FALSE(mesh.StructureChanged());
}

TEST(BaseMeshLoad, AnUnknownExtensionEmptiesTheMeshAndSignalsTheChange) {
  TGLFreeForm mesh;
  LoadBytes(mesh, "teapot.glsm", TwoTriangleFile());
  TGLScene scene;
  int notices = 0;
  scene.SetOnChange([&](TObject*) { ++notices; });
  // The handler is already attached when this child is added and loaded. The counter is reset in
  // the loop before each load, so only the load's notice is counted.
  auto* inScene = scene.Objects().AddNewChild<TGLFreeForm>();
  LoadBytes(*inScene, "teapot.glsm", TwoTriangleFile());
  // The same check runs on a free-standing mesh and on one held by the scene. Only the scene-held
  // mesh can notify, so a notice is expected for it alone.
  for (TGLBaseMesh* target : {static_cast<TGLBaseMesh*>(&mesh), static_cast<TGLBaseMesh*>(inScene)}) {
    RenderOnce(*target);
    notices = 0;
    try {
      // The extension is passed in mixed case. The message repeats it as passed and names the unit
      // in upper case.
      LoadBytes(*target, "model.Xyz", TwoTriangleFile());
      FAIL() << "no exception";
    } catch (const EInvalidVectorFile& e) {
      EXPECT_EQ(e.Message(), "Unknown file extension (Xyz), maybe you forgot to add the support unit to your uses? "
                             "(GLFileXYZ?)");
    }
    EXPECT_EQ(target->MeshObjects().Count(), 0);
    EXPECT_EQ(target->LastLoadedFile(), "");
    EXPECT_TRUE(target->StructureChanged()) << "the old display list is not replayed";
    // The scene-held mesh reports the change exactly once.
    EXPECT_EQ(notices, target == inScene ? 1 : 0);
  }
  // A count of zero after the exception shows that the update lock taken during the load is
  // released on the error path too.
  EXPECT_EQ(scene.UpdateLockCount(), 0);
}

TEST(BaseMeshLoad, SavingOrAppendingWithAnUnknownExtensionChangesNothing) {
  TGLFreeForm mesh;
  LoadBytes(mesh, "teapot.glsm", TwoTriangleFile());
  TStringStream stream;
  EXPECT_THROW(mesh.SaveMeshStream("model.xyz", stream), EInvalidVectorFile);
  EXPECT_THROW(mesh.AppendMeshStream("model.xyz", stream), EInvalidVectorFile);
  EXPECT_EQ(mesh.MeshObjects().Count(), 2);
  // Both failed calls leave the count and the remembered name as they were after the first load.
  EXPECT_EQ(mesh.LastLoadedFile(), "teapot.glsm");
}

// Cuts the file inside the record of its second mesh object.
std::string TruncatedTwoTriangleFile() {
  const std::string bytes = TwoTriangleFile();
  // Dropping the last 20 bytes leaves object "a" complete and cuts "b". The append test below
  // relies on this, since its failed read still keeps "a".
  return bytes.substr(0, bytes.size() - 20);
}

TEST(BaseMeshLoad, AFileThatFailsPartWayLeavesNoMeshObjectsAndSignalsTheChange) {
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  mesh->SetAutoCentering({TMeshAutoCentering::macUseBarycenter});
  LoadBytes(*mesh, "teapot.glsm", TwoTriangleFile());
  RenderOnce(*mesh);
  EXPECT_THROW(LoadBytes(*mesh, "rb.glsm", TruncatedTwoTriangleFile()), EReadError);
  EXPECT_EQ(mesh->MeshObjects().Count(), 0) << "the object read before the error is freed too";
  EXPECT_EQ(mesh->LastLoadedFile(), "");
  EXPECT_TRUE(mesh->StructureChanged());
  EXPECT_EQ(scene.UpdateLockCount(), 0);

  // A restore afterwards frees nothing twice (the sanitizer build checks).
  TMeshObjectList saved;
  saved.RestoreFromString(TwoTriangleFile());
  // The list is copied straight into the mesh's list, so the structure mark is set by hand
  // afterwards.
  mesh->MeshObjects().CopyFrom(&saved);
  mesh->NotifyStructureChange();
  EXPECT_EQ(Names(mesh->MeshObjects()), (std::vector<std::string>{"a", "b"}));
  // A normal load after this recovery must replace the copied objects, not add to them.
  LoadBytes(*mesh, "teapot.glsm", TwoTriangleFile());
  EXPECT_EQ(mesh->MeshObjects().Count(), 2);
}

TEST(BaseMeshLoad, AnAppendThatFailsKeepsWhatTheFormatLeftAndSignalsTheChange) {
  TGLFreeForm mesh;
  LoadBytes(mesh, "teapot.glsm", TwoTriangleFile());
  RenderOnce(mesh);
  TStringStream stream(TruncatedTwoTriangleFile());
  EXPECT_THROW(mesh.AppendMeshStream("rb.glsm", stream), EReadError);
  // Unlike a failed load, a failed append keeps what the format had already read. Here that is the
  // complete first object.
  ASSERT_EQ(Names(mesh.MeshObjects()), (std::vector<std::string>{"a"}));
  EXPECT_EQ(mesh.MeshObjects().Get(0)->Owner(), nullptr) << "the format's read did not finish";
  EXPECT_TRUE(mesh.StructureChanged());
  EXPECT_EQ(mesh.LastLoadedFile(), "teapot.glsm");
  // Clear is the one place this object is freed.
  mesh.MeshObjects().Clear();  // frees it once
}

TEST_F(ProbeFormat, ALoadEmptiesTheMeshThenReadsWithTheFormatUnderTheSceneLock) {
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TStepMesh>();
  LoadBytes(*mesh, "old.glsm", TwoTriangleFile());
  mesh->SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
  mesh->steps.clear();
  // The hook checks what the format sees during the read. The file's owner is the mesh, the name
  // is as passed, and the normals orientation is copied from the mesh. The scene lock is held
  // once, and the mesh has already been emptied and has forgotten its last file.
  TProbeVectorFile::onLoad = [&](TProbeVectorFile& file, TStream&) {
    EXPECT_EQ(file.OwnerMesh(), mesh);
    EXPECT_EQ(file.SourceName(), "dir/m.vxprobe");
    EXPECT_EQ(file.NormalsOrientation(), TMeshNormalsOrientation::mnoInvert);
    EXPECT_EQ(scene.UpdateLockCount(), 1);
    EXPECT_EQ(mesh->MeshObjects().Count(), 0) << "emptied before the format reads";
    EXPECT_EQ(mesh->LastLoadedFile(), "");
    AddObject(mesh->MeshObjects(), "new", {{1, 2, 3}});
  };
  LoadBytes(*mesh, "dir/m.vxprobe", "");
  EXPECT_EQ(scene.UpdateLockCount(), 0);
  EXPECT_EQ(mesh->LastLoadedFile(), "dir/m.vxprobe");
  // Once the read succeeds, scaling runs first, then centring, then MeshLoaded.
  EXPECT_EQ(mesh->steps, (std::vector<std::string>{"scale", "centre", "loaded"}));
  EXPECT_EQ(Names(mesh->MeshObjects()), (std::vector<std::string>{"new"}));
}

TEST_F(ProbeFormat, AFailedReadRunsNoLaterStepAndReleasesTheLock) {
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TStepMesh>();
  // The hook leaves a half-read object behind and then throws. The load must free that object and
  // skip all three later steps.
  TProbeVectorFile::onLoad = [&](TProbeVectorFile&, TStream&) {
    AddObject(mesh->MeshObjects(), "partial", {{1, 2, 3}});
    throw EReadError("broken");
  };
  EXPECT_THROW(LoadBytes(*mesh, "m.vxprobe", ""), EReadError);
  EXPECT_TRUE(mesh->steps.empty());
  EXPECT_EQ(mesh->MeshObjects().Count(), 0);
  EXPECT_EQ(mesh->LastLoadedFile(), "");
  EXPECT_EQ(scene.UpdateLockCount(), 0);

  TStringStream stream;
  // Append with the same throwing hook. Its partial object is freed in the same way, and the lock
  // is released.
  EXPECT_THROW(mesh->AppendMeshStream("m.vxprobe", stream), EReadError);
  EXPECT_TRUE(mesh->steps.empty()) << "no MeshLoaded after a failed append";
  EXPECT_EQ(scene.UpdateLockCount(), 0);
}

TEST_F(ProbeFormat, AnAppendNeitherEmptiesNorScalesNorCentres) {
  TStepMesh mesh;
  // Centring and a scale of 2 are set, so any step that did run would move the appended vertex
  // away from (5,5,5).
  mesh.SetAutoCentering({TMeshAutoCentering::macUseBarycenter});
  mesh.AutoScaling().SetCoordinates(2, 2, 2);
  AddObject(mesh.MeshObjects(), "kept", {{1, 1, 1}});
  TProbeVectorFile::onLoad = [&](TProbeVectorFile&, TStream&) {
    AddObject(mesh.MeshObjects(), "appended", {{5, 5, 5}});
  };
  TStringStream stream;
  mesh.AppendMeshStream("m.vxprobe", stream);
  EXPECT_EQ(mesh.steps, (std::vector<std::string>{"loaded"}));
  EXPECT_EQ(Names(mesh.MeshObjects()), (std::vector<std::string>{"kept", "appended"}));
  EXPECT_EQ(Items(mesh.MeshObjects().Get(1)->Vertices()), (std::vector<TAffineVector>{{5, 5, 5}}));
  // An append never sets the remembered file name.
  EXPECT_EQ(mesh.LastLoadedFile(), "");
}

TEST(BaseMeshLoad, AppendingAGlsmFileReplacesTheMeshObjectsWithoutCentring) {
  TGLFreeForm mesh;
  mesh.SetAutoCentering({TMeshAutoCentering::macCenterX, TMeshAutoCentering::macCenterY});
  LoadBytes(mesh, "first.glsm", TwoTriangleFile());
  TMeshObjectList other;
  AddObject(other, "c", {{10, 10, 10}, {11, 10, 10}, {10, 11, 10}});
  TStringStream stream(other.StoreToString());
  mesh.AppendMeshStream("second.glsm", stream);
  // For ".glsm" the append ends with only the appended file's object. Its vertices stay as
  // written, so no centring ran even though X and Y centring are set.
  EXPECT_EQ(Names(mesh.MeshObjects()), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Items(mesh.MeshObjects().Get(0)->Vertices()),
            (std::vector<TAffineVector>{{10, 10, 10}, {11, 10, 10}, {10, 11, 10}}));
  EXPECT_EQ(mesh.LastLoadedFile(), "first.glsm");
}

// ================================================================ scaling and centring

struct TCentringCase {
  // The name becomes the test's suffix, and it is also what PrintTo shows in failure messages.
  const char* name;
  TMeshAutoCenterings centering;
  TAffineVector scaling;
  // Vertices of a visible and an invisible object before and after.
  std::vector<TAffineVector> visibleBefore, hiddenBefore;
  std::vector<TAffineVector> visibleAfter, hiddenAfter;
};

void PrintTo(const TCentringCase& c, std::ostream* os) { *os << c.name; }

class Centring : public ::testing::TestWithParam<TCentringCase> {};

// The file's two objects are built by hand, the second one hidden. The visible object gets a
// normal so the test can show that scaling and centring leave normals alone.
TEST_P(Centring, MovesAndScalesEveryMeshObject) {
  const TCentringCase& c = GetParam();
  TMeshObjectList file;
  auto* visible = new TMeshObject(&file);
  for (const TAffineVector& v : c.visibleBefore) visible->Vertices().Add(v);
  visible->Normals().Add(TAffineVector{0, 0, 3});
  auto* hidden = new TMeshObject(&file);
  for (const TAffineVector& v : c.hiddenBefore) hidden->Vertices().Add(v);
  hidden->SetVisible(false);

  TGLFreeForm mesh;
  mesh.SetAutoCentering(c.centering);
  mesh.AutoScaling().SetCoordinates(c.scaling.x, c.scaling.y, c.scaling.z);
  // A load through the stream runs scaling, then centring, over every object, hidden ones
  // included.
  LoadBytes(mesh, "m.glsm", file.StoreToString());
  EXPECT_EQ(Items(mesh.MeshObjects().Get(0)->Vertices()), c.visibleAfter);
  EXPECT_EQ(Items(mesh.MeshObjects().Get(1)->Vertices()), c.hiddenAfter);
  EXPECT_EQ(Items(mesh.MeshObjects().Get(0)->Normals()), (std::vector<TAffineVector>{{0, 0, 3}}));
}

// In OneAxisByTheBounds, y spans 2 to 6 over both objects, so the centre 4 is subtracted: 2
// becomes -2, 6 becomes 2 and the hidden 4 becomes 0, while x and z stay. In
// BarycentreIgnoresTheAxisFlags, the mean of (2,2,2) and (4,4,4) is (3,3,3), giving (-1,-1,-1) and
// (1,1,1) on every axis despite only X being flagged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Centring,
    ::testing::Values(
        TCentringCase{"NothingSet", {}, {1, 1, 1}, {{2, 3, 4}}, {{5, 6, 7}}, {{2, 3, 4}}, {{5, 6, 7}}},
        TCentringCase{"OneAxisByTheBounds",
                      {TMeshAutoCentering::macCenterY},
                      {1, 1, 1},
                      {{1, 2, 1}, {3, 6, 9}},
                      {{0, 4, 0}},
                      {{1, -2, 1}, {3, 2, 9}},
                      {{0, 0, 0}}},
        // The invisible object's bounds count too: x from -8 to 2.
        TCentringCase{"AllAxesIncludingInvisibleObjects",
                      {TMeshAutoCentering::macCenterX, TMeshAutoCentering::macCenterY, TMeshAutoCentering::macCenterZ},
                      {1, 1, 1},
                      {{2, 0, 0}, {0, 2, 2}},
                      {{-8, 0, 0}},
                      {{5, -1, -1}, {3, 1, 1}},
                      {{-5, -1, -1}}},
        // Summed in 32-bit floats: 1e8 + 1 is 1e8, so the mean of x is 0
        // and x stays; in double it would be 1/3.
        TCentringCase{"BarycentreSummedInFloatOverAllObjects",
                      {TMeshAutoCentering::macUseBarycenter},
                      {1, 1, 1},
                      {{1e8f, 3, 0}, {1, 3, 0}},
                      {{-1e8f, 3, 6}},
                      {{1e8f, 0, -2}, {1, 0, -2}},
                      {{-1e8f, 0, 4}}},
        // The axis flags play no part beside the barycentre.
        TCentringCase{"BarycentreIgnoresTheAxisFlags",
                      {TMeshAutoCentering::macCenterX, TMeshAutoCentering::macUseBarycenter},
                      {1, 1, 1},
                      {{2, 2, 2}},
                      {{4, 4, 4}},
                      {{-1, -1, -1}},
                      {{1, 1, 1}}},
        TCentringCase{"ScalingTouchesVerticesOnly", {}, {2, 1, 1}, {{1, 2, 3}}, {{-1, 0, 5}}, {{2, 2, 3}}, {{-2, 0, 5}}},
        // Scaled first: x from 2 to 12, centred by 7.
        TCentringCase{"CentringWorksOnTheScaledVertices",
                      {TMeshAutoCentering::macCenterX},
                      {2, 1, 1},
                      {{1, 0, 0}, {6, 0, 0}},
                      {{2, 0, 0}},
                      {{-5, 0, 0}, {5, 0, 0}},
                      {{-3, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BaseMeshCentring, ScalingIsSkippedOnlyForExactlyOne) {
  // Every load moves every vertex list, also by zero: one revision step.
  // Scaling adds one more.
  const float almostOne = std::nextafter(1.0f, 2.0f);
  struct {
    TAffineVector scaling;
    int32_t steps;
  } cases[] = {{{1, 1, 1}, 1}, {{1, 1, almostOne}, 2}, {{almostOne, 1, 1}, 2}, {{-1, 1, 1}, 2}};
  for (const auto& c : cases) {
    TMeshObjectList file;
    AddObject(file, "a", {{1, 2, 3}});
    TGLFreeForm mesh;
    mesh.AutoScaling().SetCoordinates(c.scaling.x, c.scaling.y, c.scaling.z);
    TStringStream stream(file.StoreToString());
    // The list is restored directly instead of loaded, so the two steps below run only when this
    // test calls them.
    mesh.MeshObjects().RestoreFromStream(stream);
    // Revision counts each change to the vertex list. The difference after the two calls is the
    // number of passes that touched it.
    const int32_t before = mesh.MeshObjects().Get(0)->Vertices().Revision();
    mesh.ApplyAutoScaling();
    mesh.ApplyAutoCentering();
    EXPECT_EQ(mesh.MeshObjects().Get(0)->Vertices().Revision() - before, c.steps)
        << c.scaling.x << " " << c.scaling.y << " " << c.scaling.z;
  }
}

TEST(BaseMeshCentring, AnEmptyMeshHasInfiniteBoundsAZeroBarycentreAndMovesNothing) {
  TGLFreeForm mesh;
  TAffineVector min, max;
  // With no vertices the bounds keep their start values, +infinity for min and -infinity for max,
  // so the first vertex seen replaces both.
  mesh.GetBounds(min, max);
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(min, (TAffineVector{inf, inf, inf}));
  EXPECT_EQ(max, (TAffineVector{-inf, -inf, -inf}));
  EXPECT_EQ(mesh.Barycenter(), (TAffineVector{0, 0, 0}));
  mesh.SetAutoCentering({TMeshAutoCentering::macCenterX});
  // A load that yields no objects, with centring on, must not fail and must move nothing.
  LoadBytes(mesh, "empty.glsm", vxtest::Bytes({0x02, 0x00, 0x01, 0x00}));
  EXPECT_EQ(mesh.MeshObjects().Count(), 0);

  // A mesh object without vertices changes no bound.
  new TMeshObject(&mesh.MeshObjects());
  AddObject(mesh.MeshObjects(), "a", {{1, -2, 3}, {-1, 5, 0}});
  mesh.GetBounds(min, max);
  // The bounds come from the second object alone: x from -1 to 1, y from -2 to 5 and z from 0 to
  // 3.
  EXPECT_EQ(min, (TAffineVector{-1, -2, 0}));
  EXPECT_EQ(max, (TAffineVector{1, 5, 3}));
}

// ================================================================ structure changes

TEST(BaseMeshStructure, AChangeEmptiesOnlyTheXOfTheHalfExtentsCacheAndDropsTheMaterialCache) {
  TGLFreeForm mesh;
  AddObject(mesh.MeshObjects(), "a", {{-1, -2, -3}, {1, 2, 3}});
  // HalfExtentsUnscaled computes half the box and caches it. The box from (-1,-2,-3) to (1,2,3)
  // gives (1,2,3).
  EXPECT_EQ(mesh.HalfExtentsUnscaled(), (TVector{1, 2, 3, 0}));
  mesh.PrepareMaterialCache();
  ASSERT_TRUE(mesh.MaterialCachePrepared());
  mesh.NotifyStructureChange();
  // A second notice is harmless: x stays -1, and the y and z from before are kept.
  mesh.NotifyStructureChange();
  EXPECT_EQ(mesh.HalfExtentsCache(), (TVector{-1, 2, 3, 0}));
  EXPECT_FALSE(mesh.MaterialCachePrepared());
  EXPECT_TRUE(mesh.StructureChanged());
}

TEST(BaseMeshStructure, SettersChangeTheStructureOnlyWhenTheValueChanges) {
  TGLMaterialLibrary library;
  // Each case first sets the value the new mesh already has and then a different one.
  struct {
    const char* name;
    std::function<void(TGLFreeForm&)> same, changed;
  } cases[] = {
      {"MaterialLibrary", [](TGLFreeForm& m) { m.SetMaterialLibrary(nullptr); },
       [&](TGLFreeForm& m) { m.SetMaterialLibrary(&library); }},
      {"LightmapLibrary", [](TGLFreeForm& m) { m.SetLightmapLibrary(nullptr); },
       [&](TGLFreeForm& m) { m.SetLightmapLibrary(&library); }},
      {"NormalsOrientation", [](TGLFreeForm& m) { m.SetNormalsOrientation(TMeshNormalsOrientation::mnoDefault); },
       [](TGLFreeForm& m) { m.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert); }},
      {"UseMeshMaterials", [](TGLFreeForm& m) { m.SetUseMeshMaterials(true); },
       [](TGLFreeForm& m) { m.SetUseMeshMaterials(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGLFreeForm mesh;
    // Setting the current value again must leave the structure unmarked.
    c.same(mesh);
    EXPECT_FALSE(mesh.StructureChanged());
    c.changed(mesh);
    EXPECT_TRUE(mesh.StructureChanged());
  }
}

TEST(BaseMeshStructure, OverlaySkeletonTellsTheSceneWithoutAStructureChange) {
  TGLScene scene;
  int notices = 0;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  // The handler is attached after the child is added, so only the setter's notices are counted.
  scene.SetOnChange([&](TObject*) { ++notices; });
  mesh->SetOverlaySkeleton(true);
  // This call repeats the value already set, so only the first call sends a notice. Neither call
  // marks the structure.
  mesh->SetOverlaySkeleton(true);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(mesh->StructureChanged());
}

TEST(BaseMeshStructure, TurningMeshMaterialsOffDropsThePreparedCache) {
  TGLMaterialLibrary library;
  TGLFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  mesh.PrepareMaterialCache();
  // Turning mesh materials off drops a prepared cache. The second preparation shows that clearing
  // the library drops it too.
  mesh.SetUseMeshMaterials(false);
  EXPECT_FALSE(mesh.MaterialCachePrepared());
  mesh.PrepareMaterialCache();
  mesh.SetMaterialLibrary(nullptr);
  EXPECT_FALSE(mesh.MaterialCachePrepared());
}

// ================================================================ libraries

TEST(BaseMeshLibraries, DestroyingALibraryLetsGoOfItInEveryRole) {
  TGLFreeForm mesh;
  auto library = std::make_unique<TGLMaterialLibrary>();
  auto lightmaps = std::make_unique<TGLMaterialLibrary>();
  mesh.SetMaterialLibrary(library.get());
  mesh.SetLightmapLibrary(lightmaps.get());
  mesh.NotifyStructureChange();
  // Freeing the library clears the mesh's pointer to it in the material role only. The lightmap
  // role holds the other library.
  library.reset();
  EXPECT_EQ(mesh.MaterialLibrary(), nullptr);
  EXPECT_EQ(mesh.LightmapLibrary(), lightmaps.get());
  EXPECT_TRUE(mesh.StructureChanged());
  mesh.SetMaterialLibrary(lightmaps.get());  // one library in both roles
  // A single destruction clears both roles that held this library.
  lightmaps.reset();
  EXPECT_EQ(mesh.MaterialLibrary(), nullptr);
  EXPECT_EQ(mesh.LightmapLibrary(), nullptr);
}

TEST(BaseMeshLibraries, ALibraryOutlivingItsMeshCallsNoFreedMesh) {
  TGLMaterialLibrary library;
  {
    // Both the mesh and its copy hold the library and are destroyed before it. The library must
    // not call either of them afterwards.
    TGLFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    TGLFreeForm copy;
    copy.CopyFrom(&mesh);
    EXPECT_EQ(copy.MaterialLibrary(), &library);
  }
  // A library replaced in one role but kept in the other keeps its notice.
  auto shared = std::make_unique<TGLMaterialLibrary>();
  TGLFreeForm mesh;
  mesh.SetMaterialLibrary(shared.get());
  mesh.SetLightmapLibrary(shared.get());
  mesh.SetMaterialLibrary(&library);
  shared.reset();
  // Replacing the material role did not stop the lightmap role from hearing of the shared
  // library's destruction.
  EXPECT_EQ(mesh.LightmapLibrary(), nullptr);
  EXPECT_EQ(mesh.MaterialLibrary(), &library);
}

// ================================================================ copying

TEST(BaseMeshCopy, CopiesSettingsAndADeepCopyOfTheMeshWithoutCentringOrAStructureChange) {
  TGLMaterialLibrary library;
  TGLFreeForm source;
  AddObject(source.MeshObjects(), "a", {{1, 2, 3}, {3, 2, 1}});
  AddObject(source.MeshObjects(), "hidden", {{5, 5, 5}}, false);
  source.SetMaterialLibrary(&library);
  source.SetLightmapLibrary(&library);
  source.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
  source.SetUseMeshMaterials(false);
  source.SetOverlaySkeleton(true);
  source.SetIgnoreTextureErrors(true);
  source.SetAutoCentering({TMeshAutoCentering::macUseBarycenter});
  source.AutoScaling().SetCoordinates(2, 3, 4);
  source.AutoScaling().SetW(5);
  // Fills the half-extents cache, so the copy can be checked to take the same cache.
  source.HalfExtentsUnscaled();
  source.Position().SetCoordinates(7, 8, 9);
  source.Material().FrontProperties().Diffuse = {0.5f, 0.25f, 1, 1};
  source.SetName("source");

  TGLFreeForm copy;
  // The copy gets every setting below, plus its own copies of the mesh objects.
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.MaterialLibrary(), &library);
  EXPECT_EQ(copy.LightmapLibrary(), &library);
  EXPECT_EQ(copy.NormalsOrientation(), TMeshNormalsOrientation::mnoInvert);
  EXPECT_FALSE(copy.UseMeshMaterials());
  EXPECT_TRUE(copy.OverlaySkeleton());
  EXPECT_TRUE(copy.IgnoreTextureErrors());
  EXPECT_EQ(copy.AutoCentering(), source.AutoCentering());
  EXPECT_EQ(copy.AutoScaling().AsVector(), (TVector{2, 3, 4, 5}));
  EXPECT_EQ(copy.HalfExtentsCache(), source.HalfExtentsCache());
  EXPECT_EQ(copy.Position().AsVector(), (TVector{7, 8, 9, 1}));
  EXPECT_EQ(copy.Material().FrontProperties().Diffuse, (TVector{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(copy.Name(), "") << "a scene object's name is not copied";
  EXPECT_FALSE(copy.StructureChanged());

  ASSERT_EQ(Names(copy.MeshObjects()), (std::vector<std::string>{"a", "hidden"}));
  // Different object pointers, each owned by the copy's own list, show a deep copy rather than
  // shared objects.
  EXPECT_NE(copy.MeshObjects().Get(0), source.MeshObjects().Get(0));
  EXPECT_EQ(copy.MeshObjects().Get(0)->Owner(), &copy.MeshObjects());
  EXPECT_FALSE(copy.MeshObjects().Get(1)->Visible());
  EXPECT_EQ(Items(copy.MeshObjects().Get(0)->Vertices()), (std::vector<TAffineVector>{{1, 2, 3}, {3, 2, 1}}))
      << "not centred";
}

TEST(BaseMeshCopy, FromAnotherSceneObjectOnlyTheSceneObjectPartIsCopied) {
  TGLFreeForm mesh;
  AddObject(mesh.MeshObjects(), "a", {{1, 2, 3}});
  TGLSceneObject plain;
  plain.Position().SetCoordinates(1, 1, 1);
  // The mesh keeps its objects. Only scene-object settings such as the position are taken from the
  // plain object.
  mesh.CopyFrom(&plain);
  EXPECT_EQ(mesh.MeshObjects().Count(), 1);
  EXPECT_EQ(mesh.Position().AsVector(), (TVector{1, 1, 1, 1}));
  TGLCoordinates3 notASceneObject(nullptr, {}, TGLCoordinatesStyle::Point);
  // A source that is not a scene object raises EConvertError.
  EXPECT_THROW(mesh.CopyFrom(&notASceneObject), EConvertError);
}

}  // namespace
}  // namespace vx
