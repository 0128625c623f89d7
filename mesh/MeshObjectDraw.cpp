// Drawing of mesh objects: triangles and strips in immediate mode, face
// groups with or without library materials, and the client arrays (from
// client memory or from buffer objects) that the face groups draw from.
#include <algorithm>
#include <array>

#include "mesh/MeshObject.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLContext.h"
#include "platform/GLHandles.h"
#include "platform/GLMaterial.h"
#include "platform/GLMultitexture.h"
#include "platform/GLRenderGuards.h"
#include "platform/GLStateCache.h"
#include "platform/RenderContextInfo.h"

namespace vx {

namespace {

// Read and advanced by every grouped face-group draw, so that each such
// draw has a tag of its own; wraps.
int32_t drawTagCounter = 1;

int32_t NextDrawTag() noexcept {
  const int32_t tag = drawTagCounter;
  drawTagCounter = int32_t(uint32_t(tag) + 1u);
  return tag;
}

// The material colours of an object with a colour per vertex.
constexpr TVector kEmission{0, 0, 0, 1};
constexpr TVector kAmbient{0.2f, 0.2f, 0.2f, 1};
constexpr TVector kDiffuse{0.8f, 0.8f, 0.8f, 1};
constexpr TVector kSpecular{0, 0, 0, 1};

// Extra list i feeds texture unit i: lists for units beyond those the state
// cache carries are not sent.
constexpr int32_t kTextureUnits = TGLStateCache::kMaxTextureUnits;
// The texture unit that carries the lightmaps.
constexpr int kLightmapUnit = 1;
// A render purpose whose declarations skip the texture-unit bookkeeping.
constexpr uint8_t kPurposeWithoutUnitBookkeeping = 1;

constexpr GLsizei kAffineStride = sizeof(TAffineVector);
constexpr GLsizei kVectorStride = sizeof(TVector);

GLenum TextureUnitEnum(int unit) noexcept { return GLenum(GL_TEXTURE0 + unit); }

// Where an array's data starts: the list's items in client memory, or
// offset 0 into the buffer object bound for it.
const void* ArrayData(const TBaseList& list, bool inBufferObject) noexcept {
  return inBufferObject ? nullptr : list.Data();
}

void BindWhenUsed(TGLVBOArrayBufferHandle* buffer, bool useBufferObjects) {
  if (useBufferObjects) buffer->Bind();
}

// Creates the list's buffer when needed and sends the list's items when
// the buffer's data is out of date, or always. False for an empty list.
bool UploadList(TGLHandlePtr<TGLVBOArrayBufferHandle>& buffer, const TBaseList& list, bool always) {
  if (list.Count() == 0) return false;
  if (!buffer) buffer.reset(new TGLVBOArrayBufferHandle);
  buffer->Allocate();
  if (always || buffer->DataNeedsUpload()) {
    buffer->BindAndUpload(list.Data(), GLsizeiptr(list.Count()) * list.ItemSize(), GL_DYNAMIC_DRAW);
    buffer->MarkDataUploaded();
    buffer->UnBind();
  }
  return true;
}

// 2D texturing on the lightmap unit; unit 0 is active again afterwards.
void SwitchLightmapTexturing(TGLStateCache& cache, bool on) {
  cache.SetActiveTextureUnit(kLightmapUnit);
  cache.SetTextureTargetEnabled(GL_TEXTURE_2D, on);
  cache.SetActiveTextureUnit(0);
}

template <class Visit>
void ForEachUnit(uint32_t units, Visit&& visit) {
  for (int unit = 0; unit < kTextureUnits; ++unit)
    if (units & (1u << unit)) visit(unit);
}

}  // namespace

// What a declaration or release works with, fetched once.
struct TMeshObject::TDrawState {
  explicit TDrawState(TRenderContextInfo& rci)
      : gl(CurrentGLEntryPoints()), cache(*rci.StateCache), coordinator(CurrentMultitextureCoordinator()) {}

  TGLEntryPoints& gl;
  TGLStateCache& cache;
  TGLMultitextureCoordinator& coordinator;
};

// ---------------------------------------------------------------- draw

void TMeshObject::Draw(TRenderContextInfo& rci) {
  arraysDeclared_ = false;
  texCoordUnitMask_ = 0;
  const bool hasColors = colors_.Count() == Vertices().Count();
  if (hasColors) SetColorMaterial(rci);
  try {
    switch (mode_) {
      case MeshObjectMode::Triangles:
      case MeshObjectMode::TriangleStrip:
        if (Vertices().Count() > 0) DrawImmediate(rci, hasColors);
        break;
      case MeshObjectMode::FaceGroups:
        if (!rci.CurrentMaterialLibrary) {
          DrawFaceGroups(rci);
          break;
        }
        if (drawOptions_ & GroupFacesByMaterial)
          DrawFaceGroupsByMaterial(rci);
        else
          DrawFaceGroupRuns(rci);
        // Materials may switch face culling: back to this render's setting.
        rci.StateCache->SetCapEnabled(GL_CULL_FACE, rci.FaceCullingOn);
        break;
    }
  } catch (...) {
    ReleaseArraysAfterError(rci);
    throw;
  }
  ReleaseArrays(rci);
}

void TMeshObject::SetColorMaterial(TRenderContextInfo& rci) {
  TGLStateCache& cache = *rci.StateCache;
  cache.EnableCap(GL_COLOR_MATERIAL);
  CurrentGLEntryPoints().glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  cache.SetMaterialColors(GL_FRONT, kEmission, kAmbient, kDiffuse, kSpecular, 0);
  cache.SetMaterialColors(GL_BACK, kEmission, kAmbient, kDiffuse, kSpecular, 0);
}

void TMeshObject::DrawImmediate(TRenderContextInfo& rci, bool hasColors) {
  DeclareArrays(rci, false);
  TDrawState draw(rci);
  const int32_t count = Vertices().Count();
  const TAffineVector* vertices = Vertices().List();
  const TAffineVector* normals = Normals().Count() == count ? Normals().List() : nullptr;
  const TVector* colors = hasColors ? colors_.List() : nullptr;
  const TAffineVector* texCoords = texCoords_.Count() == count ? texCoords_.List() : nullptr;
  // Extra list 0 takes the place of TexCoords on unit 0; the others follow.
  const TVector* unit0Extra = nullptr;
  struct TExtra {
    GLenum unit;
    const TVector* items;
  };
  std::array<TExtra, kTextureUnits> extras;
  int extraCount = 0;
  if (draw.gl.ARB_multitexture) {
    const int32_t lists = std::min(ExtraTexCoordsCount(), kTextureUnits);
    for (int32_t i = 0; i < lists; ++i) {
      const TVectorList& list = *extraTexCoords_[size_t(i)];
      if (list.Count() < count) continue;
      if (i == 0)
        unit0Extra = list.List();
      else
        extras[size_t(extraCount++)] = {TextureUnitEnum(i), list.List()};
    }
  }

  TGLEntryPoints& gl = draw.gl;
  gl.glBegin(mode_ == MeshObjectMode::Triangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP);
  for (int32_t i = 0; i < count; ++i) {
    if (normals) gl.glNormal3fv(&normals[i].x);
    if (colors) gl.glColor4fv(&colors[i].x);
    if (unit0Extra)
      gl.glMultiTexCoord4fv(GL_TEXTURE0, &unit0Extra[i].x);
    else if (texCoords)
      draw.coordinator.TexCoord2fv(&texCoords[i].x);
    for (int e = 0; e < extraCount; ++e) gl.glMultiTexCoord4fv(extras[size_t(e)].unit, &extras[size_t(e)].items[i].x);
    gl.glVertex3fv(&vertices[i].x);
  }
  gl.glEnd();
}

// Each material's groups together, at the place of the first group that
// uses it; the groups without a material form one batch of their own.
void TMeshObject::DrawFaceGroupsByMaterial(TRenderContextInfo& rci) {
  const int32_t tag = NextDrawTag();
  const int32_t count = faceGroups_.Count();
  for (int32_t i = 0; i < count; ++i) {
    const TFaceGroup& first = *faceGroups_.Get(i);
    if (first.DrawTag() == tag) continue;
    TGLLibMaterial* material = first.ResolvedMaterial();
    const auto pass = [&] {
      for (int32_t j = i; j < count; ++j) {
        TFaceGroup& group = *faceGroups_.Get(j);
        if (group.ResolvedMaterial() != material) continue;
        group.SetDrawTag(tag);
        group.Draw(rci);
      }
    };
    if (material)
      RenderWithMaterial(material->Material(), rci, pass);
    else
      pass();
  }
}

// Every run of consecutive groups with the same material under one
// application of it.
void TMeshObject::DrawFaceGroupRuns(TRenderContextInfo& rci) {
  const int32_t count = faceGroups_.Count();
  int32_t i = 0;
  while (i < count) {
    TGLLibMaterial* material = faceGroups_.Get(i)->ResolvedMaterial();
    if (!material) {
      faceGroups_.Get(i)->Draw(rci);
      ++i;
      continue;
    }
    int32_t end = i;
    RenderWithMaterial(material->Material(), rci, [&] {
      for (end = i; end < count && faceGroups_.Get(end)->ResolvedMaterial() == material; ++end)
        faceGroups_.Get(end)->Draw(rci);
    });
    i = end;
  }
}

void TMeshObject::DrawFaceGroups(TRenderContextInfo& rci) {
  const int32_t count = faceGroups_.Count();
  for (int32_t i = 0; i < count; ++i) faceGroups_.Get(i)->Draw(rci);
}

void TMeshObject::PrepareMaterials(TRenderContextInfo& rci) {
  if (mode_ != MeshObjectMode::FaceGroups || !rci.CurrentMaterialLibrary) return;
  const int32_t count = faceGroups_.Count();
  for (int32_t i = 0; i < count; ++i)
    if (TGLLibMaterial* material = faceGroups_.Get(i)->ResolvedMaterial()) material->EnsureTextureUploaded();
}

// ---------------------------------------------------------------- arrays

void TMeshObject::DeclareArrays(TRenderContextInfo& rci, bool force) {
  if (arraysDeclared_ && !force)
    RepointTexCoords(rci);
  else
    DeclareAllArrays(rci);
}

void TMeshObject::DeclareAllArrays(TRenderContextInfo& rci) {
  TDrawState draw(rci);
  TGLEntryPoints& gl = draw.gl;
  // Buffer objects stay off for good once a declaration finds no support
  // for them, or runs inside a display-list compile (a list cannot hold
  // what a buffer holds at the time it is replayed).
  useBufferObjects_ = useBufferObjects_ && gl.ARB_vertex_buffer_object && !draw.cache.CompilingDisplayList();
  if (useBufferObjects_) UploadBuffers();

  if (rci.MaterialsOff) {
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    draw.coordinator.DisableTexCoordArray();
  } else {
    DeclareMaterialArrays(draw);
    if (gl.ARB_multitexture) DeclareUnitArrays(draw);
  }

  const int32_t vertexCount = Vertices().Count();
  if (vertexCount > 0) {
    BindWhenUsed(vertexBuffer_.get(), useBufferObjects_);
    declaredArrays_ |= VertexArray;
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, 0, ArrayData(Vertices(), useBufferObjects_));
  } else {
    gl.glDisableClientState(GL_VERTEX_ARRAY);
  }
  if (gl.EXT_compiled_vertex_array && lightmapTexCoords_.Count() == 0 && !useBufferObjects_ && vertexCount > 0 &&
      !arraysLocked_) {
    gl.glLockArraysEXT(0, vertexCount);
    arraysLocked_ = true;
  }

  currentLightmapIndex_ = -1;
  arraysDeclared_ = true;
  lightmapTexturingOn_ = false;
  if (rci.RenderPurpose != kPurposeWithoutUnitBookkeeping)
    texCoordUnitMask_ = int32_t(draw.coordinator.TextureUnitMask());
}

// Normals, colours and texture coordinates: the arrays a material uses.
void TMeshObject::DeclareMaterialArrays(TDrawState& draw) {
  TGLEntryPoints& gl = draw.gl;
  const bool buffers = useBufferObjects_;
  if (FeedsArray(Normals().Count())) {
    BindWhenUsed(normalBuffer_.get(), buffers);
    declaredArrays_ |= NormalArray;
    gl.glEnableClientState(GL_NORMAL_ARRAY);
    gl.glNormalPointer(GL_FLOAT, 0, ArrayData(Normals(), buffers));
  } else {
    gl.glDisableClientState(GL_NORMAL_ARRAY);
  }
  if (FeedsArray(colors_.Count())) {
    BindWhenUsed(colorBuffer_.get(), buffers);
    declaredArrays_ |= ColorArray;
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_FLOAT, 0, ArrayData(colors_, buffers));
  } else {
    gl.glDisableClientState(GL_COLOR_ARRAY);
  }
  if (FeedsArray(texCoords_.Count())) {
    BindWhenUsed(texCoordBuffer_.get(), buffers);
    declaredArrays_ |= TexCoordArray;
    texCoordUnits_ |= draw.coordinator.TextureUnitMask();
    draw.coordinator.EnableTexCoordArray();
    draw.coordinator.TexCoordPointer(2, GL_FLOAT, kAffineStride, ArrayData(texCoords_, buffers));
  } else {
    draw.coordinator.DisableTexCoordArray();
  }
}

// The lightmap coordinates on unit 1 and extra list i on unit i.
void TMeshObject::DeclareUnitArrays(TDrawState& draw) {
  TGLEntryPoints& gl = draw.gl;
  const bool buffers = useBufferObjects_;
  if (FeedsArray(lightmapTexCoords_.Count())) {
    BindWhenUsed(lightmapBuffer_.get(), buffers);
    draw.cache.SetClientActiveTextureUnit(kLightmapUnit);
    gl.glTexCoordPointer(2, GL_FLOAT, kAffineStride, ArrayData(lightmapTexCoords_, buffers));
    declaredArrays_ |= LightmapArray;
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  const int32_t lists = std::min(ExtraTexCoordsCount(), kTextureUnits);
  for (int32_t i = 0; i < lists; ++i) {
    const TVectorList& list = *extraTexCoords_[size_t(i)];
    if (!FeedsArray(list.Count())) continue;
    if (buffers) extraTexCoordBuffers_[size_t(i)]->Bind();
    draw.cache.SetClientActiveTextureUnit(i);
    gl.glTexCoordPointer(4, GL_FLOAT, kVectorStride, ArrayData(list, buffers));
    declaredArrays_ |= ExtraArrays;
    extraArrayUnits_ |= 1u << i;
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  draw.cache.SetClientActiveTextureUnit(0);
}

// The arrays are declared: only the texture coordinates follow a change of
// the units that the coordinator routes them to.
void TMeshObject::RepointTexCoords(TRenderContextInfo& rci) {
  if (rci.MaterialsOff || rci.RenderPurpose == kPurposeWithoutUnitBookkeeping || !FeedsArray(texCoords_.Count()))
    return;
  TGLMultitextureCoordinator& coordinator = CurrentMultitextureCoordinator();
  const uint32_t units = coordinator.TextureUnitMask();
  if (int32_t(units) == texCoordUnitMask_) return;
  // With buffer objects the pointer is an offset into the bound buffer,
  // which must be the texture coordinates' own.
  BindWhenUsed(texCoordBuffer_.get(), useBufferObjects_);
  declaredArrays_ |= TexCoordArray;
  texCoordUnits_ |= units;
  coordinator.EnableTexCoordArray();
  coordinator.TexCoordPointer(2, GL_FLOAT, kAffineStride, ArrayData(texCoords_, useBufferObjects_));
  texCoordUnitMask_ = int32_t(units);
}

void TMeshObject::ReleaseArrays(TRenderContextInfo& rci) {
  if (!arraysDeclared_ && declaredArrays_ == 0) return;
  // What to undo, taken first: whatever raises below, the object no longer
  // counts anything as declared.
  const uint32_t declared = declaredArrays_;
  const uint32_t texCoordUnits = texCoordUnits_;
  const uint32_t extraUnits = extraArrayUnits_;
  const bool locked = arraysLocked_;
  arraysDeclared_ = false;
  declaredArrays_ = 0;
  texCoordUnits_ = 0;
  extraArrayUnits_ = 0;
  arraysLocked_ = false;

  TDrawState draw(rci);
  TGLEntryPoints& gl = draw.gl;
  DisableLightmapTexturing(rci);
  if (locked) gl.glUnlockArraysEXT();
  if (declared & VertexArray) gl.glDisableClientState(GL_VERTEX_ARRAY);
  if (declared & NormalArray) gl.glDisableClientState(GL_NORMAL_ARRAY);
  if (declared & ColorArray) gl.glDisableClientState(GL_COLOR_ARRAY);
  if (declared & TexCoordArray) {
    ForEachUnit(texCoordUnits, [&](int unit) {
      draw.cache.SetClientActiveTextureUnit(unit);
      gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    });
    draw.cache.SetClientActiveTextureUnit(0);
  }
  if (declared & (LightmapArray | ExtraArrays)) {
    if (declared & LightmapArray) {
      draw.cache.SetClientActiveTextureUnit(kLightmapUnit);
      gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    ForEachUnit(extraUnits, [&](int unit) {
      draw.cache.SetClientActiveTextureUnit(unit);
      gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    });
    draw.cache.SetClientActiveTextureUnit(0);
  }
  if (useBufferObjects_) {
    if (declared & VertexArray) vertexBuffer_->UnBind();
    if (declared & NormalArray) normalBuffer_->UnBind();
    if (declared & ColorArray) colorBuffer_->UnBind();
    if (declared & TexCoordArray) texCoordBuffer_->UnBind();
    if (declared & LightmapArray) lightmapBuffer_->UnBind();
    ForEachUnit(extraUnits, [&](int unit) { extraTexCoordBuffers_[size_t(unit)]->UnBind(); });
  }
}

void TMeshObject::ReleaseArraysAfterError(TRenderContextInfo& rci) noexcept {
  try {
    ReleaseArrays(rci);
  } catch (...) {
    // The error that ended the draw is the one to report.
  }
}

// ---------------------------------------------------------------- buffer objects

void TMeshObject::UploadBuffers() {
  if (UploadList(vertexBuffer_, Vertices(), false)) validBuffers_ |= VertexBufferBit;
  if (UploadList(normalBuffer_, Normals(), false)) validBuffers_ |= NormalBufferBit;
  if (UploadList(colorBuffer_, colors_, false)) validBuffers_ |= ColorBufferBit;
  if (UploadList(texCoordBuffer_, texCoords_, false)) validBuffers_ |= TexCoordBufferBit;
  if (UploadList(lightmapBuffer_, lightmapTexCoords_, true)) validBuffers_ |= LightmapBufferBit;
  if (!extraTexCoords_.empty()) {
    const size_t lists = size_t(std::min(ExtraTexCoordsCount(), kTextureUnits));
    if (extraTexCoordBuffers_.size() < lists) extraTexCoordBuffers_.resize(lists);
    for (size_t i = 0; i < lists; ++i) UploadList(extraTexCoordBuffers_[i], *extraTexCoords_[i], false);
    validBuffers_ |= ExtraTexCoordBuffersBit;
  }
  CurrentGLEntryPoints().CheckGLError();
}

void TMeshObject::SetValidBuffers(uint32_t mask) noexcept {
  if (mask == validBuffers_) return;
  validBuffers_ = mask;
  for (auto* buffer : {&vertexBuffer_, &normalBuffer_, &colorBuffer_, &texCoordBuffer_, &lightmapBuffer_})
    if (*buffer) (*buffer)->MarkDataChanged();
  for (const auto& buffer : extraTexCoordBuffers_)
    if (buffer) buffer->MarkDataChanged();
}

TGLVBOArrayBufferHandle* TMeshObject::ExtraTexCoordBuffer(int32_t index) const noexcept {
  if (index < 0 || size_t(index) >= extraTexCoordBuffers_.size()) return nullptr;
  return extraTexCoordBuffers_[size_t(index)].get();
}

void TMeshObject::InvalidateRenderData() {
  SetValidBuffers(0);
  const int32_t count = faceGroups_.Count();
  for (int32_t i = 0; i < count; ++i) faceGroups_.Get(i)->InvalidateRenderData();
}

// ---------------------------------------------------------------- lightmaps

void TMeshObject::EnableLightmapTexturing(TRenderContextInfo& rci) {
  if (!CurrentGLEntryPoints().ARB_multitexture || rci.MaterialsOff || lightmapTexturingOn_) return;
  SwitchLightmapTexturing(*rci.StateCache, true);
  lightmapTexturingOn_ = true;
}

void TMeshObject::DisableLightmapTexturing(TRenderContextInfo& rci) {
  if (!CurrentGLEntryPoints().ARB_multitexture || !lightmapTexturingOn_) return;
  SwitchLightmapTexturing(*rci.StateCache, false);
  lightmapTexturingOn_ = false;
}

// ---------------------------------------------------------------- mesh object list

void TMeshObjectList::PrepareVisible(TRenderContextInfo& rci) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TMeshObject* item = ItemAt(i); item->Visible()) item->PrepareMaterials(rci);
}

void TMeshObjectList::DrawVisible(TRenderContextInfo& rci) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TMeshObject* item = ItemAt(i); item->Visible()) item->Draw(rci);
}

}  // namespace vx
