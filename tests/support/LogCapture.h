// Captures the platform log for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "platform/PlatformLog.h"

namespace vxtest {

class TLogCapture {
public:
  TLogCapture() : previous_(vx::SetPlatformLogSink([this](const std::string& m) { messages_.push_back(m); })) {}
  ~TLogCapture() { vx::SetPlatformLogSink(previous_); }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  const std::vector<std::string>& Messages() const noexcept { return messages_; }

private:
  std::vector<std::string> messages_;
  vx::TLogSink previous_;
};

}  // namespace vxtest
