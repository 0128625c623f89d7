// The camera, the light source and the dummy cube.
#pragma once

#include <cstdint>

#include "platform/GLEntryPoints.h"
#include "platform/SceneGraph.h"

namespace vx {

// A transformation node that draws nothing; its children move with it.
class TGLDummyCube : public TGLBaseSceneObject {
  VX_CLASS(TGLDummyCube)
public:
  float CubeSize() const noexcept { return cubeSize_; }
  void SetCubeSize(float size);

  void CopyFrom(const TPersistent* source) override;

private:
  float cubeSize_ = 1;
};

// The camera. With a target object it looks at the target's origin; the
// up vector (in world coordinates) tells which way is up on screen.
// Perspective: the focal length is the distance, in pixels, at which the
// viewport's size is seen; the near plane lies at NearPlane and the far
// plane at DepthOfView in front of the camera.
class TGLCamera : public TGLBaseSceneObject {
  VX_CLASS(TGLCamera)
public:
  // Orbits stop this many degrees short of the poles.
  static constexpr float kPoleMargin = 1.0f;

  TGLBaseSceneObject* TargetObject() const noexcept { return targetObject_; }
  void SetTargetObject(TGLBaseSceneObject* target);

  float FocalLength() const noexcept { return focalLength_; }
  void SetFocalLength(float focalLength);
  float DepthOfView() const noexcept { return depthOfView_; }
  void SetDepthOfView(float depthOfView);
  float NearPlane() const noexcept { return nearPlane_; }
  void SetNearPlane(float nearPlane);

  // Moves the camera on the sphere about its target's origin through its
  // current position: the pitch change (degrees) moves it away from the up
  // pole (towards the other), stopping kPoleMargin short of either pole;
  // the turn change (degrees) turns it about the up axis, right-handed.
  // The distance is kept and the camera's direction points at the target
  // afterwards. Without a target nothing happens.
  void OrbitTarget(float pitchDelta, float turnDelta);

  // Projection for a viewport of width x height pixels.
  TMatrix ProjectionMatrix(int width, int height) const;
  // World to eye coordinates, looking at the target (or along the
  // direction without one).
  TMatrix ViewMatrix() const;

  void Notification(TObject* component, TOperation operation) override;
  void CopyFrom(const TPersistent* source) override;

private:
  TGLBaseSceneObject* targetObject_ = nullptr;
  float focalLength_ = 50;
  float depthOfView_ = 100;
  float nearPlane_ = 1;
};

// A positional light. It shines from its world position; with a spot
// cut-off below 180 degrees it is a spot along SpotDirection (in its own
// frame).
class TGLLightSource : public TGLBaseSceneObject {
  VX_CLASS(TGLLightSource)
public:
  TGLLightSource();

  bool Shining() const noexcept { return shining_; }
  void SetShining(bool shining);

  const TVector& Ambient() const noexcept { return ambient_; }
  void SetAmbient(const TVector& color);
  const TVector& Diffuse() const noexcept { return diffuse_; }
  void SetDiffuse(const TVector& color);
  const TVector& Specular() const noexcept { return specular_; }
  void SetSpecular(const TVector& color);

  float ConstAttenuation() const noexcept { return constAttenuation_; }
  void SetConstAttenuation(float value);
  float LinearAttenuation() const noexcept { return linearAttenuation_; }
  void SetLinearAttenuation(float value);
  float QuadraticAttenuation() const noexcept { return quadraticAttenuation_; }
  void SetQuadraticAttenuation(float value);

  float SpotCutOff() const noexcept { return spotCutOff_; }
  void SetSpotCutOff(float degrees);
  float SpotExponent() const noexcept { return spotExponent_; }
  void SetSpotExponent(float value);
  TGLCoordinates3& SpotDirection() noexcept { return spotDirection_; }
  const TGLCoordinates3& SpotDirection() const noexcept { return spotDirection_; }
  void SetSpotDirection(const TGLCoordinates3* value) { spotDirection_.CopyFrom(value); }

  // Sets up GL light `light` (GL_LIGHT0 + i); the modelview must hold the
  // view matrix.
  void SetupLight(TGLEntryPoints& gl, GLenum light) const;

  void CopyFrom(const TPersistent* source) override;

private:
  bool shining_ = true;
  TVector ambient_{0, 0, 0, 1};
  TVector diffuse_{1, 1, 1, 1};
  TVector specular_{1, 1, 1, 1};
  float constAttenuation_ = 1;
  float linearAttenuation_ = 0;
  float quadraticAttenuation_ = 0;
  float spotCutOff_ = 180;
  float spotExponent_ = 0;
  TGLCoordinates3 spotDirection_;
};

}  // namespace vx
