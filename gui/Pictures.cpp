/*
 * Turns stored PNG or JPEG bytes into an FLTK image and rejects anything that failed to decode. It
 * also copies such an image into a bottom-up RGBA TGLImage.
 */
#include "gui/Pictures.h"

#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_PNG_Image.H>

#include <climits>

#include "rtl/Exceptions.h"

namespace vx {

namespace {

// Smallest baseline JPEG: start-of-image, a frame, tables and an end.
constexpr size_t kJpegMinimum = 125;

bool IsJpeg(std::span<const unsigned char> bytes) {
  // libjpeg reads a buffer up to its end-of-image marker: insist on both
  // ends, so that decoding stops inside the bytes.
  const size_t n = bytes.size();
  return n >= kJpegMinimum && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[n - 2] == 0xFF && bytes[n - 1] == 0xD9;
}

}  // namespace

std::unique_ptr<Fl_RGB_Image> DecodePicture(std::span<const unsigned char> bytes, TPictureFormat format) {
  // Fl_PNG_Image takes the length as an int.
  if (bytes.size() > size_t(INT_MAX)) throw EReadError("Invalid picture data");
  std::unique_ptr<Fl_RGB_Image> picture;
  switch (format) {
    case TPictureFormat::Png:
      picture = std::make_unique<Fl_PNG_Image>(nullptr, bytes.data(), int(bytes.size()));
      break;
    case TPictureFormat::Jpeg:
      if (!IsJpeg(bytes)) throw EReadError("Invalid picture data");
      // This constructor takes no length, which is why IsJpeg must first find the end marker
      // inside the bytes.
      picture = std::make_unique<Fl_JPEG_Image>(nullptr, bytes.data());
      break;
  }
  // A format not listed leaves the pointer null. An image with no size, no depth or no data array
  // is also refused, since ToGLImage reads data()[0].
  if (!picture || picture->fail() || picture->w() <= 0 || picture->h() <= 0 || picture->d() < 1 ||
      picture->count() < 1)
    throw EReadError("Invalid picture data");
  return picture;
}

TGLImage ToGLImage(const Fl_RGB_Image& picture) {
  TGLImage image;
  image.Width = picture.w();
  image.Height = picture.h();
  image.Pixels.resize(size_t(image.Width) * size_t(image.Height) * 4);
  const int depth = picture.d();
  // An ld() of zero means the rows are packed: a 3-pixel-wide RGB image has 9-byte rows.
  const int rowBytes = picture.ld() ? picture.ld() : picture.w() * depth;
  const auto* data = reinterpret_cast<const unsigned char*>(picture.data()[0]);
  for (int y = 0; y < image.Height; ++y) {
    const unsigned char* source = data + size_t(y) * size_t(rowBytes);
    // FLTK rows run from the top down. In a 4-row image, source row 0 lands in target row 3.
    uint8_t* target = &image.Pixels[size_t(image.Height - 1 - y) * size_t(image.Width) * 4];
    for (int x = 0; x < image.Width; ++x, source += depth, target += 4) {
      const bool grey = depth < 3;
      target[0] = source[0];
      target[1] = grey ? source[0] : source[1];
      target[2] = grey ? source[0] : source[2];
      // Depth 1 is grey, 2 is grey with alpha, 3 is RGB and 4 is RGBA. Without alpha, a pixel is
      // opaque.
      target[3] = depth == 2 ? source[1] : depth == 4 ? source[3] : 255;
    }
  }
  return image;
}

}  // namespace vx
