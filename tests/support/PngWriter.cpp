/*
 * Builds a whole PNG file in memory and writes it in one go. The rows are reordered top first,
 * each gets filter byte 0, and the result is deflated with zlib's compress2. The signature then
 * comes first, followed by IHDR, IDAT and IEND chunks, each framed by PutChunk with a big-endian
 * length and a CRC.
 */
#include "tests/support/PngWriter.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vxtest {

namespace {

void PutBigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBigEndian32(out, uint32_t(data.size()));
  const size_t typeStart = out.size();
  out.append(type);
  out.append(data);
  // The CRC covers only the type and data just appended, read back from out at typeStart; the
  // length field before them is left out.
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeStart);
  PutBigEndian32(out, uint32_t(crc32(0, checked, uInt(type.size() + data.size()))));
}

}  // namespace

void WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
  const size_t rowBytes = size_t(width) * 4;
  if (width <= 0 || height <= 0 || rgba.size() != rowBytes * size_t(height))
    throw std::runtime_error("WritePng: the pixels do not match the size");

  // Each row, top row first, after its filter byte (0: none).
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * size_t(height));
  // Input rows run bottom up, so y walks from height - 1 down to 0. For height 2, the file gets
  // input row 1 and then row 0.
  for (int y = height - 1; y >= 0; --y) {
    raw.push_back(0);
    const uint8_t* row = rgba.data() + size_t(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  // compressBound gives the worst-case deflated size. compress2 overwrites packedSize with the
  // bytes it actually used, and resize keeps just those.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), uLong(raw.size()),
                Z_BEST_SPEED) != Z_OK)
    throw std::runtime_error("WritePng: compression failed");
  packed.resize(packedSize);

  std::string header;
  PutBigEndian32(header, uint32_t(width));
  PutBigEndian32(header, uint32_t(height));
  header += std::string{8, 6, 0, 0, 0};  // 8 bits per channel, RGBA, deflate, no filter set, no interlace

  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), std::streamsize(file.size()));
  if (!out) throw std::runtime_error("WritePng: cannot write " + path);
}

}  // namespace vxtest
