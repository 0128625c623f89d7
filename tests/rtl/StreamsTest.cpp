/*
 * Tests the streams through the shared TStream interface: a growable memory stream, a counting
 * stream that tracks size and position but keeps no bytes, and file streams opened by mode.
 * Positions may be set past the end; reads there return zero bytes, while writes there extend the
 * stream. The file tests share one temporary path per process, removed after each test, and check
 * opener messages and which exception a failed open raises.
 */
#include "rtl/Streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "rtl/Exceptions.h"

using namespace vx;

namespace {

TEST(MemoryStream, ReadsWritesAndSeeksWithSixtyFourBitPositions) {
  TMemoryStream stream;
  stream.WriteBuffer("hello", 5);
  EXPECT_EQ(stream.Size(), 5);
  stream.SetPosition(8);  // writing past the end fills the gap with zero bytes
  stream.WriteBuffer("!", 1);
  // Bytes 5 to 7 were never written and read back as zeros, giving nine bytes in all.
  EXPECT_EQ(stream.DataString(), std::string("hello\0\0\0!", 9));
  stream.SetPosition(1);
  char buffer[4] = {};
  EXPECT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "ello");
  // After reading four bytes from position 1 the position is 5, leaving 9 - 5 = 4 bytes.
  EXPECT_EQ(stream.Remaining(), 4);
  // End-relative seek: size 9 minus 2 gives position 7, which Seek returns.
  EXPECT_EQ(stream.Seek(-2, TSeekOrigin::End), 7);
  EXPECT_EQ(stream.Read(buffer, 4), 2);
  EXPECT_EQ(stream.Read(buffer, 4), 0);
  // Setting a position past the end is allowed; Remaining then reports zero rather than a negative
  // count.
  stream.SetPosition(100);
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

TEST(MemoryStream, ReadBufferRaisesOnAShortRead) {
  TStringStream stream(std::string("abc"));
  char buffer[4];
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
  // A negative count is rejected with the same exception as a short read.
  EXPECT_THROW(stream.ReadBuffer(buffer, -1), EReadError);
}

TEST(MemoryStream, AWriteThatOverlapsTheEndOverwritesAndExtends) {
  TMemoryStream stream;
  stream.WriteBuffer("hello", 5);
  stream.SetPosition(3);
  stream.WriteBuffer("LOWS", 4);
  EXPECT_EQ(stream.DataString(), "helLOWS");
  EXPECT_EQ(stream.Position(), 7);
}

TEST(CountingStream, CountsWhatIsWrittenAndKeepsNothing) {
  TCountingStream stream;
  stream.WriteBuffer("hello", 5);
  stream.SetPosition(3);
  stream.WriteBuffer("LOWS", 4);
  // Size and position follow the same overwrite-and-extend rule as a memory stream, yet reading
  // returns nothing because no bytes are kept.
  EXPECT_EQ(stream.Size(), 7);
  EXPECT_EQ(stream.Position(), 7);
  char buffer[1];
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

class FileStreamTest : public ::testing::Test {
protected:
  // The process id in the name keeps test processes running at the same time from sharing one
  // file.
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("vexplo-fs-" + std::to_string(::getpid()));
  void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(FileStreamTest, CreateReplacesAndReadSeesTheBytes) {
  {
    auto stream = OpenFileStream(path.string(), TFileMode::Create);
    stream->WriteBuffer("old content", 11);
  }
  {
    // Create truncates the existing file, so only the three new bytes remain.
    auto stream = OpenFileStream(path.string(), TFileMode::Create);
    stream->WriteBuffer("new", 3);
    EXPECT_EQ(stream->Size(), 3);
  }
  auto stream = OpenFileStream(path.string(), TFileMode::OpenRead);
  EXPECT_EQ(stream->Size(), 3);
  char buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer), "new");
  stream->SetPosition(1);
  EXPECT_EQ(stream->Remaining(), 2);
  EXPECT_EQ(stream->Write("x", 1), 0);  // read-only
}

// Peeking shows the next byte and leaves the position; at the end it finds
// nothing, and the stream reads on as before (a peek leaves no end mark).
TEST_F(FileStreamTest, PeekByteLeavesThePositionOnFileAndMemoryStreams) {
  {
    auto stream = OpenFileStream(path.string(), TFileMode::Create);
    stream->WriteBuffer("ab", 2);
  }
  TMemoryStream memory(std::string("ab"));
  auto file = OpenFileStream(path.string(), TFileMode::OpenReadWrite);
  for (TStream* stream : {static_cast<TStream*>(&memory), file.get()}) {
    uint8_t byte = 0;
    ASSERT_TRUE(stream->PeekByte(byte));
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(stream->Position(), 0);
    char read[2] = {};
    stream->ReadBuffer(read, 1);
    ASSERT_TRUE(stream->PeekByte(byte));
    EXPECT_EQ(byte, 'b');
    stream->ReadBuffer(read + 1, 1);
    EXPECT_EQ(std::string(read, 2), "ab");
    EXPECT_FALSE(stream->PeekByte(byte));
    EXPECT_EQ(stream->Position(), 2);
    stream->SetPosition(2);
    stream->WriteBuffer("c", 1);
    stream->SetPosition(2);
    ASSERT_TRUE(stream->PeekByte(byte));
    EXPECT_EQ(byte, 'c');
    // One byte remains after position 2, so a two-byte Read returns 1.
    EXPECT_EQ(stream->Read(read, 2), 1);
  }
}

TEST_F(FileStreamTest, OpenerMessages) {
  struct Case {
    std::string name;
    TFileMode mode;
    const char* message;
  };
  const Case cases[] = {
      {"missing.glsm", TFileMode::OpenRead, "File not found: \"missing.glsm\""},
      {"./a dir/x.glsm", TFileMode::OpenReadWrite, "File not found: \"./a dir/x.glsm\""},
  };
  for (const Case& c : cases) {
    try {
      OpenFileStream(c.name, c.mode);
      ADD_FAILURE() << c.name;
    } catch (const EFOpenError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(OpenFileStream("/no/such/dir/file", TFileMode::Create), EFCreateError);
  // A directory path cannot be opened for reading and raises the open-error type.
  EXPECT_THROW(OpenFileStream(std::filesystem::temp_directory_path().string(), TFileMode::OpenRead), EFOpenError);
}

}  // namespace
