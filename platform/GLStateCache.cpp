/*
 * Implements the cache with one optional per piece of state, where empty means unknown and forces
 * the next request through to OpenGL. Setters share one pattern. They note what a compile touches
 * and skip the call only outside a compile when the cached value matches. Then they send the call
 * and store the value only when it runs now. Calling a list replays its recorded TTouched through
 * ForgetList and Forget, and ForgetAll and Invalidate drop all server-side state.
 */
#include "platform/GLStateCache.h"

#include <algorithm>
#include <string>

namespace vx {

namespace {

// Positions here index TUnitState's enabled and binding arrays; TargetIndex gives -1 for any other
// target, which then has no cached slot.
constexpr GLenum kTextureTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
// Same order as TFaceMaterial::colors and the arguments of SetMaterialColors.
constexpr GLenum kColorParameters[] = {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};

// Capabilities whose initial state OpenGL fixes and the drawing code uses.
constexpr GLenum kInitiallyOff[] = {
    GL_ALPHA_TEST,  GL_BLEND,         GL_COLOR_MATERIAL, GL_CULL_FACE,           GL_DEPTH_TEST,
    GL_FOG,         GL_LIGHTING,      GL_LIGHT0,         GL_LIGHT1,              GL_LIGHT2,
    GL_LIGHT3,      GL_LIGHT4,        GL_LIGHT5,         GL_LIGHT6,              GL_LIGHT7,
    GL_LINE_SMOOTH, GL_LINE_STIPPLE,  GL_NORMALIZE,      GL_POINT_SMOOTH,        GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_SMOOTH, GL_RESCALE_NORMAL, GL_SCISSOR_TEST, GL_STENCIL_TEST,      GL_COLOR_LOGIC_OP};
// With kInitiallyOff these seed caps_; any other capability stays unknown until first set.
constexpr GLenum kInitiallyOn[] = {GL_DITHER, GL_MULTISAMPLE};

int TargetIndex(GLenum target) {
  for (int i = 0; i < int(std::size(kTextureTargets)); ++i) {
    if (kTextureTargets[i] == target) return i;
  }
  return -1;
}

// GL_FRONT_AND_BACK throws here; only SetMaterialColors accepts it, by splitting it.
int FaceIndex(GLenum face) {
  if (face == GL_FRONT) return 0;
  if (face == GL_BACK) return 1;
  throw EOpenGLError("Material face must be GL_FRONT or GL_BACK, not " + std::to_string(face));
}

GLenum TextureUnitEnum(int unit) { return GLenum(GL_TEXTURE0 + unit); }

}  // namespace

TGLStateCache::TGLStateCache(TGLEntryPoints& gl) : gl_(gl) { ResetToInitialState(); }

void TGLStateCache::ResetToInitialState() {
  caps_.clear();
  for (GLenum cap : kInitiallyOff) caps_.emplace_back(cap, false);
  for (GLenum cap : kInitiallyOn) caps_.emplace_back(cap, true);
  activeUnit_ = 0;
  clientActiveUnit_ = 0;
  for (TUnitState& unit : units_) {
    unit.enabled.fill(false);
    unit.binding.fill(0u);
    unit.envMode = GL_MODULATE;
  }
  for (TFaceMaterial& face : materials_) {
    // OpenGL's initial material: emission 0, ambient 0.2, diffuse 0.8, specular 0, alpha 1.
    face.colors = {TVector{0, 0, 0, 1}, TVector{0.2f, 0.2f, 0.2f, 1}, TVector{0.8f, 0.8f, 0.8f, 1},
                   TVector{0, 0, 0, 1}};
    face.shininess = 0.0f;
  }
  frontFace_ = GL_CCW;
  pointSize_ = 1.0f;
  blendFunc_ = std::pair<GLenum, GLenum>(GL_ONE, GL_ZERO);
}

// ---- capabilities

std::optional<bool> TGLStateCache::CapEnabled(GLenum cap) const {
  // Texture targets belong to a unit: answered for the active unit, unknown while that unit is
  // unknown.
  if (TargetIndex(cap) >= 0) {
    if (!activeUnit_) return std::nullopt;
    return TextureTargetEnabled(*activeUnit_, cap);
  }
  for (const auto& [known, on] : caps_) {
    if (known == cap) return on;
  }
  return std::nullopt;
}

// Updates in place or appends, so each capability appears at most once in caps_.
void TGLStateCache::SetCap(GLenum cap, bool on) {
  for (auto& [known, state] : caps_) {
    if (known == cap) {
      state = on;
      return;
    }
  }
  caps_.emplace_back(cap, on);
}

void TGLStateCache::ForgetCap(GLenum cap) {
  std::erase_if(caps_, [cap](const auto& entry) { return entry.first == cap; });
  // Colour tracking may have been on, so material colours become unknown too.
  if (cap == GL_COLOR_MATERIAL) ForgetMaterialColors();
}

void TGLStateCache::SetCapEnabled(GLenum cap, bool on) {
  if (TargetIndex(cap) >= 0) {
    SetTextureTargetEnabled(cap, on);
    return;
  }
  // Pushed on every call during a compile, so a cap may repeat; forgetting it twice is harmless.
  if (compiling_) touched_.caps.push_back(cap);
  // An unknown state equals neither true nor false, so it is sent.
  if (!SendAll() && CapEnabled(cap) == on) return;
  if (on) {
    gl_.glEnable(cap);
  } else {
    gl_.glDisable(cap);
  }
  // With GL_COMPILE nothing runs, so the real value stays cached. Switching GL_COLOR_MATERIAL off
  // leaves colours unknown but tracked, so the next SetMaterialColors sends and then remembers
  // them.
  if (Executes()) {
    SetCap(cap, on);
    // Colour tracking copies the current colour into the material at once.
    if (cap == GL_COLOR_MATERIAL && on) ForgetMaterialColors();
  }
}

// ---- materials

bool TGLStateCache::MaterialColorsTracked() const { return CapEnabled(GL_COLOR_MATERIAL) == false; }

void TGLStateCache::SetMaterialColors(GLenum face, const TVector& emission, const TVector& ambient,
                                      const TVector& diffuse, const TVector& specular, GLfloat shininess) {
  if (face == GL_FRONT_AND_BACK) {
    SetMaterialColors(GL_FRONT, emission, ambient, diffuse, specular, shininess);
    SetMaterialColors(GL_BACK, emission, ambient, diffuse, specular, shininess);
    return;
  }
  TFaceMaterial& cached = materials_[FaceIndex(face)];
  if (compiling_) touched_.materials = true;
  // True only while GL_COLOR_MATERIAL is known to be off; after ForgetAll it is unknown and
  // colours are sent on every call until the cap is set.
  const bool tracked = MaterialColorsTracked();
  const TVector* values[kColorCount] = {&emission, &ambient, &diffuse, &specular};
  for (int i = 0; i < kColorCount; ++i) {
    const TVector& value = *values[i];
    // Untracked colours are always sent and stored as unknown below.
    if (!SendAll() && tracked && cached.colors[i] == value) continue;
    const GLfloat rgba[4] = {value.x, value.y, value.z, value.w};
    gl_.glMaterialfv(face, kColorParameters[i], rgba);
    if (Executes()) {
      cached.colors[i] = tracked ? std::optional<TVector>(value) : std::nullopt;
    }
  }
  if (!SendAll() && cached.shininess == shininess) return;
  gl_.glMaterialf(face, GL_SHININESS, shininess);
  if (Executes()) cached.shininess = shininess;
}

// Throws for GL_FRONT_AND_BACK and for any parameter other than the four colours.
std::optional<TVector> TGLStateCache::MaterialColor(GLenum face, GLenum parameter) const {
  const TFaceMaterial& cached = materials_[FaceIndex(face)];
  for (int i = 0; i < kColorCount; ++i) {
    if (kColorParameters[i] == parameter) return cached.colors[i];
  }
  throw EOpenGLError("Not a material colour: " + std::to_string(parameter));
}

std::optional<GLfloat> TGLStateCache::MaterialShininess(GLenum face) const {
  return materials_[FaceIndex(face)].shininess;
}

void TGLStateCache::ForgetMaterialColors() {
  for (TFaceMaterial& face : materials_) face.colors = {};
}

// ---- texture units

void TGLStateCache::CheckUnit(int unit) const {
  if (unit < 0 || unit >= kMaxTextureUnits) {
    throw EOpenGLError("Texture unit " + std::to_string(unit) + " is out of range");
  }
  if (unit != 0 && !gl_.ARB_multitexture) {
    throw EOpenGLError("Texture unit " + std::to_string(unit) + " needs GL_ARB_multitexture");
  }
}

// Makes `unit` active, whatever the cache holds.
void TGLStateCache::ActivateUnit(int unit) {
  // Without GL_ARB_multitexture only unit 0 passes CheckUnit, so no call is needed.
  if (gl_.ARB_multitexture) gl_.glActiveTexture(TextureUnitEnum(unit));
  // Inside a compile this records the unit the list leaves active; the real active unit changes
  // then only with GL_COMPILE_AND_EXECUTE.
  TrackedActiveUnit() = unit;
  if (compiling_) {
    touched_.activeUnit = true;
    if (Executes()) activeUnit_ = unit;
  }
}

void TGLStateCache::SetActiveTextureUnit(int unit) {
  CheckUnit(unit);
  if (!SendAll() && activeUnit_ == unit) return;
  ActivateUnit(unit);
}

std::optional<int> TGLStateCache::ActiveTextureUnit() const { return activeUnit_; }

void TGLStateCache::SetClientActiveTextureUnit(int unit) {
  CheckUnit(unit);
  // Client state is never compiled into a list: always executed at once.
  if (clientActiveUnit_ == unit) return;
  if (gl_.ARB_multitexture) gl_.glClientActiveTexture(TextureUnitEnum(unit));
  clientActiveUnit_ = unit;
}

void TGLStateCache::SetTextureTargetEnabled(GLenum target, bool on) {
  if (compiling_) touched_.textureUnits = true;
  const int t = TargetIndex(target);
  // Null when the target has no slot or the active unit is unknown; such requests are always sent.
  std::optional<bool>* state = (t >= 0 && activeUnit_) ? &units_[*activeUnit_].enabled[t] : nullptr;
  if (!SendAll() && state && *state == on) return;
  if (on) {
    gl_.glEnable(target);
  } else {
    gl_.glDisable(target);
  }
  // Nothing is remembered for an unslotted target or a compile that does not execute.
  if (!Executes() || t < 0) return;
  if (state) {
    *state = on;
  } else {
    // Switched on a unit the cache cannot name: any unit may have changed.
    for (TUnitState& unit : units_) unit.enabled[t].reset();
  }
}

std::optional<bool> TGLStateCache::TextureTargetEnabled(int unit, GLenum target) const {
  const int t = TargetIndex(target);
  if (t < 0 || unit < 0 || unit >= kMaxTextureUnits) return std::nullopt;
  return units_[unit].enabled[t];
}

void TGLStateCache::BindTexture(int unit, GLenum target, GLuint name) {
  CheckUnit(unit);
  if (compiling_) touched_.textureUnits = true;
  const int t = TargetIndex(target);
  std::optional<GLuint>* state = t >= 0 ? &units_[unit].binding[t] : nullptr;
  if (!SendAll() && state && *state == name) return;
  // Inside a compile this is the list's own active unit. Example: active 2, bind on 0: activate 0,
  // bind, activate 2.
  const std::optional<int> previous = TrackedActiveUnit();
  if (previous != unit) ActivateUnit(unit);
  gl_.glBindTexture(target, name);
  // An unknown previous unit is not restored; ActivateUnit already recorded `unit` as active.
  if (previous && *previous != unit) ActivateUnit(*previous);
  if (Executes() && state) *state = name;
}

std::optional<GLuint> TGLStateCache::TextureBinding(int unit, GLenum target) const {
  const int t = TargetIndex(target);
  if (t < 0 || unit < 0 || unit >= kMaxTextureUnits) return std::nullopt;
  return units_[unit].binding[t];
}

void TGLStateCache::SetTextureEnvMode(int unit, GLenum mode) {
  CheckUnit(unit);
  if (compiling_) touched_.textureUnits = true;
  std::optional<GLenum>& state = units_[unit].envMode;
  if (!SendAll() && state == mode) return;
  const std::optional<int> previous = TrackedActiveUnit();
  if (previous != unit) ActivateUnit(unit);
  gl_.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
  if (previous && *previous != unit) ActivateUnit(*previous);
  if (Executes()) state = mode;
}

std::optional<GLenum> TGLStateCache::TextureEnvMode(int unit) const {
  if (unit < 0 || unit >= kMaxTextureUnits) return std::nullopt;
  return units_[unit].envMode;
}

void TGLStateCache::TextureDeleted(GLuint name) {
  // Name 0 is ignored; known bindings to the name become 0, unknown ones stay unknown.
  if (name == 0) return;
  for (TUnitState& unit : units_) {
    for (std::optional<GLuint>& binding : unit.binding) {
      if (binding == name) binding = 0u;
    }
  }
}

// ---- front face, point size, blending

void TGLStateCache::SetFrontFace(GLenum mode) {
  if (compiling_) touched_.frontFace = true;
  if (!SendAll() && frontFace_ == mode) return;
  gl_.glFrontFace(mode);
  // Kept in either list mode, so a later flip in the same list starts from this value.
  if (compiling_) listFrontFace_ = mode;
  if (Executes()) frontFace_ = mode;
}

void TGLStateCache::FlipFrontFace() {
  GLenum current;
  // Example: compiling with frontFace_ GL_CCW, a first flip sends GL_CW into the list; a second
  // sends GL_CCW.
  if (compiling_ && listFrontFace_) {
    current = *listFrontFace_;
  } else {
    // A list that has not set the winding itself is taken to run with the
    // winding current now.
    if (!frontFace_) {
      GLint queried = GL_CCW;
      // A get is executed at once even during a compile, so this reads the current winding.
      gl_.glGetIntegerv(GL_FRONT_FACE, &queried);
      frontFace_ = GLenum(queried);
    }
    current = *frontFace_;
  }
  SetFrontFace(current == GL_CW ? GL_CCW : GL_CW);
}

std::optional<GLenum> TGLStateCache::FrontFace() const { return frontFace_; }

void TGLStateCache::SetPointSize(GLfloat size) {
  if (compiling_) touched_.pointSize = true;
  if (!SendAll() && pointSize_ == size) return;
  gl_.glPointSize(size);
  if (Executes()) pointSize_ = size;
}

std::optional<GLfloat> TGLStateCache::PointSize() const { return pointSize_; }

void TGLStateCache::SetBlendFunc(GLenum source, GLenum destination) {
  if (compiling_) touched_.blendFunc = true;
  const std::pair<GLenum, GLenum> wanted(source, destination);
  if (!SendAll() && blendFunc_ == wanted) return;
  gl_.glBlendFunc(source, destination);
  if (Executes()) blendFunc_ = wanted;
}

std::optional<std::pair<GLenum, GLenum>> TGLStateCache::BlendFunc() const { return blendFunc_; }

// ---- display lists

void TGLStateCache::NewList(GLuint list, GLenum mode) {
  if (compiling_) throw EOpenGLError("A display list is already being compiled");
  gl_.glNewList(list, mode);
  compiling_ = true;
  compiledList_ = list;
  listMode_ = mode;
  // Each compile records from scratch; the list's active unit and winding start unknown.
  touched_ = {};
  listActiveUnit_.reset();
  listFrontFace_.reset();
}

void TGLStateCache::EndList() {
  if (!compiling_) throw EOpenGLError("No display list is being compiled");
  gl_.glEndList();
  compiling_ = false;
  // Replaces whatever an earlier compile of the same name recorded.
  listContents_[compiledList_] = std::move(touched_);
  touched_ = {};
}

void TGLStateCache::CallDisplayList(GLuint list) {
  gl_.glCallList(list);
  // With GL_COMPILE the call is only recorded; with GL_COMPILE_AND_EXECUTE it also runs, so its
  // state is forgotten below as well.
  if (compiling_) {
    touched_.calledLists.push_back(list);
    // What the call changes at replay is not known before then.
    listActiveUnit_.reset();
    listFrontFace_.reset();
    if (!Executes()) return;
  }
  // Stops lists that call each other or themselves from recursing forever.
  std::vector<GLuint> visited;
  ForgetList(list, visited);
}

// A later call of this name forgets all state, as for any list not seen compiled.
void TGLStateCache::DisplayListDeleted(GLuint list) { listContents_.erase(list); }

// ---- forgetting

void TGLStateCache::ForgetList(GLuint list, std::vector<GLuint>& visited) {
  if (std::find(visited.begin(), visited.end(), list) != visited.end()) return;
  visited.push_back(list);
  const auto contents = listContents_.find(list);
  if (contents == listContents_.end()) {
    ForgetAll();  // a list the cache did not see compiled may change anything
  } else {
    Forget(contents->second, visited);
  }
}

void TGLStateCache::Forget(const TTouched& touched, std::vector<GLuint>& visited) {
  // Nested lists are forgotten first, each at most once per call.
  for (GLuint called : touched.calledLists) ForgetList(called, visited);
  for (GLenum cap : touched.caps) ForgetCap(cap);
  if (touched.activeUnit) activeUnit_.reset();
  // Whole tables are dropped, since the compile recorded only that some entry was touched.
  if (touched.textureUnits) units_ = {};
  if (touched.materials) materials_ = {};
  if (touched.frontFace) frontFace_.reset();
  if (touched.pointSize) pointSize_.reset();
  if (touched.blendFunc) blendFunc_.reset();
}

// clientActiveUnit_ is kept: client state is not compiled into lists.
void TGLStateCache::ForgetAll() {
  caps_.clear();
  activeUnit_.reset();
  units_ = {};
  materials_ = {};
  frontFace_.reset();
  pointSize_.reset();
  blendFunc_.reset();
}

void TGLStateCache::Invalidate() {
  ForgetAll();
  // Foreign code may have switched the client-active unit too.
  if (gl_.ARB_multitexture) gl_.glClientActiveTexture(GL_TEXTURE0);
  clientActiveUnit_ = 0;
}

}  // namespace vx
