/*
 * Maps file extensions to mesh file classes and implements the ".glsm" class, which passes the
 * stream straight to the owner mesh's object list archive. Formats are stored with a lower-case
 * extension, and lookups scan from the newest entry, so re-registering an extension overrides the
 * earlier one. The registry is a function-local owning pointer: MeshFormatRegistry or
 * RegisterMeshFormat creates it on first use, FinalizeVectorFileObjects frees it, and a later call
 * creates a new, empty list. InitializeVectorFileObjects registers ".glsm" and every class a mesh
 * archive may name.
 */
#include "mesh/VectorFileFormats.h"

#include "mesh/BaseMesh.h"
#include "mesh/FaceGroups.h"
#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "mesh/NameOnlyActorClasses.h"
#include "mesh/Skeleton.h"
#include "mesh/SkeletonMeshObject.h"
#include "rtl/ResourceStrings.h"
#include "rtl/Text.h"

namespace vx {

VX_DEFINE_CLASS(TVectorFile, TDataFile)
VX_DEFINE_CLASS(TGLGLSMVectorFile, TVectorFile)
VX_DEFINE_CLASS(TVectorFileFormat, TObject)
VX_DEFINE_CLASS(TVectorFileFormatsList, TPersistentObjectList)

// ---------------------------------------------------------------- file classes

TVectorFile::TVectorFile(TGLBaseMesh* owner) : TDataFile(owner) {}

// Only the constructor sets the owner, and it takes a mesh.
TGLBaseMesh* TVectorFile::OwnerMesh() const noexcept { return static_cast<TGLBaseMesh*>(Owner()); }

// The stream holds only the object list's binary archive, with no header to check first.
void TGLGLSMVectorFile::LoadFromStream(TStream& stream) { OwnerMesh()->MeshObjects().RestoreFromStream(stream); }

void TGLGLSMVectorFile::SaveToStream(TStream& stream) { OwnerMesh()->MeshObjects().StoreToStream(stream); }

// ---------------------------------------------------------------- registry

namespace {
// Fills each "%s" of the pattern with the next argument.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A "%s" with no argument left, or a lone trailing "%", is copied as it is; e.g. "a%sb%s" with
    // the one argument "X" gives "aX" then "b%s".
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::unique_ptr<TVectorFileFormatsList>& RegistrySlot() {
  static std::unique_ptr<TVectorFileFormatsList> registry;
  return registry;
}
}  // namespace

TVectorFileFormatsList::~TVectorFileFormatsList() { FreeItemsAndClear(); }

void TVectorFileFormatsList::Add(std::string_view extension, std::string_view description,
                                 int32_t descriptionResourceId, const TVectorFileClass* fileClass) {
  TPersistentObjectList::Add(
      new TVectorFileFormat(fileClass, LowerCase(extension), std::string(description), descriptionResourceId));
}

const TVectorFileClass* TVectorFileFormatsList::FindByExtension(std::string_view extension) const {
  const std::string wanted = LowerCase(extension);
  // Walking backwards makes the latest registration of a duplicated extension win.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (Format(i).Extension() == wanted) return Format(i).FileClass();
  return nullptr;
}

const TVectorFileClass& TVectorFileFormatsList::FindByFileName(std::string_view fileName) const {
  const std::string extension = ExtractFileExtension(fileName);
  if (const TVectorFileClass* found = FindByExtension(extension)) return *found;
  // The message keeps the file's own letter case; e.g. "model.ABC" with no match gives "ABC" and
  // "GLFileABC" as the two arguments.
  throw EInvalidVectorFile(FormatText(cUnknownExtension, {extension, "GLFile" + UpperCase(extension)}));
}

void TVectorFileFormatsList::BuildDialogFilter(const TVectorFileClass& formatClass, std::string& descriptions,
                                               std::string& filters, bool canOpen, bool canSave) {
  descriptions.clear();
  filters.clear();
  int included = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TVectorFileFormat& format = Format(i);
    // Formats whose extension is empty never appear in a filter.
    if (!format.FileClass()->InheritsFrom(formatClass) || format.Extension().empty()) continue;
    const TDataFileCapabilities capabilities = format.FileClass()->capabilities();
    // A format is kept when the dialog can open and the class reads, or when it can save and the
    // class writes.
    if (!((canOpen && (capabilities & dfcRead)) || (canSave && (capabilities & dfcWrite)))) continue;
    if (included > 0) {
      descriptions += '|';
      filters += ';';
    }
    // The loaded resource text is stored in the format, so later calls reuse it; this is why the
    // method is not const.
    if (format.Description().empty() && format.DescriptionResourceId() != 0)
      format.SetDescription(LoadResString(format.DescriptionResourceId()));
    // "<description> (*.<ext>)|*.<ext>"
    descriptions += format.Description() + " (*." + format.Extension() + ")|*." + format.Extension();
    filters += "*." + format.Extension();
    ++included;
  }
  // "All (<filters>)|<filters>|<descriptions>"
  if (included > 1 && !canSave)
    descriptions = std::string(cAllFilter) + " (" + filters + ")|" + filters + "|" + descriptions;
}

std::string ExtractFileExtension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t separator = fileName.rfind('/');
  // Only '/' counts as a folder separator, and a dot before it belongs to a folder name, so
  // "dir.x/file" gives ""; "file." also gives "".
  if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) return {};
  return std::string(fileName.substr(dot + 1));
}

TVectorFileFormatsList& MeshFormatRegistry() {
  auto& registry = RegistrySlot();
  // This also runs after shutdown has reset the slot.
  if (!registry) registry = std::make_unique<TVectorFileFormatsList>();
  return *registry;
}

void RegisterMeshFormat(std::string_view extension, std::string_view description, const TVectorFileClass* fileClass) {
  // The class goes into the class registry before its format goes into the format registry.
  ClassRegistryAdd(*fileClass->meta);
  MeshFormatRegistry().Add(extension, description, 0, fileClass);
}

// ---------------------------------------------------------------- unit start-up and shutdown

void InitializeVectorFileObjects() {
  RegisterMeshFormat("glsm", "Scene Mesh", VectorFileClassOf<TGLGLSMVectorFile>());
  ClassRegistryAddArray({
      &TGLFreeForm::StaticClass(),
      &name_only::TGLActorClass(),
      &TSkeleton::StaticClass(),
      &TSkeletonFrame::StaticClass(),
      &TSkeletonBone::StaticClass(),
      &TSkeletonMeshObject::StaticClass(),
      &TMeshObject::StaticClass(),
      &TSkeletonFrameList::StaticClass(),
      &TMeshMorphTarget::StaticClass(),
      &TMorphableMeshObject::StaticClass(),
      &TFaceGroup::StaticClass(),
      &TFGVertexIndexList::StaticClass(),
      &TFGVertexNormalTexIndexList::StaticClass(),
      &name_only::TGLAnimationControlerClass(),
      &TFGIndexTexCoordList::StaticClass(),
      &TSkeletonCollider::StaticClass(),
      &TSkeletonColliderList::StaticClass(),
  });
}

// The list's destructor frees the format entries it owns.
void FinalizeVectorFileObjects() { RegistrySlot().reset(); }

}  // namespace vx
