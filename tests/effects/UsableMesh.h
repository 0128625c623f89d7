// Using a loaded ".glsm" file in every way the library offers, for the tests
// that hold the rule "whatever loads works all the way".
#pragma once

#include <string>

namespace vxtest {

// Loads `file` (the bytes of a ".glsm" file) into a mesh scene object, keeps
// a copy of its mesh object list as the viewer does, draws it through the
// recording context in every drawing path (display list and direct, buffer
// objects and client memory, with and without a material library grouped
// by material or in runs, with a lightmap library, materials off, without
// multitexture), extracts its triangles with and without texture
// coordinates and normals, explodes it, restores it from the copy and
// draws it again. Each step that raises adds a test failure naming the
// step. Returns the bytes of the mesh object list stored after all that,
// or an empty text when the file did not load.
std::string UseLoadedFile(const std::string& file);

}  // namespace vxtest
