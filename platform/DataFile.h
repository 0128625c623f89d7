// The data-file base of the 3D platform: an object that reads or writes one
// kind of file on behalf of an owner (a mesh, a texture, ...).
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"
#include "rtl/Streams.h"

namespace vx {

// What a data-file class can do, as a bit set.
using TDataFileCapabilities = uint32_t;
inline constexpr TDataFileCapabilities dfcRead = 1;
inline constexpr TDataFileCapabilities dfcWrite = 2;

class TDataFile : public TPersistent {
  VX_CLASS(TDataFile)
public:
  explicit TDataFile(TPersistent* owner) : owner_(owner) {}

  // A class operation: each file class answers for itself (hide it in a
  // derived class). The base can read.
  static TDataFileCapabilities Capabilities() noexcept { return dfcRead; }

  TPersistent* Owner() const noexcept { return owner_; }

  // The name of the file the data came from or goes to.
  const std::string& SourceName() const noexcept { return sourceName_; }
  virtual void SetSourceName(const std::string& name) { sourceName_ = name; }

  // Both do nothing here; each file class reads or writes its format.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream);

private:
  TPersistent* owner_;
  std::string sourceName_;
};

}  // namespace vx
