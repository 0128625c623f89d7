// What loads works all the way, what the library stores loads again, and
// what cannot be used is refused at load with a message that names the
// problem.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLMaterial.h"
#include "platform/SceneGraph.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "tests/effects/UsableMesh.h"
#include "tests/mesh/DrawFixtures.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/Bytes.h"

using namespace vx;
using namespace vxtest;

namespace {

// A list of one mesh object in face-group mode with three vertices (and a
// normal and texture coordinate each) and one vertex index group 0, 1, 2.
std::unique_ptr<TMeshObjectList> ThreeVertexMesh() {
  // Builds the smallest mesh the load tests change, so each test starts from a file that loads and
  // alters only what it checks.
  auto list = std::make_unique<TMeshObjectList>();
  // Passing the list to the constructor puts the object at index 0 of the list, where the tests
  // reach it through Get(0).
  auto* object = new TMeshObject(list.get());
  object->SetName("part");
  object->SetMode(MeshObjectMode::FaceGroups);
  // The vertices are P(0) to P(2): (0, 0, 0), (1, 10, 100) and (2, 20, 200), and each per-vertex
  // list below has exactly one item per vertex.
  FillPoints(object->Vertices(), 3);
  Fill(object->Normals(), {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  Fill(object->TexCoords(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The index group is the first face group; VertexIndexOutside casts it to TFGVertexIndexList to
  // rewrite its indices.
  AddIndexGroup(*object, {0, 1, 2});
  return list;
}

// Loads file the way a user load does, through a free-form mesh added to a fresh scene, and
// returns the message of the Exception the load raises. An empty string means the load went
// through. Exceptions of other types are not caught here and fail the calling test.
std::string LoadError(const std::string& file) {
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  try {
    TStringStream stream(file);
    mesh->LoadMeshStream("model.glsm", stream);
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// ---------------------------------------------------------------- the plain face group

TEST(LoadContract, APlainFaceGroupIsRefusedAtLoadByName) {
  auto list = ThreeVertexMesh();
  // A plain TFaceGroup appended after the index group is stored under its class name, so the
  // stored bytes carry a group no load may create; the message must name that class.
  new TFaceGroup(&list->Get(0)->FaceGroups());
  EXPECT_EQ(LoadError(list->StoreToString()),
            "Broken ObjectList archive: class TFaceGroup cannot be created from an archive; expected one of its "
            "concrete kinds");
}

TEST(LoadContract, AMeshWhoseLoadWasRefusedStillDraws) {
  auto list = ThreeVertexMesh();
  new TFaceGroup(&list->Get(0)->FaceGroups());
  // Rendering goes to a recording context, so no real OpenGL is needed; the render info takes its
  // state cache.
  TRecordingGLContext fake;
  TRenderContextInfo rci{};
  rci.StateCache = &fake.StateCache();
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  TStringStream stream(list->StoreToString());
  // The refused load must leave a mesh that still renders; the second render checks that the first
  // left nothing behind that breaks a repeat.
  EXPECT_THROW(mesh->LoadMeshStream("model.glsm", stream), Exception);
  EXPECT_NO_THROW(mesh->Render(rci));
  EXPECT_NO_THROW(mesh->Render(rci));
}

// ---------------------------------------------------------------- lists the drawing leaves out

// Per-vertex lists shorter than the vertex list are not drawn; they bound
// no index, so the library loads what it stored with them.
TEST(LoadContract, ShortPerVertexListsLoadAgainAndWorkEverywhere) {
  // Each case gives one or more per-vertex lists fewer items than the 3 vertices. None of these
  // lists bounds an index, so storing them must not make the file unloadable.
  const std::pair<const char*, std::function<void(TMeshObject&)>> cases[] = {
      {"1 colour for 3 vertices", [](TMeshObject& o) { FillColors(o.Colors(), 1); }},
      {"extra list 0 with 1 item for 3 vertices", [](TMeshObject& o) { FillExtra(o.ExtraTexCoords(0), 1); }},
      {"2 lightmap coordinates for 3 vertices",
       [](TMeshObject& o) { Fill(o.LightmapTexCoords(), {{0, 0, 0}, {1, 1, 0}}); }},
      {"1 normal and 2 texture coordinates for 3 vertices",
       [](TMeshObject& o) {
         o.Normals().SetCount(1);
         o.TexCoords().SetCount(2);
       }},
  };
  // SCOPED_TRACE puts the case's label into every failure message of this pass.
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    auto list = ThreeVertexMesh();
    change(*list->Get(0));
    const std::string stored = list->StoreToString();
    // UseLoadedFile is expected to give back exactly the stored bytes, so the short lists come
    // back at the lengths they were stored with.
    EXPECT_EQ(UseLoadedFile(stored), stored);
  }
}

// ---------------------------------------------------------------- own texture coordinates and short normals

TEST(LoadContract, OwnTexCoordGroupBeyondTheNormalsExtractsZeroNormals) {
  auto list = ThreeVertexMesh();
  TMeshObject& object = *list->Get(0);
  // One normal for three vertices: indices 1 and 2 have no normal to read, so extraction must fall
  // back rather than refuse or read past the list.
  object.Normals().SetCount(1);
  // The index group from ThreeVertexMesh is removed, so the only group is one that carries its own
  // texture coordinates.
  object.FaceGroups().Clear();
  auto* group = new TFGIndexTexCoordList(&object.FaceGroups());
  // Index i carries its own coordinate (i, 0), independent of the mesh's texture coordinate list.
  for (int i = 0; i < 3; ++i) group->AddIndexWithTexCoord(i, float(i), 0);
  const std::string stored = list->StoreToString();

  const auto read = Restored<TMeshObjectList>(stored);
  TAffineVectorList normals;
  // Only the normals output is asked for; the first output is nullptr. Each of the three indices
  // gives one corner.
  const auto corners = read->ExtractTriangles(nullptr, &normals);
  EXPECT_EQ(corners->Count(), 3);
  // Three zero vectors: even corner 0, whose index has a stored normal, gets zero, so a normal
  // list shorter than the vertices is left out as a whole.
  EXPECT_EQ(Items(normals), (std::vector<TAffineVector>(3, TAffineVector{})));
  EXPECT_EQ(UseLoadedFile(stored), stored);
}

// ---------------------------------------------------------------- split indices without normals

TEST(LoadContract, SplitIndexGroupWithoutNormalsIsDrawnAndExploded) {
  auto list = ThreeVertexMesh();
  TMeshObject& object = *list->Get(0);
  // With the normal list empty, the group's normal indices 0 to 2 point at nothing; drawing and
  // extraction must leave normals out.
  object.Normals().Clear();
  object.FaceGroups().Clear();
  auto* group = new TFGVertexNormalTexIndexList(&object.FaceGroups());
  // Vertex, normal and texture index of each corner are all i.
  for (int i = 0; i < 3; ++i) group->AddIndices(i, i, i);
  const std::string stored = list->StoreToString();

  const auto read = Restored<TMeshObjectList>(stored);
  {
    TRecordingGLContext fake;
    TRenderContextInfo rci{};
    rci.StateCache = &fake.StateCache();
    read->DrawVisible(rci);
    // The split group is drawn in immediate mode as one triangle batch: exactly one
    // glBegin(GL_TRIANGLES) and one glEnd.
    EXPECT_EQ(fake.Lines({"glBegin", "glEnd"}), (std::vector<std::string>{"glBegin(GL_TRIANGLES)", "glEnd()"}));
    EXPECT_EQ(fake.Recorder().Count("glVertex3fv"), 3);
    // No glNormal3fv at all, so no normal index is followed into the empty list.
    EXPECT_EQ(fake.Recorder().Count("glNormal3fv"), 0);
  }
  // Extraction explodes the indexed group into one corner per index: 3.
  EXPECT_EQ(read->ExtractTriangles()->Count(), 3);
  EXPECT_EQ(UseLoadedFile(stored), stored);
}

// ---------------------------------------------------------------- sorting by material

class SortThroughOwners : public ::testing::Test {
protected:
  // Material a blends and z does not, so a sort that sees the library must put a after z, while a
  // sort by name alone keeps a first.
  SortThroughOwners() {
    library.Materials().Add("a").Material().SetBlendingMode(TBlendingMode::Transparency);
    library.Materials().Add("z");
    mesh = scene.Objects().AddNewChild<TGLFreeForm>();
    // The mesh object lives in the free-form mesh's list, so a sort can reach the mesh's material
    // library through its owners.
    object = new TMeshObject(&mesh->MeshObjects());
    // Two empty index groups named a and z, in that order; only their material names matter to the
    // sort.
    for (const char* name : {"a", "z"}) AddIndexGroup(*object, {}).SetMaterialName(name);
  }
  // Material names of the groups in their current order, for comparing the result of a sort.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < object->FaceGroups().Count(); ++i)
      names.push_back(object->FaceGroups().Get(i)->MaterialName());
    return names;
  }

  TGLMaterialLibrary library;
  TGLScene scene;
  // Both point into the scene: the free-form mesh is a child of the scene's objects and the mesh
  // object sits in that mesh's list.
  TGLFreeForm* mesh;
  TMeshObject* object;
};

TEST_F(SortThroughOwners, TheMeshsLibraryPutsBlendedGroupsLast) {
  mesh->SetMaterialLibrary(&library);
  // No library is passed: the sort finds the mesh's library through the owners, sees that a blends
  // and moves it behind z.
  object->FaceGroups().SortByMaterial();
  EXPECT_EQ(Names(), (std::vector<std::string>{"z", "a"}));
  EXPECT_NE(object->FaceGroups().Get(1)->ResolvedMaterial(), nullptr) << "the materials stay resolved";
}

TEST_F(SortThroughOwners, WithoutALibraryNamesDecide) {
  object->FaceGroups().Get(0)->PrepareMaterialCache(&library);  // forgotten: the mesh has no library
  // The mesh has no library, so the sort goes by name and a stays ahead of z.
  object->FaceGroups().SortByMaterial();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "z"}));
  // The cache prepared on group 0 by hand does not survive the sort: with no library found through
  // the owners, group 0 ends with no resolved material.
  EXPECT_EQ(object->FaceGroups().Get(0)->ResolvedMaterial(), nullptr);

  TMeshObject alone;  // in no mesh at all
  for (const char* name : {"z", "a"}) AddIndexGroup(alone, {}).SetMaterialName(name);
  // A mesh object with no owner has no library to find, so names decide: z, a comes out as a, z.
  alone.FaceGroups().SortByMaterial();
  EXPECT_EQ(alone.FaceGroups().Get(0)->MaterialName(), "a");
}

// ---------------------------------------------------------------- messages

enum class Target { MeshObjects, FaceGroups, AffineVectors };

// One row of the message table: which list reads the bytes, the bytes, and the exact message the
// Exception must carry.
struct MessageCase {
  const char* name;
  Target target;
  std::string bytes;
  std::string message;
};

// Makes gtest print a failing case by its name rather than dump its bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// Encodes a class name the way the archive writes one. Names up to 255 bytes get the tag 0x06 and
// one length byte, e.g. TNoSuch as 06 07 and its 7 letters; longer names get the tag 0x0C and a
// four-byte little-endian length, e.g. 60000 (0xEA60) as 0C 60 EA 00 00.
std::string Named(const std::string& name) {
  if (name.size() <= 255) return Bytes({0x06, int(name.size())}) + name;
  const auto n = uint32_t(name.size());
  return Bytes({0x0C, int(n & 0xFF), int(n >> 8 & 0xFF), int(n >> 16 & 0xFF), int(n >> 24)}) + name;
}

// The three bytes each list row starts with; given alone, the reader runs out at offset 3, as the
// EndsBeforeTheListFinish row shows.
const std::string kListStart = Bytes({0x02, 0x00, 0x01});

// Index 3 names a fourth vertex of a three-vertex object; storing accepts it, and the load must
// refuse it by index and vertex count.
std::string VertexIndexOutside() {
  auto list = ThreeVertexMesh();
  Fill(static_cast<TFGVertexIndexList*>(list->Get(0)->FaceGroups().Get(0))->VertexIndices(), {0, 1, 3});
  return list->StoreToString();
}

// Stores one empty mesh object and changes its stored version, to reach the reader's check on
// versions.
std::string MeshObjectVersion4() {
  TMeshObjectList list;
  new TMeshObject(&list);
  std::string bytes = list.StoreToString();
  // The version follows the base section: list head, class name, base record.
  const size_t at = bytes.find(Bytes({0x02, 0x03, 0x02, 0x00}));
  // The second byte of the first match, 0x03, becomes 4, which the load must report as archive
  // version 4.
  bytes[at + 1] = 4;
  return bytes;
}

class LoadMessages : public ::testing::TestWithParam<MessageCase> {};

// Each row reads its bytes into the list its target names; a read that does not throw is a
// failure, and a thrown Exception must carry the row's message word for word.
TEST_P(LoadMessages, SayWhatIsWrong) {
  const MessageCase& c = GetParam();
  try {
    switch (c.target) {
      case Target::MeshObjects: TMeshObjectList().RestoreFromString(c.bytes); break;
      case Target::FaceGroups: {
        TMeshObject object;
        // Face groups are read into the group list of a fresh, empty mesh object.
        object.FaceGroups().RestoreFromString(c.bytes);
        break;
      }
      case Target::AffineVectors: TAffineVectorList().RestoreFromString(c.bytes); break;
    }
    ADD_FAILURE() << "read without an error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
}

// 60000 bytes is past the 255 a single length byte holds, so Named writes the four-byte form; the
// message must show only the first 64 letters and the full byte count.
const std::string kLongName(60000, 'A');

// Worked rows: CutInsideAnInteger has a tag byte then two of four bytes, so at offset 1 four are
// needed and two left; TextCutShort announces 11 name bytes at offset 5 but has only the 5 of
// TMesh; MeshObjectInsteadOfFaceGroup names tmeshobject yet the message says TMeshObject, so
// lookup ignores letter case and reports the registered name; ClassNameWithOtherBytes doubles the
// backslash and writes 0xFF and the newline as \xFF and \x0A. The last argument names each
// instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadMessages,
    ::testing::Values(
        // Data that ends early: where, and how many bytes were needed.
        MessageCase{"EmptyFile", Target::MeshObjects, "",
                    "Unexpected end of data at byte offset 0: 1 byte needed, 0 left"},
        MessageCase{"CutInsideAnInteger", Target::MeshObjects, Bytes({0x04, 0x00, 0x00}),
                    "Unexpected end of data at byte offset 1: 4 bytes needed, 2 left"},
        MessageCase{"EndsBeforeTheListFinish", Target::MeshObjects, kListStart,
                    "Unexpected end of data at byte offset 3: 1 byte needed, 0 left"},
        MessageCase{"ItemsCutShort", Target::AffineVectors,
                    Bytes({0x02, 0x00, 0x02, 0x03, 0x02, 0x0C}) + std::string(10, '\0'),
                    "Unexpected end of data at byte offset 6: 36 bytes needed, 10 left"},
        MessageCase{"TextCutShort", Target::MeshObjects, kListStart + Bytes({0x06, 0x0B}) + "TMesh",
                    "Unexpected end of data at byte offset 5: 11 bytes needed, 5 left"},
        // Refused classes: which class, and what was expected.
        MessageCase{"PlainFaceGroup", Target::FaceGroups, kListStart + Named("TFaceGroup"),
                    "Broken ObjectList archive: class TFaceGroup cannot be created from an archive; expected one of "
                    "its concrete kinds"},
        MessageCase{"ListInsteadOfMeshObject", Target::MeshObjects, kListStart + Named("TAffineVectorList"),
                    "Broken ObjectList archive: class TAffineVectorList where a kind of TMeshObject was expected"},
        MessageCase{"MeshObjectInsteadOfFaceGroup", Target::FaceGroups, kListStart + Named("tmeshobject"),
                    "Broken ObjectList archive: class TMeshObject where a kind of TFaceGroup was expected"},
        MessageCase{"NullEntry", Target::MeshObjects, kListStart + Bytes({0x08, 0x02, 0x00, 0x00}),
                    "Broken ObjectList archive: a null entry where a kind of TMeshObject was expected"},
        // Names from the file: printable and cut.
        MessageCase{"UnknownClass", Target::MeshObjects, kListStart + Named("TNoSuch"),
                    "Class \"TNoSuch\" not found"},
        MessageCase{"ClassNameWithAZeroByte", Target::MeshObjects,
                    kListStart + Named(std::string("TMesh\0Object", 12)),
                    "Class \"TMesh\\x00Object\" not found"},
        MessageCase{"ClassNameWithOtherBytes", Target::MeshObjects, kListStart + Named("a\\b\xFF\n"),
                    "Class \"a\\\\b\\xFF\\x0A\" not found"},
        MessageCase{"ClassNameOf60000Bytes", Target::MeshObjects, kListStart + Named(kLongName),
                    "Class \"" + std::string(64, 'A') + "... (60000 bytes)\" not found"},
        // The fixed texts of the archive format stay as they are.
        MessageCase{"RealEntry", Target::MeshObjects,
                    kListStart + Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), "Broken ObjectList archive"},
        MessageCase{"ClassIndexOutsideTheTable", Target::MeshObjects, kListStart + Bytes({0x02, 0x01}),
                    "List index (1) out of bounds"},
        MessageCase{"WrongValueKind", Target::MeshObjects, Bytes({0x09}), "TBinaryReader, read type error"},
        MessageCase{"UnknownMeshObjectVersion", Target::MeshObjects, MeshObjectVersion4(),
                    "TMeshObject : unknown archive version 4"},
        // The one index check: vertex indices inside the vertices.
        MessageCase{"VertexIndexOutsideTheVertices", Target::MeshObjects, VertexIndexOutside(),
                    "TFGVertexIndexList: vertex index 3 outside the 3 vertices"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

}  // namespace
