// The OpenGL state cache of a rendering context.
//
// Every capability switch, material colour, texture unit, texture binding,
// front-face setting, point size, blend function and display-list compile
// or call of the drawing code goes through it, and it makes no OpenGL call
// when the requested state is already current.
//
// It stays truthful:
// - It starts from OpenGL's initial state, so it must be created with a
//   fresh context (or told Invalidate() after foreign code changed state).
// - While a display list is compiled (GL_COMPILE) nothing is executed: every
//   request is passed into the list, none is skipped, and the cache keeps the
//   values that are really current. Client-side state (the client-active
//   texture unit) is not compiled and is tracked as usual.
// - A list remembers which state its compile touched. Calling it makes the
//   cache forget exactly that state (all state for a list it did not see
//   compiled), so the next request for it is sent again.
// - While GL_COLOR_MATERIAL may be on, glColor changes material colours
//   behind the cache's back: material colours are then always sent and
//   never remembered.
// Unknown state is sent on the next request and known from then on.
#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/GLEntryPoints.h"
#include "platform/VectorTypes.h"

namespace vx {

class TGLStateCache {
public:
  static constexpr int kMaxTextureUnits = 8;

  explicit TGLStateCache(TGLEntryPoints& gl);
  TGLStateCache(const TGLStateCache&) = delete;
  TGLStateCache& operator=(const TGLStateCache&) = delete;

  // Capabilities. A texture target (GL_TEXTURE_2D, ...) is switched on the
  // active texture unit, as SetTextureTargetEnabled does.
  void EnableCap(GLenum cap) { SetCapEnabled(cap, true); }
  void DisableCap(GLenum cap) { SetCapEnabled(cap, false); }
  void SetCapEnabled(GLenum cap, bool on);
  std::optional<bool> CapEnabled(GLenum cap) const;  // empty: not known

  // Material colours of one face (GL_FRONT, GL_BACK or GL_FRONT_AND_BACK),
  // sent in this order, each only when it differs from the current one.
  void SetMaterialColors(GLenum face, const TVector& emission, const TVector& ambient, const TVector& diffuse,
                         const TVector& specular, GLfloat shininess);
  // GL_EMISSION, GL_AMBIENT, GL_DIFFUSE or GL_SPECULAR of GL_FRONT or GL_BACK.
  std::optional<TVector> MaterialColor(GLenum face, GLenum parameter) const;
  std::optional<GLfloat> MaterialShininess(GLenum face) const;

  // Texture units, counted from 0 (GL_TEXTURE0). Units other than 0 need
  // GL_ARB_multitexture; asking for one without it raises EOpenGLError.
  void SetActiveTextureUnit(int unit);
  std::optional<int> ActiveTextureUnit() const;
  void SetClientActiveTextureUnit(int unit);
  int ClientActiveTextureUnit() const noexcept { return clientActiveUnit_; }
  // Switches a texture target on the active unit.
  void SetTextureTargetEnabled(GLenum target, bool on);
  std::optional<bool> TextureTargetEnabled(int unit, GLenum target) const;
  // Binds `name` to `target` of `unit`: the unit is made active for the bind
  // and the unit that was active before is made active again.
  void BindTexture(int unit, GLenum target, GLuint name);
  std::optional<GLuint> TextureBinding(int unit, GLenum target) const;
  // GL_TEXTURE_ENV_MODE of `unit` (the unit is active only for the call).
  void SetTextureEnvMode(int unit, GLenum mode);
  std::optional<GLenum> TextureEnvMode(int unit) const;
  // A texture name was deleted: bindings to it went back to 0.
  void TextureDeleted(GLuint name);

  // Front-face winding (GL_CCW or GL_CW) and its flip.
  void SetFrontFace(GLenum mode);
  void FlipFrontFace();
  std::optional<GLenum> FrontFace() const;

  void SetPointSize(GLfloat size);
  std::optional<GLfloat> PointSize() const;

  void SetBlendFunc(GLenum source, GLenum destination);
  std::optional<std::pair<GLenum, GLenum>> BlendFunc() const;

  // Display lists. NewList/EndList bracket a compile; compiles do not nest.
  void NewList(GLuint list, GLenum mode);
  void EndList();
  void CallDisplayList(GLuint list);
  bool CompilingDisplayList() const noexcept { return compiling_; }
  // A list name was deleted: what the cache knew of its contents is dropped.
  void DisplayListDeleted(GLuint list);

  // Forgets all server-side state (after foreign code changed it).
  void Invalidate();

private:
  static constexpr int kTargetCount = 4;  // 1D, 2D, 3D, cube map
  static constexpr int kColorCount = 4;   // emission, ambient, diffuse, specular

  struct TUnitState {
    std::array<std::optional<bool>, kTargetCount> enabled;
    std::array<std::optional<GLuint>, kTargetCount> binding;
    std::optional<GLenum> envMode;
  };
  struct TFaceMaterial {
    std::array<std::optional<TVector>, kColorCount> colors;
    std::optional<GLfloat> shininess;
  };
  // What a list's compile touched, forgotten when the list is called. The
  // lists it calls are kept by name: they may be compiled anew later.
  struct TTouched {
    std::vector<GLenum> caps;
    std::vector<GLuint> calledLists;
    bool activeUnit = false;
    bool textureUnits = false;
    bool materials = false;
    bool frontFace = false;
    bool pointSize = false;
    bool blendFunc = false;
  };

  // True when a request must be sent whatever the cache holds.
  bool SendAll() const noexcept { return compiling_; }
  // True when sent requests are executed now (and so may be remembered).
  bool Executes() const noexcept { return !compiling_ || listMode_ == GL_COMPILE_AND_EXECUTE; }

  void CheckUnit(int unit) const;
  void ActivateUnit(int unit);
  std::optional<int>& TrackedActiveUnit() { return compiling_ ? listActiveUnit_ : activeUnit_; }
  bool MaterialColorsTracked() const;
  void SetCap(GLenum cap, bool on);
  void ForgetCap(GLenum cap);
  void ForgetMaterialColors();
  void ForgetList(GLuint list, std::vector<GLuint>& visited);
  void Forget(const TTouched& touched, std::vector<GLuint>& visited);
  void ForgetAll();
  void ResetToInitialState();

  TGLEntryPoints& gl_;

  std::vector<std::pair<GLenum, bool>> caps_;  // known capabilities
  std::optional<int> activeUnit_;
  int clientActiveUnit_ = 0;
  std::array<TUnitState, kMaxTextureUnits> units_;
  std::array<TFaceMaterial, 2> materials_;  // front, back
  std::optional<GLenum> frontFace_;
  std::optional<GLfloat> pointSize_;
  std::optional<std::pair<GLenum, GLenum>> blendFunc_;

  bool compiling_ = false;
  GLuint compiledList_ = 0;
  GLenum listMode_ = GL_COMPILE;
  TTouched touched_;
  // Inside a compile: the active unit and winding as the list leaves them
  // (unknown until the list sets them), for restores and flips in the list.
  std::optional<int> listActiveUnit_;
  std::optional<GLenum> listFrontFace_;
  std::unordered_map<GLuint, TTouched> listContents_;
};

}  // namespace vx
