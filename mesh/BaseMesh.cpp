// The mesh scene object: construction, properties, loading, saving,
// appending, scaling, centring, bounds, structure changes and copying.
// Rendering and the geometric queries are in BaseMeshRendering.cpp.
#include "mesh/BaseMesh.h"

#include <limits>

#include "rtl/Streams.h"

namespace vx {

VX_DEFINE_CLASS(TGLBaseMesh, TGLSceneObject)
VX_DEFINE_CLASS(TGLFreeForm, TGLBaseMesh)

namespace {

// Runs `read` with the scene's change notices batched, when the mesh
// belongs to a scene; the updates are unlocked on every path.
template <class Read>
void WithSceneUpdatesLocked(TGLScene* scene, Read&& read) {
  // Without a scene there is nothing to batch, and an exception from read passes straight out.
  if (!scene) {
    read();
    return;
  }
  // Lock and unlock pair up on both exits: the catch unlocks before rethrowing, so a failed read
  // never leaves the scene's notices held back.
  scene->LockUpdates();
  try {
    read();
  } catch (...) {
    scene->UnlockUpdates();
    throw;
  }
  scene->UnlockUpdates();
}

}  // namespace

// ================================================================ construction

TGLBaseMesh::TGLBaseMesh()
    : autoScaling_(this, {1, 1, 1, 1}, TGLCoordinatesStyle::Point),
      meshObjects_(std::make_unique<TMeshObjectList>(this)),
      skeleton_(std::make_unique<TSkeleton>(this)) {}

// The material cache is dropped while the mesh object list still exists, since dropping it walks
// that list. The registrations are withdrawn last so neither library notifies a destroyed mesh.
TGLBaseMesh::~TGLBaseMesh() {
  connectivity_.reset();
  DropMaterialCache();
  skeleton_.reset();
  meshObjects_.reset();
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  if (lightmapLibrary_) lightmapLibrary_->RemoveFreeNotification(this);
}

TGLFreeForm::TGLFreeForm() = default;

TGLFreeForm::~TGLFreeForm() { octree_.reset(); }

// ================================================================ properties

void TGLBaseMesh::SetNormalsOrientation(TMeshNormalsOrientation orientation) {
  if (orientation == normalsOrientation_) return;
  normalsOrientation_ = orientation;
  NotifyStructureChange();
}

// The cache built against the old library is dropped and its texture handles are released while it
// is still referenced; only then is the pointer replaced.
void TGLBaseMesh::SetMaterialLibrary(TGLMaterialLibrary* library) {
  if (library == materialLibrary_) return;
  if (materialCachePrepared_) DropMaterialCache();
  TGLMaterialLibrary* old = materialLibrary_;
  if (old) ReleaseGLResources();
  materialLibrary_ = library;
  // The lightmap library is passed as both old and current, so an old material library that still
  // serves as lightmap library keeps its registration.
  RelinkLibraries(old, lightmapLibrary_);
  NotifyStructureChange();
}

void TGLBaseMesh::SetLightmapLibrary(TGLMaterialLibrary* library) {
  if (library == lightmapLibrary_) return;
  TGLMaterialLibrary* old = lightmapLibrary_;
  if (old) ReleaseGLResources();
  lightmapLibrary_ = library;
  RelinkLibraries(materialLibrary_, old);
  NotifyStructureChange();
}

// Example: library L serves both roles and the material library becomes null; old material L still
// equals lightmapLibrary_, so L is not unregistered.
void TGLBaseMesh::RelinkLibraries(TGLMaterialLibrary* oldMaterialLibrary, TGLMaterialLibrary* oldLightmapLibrary) {
  // One library may serve in both roles: a registration stays while either
  // role still refers to it.
  for (TGLMaterialLibrary* old : {oldMaterialLibrary, oldLightmapLibrary})
    if (old && old != materialLibrary_ && old != lightmapLibrary_) old->RemoveFreeNotification(this);
  for (TGLMaterialLibrary* current : {materialLibrary_, lightmapLibrary_})
    if (current) current->FreeNotification(this);
}

void TGLBaseMesh::SetUseMeshMaterials(bool use) {
  if (use == useMeshMaterials_) return;
  useMeshMaterials_ = use;
  if (materialCachePrepared_ && !use) DropMaterialCache();
  NotifyStructureChange();
}

// A plain change notice, not a structure change, so the caches and the mesh objects' render data
// are left alone.
void TGLBaseMesh::SetOverlaySkeleton(bool overlay) {
  if (overlay == overlaySkeleton_) return;
  overlaySkeleton_ = overlay;
  NotifyChange(this);
}

// ================================================================ files

void TGLBaseMesh::LoadMeshFile(const std::string& fileName) {
  // Cleared before anything else, so a failure from here on, even in opening the file, leaves it
  // empty.
  lastLoadedFile_.clear();
  if (fileName.empty()) return;
  // Opening happens before the mesh is touched, so a missing file changes nothing else; the stream
  // closes when this scope ends, also on an exception.
  const std::unique_ptr<TStream> stream = OpenFileStream(fileName, TFileMode::OpenRead);
  LoadMeshStream(fileName, *stream);
  // Set once the whole load, scaling and centring included, returned without an exception.
  lastLoadedFile_ = fileName;
}

void TGLBaseMesh::LoadMeshStream(const std::string& fileName, TStream& stream) {
  lastLoadedFile_.clear();
  // An empty name returns before the mesh is emptied, so the stream is not read and the mesh stays
  // as it was.
  if (fileName.empty()) return;
  meshObjects_->Clear();
  skeleton_->Clear();
  // The mesh is empty from here on. A failed read must not leave the mesh
  // objects it completed behind, nor the display list of the old mesh.
  try {
    // The format's file object fills MeshObjects and the skeleton; on success it also records the
    // file name.
    ReadWithFormat(fileName, stream);
  } catch (...) {
    meshObjects_->Clear();
    skeleton_->Clear();
    NotifyStructureChange();
    throw;
  }
  // Scaling runs before centring, so the centring offset is computed from the scaled vertices.
  ApplyAutoScaling();
  ApplyAutoCentering();
  MeshLoaded();
}

std::unique_ptr<TVectorFile> TGLBaseMesh::CreateMeshFile(const std::string& fileName) {
  // The registry picks the format from the file name, and the new file object is created for this
  // mesh.
  const TVectorFileClass& fileClass = MeshFormatRegistry().FindByFileName(fileName);
  std::unique_ptr<TVectorFile> meshFile = fileClass.create(this);
  meshFile->SetSourceName(fileName);
  ConfigureMeshFile(*meshFile);
  return meshFile;
}

void TGLBaseMesh::ReadWithFormat(const std::string& fileName, TStream& stream) {
  const std::unique_ptr<TVectorFile> meshFile = CreateMeshFile(fileName);
  // lastLoadedFile_ is assigned inside the lambda after LoadFromStream returns, so an exception
  // from the reader skips it.
  WithSceneUpdatesLocked(Scene(), [&] {
    meshFile->LoadFromStream(stream);
    lastLoadedFile_ = fileName;
  });
}

void TGLBaseMesh::SaveMeshFile(const std::string& fileName) {
  if (fileName.empty()) return;
  const std::unique_ptr<TStream> stream = OpenFileStream(fileName, TFileMode::Create);
  SaveMeshStream(fileName, *stream);
}

void TGLBaseMesh::SaveMeshStream(const std::string& fileName, TStream& stream) {
  if (fileName.empty()) return;
  CreateMeshFile(fileName)->SaveToStream(stream);
}

void TGLBaseMesh::AppendMeshFile(const std::string& fileName) {
  if (fileName.empty()) return;
  const std::unique_ptr<TStream> stream = OpenFileStream(fileName, TFileMode::OpenRead);
  AppendMeshStream(fileName, *stream);
}

void TGLBaseMesh::AppendMeshStream(const std::string& fileName, TStream& stream) {
  if (fileName.empty()) return;
  const std::unique_ptr<TVectorFile> meshFile = CreateMeshFile(fileName);
  try {
    WithSceneUpdatesLocked(Scene(), [&] { meshFile->LoadFromStream(stream); });
  } catch (...) {
    // What the format left is what is drawn from now on.
    NotifyStructureChange();
    throw;
  }
  MeshLoaded();
}

void TGLBaseMesh::ConfigureMeshFile(TVectorFile& meshFile) { meshFile.SetNormalsOrientation(normalsOrientation_); }

void TGLBaseMesh::MeshLoaded() { NotifyStructureChange(); }

// ================================================================ scaling and centring

void TGLBaseMesh::ApplyAutoScaling() {
  // Only an exact (1, 1, 1) skips the pass; otherwise every mesh object's vertices, visible or
  // not, are multiplied component-wise, and normals stay as they are.
  const TAffineVector s = autoScaling_.AsAffineVector();
  if (s.x == 1 && s.y == 1 && s.z == 1) return;
  const int32_t count = meshObjects_->Count();
  for (int32_t i = 0; i < count; ++i) meshObjects_->Get(i)->Vertices().ScaleByVector(s);
}

void TGLBaseMesh::ApplyAutoCentering() {
  TAffineVector delta{0, 0, 0};
  // The barycenter mode overrides the axis flags: all three axes move so the mean vertex lands at
  // the origin.
  if (autoCentering_.Contains(TMeshAutoCentering::macUseBarycenter)) {
    const TAffineVector b = Barycenter();
    delta = {-b.x, -b.y, -b.z};
  } else {
    TAffineVector min, max;
    GetBounds(min, max);
    constexpr TMeshAutoCentering axisFlags[3] = {TMeshAutoCentering::macCenterX, TMeshAutoCentering::macCenterY,
                                                 TMeshAutoCentering::macCenterZ};
    // Example: bounds on x from 2 to 6 give delta.x = -(2 + 6) * 0.5 = -4, moving them to -2 .. 2;
    // axes whose flag is unset keep a delta of 0.
    for (int axis = 0; axis < 3; ++axis)
      if (autoCentering_.Contains(axisFlags[axis]))
        delta[axis] = float((double(min[axis]) + double(max[axis])) * -0.5);
  }
  // Also by zero: every vertex list takes its revision step.
  meshObjects_->OffsetBy(delta);
}

void TGLBaseMesh::GetBounds(TAffineVector& min, TAffineVector& max) const {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  min = {kInfinity, kInfinity, kInfinity};
  max = {-kInfinity, -kInfinity, -kInfinity};
  const int32_t count = meshObjects_->Count();
  for (int32_t i = 0; i < count; ++i) {
    TAffineVector itemMin, itemMax;
    meshObjects_->Get(i)->GetBounds(itemMin, itemMax);
    for (int axis = 0; axis < 3; ++axis) {
      if (!(itemMin[axis] >= min[axis])) min[axis] = itemMin[axis];
      if (itemMax[axis] > max[axis]) max[axis] = itemMax[axis];
    }
  }
}

TAffineVector TGLBaseMesh::Barycenter() const {
  TAffineVector sum{0, 0, 0};
  int32_t n = 0;
  const int32_t count = meshObjects_->Count();
  for (int32_t i = 0; i < count; ++i) meshObjects_->Get(i)->AddToBarycenterSum(sum, n);
  if (n <= 0) return sum;
  // Example: objects with 2 and 4 vertices summing to (12, 0, 0) give n = 6, f = 1/6 and the
  // result (2, 0, 0).
  const auto f = float(1.0 / double(n));
  return {sum.x * f, sum.y * f, sum.z * f};
}

// ================================================================ changes

void TGLBaseMesh::NotifyStructureChange() {
  // A negative x is the stale marker that HalfExtentsUnscaled tests before recomputing.
  halfExtentsCache_.x = -1;
  DropMaterialCache();
  meshObjects_->InvalidateRenderData();
  TGLSceneObject::NotifyStructureChange();
}

void TGLBaseMesh::PrepareMaterialCache() {
  // Preparing again first drops the current cache; the flag is set only after the mesh objects
  // prepared, so an exception leaves it false.
  if (materialCachePrepared_) DropMaterialCache();
  meshObjects_->PrepareMaterialCache(materialLibrary_);
  materialCachePrepared_ = true;
}

void TGLBaseMesh::DropMaterialCache() noexcept {
  // The flag guard lets the destructor, setters and structure changes call this freely; without a
  // prepared cache nothing is walked.
  if (!materialCachePrepared_) return;
  meshObjects_->DropMaterialCache();
  materialCachePrepared_ = false;
}

void TGLBaseMesh::CopyFrom(const TPersistent* source) {
  // Only another base mesh, other than this one, transfers mesh state; any source still reaches
  // the scene object's CopyFrom at the end.
  if (source && source != this && source->Is<TGLBaseMesh>()) {
    const auto& from = static_cast<const TGLBaseMesh&>(*source);
    skeleton_->Clear();
    TGLMaterialLibrary* oldMaterialLibrary = materialLibrary_;
    TGLMaterialLibrary* oldLightmapLibrary = lightmapLibrary_;
    // Direct assignment drops no material cache and releases no texture handles of the old
    // libraries.
    normalsOrientation_ = from.normalsOrientation_;
    materialLibrary_ = from.materialLibrary_;
    lightmapLibrary_ = from.lightmapLibrary_;
    // Not through the setters, but the references must not outlive the
    // libraries either.
    RelinkLibraries(oldMaterialLibrary, oldLightmapLibrary);
    halfExtentsCache_ = from.halfExtentsCache_;
    useMeshMaterials_ = from.useMeshMaterials_;
    overlaySkeleton_ = from.overlaySkeleton_;
    ignoreTextureErrors_ = from.ignoreTextureErrors_;
    autoCentering_ = from.autoCentering_;
    autoScaling_.CopyFrom(&from.autoScaling_);
    skeleton_->CopyFrom(from.skeleton_.get());
    skeleton_->RootBones().UpdatePoseMatrices();
    meshObjects_->CopyFrom(from.meshObjects_.get());
  }
  TGLSceneObject::CopyFrom(source);
}

void TGLBaseMesh::Notification(TObject* component, TOperation operation) {
  if (operation == TOperation::Remove && component) {
    // One library may serve in both roles: let go of it in each.
    if (component == materialLibrary_) SetMaterialLibrary(nullptr);
    // Example: with L in both roles, clearing the material role keeps L registered because it is
    // still the lightmap library; this second call then withdraws the registration.
    if (component == lightmapLibrary_) SetLightmapLibrary(nullptr);
  }
  TGLSceneObject::Notification(component, operation);
}

}  // namespace vx
