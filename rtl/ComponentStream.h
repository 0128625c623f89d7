// Reading and writing values in the component stream encoding, in which
// stored form data (component settings, effect collections) is kept: a
// one-byte value tag before each value, multi-byte numbers little-endian.
//
// Integers are written in the smallest form that holds them and read in any
// width. Texts of up to 255 bytes are written as short texts, longer ones
// as long texts. The reader treats its input as outside input: an unknown
// tag, a length beyond the stream's end and a short read raise EReadError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Streams.h"

namespace vx {

enum class StreamValue : uint8_t {
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  ShortText = 6,
  LongText = 12,
  Utf8Text = 20,
};

class TValueWriter {
public:
  explicit TValueWriter(TStream& stream) : stream_(stream) {}

  void WriteInteger(int32_t value);
  void WriteString(std::string_view text);

private:
  void WriteTag(StreamValue tag);
  TStream& stream_;
};

class TValueReader {
public:
  explicit TValueReader(TStream& stream) : stream_(stream) {}

  TStream& Stream() const noexcept { return stream_; }

  int32_t ReadInteger();
  std::string ReadString();
  // Raises EReadError unless `count` items of at least `minItemBytes` bytes
  // each can still be in the stream. Call before allocating for them.
  void CheckCount(int64_t count, int64_t minItemBytes);

private:
  uint8_t ReadTag();
  std::string ReadBytes(int64_t count);
  TStream& stream_;
};

}  // namespace vx
