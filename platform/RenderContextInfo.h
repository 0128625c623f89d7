// The render-context record handed to every render operation of one render
// of the scene. It is a plain record: zero-initialise it (`TRenderContextInfo
// rci{};`), then the renderer fills in its own fields.
#pragma once

#include <cstdint>

namespace vx {

class TGLMaterialLibrary;
class TGLStateCache;

struct TRenderContextInfo {
  // Library in which the face groups of the mesh being drawn find their
  // materials; null: they draw without materials of their own.
  TGLMaterialLibrary* CurrentMaterialLibrary = nullptr;
  // Library whose materials are the lightmaps of the mesh being drawn.
  TGLMaterialLibrary* CurrentLightmapLibrary = nullptr;
  // Purpose of the render pass; 1 makes the array declaration skip its
  // texture-unit bookkeeping.
  uint8_t RenderPurpose = 0;
  // The rendering context's state cache.
  TGLStateCache* StateCache = nullptr;
  // Copies of the buffer's settings for this render.
  bool FaceCullingOn = false;
  bool LightingOn = false;
  bool FogOn = false;
  bool DepthTestOn = false;
  // Draw geometry only, without applying any material.
  bool MaterialsOff = false;
  // Draw the geometry directly in every pass instead of through display lists.
  bool DrawWithoutLists = false;
};

}  // namespace vx
