// The stored data of the main window: its controls and their settings, the
// scene, the effect collection of `mesh` and the two pictures.
#pragma once

#include <span>
#include <vector>

#include "app/SceneData.h"
#include "gui/FormData.h"

namespace vx {

const TFormData& Form1Data();
const std::vector<TSceneObjectData>& Scene1Data();
// The scene object whose view the viewer shows.
inline constexpr const char* kViewerCamera = "Camera1";
// The cadencer's progress handler.
inline constexpr const char* kCadencerProgress = "GLCadencer1Progress";

// The stored effect collection of `mesh`: one explosion effect.
std::span<const unsigned char> MeshEffectsData();

}  // namespace vx
