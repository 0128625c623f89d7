// The stored scene of a form: the scene objects as a tree of records, each
// with its kind, its parent and the settings that matter, read when the
// form is created. Vectors are (x, y, z, w); a vector left out keeps the
// object's default.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mesh/BaseMesh.h"
#include "platform/VectorTypes.h"

namespace vx {

class TGLScene;

enum class TSceneObjectKind { Camera, LightSource, DummyCube, FreeForm };

struct TSceneObjectData {
  TSceneObjectKind Kind;
  std::string Name{};
  std::string Parent{};  // empty: the scene's root
  std::optional<TVector> Position{};
  std::optional<TVector> Direction{};
  std::optional<TVector> Up{};
  std::optional<TVector> Scale{};
  // Camera.
  std::string TargetObject{};
  float DepthOfView = 100;
  float FocalLength = 50;
  // Light source.
  float ConstAttenuation = 1;
  float LinearAttenuation = 0;
  float QuadraticAttenuation = 0;
  float SpotCutOff = 180;
  float SpotExponent = 0;
  std::optional<TVector> SpotDirection{};
  // Dummy cube.
  float CubeSize = 1;
  // Free form: centring, material, texture picture (JPEG) and the stored
  // effect collection.
  TMeshAutoCenterings AutoCentering{};
  std::optional<TVector> FrontAmbient{};
  std::optional<TVector> FrontDiffuse{};
  std::optional<TVector> BackAmbient{};
  std::optional<TVector> BackDiffuse{};
  std::span<const unsigned char> TexturePicture{};
  std::span<const unsigned char> Effects{};
};

// Adds the objects to `scene`, parents before children. Target objects are
// resolved once every object exists. Raises EReadError for a parent or
// target that does not exist and passes on the errors of reading the
// effects or the picture.
void ReadSceneData(TGLScene& scene, const std::vector<TSceneObjectData>& objects);

// The object of that name in the scene taken as class T; raises EReadError
// when it is missing or of another class.
template <class T>
T& SceneObjectNamed(TGLScene& scene, std::string_view name);

[[noreturn]] void RaiseMissingSceneObject(std::string_view name, std::string_view className);

template <class T>
T& SceneObjectNamed(TGLScene& scene, std::string_view name) {
  TGLBaseSceneObject* object = scene.Objects().FindChild(name);
  if (!object || !object->Is<T>()) RaiseMissingSceneObject(name, T::StaticClass().Name());
  return static_cast<T&>(*object);
}

}  // namespace vx
