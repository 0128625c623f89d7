// Writes a picture as a PNG file (8-bit RGBA, no interlace), so that a
// person can look at what a test rendered.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vxtest {

// `rgba` holds width x height pixels of 4 bytes, rows from the bottom up
// (as glReadPixels gives them). Raises std::runtime_error when the file
// cannot be written.
void WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba);

}  // namespace vxtest
