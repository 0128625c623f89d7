// Mesh file formats: the registry that maps a file extension to the class
// that reads and writes it, the base of mesh file classes, and the ".glsm"
// format, which is the binary archive of a mesh object list and nothing
// more (no header, no signature).
//
// Also the start-up and shutdown of the vector-file-objects unit, which
// registers ".glsm" and every class that may be named inside a mesh archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mesh/PersistentClasses.h"
#include "platform/DataFile.h"
#include "rtl/Exceptions.h"

namespace vx {

class TGLBaseMesh;
class TVectorFile;

// A file name whose extension no registered format has.
class EInvalidVectorFile : public Exception {
  using Exception::Exception;
};

inline constexpr const char* cUnknownExtension =
    "Unknown file extension (%s), maybe you forgot to add the support unit to your uses? (%s?)";
// The caption of the filter entry that combines every format.
inline constexpr const char* cAllFilter = "All";

enum class TMeshNormalsOrientation : uint8_t { mnoDefault = 0, mnoInvert = 1 };

// The class value of a mesh file class: its metaclass record, its
// capabilities (a class operation) and its creation with an owner mesh.
struct TVectorFileClass {
  const TClass* meta;
  TDataFileCapabilities (*capabilities)();
  std::unique_ptr<TVectorFile> (*create)(TGLBaseMesh* owner);

  std::string_view Name() const noexcept { return meta->Name(); }
  bool InheritsFrom(const TVectorFileClass& other) const noexcept { return meta->InheritsFrom(*other.meta); }
};

template <class File>
const TVectorFileClass* VectorFileClassOf() noexcept {
  static const TVectorFileClass cls{&File::StaticClass(), &File::Capabilities,
                                    [](TGLBaseMesh* owner) -> std::unique_ptr<TVectorFile> {
                                      return std::make_unique<File>(owner);
                                    }};
  return &cls;
}

// Base of every mesh file class. An object lives for one load or save of
// the mesh that created it.
class TVectorFile : public TDataFile {
  VX_CLASS(TVectorFile)
public:
  explicit TVectorFile(TGLBaseMesh* owner);

  TGLBaseMesh* OwnerMesh() const noexcept;

  TMeshNormalsOrientation NormalsOrientation() const noexcept { return normalsOrientation_; }
  virtual void SetNormalsOrientation(TMeshNormalsOrientation orientation) { normalsOrientation_ = orientation; }

private:
  TMeshNormalsOrientation normalsOrientation_ = TMeshNormalsOrientation::mnoDefault;
};

// The ".glsm" format: the owner mesh's mesh object list, stored and
// restored through the default binary archive.
class TGLGLSMVectorFile : public TVectorFile {
  VX_CLASS(TGLGLSMVectorFile)
public:
  using TVectorFile::TVectorFile;

  static TDataFileCapabilities Capabilities() noexcept { return dfcRead | dfcWrite; }
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
};

// One registered format.
class TVectorFileFormat : public TObject {
  VX_CLASS(TVectorFileFormat)
public:
  TVectorFileFormat(const TVectorFileClass* fileClass, std::string extension, std::string description,
                    int32_t descriptionResourceId)
      : fileClass_(fileClass),
        extension_(std::move(extension)),
        description_(std::move(description)),
        descriptionResourceId_(descriptionResourceId) {}

  const TVectorFileClass* FileClass() const noexcept { return fileClass_; }
  // Without its dot, in lower case.
  const std::string& Extension() const noexcept { return extension_; }
  const std::string& Description() const noexcept { return description_; }
  void SetDescription(std::string description) { description_ = std::move(description); }
  // A string resource that supplies the description while it is empty; 0: none.
  int32_t DescriptionResourceId() const noexcept { return descriptionResourceId_; }

private:
  const TVectorFileClass* fileClass_;
  std::string extension_;
  std::string description_;
  int32_t descriptionResourceId_;
};

// The registered formats, in registration order. Owns its entries.
class TVectorFileFormatsList : public TPersistentObjectList {
  VX_CLASS(TVectorFileFormatsList)
public:
  TVectorFileFormatsList() = default;
  ~TVectorFileFormatsList() override;

  TVectorFileFormat& Format(int32_t index) const { return *static_cast<TVectorFileFormat*>(Get(index)); }

  // Duplicates and empty texts are accepted as they come.
  void Add(std::string_view extension, std::string_view description, int32_t descriptionResourceId,
           const TVectorFileClass* fileClass);
  // The class of the latest registration of the extension (letter case
  // ignored), or null.
  const TVectorFileClass* FindByExtension(std::string_view extension) const;
  // The class for the file name's extension; raises EInvalidVectorFile
  // when no format has it.
  const TVectorFileClass& FindByFileName(std::string_view fileName) const;
  // The filter texts of open and save dialogs for the formats of
  // `formatClass` (or derived from it). Both texts start empty.
  void BuildDialogFilter(const TVectorFileClass& formatClass, std::string& descriptions, std::string& filters,
                         bool canOpen, bool canSave);
};

// The text after the last "." that follows the last folder separator;
// empty when there is none. Letter case is kept.
std::string ExtractFileExtension(std::string_view fileName);

// The registry, created empty at the first call; freed by the unit shutdown.
TVectorFileFormatsList& MeshFormatRegistry();
// Registers the file class by name with the class registry, then the
// format with the mesh format registry.
void RegisterMeshFormat(std::string_view extension, std::string_view description, const TVectorFileClass* fileClass);

// Unit start-up: registers ".glsm" and the classes a mesh archive may name.
void InitializeVectorFileObjects();
// Unit shutdown: frees the mesh format registry.
void FinalizeVectorFileObjects();

}  // namespace vx
