/*
 * Checks the binary archive reader and writer. Integers are written in the smallest of three
 * widths and read back from any width. Texts come in short, long, wide and UTF-8 kinds, booleans
 * and list markers are single kind bytes, and reals are 80-bit extended values. Readers check the
 * kind byte first and throw a read type error after consuming it. Cut or oversized input raises
 * EReadError, short writes raise EWriteError, and the virtual bases raise EAbstractError.
 */
#include "mesh/BinaryArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/Exceptions.h"
#include "tests/support/Bytes.h"

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;

namespace {

// Runs the given writes against a fresh string stream and returns every byte written.
template <class Write>
std::string Written(Write write) {
  TStringStream stream;
  TBinaryWriter writer(stream);
  write(writer);
  return stream.DataString();
}

struct IntCase {
  int32_t value;
  // The expected bytes are upper-case hex pairs separated by spaces.
  const char* hex;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.value << " as " << c.hex; }

class WriteIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(WriteIntTest, UsesTheSmallestFormAndReadsBack) {
  const IntCase& c = GetParam();
  const std::string bytes = Written([&](TBinaryWriter& w) { w.WriteInt(c.value); });
  // Each value must use the smallest width that holds it: 127 fits one byte after the kind, 128
  // needs two, and 32768 needs four.
  EXPECT_EQ(Hex(bytes), c.hex);
  TStringStream stream(bytes);
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.ReadInt(), c.value);
  // Reading back must consume exactly the written bytes.
  EXPECT_EQ(stream.Position(), stream.Size());
}

// Payloads are little-endian two's complement. For example, -129 as a 16-bit value is FF7F, so it
// is written as 03 7F FF.
INSTANTIATE_TEST_SUITE_P(Table, WriteIntTest,
                         ::testing::Values(IntCase{0, "02 00"}, IntCase{127, "02 7F"}, IntCase{128, "03 80 00"},
                                           IntCase{-128, "02 80"}, IntCase{-129, "03 7F FF"},
                                           IntCase{32767, "03 FF 7F"}, IntCase{32768, "04 00 80 00 00"},
                                           IntCase{-32768, "03 00 80"}, IntCase{-32769, "04 FF 7F FF FF"},
                                           IntCase{70000, "04 70 11 01 00"},
                                           IntCase{INT32_MIN, "04 00 00 00 80"},
                                           IntCase{INT32_MAX, "04 FF FF FF 7F"}),
                         [](const auto& info) {
                           // The value is widened to int64, so negating INT32_MIN does not
                           // overflow. Test names may not hold '-', hence the Minus prefix.
                           const int64_t v = info.param.value;
                           return (v < 0 ? "Minus" : "") + std::to_string(v < 0 ? -v : v);
                         });

TEST(BinaryReader, AcceptsIntegersWrittenWiderThanNeeded) {
  // The value 5 reads back as 5 from each width. Below, 03 FF FF is sign-extended to -1.
  for (const std::string& bytes : {Bytes({4, 5, 0, 0, 0}), Bytes({3, 5, 0}), Bytes({2, 5})}) {
    TStringStream stream(bytes);
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadInt(), 5) << Hex(bytes);
  }
  TStringStream stream(Bytes({3, 0xFF, 0xFF}));
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.ReadInt(), -1);
}

TEST(BinaryWriter, TextsBoolsAndListMarkers) {
  // A short text is a one-byte length followed by the raw bytes, embedded zeros included. A wide
  // text is a four-byte count of UTF-16 units followed by the units.
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteStr(""); })), "06 00");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteStr("abc"); })), "06 03 61 62 63");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteStr(std::string("a\0b", 3)); })), "06 03 61 00 62");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteBool(false); })), "08");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteBool(true); })), "09");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteListStart(); })), "01");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteListFinish(); })), "00");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteWideStr(u"AB"); })), "12 02 00 00 00 41 00 42 00");
  EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteWideStr(u""); })), "12 00 00 00 00");
}

TEST(BinaryWriter, TextLengthBoundaryBetweenShortAndLongForm) {
  const std::string text255(255, 'x');
  const std::string text256(256, 'y');
  const std::string short255 = Written([&](TBinaryWriter& w) { w.WriteStr(text255); });
  const std::string long256 = Written([&](TBinaryWriter& w) { w.WriteStr(text256); });
  // 255 still fits the one-byte length. 256 switches to kind 0C with a four-byte little-endian
  // length, where 00 01 00 00 is 256.
  EXPECT_EQ(short255, Bytes({6, 0xFF}) + text255);
  EXPECT_EQ(long256, Bytes({0x0C, 0x00, 0x01, 0x00, 0x00}) + text256);
  for (const std::string* text : {&text255, &text256}) {
    TStringStream stream(text == &text255 ? short255 : long256);
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadStr(), *text);
  }
}

// WriteStr must reach the text through the virtual WriteNarrowStr.
class UpperCaseWriter : public TBinaryWriter {
public:
  using TBinaryWriter::TBinaryWriter;
  // Upper-cases the text before passing it to the base, so the output shows whether WriteStr went
  // through this override.
  void WriteNarrowStr(std::string_view text) override {
    std::string upper(text);
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    TBinaryWriter::WriteNarrowStr(upper);
  }
};

TEST(BinaryWriter, WriteStrGoesThroughTheVirtualNarrowForm) {
  TStringStream stream;
  UpperCaseWriter writer(stream);
  writer.WriteStr("abc");
  EXPECT_EQ(Hex(stream.DataString()), "06 03 41 42 43");
}

struct ReadStrCase {
  std::string bytes;
  std::string text;
};

TEST(BinaryReader, ReadStrOfEveryTextKind) {
  const ReadStrCase cases[] = {
      {Bytes({0x0C, 0, 0, 0, 0}), ""},
      {Bytes({0x06, 0}), ""},
      {Bytes({0x12, 2, 0, 0, 0, 0x41, 0, 0x42, 0}), "AB"},
      {Bytes({0x14, 3, 0, 0, 0, 0x61, 0x62, 0x63}), "abc"},
      {Bytes({0x12, 0, 0, 0, 0}), ""},
      {Bytes({0x14, 0, 0, 0, 0}), ""},
      {Bytes({0x12, 1, 0, 0, 0, 0xE9, 0x00}), "\xC3\xA9"},                  // U+00E9 in UTF-8
      {Bytes({0x12, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {Bytes({0x12, 1, 0, 0, 0, 0x00, 0xD8}), "?"},                          // a lone surrogate
  };
  for (const ReadStrCase& c : cases) {
    TStringStream stream(c.bytes);
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadStr(), c.text) << Hex(c.bytes);
    // Each read must consume the whole encoding, including the count bytes of an empty text.
    EXPECT_EQ(stream.Position(), stream.Size()) << Hex(c.bytes);
  }
}

TEST(BinaryReader, PeekAndAtListFinishLeaveThePosition) {
  TStringStream stream(Bytes({1, 0}));
  TBinaryReader reader(stream);
  // Peeking reports the kind without moving the position.
  EXPECT_EQ(reader.PeekValueKind(), 1);
  EXPECT_EQ(stream.Position(), 0);
  reader.ReadListStart();
  // AtListFinish sees the finish marker 0 as the next byte and does not consume it.
  EXPECT_TRUE(reader.AtListFinish());
  EXPECT_EQ(stream.Position(), 1);
  reader.ReadListFinish();
  EXPECT_EQ(stream.Position(), 2);
}

struct TypeErrorCase {
  const char* name;
  std::string bytes;
  void (*read)(TBinaryReader&);
};

TEST(BinaryReader, WrongKindRaisesReadTypeErrorAfterConsumingTheKindByte) {
  const TypeErrorCase cases[] = {
      {"ReadInt on a boolean", Bytes({9}), [](TBinaryReader& r) { r.ReadInt(); }},
      {"ReadBool on an integer", Bytes({2, 0}), [](TBinaryReader& r) { r.ReadBool(); }},
      {"ReadStr on an integer", Bytes({2, 5}), [](TBinaryReader& r) { r.ReadStr(); }},
      {"ReadReal on an integer", Bytes({2, 5}), [](TBinaryReader& r) { r.ReadReal(); }},
      {"ReadListStart on a finish", Bytes({0}), [](TBinaryReader& r) { r.ReadListStart(); }},
      {"ReadListFinish on a start", Bytes({1}), [](TBinaryReader& r) { r.ReadListFinish(); }},
      {"ReadStr on the unused kind 7", Bytes({7, 0}), [](TBinaryReader& r) { r.ReadStr(); }},
      {"ReadInt on 255", Bytes({0xFF, 0}), [](TBinaryReader& r) { r.ReadInt(); }},
  };
  for (const TypeErrorCase& c : cases) {
    TStringStream stream(c.bytes);
    TBinaryReader reader(stream);
    try {
      c.read(reader);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "TBinaryReader, read type error") << c.name;
      // Position 1 shows that only the kind byte was consumed before the error, leaving the
      // payload unread.
      EXPECT_EQ(stream.Position(), 1) << c.name;
    }
  }
}

TEST(BinaryReader, ReadWideStrOfKindAcceptsOnlyTheWideKinds) {
  TStringStream stream(Bytes({0, 0, 0, 0}));
  TBinaryReader reader(stream);
  // Kind 6 is a narrow text kind, so asking for it as wide text throws.
  EXPECT_THROW(reader.ReadWideStrOfKind(6), EReadError);
}

TEST(Extended80, OneHasTheKnownBytes) {
  // WriteReal writes kind 05 followed by the ten bytes of the extended value.
  const std::string bytes = Written([](TBinaryWriter& w) { w.WriteReal(Extended80::FromDouble(1.0)); });
  EXPECT_EQ(Hex(bytes), "05 00 00 00 00 00 00 00 80 FF 3F");
}

TEST(Extended80, DoublesRoundTripExactly) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -2.5,
                           0.1,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    const Extended80 e = Extended80::FromDouble(v);
    EXPECT_EQ(e.ToDouble(), v) << v;
    // The equality check alone cannot tell 0.0 from -0.0, so signbit checks that the sign survives
    // the round trip.
    EXPECT_EQ(std::signbit(e.ToDouble()), std::signbit(v)) << v;
    // The long double path must give back the same ten bytes.
    EXPECT_EQ(Extended80::FromLongDouble(e.ToLongDouble()), e) << v;
    TStringStream stream;
    TBinaryWriter(stream).WriteReal(e);
    stream.SetPosition(0);
    EXPECT_EQ(TBinaryReader(stream).ReadReal(), e);
  }
  // NaN compares unequal to itself, so it is checked with isnan outside the loop.
  EXPECT_TRUE(std::isnan(Extended80::FromDouble(std::nan("")).ToDouble()));
}

TEST(Extended80, KnownLayouts) {
  // -2 : significand 8000..., exponent 0x4000 with the sign bit.
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(Extended80::FromDouble(-2.0).bytes.data()), 10)),
            "00 00 00 00 00 00 00 80 00 C0");
  // 0.5 : exponent 0x3FFE.
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(Extended80::FromDouble(0.5).bytes.data()), 10)),
            "00 00 00 00 00 00 00 80 FE 3F");
}

struct Utf8Case {
  std::string bytes;
  std::u16string wide;
};

TEST(Utf8ToWide, LenientReferenceDecoding) {
  const Utf8Case cases[] = {
      {"", u""},
      {"A", u"A"},
      {Bytes({0xC3, 0xA9}), u"\u00E9"},
      {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
      {Bytes({0xC0, 0x80}), std::u16string(1, char16_t(0))},
      {Bytes({0x80}), u"\u0080"},
      {Bytes({0xED, 0xA0, 0x80}), std::u16string(1, char16_t(0xD800))},
      {Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD"},
      {Bytes({0xC3, 0x41}), u"\u0081"},
      // Wrapping unsigned arithmetic: C0 00 gives a value above U+10FFFF.
      {Bytes({0xC0, 0x00}), u"\uFFFD"},
      {Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), u"\uFFFD"},
      // A sequence cut short by the end of the input never reads past it.
      {Bytes({0x41, 0xE2, 0x82}), u"A\uFFFD"},
      {Bytes({0xF0}), u"\uFFFD"},
  };
  // Decoding never throws. Bad or cut sequences give the values listed above instead.
  for (const Utf8Case& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << Hex(c.bytes);
}

TEST(Utf8ToWide, Utf8TextKindIsConvertedToTheNarrowCodePage) {
  TStringStream stream(Bytes({0x14, 2, 0, 0, 0, 0xC3, 0xA9}));
  // Text of the UTF-8 kind comes back as the same bytes in the narrow string.
  EXPECT_EQ(TBinaryReader(stream).ReadStr(), "\xC3\xA9");
}

// ---------------------------------------------------------------- hostile input

TEST(BinaryReader, ShortReadsRaiseAndDecodeNothing) {
  const std::string inputs[] = {
      Bytes({}),                       // nothing at all
      Bytes({2}),                      // Int8 without payload
      Bytes({3, 1}),                   // Int16 cut
      Bytes({4, 1, 2, 3}),             // Int32 cut
      Bytes({5, 0, 0, 0, 0, 0, 0}),    // real cut
      Bytes({6, 3, 'a'}),              // short text cut
      Bytes({6}),                      // short text without length
      Bytes({0x0C, 4, 0, 0}),          // long text length cut
      Bytes({0x12, 2, 0, 0, 0, 'A'}),  // wide text cut
  };
  for (const std::string& bytes : inputs) {
    TStringStream stream(bytes);
    TBinaryReader reader(stream);
    // The kind byte picks which read runs, so each input is read as its kind requires. An empty
    // input falls through to ReadInt.
    const uint8_t kind = bytes.empty() ? 0 : uint8_t(bytes[0]);
    auto read = [&] {
      switch (kind) {
        case 5: reader.ReadReal(); break;
        case 6: case 0x0C: case 0x12: reader.ReadStr(); break;
        default: reader.ReadInt(); break;
      }
    };
    // Every input ends before its value is complete, so the read must throw instead of returning
    // partial data.
    EXPECT_THROW(read(), EReadError) << Hex(bytes);
  }
}

TEST(BinaryReader, PeekAtTheEndOfTheStreamRaises) {
  TStringStream stream(Bytes({1}));
  TBinaryReader reader(stream);
  reader.ReadListStart();
  // After the list start no byte is left, so both peeking calls throw instead of reporting a kind.
  EXPECT_THROW(reader.PeekValueKind(), EReadError);
  EXPECT_THROW(reader.AtListFinish(), EReadError);
}

TEST(BinaryReader, HugeOrNegativeLengthsAreRefusedBeforeAllocating) {
  const std::string inputs[] = {
      Bytes({0x0C, 0xFF, 0xFF, 0xFF, 0x7F}),        // 2 GiB text in a 5-byte stream
      Bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF}),        // negative length
      Bytes({0x12, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}),  // 4 GiB of UTF-16
      Bytes({0x12, 0x00, 0x00, 0x00, 0x80}),        // negative count
      Bytes({0x14, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),   // huge UTF-8
      Bytes({0x14, 0x02, 0x00, 0x00, 0x00, 'a'}),   // one byte short
  };
  for (const std::string& bytes : inputs) {
    TStringStream stream(bytes);
    TBinaryReader reader(stream);
    // Each declared length is more than the bytes left in the stream, so ReadStr must throw rather
    // than allocate the claimed size.
    EXPECT_THROW(reader.ReadStr(), EReadError) << Hex(bytes);
  }
}

// A memory stream that stops accepting bytes once its size reaches the limit.
class ShortStream : public TMemoryStream {
public:
  explicit ShortStream(int64_t limit) : limit_(limit) {}
  int64_t Write(const void* buffer, int64_t count) override {
    // limit_ - Size() is the room left. At zero or below, Write stores nothing and reports 0 bytes
    // written.
    const int64_t n = std::min(count, limit_ - Size());
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  int64_t limit_;
};

TEST(BinaryWriter, ShortWritesRaise) {
  ShortStream stream(3);
  TBinaryWriter writer(stream);
  // WriteInt(1) takes two of the three bytes. 70000 needs five, so the short write must throw.
  writer.WriteInt(1);
  EXPECT_THROW(writer.WriteInt(70000), EWriteError);
  ShortStream textStream(4);
  TBinaryWriter textWriter(textStream);
  // The kind byte, the length byte and six text bytes need eight bytes, but the limit is four.
  EXPECT_THROW(textWriter.WriteStr("abcdef"), EWriteError);
}

TEST(VirtualReaderWriter, AbstractOperationsRaiseTheAbstractError) {
  // The stream holds a valid integer, so every throw here comes from the abstract operation
  // itself.
  TStringStream stream(Bytes({2, 0}));
  TVirtualReader reader(stream);
  TVirtualWriter writer(stream);
  EXPECT_THROW(reader.ReadInt(), EAbstractError);
  EXPECT_THROW(reader.PeekValueKind(), EAbstractError);
  EXPECT_THROW(writer.WriteInt(0), EAbstractError);
  EXPECT_THROW(writer.WriteStr(""), EAbstractError);
}

}  // namespace
