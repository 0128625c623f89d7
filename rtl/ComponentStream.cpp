/*
 * Encodes and decodes tagged values: a tag byte, then a little-endian payload assembled one byte
 * at a time, so the result does not depend on the host's byte order. The reader checks each tag
 * and each length against the remaining bytes before allocating, so malformed input ends in
 * EReadError.
 */
#include "rtl/ComponentStream.h"

#include "rtl/Exceptions.h"

namespace vx {

namespace {
template <class T>
void WriteLittleEndian(TStream& stream, T value) {
  uint8_t bytes[sizeof(T)];
  // Each byte is taken from the value widened to 64 bits. For a negative int8 or int16, sign
  // extension only fills bits above those taken; int16 -2 gives the bytes FE FF.
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = uint8_t(uint64_t(value) >> (8 * i));
  stream.WriteBuffer(bytes, sizeof(T));
}

template <class T>
T ReadLittleEndian(TStream& stream) {
  uint8_t bytes[sizeof(T)];
  stream.ReadBuffer(bytes, sizeof(T));
  uint64_t value = 0;
  // The bytes are reassembled in a 64-bit value and narrowed to T, which restores the sign: FE FF
  // read as int16 comes back as -2.
  for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t(bytes[i]) << (8 * i);
  return T(value);
}

[[noreturn]] void RaiseInvalidValue(uint8_t tag) {
  throw EReadError("Invalid stored value (tag " + std::to_string(tag) + ")");
}
}  // namespace

// ---------------------------------------------------------------- writer

void TValueWriter::WriteTag(StreamValue tag) {
  const uint8_t byte = uint8_t(tag);
  stream_.WriteBuffer(&byte, 1);
}

void TValueWriter::WriteInteger(int32_t value) {
  // Uses the narrowest width that holds the value. For example, 100 takes tag Int8 and one byte,
  // 1000 takes Int16 and two, and 70000 takes Int32 and four.
  if (value >= INT8_MIN && value <= INT8_MAX) {
    WriteTag(StreamValue::Int8);
    WriteLittleEndian(stream_, int8_t(value));
  } else if (value >= INT16_MIN && value <= INT16_MAX) {
    WriteTag(StreamValue::Int16);
    WriteLittleEndian(stream_, int16_t(value));
  } else {
    WriteTag(StreamValue::Int32);
    WriteLittleEndian(stream_, value);
  }
}

void TValueWriter::WriteString(std::string_view text) {
  // A 255-byte text keeps a one-byte length, while a 256-byte text switches to LongText with a
  // four-byte length.
  if (text.size() <= 255) {
    WriteTag(StreamValue::ShortText);
    WriteLittleEndian(stream_, uint8_t(text.size()));
  } else {
    if (text.size() > size_t(INT32_MAX)) throw EWriteError("Text too long to store");
    WriteTag(StreamValue::LongText);
    WriteLittleEndian(stream_, int32_t(text.size()));
  }
  stream_.WriteBuffer(text.data(), int64_t(text.size()));
}

// ---------------------------------------------------------------- reader

uint8_t TValueReader::ReadTag() { return ReadLittleEndian<uint8_t>(stream_); }

int32_t TValueReader::ReadInteger() {
  const uint8_t tag = ReadTag();
  switch (StreamValue(tag)) {
    case StreamValue::Int8: return ReadLittleEndian<int8_t>(stream_);
    case StreamValue::Int16: return ReadLittleEndian<int16_t>(stream_);
    case StreamValue::Int32: return ReadLittleEndian<int32_t>(stream_);
    default: RaiseInvalidValue(tag);
  }
}

std::string TValueReader::ReadString() {
  const uint8_t tag = ReadTag();
  switch (StreamValue(tag)) {
    case StreamValue::ShortText: return ReadBytes(ReadLittleEndian<uint8_t>(stream_));
    case StreamValue::LongText:
    // Utf8Text has the same four-byte length as LongText, and its bytes are returned unchanged.
    case StreamValue::Utf8Text: return ReadBytes(ReadLittleEndian<int32_t>(stream_));
    default: RaiseInvalidValue(tag);
  }
}

std::string TValueReader::ReadBytes(int64_t count) {
  // Each byte counts once, so a length past the stream's end fails here before the string is
  // allocated.
  CheckCount(count, 1);
  std::string bytes(size_t(count), '\0');
  stream_.ReadBuffer(bytes.data(), count);
  return bytes;
}

void TValueReader::CheckCount(int64_t count, int64_t minItemBytes) {
  // For example, with minItemBytes 1, a count of 10 with 4 bytes left raises, as does any negative
  // count.
  if (count < 0 || count * minItemBytes > stream_.Remaining())
    throw EReadError("Stored count " + std::to_string(count) + " exceeds the stream");
}

}  // namespace vx
