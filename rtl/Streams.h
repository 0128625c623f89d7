// Seekable byte streams: the abstract stream, an in-memory stream (whose
// bytes are also available as an 8-bit text) and a file stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Read and Write move up to `count` bytes and return how many they moved.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
  // Bytes between the position and the end (0 when positioned past it).
  int64_t Remaining();

  // The next byte, without moving the position; false at the end. Streams
  // that can look ahead do so without seeking.
  virtual bool PeekByte(uint8_t& byte);

  // Move exactly `count` bytes or raise (EReadError / EWriteError; a read
  // that meets the end of the data: RaiseEndOfData).
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
};

// EReadError for data that ends early: "Unexpected end of data at byte
// offset <offset>: <needed> bytes needed, <left> left".
[[noreturn]] void RaiseEndOfData(int64_t offset, int64_t needed, int64_t left);

// A growable in-memory stream. Its bytes are kept as an 8-bit text, so the
// in-memory text stream is the same class under its usual name.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return int64_t(data_.size()); }
  void SetSize(int64_t size) override;
  bool PeekByte(uint8_t& byte) override;

  const std::string& DataString() const noexcept { return data_; }
  std::string TakeDataString() noexcept;
  void Reserve(int64_t bytes) { data_.reserve(size_t(bytes)); }

private:
  std::string data_;
  int64_t position_ = 0;
};

using TStringStream = TMemoryStream;

// A stream that keeps no bytes: it counts what is written, so that a buffer
// can be sized before the real write. Reading yields nothing.
class TCountingStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t size) override;

private:
  int64_t size_ = 0;
  int64_t position_ = 0;
};

enum class TFileMode {
  Create,     // a new file, an existing one is replaced; read and write
  OpenRead,   // an existing file, read only, other writers denied
  OpenWrite,  // an existing file, write only
  OpenReadWrite,
};

class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;
  bool PeekByte(uint8_t& byte) override;

  const std::string& FileName() const noexcept { return fileName_; }

private:
  std::string fileName_;
  std::FILE* file_ = nullptr;
  int64_t cachedSize_ = -1;  // known size of a read-only file
};

// The file opener. For the reading modes a missing file raises EFOpenError
// `File not found: "<name as passed>"`.
std::unique_ptr<TStream> OpenFileStream(const std::string& fileName, TFileMode mode);

}  // namespace vx
