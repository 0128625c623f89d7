// The archive reader and writer and their binary forms.
//
// The binary form puts a one-byte value kind before every value but raw
// byte blocks; multi-byte numbers are little-endian. The reader treats its
// input as hostile: a value that the stream cannot deliver in full, a
// length that runs past the end of the stream and an unknown kind all end
// the read with EReadError.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/Classes.h"
#include "rtl/Streams.h"

namespace vx {

// Fixed-width numbers in the archive's byte order (little-endian), whatever
// the host's: the first `sizeof(T)` bytes at p, and the low `bytes` bytes of
// v stored at p.
template <class T>
T LoadLittleEndian(const uint8_t* p) noexcept {
  std::make_unsigned_t<T> v = 0;
  for (size_t i = sizeof(T); i-- > 0;) v = std::make_unsigned_t<T>((v << 8) | p[i]);
  return T(v);
}
inline void StoreLittleEndian(uint8_t* p, uint32_t v, int bytes = 4) noexcept {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

enum class ValueKind : uint8_t {
  ListFinish = 0,
  ListStart = 1,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Extended = 5,
  ShortText = 6,
  BoolFalse = 8,
  BoolTrue = 9,
  LongText = 12,
  WideText = 18,
  Utf8Text = 20,
};

// The 80-bit extended-precision real as its 10 bytes on the wire: a 64-bit
// significand with an explicit leading bit, then 15 bits of exponent biased
// by 16383 and the sign bit, all little-endian. Conversions are explicit and
// never reinterpret a native long double.
struct Extended80 {
  std::array<uint8_t, 10> bytes{};

  static Extended80 FromDouble(double value) noexcept;
  static Extended80 FromLongDouble(long double value) noexcept;
  long double ToLongDouble() const noexcept;
  double ToDouble() const noexcept { return double(ToLongDouble()); }
  friend bool operator==(const Extended80&, const Extended80&) = default;
};

class TVirtualReader;
class TVirtualWriter;

// Class values of readers and writers: what a store or restore operation
// creates on its stream when chosen at run time.
struct TReaderClass {
  const TClass* meta;
  std::unique_ptr<TVirtualReader> (*create)(TStream& stream);
};
struct TWriterClass {
  const TClass* meta;
  std::unique_ptr<TVirtualWriter> (*create)(TStream& stream);
};

template <class Reader>
const TReaderClass* ReaderClassOf() noexcept {
  static const TReaderClass cls{&Reader::StaticClass(),
                                [](TStream& s) -> std::unique_ptr<TVirtualReader> { return std::make_unique<Reader>(s); }};
  return &cls;
}
template <class Writer>
const TWriterClass* WriterClassOf() noexcept {
  static const TWriterClass cls{&Writer::StaticClass(),
                                [](TStream& s) -> std::unique_ptr<TVirtualWriter> { return std::make_unique<Writer>(s); }};
  return &cls;
}

// Deepest nesting of object lists that a reader accepts. Every bone is an
// object list, so this also bounds a chain of bones: the root list and one
// list per bone, kMaxArchiveNesting - 1 bones at most. Reading is the
// deepest of the walks over such a chain, at under 1 KB of stack per level
// even with the sanitizers (bench/StackDepth.cpp measures them all), so the
// deepest accepted archive takes about an eighth of an 8 MiB stack.
inline constexpr int kMaxArchiveNesting = 1024;

class TVirtualReader : public TObject {
  VX_CLASS(TVirtualReader)
public:
  explicit TVirtualReader(TStream& stream) : stream_(stream) {}

  TStream& Stream() const noexcept { return stream_; }

  virtual void ReadBytes(void* buffer, int64_t count);
  virtual uint8_t PeekValueKind();
  virtual int32_t ReadInt();
  virtual bool ReadBool();
  virtual std::string ReadStr();
  virtual Extended80 ReadReal();
  virtual void ReadListStart();
  virtual void ReadListFinish();
  virtual bool AtListFinish();

  [[noreturn]] void RaiseReadTypeError() const;

  // Refuses a count of items of `itemSize` bytes read from the archive when
  // it is negative or its bytes exceed what the stream still holds.
  // Call before allocating anything for the items.
  void CheckCount(int64_t count, int64_t itemSize);

  // Bounds how deeply nested lists may recurse while reading.
  class NestingGuard {
  public:
    explicit NestingGuard(TVirtualReader& reader);
    ~NestingGuard() { --reader_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    TVirtualReader& reader_;
  };

private:
  TStream& stream_;
  int nesting_ = 0;
};

class TVirtualWriter : public TObject {
  VX_CLASS(TVirtualWriter)
public:
  explicit TVirtualWriter(TStream& stream) : stream_(stream) {}

  TStream& Stream() const noexcept { return stream_; }

  virtual void WriteBytes(const void* buffer, int64_t count);
  virtual void WriteInt(int32_t value);
  virtual void WriteBool(bool value);
  virtual void WriteStr(std::string_view text);
  virtual void WriteReal(const Extended80& value);
  virtual void WriteListStart();
  virtual void WriteListFinish();

private:
  TStream& stream_;
};

class TBinaryReader : public TVirtualReader {
  VX_CLASS(TBinaryReader)
public:
  using TVirtualReader::TVirtualReader;

  void ReadBytes(void* buffer, int64_t count) override;
  uint8_t PeekValueKind() override;
  int32_t ReadInt() override;
  bool ReadBool() override;
  std::string ReadStr() override;
  Extended80 ReadReal() override;
  void ReadListStart() override;
  void ReadListFinish() override;
  bool AtListFinish() override;

  uint8_t ReadValueKind();
  std::u16string ReadWideStrOfKind(uint8_t kind);
};

class TBinaryWriter : public TVirtualWriter {
  VX_CLASS(TBinaryWriter)
public:
  using TVirtualWriter::TVirtualWriter;

  void WriteBytes(const void* buffer, int64_t count) override;
  void WriteInt(int32_t value) override;
  void WriteBool(bool value) override;
  void WriteStr(std::string_view text) override;
  void WriteReal(const Extended80& value) override;
  void WriteListStart() override;
  void WriteListFinish() override;

  virtual void WriteNarrowStr(std::string_view text);
  virtual void WriteWideStr(std::u16string_view text);
};

// Lenient UTF-8 to UTF-16 decoding: trailing bytes are not tested, overlong
// forms are accepted, values above U+10FFFF give U+FFFD. A sequence cut
// short by the end of the input gives U+FFFD and ends the decoding.
std::u16string Utf8ToWide(std::string_view bytes);

}  // namespace vx
