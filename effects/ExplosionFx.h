// The explosion effect: a pre-effect of a mesh scene object that breaks the
// mesh into its triangles (faces) and makes them fly apart and spin, one
// step per rendering of the owner.
//
// Switched on, the next rendering captures the owner's triangles: every
// face gets a flight direction, a centre and three spin angles, and the
// owner's mesh object list is emptied (with a structure change), so that
// the owner draws nothing from then on. Every rendering then turns each
// face about its centre by its spins, moves it by its direction times
// Speed and draws all faces itself, in immediate mode, with culling off
// while it draws and switched on afterwards. Nothing depends on time.
//
// Directions. With Direction (0, 0, 0, 0) each face flies along the unit
// vector perpendicular to it that points against the right-hand normal of
// its corner order, turned by less than 45 degrees about a random
// coordinate axis; otherwise every face flies along Direction's x, y, z.
// Each face's normal is its flight direction, which does not turn.
//
// Random numbers come from the process-wide generator; per face, in this
// order: the axis (RandomInt(3)), the angle, the spins about x, y and z
// (RandomFloat each). A common Direction draws only the three spins.
//
// Stored form: nothing of its own (Speed, MaxSteps and Direction are not
// stored); the item is its class name and the effect base's parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "mesh/VectorLists.h"
#include "platform/GLCoordinates.h"
#include "platform/GLEffects.h"

namespace vx {

class TGLBExplosionFX : public TGLObjectPreEffect {
  VX_CLASS(TGLBExplosionFX)
public:
  // Appends the effect to `owner` (when given).
  explicit TGLBExplosionFX(TXCollection* owner);
  ~TGLBExplosionFX() override;

  std::string_view KindName() const override { return "ExplosionFx"; }
  std::string_view KindDescription() const override { return "Explosion FX"; }

  // Only stores the flag: the capture happens at the next rendering, and
  // switching off neither resets nor restores anything.
  bool Exploding() const noexcept { return exploding_; }
  void SetExploding(bool exploding) noexcept { exploding_ = exploding; }

  // Distance factor per step; a new value applies from the next step on.
  float Speed() const noexcept { return speed_; }
  void SetSpeed(float speed) noexcept { speed_ = speed; }
  // Steps after which the effect switches itself off; 0: no limit.
  int32_t MaxSteps() const noexcept { return maxSteps_; }
  void SetMaxSteps(int32_t maxSteps) noexcept { maxSteps_ = maxSteps; }

  // Common flight direction; (0, 0, 0, 0) gives every face its own. The
  // object is a point: its whole-vector setters make w 1.
  TGLCoordinates3& Direction() noexcept { return direction_; }
  const TGLCoordinates3& Direction() const noexcept { return direction_; }
  // Normalises `value` itself (x, y, z to unit length unless all are 0,
  // w := 0, its owner told), then copies its four values into Direction.
  void SetDirection(TGLCoordinates3& value);

  // Steps drawn since the last reset, counted only while MaxSteps is not 0.
  int32_t StepCounter() const noexcept { return stepCounter_; }
  int32_t FaceCount() const noexcept { return faceCount_; }
  // Three corners per face, in the owner's local frame, as last drawn.
  const TAffineVectorList& TriangleVertices() const noexcept { return *triangleVertices_; }
  // One item per face: the turn per step about x, y and z, in radians.
  const TAffineVectorList& FaceSpins() const noexcept { return faceSpins_; }
  const TAffineVectorList& FaceDirections() const noexcept { return faceDirections_; }
  const TAffineVectorList& FaceCentres() const noexcept { return faceCentres_; }

  // Switched off, step counter 0, every face dropped (lists released).
  // The owner's mesh is not touched.
  void ResetState();
  // Takes the triangles of the owner's visible mesh objects as the faces,
  // then empties the owner's mesh object list and signals the structure
  // change. An owner that is not a mesh switches the effect off instead.
  void CaptureTriangles();
  // While exploding: captures when no faces are held, then moves, turns
  // and draws every face one step.
  void RenderHook(TRenderContextInfo& rci) override;

private:
  void StepAndDrawFaces();
  void CountStep() noexcept;

  std::unique_ptr<TAffineVectorList> triangleVertices_;
  TAffineVectorList faceSpins_;
  // Each face's turn per step, made from its spins at the capture: the
  // spins never change afterwards, and the sines and products would
  // otherwise be recomputed every step.
  std::vector<TAffineMatrix> faceTurns_;
  TAffineVectorList faceDirections_;
  TAffineVectorList faceCentres_;
  bool exploding_ = false;
  int32_t faceCount_ = 0;
  float speed_ = 0;
  TGLCoordinates3 direction_;
  int32_t maxSteps_ = 0;
  int32_t stepCounter_ = 0;
};

// Item `index` of an effect collection taken as the explosion effect.
// Raises EListError for an index outside the items and EInvalidCast when
// the item is of another class.
TGLBExplosionFX& ExplosionEffectAt(const TXCollection& effects, int32_t index);

// Unit start-up and shutdown: the class in the registry of collection item
// classes, so that a stored effect collection can re-create the effect.
void InitializeExplosionFx();
void FinalizeExplosionFx() noexcept;

}  // namespace vx
