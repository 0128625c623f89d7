/*
 * Implements the shared stream operations on top of each class's Read, Write and Seek, and three
 * streams: one over a string in memory, one that only counts the bytes written, and one over a C
 * stdio file. ReadBuffer and WriteBuffer turn short transfers into EReadError and EWriteError,
 * while the raw Read and Write just return how many bytes they moved.
 */
#include "rtl/Streams.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "rtl/Exceptions.h"

namespace vx {

int64_t TStream::Size() {
  // The position is saved and restored around the seek to the end, which the size is taken from.
  const int64_t position = Position();
  const int64_t size = Seek(0, TSeekOrigin::End);
  SetPosition(position);
  return size;
}

int64_t TStream::Remaining() {
  const int64_t rest = Size() - Position();
  // Clamped at zero, because a seek may leave the position past the end.
  return rest > 0 ? rest : 0;
}

bool TStream::PeekByte(uint8_t& byte) {
  const int64_t position = Position();
  // The base peek reads one byte and returns to the saved position; the memory and file streams
  // override it with cheaper forms.
  const bool read = Read(&byte, 1) == 1;
  SetPosition(position);
  return read;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  if (count == 0) return;
  const int64_t read = Read(buffer, count);
  if (read != count) {
    // A negative result from Read is taken as nothing read. The offset reported is where the read
    // began. For example, at position 10, asking for 8 bytes with 3 left leaves the position at
    // 13, so the message gives offset 10, "8 bytes needed, 3 left".
    const int64_t got = read > 0 ? read : 0;
    RaiseEndOfData(Position() - got, count, got);
  }
}

void RaiseEndOfData(int64_t offset, int64_t needed, int64_t left) {
  throw EReadError("Unexpected end of data at byte offset " + std::to_string(offset) + ": " +
                   std::to_string(needed) + (needed == 1 ? " byte" : " bytes") + " needed, " +
                   std::to_string(left) + " left");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  // A zero count writes nothing and succeeds; a negative count or a short write raises.
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

// ---------------------------------------------------------------- memory

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = int64_t(data_.size());
  // A read at or past the end returns 0, which ReadBuffer then reports as an end of data.
  if (count <= 0 || position_ >= size) return 0;
  const int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, size_t(n));
  position_ += n;
  return n;
}

bool TMemoryStream::PeekByte(uint8_t& byte) {
  if (position_ >= Size()) return false;
  byte = uint8_t(data_[size_t(position_)]);
  return true;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  if (position_ == Size()) {
    // Appending: no zero-filling of bytes about to be overwritten.
    if (data_.capacity() < size_t(end)) data_.reserve(std::max(size_t(end), data_.capacity() * 2));
    data_.append(static_cast<const char*>(buffer), size_t(count));
    position_ = end;
    return count;
  }
  // A write that starts inside the data or past its end and runs beyond it resizes first, and
  // resize fills any gap with zero bytes. For example, size 4, position 6, writing 2 bytes gives
  // size 8 with bytes 4 and 5 zero.
  if (end > Size()) {
    // Doubling the capacity keeps repeated small writes past the end from reallocating each time.
    if (data_.capacity() < size_t(end)) data_.reserve(std::max(size_t(end), data_.capacity() * 2));
    data_.resize(size_t(end));
  }
  std::memcpy(data_.data() + position_, buffer, size_t(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = position_;
  if (origin == TSeekOrigin::End) base = Size();
  const int64_t target = base + offset;
  // A position past the end is accepted; only a negative target is refused.
  if (target < 0) throw EStreamError("Invalid stream position");
  position_ = target;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  data_.resize(size_t(size));
  // Shrinking below the position pulls the position back to the new end.
  if (position_ > size) position_ = size;
}

std::string TMemoryStream::TakeDataString() noexcept {
  position_ = 0;
  // Hands over the bytes and leaves an empty stream at position 0.
  return std::exchange(data_, std::string());
}

// ---------------------------------------------------------------- counting

int64_t TCountingStream::Write(const void*, int64_t count) {
  if (count <= 0) return 0;
  // Nothing is stored: the size is the highest position reached. For example, writing 10 bytes,
  // seeking to 4 and writing 3 leaves the position at 7 and the size at 10.
  position_ += count;
  size_ = std::max(size_, position_);
  return count;
}

int64_t TCountingStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = position_;
  if (origin == TSeekOrigin::End) base = size_;
  if (base + offset < 0) throw EStreamError("Invalid stream position");
  return position_ = base + offset;
}

void TCountingStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  size_ = size;
  position_ = std::min(position_, size);
}

// ---------------------------------------------------------------- file

namespace {
std::string SystemMessage(int error) { return std::strerror(error); }
}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  const char* fopenMode = "rb";
  switch (mode) {
    // Create makes the file or empties an existing one; OpenWrite and OpenReadWrite both open an
    // existing file for reading and writing without emptying it.
    case TFileMode::Create: fopenMode = "w+b"; break;
    case TFileMode::OpenRead: fopenMode = "rb"; break;
    case TFileMode::OpenWrite: fopenMode = "r+b"; break;
    case TFileMode::OpenReadWrite: fopenMode = "r+b"; break;
  }
  file_ = std::fopen(fileName.c_str(), fopenMode);
  if (!file_) {
    // errno is saved at once, before building the message can change it.
    const int error = errno;
    if (mode == TFileMode::Create)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemMessage(error));
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemMessage(error));
  }
  struct stat info {};
  // Opening a directory for reading can succeed in fopen, so it is refused here with the system's
  // EISDIR text.
  if (fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemMessage(EISDIR));
  }
  if (mode == TFileMode::OpenRead) {
    // Other writers are denied while the file is open (advisory lock).
    flock(fileno(file_), LOCK_SH | LOCK_NB);
    // Only read-only streams cache the size from this stat, which lets Size answer without a
    // system call.
    cachedSize_ = int64_t(info.st_size);
  }
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return int64_t(std::fread(buffer, 1, size_t(count), file_));
}

bool TFileStream::PeekByte(uint8_t& byte) {
  // From the stream's buffer: a byte pushed back leaves the position as it was.
  const int c = std::getc(file_);
  if (c == EOF) {
    std::clearerr(file_);  // a peek at the end leaves no end mark behind
    return false;
  }
  // The byte pushed back is the next one read, so a peek leaves the read position unchanged.
  std::ungetc(c, file_);
  byte = uint8_t(c);
  return true;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return int64_t(std::fwrite(buffer, 1, size_t(count), file_));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  // A zero offset from Current only asks for the position and skips the seek.
  if (origin == TSeekOrigin::Current && offset == 0) {
    const int64_t position = ftello(file_);
    if (position < 0) throw EStreamError("Cannot get the position of \"" + fileName_ + "\"");
    return position;
  }
  if (fseeko(file_, off_t(offset), whence) != 0) throw EStreamError("Invalid stream position");
  return ftello(file_);
}

int64_t TFileStream::Size() {
  if (cachedSize_ >= 0) return cachedSize_;
  // Buffered writes are flushed first so that fstat counts them.
  std::fflush(file_);
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0) throw EStreamError("Cannot get the size of \"" + fileName_ + "\"");
  return int64_t(info.st_size);
}

void TFileStream::SetSize(int64_t size) {
  std::fflush(file_);
  // Buffered writes are flushed before truncating, so they land before the cut and not after it.
  if (size < 0 || ftruncate(fileno(file_), off_t(size)) != 0)
    throw EStreamError("Cannot set the size of \"" + fileName_ + "\"");
}

std::unique_ptr<TStream> OpenFileStream(const std::string& fileName, TFileMode mode) {
  // Create is exempt because it makes the file.
  if (mode != TFileMode::Create) {
    struct stat info {};
    // Only a missing file gets this message; any other stat failure falls through to the
    // constructor, which reports the error from fopen.
    if (stat(fileName.c_str(), &info) != 0 && errno == ENOENT)
      throw EFOpenError("File not found: \"" + fileName + "\"");
  }
  return std::make_unique<TFileStream>(fileName, mode);
}

}  // namespace vx
