/*
 * Checks the registry that maps mesh file extensions to vector-file classes, and the GLSM mesh
 * format reached through it. Lookups by file name and by extension, duplicate registrations,
 * shutdown and re-initialisation of the process-wide registry, and the open and save dialog filter
 * strings are tested on both the start-up registry and fresh local lists. The GLSM tests create a
 * file object from the registry for a mesh, round-trip a small mesh list through a string stream,
 * and feed truncated or wrongly typed archives to the loader. Tests that alter the shared registry
 * put it back before returning, because later tests expect it to hold exactly the GLSM entry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mesh/BaseMesh.h"
#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "mesh/VectorFileFormats.h"
#include "rtl/ResourceStrings.h"
#include "tests/support/Bytes.h"

using namespace vx;
using namespace vxtest;

namespace {

// Format classes for the registry tests.
class TWriteOnlyVectorFile : public TVectorFile {
  VX_CLASS(TWriteOnlyVectorFile)
public:
  using TVectorFile::TVectorFile;
  // Reporting only dfcWrite makes this class appear when saving and be skipped when opening, as
  // the dialog-filter cases check.
  static TDataFileCapabilities Capabilities() noexcept { return dfcWrite; }
};
VX_DEFINE_CLASS(TWriteOnlyVectorFile, TVectorFile)

class TOtherVectorFile : public TVectorFile {
  VX_CLASS(TOtherVectorFile)
public:
  using TVectorFile::TVectorFile;
};
VX_DEFINE_CLASS(TOtherVectorFile, TVectorFile)

// A data file that is no mesh file, for the format-class filter.
class TForeignDataFile : public TDataFile {
  VX_CLASS(TForeignDataFile)
public:
  explicit TForeignDataFile(TGLBaseMesh*) : TDataFile(nullptr) {}
};
VX_DEFINE_CLASS(TForeignDataFile, TDataFile)

const TVectorFileClass* Glsm() { return VectorFileClassOf<TGLGLSMVectorFile>(); }
const TVectorFileClass* Other() { return VectorFileClassOf<TOtherVectorFile>(); }

// Builds the exact text FindByFileName raises for an unknown extension; the tests compare messages
// literally, so every character of this template matters.
std::string UnknownMessage(const std::string& extension, const std::string& unit) {
  return "Unknown file extension (" + extension + "), maybe you forgot to add the support unit to your uses? (" + unit +
         "?)";
}

// ---------------------------------------------------------------- finding a format

struct FileNameCase {
  const char* fileName;
  const char* message;  // null: the ".glsm" class is found
};

// Prints only the file name, so a failing parameter is named readably in gtest output.
void PrintTo(const FileNameCase& c, std::ostream* os) { *os << '"' << c.fileName << '"'; }

class FindByFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FindByFileName, FindsTheFormatOrRaisesTheExactMessage) {
  const FileNameCase& c = GetParam();
  const TVectorFileFormatsList& registry = MeshFormatRegistry();
  if (!c.message) {
    // The registry returns a reference to the class object itself, so identity is checked by
    // comparing addresses.
    EXPECT_EQ(&registry.FindByFileName(c.fileName), Glsm());
    return;
  }
  try {
    registry.FindByFileName(c.fileName);
    // Reached only when nothing was thrown, so a silent success on an unknown extension fails the
    // test.
    FAIL() << "no exception for " << c.fileName;
  } catch (const EInvalidVectorFile& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
}

// The extension is the text after the last dot of the last path component, so a name with no dot
// there, a trailing dot or an empty name all report an empty extension.
const std::string kNoExtension = UnknownMessage("", "GLFile");
// The message keeps the extension's original case while the suggested unit upper-cases it: "Xyz"
// becomes "GLFileXYZ".
const std::string kXyz = UnknownMessage("Xyz", "GLFileXYZ");
// Only the last extension counts: "teapot.glsm.tar.gz" is looked up as "gz", not as "glsm".
const std::string kTarGz = UnknownMessage("gz", "GLFileGZ");
// Only the ASCII letters are upper-cased in the unit name; the bytes after them pass through
// unchanged.
const std::string kUtf8 = UnknownMessage("gl\xC3\xA4", "GLFileGL\xC3\xA4");

// Matching ignores case in both the base name and the extension, and dots inside directory names
// or earlier extensions do not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindByFileName,
    ::testing::Values(FileNameCase{"teapot.glsm", nullptr}, FileNameCase{"teapot.GLSM", nullptr},
                      FileNameCase{"TEAPOT.glsm", nullptr}, FileNameCase{"archive.tar.glsm", nullptr},
                      FileNameCase{"models/v1.2/rb.Glsm", nullptr}, FileNameCase{".glsm", nullptr},
                      FileNameCase{"teapot", kNoExtension.c_str()},
                      FileNameCase{"my.models/teapot", kNoExtension.c_str()},
                      FileNameCase{"teapot.", kNoExtension.c_str()}, FileNameCase{"", kNoExtension.c_str()},
                      FileNameCase{"model.Xyz", kXyz.c_str()}, FileNameCase{"teapot.glsm.tar.gz", kTarGz.c_str()},
                      FileNameCase{"x.gl\xC3\xA4", kUtf8.c_str()}));

TEST(MeshFormatRegistry, HoldsTheGlsmFormatAfterStartUp) {
  const TVectorFileFormatsList& registry = MeshFormatRegistry();
  // Start-up registers GLSM as the first entry.
  ASSERT_GE(registry.Count(), 1);
  const TVectorFileFormat& glsm = registry.Format(0);
  EXPECT_EQ(glsm.Extension(), "glsm");
  EXPECT_EQ(glsm.Description(), "Scene Mesh");
  EXPECT_EQ(glsm.DescriptionResourceId(), 0);
  EXPECT_EQ(glsm.FileClass(), Glsm());
  // GLSM reads and writes while the base class only reads; TOtherVectorFile declares no
  // capabilities and is left out when saving in the dialog-filter cases.
  EXPECT_EQ(Glsm()->capabilities(), dfcRead | dfcWrite);
  EXPECT_EQ(VectorFileClassOf<TVectorFile>()->capabilities(), dfcRead);
}

TEST(VectorFileFormatsList, StoresExtensionsInLowerCaseAndTheLaterRegistrationWins) {
  TVectorFileFormatsList list;
  list.Add("glsm", "Scene Mesh", 0, Glsm());
  list.Add("GLSM", "Other", 0, Other());
  ASSERT_EQ(list.Count(), 2);
  // Add lower-cases the stored extension, so the second entry reads "glsm" although it was given
  // as "GLSM".
  EXPECT_EQ(list.Format(1).Extension(), "glsm");
  EXPECT_EQ(list.Format(0).FileClass(), Glsm());  // the first entry stays
  // Both lookups return the later entry while the earlier one stays in the list.
  EXPECT_EQ(&list.FindByFileName("teapot.glsm"), Other());
  EXPECT_EQ(list.FindByExtension("GlSm"), Other());
  // FindByExtension matches the whole extension only and returns null instead of throwing; a
  // prefix such as "gls" or an empty extension finds nothing.
  EXPECT_EQ(list.FindByExtension("gls"), nullptr);
  EXPECT_EQ(list.FindByExtension(""), nullptr);
}

TEST(MeshFormatRegistry, ASecondRegistrationOfAnExtensionTakesOver) {
  TVectorFileFormatsList& registry = MeshFormatRegistry();
  // The count is recorded so the test can check that registration appended exactly one entry,
  // which it then removes.
  const int32_t before = registry.Count();
  RegisterMeshFormat("GLSM", "Other mesh", Other());
  EXPECT_EQ(&registry.FindByFileName("rb.glsm"), Other());
  // RegisterMeshFormat also records the class in the by-name class registry.
  EXPECT_NE(ClassRegistryLookup("TOtherVectorFile"), nullptr);  // registered by name too
  // Put the registry back as start-up left it.
  ASSERT_EQ(registry.Count(), before + 1);
  // PopLast hands the removed entry to the caller, which must delete it; afterwards the GLSM class
  // is found again.
  delete registry.PopLast();
  EXPECT_EQ(&registry.FindByFileName("rb.glsm"), Glsm());
}

TEST(MeshFormatRegistry, ShutdownFreesItAndTheNextCallStartsAnEmptyOne) {
  // Finalising frees the registry; the next MeshFormatRegistry call builds a new, empty one.
  FinalizeVectorFileObjects();
  EXPECT_EQ(MeshFormatRegistry().Count(), 0);
  // A second finalise in a row must be harmless.
  FinalizeVectorFileObjects();
  // Re-initialising restores the single GLSM entry that later tests rely on.
  InitializeVectorFileObjects();  // back to what start-up left
  EXPECT_EQ(MeshFormatRegistry().Count(), 1);
}

// ---------------------------------------------------------------- dialog filters

struct FilterCase {
  const char* name;
  // Extension and class of each format; each is described as "<extension> files".
  std::vector<std::pair<const char*, const TVectorFileClass*>> formats;
  // Which dialog the filter is for; each case sets exactly one of the two.
  bool canOpen, canSave;
  // Expected entries of the form "description (*.ext)|*.ext", joined with '|'.
  const char* descriptions;
  // Expected patterns alone, joined with ';'.
  const char* filters;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class BuildDialogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BuildDialogFilter, ListsTheMatchingFormats) {
  const FilterCase& c = GetParam();
  TVectorFileFormatsList list;
  // Descriptions are built from the extension as given, before Add lower-cases it, so "GLSM files"
  // keeps its case while its pattern reads "*.glsm".
  for (const auto& [extension, cls] : c.formats) list.Add(extension, std::string(extension) + " files", 0, cls);
  // Non-empty starting text shows that BuildDialogFilter overwrites both outputs rather than
  // appending to them.
  std::string descriptions = "left over", filters = "left over";
  // Passing the base class accepts formats of every class in the list.
  list.BuildDialogFilter(*VectorFileClassOf<TVectorFile>(), descriptions, filters, c.canOpen, c.canSave);
  EXPECT_EQ(descriptions, c.descriptions);
  EXPECT_EQ(filters, c.filters);
}

const TVectorFileClass* WriteOnly() { return VectorFileClassOf<TWriteOnlyVectorFile>(); }

// An "All" entry appears only when opening with more than one matching format; saving lists
// writable formats only; entries with an empty extension are skipped; an empty list yields two
// empty strings.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildDialogFilter,
    ::testing::Values(
        FilterCase{"OneReadable", {{"glsm", Glsm()}}, true, false, "glsm files (*.glsm)|*.glsm", "*.glsm"},
        FilterCase{"TwoReadableGetAnAllEntry",
                   {{"glsm", Glsm()}, {"abc", Other()}},
                   true,
                   false,
                   "All (*.glsm;*.abc)|*.glsm;*.abc|glsm files (*.glsm)|*.glsm|abc files (*.abc)|*.abc",
                   "*.glsm;*.abc"},
        FilterCase{"SavingListsWritableFormatsWithoutAll",
                   {{"glsm", Glsm()}, {"abc", Other()}, {"wo", WriteOnly()}},
                   false,
                   true,
                   "glsm files (*.glsm)|*.glsm|wo files (*.wo)|*.wo",
                   "*.glsm;*.wo"},
        FilterCase{"OpeningSkipsWriteOnlyAndEmptyExtensions",
                   {{"wo", WriteOnly()}, {"", Glsm()}, {"GLSM", Glsm()}},
                   true,
                   false,
                   "GLSM files (*.glsm)|*.glsm",
                   "*.glsm"},
        FilterCase{"Nothing", {}, true, false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildDialogFilterOf, TheGlsmFormatAlone) {
  std::string descriptions, filters;
  MeshFormatRegistry().BuildDialogFilter(*VectorFileClassOf<TVectorFile>(), descriptions, filters, true, false);
  EXPECT_EQ(descriptions, "Scene Mesh (*.glsm)|*.glsm");
  EXPECT_EQ(filters, "*.glsm");
}

TEST(BuildDialogFilterOf, OnlyKindsOfTheFormatClass) {
  TVectorFileFormatsList list;
  list.Add("glsm", "Scene Mesh", 0, Glsm());
  list.Add("abc", "Other", 0, Other());
  std::string descriptions, filters;
  // With the GLSM class as the filter class, the sibling TOtherVectorFile entry is dropped.
  list.BuildDialogFilter(*Glsm(), descriptions, filters, true, false);
  EXPECT_EQ(descriptions, "Scene Mesh (*.glsm)|*.glsm");
  EXPECT_EQ(filters, "*.glsm");
}

TEST(BuildDialogFilterOf, AnEmptyDescriptionComesFromItsStringResource) {
  RegisterResString(4711, "Resourced Mesh");
  TVectorFileFormatsList list;
  // An empty description with a non-zero resource id makes BuildDialogFilter take the text
  // registered under that id.
  list.Add("res", "", 4711, Other());
  std::string descriptions, filters;
  list.BuildDialogFilter(*VectorFileClassOf<TVectorFile>(), descriptions, filters, true, false);
  EXPECT_EQ(descriptions, "Resourced Mesh (*.res)|*.res");
  // The looked-up text is written back into the entry, so later reads need no lookup.
  EXPECT_EQ(list.Format(0).Description(), "Resourced Mesh");  // kept in the entry
}

// ---------------------------------------------------------------- the ".glsm" format

std::string SaveThroughRegistry(TGLBaseMesh& mesh) {
  // Finds the class through the registry by file name, as a caller would, and the unique_ptr frees
  // the file object on return.
  TStringStream stream;
  const std::unique_ptr<TVectorFile> file = MeshFormatRegistry().FindByFileName("m.glsm").create(&mesh);
  file->SaveToStream(stream);
  return stream.TakeDataString();
}

void LoadThroughRegistry(TGLBaseMesh& mesh, const std::string& bytes) {
  TStringStream stream(bytes);
  const std::unique_ptr<TVectorFile> file = MeshFormatRegistry().FindByFileName("m.glsm").create(&mesh);
  // LoadThroughRegistry sets the same invert orientation on every load, so any effect it had on
  // the bytes would break the round trip.
  file->SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);  // plays no part in the format
  file->LoadFromStream(stream);
  // A successful load must consume every byte; leftover data would mean reader and writer disagree
  // on the layout.
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST(GlsmFormat, FileObjectsBelongToTheirMesh) {
  TGLBaseMesh mesh;
  const std::unique_ptr<TVectorFile> file = Glsm()->create(&mesh);
  EXPECT_EQ(file->OwnerMesh(), &mesh);
  EXPECT_EQ(file->ClassName(), "TGLGLSMVectorFile");
  EXPECT_EQ(file->NormalsOrientation(), TMeshNormalsOrientation::mnoDefault);
  file->SetSourceName("dir/m.glsm");
  EXPECT_EQ(file->SourceName(), "dir/m.glsm");
}

TEST(GlsmFormat, AnEmptyListIsFourBytes) {
  TGLBaseMesh mesh;
  EXPECT_EQ(Hex(SaveThroughRegistry(mesh)), "02 00 01 00");
  // The list already holds one object before loading, so the count of 0 below shows that loading
  // replaces the list's contents.
  new TMeshObject(&mesh.MeshObjects());
  LoadThroughRegistry(mesh, Bytes({0x02, 0x00, 0x01, 0x00}));
  EXPECT_EQ(mesh.MeshObjects().Count(), 0);
}

// A small mesh with two mesh objects (the second one named by index) and
// two face groups of one kind (the second one named by index).
void FillSmallMesh(TMeshObjectList& list) {
  // Each object gets three vertices and two face groups that each index vertices 0 to 2 with
  // material "m"; objects and groups are handed to their owner list as they are constructed.
  for (const char* name : {"a", "b"}) {
    auto* object = new TMeshObject(&list);
    object->SetName(name);
    object->SetMode(MeshObjectMode::FaceGroups);
    for (int i = 0; i < 3; ++i) object->Vertices().Add(TAffineVector{float(i), float(i * i), 0});
    for (int g = 0; g < 2; ++g) {
      auto* group = new TFGVertexIndexList(&object->FaceGroups());
      group->SetMaterialName("m");
      for (int i = 0; i < 3; ++i) group->AddIndex(i);
    }
  }
}

TEST(GlsmFormat, SavingAndLoadingGivesTheSameList) {
  TGLBaseMesh mesh;
  FillSmallMesh(mesh.MeshObjects());
  const std::string bytes = SaveThroughRegistry(mesh);
  // The saved data begins with a fixed prefix and then the first object's class name.
  EXPECT_EQ(bytes.substr(0, 16), Bytes({0x02, 0x00, 0x01, 0x06, 0x0B}) + "TMeshObject");
  TGLBaseMesh loaded;
  LoadThroughRegistry(loaded, bytes);
  ASSERT_EQ(loaded.MeshObjects().Count(), 2);
  EXPECT_EQ(loaded.MeshObjects().Get(1)->Name(), "b");
  // Loaded objects must point back to the list that now holds them.
  EXPECT_EQ(loaded.MeshObjects().Get(1)->Owner(), &loaded.MeshObjects());
  EXPECT_EQ(loaded.MeshObjects().Get(1)->FaceGroups().Count(), 2);
  // Saving the loaded mesh reproduces the exact bytes, so nothing is lost or reordered in the
  // round trip.
  EXPECT_EQ(SaveThroughRegistry(loaded), bytes);
}

// ---------------------------------------------------------------- hostile files

TEST(GlsmFormat, EveryTruncationEndsInAnException) {
  TGLBaseMesh mesh;
  FillSmallMesh(mesh.MeshObjects());
  const std::string bytes = SaveThroughRegistry(mesh);
  // Every proper prefix, from the empty one up to one byte short, must raise.
  for (size_t length = 0; length < bytes.size(); ++length) {
    TGLBaseMesh target;
    // A pre-existing object keeps the target list non-empty when the load fails.
    new TMeshObject(&target.MeshObjects());
    EXPECT_THROW(LoadThroughRegistry(target, bytes.substr(0, length)), Exception) << "cut at " << length;
    target.MeshObjects().Clear();  // what a failed read left is freed exactly once
    EXPECT_EQ(target.MeshObjects().Count(), 0);
  }
}

TEST(GlsmFormat, TopLevelItemsMustBeMeshObjects) {
  // A face group where a mesh object belongs.
  TFaceGroups groups(nullptr);
  new TFGVertexIndexList(&groups);
  TStringStream stream;
  // Storing a face-group list writes a well-formed archive whose top-level items are face groups.
  groups.StoreToStream(stream);
  TGLBaseMesh mesh;
  EXPECT_THROW(LoadThroughRegistry(mesh, stream.DataString()), Exception);
  // The refused load leaves the mesh list empty.
  EXPECT_EQ(mesh.MeshObjects().Count(), 0);
}

// The actor classes are known by name only; a skeleton or a frame is no
// mesh object. Either way the file is refused, whatever follows the name.
TEST(GlsmFormat, ClassesThatAreNoMeshObjectsAreRefused) {
  for (const char* name : {"TGLActor", "TGLAnimationControler", "TSkeleton", "TSkeletonFrame", "TMeshMorphTarget"}) {
    // The name's length is written just before the name, so each pass builds an archive naming
    // that class.
    std::string bytes = Bytes({0x02, 0x00, 0x01, 0x06, int(std::string(name).size())}) + name + Bytes({0x00});
    TGLBaseMesh mesh;
    EXPECT_THROW(LoadThroughRegistry(mesh, bytes), Exception) << name;
  }
}

// ---------------------------------------------------------------- start-up

TEST(VectorFileObjectsStartUp, RegistersTheClassesAMeshArchiveMayName) {
  // Each name must be found in the by-name class registry after start-up.
  for (const char* name :
       {"TGLFreeForm", "TGLActor", "TSkeleton", "TSkeletonFrame", "TSkeletonBone", "TSkeletonMeshObject", "TMeshObject",
        "TSkeletonFrameList", "TMeshMorphTarget", "TMorphableMeshObject", "TFaceGroup", "TFGVertexIndexList",
        "TFGVertexNormalTexIndexList", "TGLAnimationControler", "TFGIndexTexCoordList", "TSkeletonCollider",
        "TSkeletonColliderList",
        // ancestors recorded with them
        "TBaseMeshObject", "TSkeletonBoneList", "TVectorFile", "TGLGLSMVectorFile"})
    EXPECT_NE(ClassRegistryLookup(name), nullptr) << name;
  // These list classes are not registered by name.
  for (const char* name : {"TMeshObjectList", "TFaceGroups", "TMeshMorphTargetList", "TSkeletonRootBoneList"})
    EXPECT_EQ(ClassRegistryLookup(name), nullptr) << name;
  // Lookup ignores case, and the mesh object class is flagged as creatable when an archive is
  // read.
  EXPECT_TRUE(ClassRegistryFind("tmeshobject").creatableFromArchive);
}

}  // namespace
