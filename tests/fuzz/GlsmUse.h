// What the viewer does with a ".glsm" file, as one call for the fuzz target
// and the tests of hostile files.
#pragma once

#include <string>
#include <string_view>

namespace vxfuzz {

// Loads `bytes` as a ".glsm" stream into a mesh scene object that centres
// itself as the viewer's does. A file that does not load ends in the
// exception the load raised (a kind of vx::Exception). A file that loads is
// then used as the viewer uses it, over an OpenGL driver whose calls do
// nothing: bounds and extents, triangles with and without texture
// coordinates and normals, a copy of the mesh object list, a store that
// must load again and store the same bytes as the copy, a frame in every
// drawing path with the skinned objects deformed, the explosion armed and
// stepped for a few frames, then reset, and the morph targets morphed to.
// Returns what went wrong in a step after the load, or an empty text when
// everything held.
std::string LoadAndUse(std::string_view bytes);

}  // namespace vxfuzz
