// Makes the two pictures stored with the viewer's main window and writes
// them as a C++ source of byte arrays (and, for a person to look at, as
// files beside it):
//   the logo shown in the bottom panel, a 200 x 97 PNG, 8-bit RGBA: the
//   word VEXPLO over shards flying out of a centre;
//   the mesh material's texture picture, a 512 x 512 baseline JPEG: a soft
//   chequer of warm tones.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// libjpeg's header expects size_t and FILE to be declared before it.
#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<unsigned char>;

// ------------------------------------------------------------- the logo

constexpr int kLogoWidth = 200;
constexpr int kLogoHeight = 97;

// 5 x 7 glyphs of the letters the logo needs, one row a string.
struct Glyph {
  char letter;
  const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'V', {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."}},
    {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
    {'X', {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"}},
    {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
    {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
};

const Glyph& GlyphOf(char letter) {
  for (const Glyph& glyph : kGlyphs)
    if (glyph.letter == letter) return glyph;
  throw std::logic_error("no glyph");
}

struct Rgba {
  uint8_t r, g, b, a;
};

Bytes MakeLogoPixels() {
  std::vector<Rgba> pixels(size_t(kLogoWidth) * kLogoHeight, Rgba{0, 0, 0, 0});
  auto put = [&](int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < kLogoWidth && y < kLogoHeight) pixels[size_t(y) * kLogoWidth + x] = c;
  };
  // Shards: small triangles on rays out of the centre, fading outwards.
  const double cx = kLogoWidth / 2.0, cy = kLogoHeight / 2.0;
  for (int ray = 0; ray < 24; ++ray) {
    const double angle = ray * (2 * M_PI / 24) + 0.13 * (ray % 3);
    for (int step = 1; step <= 4; ++step) {
      const double d = 18.0 + step * 22.0 + (ray % 4) * 3;
      const double sx = cx + std::cos(angle) * d * 1.6, sy = cy + std::sin(angle) * d * 0.7;
      const int size = 5 - step;
      const uint8_t alpha = uint8_t(230 - step * 45);
      for (int dy = -size; dy <= size; ++dy)
        for (int dx = -size; dx <= size; ++dx)
          if (std::abs(dx) + std::abs(dy) <= size) put(int(sx) + dx, int(sy) + dy, Rgba{214, 120, 60, alpha});
    }
  }
  // The word, each glyph cell 5 x 5 pixels, with a dark edge.
  const char* word = "VEXPLO";
  const int cell = 5, advance = 6 * cell;
  const int textWidth = 6 * advance - cell, left = (kLogoWidth - textWidth) / 2, top = (kLogoHeight - 7 * cell) / 2;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; word[i]; ++i) {
      const Glyph& glyph = GlyphOf(word[i]);
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          if (glyph.rows[row][col] != 'X') continue;
          const int x0 = left + i * advance + col * cell, y0 = top + row * cell;
          for (int dy = -1; dy <= cell; ++dy)
            for (int dx = -1; dx <= cell; ++dx) {
              const bool inner = dx >= 0 && dy >= 0 && dx < cell && dy < cell;
              if (pass == 0 && !inner) put(x0 + dx, y0 + dy, Rgba{40, 30, 90, 255});
              if (pass == 1 && inner) {
                const uint8_t shade = uint8_t(150 + (row * 12));
                put(x0 + dx, y0 + dy, Rgba{40, uint8_t(shade / 2), shade, 255});
              }
            }
        }
    }
  Bytes bytes(pixels.size() * 4);
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  return bytes;
}

Bytes EncodePng(const Bytes& rgba, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: out of memory");
  Bytes out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: encoding failed");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* target = static_cast<Bytes*>(png_get_io_ptr(p));
        target->insert(target->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + size_t(y) * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ------------------------------------------------------ the texture picture

constexpr int kTextureSize = 512;

Bytes MakeTexturePixels() {
  Bytes rgb(size_t(kTextureSize) * kTextureSize * 3);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      const bool dark = ((x / 64) + (y / 64)) % 2 == 1;
      const double wave = 0.5 + 0.5 * std::sin(x * 0.049) * std::cos(y * 0.037);
      unsigned char* p = &rgb[(size_t(y) * kTextureSize + x) * 3];
      p[0] = static_cast<unsigned char>((dark ? 150 : 220) + 30 * wave);
      p[1] = static_cast<unsigned char>((dark ? 110 : 180) + 30 * wave);
      p[2] = static_cast<unsigned char>((dark ? 90 : 150) + 20 * wave);
    }
  return rgb;
}

Bytes EncodeJpeg(const Bytes& rgb, int width, int height) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);  // baseline, Huffman, no progression
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&rgb[size_t(cinfo.next_scanline) * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

// ------------------------------------------------------------- output

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

void WriteArray(std::ofstream& out, const char* name, const Bytes& bytes) {
  out << "extern const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) out << (i % 20 == 0 ? "\n  " : "") << unsigned(bytes[i]) << ",";
  out << "\n};\nextern const unsigned long " << name << "Size = " << bytes.size() << ";\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source to write> <folder for the picture files>\n", argv[0]);
    return 2;
  }
  try {
    const Bytes logo = EncodePng(MakeLogoPixels(), kLogoWidth, kLogoHeight);
    const Bytes texture = EncodeJpeg(MakeTexturePixels(), kTextureSize, kTextureSize);
    WriteFile(std::string(argv[2]) + "/vexplo-logo.png", logo);
    WriteFile(std::string(argv[2]) + "/vexplo-texture.jpg", texture);
    std::ofstream out(argv[1]);
    out << "// Made by vexplo_make_pictures; do not edit.\n\n";
    WriteArray(out, "kForm1LogoPng", logo);
    WriteArray(out, "kForm1TextureJpeg", texture);
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vexplo_make_pictures: %s\n", error.what());
    return 1;
  }
  return 0;
}
