// Pictures stored with a form: PNG and JPEG bytes decoded through FLTK's
// image support (libpng, libjpeg).
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <memory>
#include <span>

#include "platform/GLMaterial.h"

namespace vx {

enum class TPictureFormat { Png, Jpeg };

// Raises EReadError ("Invalid picture data") when the bytes do not decode.
std::unique_ptr<Fl_RGB_Image> DecodePicture(std::span<const unsigned char> bytes, TPictureFormat format);

// The picture as an OpenGL image: RGBA, rows from the bottom up.
TGLImage ToGLImage(const Fl_RGB_Image& picture);

}  // namespace vx
