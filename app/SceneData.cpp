/*
 * Builds the scene from its stored records. ReadSceneData walks the list in order, makes each
 * object through CreateObject according to its kind, hangs it under the parent named in the record
 * (or under the scene's root) and then applies the name and any stored vectors. A parent has to
 * come earlier in the list than its children, because it is looked up by name at the moment the
 * child is added. Camera targets are set in a second pass, once every object exists.
 */
#include "app/SceneData.h"

#include "gui/Pictures.h"
#include "platform/GLEffects.h"
#include "platform/GLObjects.h"
#include "platform/SceneGraph.h"
#include "rtl/ComponentStream.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

namespace vx {

namespace {

// Makes a fresh object of the record's kind and applies only the settings that kind uses; the
// record's other fields are ignored here. The shared vectors (position, direction, up, scale) are
// left to ReadSceneData.
std::unique_ptr<TGLBaseSceneObject> CreateObject(const TSceneObjectData& data) {
  switch (data.Kind) {
    case TSceneObjectKind::Camera: {
      auto camera = std::make_unique<TGLCamera>();
      camera->SetDepthOfView(data.DepthOfView);
      camera->SetFocalLength(data.FocalLength);
      return camera;
    }
    case TSceneObjectKind::LightSource: {
      auto light = std::make_unique<TGLLightSource>();
      light->SetConstAttenuation(data.ConstAttenuation);
      light->SetLinearAttenuation(data.LinearAttenuation);
      light->SetQuadraticAttenuation(data.QuadraticAttenuation);
      light->SetSpotCutOff(data.SpotCutOff);
      light->SetSpotExponent(data.SpotExponent);
      if (data.SpotDirection) light->SpotDirection().SetAsVector(*data.SpotDirection);
      return light;
    }
    case TSceneObjectKind::DummyCube: {
      auto cube = std::make_unique<TGLDummyCube>();
      cube->SetCubeSize(data.CubeSize);
      return cube;
    }
    case TSceneObjectKind::FreeForm: {
      auto mesh = std::make_unique<TGLFreeForm>();
      mesh->SetAutoCentering(data.AutoCentering);
      TGLMaterial& material = mesh->Material();
      if (data.FrontAmbient) material.FrontProperties().Ambient = *data.FrontAmbient;
      if (data.FrontDiffuse) material.FrontProperties().Diffuse = *data.FrontDiffuse;
      if (data.BackAmbient) material.BackProperties().Ambient = *data.BackAmbient;
      if (data.BackDiffuse) material.BackProperties().Diffuse = *data.BackDiffuse;
      // The bytes are always decoded as JPEG, whatever they hold, and the result becomes the
      // material's texture image.
      if (!data.TexturePicture.empty())
        material.Texture().SetImage(ToGLImage(*DecodePicture(data.TexturePicture, TPictureFormat::Jpeg)));
      if (!data.Effects.empty()) {
        // The stored bytes are copied into a memory stream, which the value reader parses into the
        // mesh's effect collection.
        TMemoryStream stream(std::string(reinterpret_cast<const char*>(data.Effects.data()), data.Effects.size()));
        TValueReader reader(stream);
        mesh->Effects().ReadFromFiler(reader);
      }
      return mesh;
    }
  }
  // Reached only when Kind holds a value outside the four enumerators, since every listed case
  // returns.
  throw EReadError("Invalid property value: unknown scene object kind of \"" + data.Name + "\"");
}

}  // namespace

void ReadSceneData(TGLScene& scene, const std::vector<TSceneObjectData>& objects) {
  for (const TSceneObjectData& data : objects) {
    TGLBaseSceneObject* parent = &scene.Objects();
    if (!data.Parent.empty()) {
      parent = scene.Objects().FindChild(data.Parent);
      if (!parent) RaiseMissingSceneObject(data.Parent, TGLBaseSceneObject::StaticClass().Name());
    }
    // AddChild takes the new object and hands back a pointer to it, which is used below to name
    // and place it.
    TGLBaseSceneObject* object = parent->AddChild(CreateObject(data));
    object->SetName(data.Name);
    // The stored vectors already hold any turn, so no angle is set as well.
    if (data.Position) object->Position().SetAsVector(*data.Position);
    if (data.Direction) object->Direction().SetAsVector(*data.Direction);
    if (data.Up) object->Up().SetAsVector(*data.Up);
    if (data.Scale) object->Scale().SetAsVector(*data.Scale);
  }
  // A target can come later in the list than its camera. Camera1 targets mesh, which is added
  // last, so resolving it inside the first loop would fail. A record with a target must be a
  // camera, or SceneObjectNamed raises EReadError.
  for (const TSceneObjectData& data : objects)
    if (!data.TargetObject.empty())
      SceneObjectNamed<TGLCamera>(scene, data.Name)
          .SetTargetObject(&SceneObjectNamed<TGLBaseSceneObject>(scene, data.TargetObject));
}

void RaiseMissingSceneObject(std::string_view name, std::string_view className) {
  throw EReadError("Invalid property value: no scene object \"" + std::string(name) + "\" of class " +
                   std::string(className));
}

}  // namespace vx
