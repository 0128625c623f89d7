/*
 * Converts 80-bit extended reals to and from native doubles and long doubles, and implements the
 * archive reader and writer. The abstract base classes throw EAbstractError from every value
 * method. The binary pair writes a kind byte and then a little-endian payload, and reads them
 * back, raising a read type error when the kind byte is not one the call accepts. Every length
 * read from the stream passes CheckCount before a buffer is allocated for it. NestingGuard keeps a
 * depth count on the reader, and Utf8ToWide decodes the bytes of Utf8Text strings into UTF-16.
 */
#include "mesh/BinaryArchive.h"

#include <cmath>
#include <cstring>

#include "rtl/Exceptions.h"
#include "rtl/Text.h"

namespace vx {

VX_DEFINE_CLASS(TVirtualReader, TObject)
VX_DEFINE_CLASS(TVirtualWriter, TObject)
VX_DEFINE_CLASS(TBinaryReader, TVirtualReader)
VX_DEFINE_CLASS(TBinaryWriter, TVirtualWriter)

// ---------------------------------------------------------------- 80-bit real

namespace {
// A stored exponent e stands for 2^(e - bias): 16383 for the 15-bit extended exponent, 1023 for
// the 11-bit IEEE double exponent.
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

// Significand bytes 0–7 come lowest first, then the exponent with the sign in bit 15 in bytes 8–9,
// also lowest first; an exponent wider than 15 bits would reach the sign bit.
Extended80 PackExtended(bool negative, uint16_t exponent, uint64_t significand) noexcept {
  Extended80 e;
  for (int i = 0; i < 8; ++i) e.bytes[size_t(i)] = uint8_t(significand >> (8 * i));
  const uint16_t top = uint16_t(exponent | (negative ? 0x8000u : 0u));
  e.bytes[8] = uint8_t(top);
  e.bytes[9] = uint8_t(top >> 8);
  return e;
}
}  // namespace

// Works on the raw IEEE bits, so no rounding happens: every double fits exactly, because the
// extended form has a wider exponent and 11 more significand bits.
Extended80 Extended80::FromDouble(double value) noexcept {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int exponent = int((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  // The double's fraction moves up by 11 to sit under the explicit leading bit, so a NaN keeps its
  // payload and an infinity has only that bit set.
  if (exponent == 0x7FF)  // infinity or NaN
    return PackExtended(negative, 0x7FFF, (uint64_t(1) << 63) | (fraction << 11));
  if (exponent == 0) {
    if (fraction == 0) return PackExtended(negative, 0, 0);
    // Subnormal double: normal in the wider exponent range.
    const int shift = __builtin_clzll(fraction);
    // Example: fraction 1 (the smallest subnormal, 2^-1074) has 63 leading zeros, so the
    // significand becomes 2^63 and the exponent 16383 + 63 - 1074 - 63 = 15309, which decodes to
    // 2^63 · 2^(15309 - 16383 - 63) = 2^-1074.
    return PackExtended(negative, uint16_t(kExtendedBias + 63 - 1074 - shift), fraction << shift);
  }
  // Example: 1.0 has stored exponent 1023, which gives 16383, and fraction 0, which gives a
  // significand of exactly 2^63.
  return PackExtended(negative, uint16_t(exponent - kDoubleBias + kExtendedBias), (uint64_t(1) << 63) | (fraction << 11));
}

// Builds the value arithmetically from frexp and ldexp, so it works whatever the host's long
// double layout is.
Extended80 Extended80::FromLongDouble(long double value) noexcept {
  // Every NaN gives the same significand; only its sign is kept.
  if (std::isnan(value)) return PackExtended(std::signbit(value), 0x7FFF, 0xC000000000000000ull);
  if (std::isinf(value)) return PackExtended(std::signbit(value), 0x7FFF, uint64_t(1) << 63);
  // The sign comes from signbit, so -0.0 keeps its sign bit.
  if (value == 0) return PackExtended(std::signbit(value), 0, 0);
  const bool negative = value < 0;
  int exp2 = 0;
  const long double mantissa = std::frexp(std::fabs(value), &exp2);  // in [0.5, 1)
  // frexp gives value = m · 2^exp2, and the wire form reads as s · 2^(e - 16383 - 63) with s = m ·
  // 2^64. So e = exp2 - 1 + 16383. Example: for 1.0, m = 0.5 and exp2 = 1, so e = 16383 and s =
  // 2^63.
  int biased = exp2 - 1 + kExtendedBias;
  long double scaled = std::ldexp(mantissa, 64);
  // Denormals are read with an exponent of 1 (see ToLongDouble), so the significand is scaled down
  // by 2^(biased - 1) to give the same value at e = 0.
  if (biased <= 0) {  // below the normal range: denormal
    scaled = std::ldexp(scaled, biased - 1);
    biased = 0;
  }
  // Too large for 15 bits: the result becomes an infinity of the same sign.
  if (biased >= 0x7FFF) return PackExtended(negative, 0x7FFF, uint64_t(1) << 63);
  // The conversion to uint64_t truncates any bits below the 64th.
  return PackExtended(negative, uint16_t(biased), uint64_t(scaled));
}

// Reassembles the little-endian fields and evaluates significand · 2^(e - 16383 - 63) with ldexp,
// rather than reinterpreting memory.
long double Extended80::ToLongDouble() const noexcept {
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[size_t(i)];
  const uint16_t top = uint16_t(bytes[8] | (bytes[9] << 8));
  const bool negative = (top & 0x8000) != 0;
  const int exponent = top & 0x7FFF;
  long double magnitude;
  if (exponent == 0x7FFF) {
    // All-ones exponent: infinity when nothing below the explicit bit is set, NaN otherwise; the
    // explicit bit itself is ignored.
    magnitude = (significand << 1) == 0 ? HUGE_VALL : NAN;
  } else {
    // A zero exponent is scaled like an exponent of 1, which is how denormals are encoded.
    // Example: bytes for 1.0 have significand 2^63 and e = 16383, so scale = -63 and the result is
    // 1.0.
    const int scale = (exponent == 0 ? 1 : exponent) - kExtendedBias - 63;
    magnitude = std::ldexp(static_cast<long double>(significand), scale);
  }
  return negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------- virtual reader

void TVirtualReader::ReadBytes(void*, int64_t) { throw EAbstractError(); }
// The base reader's value methods all throw EAbstractError; a concrete reader has to override
// every one it is asked to read with.
uint8_t TVirtualReader::PeekValueKind() { throw EAbstractError(); }
int32_t TVirtualReader::ReadInt() { throw EAbstractError(); }
bool TVirtualReader::ReadBool() { throw EAbstractError(); }
std::string TVirtualReader::ReadStr() { throw EAbstractError(); }
Extended80 TVirtualReader::ReadReal() { throw EAbstractError(); }
void TVirtualReader::ReadListStart() { throw EAbstractError(); }
void TVirtualReader::ReadListFinish() { throw EAbstractError(); }
bool TVirtualReader::AtListFinish() { throw EAbstractError(); }

// Prefixes the runtime class name so the message shows which reader format failed.
void TVirtualReader::RaiseReadTypeError() const { throw EReadError(ClassName() + ", read type error"); }

// Guards every length read from the archive before anything is allocated for it.
void TVirtualReader::CheckCount(int64_t count, int64_t itemSize) {
  if (count < 0) throw EReadError(ClassName() + ", negative count in archive (" + std::to_string(count) + ")");
  const int64_t remaining = stream_.Remaining();
  // Dividing the remaining byte count avoids the overflow that count * itemSize could cause.
  // Example: 10 bytes left, itemSize 2, count 6: 6 > 5, so end-of-data is raised. An itemSize of 0
  // or less skips the size test; only the sign test applies.
  if (itemSize > 0 && count > remaining / itemSize)
    RaiseEndOfData(stream_.Position(), count * itemSize, remaining);
}

// The limit is checked before the increment, so a guard that throws never raised the depth and
// needs no destructor run to undo it.
TVirtualReader::NestingGuard::NestingGuard(TVirtualReader& reader) : reader_(reader) {
  if (reader_.nesting_ >= kMaxArchiveNesting)
    throw EReadError(reader_.ClassName() + ", lists nested deeper than " + std::to_string(kMaxArchiveNesting));
  ++reader_.nesting_;
}

// ---------------------------------------------------------------- virtual writer

void TVirtualWriter::WriteBytes(const void*, int64_t) { throw EAbstractError(); }
void TVirtualWriter::WriteInt(int32_t) { throw EAbstractError(); }
void TVirtualWriter::WriteBool(bool) { throw EAbstractError(); }
void TVirtualWriter::WriteStr(std::string_view) { throw EAbstractError(); }
void TVirtualWriter::WriteReal(const Extended80&) { throw EAbstractError(); }
void TVirtualWriter::WriteListStart() { throw EAbstractError(); }
void TVirtualWriter::WriteListFinish() { throw EAbstractError(); }

// ---------------------------------------------------------------- binary reader

void TBinaryReader::ReadBytes(void* buffer, int64_t count) { Stream().ReadBuffer(buffer, count); }

// Consumes the kind byte; ReadBytes raises if the stream is empty.
uint8_t TBinaryReader::ReadValueKind() {
  uint8_t kind;
  ReadBytes(&kind, 1);
  return kind;
}

// Leaves the byte in the stream; reports end-of-data (one byte wanted, none left) instead of
// returning a value.
uint8_t TBinaryReader::PeekValueKind() {
  uint8_t kind;
  if (!Stream().PeekByte(kind)) RaiseEndOfData(Stream().Position(), 1, 0);
  return kind;
}

// The kind byte picks the payload width, and each width is sign-extended through its signed type.
// Example: 03 FE FF is Int16 0xFFFE, which gives -2. The default case returns nothing because
// RaiseReadTypeError never returns.
int32_t TBinaryReader::ReadInt() {
  uint8_t payload[4];
  switch (ValueKind(ReadValueKind())) {
    case ValueKind::Int8: ReadBytes(payload, 1); return int8_t(payload[0]);
    case ValueKind::Int16: ReadBytes(payload, 2); return LoadLittleEndian<int16_t>(payload);
    case ValueKind::Int32: ReadBytes(payload, 4); return LoadLittleEndian<int32_t>(payload);
    default: RaiseReadTypeError();
  }
}

bool TBinaryReader::ReadBool() {
  switch (ValueKind(ReadValueKind())) {
    case ValueKind::BoolFalse: return false;
    case ValueKind::BoolTrue: return true;
    default: RaiseReadTypeError();
  }
}

// Accepts all four text kinds. Narrow kinds carry a length and raw bytes; wide and UTF-8 kinds go
// through ReadWideStrOfKind and are narrowed with WideToNarrow.
std::string TBinaryReader::ReadStr() {
  const uint8_t kind = ReadValueKind();
  int64_t length;
  switch (ValueKind(kind)) {
    case ValueKind::ShortText: {
      uint8_t n;
      ReadBytes(&n, 1);
      length = n;
      break;
    }
    case ValueKind::LongText: {
      uint8_t n[4];
      ReadBytes(n, 4);
      // The 32-bit length is signed, so a negative length is turned away by CheckCount below.
      length = LoadLittleEndian<int32_t>(n);
      break;
    }
    case ValueKind::WideText:
    case ValueKind::Utf8Text: return WideToNarrow(ReadWideStrOfKind(kind));
    default: RaiseReadTypeError();
  }
  // Example: a LongText length of 1000 with 20 bytes left raises end-of-data before the 1000-byte
  // string is built.
  CheckCount(length, 1);
  std::string text(size_t(length), '\0');
  if (length != 0) ReadBytes(text.data(), length);
  return text;
}

// The 4-byte count means UTF-16 units for WideText (two bytes each) and bytes for Utf8Text, so
// CheckCount is given the matching item size. Example: WideText with count 3 needs 6 bytes left in
// the stream.
std::u16string TBinaryReader::ReadWideStrOfKind(uint8_t kind) {
  if (ValueKind(kind) != ValueKind::WideText && ValueKind(kind) != ValueKind::Utf8Text) RaiseReadTypeError();
  uint8_t n[4];
  ReadBytes(n, 4);
  const int32_t count = LoadLittleEndian<int32_t>(n);
  if (ValueKind(kind) == ValueKind::WideText) {
    CheckCount(count, 2);
    std::u16string wide(size_t(count), u'\0');
    if (count != 0) {
      std::string raw(size_t(count) * 2, '\0');
      ReadBytes(raw.data(), int64_t(raw.size()));
      for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = char16_t(uint8_t(raw[2 * i]) | (uint8_t(raw[2 * i + 1]) << 8));
    }
    return wide;
  }
  CheckCount(count, 1);
  std::string bytes(size_t(count), '\0');
  if (count != 0) ReadBytes(bytes.data(), count);
  return Utf8ToWide(bytes);
}

// After the kind byte come exactly the 10 Extended80 bytes, copied without conversion.
Extended80 TBinaryReader::ReadReal() {
  if (ValueKind(ReadValueKind()) != ValueKind::Extended) RaiseReadTypeError();
  Extended80 value;
  ReadBytes(value.bytes.data(), int64_t(value.bytes.size()));
  return value;
}

void TBinaryReader::ReadListStart() {
  if (ValueKind(ReadValueKind()) != ValueKind::ListStart) RaiseReadTypeError();
}

void TBinaryReader::ReadListFinish() {
  if (ValueKind(ReadValueKind()) != ValueKind::ListFinish) RaiseReadTypeError();
}

// Peeks instead of reading, so a list loop can test for the end and still leave the marker for
// ReadListFinish.
bool TBinaryReader::AtListFinish() { return ValueKind(PeekValueKind()) == ValueKind::ListFinish; }

// ---------------------------------------------------------------- binary writer

namespace {
// Writes straight to the stream; used by the kinds that have no payload.
void WriteKind(TVirtualWriter& writer, ValueKind kind) {
  const uint8_t byte = uint8_t(kind);
  writer.Stream().WriteBuffer(&byte, 1);
}
}  // namespace

void TBinaryWriter::WriteBytes(const void* buffer, int64_t count) { Stream().WriteBuffer(buffer, count); }

// Picks the narrowest kind that holds the value. Example: 200 is outside -128..127, so it is
// written as 03 C8 00.
void TBinaryWriter::WriteInt(int32_t value) {
  uint8_t bytes[5];
  int size;
  if (value >= -128 && value <= 127) {
    bytes[0] = uint8_t(ValueKind::Int8);
    size = 1;
  } else if (value >= -32768 && value <= 32767) {
    bytes[0] = uint8_t(ValueKind::Int16);
    size = 2;
  } else {
    bytes[0] = uint8_t(ValueKind::Int32);
    size = 4;
  }
  // For negative values the low bytes of the two's complement are stored, and ReadInt's sign
  // extension restores them. Example: -129 is written as 03 7F FF.
  StoreLittleEndian(bytes + 1, uint32_t(value), size);
  Stream().WriteBuffer(bytes, 1 + size);
}

void TBinaryWriter::WriteBool(bool value) { WriteKind(*this, value ? ValueKind::BoolTrue : ValueKind::BoolFalse); }

void TBinaryWriter::WriteStr(std::string_view text) { WriteNarrowStr(text); }

// Kind byte and the 10 real bytes go out in one 11-byte write.
void TBinaryWriter::WriteReal(const Extended80& value) {
  uint8_t bytes[11];
  bytes[0] = uint8_t(ValueKind::Extended);
  std::memcpy(bytes + 1, value.bytes.data(), value.bytes.size());
  Stream().WriteBuffer(bytes, sizeof bytes);
}

void TBinaryWriter::WriteListStart() { WriteKind(*this, ValueKind::ListStart); }
void TBinaryWriter::WriteListFinish() { WriteKind(*this, ValueKind::ListFinish); }

// The limit matches the signed 32-bit length that ReadStr accepts. Up to 255 bytes take the
// two-byte ShortText header; longer text takes LongText. Example: 300 bytes give the header 0C 2C
// 01 00 00.
void TBinaryWriter::WriteNarrowStr(std::string_view text) {
  if (text.size() > size_t(INT32_MAX)) throw EWriteError("Text too long for the archive");
  const uint32_t n = uint32_t(text.size());
  if (n <= 255) {
    const uint8_t header[2] = {uint8_t(ValueKind::ShortText), uint8_t(n)};
    Stream().WriteBuffer(header, 2);
  } else {
    uint8_t header[5] = {uint8_t(ValueKind::LongText)};
    StoreLittleEndian(header + 1, n, 4);
    Stream().WriteBuffer(header, 5);
  }
  if (n > 0) Stream().WriteBuffer(text.data(), n);
}

void TBinaryWriter::WriteWideStr(std::u16string_view text) {
  // Half of INT32_MAX, so the byte count, twice the unit count, also stays within the signed
  // 32-bit range.
  if (text.size() > size_t(INT32_MAX / 2)) throw EWriteError("Text too long for the archive");
  const uint32_t n = uint32_t(text.size());
  uint8_t header[5] = {uint8_t(ValueKind::WideText)};
  StoreLittleEndian(header + 1, n, 4);
  Stream().WriteBuffer(header, 5);
  if (n > 0) {
    std::string units(size_t(n) * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      units[2 * i] = char(uint8_t(text[i]));
      units[2 * i + 1] = char(uint8_t(text[i] >> 8));
    }
    Stream().WriteBuffer(units.data(), int64_t(units.size()));
  }
}

// ---------------------------------------------------------------- UTF-8

std::u16string Utf8ToWide(std::string_view bytes) {
  // Decodes one sequence per loop pass; the table entry for each sequence length is subtracted
  // from the accumulated bytes.
  static constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                           0x03C82080u, 0xFA082080u, 0x82082080u};
  std::u16string wide;
  wide.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = uint8_t(bytes[i]);
    // Any byte below 0xC0, a stray continuation byte included, is taken as a one-byte sequence.
    const int trailing = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    // A sequence needs trailing + 1 bytes. Example: lead 0xE2 with only 2 bytes left gives 2 >= 2,
    // so U+FFFD is appended and decoding stops.
    if (size_t(trailing) >= bytes.size() - i) {  // cut short by the end of the input
      wide += u'\uFFFD';
      break;
    }
    uint32_t value = 0;
    // Each leading or continuation byte is added and shifted left by 6; the last byte is added
    // unshifted.
    for (int k = 0; k < trailing; ++k) value = (value + uint8_t(bytes[i++])) << 6;
    value += uint8_t(bytes[i++]);
    value -= kOffsets[trailing];
    if (value <= 0xFFFF) {
      wide += char16_t(value);
    } else if (value <= 0x10FFFF) {
      value -= 0x10000;
      wide += char16_t(0xD800 + (value >> 10));
      wide += char16_t(0xDC00 + (value & 0x3FF));
    } else {
      wide += u'\uFFFD';
    }
  }
  return wide;
}

}  // namespace vx
