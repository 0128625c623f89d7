// Exception classes of the run-time layer. Every error of the system is an
// exception carrying a message; the class tells the kind of failure.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vx {

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A virtual operation that a class does not implement was called.
class EAbstractError : public Exception {
public:
  EAbstractError() : Exception("Abstract Error") {}
};

// A copy between classes that cannot be copied into one another.
class EConvertError : public Exception {
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
  using Exception::Exception;
};

// Raises EListError "List index (<index>) out of bounds".
[[noreturn]] void RaiseListIndexOutOfBounds(int64_t index);

// An object taken as a class that it is not a kind of.
class EInvalidCast : public Exception {
  using Exception::Exception;
};

// Streams and the archive machinery.
class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFilerError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EFilerError {
  using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
  using EFilerError::EFilerError;
};
class EClassNotFound : public EFilerError {
  using EFilerError::EFilerError;
};

}  // namespace vx
